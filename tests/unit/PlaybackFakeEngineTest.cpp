/*
 * Drives the playback functions against a fake engine and recorded message boxes, so no sound
 * device or window is needed. The tests follow the state from not ready, through no file, to
 * stopped, playing and paused. They judge each step by that state, the position and time queries,
 * the engine's call log and the boxes shown. Playback state lives outside the fixture and is
 * shared by the tests, so each one starts the module, sets the engine factory and tears both down
 * again. InitMusic has to come before loading or playing has any effect.
 */
#include "playback/MidiPlayback.h"
#include "support/LangUnit.h"
#include "tests/support/FakeEngine.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

namespace tunelet {
namespace {

using testing::FakeEngine;
using testing::RecordingMessageBoxes;

constexpr ReferenceTime kSecond = kReferenceUnitsPerSecond;

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language outlives a test, and one test below switches to Russian, so it is set again
        // each time.
        SetLanguage(kLangEnglish);
        PlaybackModuleStartUp();
        SetEngineFactory(&engine);
        // The number is the segment's length, which a successful load passes on to MusicLength.
        engine.files["/tmp/a.mid"] = 7680;
        engine.files["/tmp/b.mid"] = 3840;
    }
    // FreeMusic also runs here after tests that never called InitMusic or have already freed the
    // music, so it must tolerate both. The factory is cleared last, before the engine member it
    // points to is destroyed.
    void TearDown() override {
        FreeMusic();
        PlaybackModuleEnd();
        SetEngineFactory(nullptr);
    }

    void initAndLoad(const char* path = "/tmp/a.mid") {
        InitMusic();
        LoadMusic(QString::fromUtf8(path), QStringLiteral("shown.mid"));
    }

    // Moves both clocks forward as the engine would while music plays.
    void advance(MusicTime ticks) {
        // The engine's tick counter wraps around.
        engine.clock.music = static_cast<MusicTime>(static_cast<std::uint32_t>(engine.clock.music) +
                                                    static_cast<std::uint32_t>(ticks));
        // The tick count is widened before the multiplication, so a long advance can't overflow.
        // 1,000,000 ticks at 100 units each move this clock by 100,000,000 units, which is 10
        // seconds.
        engine.clock.reference += static_cast<ReferenceTime>(ticks) * engine.referenceUnitsPerTick;
    }

    FakeEngine engine;
    RecordingMessageBoxes boxes;
};

TEST_F(PlaybackTest, BeforeInitNothingHappensAndQueriesAnswerZero) {
    EXPECT_EQ(MidiState, msNotReady);
    LoadMusic(QStringLiteral("/tmp/a.mid"), QStringLiteral("a.mid"));
    PlayMusic();
    StopMusic();
    PauseMusic();
    EXPECT_EQ(MidiState, msNotReady);
    EXPECT_EQ(GetMusicPos(), 0);
    EXPECT_EQ(GetPlayTime(), 0);
    EXPECT_FALSE(IsMusicPlaying());
    EXPECT_EQ(FormatPlayTime(GetPlayTime()), QStringLiteral("00:00:00"));
    EXPECT_TRUE(engine.log.calls.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PlaybackTest, InitMakesTheEngineReadyWithNoFile) {
    InitMusic();
    EXPECT_EQ(MidiState, msNoFile);
    EXPECT_EQ(GetMusicPos(), 0);
    EXPECT_EQ(GetPlayTime(), 0);
    // The order matters to the failure cases below, which expect the log to end at the step that
    // failed.
    EXPECT_EQ(engine.log.calls,
              (std::vector<std::string>{"createPerformance", "init", "addPort", "createLoader"}));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(FatalErrorRaised());
}

// One row per startup step that can fail: the engine switch that breaks it, the index of its
// message in ErrTexts, and the last engine call expected in the log.
struct FatalCase {
    const char* name;
    bool FakeEngine::*failure;
    int errorEntry;
    const char* lastCall;
};

void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.name;
}

class PlaybackFatalTest : public PlaybackTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(PlaybackFatalTest, ShowsExactlyOneFatalBoxWithTheFailingStepsText) {
    const FatalCase& fatal = GetParam();
    // The member pointer sets just this row's switch, and it must be set before InitMusic runs the
    // steps.
    engine.*fatal.failure = true;
    InitMusic();

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Fatal);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Fatal error!"));
    EXPECT_EQ(boxes.shown[0].text, ErrTexts[fatal.errorEntry]);
    EXPECT_TRUE(FatalErrorRaised());
    EXPECT_EQ(MidiState, msNotReady);
    EXPECT_EQ(engine.log.calls.back(), fatal.lastCall) << "no later step runs";

    // After a fatal error, loading and playing are ignored quietly: the state stays not ready and
    // the box count stays at one.
    LoadMusic(QStringLiteral("/tmp/a.mid"), QStringLiteral("a.mid"));
    PlayMusic();
    EXPECT_EQ(MidiState, msNotReady);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EachStep, PlaybackFatalTest,
                         ::testing::Values(FatalCase{"Performance", &FakeEngine::failPerformance, 0,
                                                     "createPerformance"},
                                           FatalCase{"Port", &FakeEngine::failPort, 1, "addPort"},
                                           FatalCase{"Loader", &FakeEngine::failLoader, 2,
                                                     "createLoader"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, FatalBoxSpeaksRussianByDefault) {
    // SetUp chose English, so the switch must happen before InitMusic for the box to be in
    // Russian.
    SetLanguage(kLangRussian);
    engine.failPort = true;
    InitMusic();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Серьезная ошибка!"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Не могу создать объект DirectMusicPort"));
}

TEST_F(PlaybackTest, LoadLeavesTheSegmentStoppedAtItsStart) {
    initAndLoad();
    EXPECT_EQ(MidiState, msStopped);
    EXPECT_EQ(MusicLength, 7680);
    EXPECT_TRUE(engine.log.contains("smf /tmp/a.mid"));
    EXPECT_TRUE(engine.log.contains("download /tmp/a.mid"));
    EXPECT_EQ(engine.lastStartPoint, 0);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PlaybackTest, PartialLoadCountsAsLoadedWithoutAMessage) {
    // A partial load is treated as a success: it gives a length and the stopped state, and no box
    // appears.
    engine.partialFiles["/tmp/part.mid"] = 100;
    initAndLoad("/tmp/part.mid");
    EXPECT_EQ(MidiState, msStopped);
    EXPECT_EQ(MusicLength, 100);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PlaybackTest, FailedLoadAfterAGoodOneWarnsAndLeavesNothingLoaded) {
    initAndLoad();
    PlayMusic();
    advance(500);
    // This path isn't among the engine's files, so the load fails. The first argument is what gets
    // opened; the second is the name quoted in the warning.
    LoadMusic(QStringLiteral("/tmp/broken.mid"), QStringLiteral("/home/u/broken.mid"));

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Warning);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Warning!"));
    EXPECT_EQ(
        boxes.shown[0].text,
        QStringLiteral("File not loaded: /home/u/broken.mid\nProgram may work not correctly!"));
    EXPECT_EQ(MidiState, msNoFile);
    EXPECT_EQ(MusicLength, 0);
    EXPECT_EQ(GetMusicPos(), 0);
    EXPECT_EQ(GetPlayTime(), 0);

    for (const char* step : {"stop", "unload /tmp/a.mid", "release /tmp/a.mid"}) {
        EXPECT_TRUE(engine.log.contains(step)) << step;
    }
    // The earlier play is already in the log, so the count is compared before and after rather
    // than expected to be zero.
    const auto plays = engine.log.count("play /tmp/a.mid");
    PlayMusic();
    EXPECT_EQ(engine.log.count("play /tmp/a.mid"), plays) << "the old segment is gone";
    EXPECT_EQ(MidiState, msNoFile);
}

TEST_F(PlaybackTest, LoadDuringPlayStopsTheOldSegmentFirst) {
    initAndLoad();
    PlayMusic();
    // Clearing the log makes index 0 the first call caused by the new load. The old segment must
    // be stopped, unloaded and released before the new one is fetched.
    engine.log.calls.clear();
    LoadMusic(QStringLiteral("/tmp/b.mid"), QStringLiteral("b.mid"));
    ASSERT_GE(engine.log.calls.size(), 4u);
    EXPECT_EQ(engine.log.calls[0], "stop");
    EXPECT_EQ(engine.log.calls[1], "unload /tmp/a.mid");
    EXPECT_EQ(engine.log.calls[2], "release /tmp/a.mid");
    EXPECT_EQ(engine.log.calls[3], "getObject /tmp/b.mid");
    EXPECT_EQ(MidiState, msStopped);
    EXPECT_EQ(MusicLength, 3840);
    EXPECT_EQ(GetPlayTime(), 0);
}

TEST_F(PlaybackTest, PauseAndResumeAddUpBothClocks) {
    initAndLoad();
    engine.referenceUnitsPerTick = 100;
    // Both clocks start away from zero, so the results hold only if playback measures differences
    // from the start and not raw clock values.
    engine.clock = {100'000 * 100, 100'000};
    // The fake reports this as the tick at which play began. It has to match the music clock, or
    // the position wouldn't count from zero.
    engine.nextPlayStart = 100'000;
    PlayMusic();
    ASSERT_EQ(MidiState, msPlaying);

    // 10 s of play: with 100 reference units a tick, 1e6 ticks.
    advance(1'000'000);
    EXPECT_EQ(GetPlayTime(), 10 * kSecond);
    EXPECT_EQ(GetMusicPos(), 1'000'000);
    PauseMusic();
    EXPECT_EQ(MidiState, msPaused);
    EXPECT_EQ(engine.lastStartPoint, 1'000'000);

    // Time passing while paused counts for nothing.
    advance(123'456);
    EXPECT_EQ(GetPlayTime(), 10 * kSecond);
    EXPECT_EQ(GetMusicPos(), 1'000'000);

    // The clock ran on during the pause, so the new start is set to its present value. The 500,000
    // ticks that follow add 5 seconds to the saved 10, and the position goes from 1,000,000 to
    // 1,500,000.
    engine.nextPlayStart = engine.clock.music;
    PlayMusic();
    advance(500'000);
    PauseMusic();
    EXPECT_EQ(GetPlayTime(), 15 * kSecond);
    EXPECT_EQ(GetMusicPos(), 1'500'000);
    EXPECT_EQ(FormatPlayTime(GetPlayTime()), QStringLiteral("00:00:15"));

    engine.nextPlayStart = engine.clock.music;
    PlayMusic();
    advance(100'000);
    EXPECT_EQ(GetPlayTime(), 16 * kSecond) << "a further resume continues";

    // Stop drops the sums built up over the three stretches of play, whereas a pause keeps them.
    StopMusic();
    EXPECT_EQ(MidiState, msStopped);
    EXPECT_EQ(GetPlayTime(), 0);
    EXPECT_EQ(GetMusicPos(), 0);
    EXPECT_EQ(engine.lastStartPoint, 0);
}

TEST_F(PlaybackTest, StopDuringPauseDiscardsThePausedPosition) {
    initAndLoad();
    PlayMusic();
    advance(1000);
    PauseMusic();
    StopMusic();
    EXPECT_EQ(engine.lastStartPoint, 0);
    EXPECT_EQ(GetMusicPos(), 0);
    // Play now begins at the current tick, so a position other than zero could only come from the
    // discarded pause.
    engine.nextPlayStart = engine.clock.music;
    PlayMusic();
    EXPECT_EQ(GetMusicPos(), 0);
}

TEST_F(PlaybackTest, MusicTimeWrapsInThirtyTwoBits) {
    initAndLoad();
    // Starting 10 ticks below the maximum and advancing 30 turns the counter negative. The
    // position is still 30, because the difference is taken modulo 2^32.
    engine.clock.music = std::numeric_limits<MusicTime>::max() - 10;
    engine.nextPlayStart = engine.clock.music;
    PlayMusic();
    advance(30);
    EXPECT_EQ(GetMusicPos(), 30);
}

TEST_F(PlaybackTest, PlayWithoutASegmentStateChangesNothing) {
    initAndLoad();
    // When the engine can't start the segment, the state must remain stopped and the play time
    // must not begin to run.
    engine.failPlay = true;
    PlayMusic();
    EXPECT_EQ(MidiState, msStopped);
    EXPECT_EQ(GetPlayTime(), 0);
}

TEST_F(PlaybackTest, StopWithNothingLoadedOnlySilencesTheEngine) {
    InitMusic();
    engine.log.calls.clear();
    StopMusic();
    // The engine is told to stop even with no segment, but nothing is unloaded and the state
    // doesn't become stopped.
    EXPECT_EQ(engine.log.calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(MidiState, msNoFile);
}

TEST_F(PlaybackTest, EndedSegmentStaysPlayingUntilACallerStops) {
    initAndLoad();
    PlayMusic();
    EXPECT_TRUE(IsMusicPlaying());
    // IsMusicPlaying follows the engine, while MidiState changes only through calls. At the end of
    // a piece the two differ, and the position runs on past MusicLength until someone calls
    // StopMusic.
    engine.stillSounding = false;
    advance(MusicLength + 100);
    EXPECT_FALSE(IsMusicPlaying());
    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_GT(GetMusicPos(), MusicLength);
}

TEST_F(PlaybackTest, FreeMusicUnloadsAndClosesDown) {
    initAndLoad();
    engine.log.calls.clear();
    FreeMusic();
    EXPECT_EQ(engine.log.calls, (std::vector<std::string>{"unload /tmp/a.mid", "closeDown"}));
    EXPECT_EQ(MidiState, msStopped) << "FreeMusic leaves the state alone";
}

TEST(FormatPlayTime, Table) {
    struct Case {
        ReferenceTime time;
        const char* text;
    };
    // Parts of a second are cut off, so one unit short of a second still reads zero, as does minus
    // half a second. Hours may take three digits up to 255, and 256 hours comes out as zero again.
    const Case cases[] = {
        {0, "00:00:00"},
        {kSecond - 1, "00:00:00"},
        {kSecond, "00:00:01"},
        {(3600 + 2 * 60 + 3) * kSecond, "01:02:03"},
        {100 * 3600 * kSecond, "100:00:00"},
        {(255 * 3600 + 59 * 60 + 59) * kSecond, "255:59:59"},
        {256 * 3600 * kSecond, "00:00:00"},
        {-kSecond / 2, "00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatPlayTime(c.time), QString::fromLatin1(c.text)) << c.time;
    }
}

} // namespace
} // namespace tunelet
