/*
 * Estimates the frame being heard from the times of the render calls alone. callBegins works out
 * how much the device still holds and folds it into one atomic anchor, from which heard()
 * extrapolates on other threads without a lock. callEnds notes the time against which the next
 * call's wait is measured.
 */
#include "engine/DeviceClock.h"

#include "engine/Synthesizer.h"

#include <algorithm>
#include <cmath>

namespace tunelet::engine {
namespace {

// Longer than a render call's own work takes: the device had no room.
constexpr DeviceClock::Clock::duration kDeviceWait = std::chrono::milliseconds(1);

} // namespace

void DeviceClock::callBegins(std::int64_t frame, Clock::time_point entered, Clock::time_point now,
                             bool rested) {
    if (!begun_) {
        held_ = 0;
    } else if (!rested && entered - lastEnd_ >= kDeviceWait) {
        held_ = bufferFrames_;
    } else {
        // With a 1536-frame buffer, 1000 held, 512 rendered since and 480 played, 1032 remain; a
        // device run dry clamps to 0.
        held_ = std::clamp(held_ + (frame - lastFrame_) - framesIn(now - lastBegin_),
                           std::int64_t{0}, bufferFrames_);
    }
    begun_ = true;
    lastFrame_ = frame;
    lastBegin_ = now;
    anchor_.store(frame - held_ - framesIn(now.time_since_epoch()), std::memory_order_relaxed);
    rendering_.store(true, std::memory_order_relaxed);
}

void DeviceClock::callEnds(Clock::time_point now) {
    lastEnd_ = now;
    rendering_.store(false, std::memory_order_relaxed);
}

std::int64_t DeviceClock::leadFrames(std::int64_t periodFrames) const {
    return rendering_.load(std::memory_order_relaxed) ? periodFrames + kBlockFrames : 0;
}

std::int64_t DeviceClock::heard(std::int64_t renderedFrames, Clock::time_point now) const {
    const std::int64_t anchor = anchor_.load(std::memory_order_relaxed);
    const std::int64_t playing =
        anchor == kNotBegun ? renderedFrames : anchor + framesIn(now.time_since_epoch());
    const std::int64_t candidate = std::min(renderedFrames, playing);
    std::int64_t last = lastHeard_.load(std::memory_order_relaxed);
    // A failed exchange reloads `last`, so the loop ends once another thread has stored an equal
    // or later frame, and the answer never goes back.
    while (candidate > last && !lastHeard_.compare_exchange_weak(last, candidate)) {
    }
    return std::max(candidate, last);
}

std::int64_t DeviceClock::framesIn(Clock::duration span) const {
    return std::llround(std::chrono::duration<double>(span).count() * sampleRate_);
}

} // namespace tunelet::engine
