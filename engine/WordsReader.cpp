/*
 * Turns a time-ordered list of text events into lines of timed syllables, in two independent
 * passes: one splits lyric events at line ends, the other follows the marks and headers of soft
 * karaoke. Each pass fills its own WordsBuilder, which remembers a break until the next syllable
 * arrives, while TextTimes decodes and times each event. ReadSongWords then takes the headers from
 * the karaoke pass and the lines from the pass with more syllables, so the two results can mix.
 */
#include "engine/WordsReader.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace tunelet::engine {

namespace {

// Lines and paragraphs as the marks between syllables open them.
class WordsBuilder {
public:
    // Empty text neither opens a line nor counts, so callers may pass what is left around a break
    // unchecked. Breaks take effect only here, which is why trailing ones leave no empty line.
    void add(std::string text, ReferenceTime time) {
        if (text.empty()) {
            return;
        }
        if (!lineOpen_) {
            // The first line never opens a paragraph, whatever breaks came before it.
            words_.lines.push_back({{}, paragraphNext_ && !words_.lines.empty()});
            lineOpen_ = true;
            paragraphNext_ = false;
        }
        words_.lines.back().syllables.push_back({std::move(text), time});
        ++syllables_;
    }
    // A break with no syllable since the last one leaves an empty line: a new paragraph.
    void breakLine() {
        // With "A", break, break, "B", the first break closes A's line and the second finds none
        // open, so B starts a paragraph.
        if (lineOpen_) {
            lineOpen_ = false;
        } else {
            paragraphNext_ = true;
        }
    }
    void breakParagraph() {
        lineOpen_ = false;
        paragraphNext_ = true;
    }

    std::size_t syllables() const { return syllables_; }
    SongWords& words() { return words_; }

private:
    SongWords words_;
    bool lineOpen_ = false;
    bool paragraphNext_ = false;
    // Kept apart from words_, so the count still holds after words() has been moved from.
    std::size_t syllables_ = 0;
};

// Holds the tempo map by reference, so the map must outlive it.
class TextTimes {
public:
    TextTimes(const TempoMap& tempo, CodePage page) : tempo_(tempo), page_(page) {}
    ReferenceTime timeOf(const TimedText& text) const {
        return std::llround(tempo_.secondsAt(static_cast<double>(text.tick)) *
                            kReferenceUnitsPerSecond);
    }
    std::string textOf(const TimedText& text) const { return ToUtf8(text.bytes, page_); }

private:
    const TempoMap& tempo_;
    CodePage page_;
};

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// One event may hold several lines, and all its pieces get the event's one time. "la\r\nli" adds
// "la", breaks once, steps over the LF and adds "li" from index 4.
void AddLyricEvent(WordsBuilder& builder, const std::string& text, ReferenceTime time) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsLineEnd(text[i])) {
            continue;
        }
        builder.add(text.substr(start, i - start), time);
        builder.breakLine();
        // CR LF is one break.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    // After a closing line end this is an empty string, which add drops.
    builder.add(text.substr(start), time);
}

WordsBuilder ReadLyricEvents(std::span<const TimedText> texts, const TextTimes& times) {
    WordsBuilder builder;
    for (const TimedText& text : texts) {
        if (text.type == kMetaLyric) {
            AddLyricEvent(builder, times.textOf(text), times.timeOf(text));
        }
    }
    return builder;
}

// The size test guards text[1] and also lets TakeHeader cut two characters off.
bool IsKaraokeHeader(std::string_view text) {
    return text.size() >= 2 && text[0] == '@' &&
           std::string_view("KVLIT").find(text[1]) != std::string_view::npos;
}

bool IsMarked(std::string_view text) {
    return text.starts_with('\\') || text.starts_with('/');
}

void TakeHeader(SongWords& words, int& titles, const std::string& header) {
    const std::string value = header.substr(2);
    if (header[1] == 'T') {
        std::string& slot = titles == 0 ? words.title : words.performer;
        if (titles < 2) {
            slot = value;
        } else {
            words.notes.push_back(value);
        }
        ++titles;
    } else if (header[1] == 'I') {
        words.information.push_back(value);
    }
}

// The tracks whose texts carry the marks; where none does, every track with texts.
std::set<std::uint32_t> SyllableTracks(std::span<const TimedText> texts) {
    std::set<std::uint32_t> marked;
    std::set<std::uint32_t> all;
    for (const TimedText& text : texts) {
        if (text.type == kMetaText) {
            all.insert(text.track);
            if (IsMarked(text.bytes)) {
                marked.insert(text.track);
            }
        }
    }
    return marked.empty() ? all : marked;
}

// Headers stand in text events, and a title also in a track name.
bool IsHeaderEvent(const TimedText& text) {
    return (text.type == kMetaText || text.type == kMetaTrackName) && IsKaraokeHeader(text.bytes);
}

WordsBuilder ReadSoftKaraoke(std::span<const TimedText> texts, const TextTimes& times) {
    WordsBuilder builder;
    // Without a single header the text events are taken for remarks, and the empty result leaves
    // the choice to the lyric events.
    if (std::none_of(texts.begin(), texts.end(), IsHeaderEvent)) {
        return builder;
    }
    const std::set<std::uint32_t> tracks = SyllableTracks(texts);
    // A track's texts before its first mark are notes about the file, not words.
    std::set<std::uint32_t> singing;
    int titles = 0;
    for (const TimedText& text : texts) {
        // Tested before the type and track, since a header may stand in a track name or in a track
        // that carries no syllables.
        if (IsHeaderEvent(text)) {
            TakeHeader(builder.words(), titles, times.textOf(text));
            continue;
        }
        if (text.type != kMetaText || !tracks.contains(text.track)) {
            continue;
        }
        std::string decoded = times.textOf(text);
        // "\Hel", "lo", "/world" give a line of two syllables and then a line of one. A text that
        // is only a mark breaks but adds nothing, as it is empty once the mark is erased.
        if (IsMarked(decoded)) {
            singing.insert(text.track);
            if (decoded.starts_with('\\')) {
                builder.breakParagraph();
            } else {
                builder.breakLine();
            }
            decoded.erase(0, 1);
        }
        if (singing.contains(text.track)) {
            builder.add(std::move(decoded), times.timeOf(text));
        }
    }
    return builder;
}

} // namespace

SongWords ReadSongWords(std::span<const TimedText> texts, CodePage page, const TempoMap& tempo) {
    const TextTimes times(tempo, page);
    WordsBuilder lyrics = ReadLyricEvents(texts, times);
    WordsBuilder karaoke = ReadSoftKaraoke(texts, times);
    SongWords words = std::move(karaoke.words());
    // On a tie the lyric events win. Only the lines are replaced, so title, performer, notes and
    // information stay those of the karaoke headers.
    if (lyrics.syllables() >= karaoke.syllables()) {
        // The headers still name the song.
        words.lines = std::move(lyrics.words().lines);
    }
    return words;
}

} // namespace tunelet::engine
