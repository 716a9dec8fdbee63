/*
 * Checks how tracks get into the program, from the command line and through the open dialog, and
 * what a good, missing, refused or broken file does to the list, the title, the buttons and
 * playback. Command-line tests pass their files to start(); dialog tests arm an answer first and
 * then call openTrack(), which runs the dialog until that answer closes it. Further tests cover
 * the dialog's own life and remembered folder, and the temporary copy each load is read from.
 * Warnings land in the recorded boxes, so a run does not stop at them.
 */
#include "PlayerFixture.h"
#include "files/PathBytes.h"
#include "playback/TemporaryCopy.h"
#include "tests/support/ProgramTitles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowPart.h"
#include "texts/InterfaceTexts.h"
#include "windows/InfoWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <vector>

namespace tunelet::testing {
namespace {

using TrackLoading = PlayerTest;

// Types the path into the dialog's name field and confirms, as a user would.
void chooseInOpenDialog(const QString& path) {
    // Call this before openTrack(): it only arms a timer, which finds the dialog once it is up.
    // The path is captured by value because the answer runs after this function has returned.
    AnswerNextDialog<QFileDialog>([path](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

TEST_F(TrackLoading, OneArgumentPlaysAtOnceEvenWithAutoPlayOff) {
    writeSettings("[MainWindow]\nAutoPlay=0\n");
    const QString song = track(QStringLiteral("song.mid"));
    start({song});

    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(session().playlist().paths(), QStringList{song});
    EXPECT_EQ(session().currentIndex(), 0);
    // The number in brackets is the entry's index in the list, counted from 0.
    EXPECT_EQ(window().windowTitle(), testing::TrackTitle(QStringLiteral("song.mid [0]")));
    EXPECT_EQ(WindowPart<QLabel>(info(), "fileName").text(), QStringLiteral("song.mid [0]"));
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Play), SkinButtonLook::Greyed);
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Stop), SkinButtonLook::Normal);
    EXPECT_TRUE(window().menuItems().pause->isEnabled());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TrackLoading, ANameThatIsNotUtf8LoadsByItsExactBytes) {
    // A lone E9 byte is not valid UTF-8. The file is made with fopen() so that its name holds
    // exactly these bytes.
    const QByteArray name = QFile::encodeName(media.path()) + "/caf\xe9.mid";
    std::FILE* file = std::fopen(name.constData(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("fake:7680", file);
    std::fclose(file);
    // The name makes a full round: decoded here, encoded again by createWindows() for the argument
    // list and decoded once more by the parser. A byte lost on the way would name a file that does
    // not exist.
    start({DecodePathBytes(name)});
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_TRUE(boxes.shown.empty());
}

// As a file manager starts Tunelet with the files chosen together.
TEST_F(TrackLoading, SeveralArgumentsAllGoInInTheirOrderAndTheFirstPlays) {
    // The names are deliberately out of alphabetical order, so a list that got sorted would fail.
    const QStringList three = {track(QStringLiteral("02.mid")), track(QStringLiteral("01.mid")),
                               track(QStringLiteral("03.mid"))};
    start(three);
    EXPECT_EQ(session().playlist().paths(), three);
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_EQ(session().currentFile(), three[0]);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(window().windowTitle(), testing::TrackTitle(QStringLiteral("02.mid [0]")));
    EXPECT_TRUE(boxes.shown.empty());
}

// A name with a line break would come back from a saved list as two entries: it is refused
// with its reason, and the other files go in.
TEST_F(TrackLoading, AnArgumentWithALineBreakIsRefusedAndTheOthersGoIn) {
    const QString song = track(QStringLiteral("song.mid"));
    // No file of that name is created, and still the reason given is the line break: the name
    // alone decides. The box shows it as the two characters \n, so the message keeps its line.
    start({media.filePath(QStringLiteral("two\nlines.mid")), song});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("two\\nlines.mid")));
    EXPECT_TRUE(boxes.shown[0].detail.contains(QStringLiteral("Имя содержит перевод строки.")));
    EXPECT_EQ(session().playlist().paths(), QStringList{song});
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

TEST_F(TrackLoading, AMissingFileOnTheCommandLineWarnsAndKeepsTheStartUpLooks) {
    const QString missing = media.filePath(QStringLiteral("gone.mid"));
    start({missing});

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Файл не найден:\n") + missing +
                                       QStringLiteral("\nВозможна некорректная работа программы!"));
    // A missing file stays in the list as the current entry, but nothing counts as loaded: Play is
    // disabled and the title shows no track.
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    EXPECT_EQ(session().playlist().paths(), QStringList{missing});
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_FALSE(window().menuItems().play->isEnabled());
    EXPECT_EQ(window().windowTitle(), testing::NameAndVersion());

    const QString next = track(QStringLiteral("next.mid"));
    chooseInOpenDialog(next);
    window().openTrack();
    // The missing entry at index 0 still counts as the current one, so the next file goes in
    // behind it at index 1.
    EXPECT_EQ(session().playlist().paths(), (QStringList{missing, next}));
    EXPECT_EQ(session().currentIndex(), 1);
}

TEST_F(TrackLoading, OpeningInsertsAfterTheCurrentTrackAndDoesNotPlay) {
    // Auto-play is on so that the Stopped state below proves something: opening a file must not
    // start it even then.
    writeSettings("[MainWindow]\nAutoPlay=1\n");
    start();
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid")),
                  c = track(QStringLiteral("c.mid")), d = track(QStringLiteral("d.mid"));
    playList({a, b, c});

    chooseInOpenDialog(d);
    window().openTrack();

    // The current entry is a at index 0, so d goes in at index 1 and moves b and c one place back.
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, d, b, c}));
    EXPECT_EQ(session().currentIndex(), 1);
    EXPECT_TRUE(window().windowTitle().endsWith(QStringLiteral("d.mid [1]")));
    EXPECT_EQ(session().state(), PlaybackState::Stopped) << "opening never starts playback";
    EXPECT_TRUE(window().menuItems().play->isEnabled());
    EXPECT_FALSE(session().busy());
}

TEST_F(TrackLoading, ATypedNameOfAMissingFileIsInsertedAndWarnsWhileTheMusicPlaysOn) {
    const QString song = track(QStringLiteral("song.mid"));
    start({song});
    ASSERT_EQ(session().state(), PlaybackState::Playing);
    const QString typed = media.filePath(QStringLiteral("typo.mid"));

    chooseInOpenDialog(typed);
    window().openTrack();

    EXPECT_EQ(session().playlist().paths(), (QStringList{song, typed}));
    // The current index and the track that sounds part here: the list stands on the missing entry
    // 1, while the title and the info window still name song.mid with index 0.
    EXPECT_EQ(session().currentIndex(), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Файл не найден:\n") + typed));
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(window().windowTitle(), testing::TrackTitle(QStringLiteral("song.mid [0]")));
    EXPECT_EQ(WindowPart<QLabel>(info(), "fileName").text(), QStringLiteral("song.mid [0]"));
}

TEST_F(TrackLoading, OpeningTheSameFileTwicePutsItInTheListTwice) {
    start();
    const QString song = track(QStringLiteral("song.mid"));
    // The answer stops its timer after one dialog, so each openTrack() needs one of its own.
    chooseInOpenDialog(song);
    window().openTrack();
    chooseInOpenDialog(song);
    window().openTrack();
    EXPECT_EQ(session().playlist().paths(), (QStringList{song, song}));
    EXPECT_EQ(session().currentIndex(), 1);
}

TEST_F(TrackLoading, TheOpenDialogReopensInTheFolderLastVisitedAndTheSettingsKeepIt) {
    // WorkDir holds the folder the dialog opens in; the file is written before start(), which
    // reads it.
    writeSettings("[MainWindow]\nWorkDir=" + QFile::encodeName(media.path()) + "\n");
    start();
    QString shownFolder;
    AnswerNextDialog<QFileDialog>([&shownFolder, this](QFileDialog* dialog) {
        shownFolder = dialog->directory().absolutePath();
        dialog->setDirectory(temp.path());
        // setDirectory() alone does not send this signal, which Qt keeps for a folder the user
        // enters, so the test sends it itself.
        Q_EMIT dialog->directoryEntered(temp.path());
        dialog->reject();
    });
    window().openTrack();
    EXPECT_EQ(shownFolder, QDir(media.path()).absolutePath());
    EXPECT_EQ(window().place().openDialogFolder, temp.path())
        << "kept even though the dialog was cancelled";

    window().close();
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The closing line break is part of the check, so a longer path that merely begins with this
    // folder would not pass.
    EXPECT_TRUE(written.contains("WorkDir=" + QFile::encodeName(temp.path()) + "\n"))
        << written.toStdString();
}

TEST_F(TrackLoading, TheOpenDialogRemembersAFolderTypedIntoItsNameBox) {
    start();
    const QString typed = QDir(media.path()).absolutePath();
    AnswerNextDialog<QFileDialog>([&typed](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        QMetaObject::invokeMethod(dialog, "accept");
        // Accepting a folder's name only enters that folder and leaves the dialog open. Without
        // the reject, openTrack() would not return.
        dialog->reject();
    });
    window().openTrack();
    EXPECT_EQ(window().place().openDialogFolder, typed);
    EXPECT_TRUE(session().playlist().paths().isEmpty()) << "a folder is entered, not chosen";
}

TEST_F(TrackLoading, TheOpenDialogIsMadeWhenFirstUsedWithItsOptionsAndThenKept) {
    start();
    // The search covers the window's children, so it also shows later that the one dialog made
    // belongs to the window.
    EXPECT_TRUE(window().findChildren<QFileDialog*>().isEmpty()) << "none at start-up";
    std::vector<QFileDialog*> shown;
    for (int run = 0; run < 2; ++run) {
        AnswerNextDialog<QFileDialog>([&shown](QFileDialog* dialog) {
            shown.push_back(dialog);
            dialog->reject();
        });
        window().openTrack();
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], shown[1]) << "reopened as the user left it";
    QFileDialog& dialog = window().openDialog();
    // The accessor must hand out the dialog that the two runs used, not make another; the count of
    // 1 below confirms it.
    EXPECT_EQ(&dialog, shown[0]);
    EXPECT_EQ(window().findChildren<QFileDialog*>().size(), 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор файла"));
    // The tests depend on this option: only Qt's own dialog is a widget with a name field they can
    // find and fill.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog.testOption(QFileDialog::HideNameFilterDetails));
    // Qt filters by the last parentheses and, with HideNameFilterDetails, leaves them out of the
    // display. The first pair is therefore plain text for the user.
    EXPECT_EQ(dialog.nameFilters(),
              (QStringList{QStringLiteral("Файлы MIDI (*.MID,*.RMI) (*.MID *.RMI)"),
                           QStringLiteral("Все файлы (*.*) (*)")}));
    // AnyFile lets a name through that does not exist, so the warning about a missing file comes
    // from the program and not from the dialog.
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog.isSizeGripEnabled());
}

TEST_F(TrackLoading, ACancelledDialogChangesNothing) {
    start();
    AnswerNextDialog<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    window().openTrack();
    EXPECT_TRUE(session().playlist().paths().isEmpty());
    EXPECT_EQ(session().currentIndex(), -1);
    EXPECT_FALSE(session().busy());
}

TEST_F(TrackLoading, AFileTheEngineCannotLoadWarnsWithTheChosenPathAndLeavesPlayLive) {
    writeSettings("[MainWindow]\nLangNumber=0\n");
    const QString broken = media.filePath(QStringLiteral("broken.mid"));
    ASSERT_NO_FATAL_FAILURE(PutFile(broken, "not music"));
    start({broken});

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Warning!"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("File not loaded: ") + broken +
                                       QStringLiteral("\nProgram may work not correctly!"));
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    // Unlike after a missing file, Play stays enabled and the title names the track, though the
    // state is NoFile in both cases. Pressing Play then has nothing to start and must leave the
    // state as it is.
    EXPECT_TRUE(window().menuItems().play->isEnabled());
    EXPECT_EQ(window().windowTitle(), testing::TrackTitle(QStringLiteral("broken.mid [0]")));
    session().play();
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
}

TEST_F(TrackLoading, EveryLoadGoesThroughTheTemporaryCopyAndDeletesIt) {
    const QString song = track(QStringLiteral("song.mid"));
    start({song});
    // Made after the load, just to learn the folder's path. The folder lies under temp because the
    // fixture points TMPDIR there; it remains after the load, but empty.
    const TemporaryCopy copy;
    EXPECT_EQ(copyLoads(), 1);
    EXPECT_TRUE(copy.folder().startsWith(temp.path()));
    EXPECT_TRUE(QDir(copy.folder()).exists());
    EXPECT_TRUE(QDir(copy.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// The load goes through a fresh private folder instead; the link is never written through.
TEST_F(TrackLoading, ATemporaryFolderReplacedByALinkIsNotWrittenThrough) {
    const QString song = track(QStringLiteral("song.mid"));
    const TemporaryCopy copy;
    QTemporaryDir victim;
    // The link takes the folder's place before the first load. Afterwards its target must still be
    // empty and the link itself still there, neither followed nor removed.
    ASSERT_TRUE(QFile::link(victim.path(), copy.folder()));
    start({song});

    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(QDir(victim.path()).isEmpty());
    EXPECT_TRUE(QFileInfo(copy.folder()).isSymLink());
}

TEST_F(TrackLoading, EveryLoadLeavesBothGaugesEmpty) {
    const QString song = track(QStringLiteral("song.mid"), 800);
    start({song});
    // 400 of 800 ticks is half the track, which the gauge shows as 42. The status tick is needed
    // to bring the new position to the face.
    play(400);
    session().statusTick();
    ASSERT_EQ(window().face().gaugeLevel(), 42);
    session().insertTracks({song}, PlayRule::Load);
    // No status tick comes in between, so the load itself must have emptied the gauge.
    EXPECT_EQ(window().face().gaugeLevel(), 0);
    EXPECT_FALSE(WindowPart<QLabel>(window(), "loadingNotice").isVisible())
        << "the loading notice is gone again";
}

} // namespace
} // namespace tunelet::testing
