#include "PlayerFixture.h"
#include "player/TemporaryCopy.h"
#include "support/LangUnit.h"
#include "support/PathBytes.h"
#include "windows/InfoWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>

namespace tunelet::testing {
namespace {

using TrackLoading = PlayerTest;

// Types the path into the dialog's name field and confirms, as a user would.
void chooseInOpenDialog(const QString& path) {
    AnswerNextDialog<QFileDialog>([path](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

TEST_F(TrackLoading, OneArgumentPlaysAtOnceEvenWithAutoPlayOff) {
    writeSettings("[MainWindow]\nAutoPlay=0\n");
    const QString song = track(QStringLiteral("song.mid"));
    start({song});

    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_EQ(PlayList, QStringList{song});
    EXPECT_EQ(CurTrack, 0);
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Tunelet ver.2.02 - song.mid [0]"));
    EXPECT_EQ(IWForm->lbFileName->text(), QStringLiteral("song.mid [0]"));
    EXPECT_EQ(Form1->Buttons[btPlay].State, bstDisabled);
    EXPECT_EQ(Form1->Buttons[btStop].State, bstUp);
    EXPECT_TRUE(Form1->miPause->isEnabled());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TrackLoading, ANameThatIsNotUtf8LoadsByItsExactBytes) {
    const QByteArray name = QFile::encodeName(media.path()) + "/caf\xe9.mid";
    std::FILE* file = std::fopen(name.constData(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("fake:7680", file);
    std::fclose(file);
    start({DecodePathBytes(name)});
    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TrackLoading, TwoArgumentsLoadNothing) {
    start({track(QStringLiteral("my")), track(QStringLiteral("song.mid"))});
    EXPECT_EQ(MidiState, msNoFile);
    EXPECT_TRUE(PlayList.isEmpty());
    EXPECT_EQ(CurTrack, -1);
    EXPECT_FALSE(Form1->FirstPaint);
    EXPECT_FALSE(Form1->miPlay->isEnabled());
    EXPECT_EQ(Form1->Buttons[btPlay].State, bstDisabled);
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Tunelet 2.02"));
}

TEST_F(TrackLoading, AMissingFileOnTheCommandLineWarnsAndKeepsTheStartUpLooks) {
    const QString missing = media.filePath(QStringLiteral("gone.mid"));
    start({missing});

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Файл не найден:\n") + missing +
                                       QStringLiteral("\nВозможна некорректная работа программы!"));
    EXPECT_EQ(MidiState, msNoFile);
    EXPECT_EQ(PlayList, QStringList{missing});
    EXPECT_EQ(CurTrack, 0);
    EXPECT_FALSE(Form1->miPlay->isEnabled());
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Tunelet 2.02"));

    const QString next = track(QStringLiteral("next.mid"));
    chooseInOpenDialog(next);
    Form1->miOpenClick();
    EXPECT_EQ(PlayList, (QStringList{missing, next}));
    EXPECT_EQ(CurTrack, 1);
}

TEST_F(TrackLoading, OpeningInsertsAfterTheCurrentTrackAndDoesNotPlay) {
    writeSettings("[MainWindow]\nAutoPlay=1\n");
    start();
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid")),
                  c = track(QStringLiteral("c.mid")), d = track(QStringLiteral("d.mid"));
    PlayList = {a, b, c};
    CurTrack = 0;

    chooseInOpenDialog(d);
    Form1->OpenTrack(false);

    EXPECT_EQ(PlayList, (QStringList{a, d, b, c}));
    EXPECT_EQ(CurTrack, 1);
    EXPECT_TRUE(Form1->windowTitle().endsWith(QStringLiteral("d.mid [1]")));
    EXPECT_EQ(MidiState, msStopped) << "opening never starts playback";
    EXPECT_TRUE(Form1->miPlay->isEnabled());
    EXPECT_FALSE(Form1->Busy);
}

TEST_F(TrackLoading, ATypedNameOfAMissingFileIsInsertedAndWarnsWhileTheMusicPlaysOn) {
    const QString song = track(QStringLiteral("song.mid"));
    start({song});
    ASSERT_EQ(MidiState, msPlaying);
    const QString typed = media.filePath(QStringLiteral("typo.mid"));

    chooseInOpenDialog(typed);
    Form1->miOpenClick();

    EXPECT_EQ(PlayList, (QStringList{song, typed}));
    EXPECT_EQ(CurTrack, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Файл не найден:\n") + typed));
    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Tunelet ver.2.02 - song.mid [0]"));
    EXPECT_EQ(IWForm->lbFileName->text(), QStringLiteral("song.mid [0]"));
}

TEST_F(TrackLoading, OpeningTheSameFileTwicePutsItInTheListTwice) {
    start();
    const QString song = track(QStringLiteral("song.mid"));
    chooseInOpenDialog(song);
    Form1->miOpenClick();
    chooseInOpenDialog(song);
    Form1->miOpenClick();
    EXPECT_EQ(PlayList, (QStringList{song, song}));
    EXPECT_EQ(CurTrack, 1);
}

TEST_F(TrackLoading, TheOpenDialogReopensInTheFolderLastVisitedAndTheSettingsKeepIt) {
    writeSettings("[MainWindow]\nWorkDir=" + QFile::encodeName(media.path()) + "\n");
    start();
    QString shownFolder;
    AnswerNextDialog<QFileDialog>([&shownFolder, this](QFileDialog* dialog) {
        shownFolder = dialog->directory().absolutePath();
        dialog->setDirectory(temp.path());
        Q_EMIT dialog->directoryEntered(temp.path());
        dialog->reject();
    });
    Form1->miOpenClick();
    EXPECT_EQ(shownFolder, QDir(media.path()).absolutePath());
    EXPECT_EQ(Form1->OpenDialogFolder(), temp.path())
        << "kept even though the dialog was cancelled";

    Form1->close();
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("WorkDir=" + QFile::encodeName(temp.path()) + "\n"))
        << written.toStdString();
}

TEST_F(TrackLoading, ACancelledDialogChangesNothing) {
    start();
    AnswerNextDialog<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    Form1->miOpenClick();
    EXPECT_TRUE(PlayList.isEmpty());
    EXPECT_EQ(CurTrack, -1);
    EXPECT_FALSE(Form1->Busy);
}

TEST_F(TrackLoading, AFileTheEngineCannotLoadWarnsWithTheChosenPathAndLeavesPlayLive) {
    SetLanguage(kLangEnglish);
    writeSettings("[MainWindow]\nLangNumber=0\n");
    const QString broken = media.filePath(QStringLiteral("broken.mid"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not music");
    file.close();
    start({broken});

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Warning!"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("File not loaded: ") + broken +
                                       QStringLiteral("\nProgram may work not correctly!"));
    EXPECT_EQ(MidiState, msNoFile);
    EXPECT_TRUE(Form1->miPlay->isEnabled());
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Tunelet ver.2.02 - broken.mid [0]"));
    Form1->DoPlay();
    EXPECT_EQ(MidiState, msNoFile);
}

TEST_F(TrackLoading, EveryLoadGoesThroughTheTemporaryCopyAndDeletesIt) {
    const QString song = track(QStringLiteral("song.mid"));
    start({song});
    const TemporaryCopy copy;
    EXPECT_EQ(loadsOf(copy.path()), 1);
    EXPECT_TRUE(copy.path().startsWith(temp.path()));
    EXPECT_FALSE(QFile::exists(copy.path()));
}

// The load goes through a fresh private folder instead; the link is never written through.
TEST_F(TrackLoading, ATemporaryFolderReplacedByALinkIsNotWrittenThrough) {
    const QString song = track(QStringLiteral("song.mid"));
    const TemporaryCopy copy;
    QTemporaryDir victim;
    ASSERT_TRUE(QFile::link(victim.path(), copy.folder()));
    start({song});

    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(QDir(victim.path()).isEmpty());
    EXPECT_TRUE(QFileInfo(copy.folder()).isSymLink());
}

TEST_F(TrackLoading, EveryLoadLeavesBothGaugesEmpty) {
    const QString song = track(QStringLiteral("song.mid"), 800);
    start({song});
    play(400);
    Form1->Timer1Timer();
    ASSERT_EQ(Form1->GaugeLevel, 42);
    Form1->LoadTrack(song);
    EXPECT_EQ(Form1->GaugeLevel, 0);
    EXPECT_FALSE(Form1->Panel1->isVisible()) << "the loading notice is gone again";
}

} // namespace
} // namespace tunelet::testing
