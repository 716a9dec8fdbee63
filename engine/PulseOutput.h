#pragma once

// Sound out through a PulseAudio-compatible server (PipeWire's included) with libpulse's
// asynchronous API. The server holds half a second, asked for in large requests, so neither
// side wakes often; while nothing sounds the stream is corked, so neither wakes at all. A stop
// corks and flushes at once, and the clock reads what is heard, not what was rendered ahead.
// When the server goes away the output says so once, lets the clock run on in real time and
// tries again every 0.2 s; a server that is back gets the sound from where the clock is.

#include "engine/AudioOutput.h"
#include "engine/Sequencer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct pa_threaded_mainloop pa_threaded_mainloop;
typedef struct pa_context pa_context;
typedef struct pa_stream pa_stream;
typedef struct pa_time_event pa_time_event;

namespace tunelet::engine {

enum class PulseState {
    Connecting,   // the first connection, before Start has returned
    Playing,      // the stream runs
    Corked,       // connected, and nothing sounds: the stream stands still or is not there
    Failed,       // the connection is lost; the next try comes in 0.2 s
    Reconnecting, // a try to reach the server again is under way
};

class PulseOutput final : public AudioOutput {
public:
    // Null when no server answers; then `failure` says why.
    static std::unique_ptr<PulseOutput> Start(Sequencer& sequencer, std::string& failure);
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    std::int64_t leadFrames() const override;
    void soundUntil(std::int64_t frame, std::uint64_t post) override;
    void silence() override;
    bool hold() override;
    bool release() override;
    std::int64_t heardFrames(std::int64_t renderedFrames) const override;

    PulseState state() const;

private:
    explicit PulseOutput(Sequencer& sequencer);

    // Loop thread, or any thread holding the main loop's lock.
    void connectContext();
    // The first connection fails once the bound has passed without an answer.
    void boundTheConnection();
    void dropConnectBound();
    void createStream();
    void connectionLost();
    void dropConnection();
    void dropStream();
    void dropStreamLater();
    void setState(PulseState state);
    bool streamReady() const;
    bool restDue() const;
    std::int64_t heardLocked(std::int64_t renderedFrames) const;
    std::optional<std::int64_t> heardOfTiming() const;
    void cork(bool corked);
    // Corks and flushes; the clock holds where the sound stopped until the next one starts.
    void holdStill();
    void startRunningOn();

    // The render thread.
    void run();
    void writeRequest();
    void runOnOneSlice();
    // Renders `frames` into the buffer in slices; false when a stop came in between.
    bool renderInto(std::size_t frames, std::uint64_t generation);

    static void ContextChanged(pa_context* context, void* data);
    static void StreamChanged(pa_stream* stream, void* data);
    // The server has played all it held.
    static void StreamDrained(pa_stream* stream, void* data);
    static void StreamWritable(pa_stream* stream, std::size_t bytes, void* data);
    static void FlushDone(pa_stream* stream, int success, void* data);
    static void TimingKnown(pa_stream* stream, int success, void* data);

    Sequencer& sequencer_;
    const int sampleRate_;
    pa_threaded_mainloop* mainloop_ = nullptr;

    // Guarded by the main loop's lock.
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retry_ = nullptr;
    pa_time_event* idleDrop_ = nullptr;
    pa_time_event* connectBound_ = nullptr;
    PulseState state_ = PulseState::Connecting;
    bool connectedOnce_ = false;
    std::string connectError_;
    bool corked_ = true;
    bool drained_ = false; // the stream ran out since the last write
    bool silenced_ = true; // since a stop, until the next play
    bool held_ = false;    // a stop that keeps what the server holds, for a resume
    bool closing_ = false;
    std::int64_t soundUntil_ = 0;
    std::uint64_t lastPost_ = 0;
    std::int64_t writtenUntil_ = 0; // the frame after the last one the stream was given
    // The sound since the last start: its first frame, where it went in the stream, and
    // whether that place is known yet after a flush.
    std::int64_t baseFrame_ = 0;
    std::int64_t baseIndex_ = 0;
    bool settled_ = false;
    bool frozen_ = true; // the clock holds at frozenAt_ until new sound is heard
    std::int64_t frozenAt_ = 0;
    bool starting_ = true; // the next piece begins a sound, at baseIndex_ once settled_
    mutable std::int64_t lastHeard_ = 0;
    // Without a server the clock runs on from here, in real time.
    std::int64_t runOnFrame_ = 0;
    std::chrono::steady_clock::time_point runOnSince_;

    std::atomic<std::uint64_t> generation_{0}; // a stop drops what is being rendered
    std::atomic<bool> rendering_{false};
    std::vector<float> left_;
    std::vector<float> right_;
    std::vector<float> interleaved_;
    std::thread thread_;
};

} // namespace tunelet::engine
