/*
 * Drives MidiPlayback with a fake engine whose clocks move only when a test says so, which makes
 * positions and times exact. The fake logs the calls it gets, so the tests can also check their
 * order. A play begins at the tick in nextPlayStart, and tests that resume set it to the current
 * clock first. init has to come before load, and load before play; the optional results hold a
 * failure, so an empty one is success.
 */
#include "playback/MidiPlayback.h"
#include "tests/support/FakeEngine.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace tunelet {
namespace {

using namespace std::chrono_literals;
using testing::FakeEngine;

constexpr ReferenceTime kSecond = std::chrono::seconds{1};

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake knows a file by its path, and the number is its length in ticks. A path it
        // hasn't been told of fails to load.
        engine.files["/tmp/a.mid"] = 7680;
        engine.files["/tmp/b.mid"] = 3840;
    }

    void initAndLoad(const char* path = "/tmp/a.mid") {
        ASSERT_FALSE(playback->init());
        ASSERT_FALSE(playback->load(QString::fromUtf8(path)));
    }

    // Moves both clocks forward as the engine would while music plays.
    void advance(MusicTime ticks) { engine.advance(ticks); }

    // Declared before the playback, so it's destroyed after it: the playback still calls the
    // engine to unload and close down when it ends.
    FakeEngine engine;
    // Optional so that a test can end the playback early and read the log afterwards.
    std::optional<MidiPlayback> playback{std::in_place, engine};
};

TEST_F(PlaybackTest, BeforeInitNothingHappensAndQueriesAnswerZero) {
    EXPECT_EQ(playback->state(), PlaybackState::NotReady);
    // No failure is answered although nothing was loaded; the empty log at the end shows that the
    // engine wasn't asked.
    EXPECT_FALSE(playback->load(QStringLiteral("/tmp/a.mid")));
    playback->play();
    playback->stop();
    playback->pause();
    EXPECT_EQ(playback->state(), PlaybackState::NotReady);
    EXPECT_EQ(playback->position(), 0);
    EXPECT_EQ(playback->playTime(), 0us);
    EXPECT_FALSE(playback->isSounding());
    EXPECT_EQ(FormatPlayTime(playback->playTime()), QStringLiteral("00:00:00"));
    EXPECT_TRUE(engine.log.calls.empty());
}

TEST_F(PlaybackTest, InitMakesTheEngineReadyWithNoFile) {
    EXPECT_FALSE(playback->init());
    EXPECT_EQ(playback->state(), PlaybackState::NoFile);
    EXPECT_EQ(playback->position(), 0);
    EXPECT_EQ(playback->playTime(), 0us);
    EXPECT_EQ(engine.log.calls,
              (std::vector<std::string>{"createPerformance", "addPort", "createLoader"}));
}

// The pointer to member picks the switch in the fake that makes one step fail, so a single test
// body serves the three steps.
struct FatalCase {
    const char* name;
    bool FakeEngine::*failure;
    EngineStep step;
    const char* lastCall;
};

void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.name;
}

class PlaybackFatalTest : public PlaybackTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(PlaybackFatalTest, AnswersTheFailingStepWithTheEnginesReason) {
    const FatalCase& fatal = GetParam();
    engine.*fatal.failure = true;
    const std::optional<EngineFailure> failure = playback->init();

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, fatal.step);
    // A loader that can't be made comes without a reason, so its detail is empty; the other two
    // steps pass on the engine's text.
    EXPECT_EQ(failure->detail, fatal.failure == &FakeEngine::failLoader
                                   ? QString()
                                   : QString::fromStdString(engine.failureReason));
    EXPECT_EQ(playback->state(), PlaybackState::NotReady);
    EXPECT_EQ(engine.log.calls.back(), fatal.lastCall) << "no later step runs";

    // After a failed init the playback acts as it did before one: load reports nothing and play
    // has no effect.
    EXPECT_FALSE(playback->load(QStringLiteral("/tmp/a.mid")));
    playback->play();
    EXPECT_EQ(playback->state(), PlaybackState::NotReady);
}

INSTANTIATE_TEST_SUITE_P(EachStep, PlaybackFatalTest,
                         ::testing::Values(FatalCase{"Performance", &FakeEngine::failPerformance,
                                                     EngineStep::Performance, "createPerformance"},
                                           FatalCase{"Port", &FakeEngine::failPort,
                                                     EngineStep::Port, "addPort"},
                                           FatalCase{"Loader", &FakeEngine::failLoader,
                                                     EngineStep::Loader, "createLoader"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, LoadLeavesTheSegmentStoppedAtItsStart) {
    initAndLoad();
    EXPECT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_EQ(playback->length(), 7680);
    EXPECT_TRUE(engine.log.contains("download /tmp/a.mid"));
    EXPECT_EQ(engine.lastStartPoint, 0);
}

// A file read in part is no failure: the length is that of the part, 100 ticks.
TEST_F(PlaybackTest, PartialLoadCountsAsLoadedWithoutAMessage) {
    engine.partialFiles["/tmp/part.mid"] = 100;
    initAndLoad("/tmp/part.mid");
    EXPECT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_EQ(playback->length(), 100);
}

TEST_F(PlaybackTest, FailedLoadAfterAGoodOneAnswersTheReadersReasonAndLeavesNothingLoaded) {
    initAndLoad();
    playback->play();
    // Moves the position away from zero, so the zeros expected below come from the failed load.
    advance(500);
    const std::optional<LoadFailure> failure = playback->load(QStringLiteral("/tmp/broken.mid"));

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, QStringLiteral("not a fake file"));
    EXPECT_EQ(playback->state(), PlaybackState::NoFile);
    EXPECT_EQ(playback->length(), 0);
    EXPECT_EQ(playback->position(), 0);
    EXPECT_EQ(playback->playTime(), 0us);

    for (const char* step : {"stop", "unload /tmp/a.mid"}) {
        EXPECT_TRUE(engine.log.contains(step)) << step;
    }
    // The earlier play is in the log already, so the count must stay the same rather than be zero.
    const auto plays = engine.log.count("play /tmp/a.mid");
    playback->play();
    EXPECT_EQ(engine.log.count("play /tmp/a.mid"), plays) << "the old segment is gone";
    EXPECT_EQ(playback->state(), PlaybackState::NoFile);
}

TEST_F(PlaybackTest, LoadDuringPlayStopsTheOldSegmentFirst) {
    initAndLoad();
    playback->play();
    engine.log.calls.clear();
    ASSERT_FALSE(playback->load(QStringLiteral("/tmp/b.mid")));
    // Only the first three calls are fixed: the old segment falls silent, then is unloaded, and
    // only then is the new file read. What follows them is left open.
    ASSERT_GE(engine.log.calls.size(), 3u);
    EXPECT_EQ(engine.log.calls[0], "stop");
    EXPECT_EQ(engine.log.calls[1], "unload /tmp/a.mid");
    EXPECT_EQ(engine.log.calls[2], "getObject /tmp/b.mid");
    EXPECT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_EQ(playback->length(), 3840);
    EXPECT_EQ(playback->playTime(), 0us);
}

TEST_F(PlaybackTest, PauseAndResumeAddUpBothClocks) {
    initAndLoad();
    engine.referenceUnitsPerTick = 100;
    // Both clocks start at tick 100,000, and the play begins on that same tick, so the position
    // starts at 0 although the clock doesn't. One second is ten million reference units, or
    // 100,000 ticks at this rate.
    engine.clock = {ReferenceTime{100'000 * 100}, 100'000};
    engine.nextPlayStart = 100'000;
    playback->play();
    ASSERT_EQ(playback->state(), PlaybackState::Playing);

    // 10 s of play: with 100 reference units a tick, 1e6 ticks.
    advance(1'000'000);
    EXPECT_EQ(playback->playTime(), 10 * kSecond);
    EXPECT_EQ(playback->position(), 1'000'000);
    playback->pause();
    EXPECT_EQ(playback->state(), PlaybackState::Paused);
    // The pause hands the engine its place as the next start point, so a resume goes on from
    // there.
    EXPECT_EQ(engine.lastStartPoint, 1'000'000);

    // Time passing while paused counts for nothing.
    advance(123'456);
    EXPECT_EQ(playback->playTime(), 10 * kSecond);
    EXPECT_EQ(playback->position(), 1'000'000);

    // The clock stands at 100,000 + 1,000,000 + 123,456 = 1,223,456. Beginning the resumed play
    // there keeps the paused stretch out of the count.
    engine.nextPlayStart = engine.clock.music;
    playback->play();
    advance(500'000);
    playback->pause();
    // 500,000 ticks are 5 s more, added to the 10 s and 1,000,000 ticks kept from the first
    // stretch.
    EXPECT_EQ(playback->playTime(), 15 * kSecond);
    EXPECT_EQ(playback->position(), 1'500'000);
    EXPECT_EQ(FormatPlayTime(playback->playTime()), QStringLiteral("00:00:15"));

    engine.nextPlayStart = engine.clock.music;
    playback->play();
    advance(100'000);
    EXPECT_EQ(playback->playTime(), 16 * kSecond) << "a further resume continues";

    playback->stop();
    EXPECT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_EQ(playback->playTime(), 0us);
    EXPECT_EQ(playback->position(), 0);
    // Stop also takes back the start point left by the pause, so the next play begins at the
    // start.
    EXPECT_EQ(engine.lastStartPoint, 0);
}

// An output starts a play a period ahead of its clock: until the clock gets there the play
// stands at its start, also when it is paused there.
TEST_F(PlaybackTest, APlayThatStartsAheadOfTheClockNeverReadsBeforeItsStart) {
    initAndLoad();
    engine.clock = {};
    engine.nextPlayStart = 1024;
    playback->play();
    EXPECT_EQ(playback->playTime(), 0us);
    EXPECT_EQ(playback->position(), 0);
    // The clock is at 1000 and the play starts at 1024, so 24 ticks are still missing and nothing
    // has been heard.
    advance(1000);
    EXPECT_EQ(playback->playTime(), 0us);
    playback->pause();
    EXPECT_EQ(playback->playTime(), 0us);
    EXPECT_EQ(engine.lastStartPoint, 0);

    engine.nextPlayStart = engine.clock.music + 24;
    playback->play();
    // At the fake's usual rate a tick is a microsecond, so 3 ms is position 3000.
    playback->seekTo(3ms);
    EXPECT_EQ(playback->playTime(), 3ms) << "the place sought, not before it";
    EXPECT_EQ(playback->position(), 3000);
    // 24 ticks bring the clock to the start of the play and 100 are heard: 3000 + 100 = 3100
    // microseconds.
    advance(24 + 100);
    EXPECT_EQ(playback->playTime(), 3100us);
}

TEST_F(PlaybackTest, StopDuringPauseDiscardsThePausedPosition) {
    initAndLoad();
    playback->play();
    advance(1000);
    playback->pause();
    playback->stop();
    EXPECT_EQ(engine.lastStartPoint, 0);
    EXPECT_EQ(playback->position(), 0);
    // The play begins right at the clock, so a position other than 0 could only come from the
    // pause that was dropped.
    engine.nextPlayStart = engine.clock.music;
    playback->play();
    EXPECT_EQ(playback->position(), 0);
}

TEST_F(PlaybackTest, MusicTimeWrapsInThirtyTwoBits) {
    initAndLoad();
    // Ten ticks below the largest value: 30 ticks later the clock has wrapped and reads less than
    // the start. The distance taken across the wrap is still 30.
    engine.clock.music = std::numeric_limits<MusicTime>::max() - 10;
    engine.nextPlayStart = engine.clock.music;
    playback->play();
    advance(30);
    EXPECT_EQ(playback->position(), 30);
}

TEST_F(PlaybackTest, PlayWithoutASegmentStateChangesNothing) {
    initAndLoad();
    // The engine gives no playing segment back, and the playback stays Stopped instead of claiming
    // to play.
    engine.failPlay = true;
    playback->play();
    EXPECT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_EQ(playback->playTime(), 0us);
}

TEST_F(PlaybackTest, StopWithNothingLoadedOnlySilencesTheEngine) {
    ASSERT_FALSE(playback->init());
    // Drops the calls made by init, so the comparison sees those of stop alone: with no segment
    // there is no start point to set.
    engine.log.calls.clear();
    playback->stop();
    EXPECT_EQ(engine.log.calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(playback->state(), PlaybackState::NoFile);
}

// Silence alone doesn't change the state, and the position runs on past the length. A caller has
// to ask isSounding and then stop.
TEST_F(PlaybackTest, EndedSegmentStaysPlayingUntilACallerStops) {
    initAndLoad();
    playback->play();
    EXPECT_TRUE(playback->isSounding());
    engine.stillSounding = false;
    advance(playback->length() + 100);
    EXPECT_FALSE(playback->isSounding());
    EXPECT_EQ(playback->state(), PlaybackState::Playing);
    EXPECT_GT(playback->position(), playback->length());
}

// Runs the event loop for the milliseconds given, or until `done` holds.
void runEvents(
    int milliseconds, const std::function<bool()>& done = [] { return false; }) {
    // Each round handles events for at most 5 ms and then asks again, so the wait ends soon after
    // the condition holds.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds && !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

TEST_F(PlaybackTest, TheEndedHandlerRunsWhenTheTrackIsHeardToEndAndOnlyThen) {
    int ended = 0;
    playback->setEndedHandler([&] { ++ended; });
    // The track's 7680 ticks last 7.68 ms at the fake's rate, so the 100 ms waits below go well
    // past its end. The handler needs the event loop: without runEvents it would not be called.
    initAndLoad();
    playback->play();
    // Due by the clock, but still sounding: the playback looks again instead.
    runEvents(100);
    EXPECT_EQ(ended, 0);
    engine.stillSounding = false;
    // The 2000 ms are only an upper limit for a slow machine; the wait ends with the first call.
    runEvents(2000, [&] { return ended > 0; });
    EXPECT_EQ(ended, 1);
    runEvents(100);
    EXPECT_EQ(ended, 1) << "told once";

    // A track stopped or paused before its end is not reported.
    engine.stillSounding = true;
    playback->play();
    // Paused before the sound is switched off: a look at the end still waiting from this play
    // would now find silence and report it wrongly.
    playback->pause();
    engine.stillSounding = false;
    runEvents(100);
    playback->play();
    playback->stop();
    runEvents(100);
    EXPECT_EQ(ended, 1);
}

TEST_F(PlaybackTest, TheClocksNeverAnswerLessThanTheStartBeforeTheSegmentIsHeard) {
    initAndLoad();
    // The clock hasn't reached tick 500, so a plain difference would be negative; a pause at that
    // moment must not keep such a value either.
    engine.nextPlayStart = 500;
    playback->play();
    EXPECT_EQ(playback->position(), 0);
    EXPECT_EQ(playback->playTime(), 0us);
    playback->pause();
    EXPECT_EQ(playback->position(), 0);
    EXPECT_EQ(playback->playTime(), 0us);
}

TEST_F(PlaybackTest, TheEndUnloadsAndClosesDown) {
    initAndLoad();
    engine.log.calls.clear();
    // Runs the destructor while the engine is still there to log it. Nothing was playing, and the
    // exact comparison shows that no stop is sent.
    playback.reset();
    EXPECT_EQ(engine.log.calls, (std::vector<std::string>{"unload /tmp/a.mid", "closeDown"}));
}

TEST(FormatPlayTime, Table) {
    struct Case {
        std::chrono::microseconds time;
        const char* text;
    };
    // Parts of a second are cut off, not rounded: one microsecond short of a second is still 0.
    // 3600 + 120 + 3 seconds give 01:02:03, hours may take three digits, 256 hours start again at
    // zero, and a negative time shows as zero.
    const Case cases[] = {
        {0us, "00:00:00"},   {1s - 1us, "00:00:00"},
        {1s, "00:00:01"},    {(3600 + 2 * 60 + 3) * 1s, "01:02:03"},
        {100h, "100:00:00"}, {255h + 59min + 59s, "255:59:59"},
        {256h, "00:00:00"},  {-500ms, "00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatPlayTime(c.time), QString::fromLatin1(c.text)) << c.time.count();
    }
}

} // namespace
} // namespace tunelet
