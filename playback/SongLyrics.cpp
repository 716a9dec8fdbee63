#include "playback/SongLyrics.h"

#include "engine/SongWords.h"
#include "playback/PlaybackTime.h"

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
            const std::chrono::microseconds time = PlaybackTimeOf(syllable.time);
            shown.syllables.append({Text(syllable.text), time});
            // A file's words come in time order; a stray earlier one counts from the last.
            times_.push_back(times_.empty() ? time : std::max(times_.back(), time));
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

LyricsPlace SongLyrics::placeAt(std::chrono::microseconds heard) const {
    const auto sung = std::upper_bound(times_.begin(), times_.end(), heard);
    if (sung == times_.begin()) {
        return {};
    }
    return places_[static_cast<std::size_t>(sung - times_.begin()) - 1];
}

std::optional<std::chrono::microseconds>
SongLyrics::nextSyllableAfter(std::chrono::microseconds heard) const {
    const auto next = std::upper_bound(times_.begin(), times_.end(), heard);
    if (next == times_.end()) {
        return std::nullopt;
    }
    return *next;
}

} // namespace tunelet
