/*
 * Translates between the desktop's media controls and the player. Commands are passed to the
 * session, or to the window where it has its own way of doing them, and units are converted on the
 * way: microseconds to milliseconds, a volume share to decibels. Nothing is cached here: state()
 * and positionUs() ask the session afresh at each call, so there is no copy to keep in step.
 */
#include "player/PlayerMprisPort.h"

#include "desktop/TerminationSignals.h"
#include "player/MainWindow.h"
#include "player/OutsideFiles.h"
#include "player/PlayerSession.h"
#include "program/VolumeRange.h"
#include "texts/ShortName.h"
#include "widgets/WindowActivation.h"

#include <algorithm>
#include <string>

namespace tunelet {

namespace {

// MPRIS knows just three playback states, so the remaining ones, such as NotReady before the
// engine is up, are told as Stopped.
MprisPlayback MprisPlaybackOf(PlaybackState state) {
    switch (state) {
    case PlaybackState::Playing:
        return MprisPlayback::Playing;
    case PlaybackState::Paused:
        return MprisPlayback::Paused;
    default:
        return MprisPlayback::Stopped;
    }
}

// The engine has decoded the song's texts with the file's code page.
QString SongText(const std::string& utf8) {
    return QString::fromStdString(utf8).trimmed();
}

// A soft-karaoke title first, then the song's name, then the file's.
QString TrackTitle(const SongLyrics& lyrics, const TrackTexts& texts, const QString& path) {
    if (!lyrics.title().isEmpty()) {
        return lyrics.title();
    }
    // The name is already trimmed, so one made of blanks counts as empty and gives way to the
    // file's name.
    const QString name = SongText(texts.name);
    return name.isEmpty() ? ShortName(path) : name;
}

// A stopped track is still loaded and keeps its title and length; state() leaves the track fields
// at their defaults in the states not named here.
bool TrackLoaded(PlaybackState state) {
    return state == PlaybackState::Playing || state == PlaybackState::Paused ||
           state == PlaybackState::Stopped;
}

} // namespace

PlayerMprisPort::PlayerMprisPort(PlayerSession& session, MainWindow& window)
    : session_(session), window_(window) {}

// As MPRIS has it, a play of a playing track changes nothing: the session's play would start it
// again from where it last began, moving the position back without a seek.
void PlayerMprisPort::play() {
    if (session_.state() != PlaybackState::Playing) {
        session_.play();
    }
}

void PlayerMprisPort::pause() {
    session_.pause();
}

void PlayerMprisPort::playPause() {
    session_.playOrPause();
}

void PlayerMprisPort::stop() {
    session_.stop();
}

void PlayerMprisPort::next() {
    window_.playNeighbour(TrackStep::Forward);
}

void PlayerMprisPort::previous() {
    window_.playNeighbour(TrackStep::Back);
}

void PlayerMprisPort::openFile(const QString& path) {
    OpenOutsideFiles(session_, {path});
}

void PlayerMprisPort::setPosition(std::int64_t positionUs) {
    // The cast cuts towards zero: 1,999 µs becomes 1 ms.
    session_.seekTo(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::microseconds{positionUs}));
}

void PlayerMprisPort::setVolume(double volume) {
    session_.setVolume(VolumeDecibelsOfShare(volume));
}

void PlayerMprisPort::raise() {
    raiseWith({});
}

void PlayerMprisPort::raiseWith(const QByteArray& activationToken) {
    // Clears the minimized bit alone, so a maximized window comes back maximized.
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
    ActivateAtRequest(window_, activationToken);
}

void PlayerMprisPort::quit() {
    EndProgram([this] { window_.close(); });
}

MprisPlayerState PlayerMprisPort::state() const {
    const PlaybackState playback = session_.state();
    MprisPlayerState state;
    state.playback = MprisPlaybackOf(playback);
    // The playback state decides, not the path: the session sets currentFile() before it tries the
    // load, so the path may name a file that failed to load.
    if (TrackLoaded(playback)) {
        state.trackPath = session_.currentFile().value_or(QString());
        const TrackTexts texts = session_.playback().songTexts();
        const SongLyrics& lyrics = *session_.playback().lyrics();
        state.trackTitle = TrackTitle(lyrics, texts, state.trackPath);
        state.trackComment = SongText(texts.copyright);
        state.trackArtist = lyrics.performer();
        state.trackLyrics = lyrics.plainText();
        state.trackLengthUs = session_.playback().duration().count();
    }
    // Neither answer looks at the disk. With the neighbouring files gone, Next can still be
    // offered, and the session's playNeighbour() then does nothing.
    state.canGoNext = session_.hasNeighbour(TrackStep::Forward);
    state.canGoPrevious = session_.hasNeighbour(TrackStep::Back);
    // The same two states in which the session's seekTo() acts; in others it returns without
    // moving.
    state.canSeek = playback == PlaybackState::Playing || playback == PlaybackState::Paused;
    // The session keeps whole decibels, so a share set through setVolume() may read back slightly
    // different.
    state.volume = ShareOfVolumeRange(session_.sound().volume);
    return state;
}

std::int64_t PlayerMprisPort::positionUs() const {
    return session_.playback().playTime().count();
}

} // namespace tunelet
