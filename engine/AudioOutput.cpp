#include "engine/AudioOutput.h"

#include "engine/WaveFile.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <alsa/asoundlib.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fluidsynth.h>
#include <thread>

namespace tunelet::engine {
namespace {

class CallbackDriverOutput final : public AudioOutput {
public:
    static std::unique_ptr<AudioOutput> Start(Synthesizer& synthesizer, Sequencer& sequencer) {
        std::unique_ptr<CallbackDriverOutput> output(new CallbackDriverOutput);
        output->driver_ = new_fluid_audio_driver2(synthesizer.settings(), Render, &sequencer);
        if (!output->driver_) {
            return nullptr;
        }
        int periodSize = kBlockFrames;
        fluid_settings_getint(synthesizer.settings(), "audio.period-size", &periodSize);
        output->leadFrames_ = periodSize;
        return output;
    }
    ~CallbackDriverOutput() override {
        if (driver_) {
            delete_fluid_audio_driver(driver_);
        }
    }
    std::int64_t leadFrames() const override { return leadFrames_; }

private:
    CallbackDriverOutput() = default;

    static int Render(void* data, int len, int, float*[], int nout, float* out[]) {
        auto* sequencer = static_cast<Sequencer*>(data);
        if (nout < 2 || len < 0) {
            return FLUID_FAILED;
        }
        sequencer->render(out[0], out[1], static_cast<std::size_t>(len));
        return FLUID_OK;
    }

    fluid_audio_driver_t* driver_ = nullptr;
    std::int64_t leadFrames_ = kBlockFrames;
};

// FluidSynth's sequencer, run by the synthesizer's sample count, calls back before each block;
// the callback moves our sequencer to that moment and asks to be called again one tick later.
class Sdl2Output final : public AudioOutput {
public:
    static std::unique_ptr<AudioOutput> Start(Synthesizer& synthesizer, Sequencer& sequencer) {
        std::unique_ptr<Sdl2Output> output(new Sdl2Output(sequencer));
        // FluidSynth leaves starting SDL's audio to the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // SIGTERM and SIGINT are the program's
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "tunelet: SDL audio: %s\n", SDL_GetError());
            return nullptr;
        }
        output->sdlAudioStarted_ = true;
        output->fluidSequencer_ = new_fluid_sequencer2(0);
        if (!output->fluidSequencer_ ||
            fluid_sequencer_register_fluidsynth(output->fluidSequencer_, synthesizer.synth()) ==
                FLUID_FAILED) {
            return nullptr;
        }
        output->clientId_ =
            fluid_sequencer_register_client(output->fluidSequencer_, "tunelet", Tick, output.get());
        output->timer_ = new_fluid_event();
        fluid_event_set_source(output->timer_, -1);
        fluid_event_set_dest(output->timer_, output->clientId_);
        fluid_event_timer(output->timer_, nullptr);
        fluid_sequencer_send_at(output->fluidSequencer_, output->timer_, 1, 0);
        output->driver_ = new_fluid_audio_driver(synthesizer.settings(), synthesizer.synth());
        if (!output->driver_) {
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
    explicit Sdl2Output(Sequencer& sequencer) : sequencer_(sequencer) {}

    static void Tick(unsigned int time, fluid_event_t*, fluid_sequencer_t* fluidSequencer,
                     void* data) {
        auto* self = static_cast<Sdl2Output*>(data);
        const double scale = fluid_sequencer_get_time_scale(fluidSequencer);
        self->sequencer_.runUpTo(std::llround(time / scale * self->sequencer_.sampleRate()));
        fluid_sequencer_send_at(fluidSequencer, self->timer_, 1, 0);
    }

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

    static std::unique_ptr<AudioOutput> Start(const std::string& path, Sequencer& sequencer) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            std::fprintf(stderr, "tunelet: can't write the audio file %s\n", path.c_str());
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
                                         Synthesizer& synthesizer, Sequencer& sequencer) {
    if (driver == "file") {
        return WaveFileOutput::Start(options.wavePath.empty() ? "tunelet.wav" : options.wavePath,
                                     sequencer);
    }
    if (fluid_settings_setstr(synthesizer.settings(), "audio.driver", driver.c_str()) != FLUID_OK) {
        std::fprintf(stderr, "tunelet: unknown audio driver %s\n", driver.c_str());
        return nullptr;
    }
    if (driver == "sdl2") {
        return Sdl2Output::Start(synthesizer, sequencer);
    }
    return CallbackDriverOutput::Start(synthesizer, sequencer);
}

// ALSA writes its own complaints to standard error; FluidSynth's one line says enough.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

std::vector<std::string> DefaultAudioDrivers() {
    return {"pulseaudio", "alsa", "sdl2"};
}

std::unique_ptr<AudioOutput> StartAudioOutput(const OutputOptions& options,
                                              Synthesizer& synthesizer, Sequencer& sequencer) {
    snd_lib_error_set_handler(ignoreAlsaError);
    const std::vector<std::string> drivers =
        options.driver.empty() ? DefaultAudioDrivers() : std::vector{options.driver};
    for (const std::string& driver : drivers) {
        if (auto output = startDriver(driver, options, synthesizer, sequencer)) {
            return output;
        }
    }
    std::fprintf(stderr, "tunelet: no audio output could be started\n");
    return nullptr;
}

} // namespace tunelet::engine
