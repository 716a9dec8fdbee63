#pragma once

// Sound out: "pulseaudio" is our own stream on the desktop's sound server (PulseOutput.h);
// "alsa" is our own writer to ALSA's default device (AlsaOutput.h); jack and oss are
// FluidSynth's drivers calling our render function; "sdl2" is our own stream on SDL's audio
// device; "file" is ours too: a WAV file written in real time by a thread of its own. Each
// renders through the sequencer, so every path runs the same limiter.

#include "engine/Sequencer.h"
#include "engine/Synthesizer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tunelet::engine {

struct OutputOptions {
    std::string driver;   // FluidSynth's driver name; empty: the desktop's usual ones in turn
    std::string wavePath; // for "file"
    int waveSeconds = 0;  // for "file": the most it holds before it starts over; 0 = no end
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // How far ahead of the reference clock a command can still be applied in time.
    virtual std::int64_t leadFrames() const = 0;
    // The silence rendered after a stop before the output rests: enough to fill what the device
    // holds, so that nothing of the sound before it can play again.
    virtual std::int64_t silenceAfterStopFrames() const { return 3 * leadFrames(); }
    // Interface thread: sound may come until the reference clock reaches the frame and the
    // command of that post number has been applied. Past both, an output that can rest stops
    // rendering and feeding the device, and the clock stands still, until it is told again.
    virtual void soundUntil(std::int64_t /*frame*/, std::uint64_t /*post*/) {}
    // Interface thread, right after a stop or right before a play that replaces the one under
    // way: an output that holds sound ahead drops it, so the device falls silent at once.
    virtual void silence() {}
    // Interface thread: the sound stops at once, but what is rendered ahead stays and the clock
    // stands where the sound stopped, until release() goes on from there or silence() drops it.
    // False when the output can't, and then nothing changed.
    virtual bool hold() { return false; }
    // False when what was held is gone by now (the output let it go after a rest); then the
    // output stays held until silence().
    virtual bool release() { return true; }
    // Any thread: the frame being heard now, at most the one rendered last; an output that holds
    // sound ahead answers one further back.
    virtual std::int64_t heardFrames(std::int64_t renderedFrames) const { return renderedFrames; }
};

// The drivers tried when none is named, in order.
std::vector<std::string> DefaultAudioDrivers();

// What a start of the output has tried so far, written as it goes and read by any thread
// meanwhile: a start that hangs can still tell what it tried.
class OutputAttempts {
public:
    void begin(const std::string& driver);
    void fail(const std::string& reason); // of the driver begun last
    void succeed();
    // One line for each driver that did not start, with its reason, and one for a driver still
    // under way; empty once a driver has started.
    std::string text() const;

private:
    mutable std::mutex mutex_;
    std::string failed_;
    std::string underWay_;
};

// Null when no driver starts; then the attempts tell each driver tried with the reason it did
// not start.
std::unique_ptr<AudioOutput> StartAudioOutput(const OutputOptions& options,
                                              Synthesizer& synthesizer, Sequencer& sequencer,
                                              OutputAttempts& attempts);

} // namespace tunelet::engine
