// The files that pile the most notes on one moment, 16 MB each: note-on and note-off pairs by
// running status, all at one tick ("same tick"), or one tick apart at the fastest tempo, so that
// millions fall due within the first blocks ("fastest tempo"). Each is played as the player
// plays it, through the engine with the file driver, in a process of its own; the figures are
// the time from the start of the load to the first sound in the WAV file, how long Stop and
// then Exit take, and the peak memory. The goals: first sound within 2 s, Stop and Exit within
// 100 ms, at most 300 MB. usage: engine_burst_figures [SOUNDFONT]

#include "engine/FluidEngine.h"
#include "engine/Loader.h"
#include "engine/MidiFile.h"
#include "tests/engine/MidiBuilder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tunelet;
using namespace tunelet::engine;
using Clock = std::chrono::steady_clock;

testing::Bytes burstFile(std::uint8_t delta, bool fastestTempo) {
    testing::Bytes track;
    if (fastestTempo) {
        track = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x01};
    }
    track.insert(track.end(), {0x00, 0x90, 0x00, 0x64, delta, 0x00, 0x00});
    const std::size_t budget = kMaxMidiFileBytes - 14 - 8 - track.size() - 4;
    for (std::size_t key = 1; track.size() + 6 <= budget; ++key) {
        const auto k = static_cast<std::uint8_t>(key % 128);
        track.insert(track.end(), {delta, k, 0x64, delta, k, 0x00});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    testing::Bytes file = testing::Header(0, 1, 96);
    testing::appendChunk(file, "MTrk", track, static_cast<std::uint32_t>(track.size()));
    return file;
}

double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

double secondsSince(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Whether the WAV file holds a sample above silence yet.
bool soundIn(const std::string& wave) {
    std::ifstream in(wave, std::ios::binary);
    in.seekg(44);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (std::abs(sample) > 16) {
            return true;
        }
    }
    return false;
}

void play(const char* name, const std::string& path, const std::string& soundFont) {
    const std::string wave = path + ".wav";
    EngineSettings settings;
    settings.audioDriver = "file";
    settings.audioFile = wave;
    settings.soundFont = soundFont;
    auto factory = CreateEngineFactory(settings);
    auto performance = factory->createPerformance();
    if (!performance || performance->addDefaultPort() != EngineResult::Ok) {
        std::printf("%-14s the engine did not start\n", name);
        return;
    }
    const auto begin = Clock::now();
    std::shared_ptr<ISegment> segment;
    if (factory->createLoader()->getObject(path, segment) == EngineResult::Failed) {
        std::printf("%-14s the file did not load\n", name);
        return;
    }
    segment->download(*performance);
    const double loaded = secondsSince(begin);
    performance->playSegment(*segment);
    while (!soundIn(wave) && secondsSince(begin) < 60) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double firstSound = secondsSince(begin);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopping = Clock::now();
    performance->stop();
    const double stop = secondsSince(stopping);
    const auto closing = Clock::now();
    performance->closeDown();
    const double exit = secondsSince(closing);
    std::printf("%-14s loaded in %.2f s, first sound at %.2f s, Stop %.1f ms, Exit %.1f ms, "
                "peak %.0f MB\n",
                name, loaded, firstSound, stop * 1000, exit * 1000, peakMegabytes());
    std::remove(wave.c_str());
}

void inChildProcess(const char* name, const testing::Bytes& bytes, const std::string& folder,
                    const std::string& soundFont) {
    const std::string path = folder + "/burst.mid";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        play(name, path, soundFont);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::remove(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const std::string soundFont = argc > 1 ? argv[1] : "";
    char folder[] = "/tmp/tunelet-burst-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    inChildProcess("same tick:", burstFile(0, false), folder, soundFont);
    inChildProcess("fastest tempo:", burstFile(1, true), folder, soundFont);
    rmdir(folder);
    return 0;
}
