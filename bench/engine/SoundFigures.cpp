// Prints the figures behind the engine's sound choices: the click that dynamic sample loading
// leaves after a side stick, for each SoundFont and loading mode; what each SoundFont and mode
// costs to start, and which mode the engine chooses; and how long an audio output takes to
// open. usage: sound_figures [SF2...]   (default: Debian's FluidR3_GM and TimGM6mb)

#include "engine/AudioOutput.h"
#include "engine/FluidEngine.h"
#include "engine/Loader.h"
#include "engine/Performance.h"
#include "engine/Segment.h"
#include "engine/Synthesizer.h"
#include "tests/engine/MidiBuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fluidsynth.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace tunelet;
using namespace tunelet::engine;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr int kHits = 8;
// The delta times in sideStickFile and the windows in measureClick both count on this spacing:
// change it and the 920 and 40 ticks there must change with it.
constexpr double kHitSpacingSeconds = 1.0;
// The heading that reportClicks prints spells this key number out as text, so the two have to be
// changed together.
constexpr int kSideStick = 37;

double millisecondsSince(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// The switch has no default label, so a compiler that checks enum switches can point out a mode
// added later. Automatic leaves the switch for the last return, which also gives any other value a
// name.
const char* nameOf(SampleLoading loading) {
    switch (loading) {
    case SampleLoading::Dynamic:
        return "dynamic";
    case SampleLoading::Full:
        return "full";
    case SampleLoading::Automatic:
        break;
    }
    return "automatic";
}

std::string sideStickFile(const std::filesystem::path& folder) {
    testing::TrackBuilder track;
    // Control changes on channel 10, the drum channel: 91 and 93 set its reverb and chorus sends
    // to 0.
    track.event(0, {0xB9, 91, 0}).event(0, {0xB9, 93, 0});
    for (int hit = 0; hit < kHits; ++hit) {
        // The times are deltas: a note-on, its release (velocity 0) 40 ticks later, and the next
        // note-on 920 after that. So hits start at ticks 0, 960, 1920 and so on; at 480 ticks a
        // quarter and 120 BPM, 960 ticks are one second.
        track.note(hit == 0 ? 0 : 920, 9, kSideStick, 127).note(40, 9, kSideStick, 0);
    }
    track.end(480);
    const testing::Bytes bytes = testing::Smf(0, 480, {track}); // a hit a second at 120 BPM
    const std::string path = (folder / "side-stick.mid").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed on to be loaded.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Levels are absolute sample values, the larger of the two channels. Both stay 0 when the engine
// does not start or the file does not load.
struct Click {
    float hitPeak = 0;   // loudest sample of the hits themselves
    float afterPeak = 0; // loudest sample from 130 ms to 900 ms after a hit
};

// Renders the whole song in one call, without an audio device, then sorts each frame by its
// distance from the last hit. A new factory for each call keeps samples loaded in one mode from
// serving the measurement of another.
Click measureClick(const std::string& soundFont, SampleLoading loading, const std::string& file) {
    OfflineEngineFactory factory({soundFont, kRate, loading});
    if (!factory.createPerformance()) {
        return {};
    }
    Performance& performance = *factory.performance();
    // The group -1 means all effects groups. A reverb or chorus tail would reach into the time
    // after the hit and be measured as part of the click.
    fluid_synth_reverb_on(performance.synthesizer().synth(), -1, 0);
    fluid_synth_chorus_on(performance.synthesizer().synth(), -1, 0);
    Loader loader;
    std::shared_ptr<ISegment> segment;
    if (loader.getObject(file, segment) == EngineResult::Failed) {
        return {};
    }
    segment->download(performance);
    performance.playSegment(*segment);
    const auto frames = static_cast<std::size_t>(kHits * kHitSpacingSeconds * kRate);
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    performance.render(frames, left, right);
    Click click;
    const auto spacing = static_cast<std::size_t>(kHitSpacingSeconds * kRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const float level = std::max(std::fabs(left[i]), std::fabs(right[i]));
        // Counts on the first hit falling at frame 0, so that the remainder is the time since the
        // latest hit. Frame 50000 is 5900 frames, or 134 ms, into the second hit and counts
        // towards afterPeak.
        const std::size_t intoHit = i % spacing;
        // At 44100 Hz the hit's window is frames 0 to 4409 and the later one 5734 to 39689. The
        // frames between them belong to neither, which keeps the hit's own decay out of afterPeak,
        // and the last 100 ms before the next hit are left out too.
        if (intoHit < kRate / 10) {
            click.hitPeak = std::max(click.hitPeak, level);
        } else if (intoHit > kRate * 13 / 100 && intoHit < kRate * 9 / 10) {
            click.afterPeak = std::max(click.afterPeak, level);
        }
    }
    return click;
}

void reportClicks(const std::vector<std::string>& soundFonts, const std::string& file) {
    std::printf("side stick (GM drum 37), %d hits, reverb and chorus off, gain %.2f:\n", kHits,
                kNormalGain);
    for (const std::string& soundFont : soundFonts) {
        // Automatic is not measured here; reportStartUp prints the mode it settles on.
        for (SampleLoading loading : {SampleLoading::Dynamic, SampleLoading::Full}) {
            const Click click = measureClick(soundFont, loading, file);
            // Output level is proportional to the gain, so the peak can be converted to another
            // gain without a second render.
            std::printf("  %-40s %-8s hit peak %.4f, peak 130-900 ms after it %.4f "
                        "(%.4f at FluidSynth's gain 0.2)\n",
                        soundFont.c_str(), nameOf(loading), click.hitPeak, click.afterPeak,
                        click.afterPeak * 0.2f / kNormalGain);
        }
    }
}

void reportStartUp(const std::vector<std::string>& soundFonts) {
    int major = 0;
    int minor = 0;
    int micro = 0;
    // Asks the library that is loaded at run time, which can differ from the headers this was
    // built with.
    fluid_version(&major, &minor, &micro);
    std::printf("start-up with FluidSynth %d.%d.%d (files read from the page cache):\n", major,
                minor, micro);
    for (const std::string& soundFont : soundFonts) {
        std::error_code error;
        // With the error_code a file that cannot be read does not throw; its size is printed as
        // 0.0 MB and the start is still tried.
        const auto bytes = std::filesystem::file_size(soundFont, error);
        for (SampleLoading loading :
             {SampleLoading::Dynamic, SampleLoading::Full, SampleLoading::Automatic}) {
            SynthesizerOptions options;
            options.soundFont = soundFont;
            options.sampleLoading = loading;
            const auto begin = Clock::now();
            auto synthesizer = Synthesizer::Create(options);
            // Taken before printing, and the synthesizer is destroyed only at the end of the pass,
            // so neither is part of the figure.
            const double milliseconds = millisecondsSince(begin);
            std::printf("  %-40s %5.1f MB %-9s %7.1f ms%s%s\n", soundFont.c_str(),
                        error ? 0.0 : bytes / 1e6, nameOf(loading), milliseconds,
                        loading == SampleLoading::Automatic ? " -> " : "",
                        loading == SampleLoading::Automatic && synthesizer
                            ? nameOf(synthesizer->sampleLoading())
                            : "");
        }
    }
}

// The output for the driver TUNELET_AUDIO_DRIVER names, or the usual ones in turn.
void reportOutputStart() {
    // The synthesizer and sequencer are made before the clock starts, so only the opening of the
    // output is timed. Without a synthesizer nothing is printed.
    SynthesizerOptions options;
    options.sampleLoading = SampleLoading::Dynamic;
    auto synthesizer = Synthesizer::Create(options);
    if (!synthesizer) {
        return;
    }
    Sequencer sequencer(*synthesizer);
    const char* driver = std::getenv("TUNELET_AUDIO_DRIVER");
    OutputOptions output{driver ? driver : "", "/dev/null"};
    const auto begin = Clock::now();
    OutputAttempts attempts;
    // Declared last, so it is destroyed before the attempts, the sequencer and the synthesizer it
    // was started with.
    auto started = StartAudioOutput(output, *synthesizer, sequencer, attempts);
    const double milliseconds = millisecondsSince(begin);
    std::printf("audio output %s: %s in %.1f ms\n%s", driver ? driver : "(usual drivers)",
                started ? "started" : "failed", milliseconds, attempts.text().c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> soundFonts(argv + 1, argv + argc);
    if (soundFonts.empty()) {
        soundFonts = {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    }
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path() / "tunelet-sound-figures";
    std::filesystem::create_directories(folder, error);
    reportStartUp(soundFonts);
    reportClicks(soundFonts, sideStickFile(folder));
    reportOutputStart();
    std::filesystem::remove_all(folder, error);
    return 0;
}
