#include "PlayerFixture.h"
#include "player/TemporaryCopy.h"
#include "support/LangUnit.h"
#include "windows/InfoWindow.h"

#include <QAction>
#include <QLabel>

namespace tunelet::testing {
namespace {

using Transport = PlayerTest;

// Lets the fake engine report the end of the track and runs the end-of-track check.
void endTrack(FakeEngine& engine) {
    engine.stillSounding = false;
    Form1->Timer2Timer();
    engine.stillSounding = true;
}

TEST_F(Transport, AOneEntryListWithAutoRepeatPlaysItAgainFromDisk) {
    start({track(QStringLiteral("song.mid"))});
    const TemporaryCopy copy;
    ASSERT_EQ(loadsOf(copy.path()), 1);

    endTrack(engine);

    EXPECT_EQ(loadsOf(copy.path()), 2);
    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_EQ(CurTrack, 0);
    EXPECT_TRUE(Form1->Timer2->isActive());
}

TEST_F(Transport, AOneEntryListWithoutAutoRepeatRestsRewoundInTheReadyLook) {
    writeSettings("[MainWindow]\nAutoRepeat=0\n");
    start({track(QStringLiteral("song.mid"))});

    endTrack(engine);

    EXPECT_EQ(MidiState, msStopped);
    EXPECT_EQ(GetMusicPos(), 0);
    EXPECT_EQ(Form1->Buttons[btPlay].State, bstUp);
    EXPECT_EQ(Form1->Buttons[btStop].State, bstDisabled);
    EXPECT_FALSE(Form1->Timer2->isActive());
}

TEST_F(Transport, TheListAdvancesAndTheLastEntryWrapsToTheFirst) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start({a});
    PlayList = {a, b};

    endTrack(engine);
    EXPECT_EQ(CurTrack, 1);
    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Tunelet ver.2.02 - b.mid [1]"));
    EXPECT_EQ(IWForm->lbFileName->text(), QStringLiteral("b.mid [1]"));

    endTrack(engine);
    EXPECT_EQ(CurTrack, 0);
    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_EQ(IWForm->lbFileName->text(), QStringLiteral("a.mid [0]"));
}

TEST_F(Transport, AMissingNextEntryIsPassedOverWithoutABox) {
    writeSettings("[MainWindow]\nAutoRepeat=0\n");
    const QString a = track(QStringLiteral("a.mid")), c = track(QStringLiteral("c.mid"));
    start({a});
    PlayList = {a, media.filePath(QStringLiteral("gone.mid")), c};

    endTrack(engine);
    EXPECT_EQ(CurTrack, 2);
    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_TRUE(boxes.shown.empty());

    endTrack(engine);
    EXPECT_EQ(CurTrack, 2) << "the end of the list without auto-repeat";
    EXPECT_EQ(MidiState, msStopped);
}

TEST_F(Transport, ATickWhileStillSoundingOrNotPlayingDoesNothing) {
    start({track(QStringLiteral("song.mid"))});
    const TemporaryCopy copy;
    Form1->Timer2Timer();
    EXPECT_EQ(MidiState, msPlaying);
    Form1->DoPause();
    engine.stillSounding = false;
    Form1->Timer2Timer();
    EXPECT_EQ(MidiState, msPaused);
    EXPECT_EQ(loadsOf(copy.path()), 1);
}

TEST_F(Transport, PauseKeepsTheGaugesAndStopEmptiesThem) {
    start({track(QStringLiteral("song.mid"), 1000)});
    play(500);
    Form1->Timer1Timer();
    ASSERT_EQ(Form1->GaugeLevel, 42);

    Form1->DoPause();
    EXPECT_EQ(Form1->Buttons[btPlay].State, bstUp);
    EXPECT_EQ(Form1->Buttons[btStop].State, bstDisabled) << "no stop while paused";
    play(300);
    Form1->Timer1Timer();
    EXPECT_EQ(Form1->GaugeLevel, 42);
    EXPECT_FALSE(Form1->Timer2->isActive());

    engine.nextPlayStart = engine.clock.music;
    Form1->DoPlay();
    play(250);
    Form1->Timer1Timer();
    EXPECT_EQ(Form1->GaugeLevel, 63) << "resumed from the paused position";

    Form1->DoStop();
    EXPECT_EQ(Form1->GaugeLevel, 0);
    Form1->Timer1Timer();
    EXPECT_EQ(Form1->GaugeLevel, 0);
}

TEST_F(Transport, StopWithNothingLoadedShowsTheReadyLook) {
    start();
    Form1->DoStop();
    EXPECT_EQ(MidiState, msNoFile);
    EXPECT_TRUE(Form1->miPlay->isEnabled());
    Form1->DoPlay();
    EXPECT_EQ(MidiState, msNoFile);
    EXPECT_FALSE(Form1->Timer2->isActive());
}

TEST_F(Transport, TheStatusTickWritesTheStatusLineAndTimeInTheCurrentLanguage) {
    writeSettings("[MainWindow]\nLangNumber=0\n");
    start();
    Form1->Timer1Timer();
    EXPECT_EQ(IWForm->lbStatus->text(), QStringLiteral("File State: No file"));
    EXPECT_EQ(IWForm->lbTime->text(), QStringLiteral("00:00:00"));

    Form1->LoadTrack(track(QStringLiteral("song.mid")));
    Form1->DoPlay();
    engine.referenceUnitsPerTick = 100'000; // a tick is 10 ms
    play(6'200);
    Form1->Timer1Timer();
    EXPECT_EQ(IWForm->lbStatus->text(), QStringLiteral("File State: Playing"));
    EXPECT_EQ(IWForm->lbTime->text(), QStringLiteral("00:01:02"));

    Form1->miSwitshLangClick();
    Form1->Timer1Timer();
    EXPECT_EQ(IWForm->lbStatus->text(), QStringLiteral("Статус: Воспроизведение"));
}

} // namespace
} // namespace tunelet::testing
