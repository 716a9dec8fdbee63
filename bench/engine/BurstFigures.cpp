// The files that pile the most notes on one moment, 16 MB each: note-on and note-off pairs by
// running status, all at one tick ("same tick"), or one tick apart at the fastest tempo, so that
// millions fall due within the first blocks ("fastest tempo"). Each is played as the player
// plays it, through the engine with the file driver, in a process of its own; the figures are
// the time from the start of the load to the first sound in the WAV file, how long the WAV
// goes on sounding after a Stop in the middle of the burst, how long Exit takes there, and the
// peak memory. The goals:
// first sound within 2 s, Stop and Exit within 100 ms, at most 300 MB. usage: engine_burst_figures
// [SOUNDFONT]

#include "engine/FluidEngine.h"
#include "engine/Loader.h"
#include "engine/MidiFile.h"
#include "tests/engine/MidiBuilder.h"

#include <algorithm>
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

// The WAV file's samples as far as they have been written, both channels.
std::vector<std::int16_t> samplesIn(const std::string& wave) {
    std::ifstream in(wave, std::ios::binary);
    in.seekg(44);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return samples;
}

bool loud(std::int16_t sample) {
    return std::abs(sample) > 16;
}

bool soundIn(const std::string& wave) {
    const std::vector<std::int16_t> samples = samplesIn(wave);
    return std::any_of(samples.begin(), samples.end(), loud);
}

// Waits until the WAV file holds 50 ms of silence after the frame; the seconds that took.
double secondsToSilenceAfter(const std::string& wave, std::size_t frame, int rate) {
    const auto begin = Clock::now();
    const std::size_t wanted = static_cast<std::size_t>(rate) / 20;
    for (;;) {
        const std::vector<std::int16_t> samples = samplesIn(wave);
        std::size_t quiet = 0;
        for (std::size_t i = 2 * frame; i < samples.size(); i += 2) {
            quiet = loud(samples[i]) || loud(samples[i + 1]) ? 0 : quiet + 1;
            if (quiet == wanted) {
                return std::max(secondsSince(begin) - static_cast<double>(wanted) / rate, 0.0);
            }
        }
        if (secondsSince(begin) > 120) {
            return secondsSince(begin);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
    // The burst again, and Stop while the synthesizer is busiest with it; then again, and Exit.
    performance->playSegment(*segment);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::size_t stopFrame = samplesIn(wave).size() / 2;
    performance->stop();
    const double stop = secondsToSilenceAfter(wave, stopFrame, kDefaultSampleRate);
    performance->playSegment(*segment);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto closing = Clock::now();
    performance->closeDown();
    const double exit = secondsSince(closing);
    std::printf("%-14s loaded in %.2f s, first sound at %.2f s, Stop during the burst silent "
                "after %.0f ms, Exit during the burst %.0f ms, peak %.0f MB\n",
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
