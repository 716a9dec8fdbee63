#pragma once

// Sound out through an ALSA device, written by a thread of our own a period at a time. A seek
// or a stop drops what the device holds, so the new place is heard from the next period, and
// the clock reads the device's own delay. While nothing sounds the thread writes nothing and
// the device is stopped once it has played out, so neither side wakes.

#include "engine/AudioOutput.h"
#include "engine/Sequencer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace tunelet::engine {

class AlsaOutput final : public AudioOutput {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kPeriodFrames = 512;
    static constexpr int kPeriods = 3;

    // Null when the device does not open as asked; then `failure` has ALSA's reason.
    static std::unique_ptr<AudioOutput> Start(const std::string& device, Sequencer& sequencer,
                                              std::string& failure);
    ~AlsaOutput() override;
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    std::int64_t leadFrames() const override;
    std::int64_t silenceAfterStopFrames() const override { return bufferFrames_; }
    void soundUntil(std::int64_t frame, std::uint64_t post) override;
    void silence() override;
    std::int64_t heardFrames(std::int64_t renderedFrames) const override;

private:
    AlsaOutput(snd_pcm_t* pcm, bool floats, std::int64_t periodFrames, std::int64_t bufferFrames,
               int wakeFd, Sequencer& sequencer);

    // The audio thread.
    void run();
    bool restDue() const;
    void rest();
    void writePeriod();
    // False when woken for a drop or the close before the device had room.
    bool waitForRoom();
    // Waits for a wake at most `timeoutMs` (-1: no bound); true when woken.
    bool waitForWake(int timeoutMs);
    void placeClock();

    void wake();
    std::int64_t framesAt(Clock::time_point time) const;

    snd_pcm_t* pcm_;
    const bool floats_; // else 16-bit integers
    const std::int64_t periodFrames_;
    const std::int64_t bufferFrames_;
    Sequencer& sequencer_;
    const int wakeFd_;

    mutable std::mutex mutex_;
    bool closing_ = false;        // guarded by mutex_
    bool silenced_ = true;        // guarded by mutex_: since a stop or a seek, until the next play
    bool dropDue_ = false;        // guarded by mutex_
    std::int64_t soundUntil_ = 0; // guarded by mutex_
    std::uint64_t lastPost_ = 0;  // guarded by mutex_

    // The clock: the frame heard at the steady clock's zero, were the device playing since then;
    // while frozen it stands at frozenAt_.
    std::atomic<std::int64_t> anchor_{0};
    std::atomic<bool> frozen_{true};
    std::atomic<std::int64_t> frozenAt_{0};
    mutable std::atomic<std::int64_t> lastHeard_{0};
    std::atomic<bool> rendering_{false};
    static constexpr int kPeriodsBetweenPlacings = 8;
    int periodsSincePlaced_ = 0; // the audio thread's

    std::vector<float> left_;          // the audio thread's
    std::vector<float> right_;         // the audio thread's
    std::vector<float> interleaved_;   // the audio thread's
    std::vector<std::int16_t> shorts_; // the audio thread's, for a device of 16-bit integers
    std::thread thread_;
};

} // namespace tunelet::engine
