#include "PlayerFixture.h"
#include "windows/PlaylistEditor.h"

#include <QAction>
#include <QListWidget>

namespace tunelet::testing {
namespace {

using PlaylistExchange = PlayerTest;

// Runs the editor from the menu; `edit` acts on it while it is up and says how it closes.
void runEditor(const std::function<bool(TPLEditor*)>& edit) {
    AnswerNextDialog<TPLEditor>([edit](TPLEditor* editor) {
        if (edit(editor)) {
            editor->accept();
        } else {
            editor->reject();
        }
    });
    Form1->miPlayListClick();
}

TEST_F(PlaylistExchange, TheEditorOpensOnTheCurrentListWithNothingSelected) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start({a});
    PlayList = {a, b};
    QStringList shownLines;
    bool busyMeanwhile = false;
    runEditor([&](TPLEditor* editor) {
        for (int i = 0; i < editor->PLList->count(); ++i) {
            shownLines << editor->PLList->item(i)->text();
        }
        EXPECT_EQ(editor->FullNames, (QStringList{a, b}));
        EXPECT_TRUE(editor->PLList->selectedItems().isEmpty());
        busyMeanwhile = Form1->Busy;
        return false;
    });
    EXPECT_EQ(shownLines, (QStringList{"a.mid", "b.mid"}));
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(Form1->Busy);
}

TEST_F(PlaylistExchange, CancelLeavesTheListAndPlaybackAlone) {
    const QString a = track(QStringLiteral("a.mid"));
    start({a});
    runEditor([](TPLEditor* editor) {
        editor->FullNames.clear();
        editor->PLList->clear();
        return false;
    });
    EXPECT_EQ(PlayList, QStringList{a});
    EXPECT_EQ(MidiState, msPlaying);
}

TEST_F(PlaylistExchange, OkStopsAndLoadsTheSelectedTrackAndPlaysOnlyWithAutoPlay) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start({a});
    PlayList = {a, b};
    runEditor([](TPLEditor* editor) {
        editor->PLList->setCurrentRow(1);
        return true;
    });
    EXPECT_EQ(CurTrack, 1);
    EXPECT_EQ(MidiState, msStopped);
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Tunelet ver.2.02 - b.mid [1]"));

    Form1->miAPlay->trigger();
    runEditor([](TPLEditor*) { return true; });
    EXPECT_EQ(CurTrack, 0) << "no selection picks the first track";
    EXPECT_EQ(MidiState, msPlaying);
}

TEST_F(PlaylistExchange, ClearAndOkAfterALoadKeepsThatTrackAsTheOnlyEntry) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start({a});
    PlayList = {b, a};
    CurTrack = 1;
    runEditor([](TPLEditor* editor) {
        editor->ClearButtonClick();
        return true;
    });
    EXPECT_EQ(PlayList, QStringList{a});
    EXPECT_EQ(CurTrack, 0);
    EXPECT_EQ(MidiState, msPlaying) << "the track plays on";
}

TEST_F(PlaylistExchange, ClearAndOkBeforeAnyTrackLeavesTheListEmpty) {
    start();
    runEditor([](TPLEditor*) { return true; });
    EXPECT_TRUE(PlayList.isEmpty());
    EXPECT_EQ(CurTrack, -1);
}

} // namespace
} // namespace tunelet::testing
