#pragma once

// The lyrics window: a small shaped panel in the info window's look showing the line being sung,
// its sung syllables lit, and the line after it. The light follows the heard clock: it is read
// again at each syllable's time while the song plays, held while it pauses, and back at the
// first line, unlit, once it stops.

#include "playback/MidiPlayback.h"
#include "playback/SongLyrics.h"
#include "settings/Config.h"
#include "widgets/WindowPlacement.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace tunelet {

class InterfaceTexts;
class SungLineLabel;

// Where the lyrics window of `lyrics` goes for a face at `face` when it has no place of its
// own: below the info window's place, whole inside the available area.
QPoint LyricsWindowPlace(const QRect& face, const QSize& lyrics, const QRect& available);

class LyricsWindow : public QWidget {
public:
    // Where the song is as the listener hears it, from the song's beginning.
    using HeardClock = std::function<ReferenceTime()>;

    LyricsWindow(const InterfaceTexts& texts, HeardClock heard, QWidget* mainWindow,
                 const LyricsWindowConfig& config);

    // The words of the song loaded now, and how it plays; also after a seek.
    void follow(std::shared_ptr<const SongLyrics> lyrics, PlaybackState state);
    void followLanguage();
    LyricsWindowConfig config() const;

    const SungLineLabel& currentLine() const { return *currentLine_; }
    const SungLineLabel& nextLine() const { return *nextLine_; }
    // The parts' object names: "background", "englishTitle", "display", "currentLine",
    // "nextLine".

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createComponents();
    // Shows the place the heard clock gives and waits for the next syllable's time.
    void showHeardPlace();
    void showPlace(const LyricsPlace& place);
    void keepOnScreen();

    const InterfaceTexts& texts_;
    HeardClock heard_;
    QPointer<QWidget> mainWindow_;
    std::shared_ptr<const SongLyrics> lyrics_ = std::make_shared<const SongLyrics>();
    PlaybackState state_ = PlaybackState::NoFile;
    QTimer nextSyllable_;
    RememberedPlace place_;
    bool placed_ = false;
    QLabel* background_ = nullptr;
    QLabel* englishTitle_ = nullptr;
    QWidget* display_ = nullptr;
    SungLineLabel* currentLine_ = nullptr;
    SungLineLabel* nextLine_ = nullptr;
};

} // namespace tunelet
