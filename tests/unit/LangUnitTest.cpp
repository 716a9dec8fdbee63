/*
 * Checks that SetLanguage puts the English (0) or Russian (1) texts into LangTexts and ErrTexts
 * and records its argument in LangNumber. Those three are globals that keep their content from
 * test to test, so the tests that read them first call SetLanguage or clear the tables. The last
 * two tests read RusTexts and EngTexts directly and need no language set.
 */
#include "support/LangUnit.h"

#include "tests/support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

TEST(SetLanguage, EnglishAndRussianFillBothTables) {
    SetLanguage(0);
    EXPECT_EQ(LangTexts[3], QStringLiteral("Playing"));
    EXPECT_EQ(ErrTexts[4], QStringLiteral("Fatal error!"));
    EXPECT_EQ(LangNumber, 0);

    SetLanguage(1);
    EXPECT_EQ(LangTexts[15], QStringLiteral("Switch to English"));
    EXPECT_EQ(ErrTexts[4], QStringLiteral("Серьезная ошибка!"));
    EXPECT_EQ(LangNumber, 1);
}

TEST(SetLanguage, UnusedMessageEntriesAreEmptyInBothLanguages) {
    for (int lang : {0, 1}) {
        SetLanguage(lang);
        // Entries 0 to 8 hold messages and the rest up to kTextCount stay empty, so a tenth
        // message would move both loop bounds.
        for (int i = 9; i < kTextCount; ++i) {
            EXPECT_TRUE(ErrTexts[i].isEmpty()) << "entry " << i << " language " << lang;
        }
        for (int i = 0; i <= 8; ++i) {
            EXPECT_FALSE(ErrTexts[i].isEmpty()) << "entry " << i << " language " << lang;
        }
    }
}

TEST(SetLanguage, PausedAndStoppedReadAlike) {
    SetLanguage(1);
    EXPECT_EQ(LangTexts[4], QStringLiteral("Пауза"));
    EXPECT_EQ(LangTexts[5], LangTexts[4]);
    EXPECT_EQ(LangTexts[20], LangTexts[4]);
    SetLanguage(0);
    EXPECT_EQ(LangTexts[4], QStringLiteral("Stoped"));
    EXPECT_EQ(LangTexts[5], LangTexts[4]);
}

TEST(SetLanguage, OtherValueCopiesNothingButIsRecorded) {
    // Earlier tests leave their texts in the globals; without this reset the empty check below
    // would meet them.
    LangTexts = {};
    ErrTexts = {};
    SetLanguage(2);
    EXPECT_EQ(LangNumber, 2);
    for (const QString& text : LangTexts) {
        EXPECT_TRUE(text.isEmpty());
    }

    // With Russian loaded, 2 changes LangNumber alone and the tables stay Russian.
    SetLanguage(1);
    SetLanguage(2);
    EXPECT_EQ(LangNumber, 2);
    EXPECT_EQ(LangTexts[3], QStringLiteral("Воспроизведение"));
    EXPECT_EQ(ErrTexts[3], QStringLiteral("Файл не был загружен: "));
}

TEST(AboutText, HasTheProgramLineRightsContactAndDescription) {
    const QStringList russian = RusTexts()[0].split(QLatin1Char('\n'));
    ASSERT_EQ(russian.size(), 7);
    EXPECT_EQ(russian[0], QStringLiteral("Tunelet 2.02."));
    EXPECT_TRUE(russian[3].isEmpty());
    EXPECT_EQ(russian[4], QStringLiteral("Проигрыватель для музыкальных"));
    EXPECT_EQ(russian[6], QStringLiteral("и RMI."));

    const QStringList english = EngTexts()[0].split(QLatin1Char('\n'));
    ASSERT_EQ(english.size(), 5);
    EXPECT_EQ(english[0], QStringLiteral("Tunelet 2.02."));
    EXPECT_EQ(english[4], QStringLiteral("Music Player for MIDI-Files."));
    EXPECT_EQ(english[1], russian[1]) << "the rights line stands in both languages";
}

TEST(TextTables, EveryInterfaceEntryIsFilledInBothLanguages) {
    for (int i = 0; i < kTextCount; ++i) {
        EXPECT_FALSE(RusTexts()[i].isEmpty()) << i;
        EXPECT_FALSE(EngTexts()[i].isEmpty()) << i;
    }
    EXPECT_EQ(EngTexts()[15], QStringLiteral("Switch to Russian (Русский)"));
}

} // namespace
} // namespace tunelet
