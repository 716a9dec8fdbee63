#include "engine/Synthesizer.h"

#include <cstdio>
#include <filesystem>
#include <fluidsynth.h>

namespace tunelet::engine {
namespace {

constexpr int kSettleBlocks = 4;

// What a reset selects: the first program of the melodic bank, and the standard drum kit.
const std::vector<PresetRef> kResetPresets = {{0, 0}, {kDrumBank, 0}};

void logToStandardError(int level, const char* message, void*) {
    std::fprintf(stderr, "tunelet: fluidsynth %s: %s\n", level == FLUID_PANIC ? "panic" : "error",
                 message);
}

int loadSoundFont(fluid_synth_t* synth, const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return FLUID_FAILED;
    }
    return fluid_synth_sfload(synth, path.c_str(), 1);
}

} // namespace

std::vector<std::string> DefaultSoundFonts() {
    return {"/usr/share/sounds/sf2/default-GM.sf2",
            "/usr/share/sounds/sf3/default-GM.sf3",
            "/usr/share/sounds/sf2/FluidR3_GM.sf2",
            "/usr/share/sounds/sf3/MuseScore_General.sf3",
            "/usr/share/sounds/sf2/MuseScore_General.sf2",
            "/usr/share/sounds/sf2/TimGM6mb.sf2"};
}

void RouteFluidSynthLog() {
    fluid_set_log_function(FLUID_PANIC, logToStandardError, nullptr);
    fluid_set_log_function(FLUID_ERR, logToStandardError, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

std::unique_ptr<Synthesizer> Synthesizer::Create(const SynthesizerOptions& options) {
    RouteFluidSynthLog();
    std::unique_ptr<Synthesizer> synthesizer(new Synthesizer);
    synthesizer->sampleRate_ = options.sampleRate;
    synthesizer->settings_ = new_fluid_settings();
    if (!synthesizer->settings_) {
        return nullptr;
    }
    fluid_settings_t* settings = synthesizer->settings_;
    fluid_settings_setnum(settings, "synth.sample-rate", options.sampleRate);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading",
                          options.sampleLoading == SampleLoading::Dynamic ? 1 : 0);
    // Events reach the synthesizer from the audio thread only, between its blocks.
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    synthesizer->synth_ = new_fluid_synth(settings);
    if (!synthesizer->synth_) {
        return nullptr;
    }
    const std::vector<std::string> candidates =
        options.soundFont.empty() ? DefaultSoundFonts() : std::vector{options.soundFont};
    for (const std::string& path : candidates) {
        const int id = loadSoundFont(synthesizer->synth_, path);
        if (id != FLUID_FAILED) {
            synthesizer->soundFontId_ = id;
            synthesizer->soundFontPath_ = path;
            // Every reset selects these on the audio thread, so they stay loaded for good.
            synthesizer->pin(kResetPresets);
            return synthesizer;
        }
    }
    std::fprintf(stderr, "tunelet: no SoundFont could be loaded (%s)\n",
                 options.soundFont.empty() ? "tried Debian's General MIDI SoundFonts"
                                           : options.soundFont.c_str());
    return nullptr;
}

Synthesizer::~Synthesizer() {
    if (synth_) {
        delete_fluid_synth(synth_);
    }
    if (settings_) {
        delete_fluid_settings(settings_);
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
    fluid_synth_write_float(synth_, kBlockFrames, left, 0, 1, right, 0, 1);
}

} // namespace tunelet::engine
