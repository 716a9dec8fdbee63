/*
 * Exercises the playlist's list model as a Qt view would see it: through indexes, roles and change
 * signals. Full paths are the stored data and short names are what is displayed, so the tests
 * compare both. Signal spies check that each edit announces the right rows, on which attached
 * views rely.
 */
#include "playlist/PlaylistModel.h"

#include "playlist/PlaylistSort.h"
#include "tests/support/QtPrinters.h"
#include "tests/unit/playlist/ReferenceRealign.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

QStringList displayed(const PlaylistModel& model) {
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        lines << model.index(row).data(Qt::DisplayRole).toString();
    }
    return lines;
}

TEST(PlaylistModel, ShowsShortNamesAndHoldsFullPaths) {
    PlaylistModel model;
    model.setPaths({"/a/one.mid", "two.kar", "/b/c/"});
    EXPECT_EQ(model.rowCount(), 3);
    // The short name is what follows the last slash, so "/b/c/" shows as an empty line.
    EXPECT_EQ(displayed(model), (QStringList{"one.mid", "two.kar", ""}));
    EXPECT_EQ(model.index(0).data(Qt::UserRole).toString(), QStringLiteral("/a/one.mid"));
    EXPECT_FALSE(model.index(0).data(Qt::EditRole).isValid());
    EXPECT_FALSE(model.index(3).data(Qt::DisplayRole).isValid()) << "past the end";
    EXPECT_EQ(model.rowCount(model.index(0)), 0) << "a list has no children";
}

TEST(PlaylistModel, EditsAnnounceWhatChanged) {
    PlaylistModel model;
    model.setPaths({"/a/one.mid", "/b/two.mid"});
    // rowsInserted and rowsRemoved carry parent, first and last row, so argument 1 below is the
    // first row; dataChanged carries the top and bottom index.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.insert(1, "/c/three.mid");
    model.append("/d/four.mid");
    EXPECT_EQ(model.paths(),
              (QStringList{"/a/one.mid", "/c/three.mid", "/b/two.mid", "/d/four.mid"}));
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[1][1].toInt(), 3);

    // The rows are given in descending order, yet the change must be announced from 1 to 3, since
    // a range has its top row first.
    model.swap(3, 1);
    EXPECT_EQ(model.paths(),
              (QStringList{"/a/one.mid", "/d/four.mid", "/b/two.mid", "/c/three.mid"}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 3);

    model.remove(0);
    EXPECT_EQ(displayed(model), (QStringList{"four.mid", "two.mid", "three.mid"}));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
}

// The model's sort is the editor's: the exchanges' order for entries that share a name.
TEST(PlaylistModel, SortsInTheOrderOfTheExchanges) {
    // Three entries share the name x.mid and differ only in folder, so their order after sorting
    // shows in paths() and not in the displayed names.
    const QStringList paths = {"/1/x.mid", "/a/B.mid", "/2/x.mid", "/c/a.mid", "/3/x.mid"};
    PlaylistModel model;
    model.setPaths(paths);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.sortByShortName();

    QStringList expected = paths;
    // The expected order comes from applying the sort's result to the original paths with the
    // reference helper, so the model's realignment is compared with a separate one.
    testing::RealignByExchanges(SortShortNames(model.shortNames()), expected);
    EXPECT_EQ(model.paths(), expected);
    EXPECT_EQ(displayed(model), (QStringList{"a.mid", "B.mid", "x.mid", "x.mid", "x.mid"}));
    // A sort is announced as one reset, not as a series of single moves.
    EXPECT_EQ(reset.count(), 1);
}

} // namespace
} // namespace tunelet
