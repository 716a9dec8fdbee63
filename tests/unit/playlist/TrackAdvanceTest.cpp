/*
 * Checks which list index is played after the current one, going forward or back. Each row gives a
 * position, a list, the repeat setting and the paths that count as missing; NextTrackToPlay asks
 * about files through a callback, so nothing on disk is touched. A result without a value means
 * that playback rests.
 */
#include "playlist/TrackAdvance.h"

#include <QSet>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

struct Advance {
    const char* name;
    std::int32_t curTrack;
    QStringList list;
    bool autoRepeat;
    // Paths the callback reports as not existing; a path listed twice in the playlist would be
    // missing at both places.
    QStringList missing;
    std::optional<std::int32_t> next;
    // Has a default so that forward rows can leave it out.
    TrackStep step = TrackStep::Forward;
};

void PrintTo(const Advance& c, std::ostream* os) {
    *os << c.name;
}

class TrackAdvanceTable : public ::testing::TestWithParam<Advance> {};

TEST_P(TrackAdvanceTable, NextTrack) {
    const Advance& row = GetParam();
    const auto exists = [&](const QString& path) { return !row.missing.contains(path); };
    EXPECT_EQ(NextTrackToPlay(row.curTrack, row.list, row.autoRepeat, exists, row.step), row.next);
}

const QStringList abc = {"a", "b", "c"};

// MissingWrapsToFirstLoadable starts at 1, passes over c at 2 and a at 0, and comes back to 1, so
// the current entry is itself the last candidate. With b missing too, the search has to end after
// one round instead of circling.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackAdvanceTable,
    ::testing::Values(Advance{"OneEntryRepeats", 0, {"a"}, true, {}, 0},
                      Advance{"OneEntryRests", 0, {"a"}, false, {}, std::nullopt},
                      Advance{"MiddleAdvances", 1, abc, false, {}, 2},
                      Advance{"LastRestsWithoutRepeat", 2, abc, false, {}, std::nullopt},
                      Advance{"LastWrapsWithRepeat", 2, abc, true, {}, 0},
                      Advance{"MissingNextIsPassedOver", 0, abc, false, {"b"}, 2},
                      Advance{"MissingToTheEndRests", 0, abc, false, {"b", "c"}, std::nullopt},
                      Advance{"MissingWrapsToFirstLoadable", 1, abc, true, {"c", "a"}, 1},
                      Advance{"AllMissingRests", 1, abc, true, {"a", "b", "c"}, std::nullopt},
                      Advance{"DuplicatesCountAsEntries", 0, {"a", "a"}, false, {}, 1},
                      Advance{"BackFromTheMiddle", 1, abc, false, {}, 0, TrackStep::Back},
                      Advance{"BackFromFirstRests", 0, abc, false, {}, {}, TrackStep::Back},
                      Advance{"BackFromFirstWrapsToLast", 0, abc, true, {}, 2, TrackStep::Back},
                      Advance{"BackPassesOverMissing", 2, abc, false, {"b"}, 0, TrackStep::Back},
                      Advance{"BackWrapsPastMissing", 0, abc, true, {"c"}, 1, TrackStep::Back},
                      Advance{"BackOnOneEntryRepeats", 0, {"a"}, true, {}, 0, TrackStep::Back}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tunelet
