#pragma once

// The audio thread's side of the engine: takes play and stop commands from a queue, sends each
// event to the synthesizer at the block edge nearest its exact frame, renders, and publishes
// the two clocks. The interface thread posts commands and reads the clocks; the two share only
// the queue (a lock held just to swap it, never across rendering) and atomics.

#include "engine/EngineApi.h"
#include "engine/Song.h"
#include "engine/Synthesizer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tunelet::engine {

// Music time runs at 120 beats per minute while nothing plays.
inline constexpr std::int64_t kIdleTicksPerSecond = 2 * kTicksPerQuarter;

struct ClockReading {
    std::int64_t frames = 0; // frames rendered: the reference clock
    MusicTime music = 0;
};

// Both clocks written by one thread and read together by others, without a lock.
class SharedClock {
public:
    void store(ClockReading reading);
    ClockReading load() const;

private:
    std::atomic<std::uint32_t> version_{0};
    std::atomic<std::int64_t> frames_{0};
    std::atomic<MusicTime> music_{0};
};

struct PlayRequest {
    const Song* song = nullptr; // kept alive by the poster until the command is applied
    double startTick = 0;       // where in the song to start, in the file's ticks
    std::int64_t startFrame = 0;
    MusicTime startMusic = 0; // the music clock at startFrame
};

// The music clock of a play at a frame: the song's own time from the play's start on, and the
// idle pace before it.
MusicTime MusicTimeOfPlayAt(const PlayRequest& play, std::int64_t frame, int sampleRate);

class Sequencer {
public:
    explicit Sequencer(Synthesizer& synthesizer);

    // Interface thread. Each post returns its number; appliedCount() tells how far the audio
    // thread has got.
    std::uint64_t postPlay(const PlayRequest& request);
    std::uint64_t postStop();
    std::uint64_t appliedCount() const { return applied_.load(std::memory_order_acquire); }
    ClockReading clock() const { return clock_.load(); }
    int sampleRate() const { return sampleRate_; }

    // Audio thread: renders the frames, in the synthesizer's blocks, and advances the clocks.
    void render(float* left, float* right, std::size_t frames);
    // Audio thread, for outputs that render the synthesizer themselves: everything due before
    // the frame (to the nearest block edge) reaches the synthesizer, and the clocks move there.
    void runUpTo(std::int64_t frame);

private:
    enum class CommandType { Play, Stop };
    struct Command {
        CommandType type;
        PlayRequest play;
    };

    std::uint64_t post(const Command& command);
    void applyCommands(std::int64_t frame);
    void start(const PlayRequest& request);
    void stop(std::int64_t frame);
    void dispatchDue(std::int64_t frame);
    MusicTime musicAt(std::int64_t frame) const;
    void beginBlock();

    Synthesizer& synthesizer_;
    const int sampleRate_;
    SharedClock clock_;

    std::mutex queueMutex_;
    std::vector<Command> queue_;   // guarded by queueMutex_
    std::uint64_t posted_ = 0;     // guarded by queueMutex_
    std::vector<Command> pending_; // audio thread
    std::atomic<std::uint64_t> applied_{0};

    // Audio thread only.
    const Song* song_ = nullptr;
    PlayRequest play_;
    double startSeconds_ = 0;
    std::size_t nextEvent_ = 0;
    std::int64_t idleAnchorFrame_ = 0;
    MusicTime idleAnchorMusic_ = 0;
    std::int64_t framesDone_ = 0;
    std::array<float, kBlockFrames> blockLeft_{};
    std::array<float, kBlockFrames> blockRight_{};
    int blockUsed_ = kBlockFrames;
};

} // namespace tunelet::engine
