/*
 * Checks how names too long to show are shortened, first in BoundedName alone and then through the
 * message boxes that use it. The direct tests cover the length limit, the kept head and tail, the
 * mark in between and characters of two UTF-16 units. The last test sends one huge path through
 * three kinds of box, in Russian, and reads what the recording presenter was given.
 */
#include "texts/ShownName.h"

#include "tests/support/RecordingMessageBoxes.h"
#include "texts/InterfaceTexts.h"
#include "texts/MessageBoxes.h"

#include <gtest/gtest.h>

namespace tunelet {
namespace {

TEST(ShownName, ALongNameIsCutInTheMiddleWithItsLengthSaid) {
    const QString mark = QStringLiteral("length %1");
    const QString fits = QString(kMostShownCharacters, u'a');
    EXPECT_EQ(BoundedName(fits, mark), fits);

    // The head, the middle and the tail use different letters, so the checks below can tell which
    // part was kept. The middle alone is 60 * 1024 * 1024 = 62914560 characters.
    const QString huge = QString(kMostShownCharacters / 2, u'h') + QString(60 * 1024 * 1024, u'm') +
                         QString(kMostShownCharacters / 2, u't');
    const QString shown = BoundedName(huge, mark);
    // The 40 spare characters are for the mark: with an eight-digit length, "…[length N]…" takes
    // 19.
    EXPECT_LE(shown.size(), kMostShownCharacters + 40);
    EXPECT_TRUE(shown.startsWith(QString(kMostShownCharacters / 2, u'h')));
    EXPECT_TRUE(shown.endsWith(QString(kMostShownCharacters / 2, u't')));
    EXPECT_TRUE(shown.contains(QStringLiteral("…[length %1]…").arg(huge.size())))
        << shown.mid(kMostShownCharacters / 2 - 2, 40).toStdString();
}

TEST(ShownName, ACutNeverSplitsACharacterOfTwoUnits) {
    // U+1D11E MUSICAL SYMBOL G CLEF, two UTF-16 units, repeated so a cut falls inside one.
    const QString clef = QString::fromUtf16(u"\U0001D11E");
    // The leading "x" puts each clef at an odd index, so a head cut after an even number of units
    // would end between the two halves.
    const QString name = QStringLiteral("x") + clef.repeated(kMostShownCharacters);
    const QString shown = BoundedName(name, QStringLiteral("%1"));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A whole pair is stepped over at once, so a low surrogate met at the top of the loop has
        // lost its high half.
        if (shown[i].isHighSurrogate()) {
            ASSERT_TRUE(i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) << i;
            ++i;
        } else {
            ASSERT_FALSE(shown[i].isLowSurrogate()) << i;
        }
    }
}

TEST(ShownName, EveryBoxShowsLongNamesCutInItsLanguage) {
    testing::RecordingMessageBoxes presenter;
    InterfaceTexts texts;
    texts.select(kLangRussian);
    MessageBoxes boxes(presenter, texts);
    // 3 + 1048576 + 4 characters, so the Russian mark must read "длина 1048583".
    const QString huge = QStringLiteral("/m/") + QString(1 << 20, u'n') + QStringLiteral(".mid");
    boxes.warning(texts[ErrorText::FileNotFound] + QLatin1Char('\n') + huge, huge);
    boxes.fatal(huge);
    boxes.warnOfRefused({{huge, huge}});
    ASSERT_EQ(presenter.shown.size(), 3U);
    for (const testing::ShownBox& box : presenter.shown) {
        EXPECT_LT(box.text.size(), 4 * kMostShownCharacters);
        EXPECT_LT(box.detail.size(), 4 * kMostShownCharacters);
        EXPECT_TRUE(box.text.contains(QStringLiteral("длина %1").arg(huge.size())));
    }
    EXPECT_TRUE(presenter.shown[0].text.startsWith(texts[ErrorText::FileNotFound] + u'\n'))
        << "the lines around a long name are kept whole";
}

} // namespace
} // namespace tunelet
