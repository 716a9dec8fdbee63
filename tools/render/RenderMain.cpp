// tunelet-render: reads a MIDI file through the engine and renders it offline into a WAV file,
// printing one JSON line of figures. With --info it only reads the file.

#include "engine/FluidEngine.h"
#include "engine/Loader.h"
#include "engine/MidiFile.h"
#include "engine/Performance.h"
#include "engine/Segment.h"
#include "engine/Song.h"
#include "engine/WaveFile.h"
#include "support/RegularFile.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tunelet;
using namespace tunelet::engine;

struct Arguments {
    bool infoOnly = false;
    std::string input;
    std::string output;
    std::string soundFont;
    int sampleRate = kDefaultSampleRate;
};

constexpr const char* kUsage = "usage: tunelet-render FILE OUT.wav [--soundfont SF2] [--rate HZ]\n"
                               "       tunelet-render --info FILE\n";

std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--info") {
            arguments.infoOnly = true;
        } else if (arg == "--soundfont" && i + 1 < argc) {
            arguments.soundFont = argv[++i];
        } else if (arg == "--rate" && i + 1 < argc) {
            char* end = nullptr;
            const long rate = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || rate < 8000 || rate > 192000) {
                return std::nullopt;
            }
            arguments.sampleRate = static_cast<int>(rate);
        } else if (!arg.empty() && arg[0] == '-') {
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != (arguments.infoOnly ? 1u : 2u)) {
        return std::nullopt;
    }
    arguments.input = positional[0];
    if (!arguments.infoOnly) {
        arguments.output = positional[1];
    }
    return arguments;
}

const char* resultName(EngineResult result) {
    switch (result) {
    case EngineResult::Ok:
        return "ok";
    case EngineResult::PartialLoad:
        return "partial";
    case EngineResult::Failed:
        break;
    }
    return "failed";
}

void printFigures(EngineResult result, const Song* song, const std::string& renderFigures) {
    const SongStats stats = song ? song->stats() : SongStats{};
    std::printf("{\"result\":\"%s\",\"music_length\":%d,\"duration_s\":%.6f,\"tracks\":%zu,"
                "\"events\":%zu,\"notes\":%zu%s}\n",
                resultName(result), song ? song->length() : 0, song ? song->durationSeconds() : 0.0,
                stats.tracks, stats.events, stats.notes, renderFigures.c_str());
}

// Renders the song and one second of tail, so the last notes can fade.
std::optional<std::string> render(const Arguments& arguments, Segment& segment) {
    OfflineEngineFactory factory({arguments.soundFont, arguments.sampleRate});
    auto performance = factory.createPerformance();
    if (!performance) {
        return std::nullopt;
    }
    std::FILE* file = std::fopen(arguments.output.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "tunelet-render: can't write %s\n", arguments.output.c_str());
        return std::nullopt;
    }
    Performance& offline = *factory.performance();
    const int rate = offline.sampleRate();
    const auto frames =
        static_cast<std::int64_t>(std::ceil((segment.song()->durationSeconds() + 1.0) * rate));
    WriteWaveHeader(file, rate, 0);

    const auto begin = std::chrono::steady_clock::now();
    segment.download(offline);
    offline.playSegment(segment);
    constexpr std::int64_t kChunk = 16384;
    std::vector<float> left(kChunk);
    std::vector<float> right(kChunk);
    bool written = true;
    for (std::int64_t done = 0; done < frames; done += kChunk) {
        const auto count = static_cast<std::size_t>(std::min(kChunk, frames - done));
        offline.render(count, {left.data(), count}, {right.data(), count});
        written = WriteWaveFrames(file, {left.data(), count}, {right.data(), count}) && written;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::fseek(file, 0, SEEK_SET);
    WriteWaveHeader(file, rate, static_cast<std::uint32_t>(frames * 4));
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "tunelet-render: can't write %s\n", arguments.output.c_str());
        return std::nullopt;
    }
    segment.unload(offline);
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  ",\"frames\":%lld,\"render_wall_s\":%.6f,\"realtime_factor\":%.3f",
                  static_cast<long long>(frames), wall,
                  wall > 0 ? static_cast<double>(frames) / rate / wall : 0.0);
    return std::string(figures);
}

} // namespace

int main(int argc, char** argv) {
    tunelet::IgnoreFileSizeSignal();
    const auto arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Loader loader;
    std::shared_ptr<ISegment> loaded;
    const EngineResult result = loader.getObject(arguments->input, loaded);
    auto* segment = dynamic_cast<Segment*>(loaded.get());
    if (result == EngineResult::Failed || !segment) {
        printFigures(EngineResult::Failed, nullptr, "");
        return 1;
    }
    if (arguments->infoOnly) {
        printFigures(result, segment->song().get(), "");
        return 0;
    }
    const auto figures = render(*arguments, *segment);
    if (!figures) {
        printFigures(EngineResult::Failed, segment->song().get(), "");
        return 1;
    }
    printFigures(result, segment->song().get(), *figures);
    return 0;
}
