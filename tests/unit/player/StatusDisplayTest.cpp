/*
 * Checks the text line that tells the playback state in two languages, and the whole percentage a
 * gauge shows for a position within a track. Both are driven by tables: a parameterized test takes
 * one row, calls the function under test and compares the result with the row's last field. The
 * state tests have to select a language on their InterfaceTexts before they ask for text, and they
 * build a fresh one per case so that no selection carries over.
 */
#include "player/StatusDisplay.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace tunelet {
namespace {

struct StatusCase {
    std::int32_t language;
    PlaybackState state;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase. The state goes out as a number, which also works for a value such as
// PlaybackState{3}.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << "language " << c.language << ", state " << int(c.state);
}

class StatusLineTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTest, ShowsThePrefixABlankAndTheWordOfTheState) {
    const StatusCase& c = GetParam();
    InterfaceTexts texts;
    texts.select(c.language);
    EXPECT_EQ(StatusLine(c.state, texts), QString::fromUtf8(c.line));
}

// Stopped and Paused share one word within a language. A state without a word still gives the
// prefix and the blank, so its expected line ends in a space.
INSTANTIATE_TEST_SUITE_P(
    BothLanguages, StatusLineTest,
    ::testing::Values(StatusCase{kLangEnglish, PlaybackState::NoFile, "File State: No file"},
                      StatusCase{kLangEnglish, PlaybackState::Playing, "File State: Playing"},
                      StatusCase{kLangEnglish, PlaybackState::Stopped, "File State: Stoped"},
                      StatusCase{kLangEnglish, PlaybackState::Paused, "File State: Stoped"},
                      StatusCase{kLangEnglish, PlaybackState::NotReady, "File State: "},
                      StatusCase{kLangEnglish, PlaybackState{3}, "File State: "},
                      StatusCase{kLangRussian, PlaybackState::NoFile, "Статус: Не открыт"},
                      StatusCase{kLangRussian, PlaybackState::Playing, "Статус: Воспроизведение"},
                      StatusCase{kLangRussian, PlaybackState::Stopped, "Статус: Пауза"},
                      StatusCase{kLangRussian, PlaybackState::Paused, "Статус: Пауза"},
                      StatusCase{kLangRussian, PlaybackState::NotReady, "Статус: "}));

TEST(StatusWord, IsEmptyForStatesWithoutAWord) {
    InterfaceTexts texts;
    texts.select(kLangEnglish);
    EXPECT_TRUE(StatusWord(PlaybackState::NotReady, texts).isEmpty());
    EXPECT_TRUE(StatusWord(PlaybackState{3}, texts).isEmpty());
    EXPECT_TRUE(StatusWord(PlaybackState{5}, texts).isEmpty());
    // Guards against a StatusWord that returns nothing whatever the state, which would pass the
    // three checks above.
    EXPECT_EQ(StatusWord(PlaybackState::Playing, texts), QStringLiteral("Playing"));
}

struct PercentCase {
    TrackTicks position;
    TrackTicks length;
    std::int32_t percent;
};

void PrintTo(const PercentCase& c, std::ostream* os) {
    *os << c.position << " of " << c.length;
}

class GaugePercentTest : public ::testing::TestWithParam<PercentCase> {};

// The share is not held within 0 to 100: 9000 of 7680 is 117.19 and gives 117. Truncation would
// fail at 2 of 3, and rounding halves up would fail at 1 of 8.
TEST_P(GaugePercentTest, RoundsThePositionsShareHalvesToEven) {
    const PercentCase& c = GetParam();
    EXPECT_EQ(GaugePercent(c.position, c.length), c.percent);
}

// A hundred times either limit does not fit the type, so the table expects the result to stop at
// the limit and not wrap around.
constexpr TrackTicks kMost = std::numeric_limits<TrackTicks>::max();
constexpr TrackTicks kLeast = std::numeric_limits<TrackTicks>::min();

INSTANTIATE_TEST_SUITE_P(Table, GaugePercentTest,
                         ::testing::Values(PercentCase{0, 7680, 0}, PercentCase{7680, 7680, 100},
                                           PercentCase{1, 8, 12}, // 12.5 goes down to the even 12
                                           PercentCase{3, 8, 38}, // 37.5 goes up to the even 38
                                           PercentCase{5, 8, 62}, // 62.5 goes down
                                           PercentCase{1, 3, 33}, PercentCase{2, 3, 67},
                                           PercentCase{9000, 7680, 117}, // past the end
                                           PercentCase{-768, 7680, -10}, // before the start
                                           PercentCase{kMost, 1,
                                                       kMost}, // far past either end still fits
                                           PercentCase{kLeast, 1, kLeast}));

} // namespace
} // namespace tunelet
