#include "engine/AudioOutput.h"

#include "engine/PulseOutput.h"
#include "engine/WaveFile.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <alsa/asoundlib.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fluidsynth.h>
#include <mutex>
#include <thread>

namespace tunelet::engine {
namespace {

// Each render call covers one period and wakes the program once: long periods cost little. A
// pause falls silent after the period under way and the device's buffer, within 50 ms: ALSA
// and OSS buffer all of the periods.
struct Periods {
    int frames;
    int count;
};

constexpr Periods kPeriods{512, 3};

// While nothing sounds the render call waits, so the device underruns on silence and the
// program sleeps; the next command wakes it, and the device starts again from silence.
class CallbackDriverOutput final : public AudioOutput {
public:
    static std::unique_ptr<AudioOutput> Start(Synthesizer& synthesizer, Sequencer& sequencer,
                                              std::string& failure) {
        std::unique_ptr<CallbackDriverOutput> output(new CallbackDriverOutput(sequencer));
        fluid_settings_setint(synthesizer.settings(), "audio.period-size", kPeriods.frames);
        fluid_settings_setint(synthesizer.settings(), "audio.periods", kPeriods.count);
        FluidSynthErrorCapture errors;
        output->driver_ = new_fluid_audio_driver2(synthesizer.settings(), Render, output.get());
        if (!output->driver_) {
            failure = errors.text().empty() ? "it did not start" : errors.text();
            return nullptr;
        }
        int periodSize = kBlockFrames;
        fluid_settings_getint(synthesizer.settings(), "audio.period-size", &periodSize);
        output->leadFrames_ = periodSize;
        return output;
    }
    ~CallbackDriverOutput() override {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_one();
        if (driver_) {
            delete_fluid_audio_driver(driver_);
        }
    }
    std::int64_t leadFrames() const override { return leadFrames_; }
    void soundUntil(std::int64_t frame, std::uint64_t post) override {
        {
            std::lock_guard lock(mutex_);
            soundUntil_.store(frame, std::memory_order_relaxed);
            lastPost_.store(post, std::memory_order_relaxed);
        }
        wake_.notify_one();
    }

private:
    explicit CallbackDriverOutput(Sequencer& sequencer) : sequencer_(sequencer) {}

    static int Render(void* data, int len, int, float*[], int nout, float* out[]) {
        auto* self = static_cast<CallbackDriverOutput*>(data);
        if (nout < 2 || len < 0) {
            return FLUID_FAILED;
        }
        self->restWhileSilent();
        self->sequencer_.render(out[0], out[1], static_cast<std::size_t>(len));
        return FLUID_OK;
    }

    bool restDue() const {
        return sequencer_.clock().frames >= soundUntil_.load(std::memory_order_relaxed) &&
               sequencer_.appliedCount() >= lastPost_.load(std::memory_order_relaxed);
    }

    // The lock is taken only on the way to rest, never while sound is rendered.
    void restWhileSilent() {
        if (!restDue()) {
            return;
        }
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !restDue(); });
    }

    Sequencer& sequencer_;
    fluid_audio_driver_t* driver_ = nullptr;
    std::int64_t leadFrames_ = kBlockFrames;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool closing_ = false; // guarded by mutex_
    std::atomic<std::int64_t> soundUntil_{0};
    std::atomic<std::uint64_t> lastPost_{0};
};

// FluidSynth's sequencer, run by the synthesizer's sample count, calls back before each block;
// the callback moves our sequencer to that moment and asks to be called again one tick later.
class Sdl2Output final : public AudioOutput {
public:
    static std::unique_ptr<AudioOutput> Start(Synthesizer& synthesizer, Sequencer& sequencer,
                                              std::string& failure) {
        std::unique_ptr<Sdl2Output> output(new Sdl2Output(synthesizer, sequencer));
        // FluidSynth leaves starting SDL's audio to the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // SIGTERM and SIGINT are the program's
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = std::string("SDL audio: ") + SDL_GetError();
            return nullptr;
        }
        output->sdlAudioStarted_ = true;
        output->fluidSequencer_ = new_fluid_sequencer2(0);
        if (!output->fluidSequencer_ ||
            fluid_sequencer_register_fluidsynth(output->fluidSequencer_, synthesizer.synth()) ==
                FLUID_FAILED) {
            failure = "FluidSynth's sequencer did not start";
            return nullptr;
        }
        output->clientId_ =
            fluid_sequencer_register_client(output->fluidSequencer_, "tunelet", Tick, output.get());
        output->timer_ = new_fluid_event();
        fluid_event_set_source(output->timer_, -1);
        fluid_event_set_dest(output->timer_, output->clientId_);
        fluid_event_timer(output->timer_, nullptr);
        fluid_sequencer_send_at(output->fluidSequencer_, output->timer_, 1, 0);
        FluidSynthErrorCapture errors;
        output->driver_ = new_fluid_audio_driver(synthesizer.settings(), synthesizer.synth());
        if (!output->driver_) {
            failure = errors.text().empty() ? "it did not start" : errors.text();
            return nullptr;
        }
        return output;
    }
    ~Sdl2Output() override {
        if (driver_) {
            delete_fluid_audio_driver(driver_);
        }
        if (fluidSequencer_) {
            delete_fluid_sequencer(fluidSequencer_);
        }
        if (timer_) {
            delete_fluid_event(timer_);
        }
        if (sdlAudioStarted_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    std::int64_t leadFrames() const override { return 1024; }

private:
    Sdl2Output(Synthesizer& synthesizer, Sequencer& sequencer)
        : synthesizer_(synthesizer), sequencer_(sequencer) {}

    static void Tick(unsigned int time, fluid_event_t*, fluid_sequencer_t* fluidSequencer,
                     void* data) {
        auto* self = static_cast<Sdl2Output*>(data);
        const double scale = fluid_sequencer_get_time_scale(fluidSequencer);
        self->sequencer_.runUpTo(std::llround(time / scale * self->sequencer_.sampleRate()));
        self->synthesizer_.applyVolume();
        fluid_sequencer_send_at(fluidSequencer, self->timer_, 1, 0);
    }

    Synthesizer& synthesizer_;
    Sequencer& sequencer_;
    fluid_sequencer_t* fluidSequencer_ = nullptr;
    fluid_seq_id_t clientId_ = -1;
    fluid_event_t* timer_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    bool sdlAudioStarted_ = false;
};

// Renders a period at a time and waits until the wall clock has caught up with it, so that the
// file fills at the pace a sound card would take the audio.
class WaveFileOutput final : public AudioOutput {
public:
    static constexpr int kPeriodFrames = 512;

    static std::unique_ptr<AudioOutput> Start(const std::string& path, Sequencer& sequencer,
                                              std::string& failure) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            failure = "can't write the audio file " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        WriteWaveHeader(file, sequencer.sampleRate(), 0);
        return std::unique_ptr<AudioOutput>(new WaveFileOutput(file, sequencer));
    }
    ~WaveFileOutput() override {
        running_.store(false);
        thread_.join();
        refreshHeader();
        std::fclose(file_);
    }
    std::int64_t leadFrames() const override { return kPeriodFrames; }

private:
    WaveFileOutput(std::FILE* file, Sequencer& sequencer)
        : file_(file), sequencer_(sequencer), thread_([this] { run(); }) {}

    void run() {
        std::vector<float> left(kPeriodFrames);
        std::vector<float> right(kPeriodFrames);
        const auto begin = std::chrono::steady_clock::now();
        std::int64_t frames = 0;
        while (running_.load()) {
            sequencer_.render(left.data(), right.data(), kPeriodFrames);
            // A full disk or a vanished file ends the writing, not the playing.
            if (WriteWaveFrames(file_, left, right)) {
                dataBytes_ += kPeriodFrames * 4;
            }
            frames += kPeriodFrames;
            // A program that is killed still leaves a file that players read up to the last
            // second.
            if (frames % sequencer_.sampleRate() < kPeriodFrames) {
                refreshHeader();
            }
            std::this_thread::sleep_until(
                begin + std::chrono::microseconds(frames * 1'000'000 / sequencer_.sampleRate()));
        }
    }

    void refreshHeader() {
        if (std::fseek(file_, 0, SEEK_SET) == 0) {
            // A WAV file can't tell of more than 4 GiB (some six and a half hours).
            constexpr std::uint64_t kLargestData = 0xFFFFFFFFu - 36;
            WriteWaveHeader(file_, sequencer_.sampleRate(),
                            static_cast<std::uint32_t>(std::min(dataBytes_, kLargestData)));
        }
        std::fseek(file_, 0, SEEK_END);
        std::fflush(file_);
    }

    std::FILE* file_;
    Sequencer& sequencer_;
    std::atomic<bool> running_{true};
    std::uint64_t dataBytes_ = 0; // the thread's own until it has been joined
    std::thread thread_;
};

std::unique_ptr<AudioOutput> startDriver(const std::string& driver, const OutputOptions& options,
                                         Synthesizer& synthesizer, Sequencer& sequencer,
                                         std::string& failure) {
    if (driver == "file") {
        return WaveFileOutput::Start(options.wavePath.empty() ? "tunelet.wav" : options.wavePath,
                                     sequencer, failure);
    }
    if (driver == "pulseaudio") {
        return PulseOutput::Start(sequencer, failure);
    }
    if (fluid_settings_setstr(synthesizer.settings(), "audio.driver", driver.c_str()) != FLUID_OK) {
        failure = "FluidSynth has no such driver";
        return nullptr;
    }
    if (driver == "sdl2") {
        return Sdl2Output::Start(synthesizer, sequencer, failure);
    }
    return CallbackDriverOutput::Start(synthesizer, sequencer, failure);
}

// ALSA writes its own complaints to standard error; FluidSynth's one line says enough.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

std::vector<std::string> DefaultAudioDrivers() {
    return {"pulseaudio", "alsa", "sdl2"};
}

std::unique_ptr<AudioOutput> StartAudioOutput(const OutputOptions& options,
                                              Synthesizer& synthesizer, Sequencer& sequencer,
                                              std::string* failure) {
    snd_lib_error_set_handler(ignoreAlsaError);
    const std::vector<std::string> drivers =
        options.driver.empty() ? DefaultAudioDrivers() : std::vector{options.driver};
    std::string reasons;
    for (const std::string& driver : drivers) {
        std::string reason;
        if (auto output = startDriver(driver, options, synthesizer, sequencer, reason)) {
            return output;
        }
        reasons += "Audio driver " + driver + ": " + reason + "\n";
    }
    std::fprintf(stderr, "tunelet: no audio output could be started\n%s", reasons.c_str());
    if (failure) {
        *failure = reasons;
    }
    return nullptr;
}

} // namespace tunelet::engine
