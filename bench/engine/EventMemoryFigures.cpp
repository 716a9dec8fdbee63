// Prints the peak memory of loading the file that costs the most per byte: 16 MB of two-byte
// running-status events (8.4 million of them), read as `tunelet-render --info` reads it and
// loaded as the player loads it, each in a process of its own, with the bytes each event costs
// at the peak. The goal is at most 32. usage: engine_memory_figures [FILE.mid]

#include "engine/FluidEngine.h"
#include "engine/Loader.h"
#include "engine/MidiFile.h"
#include "engine/Performance.h"
#include "engine/Segment.h"
#include "engine/Song.h"
#include "tests/engine/MidiBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tunelet;
using namespace tunelet::engine;

constexpr double kGoalBytesPerEvent = 32;

// Program changes, all but the first by running status, each after a delta of 0.
testing::Bytes worstFile() {
    testing::Bytes track{0x00, 0xC0, 0x05};
    const std::size_t events = (kMaxMidiFileBytes - 14 - 8 - 3 - 4) / 2;
    track.reserve(track.size() + 2 * events + 4);
    for (std::size_t i = 0; i < events; ++i) {
        track.insert(track.end(), {0x00, 0x05});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    testing::Bytes file = testing::Header(0, 1, 96);
    testing::appendChunk(file, "MTrk", track, static_cast<std::uint32_t>(track.size()));
    return file;
}

// A figure of /proc/self/status, in bytes: VmRSS now, VmHWM the peak so far.
double statusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::atof(line.c_str() + std::string(key).size() + 1) * 1024.0;
        }
    }
    return 0;
}

void report(const char* what, double startBytes, std::size_t events) {
    const double peak = statusBytes("VmHWM");
    const double perEvent = (peak - startBytes) / static_cast<double>(events);
    std::printf("%-28s peak %7.1f MB, %5.1f MB at the start, %5.1f bytes per event (%s)\n", what,
                peak / 1e6, startBytes / 1e6, perEvent,
                perEvent <= kGoalBytesPerEvent ? "goal met" : "over the goal");
}

// The reader and the song, as --info has them.
void readAsInfo(const std::string& path) {
    const double start = statusBytes("VmRSS");
    const ReadResult read = ReadMidiFile(path);
    const Song song(read.file);
    report("read as --info reads it:", start, song.stats().events);
}

// The loader, the instruments downloaded and a first block rendered, as the player has them.
void loadAsPlayer(const std::string& path) {
    OfflineEngineFactory factory({});
    auto performance = factory.createPerformance();
    if (!performance) {
        std::puts("no SoundFont loads: the player's load is not measured");
        return;
    }
    const double start = statusBytes("VmRSS");
    Loader loader;
    std::shared_ptr<ISegment> segment;
    const bool read = loader.getObject(path, segment) != EngineResult::Failed;
    auto* ours = read ? dynamic_cast<Segment*>(segment.get()) : nullptr;
    if (!ours) {
        std::puts("the file did not load");
        return;
    }
    segment->download(*performance);
    performance->playSegment(*segment);
    std::vector<float> left(4096);
    std::vector<float> right(4096);
    factory.performance()->render(left.size(), left, right);
    report("loaded as the player loads:", start, ours->song()->stats().events);
}

void inChildProcess(void (*measure)(const std::string&), const std::string& path) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        measure(path);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char** argv) {
    std::string path;
    if (argc > 1) {
        path = argv[1];
    } else {
        char folder[] = "/tmp/tunelet-memory-XXXXXX";
        if (!mkdtemp(folder)) {
            std::perror("mkdtemp");
            return 1;
        }
        path = std::string(folder) + "/worst.mid";
        const testing::Bytes bytes = worstFile();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::printf("%s\n", path.c_str());
    inChildProcess(readAsInfo, path);
    inChildProcess(loadAsPlayer, path);
    if (argc <= 1) {
        std::remove(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
    return 0;
}
