/*
 * Converts a song's parsed words into display lines and, beside them, two parallel arrays with one
 * entry per syllable: when it is sung and which place that makes. Lookups by time are binary
 * searches over the first array, and the index found reads the second. Both therefore have to grow
 * together, and the times must never decrease.
 */
#include "playback/SongLyrics.h"

#include "engine/SongWords.h"

#include <algorithm>

namespace tunelet {

namespace {

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

QString LyricsLine::text() const {
    QString text;
    for (const LyricsSyllable& syllable : syllables) {
        text += syllable.text;
    }
    return text;
}

SongLyrics::SongLyrics(const SongWords& words)
    : title_(Text(words.title).trimmed()), performer_(Text(words.performer).trimmed()) {
    for (const std::string& note : words.notes) {
        notes_.append(Text(note).trimmed());
    }
    for (const WordsLine& line : words.lines) {
        LyricsLine shown{{}, line.opensParagraph};
        for (const WordsSyllable& syllable : line.syllables) {
            shown.syllables.append({Text(syllable.text), syllable.time});
            // A file's words come in time order; a stray earlier one counts from the last.
            times_.push_back(times_.empty() ? syllable.time
                                            : std::max(times_.back(), syllable.time));
            // The line is not appended yet, so lines_.size() is its own index, while the syllable
            // already is, so the count includes it: the third syllable of the second line gives
            // {1, 3}.
            places_.push_back({lines_.size(), shown.syllables.size()});
        }
        lines_.append(shown);
    }
}

QString SongLyrics::plainText() const {
    QStringList text;
    for (const LyricsLine& line : lines_) {
        if (line.opensParagraph) {
            text.append(QString());
        }
        text.append(line.text().trimmed());
    }
    return text.join(QLatin1Char('\n'));
}

LyricsPlace SongLyrics::placeAt(ReferenceTime heard) const {
    // Finds the first time later than `heard`, so the entry before it is the last one sung. With
    // times 100, 300, 300, hearing 300 gives the third entry and hearing 99 gives none.
    const auto sung = std::upper_bound(times_.begin(), times_.end(), heard);
    if (sung == times_.begin()) {
        return {};
    }
    return places_[static_cast<std::size_t>(sung - times_.begin()) - 1];
}

std::optional<ReferenceTime> SongLyrics::nextSyllableAfter(ReferenceTime heard) const {
    const auto next = std::upper_bound(times_.begin(), times_.end(), heard);
    if (next == times_.end()) {
        return std::nullopt;
    }
    return *next;
}

} // namespace tunelet
