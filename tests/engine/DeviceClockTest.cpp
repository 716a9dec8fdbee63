// The heard frame of an output that tells no delay, from the times of its render calls, on a
// held clock: a rate of 1000 frames a second makes a frame a millisecond.

#include "engine/DeviceClock.h"

#include "engine/Synthesizer.h"

#include <gtest/gtest.h>

namespace tunelet::testing {
namespace {

using engine::DeviceClock;

constexpr int kRate = 1000;
constexpr std::int64_t kPeriod = 10;
constexpr std::int64_t kBuffer = 3 * kPeriod;

DeviceClock::Clock::time_point at(double milliseconds) {
    return DeviceClock::Clock::time_point{} + std::chrono::hours(1) +
           std::chrono::duration_cast<DeviceClock::Clock::duration>(
               std::chrono::duration<double, std::milli>(milliseconds));
}

// A render call of one period, entered at one moment and rendering at another (after a rest),
// that ends at once.
void call(DeviceClock& clock, std::int64_t frame, double entered, double begins,
          bool rested = false) {
    clock.callBegins(frame, at(entered), at(begins), rested);
    clock.callEnds(at(begins + 0.1));
}

// A driver fills the empty device with calls that come at once (the device plays from the first
// on), then each call comes when the device has played a period.
void fillAndPlay(DeviceClock& clock) {
    for (std::int64_t frame = 0; frame <= kBuffer; frame += kPeriod) {
        call(clock, frame, 0, 0);
    }
    call(clock, kBuffer + kPeriod, 10, 10);
}

TEST(DeviceClockTest, FollowsTheDeviceAsItFillsAndThenPlaysAPeriodAPeriod) {
    DeviceClock clock(kRate, kBuffer);
    EXPECT_EQ(clock.heard(0, at(0)), 0);
    call(clock, 0, 0, 0);
    call(clock, 10, 0, 0);
    EXPECT_EQ(clock.heard(20, at(0)), 0);
    EXPECT_EQ(clock.heard(20, at(7)), 7);
    call(clock, 20, 0, 0);
    call(clock, 30, 0, 0);
    call(clock, 40, 10, 10); // the device made it wait: its buffer is full
    EXPECT_EQ(clock.heard(50, at(10)), 10);
    EXPECT_EQ(clock.heard(50, at(15)), 15);
    call(clock, 50, 20, 20);
    EXPECT_EQ(clock.heard(60, at(25)), 25);
    // Without another call the device plays what it holds and no more.
    EXPECT_EQ(clock.heard(60, at(200)), 60);
    // What SDL fills with silence meanwhile plays ahead of the next sound: the clock holds.
    call(clock, 60, 210, 210);
    EXPECT_EQ(clock.heard(70, at(230)), 60);
    EXPECT_EQ(clock.heard(70, at(245)), 65);
}

// A call that rested until the next sound came finds the device with what it held less what
// played meanwhile: after a long rest, nothing, and the new sound plays at once.
TEST(DeviceClockTest, AfterARestTheDeviceHoldsWhatItHadLessWhatPlayedMeanwhile) {
    DeviceClock brief(kRate, kBuffer);
    fillAndPlay(brief);
    call(brief, 50, 20, 25, true);
    EXPECT_EQ(brief.heard(60, at(25)), 25);

    DeviceClock clock(kRate, kBuffer);
    fillAndPlay(clock);
    call(clock, 50, 20, 1000, true);
    EXPECT_EQ(clock.heard(60, at(1000)), 50);
    EXPECT_EQ(clock.heard(60, at(1004)), 54);
}

// A writer that holds nothing ahead, as the file output: each period is heard from its call on.
TEST(DeviceClockTest, WithoutABufferEachPeriodIsHeardFromItsCallOn) {
    DeviceClock clock(kRate, 0);
    call(clock, 0, 0, 0);
    call(clock, 10, 10, 10);
    EXPECT_EQ(clock.heard(20, at(14)), 14);
    EXPECT_EQ(clock.heard(20, at(40)), 20);
    call(clock, 20, 41, 41);
    EXPECT_EQ(clock.heard(30, at(45)), 24);
}

TEST(DeviceClockTest, APlayPostedBetweenTwoCallsStartsWithTheNext) {
    DeviceClock clock(kRate, kBuffer);
    EXPECT_EQ(clock.leadFrames(kPeriod), 0);
    clock.callBegins(0, at(0), at(0), false);
    EXPECT_EQ(clock.leadFrames(kPeriod), kPeriod + engine::kBlockFrames);
    clock.callEnds(at(0.1));
    EXPECT_EQ(clock.leadFrames(kPeriod), 0);
}

} // namespace
} // namespace tunelet::testing
