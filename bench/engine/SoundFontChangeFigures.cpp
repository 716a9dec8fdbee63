// A SoundFont change while a song plays, as a drop on the face makes it: the demo plays through
// the file driver, and after two seconds another SoundFont is read on a thread of its own and
// taken over. The figures: how long the read took (the change is heard once it is done), and the
// longest silence in the WAV file around the change. The goals: the change within 3 s, no
// silence over 200 ms. usage: soundfont_change_figures SONG.mid [FROM.sf2 [TO.sf2]]

#include "engine/FluidEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tunelet;
using namespace tunelet::engine;
using Clock = std::chrono::steady_clock;

std::vector<std::int16_t> leftSamples(const std::string& wave) {
    std::ifstream in(wave, std::ios::binary);
    in.seekg(44);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return samples;
}

// The longest run under -60 dBFS between the two frames, in seconds.
double longestSilence(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    std::size_t run = 0;
    std::size_t longest = 0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i) {
        run = std::abs(samples[i]) < 33 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return static_cast<double>(longest) / kDefaultSampleRate;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: soundfont_change_figures SONG.mid [FROM.sf2 [TO.sf2]]\n", stderr);
        return 2;
    }
    const std::string from = argc > 2 ? argv[2] : "/usr/share/sounds/sf2/TimGM6mb.sf2";
    const std::string to = argc > 3 ? argv[3] : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    char folder[] = "/tmp/tunelet-soundfont-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string wave = std::string(folder) + "/out.wav";
    EngineSettings settings;
    settings.audioDriver = "file";
    settings.audioFile = wave;
    settings.soundFont = from;
    auto factory = CreateEngineFactory(settings);
    auto performance = factory->createPerformance();
    std::shared_ptr<ISegment> segment;
    if (!performance || performance->addDefaultPort() != EngineResult::Ok ||
        factory->createLoader()->getObject(argv[1], segment) == EngineResult::Failed) {
        std::fputs("the engine or the song did not start\n", stderr);
        return 1;
    }
    segment->download(*performance);
    performance->playSegment(*segment);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::size_t before = leftSamples(wave).size();
    const auto asked = Clock::now();
    std::string problem;
    std::shared_ptr<ISoundFont> read;
    std::thread([&] { read = performance->readSoundFont(to, problem); }).join();
    const double reading = std::chrono::duration<double>(Clock::now() - asked).count();
    if (!read || performance->useSoundFont(read, problem) != EngineResult::Ok) {
        std::printf("the change failed: %s\n", problem.c_str());
        return 1;
    }
    const std::size_t changed = leftSamples(wave).size();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    performance->closeDown();
    const std::vector<std::int16_t> samples = leftSamples(wave);
    std::printf("%s -> %s: read in %.2f s while the song played on; longest silence %.0f ms "
                "before the change, %.0f ms around it\n",
                from.c_str(), to.c_str(), reading,
                longestSilence(samples, before - 44100, changed) * 1000,
                longestSilence(samples, changed - 4410, changed + 44100) * 1000);
    std::remove(wave.c_str());
    rmdir(folder);
    return 0;
}
