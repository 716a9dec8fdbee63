/*
 * Checks the spoken wording of the player's face: how far a track has played out of its length,
 * and what the buttons are called. Both functions take an InterfaceTexts, and the language last
 * selected on it decides the answer. Each test reuses one such object, so its expectations depend
 * on the order of the select calls.
 */
#include "player/FaceSpeech.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tunelet {
namespace {

// Typed in microseconds so that kSecond / 2 stays exact: 9 s and a half is 9,500,000, not 9 s.
constexpr std::chrono::microseconds kSecond = std::chrono::seconds{1};

TEST(FaceSpeech, PlayedOfLengthIsSaidInMinutesAndSecondsInEitherLanguage) {
    InterfaceTexts texts;
    texts.select(kLangEnglish);
    const struct {
        std::chrono::microseconds played;
        std::chrono::microseconds length;
        const char* said;
    } rows[] = {
        {62 * kSecond, 220 * kSecond, "1:02 of 3:40"},
        {{}, 9 * kSecond + kSecond / 2, "0:00 of 0:09"}, // seconds are cut, not rounded
        {-kSecond, 60 * kSecond, "0:00 of 1:00"},        // a clock before its start
        {3605 * kSecond, 36'000 * kSecond, "1:00:05 of 10:00:00"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PlayedOfLength(row.played, row.length, texts), QString::fromUtf8(row.said));
    }
    texts.select(kLangRussian);
    EXPECT_EQ(PlayedOfLength(62 * kSecond, 220 * kSecond, texts), QStringLiteral("1:02 из 3:40"));
}

// The menu's words where the menu has the command, so a user hears what they would read there.
TEST(FaceSpeech, ButtonsAreNamedWithTheMenusWords) {
    InterfaceTexts texts;
    for (const std::int32_t language : {kLangEnglish, kLangRussian}) {
        texts.select(language);
        EXPECT_EQ(FaceButtonName(SkinButtonId::Play, texts), texts[Text::PlayItem]);
        EXPECT_EQ(FaceButtonName(SkinButtonId::Stop, texts), texts[Text::StopItem]);
        EXPECT_EQ(FaceButtonName(SkinButtonId::Pause, texts), texts[Text::PauseItem]);
        EXPECT_EQ(FaceButtonName(SkinButtonId::Open, texts), texts[Text::OpenItem]);
    }
    // The loop ended on Russian, so changing the order of its languages breaks this line.
    EXPECT_EQ(FaceButtonName(SkinButtonId::Menu, texts), QStringLiteral("Меню"));
    texts.select(kLangEnglish);
    EXPECT_EQ(FaceButtonName(SkinButtonId::Menu, texts), QStringLiteral("Menu"));
}

} // namespace
} // namespace tunelet
