#pragma once

// FluidSynth's synthesizer with one General MIDI SoundFont, and the presets pinned in memory
// for the segments downloaded to it.

#include "engine/Song.h"
#include "files/FileDescriptor.h"

#include <atomic>
#include <cstdint>
#include <limits>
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

// The synthesizer's gain at a volume of 0 dB, 9.5 dB over FluidSynth's own default of 0.2: the
// level of typical files comes near that of recorded music, and the limiter below keeps the
// few presets that would then pass full scale under it.
inline constexpr float kNormalGain = 0.6f;

// Keeps the output under full scale without clipping: the gain drops at once to what the
// loudest sample allows and recovers over about a fifth of a second. Sound that stays under
// the ceiling passes untouched.
class PeakLimiter {
public:
    static constexpr float kCeiling = 0.891f; // -1 dBFS
    explicit PeakLimiter(int sampleRate);
    void process(float* left, float* right, int frames);

private:
    float gain_ = 1.0f;
    float recovery_;
};

enum class SampleLoading {
    Automatic, // as ChooseSampleLoading decides for the SoundFont and the FluidSynth at hand
    Dynamic,   // samples load when a preset is pinned or selected
    Full,      // the whole SoundFont is read at start
};

struct SynthesizerOptions {
    std::string soundFont;          // the only one tried; empty: preferred, then Debian's
    std::string preferredSoundFont; // tried before Debian's when soundFont is empty
    int sampleRate = kDefaultSampleRate;
    SampleLoading sampleLoading = SampleLoading::Automatic;
    double volumeDecibels = 0;
};

// The SoundFonts tried when none is named: Debian's default-GM alternative first.
std::vector<std::string> DefaultSoundFonts();
std::vector<std::string> SoundFontCandidates(const SynthesizerOptions& options);

struct FluidSynthVersion {
    int major = 0;
    int minor = 0;
    int micro = 0;
    auto operator<=>(const FluidSynthVersion&) const = default;
};
FluidSynthVersion RunningFluidSynthVersion();

// Below this size a SoundFont is read whole: it costs little memory and start-up time.
inline constexpr std::uintmax_t kSmallSoundFontBytes = 32u << 20;
// Dynamic loading before this version plays on past the end of samples that the SoundFont does
// not pad with silence, which clicks after short drum sounds.
inline constexpr FluidSynthVersion kFirstSoundDynamicLoading{2, 4, 4};
SampleLoading ChooseSampleLoading(FluidSynthVersion fluidSynth, std::uintmax_t soundFontBytes);

// Collects the error lines FluidSynth logs on the calling thread while it lives, so that a
// failure can tell its cause; the lines still reach standard error too.
class FluidSynthErrorCapture {
public:
    FluidSynthErrorCapture();
    ~FluidSynthErrorCapture();
    FluidSynthErrorCapture(const FluidSynthErrorCapture&) = delete;
    FluidSynthErrorCapture& operator=(const FluidSynthErrorCapture&) = delete;
    // The lines so far, joined by "; "; empty when there were none.
    const std::string& text() const { return text_; }
    void append(const char* message);

private:
    FluidSynthErrorCapture* outer_;
    std::string text_;
};

// Sends FluidSynth's log to standard error, errors only, marked as ours.
void RouteFluidSynthLog();

// The largest SoundFont read: the biggest General MIDI ones are about a gigabyte.
inline constexpr std::uintmax_t kMaxSoundFontBytes = std::uintmax_t{2} << 30;

// One SoundFont loaded into a FluidSynth synthesizer of its own, with that synthesizer's
// settings, which the audio drivers started with it may share.
class LoadedSoundFont {
public:
    // Null when it does not load; then `failure` says why.
    // FluidSynth reads the open file, never the path again; the path names it for the user.
    static std::unique_ptr<LoadedSoundFont> Load(const std::string& path, FileDescriptor file,
                                                 SampleLoading loading, int sampleRate,
                                                 std::string& failure);
    ~LoadedSoundFont();
    LoadedSoundFont(const LoadedSoundFont&) = delete;
    LoadedSoundFont& operator=(const LoadedSoundFont&) = delete;

    const std::shared_ptr<fluid_settings_t>& settings() const { return settings_; }
    fluid_synth_t* synth() const { return synth_; }
    int id() const { return id_; }
    const std::string& path() const { return path_; }
    SampleLoading loading() const { return loading_; }

private:
    LoadedSoundFont() = default;

    std::shared_ptr<fluid_settings_t> settings_; // outlives the synthesizer made from it
    FileDescriptor file_; // open while the synthesizer may read samples from it
    fluid_synth_t* synth_ = nullptr;
    int id_ = -1;
    std::string path_;
    SampleLoading loading_ = SampleLoading::Dynamic;
};

class Synthesizer {
public:
    // Null when no SoundFont loads; then the failure, when given, gets one line for each path
    // tried with the reason it did not load.
    static std::unique_ptr<Synthesizer> Create(const SynthesizerOptions& options,
                                               std::string* failure = nullptr);
    ~Synthesizer();
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    // The settings the audio drivers start with: those of the first SoundFont, kept for good.
    fluid_settings_t* settings() const { return outputSettings_.get(); }
    // Interface thread: the synthesizer of the SoundFont chosen last.
    fluid_synth_t* synth() const { return current_->synth(); }
    int sampleRate() const { return sampleRate_; }
    const std::string& soundFontPath() const { return current_->path(); }
    SampleLoading sampleLoading() const { return current_->loading(); }

    // Any thread, and slow: the SoundFont loaded beside the one that plays, its samples read
    // as the first SoundFont's were chosen to be. Null when it can't be; then `failure` says why.
    std::unique_ptr<LoadedSoundFont> readSoundFont(const std::string& path,
                                                   std::string& failure) const;
    // Interface thread: the SoundFont becomes the one the presets are pinned on, each preset
    // pinned now pinned there too. Returns the one it replaces, to be kept until the audio
    // thread has gone over (renderWith).
    std::unique_ptr<LoadedSoundFont> choose(std::unique_ptr<LoadedSoundFont> soundFont);
    // Audio thread: renders with that SoundFont from now on, its channels reset.
    void renderWith(const LoadedSoundFont& soundFont);

    // Any thread: the level, in dB against the normal one and kept within the limits, that the
    // audio thread takes up before its next block. FluidSynth ramps each voice to the new gain.
    void setVolume(double decibels);
    double volume() const { return volumeDecibels_.load(std::memory_order_relaxed); }
    // Audio thread: takes up a volume set since the last call.
    void applyVolume();

    // Counted, so two segments sharing a preset keep it until both are unloaded.
    void pin(const std::vector<PresetRef>& presets);
    void unpin(const std::vector<PresetRef>& presets);

    // Audio thread: the MIDI message or sysex reaches the synthesizer before the next block.
    void send(const SongEvent& event, std::span<const std::uint8_t> payload);
    // Audio thread: every voice ends now and every channel returns to its power-on state.
    void silenceAndReset();
    // Audio thread: every note is let go, to sound out its release and reverb, and every channel
    // returns to its power-on state: the end of a song that another follows at once.
    void releaseAndReset();
    // Audio thread: that many blocks of stereo audio, in one call; FluidSynth still renders them
    // block by block, so the samples are those of as many single calls.
    void renderBlocks(float* left, float* right, int blocks);

private:
    Synthesizer() = default;
    void applyDrumPartChange(int channel, bool drums);
    void resetChannels();

    int sampleRate_ = kDefaultSampleRate;
    SampleLoading requestedLoading_ = SampleLoading::Automatic;
    std::shared_ptr<fluid_settings_t> outputSettings_;
    std::unique_ptr<LoadedSoundFont> current_; // interface thread
    fluid_synth_t* rendering_ = nullptr;       // audio thread
    std::map<PresetRef, int> pinCounts_;
    std::atomic<double> volumeDecibels_{0};
    double appliedVolume_ = std::numeric_limits<double>::quiet_NaN(); // audio thread
    PeakLimiter limiter_{kDefaultSampleRate};                         // audio thread
};

} // namespace tunelet::engine
