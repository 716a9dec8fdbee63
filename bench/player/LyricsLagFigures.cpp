// How far the lyrics window's light trails the sound: a song of wood-block strikes, each with a
// syllable at the same tick (a tempo change halfway), plays through our libpulse output to a
// private PulseAudio server's null sink. A recorder reads the sink's monitor and dates each
// strike's onset; the window, on the offscreen platform, is watched every millisecond for the
// moment each syllable lights. Prints one line of JSON: the lag's median and worst, in ms.
//
// usage: lyrics_lag_figures [SOUNDFONT]   (needs Debian's pulseaudio)

#include "engine/FluidEngine.h"
#include "playback/MidiPlayback.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/MidiBuilder.h"
#include "tests/engine/PrivatePulseServer.h"
#include "texts/InterfaceTexts.h"
#include "windows/LyricsWindow.h"
#include "windows/SungLineLabel.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tunelet;
using Clock = std::chrono::steady_clock;

constexpr int kStrikes = 60;
// The figures come over the whole song and without its first second, where the start of the
// stream would show.
constexpr int kSettledAfterMs = 1000;
constexpr int kRate = 44100;
constexpr std::uint16_t kDivision = 480;
// A strike rises to 0.4 within a millisecond over a tail that stays below 0.1: a sample above
// the onset level after 20 ms below the quiet level is a strike's onset.
constexpr int kQuietFrames = kRate * 20 / 1000;
constexpr float kQuietLevel = 0.1f;
constexpr float kOnsetLevel = 0.2f;
constexpr pa_usec_t kCaughtUpLatency = 20'000;

// A strike every 270 ticks: 281 ms at 120 beats per minute, then 225 ms at 150.
tunelet::testing::Bytes StrikeSong() {
    tunelet::testing::TrackBuilder track = tunelet::testing::DrySetup(9);
    track.tempo(0, 500'000);
    for (int i = 0; i < kStrikes; ++i) {
        const std::uint32_t gap = i == 0 ? kDivision : kDivision / 2;
        if (i == kStrikes / 2) {
            track.tempo(gap, 400'000);
            track.text(0, 0x05, "x ");
        } else {
            track.text(gap, 0x05, "x ");
        }
        track.note(0, 9, 76, 127).note(30, 9, 76, 0);
        if (i % 8 == 7) {
            track.text(0, 0x05, "\r");
        }
    }
    return tunelet::testing::Smf(0, kDivision, {track.end(kDivision * 4)});
}

// Dates every onset the monitor hears, from the record stream's own latency.
class OnsetRecorder {
public:
    explicit OnsetRecorder(const std::string& socket) {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, 1};
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = kRate / 1000 * 4 * 2; // 2 ms
        int error = 0;
        simple_ = pa_simple_new(("unix:" + socket).c_str(), "lyrics-lag", PA_STREAM_RECORD,
                                "null.monitor", "monitor", &format, nullptr, &attributes, &error);
    }
    ~OnsetRecorder() {
        stop();
        if (simple_) {
            pa_simple_free(simple_);
        }
    }
    bool valid() const { return simple_ != nullptr; }
    // Whether what the monitor queued before the reading began has been read. Until then the
    // reads come in a burst and the latency they are dated from, updated only now and then, is
    // stale: onsets read in that burst would be dated hundreds of ms early.
    bool caughtUp() const { return caughtUp_; }
    void start() {
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        running_ = false;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    std::vector<Clock::time_point> onsets() {
        const std::lock_guard lock(mutex_);
        return onsets_;
    }

private:
    void run() {
        std::vector<float> piece(kRate / 1000 * 2);
        int quiet = kQuietFrames;
        bool armed = true; // quiet long enough: the next rise is a strike's
        while (running_) {
            int error = 0;
            if (pa_simple_read(simple_, piece.data(), piece.size() * sizeof(float), &error) < 0) {
                return;
            }
            const Clock::time_point read = Clock::now();
            const pa_usec_t latency = pa_simple_get_latency(simple_, &error);
            const Clock::time_point lastFrame = read - std::chrono::microseconds(latency);
            caughtUp_ = caughtUp_ || latency < kCaughtUpLatency;
            for (std::size_t i = 0; i < piece.size(); ++i) {
                const float level = std::abs(piece[i]);
                armed = armed || quiet >= kQuietFrames;
                if (level > kOnsetLevel && armed) {
                    armed = false;
                    const auto before = std::chrono::microseconds(
                        static_cast<long long>((piece.size() - 1 - i) * 1'000'000.0 / kRate));
                    const std::lock_guard lock(mutex_);
                    onsets_.push_back(lastFrame - before);
                }
                quiet = level < kQuietLevel ? quiet + 1 : 0;
            }
        }
    }

    pa_simple* simple_ = nullptr;
    std::atomic<bool> running_{true};
    std::atomic<bool> caughtUp_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Clock::time_point> onsets_;
};

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The median and the worst (farthest from 0) of the lags, and how many there were.
std::string Figures(const char* name, std::vector<double> lags) {
    if (lags.empty()) {
        return "\"" + std::string(name) + "_count\":0";
    }
    const double worst = *std::max_element(
        lags.begin(), lags.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    std::sort(lags.begin(), lags.end());
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  "\"%s_count\":%zu,\"%s_median_ms\":%.2f,\"%s_worst_ms\":%.2f", name, lags.size(),
                  name, lags[lags.size() / 2], name, worst);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("TUNELET_AUDIO_DRIVER", "pulseaudio", 1);
    tunelet::testing::PrivatePulseServer server;
    if (const std::string problem = server.start(); !problem.empty()) {
        std::fprintf(stderr, "lyrics_lag_figures: %s\n", problem.c_str());
        return 1;
    }
    QApplication application(argc, argv);
    engine::EngineSettings settings = engine::EngineSettings::FromEnvironment();
    if (argc > 1) {
        settings.soundFont = argv[1];
    }
    const std::unique_ptr<IEngineFactory> engine = engine::CreateEngineFactory(settings);
    MidiPlayback playback(*engine);
    if (playback.init()) {
        std::fprintf(stderr, "lyrics_lag_figures: the engine did not start\n");
        return 1;
    }
    tunelet::testing::TemporaryFolder folder;
    const std::string path = (folder / "strikes.mid").string();
    tunelet::testing::WriteBytes(folder / "strikes.mid", StrikeSong());
    if (playback.load(QString::fromStdString(path))) {
        std::fprintf(stderr, "lyrics_lag_figures: the song did not load\n");
        return 1;
    }
    OnsetRecorder recorder(server.socket());
    if (!recorder.valid()) {
        std::fprintf(stderr, "lyrics_lag_figures: no monitor to record\n");
        return 1;
    }
    InterfaceTexts texts;
    texts.select(kLangEnglish);
    LyricsWindow window(texts, [&playback] { return playback.playTime(); }, nullptr, {});
    window.show();

    const auto shown = [&window] {
        return window.currentLine().sung() + QLatin1Char('|') + window.currentLine().rest();
    };
    std::vector<Clock::time_point> lights;
    QString lastShown;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (const QString now = shown(); now != lastShown) {
            lights.push_back(Clock::now());
            lastShown = now;
        }
    });
    recorder.start();
    const Clock::time_point readingFor = Clock::now() + std::chrono::seconds{10};
    while (!recorder.caughtUp() && Clock::now() < readingFor) {
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    if (!recorder.caughtUp()) {
        std::fprintf(stderr, "lyrics_lag_figures: the monitor's reading never caught up\n");
        return 1;
    }
    playback.play();
    window.follow(playback.lyrics(), playback.state());
    lastShown = shown();
    watch.start(1);
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(playback.duration()) +
                           std::chrono::seconds{3},
                       &application, &QApplication::quit);
    application.exec();
    recorder.stop();

    // Each strike sounds with one syllable: the n-th onset is the n-th light's.
    const std::vector<Clock::time_point> onsets = recorder.onsets();
    if (onsets.empty() || onsets.size() != lights.size()) {
        std::fprintf(stderr, "lyrics_lag_figures: %zu onsets for %zu lights\n", onsets.size(),
                     lights.size());
        return 1;
    }
    std::vector<double> all;
    std::vector<double> settled;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const double lag = Milliseconds(lights[i] - onsets[i]);
        all.push_back(lag);
        if (Milliseconds(onsets[i] - onsets[0]) >= kSettledAfterMs) {
            settled.push_back(lag);
        }
    }
    std::printf("{\"syllables\":%zu,%s,\"settled_after_ms\":%d,%s,\"goal_ms\":20}\n", all.size(),
                Figures("all", all).c_str(), kSettledAfterMs, Figures("settled", settled).c_str());
    return 0;
}
