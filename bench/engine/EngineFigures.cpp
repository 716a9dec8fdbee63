// Prints the engine's measured figures: note timing against the exact frame (and FluidSynth's
// own player on the same file), the longest render block while presets change, offline speed
// against `fluidsynth -F`, and the SoundFont's start-up time and memory with dynamic and full
// sample loading. usage: engine_figures [FILE.mid...]   (files for the speed comparison)

#include "engine/FluidEngine.h"
#include "engine/Loader.h"
#include "engine/MidiFile.h"
#include "engine/Performance.h"
#include "engine/Segment.h"
#include "engine/Synthesizer.h"
#include "tests/engine/MidiBuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fluidsynth.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tunelet;
using namespace tunelet::engine;
using Clock = std::chrono::steady_clock;

// Every conversion between seconds and frames here uses this rate, and the fluidsynth commands
// below spell the same number as -r 44100, so a change has to be made in both places. The
// factories made with {} are not handed it, so the figures hold while the engine renders at this
// rate by default.
constexpr int kRate = 44100;

double secondsSince(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// The calling thread's own processor time: what rendering costs, without the time the system
// gave to other work meanwhile.
double threadSeconds() {
    timespec now{};
    // The clock counts this thread alone: work that a render hands to another thread does not show
    // in it.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Sorts the times in place, so the caller's order is lost, and divides the last one by the budget.
// Both must be in seconds, and times must hold at least one value. With a longest time of 0.002 s
// and a budget of 0.008 s the result is 0.25.
double longestFraction(std::vector<double>& times, double budget) {
    std::sort(times.begin(), times.end());
    return times.back() / budget;
}

std::string temporaryFolder() {
    // An array rather than a pointer to a literal, because mkdtemp writes the final name over the
    // X's.
    char pattern[] = "/tmp/tunelet-figures-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

void writeBytes(const std::string& path, const testing::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Claves on the drum channel at awkward ticks, with a tempo change halfway; returns the file
// and each onset's exact time in seconds.
testing::Bytes timingFile(std::vector<double>& onsets) {
    constexpr int kTicksPerQuarter = 480;
    const int gaps[] = {317, 211, 503, 389, 277, 431, 359, 467, 293, 401};
    testing::TrackBuilder track;
    // Controllers 91 and 93 set the channel's reverb and chorus sends to 0, so that no tail blurs
    // the silence detectOnsets needs between two notes.
    track.event(0, {0xB9, 91, 0}).event(0, {0xB9, 93, 0}).tempo(0, 500'000);
    // The map follows the track's tempo events to work out the exact times. The opening 500,000
    // microseconds per quarter is not entered, because MIDI assumes that tempo until told
    // otherwise.
    TempoMap tempo(kTicksPerQuarter);
    std::uint32_t tick = 0;
    // Ticks that have passed but are not yet written as a delta. The 240 goes into the first note:
    // 240 + 317 + 200 = 757 ticks, 0.7885 s at 120 BPM or frame 34774.69. From the second note on
    // it is 0, so the tempo change at i = 20 falls on the tick where the twentieth note ends.
    std::uint32_t pending = 240;
    for (int i = 0; i < 40; ++i) {
        if (i == 20) {
            track.tempo(pending, 437'956); // about 137 BPM
            tempo.addTempo(tick + pending, 437'956);
            tick += pending;
            pending = 0;
        }
        // The added 200 keeps onsets apart: the smallest gap gives 211 + 200 + 30 = 441 ticks from
        // one onset to the next, still 0.40 s at the faster tempo. The sound has to fall below the
        // threshold of detectOnsets for 20 ms within that time, or two notes would count as one.
        const std::uint32_t gap = static_cast<std::uint32_t>(gaps[i % 10]) + 200;
        track.note(pending + gap, 9, 75, 120).note(30, 9, 75, 0);
        tick += pending + gap;
        // Taken after the delta and before the 30 ticks of the note itself, so that the time is
        // that of the note-on.
        onsets.push_back(tempo.secondsAt(tick));
        tick += 30;
        pending = 0;
    }
    track.end(960);
    return testing::Smf(0, kTicksPerQuarter, {track});
}

std::vector<float> monoOfWave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> mono;
    // Expects a 44-byte header and then 16-bit stereo, low byte first, four bytes a frame. An
    // incomplete last frame is dropped, and a file that cannot be read gives an empty result.
    for (std::size_t i = 44; i + 3 < bytes.size(); i += 4) {
        // The mask keeps a low byte of 0x80 or more from being sign-extended into the high byte
        // where char is signed.
        const auto left = static_cast<std::int16_t>((bytes[i] & 0xFF) | (bytes[i + 1] << 8));
        const auto right = static_cast<std::int16_t>((bytes[i + 2] & 0xFF) | (bytes[i + 3] << 8));
        // Averages the channels and scales to the range of -1 to 1 in one division: 16384 on both
        // sides gives 32768 / 65536 = 0.5.
        mono.push_back((left + right) / 65536.0f);
    }
    return mono;
}

// The first loud sample after 20 ms of quiet, for each note.
std::vector<std::int64_t> detectOnsets(const std::vector<float>& audio) {
    float peak = 0;
    for (float s : audio) {
        peak = std::max(peak, std::fabs(s));
    }
    // Relative to the recording's own peak, so that the engine and fluidsynth are judged alike
    // even if their gains differ: a peak of 0.5 puts the threshold at 0.01. In pure silence it is
    // 0, which no sample exceeds, and no onset is found.
    const float threshold = peak * 0.02f;
    std::vector<std::int64_t> onsets;
    std::int64_t quiet = 0;
    for (std::size_t i = 0; i < audio.size(); ++i) {
        if (std::fabs(audio[i]) > threshold) {
            // A ringing note also passes through quiet samples wherever its wave crosses zero.
            // More than 882 of them in a row are needed before the next loud sample counts as a
            // new note. The count starts at 0, so a sound within the first 20 ms of the recording
            // is not reported.
            if (quiet > kRate / 50) {
                onsets.push_back(static_cast<std::int64_t>(i));
            }
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

// After taking out the median offset, the largest distance of an onset from its exact frame.
void reportTiming(const char* who, const std::vector<std::int64_t>& found,
                  const std::vector<double>& exact) {
    // Onsets are paired with exact times by index. One missing or extra onset would shift all the
    // pairs after it, so with unequal counts no latency is worked out.
    if (found.size() != exact.size()) {
        std::printf("timing %-22s onsets found %zu of %zu\n", who, found.size(), exact.size());
        return;
    }
    std::vector<double> offsets;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The exact frame keeps its fraction, so even a perfect player shows an error of up to a
        // frame here.
        offsets.push_back(static_cast<double>(found[i]) - exact[i] * kRate);
    }
    // The constant latency that leaves the smallest worst case: the middle of the range.
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    // Offsets of 60, 62 and 70 frames give a latency of 65 and a worst error of 5, which is 0.11
    // ms; their median, 62, would leave a worst error of 8.
    const double latency = (*low + *high) / 2;
    double worst = 0;
    for (double offset : offsets) {
        worst = std::max(worst, std::fabs(offset - latency));
    }
    std::printf("timing %-22s latency %7.1f frames, worst onset off by %5.1f frames (%.2f ms), "
                "%zu notes\n",
                who, latency, worst, worst * 1000.0 / kRate, found.size());
}

// Plays the segment from its start and renders it in a single call, then mixes both channels into
// the left buffer and returns that. The time of a call therefore includes the download and the
// mixing.
std::vector<float> renderOffline(Performance& performance, Segment& segment, double seconds) {
    segment.download(performance);
    performance.playSegment(segment);
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    performance.render(frames, left, right);
    // The same performance plays the next file, so this segment must not go on sounding in it.
    performance.stop();
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = (left[i] + right[i]) / 2;
    }
    return left;
}

// Returns null both when the loader fails and when the segment is not the engine's own class,
// whose song() the callers need. Failed is the one result treated as a failure; any other goes on
// to the cast.
std::shared_ptr<Segment> load(Loader& loader, const std::string& path) {
    std::shared_ptr<ISegment> segment;
    if (loader.getObject(path, segment) == EngineResult::Failed) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<Segment>(segment);
}

void measureTiming(const std::string& folder, OfflineEngineFactory& factory) {
    std::vector<double> exact;
    const std::string path = folder + "/timing.mid";
    // timingFile fills exact as it builds the bytes, so this has to come before the uses of exact
    // below.
    writeBytes(path, timingFile(exact));
    Loader loader;
    auto segment = load(loader, path);
    auto& performance = *factory.performance();
    // Reverb and chorus off, as for fluidsynth -R 0 -C 0: some drum presets send to them
    // whatever the controllers say, and their echoes would count as onsets.
    fluid_synth_reverb_on(performance.synthesizer().synth(), -1, 0);
    fluid_synth_chorus_on(performance.synthesizer().synth(), -1, 0);
    // The extra second lets the last note sound, since exact.back() is the moment it starts.
    const std::vector<float> ours = renderOffline(performance, *segment, exact.back() + 1.0);
    // measureSpeed renders with this same performance, and there fluidsynth runs without -R 0 -C
    // 0, so both effects have to be on again by then.
    fluid_synth_reverb_on(performance.synthesizer().synth(), -1, 1);
    fluid_synth_chorus_on(performance.synthesizer().synth(), -1, 1);
    reportTiming("engine", detectOnsets(ours), exact);

    const std::string wave = folder + "/fluidsynth.wav";
    // fluidsynth gets the SoundFont the engine has loaded, so both players sound the same samples
    // and their onsets can be compared.
    const std::string command = "fluidsynth -ni -q -R 0 -C 0 -r 44100 -F " + wave + " " +
                                performance.synthesizer().soundFontPath() + " " + path +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
        reportTiming("fluidsynth's player", detectOnsets(monoOfWave(wave)), exact);
    } else {
        std::printf("timing fluidsynth's player: fluidsynth did not run\n");
    }
}

// Four channels changing program ten times a second, each time with a short note, so that every
// preset of the bank is selected again and again; polyphony stays low, so the time a block takes
// shows what a program change costs.
testing::Bytes programChangeFile() {
    constexpr int kChannels = 4;
    testing::TrackBuilder track;
    for (int step = 0; step < 512; ++step) {
        for (int channel = 0; channel < kChannels; ++channel) {
            // Each step takes the next four programs: 0 to 3, then 4 to 7. All 128 come round
            // every 32 steps, 16 times in the 512 steps.
            const auto program = static_cast<std::uint8_t>((step * kChannels + channel) % 128);
            track.event(0, {static_cast<std::uint8_t>(0xC0 | channel), program});
            track.note(0, channel, 60 + channel * 3, 90);
        }
        for (int channel = 0; channel < kChannels; ++channel) {
            // The first channel carries the 5 ticks and the others follow at delta 0, so all four
            // notes end on one tick.
            track.note(channel == 0 ? 5 : 0, channel, 60 + channel * 3, 0);
        }
        // An empty text event makes no sound but carries the other 5 ticks, so the next step can
        // begin at delta 0. A step is then 10 ticks of 48 to the quarter, about 0.104 s at 120
        // BPM.
        track.delta(5).raw({0xFF, 0x01, 0x00});
    }
    return testing::Smf(0, 48, {track.end()});
}

// Renders the file in the given render sizes and reports the slowest one against its own
// duration.
void measureRenders(Performance& performance, Segment& segment, int frames, const char* label) {
    // The same segment may have been played by an earlier call; stopping first makes each
    // measurement begin at the start of the song.
    performance.stop();
    performance.playSegment(segment);
    std::vector<float> left(static_cast<std::size_t>(frames));
    std::vector<float> right(static_cast<std::size_t>(frames));
    std::vector<double> times;
    std::vector<double> processorTimes;
    // Whole renders that fit into the song: 2,352,000 frames make 4593 renders of 512, and the
    // remaining 384 frames are left out.
    const auto count = static_cast<int>(segment.song()->durationSeconds() * kRate / frames);
    for (int i = 0; i < count; ++i) {
        const auto begin = Clock::now();
        // The processor readings lie inside the wall-clock ones, so the two figures cover the same
        // render.
        const double processorBegin = threadSeconds();
        performance.render(left.size(), left, right);
        processorTimes.push_back(threadSeconds() - processorBegin);
        times.push_back(secondsSince(begin));
    }
    // The time the frames last when played, 11.61 ms for 512. A render that takes longer than this
    // would leave a live output without sound.
    const double budget = frames / double{kRate};
    const double longestProcessor = longestFraction(processorTimes, budget);
    // The percentiles below index into the sorted times: of 4593 renders, number 4588 counted from
    // 0 is the 99.9th percentile, with four slower ones above it.
    std::sort(times.begin(), times.end());
    std::printf("render %-18s %5d x %4d frames: longest %.3f ms = %5.1f%% of its %.2f ms "
                "(99.9th percentile %.1f%%, median %.1f%%; longest in processor time %.1f%%)\n",
                label, count, frames, times.back() * 1e3, 100 * times.back() / budget, budget * 1e3,
                100 * times[times.size() * 999 / 1000] / budget,
                100 * times[times.size() / 2] / budget, 100 * longestProcessor);
}

void measureDropOuts(const std::string& folder) {
    const std::string path = folder + "/programs.mid";
    writeBytes(path, programChangeFile());
    for (bool download : {true, false}) {
        // A new engine for each pass, because presets that the first pass downloaded would
        // otherwise still be loaded in the second and hide what their absence costs.
        OfflineEngineFactory factory({});
        factory.createPerformance();
        auto& performance = *factory.performance();
        Loader loader;
        auto segment = load(loader, path);
        if (download) {
            segment->download(performance);
        }
        const char* label = download ? "presets pinned" : "without download";
        measureRenders(performance, *segment, kBlockFrames, label);
        if (download) {
            measureRenders(performance, *segment, 512, label);
        }
    }
}

// Adds up music and time over the files that both players managed. A file that does not load or
// that fluidsynth rejects is left before the totals are touched, so both speeds refer to the same
// music.
void measureSpeed(const std::vector<std::string>& files, OfflineEngineFactory& factory,
                  const std::string& folder) {
    double oursAudio = 0;
    double oursWall = 0;
    double theirsWall = 0;
    Loader loader;
    auto& performance = *factory.performance();
    for (const std::string& file : files) {
        auto segment = load(loader, file);
        if (!segment) {
            continue;
        }
        const double seconds = segment->song()->durationSeconds();
        auto begin = Clock::now();
        renderOffline(performance, *segment, seconds);
        const double wall = secondsSince(begin);
        const std::string command = "fluidsynth -ni -q -r 44100 -F " + folder + "/speed.wav " +
                                    performance.synthesizer().soundFontPath() + " '" + file +
                                    "' >/dev/null 2>&1";
        // The time covers the whole command: the shell, the program's start and its reading of the
        // SoundFont as well as the rendering.
        begin = Clock::now();
        const int status = std::system(command.c_str());
        const double fluidWall = secondsSince(begin);
        if (status != 0) {
            continue;
        }
        // fluidsynth -F renders a tail past the end; its own length counts for its speed.
        const double fluidAudio =
            static_cast<double>(monoOfWave(folder + "/speed.wav").size()) / kRate;
        oursAudio += seconds;
        oursWall += wall;
        // Scales the time down to the song's own length: 2 s for a WAV of 104 s count as 1.92 s
        // for a song of 100 s.
        theirsWall += fluidWall * seconds / fluidAudio;
    }
    // Both stay 0 when no file was given or none got through, and then there is nothing to divide
    // by.
    if (oursWall > 0 && theirsWall > 0) {
        // The ratio is fluidsynth's time over the engine's, so above 1 the engine was the faster.
        std::printf("speed  %zu files, %.1f s of music: engine %.1fx real time, fluidsynth -F "
                    "%.1fx, ratio %.2f\n",
                    files.size(), oursAudio, oursAudio / oursWall, oursAudio / theirsWall,
                    theirsWall / oursWall);
    }
}

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    // Both numbers are in pages, the resident set second. With pages of 4096 bytes, 1000 of them
    // are 4000 kB.
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The synthesizer is still alive when the memory is read again, so the difference includes what it
// holds. If none could be created, the line still appears, with "(none)" for the SoundFont.
void measureStartUp(SampleLoading loading, const char* name) {
    const long before = residentKilobytes();
    const auto begin = Clock::now();
    SynthesizerOptions options;
    options.sampleRate = kRate;
    options.sampleLoading = loading;
    auto synthesizer = Synthesizer::Create(options);
    const double seconds = secondsSince(begin);
    std::printf("start  %-8s SoundFont %s: %.1f ms, %.1f MB resident\n", name,
                synthesizer ? synthesizer->soundFontPath().c_str() : "(none)", seconds * 1e3,
                (residentKilobytes() - before) / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = temporaryFolder();
    // The start-up figures come before the factory below loads a SoundFont of its own, which would
    // otherwise already be part of the process they measure.
    measureStartUp(SampleLoading::Dynamic, "dynamic");
    measureStartUp(SampleLoading::Full, "full");
    OfflineEngineFactory factory({});
    // Has to succeed before measureTiming and measureSpeed, which both play through this factory's
    // performance.
    if (!factory.createPerformance()) {
        std::fprintf(stderr, "engine_figures: no SoundFont loads\n");
        return 1;
    }
    measureTiming(folder, factory);
    measureDropOuts(folder);
    measureSpeed(std::vector<std::string>(argv + 1, argv + argc), factory, folder);
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
