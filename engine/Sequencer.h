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
#include <optional>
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

// A hostile file can have millions of events due at one instant. The synthesizer takes at most
// this many in a block, the rest in the blocks after, so every block ends soon and a stop or a
// close never waits on a queue of notes; no real song comes near either figure.
inline constexpr int kMostNoteOnsPerBlock = 256;
inline constexpr int kMostEventsPerBlock = 4096;

// What a block has sent so far, against the limits above.
struct BlockLoad {
    int noteOns = 0;
    int events = 0;
    // Whether the event still fits in the block; counts it when it does.
    bool take(const SongEvent& event);
};

// The notes sounding at a place in a song, gathered from the events before it: each held by its
// key, or released while the channel's sustain pedal was down and held by the pedal.
class SoundingNotes {
public:
    // Takes a note, a sustain pedal or an all-notes-off or all-sound-off; ignores the rest.
    void take(const SongEvent& event);
    // Strikes each again with its velocity; a note the pedal holds is released at once, so it
    // sounds on until the pedal goes up. The synthesizer's pedal must stand where the song's does.
    void strike(Synthesizer& synthesizer, BlockLoad& load) const;

private:
    struct Key {
        std::uint8_t velocity = 0; // 0: silent
        bool byPedal = false;
    };
    void release(int channel, int key);

    std::array<std::array<Key, 128>, 16> keys_{};
    std::array<bool, 16> pedalDown_{};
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

// Blocks with no event due between them render in one synthesizer call, at most this many: the
// call's cost is spread over them, and a command waits no more than 23 ms (at 44.1 kHz).
inline constexpr int kMostBlocksPerCall = 16;

class Sequencer {
public:
    // mostBlocksPerCall 1 renders each block on its own, the samples unchanged.
    explicit Sequencer(Synthesizer& synthesizer, int mostBlocksPerCall = kMostBlocksPerCall);

    // Interface thread. Each post returns its number; appliedCount() tells how far the audio
    // thread has got.
    std::uint64_t postPlay(const PlayRequest& request);
    // The play starts at its start frame, what plays until then going on; a later play or stop
    // cancels it.
    std::uint64_t postPlayAt(const PlayRequest& request);
    std::uint64_t postCancelPlayAt();
    std::uint64_t postStop();
    // The synthesizer renders with the SoundFont from the next block on, what plays going on at
    // its place; the poster keeps the SoundFont alive until the command is applied.
    std::uint64_t postSoundFont(const LoadedSoundFont& soundFont);
    std::uint64_t appliedCount() const { return applied_.load(std::memory_order_acquire); }
    ClockReading clock() const { return clock_.load(); }
    int sampleRate() const { return sampleRate_; }

    // Audio thread: renders the frames, in the synthesizer's blocks, and advances the clocks.
    void render(float* left, float* right, std::size_t frames);
    // Audio thread, for outputs that render the synthesizer themselves: everything due before
    // the frame (to the nearest block edge) reaches the synthesizer, and the clocks move there.
    void runUpTo(std::int64_t frame);

private:
    enum class CommandType { Play, PlayAt, CancelPlayAt, Stop, SoundFont };
    struct Command {
        CommandType type;
        PlayRequest play;
        const LoadedSoundFont* soundFont = nullptr;
    };

    std::uint64_t post(const Command& command);
    void applyCommands(std::int64_t frame);
    // Audio thread: a command has been posted since the last one taken, which makes the work
    // under way moot.
    bool overtaken() const { return posted_.load(std::memory_order_relaxed) > taken_; }
    // At a join the song left sounds out its release and reverb under the next one's start.
    enum class Join { No, Yes };
    void start(const PlayRequest& request, Join join = Join::No);
    // Sends what the song set up before the event, in its order, then strikes the notes still
    // sounding there, so a chord held across a seek or a new SoundFont's arrival goes on.
    void chaseUpTo(std::size_t event);
    void stop(std::int64_t frame);
    void dispatchDue(std::int64_t frame);
    // Whether the play waiting for its start frame starts at the block that starts at the frame.
    bool waitingStartsAt(std::int64_t blockFrame) const;
    bool isDue(const SongEvent& event, std::int64_t blockFrame) const;
    int quietBlocksAfter(std::int64_t blockFrame, int most) const;
    // Renders whole blocks straight into the destination; returns how many.
    int renderBlocksInto(float* left, float* right, int most);
    MusicTime musicAt(std::int64_t frame) const;
    void beginBlock();

    Synthesizer& synthesizer_;
    const int sampleRate_;
    const int mostBlocksPerCall_;
    SharedClock clock_;

    std::mutex queueMutex_;
    std::vector<Command> queue_;           // guarded by queueMutex_
    std::atomic<std::uint64_t> posted_{0}; // written under queueMutex_
    std::vector<Command> pending_;         // audio thread
    std::atomic<std::uint64_t> applied_{0};

    // Audio thread only.
    std::uint64_t taken_ = 0;
    const Song* song_ = nullptr;
    PlayRequest play_;
    std::optional<PlayRequest> waiting_;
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
