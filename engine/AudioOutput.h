#pragma once

// Sound out through one of FluidSynth's audio drivers. alsa, pulseaudio, jack and oss call our
// render function; sdl2 renders the synthesizer itself, so the sequencer runs from FluidSynth's
// own sample-driven sequencer before each block; "file" is ours: a WAV file written in real
// time by a thread of its own.

#include "engine/Sequencer.h"
#include "engine/Synthesizer.h"

#include <memory>
#include <string>
#include <vector>

namespace tunelet::engine {

struct OutputOptions {
    std::string driver;   // FluidSynth's driver name; empty: the desktop's usual ones in turn
    std::string wavePath; // for "file"
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // How far ahead of the reference clock a command can still be applied in time.
    virtual std::int64_t leadFrames() const = 0;
};

// The drivers tried when none is named, in order.
std::vector<std::string> DefaultAudioDrivers();

// Null when no driver starts.
std::unique_ptr<AudioOutput> StartAudioOutput(const OutputOptions& options,
                                              Synthesizer& synthesizer, Sequencer& sequencer);

} // namespace tunelet::engine
