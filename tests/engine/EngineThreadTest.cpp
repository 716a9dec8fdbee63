// One thread renders while another plays, pauses, stops and reads the clocks, as the audio
// thread and the interface thread do. Meant to run under ThreadSanitizer as well.

#include "tests/engine/EngineTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tunelet::testing {
namespace {

TEST_F(OfflineEngineTest, InterfaceCallsWhileAnotherThreadRenders) {
    TrackBuilder track;
    for (int i = 0; i < 200; ++i) {
        track.event(0, {0xC0, static_cast<std::uint8_t>(i % 128)})
            .note(0, 0, 60, 90)
            .note(24, 0, 60, 0);
    }
    auto segment = loadBytes("busy.mid", Smf(0, 96, {track.end()}));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(300);
        std::vector<float> right(300);
        while (!done.load()) {
            performance_->render(left.size(), left, right);
        }
    });
    ReferenceTime last{0};
    for (int round = 0; round < 300; ++round) {
        auto state = performance_->playSegment(*segment);
        ASSERT_NE(state, nullptr);
        ReferenceTime reference{0};
        MusicTime music = 0;
        performance_->getTime(&reference, &music);
        EXPECT_GE(reference, last);
        last = reference;
        performance_->isPlaying(*segment);
        performance_->musicToReferenceTime(state->startTime());
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        performance_->stop();
        performance_->getTime(&reference, &music);
        segment->setStartPoint(music - state->startTime());
    }
    done.store(true);
    audio.join();
    EXPECT_GT(last, ReferenceTime{0});
}

} // namespace
} // namespace tunelet::testing
