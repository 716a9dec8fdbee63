#pragma once

// The words of a song as its file carries them (lyric events or soft karaoke), decoded to UTF-8
// and timed through the song's tempo map.

#include "engine/EngineApi.h"

#include <string>
#include <vector>

namespace tunelet {

struct WordsSyllable {
    std::string text;       // UTF-8, its spaces kept
    ReferenceTime time = 0; // from the song's beginning
};

struct WordsLine {
    std::vector<WordsSyllable> syllables;
    bool opensParagraph = false; // an empty line stands before it
};

struct SongWords {
    std::vector<WordsLine> lines;
    // Soft karaoke's headers: the first two @T lines, the later ones, and the @I lines.
    std::string title;
    std::string performer;
    std::vector<std::string> notes;
    std::vector<std::string> information;
};

} // namespace tunelet
