#include "engine/AudioOutput.h"

#include "engine/AlsaOutput.h"
#include "engine/DeviceClock.h"
#include "engine/PulseOutput.h"
#include "engine/WaveFile.h"
#include "program/StandardError.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <algorithm>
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
#include <optional>
#include <thread>
#include <unistd.h>

namespace tunelet::engine {
namespace {

// Each render call covers one period and wakes the program once: long periods cost little. A
// pause falls silent after the period under way and the device's buffer, within 50 ms: OSS
// buffers all of the periods.
struct Periods {
    int frames;
    int count;
};

constexpr Periods kPeriods{512, 3};

// Where the sound may stop, set by the interface thread and read by the audio thread without
// a lock.
class SoundLimit {
public:
    void set(std::int64_t frame, std::uint64_t post) {
        frame_.store(frame, std::memory_order_relaxed);
        post_.store(post, std::memory_order_relaxed);
    }
    bool passed(const Sequencer& sequencer) const {
        return sequencer.clock().frames >= frame_.load(std::memory_order_relaxed) &&
               sequencer.appliedCount() >= post_.load(std::memory_order_relaxed);
    }

private:
    std::atomic<std::int64_t> frame_{0};
    std::atomic<std::uint64_t> post_{0};
};

// While nothing sounds the render call waits, so the device underruns on silence and the
// program sleeps; the next command wakes it, and the device starts again from silence. JACK's
// gets silence instead.
class CallbackDriverOutput final : public AudioOutput {
public:
    static std::unique_ptr<AudioOutput> Start(const std::string& driver, Synthesizer& synthesizer,
                                              Sequencer& sequencer, std::string& failure) {
        std::unique_ptr<CallbackDriverOutput> output(new CallbackDriverOutput(sequencer));
        // ALSA and OSS buffer all the periods asked for; JACK takes each of its own periods as
        // it comes and tells its latency to its graph, not to the driver's callback. JACK's
        // callback must never wait: the whole graph would miss its periods.
        output->bufferPeriods_ = driver == "jack" ? 0 : kPeriods.count;
        output->mayRest_ = driver != "jack";
        fluid_settings_setint(synthesizer.settings(), "audio.period-size", kPeriods.frames);
        fluid_settings_setint(synthesizer.settings(), "audio.periods", kPeriods.count);
        FluidSynthErrorCapture errors;
        output->driver_ = new_fluid_audio_driver2(synthesizer.settings(), Render, output.get());
        if (!output->driver_) {
            failure = errors.text().empty() ? "it did not start" : errors.text();
            return nullptr;
        }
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
    std::int64_t leadFrames() const override {
        return clock_.leadFrames(periodFrames_.load(std::memory_order_relaxed));
    }
    std::int64_t silenceAfterStopFrames() const override { return kBufferFrames; }
    void soundUntil(std::int64_t frame, std::uint64_t post) override {
        {
            std::lock_guard lock(mutex_);
            limit_.set(frame, post);
        }
        wake_.notify_one();
    }
    std::int64_t heardFrames(std::int64_t renderedFrames) const override {
        return clock_.heard(renderedFrames, DeviceClock::Clock::now());
    }

private:
    explicit CallbackDriverOutput(Sequencer& sequencer)
        : sequencer_(sequencer), clock_(sequencer.sampleRate(), kBufferFrames) {}

    // The driver's buffer as asked for: it tells neither what it got nor its delay.
    static constexpr std::int64_t kBufferFrames = std::int64_t{kPeriods.frames} * kPeriods.count;

    static int Render(void* data, int len, int, float*[], int nout, float* out[]) {
        auto* self = static_cast<CallbackDriverOutput*>(data);
        if (nout < 2 || len < 0) {
            return FLUID_FAILED;
        }
        const auto entered = DeviceClock::Clock::now();
        if (!self->mayRest_ && self->limit_.passed(self->sequencer_)) {
            std::fill_n(out[0], len, 0.0f);
            std::fill_n(out[1], len, 0.0f);
            return FLUID_OK;
        }
        const bool rested = self->restWhileSilent();
        self->periodFrames_.store(len, std::memory_order_relaxed);
        self->clock_.setBufferFrames(std::int64_t{self->bufferPeriods_} * len);
        self->clock_.callBegins(self->sequencer_.clock().frames, entered, DeviceClock::Clock::now(),
                                rested);
        self->sequencer_.render(out[0], out[1], static_cast<std::size_t>(len));
        self->clock_.callEnds(DeviceClock::Clock::now());
        return FLUID_OK;
    }

    // The lock is taken only on the way to rest, never while sound is rendered. True when it
    // rested.
    bool restWhileSilent() {
        if (!limit_.passed(sequencer_)) {
            return false;
        }
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !limit_.passed(sequencer_); });
        return true;
    }

    Sequencer& sequencer_;
    fluid_audio_driver_t* driver_ = nullptr;
    int bufferPeriods_ = kPeriods.count;
    bool mayRest_ = true; // while nothing sounds, the call waits instead of giving silence
    std::atomic<int> periodFrames_{kPeriods.frames}; // the length of the driver's calls
    DeviceClock clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool closing_ = false; // guarded by mutex_
    SoundLimit limit_;
};

// SDL's audio device calls for each period, and the sequencer renders it as for every other
// output, the limiter included. While nothing sounds SDL gets silence without rendering.
class Sdl2Output final : public AudioOutput {
public:
    // SDL's drivers have the server hold about one period, which a seek can't drop: the period
    // of the other outputs keeps it short.
    static constexpr int kPeriodFrames = kPeriods.frames;

    // SDL keeps data for the thread that starts it (its error text), which a thread of its own
    // that ends would leak: the thread is left with none.
    static std::unique_ptr<AudioOutput> Start(Sequencer& sequencer, std::string& failure) {
        auto output = open(sequencer, failure);
        SDL_TLSCleanup();
        return output;
    }
    ~Sdl2Output() override {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::int64_t leadFrames() const override { return clock_->leadFrames(kPeriodFrames); }
    std::int64_t silenceAfterStopFrames() const override { return 3 * kPeriodFrames; }
    void soundUntil(std::int64_t frame, std::uint64_t post) override { limit_.set(frame, post); }
    std::int64_t heardFrames(std::int64_t renderedFrames) const override {
        return clock_->heard(renderedFrames, DeviceClock::Clock::now());
    }

private:
    explicit Sdl2Output(Sequencer& sequencer) : sequencer_(sequencer) {}

    static std::unique_ptr<AudioOutput> open(Sequencer& sequencer, std::string& failure) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // SIGTERM and SIGINT are the program's
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = std::string("SDL audio: ") + SDL_GetError();
            return nullptr;
        }
        std::unique_ptr<Sdl2Output> output(new Sdl2Output(sequencer));
        SDL_AudioSpec wanted{};
        wanted.freq = sequencer.sampleRate();
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 2;
        wanted.samples = kPeriodFrames;
        wanted.callback = Fill;
        wanted.userdata = output.get();
        SDL_AudioSpec obtained{};
        output->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (output->device_ == 0) {
            failure = std::string("SDL audio: ") + SDL_GetError();
            return nullptr;
        }
        output->left_.resize(obtained.samples);
        output->right_.resize(obtained.samples);
        // SDL's drivers ask the server to hold one period, and SDL tells no delay.
        output->clock_.emplace(sequencer.sampleRate(), obtained.samples);
        SDL_PauseAudioDevice(output->device_, 0);
        return output;
    }

    static void Fill(void* data, Uint8* stream, int bytes) {
        auto* self = static_cast<Sdl2Output*>(data);
        auto* out = reinterpret_cast<float*>(stream);
        const auto frames =
            std::min(static_cast<std::size_t>(bytes) / (2 * sizeof(float)), self->left_.size());
        // Silence fills the device too, ahead of the sound that comes after it.
        const auto now = DeviceClock::Clock::now();
        self->clock_->callBegins(self->sequencer_.clock().frames, now, now, false);
        if (self->limit_.passed(self->sequencer_)) {
            std::fill(out, out + 2 * frames, 0.0f);
            self->clock_->callEnds(DeviceClock::Clock::now());
            return;
        }
        self->sequencer_.render(self->left_.data(), self->right_.data(), frames);
        self->clock_->callEnds(DeviceClock::Clock::now());
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = self->left_[i];
            out[2 * i + 1] = self->right_[i];
        }
    }

    Sequencer& sequencer_;
    SDL_AudioDeviceID device_ = 0;
    SoundLimit limit_;
    std::optional<DeviceClock> clock_; // made before the device calls
    std::vector<float> left_;          // the audio thread's
    std::vector<float> right_;         // the audio thread's
};

// Renders a period at a time and waits until the wall clock has caught up with it, so that the
// file fills at the pace a sound card would take the audio.
class WaveFileOutput final : public AudioOutput {
public:
    static constexpr int kPeriodFrames = 512;

    static std::unique_ptr<AudioOutput> Start(const std::string& path, int seconds,
                                              Sequencer& sequencer, std::string& failure) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            failure = "can't write the audio file " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        WriteWaveHeader(file, sequencer.sampleRate(), 0);
        const auto limit = static_cast<std::uint64_t>(seconds) * sequencer.sampleRate() * 4;
        return std::unique_ptr<AudioOutput>(new WaveFileOutput(file, limit, sequencer));
    }
    ~WaveFileOutput() override {
        running_.store(false);
        thread_.join();
        refreshHeader();
        std::fclose(file_);
    }
    std::int64_t leadFrames() const override { return clock_.leadFrames(kPeriodFrames); }
    std::int64_t silenceAfterStopFrames() const override { return 3 * kPeriodFrames; }
    // The file is heard as a sound card would take it: each period as it is written, at its time.
    std::int64_t heardFrames(std::int64_t renderedFrames) const override {
        return clock_.heard(renderedFrames, DeviceClock::Clock::now());
    }

private:
    WaveFileOutput(std::FILE* file, std::uint64_t limitBytes, Sequencer& sequencer)
        : file_(file), limitBytes_(limitBytes), sequencer_(sequencer),
          clock_(sequencer.sampleRate(), 0), thread_([this] { run(); }) {}

    void run() {
        std::vector<float> left(kPeriodFrames);
        std::vector<float> right(kPeriodFrames);
        const auto begin = std::chrono::steady_clock::now();
        std::int64_t frames = 0;
        while (running_.load()) {
            const auto now = std::chrono::steady_clock::now();
            clock_.callBegins(frames, now, now, false);
            sequencer_.render(left.data(), right.data(), kPeriodFrames);
            clock_.callEnds(std::chrono::steady_clock::now());
            if (limitBytes_ > 0 && dataBytes_ + kPeriodFrames * 4 > limitBytes_) {
                startOver();
            }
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

    // A bounded file holds the latest stretch of sound: once full, it is emptied and goes on.
    void startOver() {
        std::fflush(file_);
        static_cast<void>(::ftruncate(::fileno(file_), kWaveHeaderBytes));
        dataBytes_ = 0;
        refreshHeader();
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
    const std::uint64_t limitBytes_; // 0: no bound
    Sequencer& sequencer_;
    std::atomic<bool> running_{true};
    std::uint64_t dataBytes_ = 0; // the thread's own until it has been joined
    DeviceClock clock_;
    std::thread thread_;
};

std::unique_ptr<AudioOutput> startDriver(const std::string& driver, const OutputOptions& options,
                                         Synthesizer& synthesizer, Sequencer& sequencer,
                                         std::string& failure) {
    if (driver == "file") {
        return WaveFileOutput::Start(options.wavePath.empty() ? "tunelet.wav" : options.wavePath,
                                     options.waveSeconds, sequencer, failure);
    }
    if (driver == "pulseaudio") {
        return PulseOutput::Start(sequencer, failure);
    }
    if (driver == "alsa") {
        return AlsaOutput::Start("default", sequencer, failure);
    }
    if (driver == "sdl2") {
        return Sdl2Output::Start(sequencer, failure);
    }
    if (fluid_settings_setstr(synthesizer.settings(), "audio.driver", driver.c_str()) != FLUID_OK) {
        failure = "FluidSynth has no such driver";
        return nullptr;
    }
    return CallbackDriverOutput::Start(driver, synthesizer, sequencer, failure);
}

// ALSA writes its own complaints to standard error; FluidSynth's one line says enough.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

std::vector<std::string> DefaultAudioDrivers() {
    return {"pulseaudio", "alsa", "sdl2"};
}

void OutputAttempts::begin(const std::string& driver) {
    const std::lock_guard lock(mutex_);
    underWay_ = driver;
}

void OutputAttempts::fail(const std::string& reason) {
    const std::lock_guard lock(mutex_);
    failed_ += "Audio driver " + underWay_ + ": " + reason + "\n";
    underWay_.clear();
}

void OutputAttempts::succeed() {
    const std::lock_guard lock(mutex_);
    failed_.clear();
    underWay_.clear();
}

std::string OutputAttempts::text() const {
    const std::lock_guard lock(mutex_);
    return underWay_.empty() ? failed_
                             : failed_ + "Audio driver " + underWay_ + ": not started yet\n";
}

std::unique_ptr<AudioOutput> StartAudioOutput(const OutputOptions& options,
                                              Synthesizer& synthesizer, Sequencer& sequencer,
                                              OutputAttempts& attempts) {
    snd_lib_error_set_handler(ignoreAlsaError);
    const std::vector<std::string> drivers =
        options.driver.empty() ? DefaultAudioDrivers() : std::vector{options.driver};
    for (const std::string& driver : drivers) {
        std::string reason;
        attempts.begin(driver);
        if (auto output = startDriver(driver, options, synthesizer, sequencer, reason)) {
            attempts.succeed();
            return output;
        }
        attempts.fail(reason);
    }
    SayOnStandardError("no audio output could be started\n" + attempts.text());
    return nullptr;
}

} // namespace tunelet::engine
