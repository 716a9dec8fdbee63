#pragma once

// What the desktop's media controls need of the player: its commands and its state. The
// player's model implements it; each command goes the way the face's button or the menu item
// goes, so the windows follow.

#include <QString>
#include <cstdint>

namespace tunelet {

enum class MprisPlayback { Stopped, Playing, Paused };

struct MprisPlayerState {
    MprisPlayback playback = MprisPlayback::Stopped;
    // The loaded track's full path (files/PathBytes), empty while none is loaded.
    QString trackPath;
    QString trackTitle;
    std::int64_t trackLengthUs = 0;
    bool canGoNext = false;
    bool canGoPrevious = false;
    // Whether setPosition() moves the play position.
    bool canSeek = false;
    // The song's copyright notice; empty where it has none.
    QString trackComment;
    // The performer and the song's words (one sung line per line); empty where it has none.
    QString trackArtist;
    QString trackLyrics;
    // The output volume, 0.0 (the quietest) to 1.0.
    double volume = 1.0;

    friend bool operator==(const MprisPlayerState&, const MprisPlayerState&) = default;
};

class MprisPlayerPort {
public:
    virtual ~MprisPlayerPort() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // A local file the desktop asks to play (files/PathBytes).
    virtual void openFile(const QString& path) = 0;
    // Only called while the state says canSeek; 0 <= positionUs <= the track's length.
    virtual void setPosition(std::int64_t positionUs) = 0;
    // A number, held within 0.0 to 1.0 by the player.
    virtual void setVolume(double volume) = 0;
    virtual void raise() = 0;
    virtual void quit() = 0;

    [[nodiscard]] virtual MprisPlayerState state() const = 0;
    [[nodiscard]] virtual std::int64_t positionUs() const = 0;
};

} // namespace tunelet
