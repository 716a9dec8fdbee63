/*
 * Runs the playlist editor as a dialog over a live session and checks what passes between them:
 * the list that goes in, and what OK or Cancel does to the list, the current index and playback.
 * runEditor() arms an answer, opens the editor through the menu item and comes back once it has
 * closed, so a test can check the session straight after. The editor works on entries of its own;
 * the session takes them over only on OK.
 */
#include "PlayerFixture.h"
#include "desktop/ProgramArguments.h"
#include "files/PathBytes.h"
#include "tests/support/ProgramTitles.h"
#include "windows/PlaylistEditor.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <string>

namespace tunelet::testing {
namespace {

using PlaylistExchange = PlayerTest;

// Runs the editor from the menu; `edit` acts on it while it is up and says how it closes.
void runEditor(const MainWindow& window, const std::function<bool(PlaylistEditor*)>& edit) {
    // The answer must be armed before the trigger, which does not return until the editor closes;
    // the polling timer fires inside the dialog's event loop. `edit` is captured by value because
    // the timer holds the lambda on its own.
    AnswerNextDialog<PlaylistEditor>([edit](PlaylistEditor* editor) {
        if (edit(editor)) {
            editor->accept();
        } else {
            editor->reject();
        }
    });
    window.menuItems().playlist->trigger();
}

TEST_F(PlaylistExchange, TheEditorOpensOnTheCurrentListWithNothingSelected) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start();
    playList({a, b});
    QStringList shownLines;
    bool busyMeanwhile = false;
    runEditor(window(), [&](PlaylistEditor* editor) {
        const PlaylistModel& entries = editor->entries();
        for (int row = 0; row < entries.rowCount(); ++row) {
            shownLines << entries.index(row).data().toString();
        }
        EXPECT_EQ(entries.paths(), (QStringList{a, b}));
        // The session stands at index 0 here, yet the editor selects no row for it.
        EXPECT_EQ(editor->selectedRow(), -1);
        // Busy can only be read from inside the callback: it holds just as long as the editor is
        // up.
        busyMeanwhile = windows->session().busy();
        return false;
    });
    EXPECT_EQ(shownLines, (QStringList{"a.mid", "b.mid"}));
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(session().busy());
}

// A file named from the working folder at the start is kept by its full path, so a saved list
// names it wherever the list is read later.
TEST_F(PlaylistExchange, ARelativeFileOfTheCommandLineIsSavedByItsFullPath) {
    ASSERT_TRUE(QDir(media.path()).mkpath(QStringLiteral("music")));
    const QString song = track(QStringLiteral("music/a.mid"));
    const QString before = QDir::currentPath();
    // The relative name means the right file only while this folder is current, so the arguments
    // are parsed before the old folder is set again. The windows then start from the old folder,
    // where "music/a.mid" would no longer lead to the song.
    ASSERT_TRUE(QDir::setCurrent(media.path()));
    std::string program = "tunelet", relative = "music/a.mid";
    char* argv[] = {program.data(), relative.data(), nullptr};
    const ProgramArguments arguments(2, argv);
    const QStringList files = arguments.commandLine().files;
    QDir::setCurrent(before);
    start(files);
    ASSERT_EQ(session().currentFile(), song);
    ASSERT_EQ(session().state(), PlaybackState::Playing);

    const QString saved = media.filePath(QStringLiteral("list.m3u"));
    runEditor(window(), [&](PlaylistEditor* editor) {
        // This answer is armed while the editor is up, for the file dialog that savePlaylist()
        // opens on top of it. The editor is then cancelled, as saving does not depend on OK.
        AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(saved);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        editor->savePlaylist();
        return false;
    });
    QFile list(saved);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // One entry gives exactly its path bytes and CR LF, with no header line.
    EXPECT_EQ(list.readAll(), EncodePathBytes(song) + "\r\n");
}

TEST_F(PlaylistExchange, CancelLeavesTheListAndPlaybackAlone) {
    const QString a = track(QStringLiteral("a.mid"));
    start({a});
    runEditor(window(), [](PlaylistEditor* editor) {
        editor->clearEntries();
        return false;
    });
    EXPECT_EQ(session().playlist().paths(), QStringList{a});
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

TEST_F(PlaylistExchange, OkStopsAndLoadsTheSelectedTrackAndPlaysOnlyWithAutoPlay) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start();
    playList({a, b});
    runEditor(window(), [](PlaylistEditor* editor) {
        editor->selectRow(1);
        return true;
    });
    EXPECT_EQ(session().currentIndex(), 1);
    EXPECT_EQ(session().state(), PlaybackState::Stopped);
    EXPECT_EQ(window().windowTitle(), testing::TrackTitle(QStringLiteral("b.mid [1]")));

    window().menuItems().autoPlay->trigger();
    // The editor opens anew with no row selected, so OK goes from track 1 back to track 0, and
    // this time auto-play starts it.
    runEditor(window(), [](PlaylistEditor*) { return true; });
    EXPECT_EQ(session().currentIndex(), 0) << "no selection picks the first track";
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

TEST_F(PlaylistExchange, ClearAndOkAfterALoadKeepsThatTrackAsTheOnlyEntry) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start();
    playList({b, a});
    // With the sound reported as over, the step moves from b at index 0 to a at index 1. The flag
    // is set back at once so that a does not count as ended too. Clearing the list then leaves a
    // alone, and its index drops from 1 to 0.
    engine.stillSounding = false;
    session().endOfTrackStep();
    engine.stillSounding = true;
    ASSERT_EQ(session().currentIndex(), 1);
    runEditor(window(), [](PlaylistEditor* editor) {
        editor->clearEntries();
        return true;
    });
    EXPECT_EQ(session().playlist().paths(), QStringList{a});
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_EQ(session().state(), PlaybackState::Playing) << "the track plays on";
}

TEST_F(PlaylistExchange, ClearAndOkBeforeAnyTrackLeavesTheListEmpty) {
    start();
    // With no track loaded there is nothing to keep, unlike in the test above: the list stays
    // empty and the index is -1.
    runEditor(window(), [](PlaylistEditor*) { return true; });
    EXPECT_TRUE(session().playlist().paths().isEmpty());
    EXPECT_EQ(session().currentIndex(), -1);
}

} // namespace
} // namespace tunelet::testing
