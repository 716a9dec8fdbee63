// The playback's position through our own output on a real PulseAudio server (the test's
// private one): under a flood of pauses, plays and seeks it never goes back except by a seek,
// and never reads below zero.

#include "engine/FluidEngine.h"
#include "playback/MidiPlayback.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/PrivatePulseServer.h"

#include <QString>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace tunelet {
namespace {

using namespace std::chrono_literals;
using testing::Smf;
using testing::TrackBuilder;

// Far from the song's end, so the flood never meets it.
constexpr std::chrono::milliseconds kFurthestSeek = 60s;

// Two minutes of a note a beat at 120 BPM.
testing::Bytes longSong() {
    TrackBuilder track = testing::DrySetup();
    for (int beat = 0; beat < 240; ++beat) {
        track.note(0, 0, 60 + beat % 12, 90).note(96, 0, 60 + beat % 12, 0);
    }
    return Smf(0, 192, {track.end()});
}

// The flood casts a drawn number from 0 to 4 to this type, so the range of that draw has to change
// together with this list.
enum class Call { Pause, Play, PlayPause, Seek, SetPosition };

// The last case leaves the switch for the return below it, so a value is returned on every path
// without a default label.
const char* nameOf(Call call) {
    switch (call) {
    case Call::Pause:
        return "Pause";
    case Call::Play:
        return "Play";
    case Call::PlayPause:
        return "PlayPause";
    case Call::Seek:
        return "Seek";
    case Call::SetPosition:
        break;
    }
    return "SetPosition";
}

// Plays the song through a server of its own. Members are destroyed in reverse order, so the
// playback goes before its factory, and both go before the folder and the server.
class PulsePositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = server_.start();
        if (!why.empty()) {
            GTEST_SKIP() << "a private PulseAudio server could not start: " << why;
        }
        factory_ = engine::CreateEngineFactory(testing::OwnStreamSettings());
        playback_.emplace(*factory_);
        // A true result from init or load means a problem, hence the inverted check.
        ASSERT_FALSE(playback_->init());
        const auto path = folder_ / "song.mid";
        testing::WriteBytes(path, longSong());
        ASSERT_FALSE(playback_->load(QString::fromStdString(path.string())));
    }
    // This also runs after a skipped SetUp, when there is no playback yet and the reset does
    // nothing.
    void TearDown() override { playback_.reset(); }

    void make(Call call, std::chrono::milliseconds target) {
        switch (call) {
        case Call::Pause:
            playback_->pause();
            break;
        case Call::Play:
            // As the media controls ask: a play of a playing track changes nothing.
            if (playback_->state() != PlaybackState::Playing) {
                playback_->play();
            }
            break;
        case Call::PlayPause:
            if (playback_->state() == PlaybackState::Playing) {
                playback_->pause();
            } else {
                playback_->play();
            }
            break;
        case Call::Seek:
            // The draw of 0 to 60 s becomes a step of -30 to +30 s from the present position. At
            // 50 s a draw of 55 s asks for 75 s and is cut to 60 s; at 10 s a draw of 5 s asks for
            // -15 s, which is passed on as it is, so the reading must still not fall below zero.
            playback_->seekTo(std::min(
                std::chrono::duration_cast<std::chrono::milliseconds>(playback_->playTime()) +
                    target - 30s,
                kFurthestSeek));
            break;
        case Call::SetPosition:
            playback_->seekTo(target);
            break;
        }
    }

    testing::PrivatePulseServer server_;
    testing::TemporaryFolder folder_;
    std::unique_ptr<IEngineFactory> factory_;
    std::optional<MidiPlayback> playback_;
};

TEST_F(PulsePositionTest, AFloodOfCallsNeverMovesThePositionBackExceptBySeeks) {
    constexpr int kCalls = 5000;
    // The fixed seed repeats the same calls and waits on each run with the same library; only the
    // timing differs.
    std::mt19937 random(27);
    std::uniform_int_distribution<int> calls(0, 4);
    std::uniform_int_distribution<std::int64_t> targets(0, kFurthestSeek.count());
    std::uniform_int_distribution<int> pauses(0, 6);
    playback_->play();
    std::optional<std::chrono::microseconds> last;
    std::ostringstream recent; // the calls since the last seek, for the message
    int backward = 0;
    // Equal readings pass, since a paused position stands still. The new reading becomes the base
    // even after a step back, so one jump is counted once.
    const auto read = [&](const char* when) {
        const std::chrono::microseconds now = playback_->playTime();
        EXPECT_GE(now.count(), 0) << when;
        if (last && now < *last) {
            ++backward;
            // The comparison is in microseconds but the message in whole milliseconds, so a step
            // from 1500900 to 1500200 µs prints 1500 twice.
            ADD_FAILURE() << "back from "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(*last).count()
                          << " ms to "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(now).count()
                          << " ms " << when << " after" << recent.str();
        }
        last = now;
    };
    for (int i = 0; i < kCalls && backward < 5; ++i) {
        const auto call = static_cast<Call>(calls(random));
        make(call, std::chrono::milliseconds{targets(random)});
        if (call == Call::Seek || call == Call::SetPosition) {
            // A seek may land earlier, so the reading right after it has nothing to be compared
            // with and becomes the new base. The reading a moment later is checked against it.
            last.reset();
            recent.str({});
        }
        recent << ' ' << nameOf(call);
        read("right after the call");
        std::this_thread::sleep_for(std::chrono::milliseconds(pauses(random)));
        read("a moment later");
    }
}

} // namespace
} // namespace tunelet
