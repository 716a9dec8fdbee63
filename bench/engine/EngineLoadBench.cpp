// Loading a typical MIDI file into a segment and downloading its instruments.

#include "engine/FluidEngine.h"
#include "engine/Loader.h"
#include "engine/Performance.h"
#include "engine/Segment.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

using namespace tunelet;

// TUNELET_BENCH_MIDI names the typical file to measure (a song of a dozen instruments, say);
// without it, the outside suite's file that uses every General MIDI program, the worst case.
std::string typicalFile() {
    const char* named = std::getenv("TUNELET_BENCH_MIDI");
    return named ? named : std::string(TUNELET_TEST_MIDI_DIR) + "/test-all-gm-sounds.mid";
}

const std::string kTypicalFile = typicalFile();

void BM_LoadAndDownload(benchmark::State& state) {
    engine::OfflineEngineFactory factory({});
    auto performance = factory.createPerformance();
    engine::Loader loader;
    for (auto _ : state) {
        std::shared_ptr<ISegment> segment;
        if (loader.getObject(kTypicalFile, segment) == EngineResult::Failed) {
            state.SkipWithError("the file did not load");
            break;
        }
        segment->download(*performance);
        segment->unload(*performance);
    }
}
BENCHMARK(BM_LoadAndDownload)->Unit(benchmark::kMillisecond);

void BM_FirstLoadAndDownloadOfAFreshEngine(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        engine::OfflineEngineFactory factory({});
        auto performance = factory.createPerformance();
        engine::Loader loader;
        state.ResumeTiming();
        std::shared_ptr<ISegment> segment;
        if (loader.getObject(kTypicalFile, segment) == EngineResult::Failed) {
            state.SkipWithError("the file did not load");
            break;
        }
        segment->download(*performance);
        state.PauseTiming();
        segment->unload(*performance);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoadAndDownloadOfAFreshEngine)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
