#pragma once

// A song's words as the windows and the media controls show them: lines of timed syllables,
// and where the singing is at a moment of the song.

#include "engine/EngineApi.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <compare>
#include <optional>
#include <vector>

namespace tunelet {

struct LyricsSyllable {
    QString text;
    ReferenceTime time = 0; // from the song's beginning, through its tempo map
};

struct LyricsLine {
    QList<LyricsSyllable> syllables;
    bool opensParagraph = false;

    QString text() const;
};

// The line being sung and how many of its syllables have been.
struct LyricsPlace {
    qsizetype line = 0;
    qsizetype sung = 0;
    friend auto operator<=>(const LyricsPlace&, const LyricsPlace&) = default;
};

class SongLyrics {
public:
    SongLyrics() = default;
    explicit SongLyrics(const SongWords& words);

    const QList<LyricsLine>& lines() const { return lines_; }
    bool isEmpty() const { return lines_.isEmpty(); }
    // Soft karaoke's @T lines; empty where the file has none.
    const QString& title() const { return title_; }
    const QString& performer() const { return performer_; }
    const QStringList& notes() const { return notes_; }

    // One sung line per line, paragraphs apart by an empty line.
    QString plainText() const;
    // Every syllable whose time has come is sung; before the first, nothing of the first line.
    LyricsPlace placeAt(ReferenceTime heard) const;
    // The next syllable's time after `heard`; none once the last is sung.
    std::optional<ReferenceTime> nextSyllableAfter(ReferenceTime heard) const;

private:
    QList<LyricsLine> lines_;
    QString title_;
    QString performer_;
    QStringList notes_;
    // Every syllable's time in order, with the place its singing makes.
    std::vector<ReferenceTime> times_;
    std::vector<LyricsPlace> places_;
};

} // namespace tunelet
