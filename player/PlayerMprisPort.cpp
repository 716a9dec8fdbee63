/*
 * Carries the commands of the desktop's media controls to the player session, and those for
 * raising and closing to the main window. It keeps no playback state of its own: each request for
 * the state builds a fresh answer from the session, with times converted from reference units to
 * microseconds.
 */
#include "player/PlayerMprisPort.h"

#include "core/ShortName.h"
#include "player/MainWindow.h"
#include "player/PlayerSession.h"

namespace tunelet {

namespace {

constexpr ReferenceTime kReferenceUnitsPerMicrosecond = kReferenceUnitsPerSecond / 1'000'000;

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

bool TrackLoaded(PlaybackState state) {
    // Stopped counts as loaded, since such a track still has a path and a length to report.
    // MprisPlaybackOf() alone cannot tell this, as it gives Stopped for the remaining states too.
    return state == PlaybackState::Playing || state == PlaybackState::Paused ||
           state == PlaybackState::Stopped;
}

} // namespace

PlayerMprisPort::PlayerMprisPort(PlayerSession& session, MainWindow& window)
    : session_(session), window_(window) {}

void PlayerMprisPort::play() {
    session_.play();
}

void PlayerMprisPort::pause() {
    session_.pause();
}

void PlayerMprisPort::playPause() {
    if (session_.state() == PlaybackState::Playing) {
        pause();
    } else {
        play();
    }
}

void PlayerMprisPort::stop() {
    session_.stop();
}

// A load from inside a modal window or another load is not started, as the tray's events are
// not handled then.
void PlayerMprisPort::next() {
    if (!session_.busy()) {
        session_.playNeighbour(TrackStep::Forward);
    }
}

void PlayerMprisPort::previous() {
    if (!session_.busy()) {
        session_.playNeighbour(TrackStep::Back);
    }
}

void PlayerMprisPort::openFile(const QString& path) {
    // No busy test here, unlike next() and previous(): the session is given the path even during a
    // load or a dialog.
    session_.playHandedOverTrack(path);
}

// The state never offers seeking, so the service never calls this.
void PlayerMprisPort::setPosition(std::int64_t) {}

void PlayerMprisPort::raise() {
    // Clears the minimized flag alone and leaves the other window states as they are.
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void PlayerMprisPort::quit() {
    // Goes through closeEvent(), so the settings are written and a failed save can keep the
    // program running.
    window_.close();
}

MprisPlayerState PlayerMprisPort::state() const {
    const PlaybackState playback = session_.state();
    MprisPlayerState state;
    state.playback = MprisPlaybackOf(playback);
    if (TrackLoaded(playback)) {
        state.trackPath = session_.currentFile();
        state.trackTitle = ShortName(state.trackPath);
        state.trackLengthUs = session_.playback().duration() / kReferenceUnitsPerMicrosecond;
    }
    state.canGoNext = session_.hasNeighbour(TrackStep::Forward);
    state.canGoPrevious = session_.hasNeighbour(TrackStep::Back);
    return state;
}

std::int64_t PlayerMprisPort::positionUs() const {
    return session_.playback().playTime() / kReferenceUnitsPerMicrosecond;
}

} // namespace tunelet
