#include "engine/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fluidsynth.h>
#include <limits>

namespace tunelet::engine {
namespace {

constexpr int kSettleBlocks = 4;

// What a reset selects: the first program of the melodic bank, and the standard drum kit.
const std::vector<PresetRef> kResetPresets = {{0, 0}, {kDrumBank, 0}};

thread_local FluidSynthErrorCapture* innermostCapture = nullptr;

void logToStandardError(int level, const char* message, void*) {
    std::fprintf(stderr, "tunelet: fluidsynth %s: %s\n", level == FLUID_PANIC ? "panic" : "error",
                 message);
    if (innermostCapture) {
        innermostCapture->append(message);
    }
}

// Empty when the path names a file that FluidSynth may try.
std::string whyNotLoadable(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        return "not found";
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "not a file";
    }
    return {};
}

SampleLoading resolvedLoading(SampleLoading requested, const std::string& path) {
    if (requested != SampleLoading::Automatic) {
        return requested;
    }
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    return ChooseSampleLoading(RunningFluidSynthVersion(), error ? 0 : bytes);
}

float gainOfVolume(double decibels) {
    return static_cast<float>(kNormalGain * std::pow(10.0, decibels / 20.0));
}

} // namespace

PeakLimiter::PeakLimiter(int sampleRate)
    : recovery_(1.0f - std::exp(-1.0f / (0.2f * static_cast<float>(sampleRate)))) {}

void PeakLimiter::process(float* left, float* right, int frames) {
    for (int i = 0; i < frames; ++i) {
        const float level = std::max(std::fabs(left[i]), std::fabs(right[i]));
        gain_ += (1.0f - gain_) * recovery_;
        if (level * gain_ > kCeiling) {
            gain_ = kCeiling / level;
        }
        left[i] *= gain_;
        right[i] *= gain_;
    }
}

FluidSynthErrorCapture::FluidSynthErrorCapture() : outer_(innermostCapture) {
    innermostCapture = this;
}

FluidSynthErrorCapture::~FluidSynthErrorCapture() {
    innermostCapture = outer_;
}

void FluidSynthErrorCapture::append(const char* message) {
    if (!text_.empty()) {
        text_ += "; ";
    }
    text_ += message;
}

FluidSynthVersion RunningFluidSynthVersion() {
    FluidSynthVersion version;
    fluid_version(&version.major, &version.minor, &version.micro);
    return version;
}

SampleLoading ChooseSampleLoading(FluidSynthVersion fluidSynth, std::uintmax_t soundFontBytes) {
    if (fluidSynth < kFirstSoundDynamicLoading || soundFontBytes < kSmallSoundFontBytes) {
        return SampleLoading::Full;
    }
    return SampleLoading::Dynamic;
}

std::vector<std::string> DefaultSoundFonts() {
    return {"/usr/share/sounds/sf2/default-GM.sf2",
            "/usr/share/sounds/sf3/default-GM.sf3",
            "/usr/share/sounds/sf2/FluidR3_GM.sf2",
            "/usr/share/sounds/sf3/MuseScore_General.sf3",
            "/usr/share/sounds/sf2/MuseScore_General.sf2",
            "/usr/share/sounds/sf2/TimGM6mb.sf2"};
}

std::vector<std::string> SoundFontCandidates(const SynthesizerOptions& options) {
    if (!options.soundFont.empty()) {
        return {options.soundFont};
    }
    std::vector<std::string> candidates = DefaultSoundFonts();
    if (!options.preferredSoundFont.empty()) {
        std::erase(candidates, options.preferredSoundFont);
        candidates.insert(candidates.begin(), options.preferredSoundFont);
    }
    return candidates;
}

void RouteFluidSynthLog() {
    fluid_set_log_function(FLUID_PANIC, logToStandardError, nullptr);
    fluid_set_log_function(FLUID_ERR, logToStandardError, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

std::unique_ptr<Synthesizer> Synthesizer::Create(const SynthesizerOptions& options,
                                                 std::string* failure) {
    RouteFluidSynthLog();
    std::unique_ptr<Synthesizer> synthesizer(new Synthesizer);
    synthesizer->sampleRate_ = options.sampleRate;
    synthesizer->limiter_ = PeakLimiter(options.sampleRate);
    synthesizer->setVolume(options.volumeDecibels);
    std::string reasons;
    for (const std::string& path : SoundFontCandidates(options)) {
        std::string reason = whyNotLoadable(path);
        if (reason.empty() &&
            synthesizer->open(path, resolvedLoading(options.sampleLoading, path), reason)) {
            synthesizer->applyVolume();
            return synthesizer;
        }
        reasons += "SoundFont " + path + ": " + reason + "\n";
    }
    std::fprintf(stderr, "tunelet: no SoundFont could be loaded\n%s", reasons.c_str());
    if (failure) {
        *failure = reasons;
    }
    return nullptr;
}

// The loading mode is a setting of the synthesizer, so each SoundFont tried gets a fresh one.
bool Synthesizer::open(const std::string& path, SampleLoading loading, std::string& failure) {
    close();
    FluidSynthErrorCapture errors;
    settings_ = new_fluid_settings();
    if (!settings_) {
        failure = "FluidSynth could not create its settings";
        return false;
    }
    fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate_);
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading",
                          loading == SampleLoading::Dynamic ? 1 : 0);
    // Events reach the synthesizer from the audio thread only, between its blocks.
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    synth_ = new_fluid_synth(settings_);
    soundFontId_ = synth_ ? fluid_synth_sfload(synth_, path.c_str(), 1) : FLUID_FAILED;
    if (soundFontId_ == FLUID_FAILED) {
        failure = errors.text().empty() ? "FluidSynth could not load it" : errors.text();
        close();
        return false;
    }
    soundFontPath_ = path;
    sampleLoading_ = loading;
    // Every reset selects these on the audio thread, so they stay loaded for good.
    pin(kResetPresets);
    return true;
}

void Synthesizer::close() {
    if (synth_) {
        delete_fluid_synth(synth_);
        synth_ = nullptr;
    }
    if (settings_) {
        delete_fluid_settings(settings_);
        settings_ = nullptr;
    }
    pinCounts_.clear();
}

Synthesizer::~Synthesizer() {
    close();
}

void Synthesizer::setVolume(double decibels) {
    volumeDecibels_.store(std::clamp(decibels, kMinVolumeDecibels, kMaxVolumeDecibels),
                          std::memory_order_relaxed);
}

void Synthesizer::applyVolume() {
    const double wanted = volume();
    if (wanted != appliedVolume_) {
        fluid_synth_set_gain(synth_, gainOfVolume(wanted));
        appliedVolume_ = wanted;
    }
}

void Synthesizer::pin(const std::vector<PresetRef>& presets) {
    for (const PresetRef& preset : presets) {
        if (pinCounts_[preset]++ == 0) {
            fluid_synth_pin_preset(synth_, soundFontId_, preset.bank, preset.program);
        }
    }
}

void Synthesizer::unpin(const std::vector<PresetRef>& presets) {
    for (const PresetRef& preset : presets) {
        auto it = pinCounts_.find(preset);
        if (it == pinCounts_.end()) {
            continue;
        }
        if (--it->second == 0) {
            fluid_synth_unpin_preset(synth_, soundFontId_, preset.bank, preset.program);
            pinCounts_.erase(it);
        }
    }
}

void Synthesizer::send(const SongEvent& event, std::span<const std::uint8_t> payload) {
    if (event.kind == EventKind::SysEx) {
        fluid_synth_sysex(synth_, reinterpret_cast<const char*>(payload.data()),
                          static_cast<int>(payload.size()), nullptr, nullptr, nullptr, 0);
        if (const auto change = GsDrumPartChange(payload)) {
            applyDrumPartChange(change->channel, change->drums);
        }
        return;
    }
    const int channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth_, channel, event.data1);
        break;
    case 0x90:
        fluid_synth_noteon(synth_, channel, event.data1, event.data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth_, channel, event.data1, event.data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth_, channel, event.data1, event.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth_, channel, event.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth_, channel, event.data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth_, channel, event.data1 | (event.data2 << 7));
        break;
    default:
        break;
    }
}

// The part keeps its program but takes it from the drum bank, or back from the melodic one.
void Synthesizer::applyDrumPartChange(int channel, bool drums) {
    int soundFont = 0;
    int bank = 0;
    int program = 0;
    fluid_synth_get_program(synth_, channel, &soundFont, &bank, &program);
    fluid_synth_set_channel_type(synth_, channel, drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    fluid_synth_bank_select(synth_, channel, drums ? kDrumBank : 0);
    fluid_synth_program_change(synth_, channel, program);
}

void Synthesizer::silenceAndReset() {
    // A GS drum part change outlives the reset, so the channel types go back first; the reset
    // then selects each channel's power-on preset and clears controllers, reverb and chorus.
    // Sounds go off after the reset, which would otherwise keep them.
    const int channels = fluid_synth_count_midi_channels(synth_);
    for (int channel = 0; channel < channels; ++channel) {
        fluid_synth_set_channel_type(synth_, channel,
                                     channel % 16 == kDrumChannel ? CHANNEL_TYPE_DRUM
                                                                  : CHANNEL_TYPE_MELODIC);
        fluid_synth_deactivate_tuning(synth_, channel, 0);
    }
    fluid_synth_system_reset(synth_);
    fluid_synth_all_sounds_off(synth_, -1);
    // The synthesizer carries out the reset as it renders: a few blocks let the ended voices
    // and the emptied reverb settle, so the next song starts from silence.
    float scratch[kBlockFrames];
    for (int i = 0; i < kSettleBlocks; ++i) {
        fluid_synth_write_float(synth_, kBlockFrames, scratch, 0, 1, scratch, 0, 1);
    }
}

void Synthesizer::renderBlock(float* left, float* right) {
    applyVolume();
    fluid_synth_write_float(synth_, kBlockFrames, left, 0, 1, right, 0, 1);
    limiter_.process(left, right, kBlockFrames);
}

} // namespace tunelet::engine
