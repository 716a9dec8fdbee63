#include "PlayerFixture.h"
#include "core/LangUnit.h"
#include "windows/InfoWindow.h"

#include <QAction>
#include <QLabel>

namespace tunelet::testing {
namespace {

using Transport = PlayerTest;

// Lets the fake engine report the end of the track and runs the end-of-track check.
void endTrack(FakeEngine& engine, PlayerSession& session) {
    engine.stillSounding = false;
    session.endOfTrackStep();
    engine.stillSounding = true;
}

TEST_F(Transport, AOneEntryListWithAutoRepeatPlaysItAgainFromDisk) {
    start({track(QStringLiteral("song.mid"))});
    ASSERT_EQ(copyLoads(), 1);

    endTrack(engine, session());

    EXPECT_EQ(copyLoads(), 2);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_TRUE(session().watchingEndOfTrack());
}

TEST_F(Transport, AOneEntryListWithoutAutoRepeatRestsRewoundInTheReadyLook) {
    writeSettings("[MainWindow]\nAutoRepeat=0\n");
    start({track(QStringLiteral("song.mid"))});

    endTrack(engine, session());

    EXPECT_EQ(session().state(), PlaybackState::Stopped);
    EXPECT_EQ(session().playback().position(), 0);
    EXPECT_EQ(window().buttons()[btPlay].State, bstUp);
    EXPECT_EQ(window().buttons()[btStop].State, bstDisabled);
    EXPECT_FALSE(session().watchingEndOfTrack());
}

TEST_F(Transport, TheListAdvancesAndTheLastEntryWrapsToTheFirst) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start();
    playList({a, b});

    endTrack(engine, session());
    EXPECT_EQ(session().currentIndex(), 1);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tunelet ver.2.02 - b.mid [1]"));
    EXPECT_EQ(info().fileNameLabel().text(), QStringLiteral("b.mid [1]"));

    endTrack(engine, session());
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(info().fileNameLabel().text(), QStringLiteral("a.mid [0]"));
}

TEST_F(Transport, AMissingNextEntryIsPassedOverWithoutABox) {
    writeSettings("[MainWindow]\nAutoRepeat=0\n");
    const QString a = track(QStringLiteral("a.mid")), c = track(QStringLiteral("c.mid"));
    start();
    playList({a, media.filePath(QStringLiteral("gone.mid")), c});

    endTrack(engine, session());
    EXPECT_EQ(session().currentIndex(), 2);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_TRUE(boxes.shown.empty());

    endTrack(engine, session());
    EXPECT_EQ(session().currentIndex(), 2) << "the end of the list without auto-repeat";
    EXPECT_EQ(session().state(), PlaybackState::Stopped);
}

TEST_F(Transport, ATickWhileStillSoundingOrNotPlayingDoesNothing) {
    start({track(QStringLiteral("song.mid"))});
    session().endOfTrackStep();
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    session().pause();
    engine.stillSounding = false;
    session().endOfTrackStep();
    EXPECT_EQ(session().state(), PlaybackState::Paused);
    EXPECT_EQ(copyLoads(), 1);
}

TEST_F(Transport, PauseKeepsTheGaugesAndStopEmptiesThem) {
    start({track(QStringLiteral("song.mid"), 1000)});
    play(500);
    window().onStatusTick();
    ASSERT_EQ(window().gaugeLevel(), 42);

    session().pause();
    EXPECT_EQ(window().buttons()[btPlay].State, bstUp);
    EXPECT_EQ(window().buttons()[btStop].State, bstDisabled) << "no stop while paused";
    play(300);
    window().onStatusTick();
    EXPECT_EQ(window().gaugeLevel(), 42);
    EXPECT_FALSE(session().watchingEndOfTrack());

    engine.nextPlayStart = engine.clock.music;
    session().play();
    play(250);
    window().onStatusTick();
    EXPECT_EQ(window().gaugeLevel(), 63) << "resumed from the paused position";

    session().stop();
    EXPECT_EQ(window().gaugeLevel(), 0);
    window().onStatusTick();
    EXPECT_EQ(window().gaugeLevel(), 0);
}

TEST_F(Transport, StopWithNothingLoadedShowsTheReadyLook) {
    start();
    session().stop();
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    EXPECT_TRUE(window().menuItems().play->isEnabled());
    session().play();
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    EXPECT_FALSE(session().watchingEndOfTrack());
}

TEST_F(Transport, TheStatusTickWritesTheStatusLineAndTimeInTheCurrentLanguage) {
    writeSettings("[MainWindow]\nLangNumber=0\n");
    start();
    window().onStatusTick();
    EXPECT_EQ(info().statusLabel().text(), QStringLiteral("File State: No file"));
    EXPECT_EQ(info().timeLabel().text(), QStringLiteral("00:00:00"));

    playList({track(QStringLiteral("song.mid"))});
    engine.referenceUnitsPerTick = 100'000; // a tick is 10 ms
    play(6'200);
    window().onStatusTick();
    EXPECT_EQ(info().statusLabel().text(), QStringLiteral("File State: Playing"));
    EXPECT_EQ(info().timeLabel().text(), QStringLiteral("00:01:02"));

    window().switchLanguage();
    window().onStatusTick();
    EXPECT_EQ(info().statusLabel().text(), QStringLiteral("Статус: Воспроизведение"));
}

} // namespace
} // namespace tunelet::testing
