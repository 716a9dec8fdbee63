// The audio output's opening off the interface thread, against an output that hangs until the
// test lets it go (the hang is the point) and ones that answer in time.

#include "playback/PortOpening.h"

#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tunelet {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Its port opens after the delay with the result given, or, held, not before release().
class SlowPortPerformance final : public IPerformance {
public:
    SlowPortPerformance(std::chrono::milliseconds delay, EngineResult result, bool held = false)
        : delay_(delay), result_(result), held_(held) {}

    void release() {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

    EngineResult addDefaultPort() override {
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, delay_, [] { return false; });
        released_.wait(lock, [this] { return !held_; });
        return result_;
    }
    std::shared_ptr<ISegmentState> playSegment(ISegment&) override { return nullptr; }
    ReferenceTime musicToReferenceTime(MusicTime) override { return ReferenceTime{0}; }
    EngineResult stop() override { return EngineResult::Ok; }
    EngineResult getTime(ReferenceTime*, MusicTime*) override { return EngineResult::Ok; }
    bool isPlaying(const ISegment&) override { return false; }
    EngineResult closeDown() override { return EngineResult::Ok; }

private:
    const std::chrono::milliseconds delay_;
    const EngineResult result_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_;
};

TEST(PortOpeningTest, AnOutputThatHangsIsLeftAtTheBoundWhileEventsAreServed) {
    auto performance = std::make_shared<SlowPortPerformance>(0ms, EngineResult::Ok, true);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(50);
    const auto started = Clock::now();
    EXPECT_EQ(OpenPortWithin(performance, 800ms), PortOpening::TimedOut);
    const auto waited = Clock::now() - started;
    EXPECT_GE(waited, 800ms);
    EXPECT_LT(waited, 2s);
    EXPECT_GT(ticks, 3) << "the interface's events waited for the output";

    // The opening holds the performance until it ends by itself.
    const std::weak_ptr<SlowPortPerformance> left = performance;
    performance->release();
    performance.reset();
    const auto deadline = Clock::now() + 5s;
    while (!left.expired() && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(left.expired());
}

TEST(PortOpeningTest, AnOutputThatAnswersInTimeIsTakenAsItAnswers) {
    const struct {
        std::chrono::milliseconds delay;
        EngineResult result;
        PortOpening expected;
    } cases[] = {
        {0ms, EngineResult::Ok, PortOpening::Opened},
        {0ms, EngineResult::Failed, PortOpening::Failed},
        {400ms, EngineResult::Ok, PortOpening::Opened}, // past the quick wait, the events served
        {400ms, EngineResult::Failed, PortOpening::Failed},
    };
    for (const auto& each : cases) {
        auto performance = std::make_shared<SlowPortPerformance>(each.delay, each.result);
        EXPECT_EQ(OpenPortWithin(performance, 5s), each.expected)
            << "after " << each.delay.count() << " ms";
    }
}

} // namespace
} // namespace tunelet
