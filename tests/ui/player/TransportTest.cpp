/*
 * Plays tracks on a fake engine whose clock and sound the tests control, and checks how the
 * session moves between playing, paused, stopped and no file. The tests call endOfTrackStep() and
 * statusTick() themselves, then read the outcome from the session, the buttons and gauge of the
 * window's face, and the labels of the info window. Where a test needs settings, it writes them
 * before start(). The fake's stillSounding flag decides whether an end-of-track step finds the
 * track over, so it has to be right before each step.
 */
#include "PlayerFixture.h"
#include "tests/support/ProgramTitles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowPart.h"
#include "texts/InterfaceTexts.h"
#include "windows/InfoWindow.h"

#include <QAction>
#include <QLabel>
#include <QTest>

namespace tunelet::testing {
namespace {

using Transport = PlayerTest;

// Lets the fake engine report the end of the track and runs the end-of-track check.
void endTrack(FakeEngine& engine, PlayerSession& session) {
    engine.stillSounding = false;
    session.endOfTrackStep();
    // Back to true once the step is done, so that an entry the step has just started counts as
    // sounding and the next step does not end it at once.
    engine.stillSounding = true;
}

// The load count is the proof here: it goes from 1 to 2, while a mere rewind would leave it at 1.
// The index cannot show the repeat, as it is 0 before and after.
TEST_F(Transport, AOneEntryListWithAutoRepeatPlaysItAgainFromDisk) {
    start({track(QStringLiteral("song.mid"))});
    ASSERT_EQ(copyLoads(), 1);

    endTrack(engine, session());

    EXPECT_EQ(copyLoads(), 2);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_TRUE(session().watchingEndOfTrack());
}

// Stopping at the end has to leave the position at 0, Play ready, Stop greyed and the end-of-track
// watch off; a watch left on would go on checking a track that has ended.
TEST_F(Transport, AOneEntryListWithoutAutoRepeatRestsRewoundInTheReadyLook) {
    writeSettings("[MainWindow]\nAutoRepeat=0\n");
    start({track(QStringLiteral("song.mid"))});

    endTrack(engine, session());

    EXPECT_EQ(session().state(), PlaybackState::Stopped);
    EXPECT_EQ(session().playback().position(), 0);
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Play), SkinButtonLook::Normal);
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Stop), SkinButtonLook::Greyed);
    EXPECT_FALSE(session().watchingEndOfTrack());
}

TEST_F(Transport, TheListAdvancesAndTheLastEntryWrapsToTheFirst) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start();
    playList({a, b});

    endTrack(engine, session());
    EXPECT_EQ(session().currentIndex(), 1);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    // The number in brackets is the entry's index counted from 0, so the second entry reads "b.mid
    // [1]".
    EXPECT_EQ(window().windowTitle(), testing::TrackTitle(QStringLiteral("b.mid [1]")));
    EXPECT_EQ(WindowPart<QLabel>(info(), "fileName").text(), QStringLiteral("b.mid [1]"));

    endTrack(engine, session());
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(WindowPart<QLabel>(info(), "fileName").text(), QStringLiteral("a.mid [0]"));
}

TEST_F(Transport, AMissingNextEntryIsPassedOverWithoutABox) {
    writeSettings("[MainWindow]\nAutoRepeat=0\n");
    const QString a = track(QStringLiteral("a.mid")), c = track(QStringLiteral("c.mid"));
    start();
    // The middle path is never created, so the step from index 0 has to land on 2 and leave the
    // list of shown boxes empty.
    playList({a, media.filePath(QStringLiteral("gone.mid")), c});

    endTrack(engine, session());
    EXPECT_EQ(session().currentIndex(), 2);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_TRUE(boxes.shown.empty());

    endTrack(engine, session());
    EXPECT_EQ(session().currentIndex(), 2) << "the end of the list without auto-repeat";
    EXPECT_EQ(session().state(), PlaybackState::Stopped);
}

// Covers the two conditions separately: first playing with the engine still sounding, then paused
// with the engine silent. The silence of a pause must not be taken for the end of the track, which
// would load the file a second time.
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
    session().statusTick();
    // The level follows the share of the track played: 500 of 1000 ticks gives 42 and 750 gives
    // 63, both in step with 84 for the whole track.
    ASSERT_EQ(window().face().gaugeLevel(), 42);

    session().pause();
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Play), SkinButtonLook::Normal);
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Stop), SkinButtonLook::Greyed)
        << "no stop while paused";
    // The clock runs on by 300 during the pause, but the gauge must stay at 42; counting those
    // ticks would put the position at 800.
    play(300);
    session().statusTick();
    EXPECT_EQ(window().face().gaugeLevel(), 42);
    EXPECT_FALSE(session().watchingEndOfTrack());

    // Has to be set before play(): it gives the fake the clock reading at which playback resumes.
    // The 250 ticks that follow then add to the paused 500, making 750, and the 300 that passed in
    // the pause are left out.
    engine.nextPlayStart = engine.clock.music;
    session().play();
    play(250);
    session().statusTick();
    EXPECT_EQ(window().face().gaugeLevel(), 63) << "resumed from the paused position";

    session().stop();
    EXPECT_EQ(window().face().gaugeLevel(), 0);
    // A tick after the stop must not bring back the level of 63 from before it.
    session().statusTick();
    EXPECT_EQ(window().face().gaugeLevel(), 0);
}

TEST_F(Transport, SpacePlaysOrPausesAndTheArrowsSeekFiveSeconds) {
    start({track(QStringLiteral("song.mid"), 10'000)});
    engine.referenceUnitsPerTick = 100'000; // a tick is 10 ms
    // 1200 ticks of 10 ms put the track at 12 seconds. The clock is not advanced again in this
    // test, so later changes of the play time come from the keys alone.
    engine.advance(1200);
    engine.nextPlayStart = engine.clock.music;
    ASSERT_EQ(session().state(), PlaybackState::Playing);
    struct Key {
        Qt::Key key;
        PlaybackState state;
        std::chrono::seconds playTime;
    };
    // The presses form one chain, each starting from the state the last one left: 12 - 5 = 7,
    // pause at 7, 7 + 5 = 12 while still paused, resume at 12, then back to 7. Reordering the rows
    // changes the expected times.
    for (const Key& press : {Key{Qt::Key_Left, PlaybackState::Playing, std::chrono::seconds{7}},
                             Key{Qt::Key_Space, PlaybackState::Paused, std::chrono::seconds{7}},
                             Key{Qt::Key_Right, PlaybackState::Paused, std::chrono::seconds{12}},
                             Key{Qt::Key_Space, PlaybackState::Playing, std::chrono::seconds{12}},
                             Key{Qt::Key_Left, PlaybackState::Playing, std::chrono::seconds{7}}}) {
        QTest::keyClick(&window(), press.key);
        EXPECT_EQ(session().state(), press.state) << press.key;
        EXPECT_EQ(session().playback().playTime(), press.playTime) << press.key;
    }
}

// Nothing loaded: before any file was found Play stays greyed; after a failed load it is live
// (and does nothing), a stop included.
TEST_F(Transport, StopWithNothingLoadedKeepsTheLookOfWhatWasFound) {
    start();
    session().stop();
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    EXPECT_FALSE(window().menuItems().play->isEnabled());
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Play), SkinButtonLook::Greyed);

    const QString broken = media.filePath(QStringLiteral("broken.mid"));
    // A fatal failure inside a helper only leaves the helper; this wrapper ends the test too, so
    // the load below never runs against a file that was not written.
    ASSERT_NO_FATAL_FAILURE(PutFile(broken, "not music"));
    session().insertTracks({broken}, PlayRule::Load);
    session().stop();
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    EXPECT_TRUE(window().menuItems().play->isEnabled());
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Play), SkinButtonLook::Normal);
    session().play();
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    EXPECT_FALSE(session().watchingEndOfTrack());
}

TEST_F(Transport, TheStatusTickWritesTheStatusLineAndTimeInTheCurrentLanguage) {
    writeSettings("[MainWindow]\nLangNumber=0\n");
    start();
    session().statusTick();
    EXPECT_EQ(WindowPart<QLabel>(info(), "status").text(), QStringLiteral("File State: No file"));
    EXPECT_EQ(WindowPart<QLabel>(info(), "time").text(), QStringLiteral("00:00:00"));

    playList({track(QStringLiteral("song.mid"))});
    engine.referenceUnitsPerTick = 100'000; // a tick is 10 ms
    // 6200 ticks of 10 ms are 62 seconds, shown as 00:01:02.
    play(6'200);
    session().statusTick();
    EXPECT_EQ(WindowPart<QLabel>(info(), "status").text(), QStringLiteral("File State: Playing"));
    EXPECT_EQ(WindowPart<QLabel>(info(), "time").text(), QStringLiteral("00:01:02"));

    window().switchLanguage();
    // The label is read only after another tick, since it is the tick that writes the status text
    // in the language now selected.
    session().statusTick();
    EXPECT_EQ(WindowPart<QLabel>(info(), "status").text(),
              QStringLiteral("Статус: Воспроизведение"));
}

} // namespace
} // namespace tunelet::testing
