// libFuzzer harness over the MIDI reader and the song timeline the engine builds from what it
// read: the merged events, their times through the tempo map, and the lengths of a play and of
// a render, and the song's words. A broken promise of the timeline stops the run like a crash.

#include "engine/Lengths.h"
#include "engine/MidiFile.h"
#include "engine/Song.h"
#include "engine/WaveFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace tunelet::engine;
using tunelet::ReferenceTime;
using tunelet::WordsLine;
using tunelet::WordsSyllable;

void require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

// Events in tick order, and so in time order: the sequencer dispatches them in that order.
void checkOrder(const Song& song) {
    const auto events = song.events();
    for (std::size_t i = 1; i < events.size(); ++i) {
        require(std::uint64_t{events[i - 1].tick} <= std::uint64_t{events[i].tick});
        require(song.secondsOf(events[i - 1]) <= song.secondsOf(events[i]));
    }
}

void checkTimeline(const Song& song, std::size_t fileSize) {
    const auto events = song.events();
    std::size_t sysexBytes = 0;
    for (const SongEvent& event : events) {
        require(event.kind == EventKind::SysEx || song.payloadOf(event).empty());
        sysexBytes += song.payloadOf(event).size();
    }
    require(sysexBytes <= fileSize);
    require(song.stats().events >= events.size());
    checkOrder(song);
    if (!events.empty()) {
        require(song.durationSeconds() >= song.secondsOf(events.back()));
    }
}

void checkLengths(const Song& song) {
    require(song.length() >= 0);
    for (const int rate : {8000, 44100, 192000}) {
        const RenderLength length = PlanRender(song.durationSeconds(), rate, kMaxWaveFrames);
        require(length.frames >= 0 && length.frames <= kMaxWaveFrames);
        require(36 + 4 * length.frames <= std::int64_t{UINT32_MAX});
    }
    // A play from halfway: where it starts, and the music clock somewhere past the end.
    const double middle = song.tickOfMusicTime(song.length() / 2.0);
    const std::size_t first = song.firstEventFrom(middle);
    require(first <= song.events().size());
    if (first < song.events().size()) {
        require(static_cast<double>(song.events()[first].tick) >= middle);
    }
    const double later = song.tempo().secondsAt(middle) + 3600.0;
    const std::int64_t music = WrappedMusicTicks(song.musicTimeOfTick(song.tempo().tickAt(later)));
    require(music > -(std::int64_t{1} << 32) && music < (std::int64_t{1} << 32));
}

// The words come in time order, each syllable with text, none before the song begins.
void checkWords(const Song& song) {
    ReferenceTime last = 0;
    for (const WordsLine& line : song.words().lines) {
        require(!line.syllables.empty());
        for (const WordsSyllable& syllable : line.syllables) {
            require(!syllable.text.empty() && syllable.time >= last);
            last = syllable.time;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ReadResult read = ReadMidi({data, size});
    if (read.status == ReadStatus::Failed) {
        return 0;
    }
    const Song song(read.file);
    checkTimeline(song, size);
    checkLengths(song);
    checkWords(song);
    return 0;
}
