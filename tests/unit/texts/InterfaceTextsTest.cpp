/*
 * Checks the Russian and English text tables and the InterfaceTexts object that presents one
 * language at a time. select loads the entries for 0 (English) or 1 (Russian) and records the
 * number; switchLanguage and reason act on that choice, so the tests select before they read.
 * Completeness and the about text are tested on the raw tables, language changes through the
 * object.
 */
#include "texts/InterfaceTexts.h"

#include "tests/support/ProgramTitles.h"
#include "tests/support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

TEST(InterfaceTexts, EnglishAndRussianFillBothTables) {
    InterfaceTexts texts;
    texts.select(0);
    EXPECT_EQ(texts[Text::PlayingStatus], QStringLiteral("Playing"));
    EXPECT_EQ(texts[ErrorText::FatalCaption], QStringLiteral("Fatal error!"));
    EXPECT_EQ(texts.languageNumber(), 0);
    EXPECT_TRUE(texts.english());

    // The same object is selected again and one entry of each kind is read, so a select that
    // replaced just the interface texts or just the error texts would fail.
    texts.select(1);
    EXPECT_EQ(texts[Text::SwitchLanguageItem], QStringLiteral("Switch to English"));
    EXPECT_EQ(texts[ErrorText::FatalCaption], QStringLiteral("Серьезная ошибка!"));
    EXPECT_EQ(texts.languageNumber(), 1);
    EXPECT_FALSE(texts.english());
}

TEST(InterfaceTexts, EveryMessageIsFilledInBothLanguages) {
    for (const ErrorTable* table : {&RusErrors(), &EngErrors()}) {
        for (const QString& text : *table) {
            EXPECT_FALSE(text.isEmpty());
        }
    }
}

TEST(InterfaceTexts, PausedAndStoppedReadAlike) {
    InterfaceTexts texts;
    texts.select(1);
    EXPECT_EQ(texts[Text::PausedStatus], QStringLiteral("Пауза"));
    EXPECT_EQ(texts[Text::StoppedStatus], texts[Text::PausedStatus]);
    // PauseItem shares the word in Russian; the English half makes no such demand.
    EXPECT_EQ(texts[Text::PauseItem], texts[Text::PausedStatus]);
    texts.select(0);
    EXPECT_EQ(texts[Text::PausedStatus], QStringLiteral("Stoped"));
    EXPECT_EQ(texts[Text::StoppedStatus], texts[Text::PausedStatus]);
}

// With 2 the entries stay as they were: empty in a new object, Russian after select(1). The
// recorded number can therefore differ from the language of the loaded texts.
TEST(InterfaceTexts, OtherValueCopiesNothingButIsRecorded) {
    InterfaceTexts texts;
    texts.select(2);
    EXPECT_EQ(texts.languageNumber(), 2);
    EXPECT_TRUE(texts[Text::PlayingStatus].isEmpty());

    texts.select(1);
    texts.select(2);
    EXPECT_EQ(texts.languageNumber(), 2);
    EXPECT_EQ(texts[Text::PlayingStatus], QStringLiteral("Воспроизведение"));
    EXPECT_EQ(texts[ErrorText::FileNotLoaded], QStringLiteral("Файл не был загружен: "));
}

// Starting from 2 and -1 shows that the switch is no plain toggle between 0 and 1. Each turn
// selects again because the previous switch left the object on English.
TEST(InterfaceTexts, ASwitchGoesToEnglishFromAnythingButEnglish) {
    InterfaceTexts texts;
    for (const std::int32_t from : {1, 2, -1}) {
        texts.select(from);
        texts.switchLanguage();
        EXPECT_EQ(texts.languageNumber(), kLangEnglish) << from;
        EXPECT_EQ(texts[Text::PlayItem], QStringLiteral("Play"));
    }
    // The loop ended on English, the one start that leads to Russian.
    texts.switchLanguage();
    EXPECT_EQ(texts.languageNumber(), kLangRussian);
}

TEST(AboutText, HasTheProgramLineRightsContactAndDescription) {
    const QStringList russian = RusTexts()[std::size_t(Text::AboutText)].split(QLatin1Char('\n'));
    // The exact line count guards the fixed indices below: a shorter text stops the test here
    // instead of being read past its end.
    ASSERT_EQ(russian.size(), 7);
    EXPECT_EQ(russian[0], testing::NameAndVersion() + QLatin1Char('.'));
    EXPECT_TRUE(russian[3].isEmpty());
    EXPECT_EQ(russian[4], QStringLiteral("Проигрыватель для музыкальных"));
    EXPECT_EQ(russian[6], QStringLiteral("и RMI."));

    const QStringList english = EngTexts()[std::size_t(Text::AboutText)].split(QLatin1Char('\n'));
    ASSERT_EQ(english.size(), 5);
    EXPECT_EQ(english[0], testing::NameAndVersion() + QLatin1Char('.'));
    EXPECT_EQ(english[4], QStringLiteral("Music Player for MIDI-Files."));
    EXPECT_EQ(english[1], russian[1]) << "the rights line stands in both languages";
}

TEST(TextTables, EveryInterfaceEntryIsFilledInBothLanguages) {
    // One bound serves both tables, so they need the same number of entries.
    for (std::size_t i = 0; i < RusTexts().size(); ++i) {
        EXPECT_FALSE(RusTexts()[i].isEmpty()) << i;
        EXPECT_FALSE(EngTexts()[i].isEmpty()) << i;
    }
    EXPECT_EQ(EngTexts()[std::size_t(Text::SwitchLanguageItem)],
              QStringLiteral("Switch to Russian (Русский)"));
}

// reason gets the same English input under both languages. In Russian, known phrases are replaced
// while names and system words among them are kept; in English they come back unchanged. Text with
// no known phrase gets the lead-in in either language, and empty input stays empty.
TEST(Reasons, StandInTheInterfacesLanguageAndOutsideWordsFollowALeadIn) {
    const struct {
        const char* english;
        const char16_t* russian;
        const char* shownInEnglish;
    } cases[] = {
        {"not a standard MIDI file", u"не стандартный MIDI файл", "not a standard MIDI file"},
        {"The name holds a line break.", u"Имя содержит перевод строки.",
         "The name holds a line break."},
        // A name is kept as it is, a reason inside a reason is itself translated.
        {"Cannot read file \"/m/not found\". larger than 64 MB",
         u"Не могу прочитать файл \"/m/not found\". больше 64 МБ",
         "Cannot read file \"/m/not found\". larger than 64 MB"},
        {"Audio driver alsa: no sound server answers: Connection refused",
         u"Звуковой драйвер alsa: звуковой сервер не отвечает: Connection refused",
         "Audio driver alsa: no sound server answers: Connection refused"},
        // Words of FluidSynth or of the system come after the lead-in, in both languages.
        {"fluidsynth: error: Not a RIFF file",
         u"Сообщение системы: fluidsynth: error: Not a RIFF file",
         "The system says: fluidsynth: error: Not a RIFF file"},
        {"SoundFont /a.sf2: Permission denied\nSoundFont /b.sf2: not found\n",
         u"SoundFont /a.sf2: Permission denied\nSoundFont /b.sf2: не найден\n",
         "SoundFont /a.sf2: Permission denied\nSoundFont /b.sf2: not found\n"},
        {"", u"", ""},
    };
    InterfaceTexts texts;
    for (const auto& c : cases) {
        texts.select(kLangRussian);
        EXPECT_EQ(texts.reason(QString::fromUtf8(c.english)), QString::fromUtf16(c.russian))
            << c.english;
        texts.select(kLangEnglish);
        EXPECT_EQ(texts.reason(QString::fromUtf8(c.english)), QString::fromUtf8(c.shownInEnglish))
            << c.english;
    }
}

} // namespace
} // namespace tunelet
