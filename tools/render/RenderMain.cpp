// tunelet-render: reads a MIDI file through the engine and renders it offline into a WAV file,
// printing one JSON line of figures. With --info it only reads the file.

#include "engine/FluidEngine.h"
#include "engine/Lengths.h"
#include "engine/MidiFile.h"
#include "engine/Performance.h"
#include "engine/Segment.h"
#include "engine/Song.h"
#include "engine/WaveFile.h"
#include "files/RegularFile.h"

#include <algorithm>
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
    double startSeconds = 0; // where in the song the render starts, as a seek there plays it
};

constexpr const char* kUsage = "usage: tunelet-render FILE OUT.wav [--soundfont SF2] [--rate HZ] "
                               "[--start SECONDS]\n"
                               "       tunelet-render --info FILE\n";

// An option that lacks its value fails its `i + 1 < argc` test and falls through to the dash
// branch, so it is refused like an unknown option. That branch also refuses a lone "-" and file
// names that begin with a dash. Nothing means the usage text is due.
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
            // The end pointer catches trailing text ("44100x" stops at the x). The range catches
            // the rest: empty text reads as 0, and a number too big for a long comes back as the
            // type's limit.
            if (*end != '\0' || rate < 8000 || rate > 192000) {
                return std::nullopt;
            }
            arguments.sampleRate = static_cast<int>(rate);
        } else if (arg == "--start" && i + 1 < argc) {
            char* end = nullptr;
            arguments.startSeconds = std::strtod(argv[++i], &end);
            // Written as a negated "in range" test because strtod accepts "nan", for which both
            // comparisons are false; asking for "below 0 or too large" would let it through. The
            // upper bound also refuses "inf".
            if (*end != '\0' || !(arguments.startSeconds >= 0 && arguments.startSeconds < 1e9)) {
                return std::nullopt;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    // An output name given along with --info is refused too, not ignored.
    if (positional.size() != (arguments.infoOnly ? 1u : 2u)) {
        return std::nullopt;
    }
    arguments.input = positional[0];
    if (!arguments.infoOnly) {
        arguments.output = positional[1];
    }
    return arguments;
}

// What the line of figures says beside the numbers: the read's problem, when the file could not
// be read in full, and why the render stopped short of the song's end.
struct Outcome {
    // Counts as failed until main puts the reader's status here; main sets it back to Failed when
    // the render fails, so it stands for the whole run.
    ReadStatus read = ReadStatus::Failed;
    std::string problem;
    bool cut = false;
    std::string renderFigures;
};

// A failure outranks the rest. A song read in full still gives "partial" when its render was cut
// at the WAV limit.
const char* resultName(const Outcome& outcome) {
    if (outcome.read == ReadStatus::Failed) {
        return "failed";
    }
    return outcome.read == ReadStatus::Partial || outcome.cut ? "partial" : "ok";
}

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

// Each key brings its own leading comma, so printFigures can set the result straight after
// "result", and an empty string leaves the line valid.
std::string textKeys(const Outcome& outcome) {
    std::string keys;
    if (!outcome.problem.empty()) {
        keys += ",\"problem\":" + jsonString(outcome.problem);
    }
    if (outcome.cut) {
        keys += ",\"reason\":\"the WAV format's 4 GiB limit\"";
    }
    return keys;
}

// The song's words, a syllable to an entry with its line and its time, and its karaoke title.
std::string wordsKeys(const SongWords& words) {
    std::string keys;
    if (!words.title.empty()) {
        keys += ",\"title\":" + jsonString(words.title);
    }
    if (!words.performer.empty()) {
        keys += ",\"performer\":" + jsonString(words.performer);
    }
    keys += ",\"words\":[";
    // Lives outside both loops, so the comma carries over from one line to the next and a line
    // without syllables leaves no stray comma.
    const char* separator = "";
    for (std::size_t line = 0; line < words.lines.size(); ++line) {
        const WordsLine& shown = words.lines[line];
        for (std::size_t i = 0; i < shown.syllables.size(); ++i) {
            char start[96];
            // A paragraph is marked on the first syllable of the line that opens it; the line's
            // other syllables say false.
            std::snprintf(start, sizeof start, "%s{\"line\":%zu,\"paragraph\":%s,\"time_s\":%.6f,",
                          separator, line, i == 0 && shown.opensParagraph ? "true" : "false",
                          static_cast<double>(shown.syllables[i].time) / kReferenceUnitsPerSecond);
            // The syllable's text is joined on here and not printed into `start`, since its length
            // has no bound and the buffer would cut it.
            keys += start + std::string("\"text\":") + jsonString(shown.syllables[i].text) + "}";
            separator = ",";
        }
    }
    return keys + "]";
}

// Without a song (a failed read) the figures are still printed, as zeros, so a script finds the
// same number keys in every result.
void printFigures(const Outcome& outcome, const Song* song, bool withWords) {
    const SongStats stats = song ? song->stats() : SongStats{};
    const std::string words = song && withWords ? wordsKeys(song->words()) : std::string();
    std::printf("{\"result\":\"%s\"%s,\"music_length\":%d,\"duration_s\":%.6f,\"tracks\":%zu,"
                "\"events\":%zu,\"notes\":%zu%s%s}\n",
                resultName(outcome), textKeys(outcome).c_str(), song ? song->length() : 0,
                song ? song->durationSeconds() : 0.0, stats.tracks, stats.events, stats.notes,
                outcome.renderFigures.c_str(), words.c_str());
}

// Renders the song and one second of tail, so the last notes can fade, up to the most a WAV
// file holds. False, with the problem noted, when it could not.
bool render(const Arguments& arguments, Segment& segment, Outcome& outcome) {
    // The SoundFont as the player chooses it: TUNELET_SOUNDFONT unless one is named here.
    const std::string soundFont = arguments.soundFont.empty()
                                      ? EngineSettings::FromEnvironment().soundFont
                                      : arguments.soundFont;
    OfflineEngineFactory factory({soundFont, arguments.sampleRate});
    auto performance = factory.createPerformance();
    if (!performance) {
        outcome.problem = "no SoundFont loads";
        return false;
    }
    // Opened after the SoundFont has loaded, because "wb" empties an existing file: a run that
    // can't play leaves the old output as it was.
    std::FILE* file = std::fopen(arguments.output.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "tunelet-render: can't write %s\n", arguments.output.c_str());
        outcome.problem = "can't write the WAV file";
        return false;
    }
    Performance& offline = *factory.performance();
    const int rate = offline.sampleRate();
    const double songSeconds = segment.song()->durationSeconds();
    // A start beyond the song's end counts as nothing left to play, not as a negative length. A
    // 180 s song started at 60 s leaves 120 s to plan for.
    const RenderLength length =
        PlanRender(std::max(songSeconds - arguments.startSeconds, 0.0), rate, kMaxWaveFrames);
    // Holds the header's place with a size of zero; the true size is written over it after the
    // frames.
    WriteWaveHeader(file, rate, 0);

    // The measured time covers the download, the start and the writing of the frames, but not the
    // loading of the SoundFont or the closing of the file.
    const auto begin = std::chrono::steady_clock::now();
    segment.download(offline);
    // The start goes from seconds to reference time, rounded to the nearest unit, and from there
    // to the song's music time. It must be set before playSegment starts the segment.
    segment.setStartPoint(segment.musicTimeAt(static_cast<ReferenceTime>(
        std::llround(arguments.startSeconds * kReferenceUnitsPerSecond))));
    offline.playSegment(segment);
    constexpr std::int64_t kChunk = 16384;
    std::vector<float> left(kChunk);
    std::vector<float> right(kChunk);
    bool written = true;
    // The last chunk takes what is left: 40000 frames go out as 16384, 16384 and 7232. The first
    // failed write ends the loop.
    for (std::int64_t done = 0; done < length.frames && written; done += kChunk) {
        const auto count = static_cast<std::size_t>(std::min(kChunk, length.frames - done));
        offline.render(count, {left.data(), count}, {right.data(), count});
        written = WriteWaveFrames(file, {left.data(), count}, {right.data(), count});
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::fseek(file, 0, SEEK_SET);
    // The size is in bytes, four to a frame: 44100 frames give 176400. It fits 32 bits as long as
    // PlanRender keeps to the kMaxWaveFrames it was given.
    WriteWaveHeader(file, rate, static_cast<std::uint32_t>(length.frames * 4));
    // The close comes first in the condition so that it runs even after a failed write. Its result
    // counts because buffered bytes may reach the disk, and fail there, only now.
    written = std::fclose(file) == 0 && written;
    // Done before the write's outcome is looked at, so a failed write also undoes the download.
    segment.unload(offline);
    if (!written) {
        std::fprintf(stderr, "tunelet-render: can't write %s\n", arguments.output.c_str());
        outcome.problem = "can't write the WAV file";
        return false;
    }
    outcome.cut = length.cut;
    char figures[160];
    // The factor is seconds of sound per second of work: 180 s rendered in 2 s gives 90.000. A
    // clock that saw no time pass gives 0 instead of a division by zero.
    std::snprintf(figures, sizeof figures,
                  ",\"frames\":%lld,\"render_wall_s\":%.6f,\"realtime_factor\":%.3f",
                  static_cast<long long>(length.frames), wall,
                  wall > 0 ? static_cast<double>(length.frames) / rate / wall : 0.0);
    outcome.renderFigures = figures;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    tunelet::IgnoreFileSizeSignal();
    const auto arguments = parseArguments(argc, argv);
    // Exit status 2 is for wrong arguments and 1 for a failed read or render. A partial result
    // still exits with 0, so a script must look at "result" to notice it.
    if (!arguments) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const ReadResult read = ReadMidiFile(arguments->input);
    Outcome outcome;
    outcome.read = read.status;
    outcome.problem = read.problem;
    if (read.status == ReadStatus::Failed) {
        printFigures(outcome, nullptr, false);
        return 1;
    }
    Segment segment(std::make_shared<const Song>(read.file));
    // With --info the render is skipped by the short circuit. After a failed render the song's own
    // figures are still printed, beside the render's problem, which replaces the one the reader
    // may have noted.
    if (!arguments->infoOnly && !render(*arguments, segment, outcome)) {
        outcome.read = ReadStatus::Failed;
        printFigures(outcome, segment.song().get(), false);
        return 1;
    }
    printFigures(outcome, segment.song().get(), arguments->infoOnly);
    return 0;
}
