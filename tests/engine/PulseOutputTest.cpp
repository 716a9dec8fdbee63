// Our own output on a real PulseAudio server, the test's private one with a null sink: its
// states, what the sink plays (read at its monitor) and the clock that follows what is heard.

#include "engine/PulseOutput.h"

#include "engine/FluidEngine.h"
#include "engine/Performance.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/PrivatePulseServer.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tunelet::testing {
namespace {

using namespace std::chrono_literals;

double Seconds(ReferenceTime time) {
    return std::chrono::duration<double>(time).count();
}

// Runs the PulseAudio output against a private server and compares three views of it: the output's
// own state, the clock the performance reports, and the sound recorded at the sink's monitor. The
// fixture starts the server first, then opens the performance's port, then the recorder, and skips
// the test when no server can be started. A test then plays a steady organ chord, so that silence
// at the monitor means the output has stopped and not that the music rests. Everything here runs
// in real time, so state changes are polled for up to a limit and clock checks carry tolerances.
constexpr std::int64_t kRate = 44100;

TEST(PulseOutputStartTest, FailsWithTheReasonWhenNoServerAnswers) {
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse-socket", 1);
    auto performance = engine::CreateEngineFactory(OwnStreamSettings())->createPerformance();
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(performance->addDefaultPort(), EngineResult::Failed);
    EXPECT_NE(performance->failureDetail().find("Audio driver pulseaudio: no sound server answers"),
              std::string::npos)
        << performance->failureDetail();
    unsetenv("PULSE_SERVER");
}

// A socket that takes every connection into its backlog and never says a word.
class SilentSocket {
public:
    SilentSocket() : path_(::testing::TempDir() + "silent-pulse-" + std::to_string(::getpid())) {
        ::unlink(path_.c_str());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                 ::listen(fd_, 16) == 0;
    }
    ~SilentSocket() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool bound() const { return bound_; }
    std::string server() const { return "unix:" + path_; }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

TEST(PulseOutputStartTest, AServerThatNeverAnswersFailsWithinTheBound) {
    SilentSocket silent;
    ASSERT_TRUE(silent.bound());
    setenv("PULSE_SERVER", silent.server().c_str(), 1);
    auto performance = engine::CreateEngineFactory(OwnStreamSettings())->createPerformance();
    ASSERT_NE(performance, nullptr);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(performance->addDefaultPort(), EngineResult::Failed);
    const auto waited = std::chrono::steady_clock::now() - started;
    unsetenv("PULSE_SERVER");
    EXPECT_LT(waited, 4s) << "libpulse's own timeout is 30 s";
    EXPECT_NE(performance->failureDetail().find("no sound server answers: Timeout after 2 s"),
              std::string::npos)
        << performance->failureDetail();
}

// Polls every 5 ms. The condition is tested before the deadline, so it is tried at least once, and
// a change seen after the last sleep still counts.
bool becomes(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class PulseOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = server_.start();
        if (!why.empty()) {
            GTEST_SKIP() << "a private PulseAudio server could not start: " << why;
        }
        performance_ = std::dynamic_pointer_cast<engine::Performance>(
            engine::CreateEngineFactory(OwnStreamSettings())->createPerformance());
        ASSERT_NE(performance_, nullptr);
        ASSERT_EQ(performance_->addDefaultPort(), EngineResult::Ok)
            << performance_->failureDetail();
        output_ = dynamic_cast<engine::PulseOutput*>(performance_->audioOutput());
        ASSERT_NE(output_, nullptr);
        monitor_.emplace(server_.socket());
        ASSERT_TRUE(monitor_->valid());
    }
    void TearDown() override {
        if (performance_) {
            performance_->closeDown();
        }
    }

    // A church organ holding one chord for the seconds given: sound in every moment it plays.
    void playOrgan(int seconds) {
        ASSERT_NO_FATAL_FAILURE(loadOrgan(seconds));
        state_ = performance_->playSegment(*segment_);
        ASSERT_NE(state_, nullptr);
    }
    void loadOrgan(int seconds) {
        TrackBuilder track;
        track.event(0, {0xC0, 19}).note(0, 0, 60, 100).note(0, 0, 67, 100);
        track.note(static_cast<std::uint32_t>(seconds * 192), 0, 60, 0).note(0, 0, 67, 0).end();
        loadSong(track);
    }
    void loadSong(const TrackBuilder& track) {
        const Bytes bytes = Smf(0, 96, {track});
        const std::string path = (folder_ / "organ.mid").string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        ASSERT_EQ(engine::OfflineEngineFactory({}).createLoader()->getObject(path, segment_),
                  EngineResult::Ok);
        segment_->download(*performance_);
    }

    ReferenceTime heardNow() {
        ReferenceTime now{0};
        performance_->getTime(&now, nullptr);
        return now;
    }
    std::int64_t renderedFrames() { return performance_->renderedClock().frames; }
    engine::PulseState state() { return output_->state(); }

    PrivatePulseServer server_;
    TemporaryFolder folder_;
    std::shared_ptr<engine::Performance> performance_;
    // Points into performance_ and is not owned here.
    engine::PulseOutput* output_ = nullptr;
    std::optional<MonitorRecorder> monitor_;
    std::shared_ptr<ISegment> segment_;
    std::shared_ptr<ISegmentState> state_;
};

TEST_F(PulseOutputTest, CorkedUntilAPlayThenPlaysAndCorksAgainOnceTheSongHasSounded) {
    EXPECT_EQ(state(), engine::PulseState::Corked);
    const ReferenceTime idle = heardNow();
    std::this_thread::sleep_for(200ms);
    // Equal readings 200 ms apart show that the clock stands still while corked, not merely that
    // it lags.
    EXPECT_EQ(heardNow(), idle) << "a corked output renders nothing";

    playOrgan(1);
    EXPECT_TRUE(becomes([&] { return state() == engine::PulseState::Playing; }, 1000ms));
    EXPECT_GE(monitor_->msUntilSound(1000), 0) << "the sink plays the song";
    EXPECT_TRUE(becomes([&] { return !performance_->isPlaying(*segment_); }, 3000ms));
    // The song's two seconds of tail, then the stream stands still.
    EXPECT_TRUE(becomes([&] { return state() == engine::PulseState::Corked; }, 4000ms));
    const ReferenceTime rested = heardNow();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(heardNow(), rested);
}

TEST_F(PulseOutputTest, TheClockFollowsWhatIsHeardNotWhatWasRenderedAhead) {
    playOrgan(10);
    ASSERT_GE(monitor_->msUntilSound(1000), 0);
    const auto firstSound = std::chrono::steady_clock::now();
    const ReferenceTime atFirstSound = heardNow();
    std::this_thread::sleep_for(1000ms);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - firstSound).count();
    const double heard = Seconds(heardNow() - atFirstSound);
    EXPECT_NEAR(heard, wall, 0.1);
    // The server holds a good part of a second that has been rendered but not yet heard.
    const double ahead = static_cast<double>(renderedFrames()) / kRate - Seconds(heardNow());
    EXPECT_GT(ahead, 0.2);
}

TEST_F(PulseOutputTest, AStopCorksAtOnceAndHoldsTheClockWhereTheSoundStopped) {
    playOrgan(10);
    ASSERT_GE(monitor_->msUntilSound(1000), 0);
    ASSERT_TRUE(becomes([&] { return heardNow() >= ReferenceTime{500ms}; }, 3000ms));
    monitor_->skipToNow();
    ASSERT_GT(monitor_->peakOver(20), MonitorRecorder::kSilence);
    performance_->stop();
    EXPECT_EQ(state(), engine::PulseState::Corked);
    const ReferenceTime stoppedAt = heardNow();
    // Played out, the half second the server held would sound on through these 200 ms.
    monitor_->peakOver(50);
    EXPECT_LT(monitor_->peakOver(200), MonitorRecorder::kSilence);
    EXPECT_EQ(heardNow(), stoppedAt) << "the clock stays where the sound stopped";
    EXPECT_FALSE(performance_->isPlaying(*segment_));
}

// A pause as the playback makes it: a stop, then a play from where the stop was heard.
TEST_F(PulseOutputTest, APauseHoldsWhatTheServerHoldsAndTheResumeGoesOnWithItAtOnce) {
    playOrgan(10);
    ASSERT_GE(monitor_->msUntilSound(1000), 0);
    ASSERT_TRUE(becomes([&] { return heardNow() >= ReferenceTime{500ms}; }, 3000ms));
    performance_->stop();
    EXPECT_EQ(state(), engine::PulseState::Corked);
    ReferenceTime pausedAt{0};
    MusicTime pausedMusic = 0;
    performance_->getTime(&pausedAt, &pausedMusic);
    monitor_->skipToNow();
    monitor_->peakOver(50);
    EXPECT_LT(monitor_->peakOver(200), MonitorRecorder::kSilence) << "the pause is silent";
    EXPECT_EQ(heardNow(), pausedAt);

    segment_->setStartPoint(WrappedMusicTime(std::int64_t{pausedMusic} - state_->startTime()));
    monitor_->skipToNow();
    auto resumed = performance_->playSegment(*segment_);
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->startTime(), pausedMusic);
    // The chord was struck once, before the pause: only what was held can sound now.
    EXPECT_GE(monitor_->msUntilSound(100), 0) << "the held chord goes on";
    EXPECT_TRUE(becomes([&] { return heardNow() > pausedAt; }, 500ms));
    EXPECT_NEAR(Seconds(performance_->musicToReferenceTime(pausedMusic) - pausedAt), 0.0, 0.001);
}

TEST_F(PulseOutputTest, AStopDuringAPauseOrAnotherStartEndsTheHeldSound) {
    playOrgan(10);
    ASSERT_GE(monitor_->msUntilSound(1000), 0);
    performance_->stop();
    MusicTime heldMusic = 0;
    performance_->getTime(nullptr, &heldMusic);
    // The first stop holds the sound for a resume; this second one gives it up.
    performance_->stop();
    segment_->setStartPoint(0);
    auto again = performance_->playSegment(*segment_);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->startTime(), heldMusic) << "a new play, not a resume";
    // The play starts over: the chord is struck anew from the song's start.
    EXPECT_TRUE(becomes([&] { return state() == engine::PulseState::Playing; }, 1000ms));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(performance_->isPlaying(*segment_));
    monitor_->skipToNow();
    EXPECT_GT(monitor_->peakOver(50), MonitorRecorder::kSilence);
}

// A pause rests like a stop: the corked stream goes after five seconds, so the server sleeps;
// the resume then starts afresh from the paused place, the chord sounding there struck again.
TEST_F(PulseOutputTest, AStreamHeldByAPauseGoesAfterItsRestAndTheResumePlaysOn) {
    playOrgan(30);
    ASSERT_GE(monitor_->msUntilSound(1000), 0);
    // Paused a moment into the chord, not at its first frame.
    ASSERT_TRUE(becomes([&] { return heardNow() >= ReferenceTime{300ms}; }, 3000ms));
    performance_->stop();
    MusicTime pausedMusic = 0;
    performance_->getTime(nullptr, &pausedMusic);
    EXPECT_EQ(server_.playbackStreams(), 1);
    EXPECT_TRUE(becomes([&] { return server_.playbackStreams() == 0; }, 8000ms))
        << "the corked stream stays";

    segment_->setStartPoint(WrappedMusicTime(std::int64_t{pausedMusic} - state_->startTime()));
    monitor_->skipToNow();
    auto resumed = performance_->playSegment(*segment_);
    ASSERT_NE(resumed, nullptr);
    EXPECT_GE(monitor_->msUntilSound(1000), 0) << "the chord is not heard after the resume";
    EXPECT_EQ(server_.playbackStreams(), 1);
    EXPECT_TRUE(performance_->isPlaying(*segment_));
}

// What the server held of the place left is dropped, so the place sought is heard next; the
// clock stands at the new place until its sound begins and runs from there.
TEST_F(PulseOutputTest, ASeekWhilePlayingDropsWhatTheServerHeldOfThePlaceLeft) {
    TrackBuilder track; // an organ chord for 10 s, then silence up to a last note at 19 s
    track.event(0, {0xC0, 19}).note(0, 0, 60, 100).note(10 * 192, 0, 60, 0);
    track.note(9 * 192, 0, 67, 100).note(192, 0, 67, 0).end();
    ASSERT_NO_FATAL_FAILURE(loadSong(track));
    ASSERT_NE(performance_->playSegment(*segment_), nullptr);
    ASSERT_GE(monitor_->msUntilSound(1000), 0);
    // Long enough heard that the server holds a good part of a second of the place left.
    ASSERT_TRUE(becomes([&] { return heardNow() >= ReferenceTime{500ms}; }, 3000ms));

    monitor_->skipToNow();
    const float placeLeft = monitor_->peakOver(50);
    ASSERT_GT(placeLeft, MonitorRecorder::kSilence);
    segment_->setStartPoint(12 * 2 * kTicksPerQuarter);
    monitor_->skipToNow();
    auto sought = performance_->playSegment(*segment_);
    ASSERT_NE(sought, nullptr);
    auto heardIntoSought = [&] {
        MusicTime music = 0;
        performance_->getTime(nullptr, &music);
        return WrappedMusicTime(std::int64_t{music} - sought->startTime());
    };
    EXPECT_LE(heardIntoSought(), 0) << "the clock is past the place sought before it is heard";
    // Only the reverb's faint tail (some 40 dB down) may follow the place left into the new one.
    monitor_->peakOver(50);
    EXPECT_LT(monitor_->peakOver(200), placeLeft / 20) << "the place left plays on";
    EXPECT_TRUE(becomes([&] { return heardIntoSought() > 0; }, 1000ms));
    EXPECT_TRUE(performance_->isPlaying(*segment_));
}

TEST_F(PulseOutputTest, AServerThatGoesAwayIsReachedAgainAndTheClockRunsOnMeanwhile) {
    playOrgan(30);
    ASSERT_GE(monitor_->msUntilSound(1000), 0);
    monitor_.reset();
    server_.kill();
    EXPECT_TRUE(becomes([&] { return state() == engine::PulseState::Failed; }, 1000ms));
    const ReferenceTime lostAt = heardNow();
    std::this_thread::sleep_for(500ms);
    EXPECT_NEAR(Seconds(heardNow() - lostAt), 0.5, 0.15)
        << "without a server the track's time runs on in real time";

    ASSERT_EQ(server_.start(), "");
    EXPECT_TRUE(becomes([&] { return state() == engine::PulseState::Playing; }, 5000ms));
    monitor_.emplace(server_.socket());
    ASSERT_TRUE(monitor_->valid());
    EXPECT_GE(monitor_->msUntilSound(1000), 0) << "the sound goes on at the sink";
    EXPECT_TRUE(performance_->isPlaying(*segment_));
}

// Without a server a pause still holds: the time stays at the paused place, nothing is rendered,
// and the resume from the paused place is heard once the server is back.
TEST_F(PulseOutputTest, APauseHoldsWhileTheServerIsAwayAndTheResumeIsHeardOnceItIsBack) {
    playOrgan(30);
    ASSERT_GE(monitor_->msUntilSound(1000), 0);
    ASSERT_TRUE(becomes([&] { return heardNow() >= ReferenceTime{300ms}; }, 3000ms));
    performance_->stop();
    ReferenceTime pausedAt{0};
    MusicTime pausedMusic = 0;
    performance_->getTime(&pausedAt, &pausedMusic);
    const std::int64_t rendered = renderedFrames();
    monitor_.reset();
    server_.kill();
    ASSERT_TRUE(becomes([&] { return state() == engine::PulseState::Failed; }, 1000ms));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(heardNow(), pausedAt) << "the paused time runs on without a server";
    EXPECT_EQ(renderedFrames(), rendered);

    ASSERT_EQ(server_.start(), "");
    ASSERT_TRUE(becomes([&] { return state() == engine::PulseState::Corked; }, 5000ms));
    EXPECT_EQ(heardNow(), pausedAt);
    monitor_.emplace(server_.socket());
    ASSERT_TRUE(monitor_->valid());
    segment_->setStartPoint(WrappedMusicTime(std::int64_t{pausedMusic} - state_->startTime()));
    auto resumed = performance_->playSegment(*segment_);
    ASSERT_NE(resumed, nullptr);
    EXPECT_GE(monitor_->msUntilSound(3000), 0) << "the chord is not heard after the resume";
    EXPECT_TRUE(becomes([&] { return heardNow() > pausedAt; }, 3000ms));
}

} // namespace
} // namespace tunelet::testing
