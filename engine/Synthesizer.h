#pragma once

// FluidSynth's synthesizer with one General MIDI SoundFont, and the presets pinned in memory
// for the segments downloaded to it.

#include "engine/Song.h"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace tunelet::engine {

// FluidSynth renders in blocks of this many frames and starts voices only at their edges.
inline constexpr int kBlockFrames = 64;
inline constexpr int kDefaultSampleRate = 44100;

enum class SampleLoading {
    Dynamic, // samples load when a preset is pinned or selected
    Full,    // the whole SoundFont is read at start
};

struct SynthesizerOptions {
    std::string soundFont; // empty: the General MIDI SoundFonts Debian installs, in turn
    int sampleRate = kDefaultSampleRate;
    SampleLoading sampleLoading = SampleLoading::Dynamic;
};

// The SoundFonts tried when none is named: Debian's default-GM alternative first.
std::vector<std::string> DefaultSoundFonts();

// Sends FluidSynth's log to standard error, errors only, marked as ours.
void RouteFluidSynthLog();

class Synthesizer {
public:
    // Null when no SoundFont loads.
    static std::unique_ptr<Synthesizer> Create(const SynthesizerOptions& options);
    ~Synthesizer();
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    fluid_settings_t* settings() const { return settings_; }
    fluid_synth_t* synth() const { return synth_; }
    int sampleRate() const { return sampleRate_; }
    const std::string& soundFontPath() const { return soundFontPath_; }

    // Counted, so two segments sharing a preset keep it until both are unloaded.
    void pin(const std::vector<PresetRef>& presets);
    void unpin(const std::vector<PresetRef>& presets);

    // Audio thread: the MIDI message or sysex reaches the synthesizer before the next block.
    void send(const SongEvent& event, std::span<const std::uint8_t> payload);
    // Audio thread: every voice ends now and every channel returns to its power-on state.
    void silenceAndReset();
    // Audio thread: one block of stereo audio.
    void renderBlock(float* left, float* right);

private:
    Synthesizer() = default;
    void applyDrumPartChange(int channel, bool drums);

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int soundFontId_ = -1;
    int sampleRate_ = kDefaultSampleRate;
    std::string soundFontPath_;
    std::map<PresetRef, int> pinCounts_;
};

} // namespace tunelet::engine
