#include "engine/Synthesizer.h"

#include "program/StandardError.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fluidsynth.h>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tunelet::engine {
namespace {

constexpr int kSettleBlocks = 4;

// What a reset selects: the first program of the melodic bank, and the standard drum kit.
const std::vector<PresetRef> kResetPresets = {{0, 0}, {kDrumBank, 0}};

// Head of a per-thread stack of captures, linked through each capture's outer_. A message goes to
// the innermost one alone, so nested loads don't mix their errors.
thread_local FluidSynthErrorCapture* innermostCapture = nullptr;

void logToStandardError(int level, const char* message, void*) {
    SayOnStandardError(std::string("fluidsynth ") + (level == FLUID_PANIC ? "panic" : "error") +
                       ": " + message);
    if (innermostCapture) {
        innermostCapture->append(message);
    }
}

// At most this share of a SoundFont may be holes: a real one is written whole, while a sparse
// one of 2 GiB on a few megabytes of disk would have FluidSynth fill the memory with zeros.
constexpr std::uintmax_t kMostHolesDivisor = 2;

// The bytes of the file that are on disk, not holes, up to `enough`; a file system that can't
// tell holes answers the whole file.
std::uintmax_t bytesOnDisk(int fd, std::uintmax_t size, std::uintmax_t enough) {
    std::uintmax_t found = 0;
    off_t from = 0;
    while (found < enough && static_cast<std::uintmax_t>(from) < size) {
        const off_t data = ::lseek(fd, from, SEEK_DATA);
        if (data < 0) {
            return errno == ENXIO ? found : size;
        }
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0) {
            return size;
        }
        found += static_cast<std::uintmax_t>(hole - data);
        from = hole;
    }
    return found;
}

// Empty when FluidSynth may read the open file; `size` is then its size.
std::string whyNotLoadable(int fd, std::uintmax_t& size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::generic_category().message(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a file";
    }
    size = static_cast<std::uintmax_t>(info.st_size);
    if (size > kMaxSoundFontBytes) {
        return "larger than 2 GiB";
    }
    const std::uintmax_t enough = size - size / kMostHolesDivisor;
    if (bytesOnDisk(fd, size, enough) < enough) {
        return "mostly holes (a sparse file)";
    }
    return {};
}

// FluidSynth reads the SoundFont by a name, also later for samples loaded on demand: this one
// names the open file itself, so what was checked is what it reads, whatever the path comes to
// name meanwhile (a FIFO swapped in would block a second open for good).
std::string nameOfOpenFile(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// FluidSynth's messages name the file as it was given to it.
std::string withPath(std::string text, const std::string& openName, const std::string& path) {
    for (std::size_t at = text.find(openName); at != std::string::npos;
         at = text.find(openName, at + path.size())) {
        text.replace(at, openName.size(), path);
    }
    return text;
}

SampleLoading resolvedLoading(SampleLoading requested, std::uintmax_t bytes) {
    if (requested != SampleLoading::Automatic) {
        return requested;
    }
    return ChooseSampleLoading(RunningFluidSynthVersion(), bytes);
}

// Decibels to a linear factor on kNormalGain: 0 dB gives kNormalGain itself, +20 dB ten times
// that, -20 dB a tenth.
float gainOfVolume(double decibels) {
    return static_cast<float>(kNormalGain * std::pow(10.0, decibels / 20.0));
}

} // namespace

// One-pole recovery with a time constant of 0.2 s. At 44100 Hz that is 8820 samples, so each
// sample closes about 1/8820 of the gap to full gain, and after 0.2 s some 63 percent of it is
// closed.
PeakLimiter::PeakLimiter(int sampleRate)
    : recovery_(1.0f - std::exp(-1.0f / (0.2f * static_cast<float>(sampleRate)))) {}

// One gain serves both channels, taken from the louder, so the stereo balance holds while
// limiting. The gain carries over between calls, which keeps block edges seamless.
void PeakLimiter::process(float* left, float* right, int frames) {
    for (int i = 0; i < frames; ++i) {
        const float level = std::max(std::fabs(left[i]), std::fabs(right[i]));
        gain_ += (1.0f - gain_) * recovery_;
        // The gain drops at once, within the same sample, and only the recovery is gradual. With
        // the gain at 1 and a level of twice the ceiling it becomes 0.5, and the peak lands on the
        // ceiling.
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

// Restores the enclosing capture, so captures must end in reverse order of creation and on the
// thread that made them, as scoped locals do.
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

// An explicitly named SoundFont is the only candidate, with no fallback. A preferred one goes
// ahead of the defaults and is first erased from them, so it isn't tried twice.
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
    // A null function makes FluidSynth drop messages of that level.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

std::unique_ptr<Synthesizer> Synthesizer::Create(const SynthesizerOptions& options,
                                                 std::string* failure) {
    RouteFluidSynthLog();
    std::unique_ptr<Synthesizer> synthesizer(new Synthesizer);
    synthesizer->sampleRate_ = options.sampleRate;
    synthesizer->requestedLoading_ = options.sampleLoading;
    synthesizer->limiter_ = PeakLimiter(options.sampleRate);
    synthesizer->setVolume(options.volumeDecibels);
    std::string reasons;
    for (const std::string& path : SoundFontCandidates(options)) {
        std::string reason;
        if (auto loaded = synthesizer->readSoundFont(path, reason)) {
            synthesizer->outputSettings_ = loaded->settings();
            synthesizer->rendering_ = loaded->synth();
            synthesizer->current_ = std::move(loaded);
            // Every reset selects these on the audio thread, so they stay loaded for good.
            synthesizer->pin(kResetPresets);
            synthesizer->applyVolume();
            return synthesizer;
        }
        reasons += "SoundFont " + path + ": " + reason + "\n";
    }
    SayOnStandardError("no SoundFont could be loaded\n" + reasons);
    if (failure) {
        *failure = reasons;
    }
    return nullptr;
}

// The loading mode is a setting of the synthesizer, so each SoundFont gets a fresh one.
std::unique_ptr<LoadedSoundFont> LoadedSoundFont::Load(const std::string& path, FileDescriptor file,
                                                       SampleLoading loading, int sampleRate,
                                                       std::string& failure) {
    FluidSynthErrorCapture errors;
    std::unique_ptr<LoadedSoundFont> loaded(new LoadedSoundFont);
    loaded->settings_.reset(new_fluid_settings(), delete_fluid_settings);
    if (!loaded->settings_) {
        failure = "FluidSynth could not create its settings";
        return nullptr;
    }
    fluid_settings_t* settings = loaded->settings_.get();
    fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading",
                          loading == SampleLoading::Dynamic ? 1 : 0);
    // Events reach the synthesizer from the audio thread only, between its blocks.
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    loaded->synth_ = new_fluid_synth(settings);
    const std::string openName = nameOfOpenFile(file.get());
    loaded->file_ = std::move(file);
    loaded->id_ =
        loaded->synth_ ? fluid_synth_sfload(loaded->synth_, openName.c_str(), 1) : FLUID_FAILED;
    if (loaded->id_ == FLUID_FAILED) {
        failure = errors.text().empty() ? "FluidSynth could not load it"
                                        : withPath(errors.text(), openName, path);
        return nullptr;
    }
    loaded->path_ = path;
    loaded->loading_ = loading;
    return loaded;
}

// The destructor body runs before settings_ is released, which matters because a FluidSynth synth
// must be deleted before its settings.
LoadedSoundFont::~LoadedSoundFont() {
    if (synth_) {
        delete_fluid_synth(synth_);
    }
}

// Opened once, without blocking on a FIFO, and checked on that descriptor.
std::unique_ptr<LoadedSoundFont> Synthesizer::readSoundFont(const std::string& path,
                                                            std::string& failure) const {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) {
        failure = errno == ENOENT || errno == ENOTDIR ? "not found"
                                                      : std::generic_category().message(errno);
        return nullptr;
    }
    std::uintmax_t bytes = 0;
    failure = whyNotLoadable(file.get(), bytes);
    if (!failure.empty()) {
        return nullptr;
    }
    return LoadedSoundFont::Load(path, std::move(file), resolvedLoading(requestedLoading_, bytes),
                                 sampleRate_, failure);
}

// Repeats every counted pin on the new SoundFont before making it current, so its presets are in
// memory before the audio thread needs them. The counts stay as they are. Returns the previous
// SoundFont, whose synth rendering_ still points to until renderWith() runs, so the caller must
// keep it alive until then.
std::unique_ptr<LoadedSoundFont> Synthesizer::choose(std::unique_ptr<LoadedSoundFont> soundFont) {
    for (const auto& [preset, count] : pinCounts_) {
        fluid_synth_pin_preset(soundFont->synth(), soundFont->id(), preset.bank, preset.program);
    }
    std::swap(current_, soundFont);
    return soundFont;
}

void Synthesizer::renderWith(const LoadedSoundFont& soundFont) {
    rendering_ = soundFont.synth();
    // NaN differs from every value, so the next applyVolume() sets the gain on the new synth even
    // if the volume hasn't changed.
    appliedVolume_ = std::numeric_limits<double>::quiet_NaN();
    silenceAndReset();
}

Synthesizer::~Synthesizer() = default;

void Synthesizer::setVolume(double decibels) {
    // Relaxed order is enough: the volume is a lone value that no other data depends on.
    volumeDecibels_.store(std::clamp(decibels, kMinVolumeDecibels, kMaxVolumeDecibels),
                          std::memory_order_relaxed);
}

void Synthesizer::applyVolume() {
    const double wanted = volume();
    if (wanted != appliedVolume_) {
        fluid_synth_set_gain(rendering_, gainOfVolume(wanted));
        appliedVolume_ = wanted;
    }
}

// Pins are counted per preset, and only the first reaches FluidSynth. A song that uses {0, 0}
// raises its count from 1 to 2; unpinning the song brings it back to 1, and the preset stays
// loaded for resets.
void Synthesizer::pin(const std::vector<PresetRef>& presets) {
    for (const PresetRef& preset : presets) {
        if (pinCounts_[preset]++ == 0) {
            fluid_synth_pin_preset(current_->synth(), current_->id(), preset.bank, preset.program);
        }
    }
}

void Synthesizer::unpin(const std::vector<PresetRef>& presets) {
    for (const PresetRef& preset : presets) {
        auto it = pinCounts_.find(preset);
        // A preset without a count is skipped, so a count never drops below zero.
        if (it == pinCounts_.end()) {
            continue;
        }
        if (--it->second == 0) {
            fluid_synth_unpin_preset(current_->synth(), current_->id(), preset.bank,
                                     preset.program);
            pinCounts_.erase(it);
        }
    }
}

void Synthesizer::send(const SongEvent& event, std::span<const std::uint8_t> payload) {
    if (event.kind == EventKind::SysEx) {
        fluid_synth_sysex(rendering_, reinterpret_cast<const char*>(payload.data()),
                          static_cast<int>(payload.size()), nullptr, nullptr, nullptr, 0);
        // Runs after FluidSynth has had the message, since the engine carries out this change
        // itself.
        if (const auto change = GsDrumPartChange(payload)) {
            applyDrumPartChange(change->channel, change->drums);
        }
        return;
    }
    const int channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(rendering_, channel, event.data1);
        break;
    case 0x90:
        fluid_synth_noteon(rendering_, channel, event.data1, event.data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(rendering_, channel, event.data1, event.data2);
        break;
    case 0xB0:
        fluid_synth_cc(rendering_, channel, event.data1, event.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(rendering_, channel, event.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(rendering_, channel, event.data1);
        break;
    case 0xE0:
        // The bend is 14 bits, low seven first: data1 0 and data2 64 give 8192, the centre.
        fluid_synth_pitch_bend(rendering_, channel, event.data1 | (event.data2 << 7));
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
    // The program is read before anything changes, then selected again last, because a bank select
    // takes effect only with the next program change.
    fluid_synth_get_program(rendering_, channel, &soundFont, &bank, &program);
    fluid_synth_set_channel_type(rendering_, channel,
                                 drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    fluid_synth_bank_select(rendering_, channel, drums ? kDrumBank : 0);
    fluid_synth_program_change(rendering_, channel, program);
}

// A GS drum part change outlives the reset, so the channel types go back first; the reset then
// selects each channel's power-on preset and clears controllers, reverb and chorus. The voices
// sounding go on through it.
void Synthesizer::resetChannels() {
    const int channels = fluid_synth_count_midi_channels(rendering_);
    for (int channel = 0; channel < channels; ++channel) {
        fluid_synth_set_channel_type(rendering_, channel,
                                     channel % 16 == kDrumChannel ? CHANNEL_TYPE_DRUM
                                                                  : CHANNEL_TYPE_MELODIC);
        fluid_synth_deactivate_tuning(rendering_, channel, 0);
    }
    fluid_synth_system_reset(rendering_);
}

void Synthesizer::releaseAndReset() {
    const int channels = fluid_synth_count_midi_channels(rendering_);
    for (int channel = 0; channel < channels; ++channel) {
        fluid_synth_cc(rendering_, channel, 64, 0); // the sustain pedal
        fluid_synth_cc(rendering_, channel, 66, 0); // sostenuto
        fluid_synth_all_notes_off(rendering_, channel);
    }
    resetChannels();
}

void Synthesizer::silenceAndReset() {
    resetChannels();
    fluid_synth_all_sounds_off(rendering_, -1);
    // The synthesizer carries out the reset as it renders: a few blocks let the ended voices
    // and the emptied reverb settle, so the next song starts from silence.
    float scratch[kBlockFrames];
    for (int i = 0; i < kSettleBlocks; ++i) {
        fluid_synth_write_float(rendering_, kBlockFrames, scratch, 0, 1, scratch, 0, 1);
    }
}

// Both buffers must hold blocks * kBlockFrames samples. The volume is read once per call, so a
// change made during a call is heard from the next one.
void Synthesizer::renderBlocks(float* left, float* right, int blocks) {
    applyVolume();
    fluid_synth_write_float(rendering_, blocks * kBlockFrames, left, 0, 1, right, 0, 1);
    limiter_.process(left, right, blocks * kBlockFrames);
}

} // namespace tunelet::engine
