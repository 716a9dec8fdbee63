#pragma once

// Reads a song's words from its text events: lyric events (FF 05), where a carriage return or a
// line feed breaks the line, or soft karaoke (FF 01), where @ lines are headers, a text led by
// "\" opens a paragraph and one led by "/" a line. A file with both gives the kind with more
// syllables. A soft-karaoke title may stand in a track name.

#include "engine/MidiFile.h"
#include "engine/SongWords.h"
#include "engine/TempoMap.h"
#include "engine/TextEncoding.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tunelet::engine {

inline constexpr std::uint8_t kMetaText = 0x01;
inline constexpr std::uint8_t kMetaLyric = 0x05;
// kMetaTrackName (MidiFile.h) may carry soft karaoke's @T title too.

// A text, track name or lyric event of any track, on the song's timeline.
struct TimedText {
    std::uint64_t tick = 0;
    std::uint32_t track = 0;
    std::uint8_t type = 0;
    std::string_view bytes;
};

// `texts` in time order; each is decoded from `page`.
SongWords ReadSongWords(std::span<const TimedText> texts, CodePage page, const TempoMap& tempo);

} // namespace tunelet::engine
