#pragma once

// The frame heard on a device fed a period at a time by a thread that does not tell the device's
// delay (FluidSynth's drivers, SDL's, our file writer), told by the times of the render calls
// instead. The device takes each period as its buffer has room and plays in real time: a call
// that the device made wait finds the buffer full, one that comes at once finds what the last
// one left less what has played since, and after a long rest the device has run dry.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

namespace tunelet::engine {

class DeviceClock {
public:
    using Clock = std::chrono::steady_clock;

    DeviceClock(int sampleRate, std::int64_t bufferFrames)
        : sampleRate_(sampleRate), bufferFrames_(bufferFrames) {}

    // Audio thread: what the device holds when full, for a device that says so only by the
    // length of the calls.
    void setBufferFrames(std::int64_t frames) { bufferFrames_ = frames; }
    // Audio thread: a render call entered at `entered` begins rendering at `now` from the frame;
    // everything before the frame is in the device. `rested`: in between, the call waited for
    // sound to come, not for the device.
    void callBegins(std::int64_t frame, Clock::time_point entered, Clock::time_point now,
                    bool rested);
    void callEnds(Clock::time_point now);

    // Any thread: between two calls the next one begins at the reference clock, so a command
    // posted now starts with it; during one, with the call after it.
    std::int64_t leadFrames(std::int64_t periodFrames) const;
    // Any thread: never back, and never past the frame rendered last.
    std::int64_t heard(std::int64_t renderedFrames, Clock::time_point now) const;

private:
    std::int64_t framesIn(Clock::duration span) const;

    const int sampleRate_;
    std::int64_t bufferFrames_; // this and the rest up to anchor_: the audio thread's
    bool begun_ = false;
    std::int64_t lastFrame_ = 0;
    std::int64_t held_ = 0; // in the device when the last call began
    Clock::time_point lastBegin_;
    Clock::time_point lastEnd_;
    // The frame heard at the steady clock's epoch, were the device playing since then.
    static constexpr std::int64_t kNotBegun = std::numeric_limits<std::int64_t>::min();
    std::atomic<std::int64_t> anchor_{kNotBegun};
    std::atomic<bool> rendering_{false};
    mutable std::atomic<std::int64_t> lastHeard_{0};
};

} // namespace tunelet::engine
