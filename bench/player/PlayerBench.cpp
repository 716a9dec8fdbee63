// What the player spends on its own work: one track load (the silence between two tracks at the
// end-of-track advance, beyond the polling) and one status tick while music plays, with the
// windows following.

#include "engine/FluidEngine.h"
#include "engine/Performance.h"
#include "player/MainConfig.h"
#include "player/MainWindow.h"
#include "player/PlayerSession.h"
#include "player/ProgramWindows.h"
#include "texts/MessageBoxes.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace tunelet {
namespace {

class SilentBoxes final : public MessageBoxPresenter {
public:
    void present(MessageBoxKind, const QString&, const QString& text, const QString&,
                 std::function<void()>) override {
        qFatal("unexpected message box: %s", qUtf8Printable(text));
    }
};

// The program's windows over the offline engine, with settings and temporary files kept apart.
class Player {
public:
    Player() {
        qputenv("TMPDIR", QFile::encodeName(folder_.path()));
        const ProgramSettings defaults{
            folder_.filePath(QStringLiteral("tunelet.ini")), {}, {}, {}, {}, {}};
        windows_ = std::make_unique<ProgramWindows>(engine_, boxes_, defaults, QStringList{});
        windows_->session().start({});
    }

    engine::Performance& performance() { return *engine_.performance(); }
    PlayerSession& session() { return windows_->session(); }
    MainWindow& window() { return windows_->mainWindow(); }

private:
    QTemporaryDir folder_;
    SilentBoxes boxes_;
    engine::OfflineEngineFactory engine_{engine::OfflineSettings{}};
    std::unique_ptr<ProgramWindows> windows_;
};

const QString kDemoSong = QStringLiteral(TUNELET_SOURCE_DIR "/app/demo/tunelet-demo.mid");
const QString kSuiteSong = QStringLiteral(TUNELET_TEST_MIDI_DIR "/test-multichannel-chords-3.mid");

void BM_LoadTrack(benchmark::State& state, const QString& path) {
    Player player;
    for (auto _ : state) {
        player.session().insertTracks({path}, PlayRule::Load);
    }
    if (player.session().state() != PlaybackState::Stopped) {
        state.SkipWithError("the track did not load");
    }
}
BENCHMARK_CAPTURE(BM_LoadTrack, demo_song, kDemoSong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadTrack, suite_file, kSuiteSong)->Unit(benchmark::kMillisecond);

void BM_StatusTickWhilePlaying(benchmark::State& state) {
    Player player;
    player.session().insertTracks({kDemoSong}, PlayRule::Load);
    player.session().play();
    constexpr int kFramesPerTick = 4851; // 110 ms at 44.1 kHz
    for (auto _ : state) {
        state.PauseTiming();
        player.performance().render(kFramesPerTick);
        state.ResumeTiming();
        player.session().statusTick();
    }
}
// Each tick renders its 110 ms of music first, untimed; a fixed count keeps the run short.
BENCHMARK(BM_StatusTickWhilePlaying)->Unit(benchmark::kMicrosecond)->Iterations(400);

} // namespace
} // namespace tunelet

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
