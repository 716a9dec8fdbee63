// The track list the player walks: where inserted files go, which entry is current after an
// insertion or a replacement.

#include "player/TrackList.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tunelet::testing {
namespace {

// New files go right behind the current row: with a, b, c and row 0 current, inserting d, e gives
// a, d, e, b, c and row 1. The new current row is the old one plus one, which also turns -1 of an
// empty list into 0. Inserting nothing leaves the row alone.
TEST(TrackList, InsertedFilesFollowTheCurrentEntryAndTheFirstBecomesCurrent) {
    struct Case {
        const char* name;
        QStringList before;
        std::int32_t current;
        QStringList inserted;
        QStringList after;
        std::int32_t currentAfter;
    };
    for (const Case& c : {
             Case{"into an empty list", {}, -1, {"a", "b"}, {"a", "b"}, 0},
             Case{"after the first of three",
                  {"a", "b", "c"},
                  0,
                  {"d", "e"},
                  {"a", "d", "e", "b", "c"},
                  1},
             Case{"after the last", {"a", "b"}, 1, {"c"}, {"a", "b", "c"}, 2},
             Case{"the same file again", {"a"}, 0, {"a"}, {"a", "a"}, 1},
             Case{"nothing", {"a", "b"}, 1, {}, {"a", "b"}, 1},
         }) {
        TrackList list;
        // Sets the starting rows and the current one together, since the insertion point depends
        // on both.
        list.replace(c.before, c.current);
        list.insertAfterCurrent(c.inserted);
        EXPECT_EQ(list.entries().paths(), c.after) << c.name;
        EXPECT_EQ(list.current(), c.currentAfter) << c.name;
    }
}

TEST(TrackList, AReplacementMakesTheChosenRowCurrentAndAnEmptyListHasNone) {
    TrackList list;
    list.replace({"a", "b", "c"}, 2);
    EXPECT_EQ(list.currentPath(), QStringLiteral("c"));
    list.replace({"d", "e"}, -1);
    EXPECT_EQ(list.current(), 0) << "no row chosen: the first";
    // Row 0 does not exist in an empty list, so the current row becomes -1 and not the requested
    // 0.
    list.replace({}, 0);
    EXPECT_EQ(list.current(), -1);
}

} // namespace
} // namespace tunelet::testing
