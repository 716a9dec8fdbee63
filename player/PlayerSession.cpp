/*
 * Carries out the player's commands on one track list and one playback, and announces the results
 * by signals. A file is loaded through a temporary copy, then reportLoad() announces the outcome;
 * play() starts the timers and has the following entry read ahead. At the end of a track
 * endOfTrackStep() goes on with that entry, or stops and loads the next in the ordinary way. Files
 * from outside wait in a queue while the busy count is above zero, which it is from construction
 * until start() has brought the engine up.
 */
#include "player/PlayerSession.h"

#include "files/OutsidePath.h"
#include "files/PathBytes.h"
#include "playback/TemporaryCopy.h"
#include "player/StatusDisplay.h"
#include "playlist/TrackAdvance.h"
#include "program/VolumeRange.h"
#include "texts/ShortName.h"

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>
#include <utility>

namespace tunelet {

namespace {

constexpr int kStatusIntervalMs = 110;
constexpr int kEndOfTrackIntervalMs = 1000;
constexpr int kVolumeStepDecibels = 3;

// stat() follows links, so a link to a file counts and a dangling one does not. A directory, or a
// path that can't be examined, counts as missing.
bool fileExists(const QString& path) {
    struct stat info {};
    return ::stat(EncodePathBytes(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Takes the place of fileExists() in hasNeighbour(), which then answers from the list alone
// without touching the disk.
bool anyFile(const QString&) {
    return true;
}

ErrorText EngineFailureText(EngineStep step) {
    switch (step) {
    case EngineStep::Performance:
        return ErrorText::NoPerformance;
    case EngineStep::Port:
        return ErrorText::NoPort;
    case EngineStep::Loader:
        break;
    }
    return ErrorText::NoLoader;
}

} // namespace

BusyScope::BusyScope(PlayerSession& session) : session_(session) {
    session_.enterBusy();
}

BusyScope::~BusyScope() {
    session_.leaveBusy();
}

// The initializers lean on the order of declaration in the class: messages_ takes texts_, and
// announcedState_ reads playback_, so both must stay declared after what they use.
PlayerSession::PlayerSession(PlaybackEngine& engine, MessageBoxPresenter& presenter,
                             const SessionOptions& options)
    : messages_(presenter, texts_), playback_(engine), autoRepeat_(options.autoRepeat),
      autoPlay_(options.autoPlay), sound_(options.sound), announcedState_(playback_.state()) {
    texts_.select(options.languageNumber);
    // Nobody can be connected yet, so this busyChanged(true) reaches no listener; a window made
    // later has to ask busy().
    startingUp_.emplace(*this);
    statusTimer_.setInterval(kStatusIntervalMs);
    connect(&statusTimer_, &QTimer::timeout, this, &PlayerSession::statusTick);
    endOfTrackTimer_.setInterval(kEndOfTrackIntervalMs);
    // The timer and the ended handler below share one step. Whichever comes second finds the next
    // track sounding or the playback stopped, and returns.
    connect(&endOfTrackTimer_, &QTimer::timeout, this, &PlayerSession::endOfTrackStep);
    // The playback tells of the end as it is heard, so the next entry follows without a gap.
    playback_.setEndedHandler([this] { endOfTrackStep(); });
    connect(&soundFontChange_, &SoundFontChange::readFinished, this,
            &PlayerSession::finishSoundFontChange);
}

PlayerSession::~PlayerSession() {
    // Emptied first, so that leaving busy schedules no playWaitingTracks(). The scope is then
    // ended by hand while the members still live: waitingTracks_ is declared after startingUp_ and
    // would be destroyed before it, yet leaveBusy() reads it.
    waitingTracks_.clear();
    startingUp_.reset();
}

void PlayerSession::start(const QStringList& filesToPlay) {
    // After a failure startingUp_ stays held: the session remains busy, and files handed over
    // later only join the queue.
    if (const std::optional<EngineFailure> failure = playback_.init()) {
        reportEngineFailure(*failure);
        return;
    }
    announceState();
    TemporaryCopy::RemoveLeftovers();
    // Must come before the files are opened, or openOutsideTracks() would queue them. Files that
    // were already waiting are taken up from the event loop, thus after the ones given here.
    startingUp_.reset();
    if (!filesToPlay.isEmpty()) {
        openOutsideTracks(filesToPlay);
    }
}

void PlayerSession::reportEngineFailure(const EngineFailure& failure) {
    Q_EMIT engineFailed();
    messages_.fatal(texts_[EngineFailureText(failure.step)], failure.detail);
}

QString PlayerSession::trackLabel() const {
    return ShortName(currentFile_.value_or(QString())) + QStringLiteral(" [") +
           QString::number(tracks_.current()) + QLatin1Char(']');
}

void PlayerSession::setAutoRepeat(bool on) {
    if (autoRepeat_ != on) {
        autoRepeat_ = on;
        // Auto-repeat changes what follows the last entry. With three entries and the last one
        // playing, turning it on makes entry 0 the one to read ahead; turning it off drops it.
        prepareNextEntry();
        Q_EMIT optionsChanged();
    }
}

void PlayerSession::setAutoPlay(bool on) {
    if (autoPlay_ != on) {
        autoPlay_ = on;
        Q_EMIT optionsChanged();
    }
}

void PlayerSession::openOutsideTracks(const QStringList& paths) {
    // The paths are queued unchecked; they are admitted, and any refusal is shown, when their turn
    // comes.
    if (busy()) {
        waitingTracks_.append(paths);
        return;
    }
    const AdmittedPaths admitted = AdmitPaths(paths);
    messages_.warnOfRefused(admitted.refused);
    insertTracks(admitted.paths, PlayRule::Play);
}

void PlayerSession::insertTracks(const QStringList& paths, PlayRule rule) {
    if (paths.isEmpty()) {
        return;
    }
    tracks_.insertAfterCurrent(paths);
    // The paths stay in the list even if the first is not found. loadTrack() then returns before
    // it touches the playback, so what played goes on.
    if (loadTrack(paths.front()) && rule == PlayRule::Play) {
        play();
    }
}

void PlayerSession::enterBusy() {
    // Only the step from 0 to 1 is announced, and in leaveBusy() the step from 1 to 0; nested
    // scopes change the count silently.
    if (busyDepth_++ == 0) {
        Q_EMIT busyChanged(true);
    }
}

void PlayerSession::leaveBusy() {
    if (--busyDepth_ != 0) {
        return;
    }
    Q_EMIT busyChanged(false);
    // Not from here: the scope may end in the middle of a command that goes on after it.
    if (!waitingTracks_.isEmpty()) {
        QTimer::singleShot(0, this, &PlayerSession::playWaitingTracks);
    }
}

void PlayerSession::playWaitingTracks() {
    // Busy is asked before each round because a file just opened may have changed it.
    // openOutsideTracks() would put the list straight back while busy, and the loop would never
    // end.
    while (!busy() && !waitingTracks_.isEmpty()) {
        openOutsideTracks(waitingTracks_.takeFirst());
    }
}

void PlayerSession::playNeighbour(TrackStep step) {
    if (const auto neighbour = tracks_.neighbour(step, autoRepeat_, fileExists)) {
        stop();
        playEntry(*neighbour);
    }
}

bool PlayerSession::hasNeighbour(TrackStep step) const {
    return tracks_.neighbour(step, autoRepeat_, anyFile).has_value();
}

void PlayerSession::playEntry(std::int32_t index) {
    tracks_.setCurrent(index);
    loadCurrent();
    play();
}

void PlayerSession::loadCurrent() {
    loadTrack(tracks_.currentPath());
}

// True means that the file was found, not that it loaded. Callers may go on to play() after a
// failed load, as play() checks the state the playback really reached.
bool PlayerSession::loadTrack(const QString& path) {
    if (!fileExists(path)) {
        messages_.warning(texts_[ErrorText::FileNotFound] + QLatin1Char('\n') + path);
        return false;
    }
    currentFile_ = path;
    Q_EMIT loadingChanged(true);
    std::optional<LoadFailure> failure;
    QString copyLeft;
    {
        TemporaryCopy copy;
        failure = copy.copyFrom(path);
        if (failure) {
            // A copy that failed is a load that failed; the engine is not asked to read it.
            playback_.unload();
        } else {
            failure = playback_.load(copy.readPath());
        }
        // The path is noted before the removal because the warning needs it if the copy can't be
        // deleted. The removal comes before reportLoad(), so no listener runs while the copy is in
        // use.
        const QString copyPath = copy.path();
        if (!copy.remove()) {
            copyLeft = copyPath;
        }
    }
    reportLoad(path, failure, copyLeft);
    return true;
}

void PlayerSession::reportLoad(const QString& path, const std::optional<LoadFailure>& failure,
                               const QString& copyLeft) {
    // Shared by ordinary loads and by goOnWithEntry(). The caller has emitted
    // loadingChanged(true); the matching false comes last, after the new label, and on failure
    // too.
    announceState();
    Q_EMIT progressChanged(0);
    if (failure) {
        messages_.warning(texts_[ErrorText::FileNotLoaded] + path, failure->reason);
    }
    if (!copyLeft.isEmpty()) {
        messages_.warning(texts_[ErrorText::CannotDeleteFile] + QLatin1Char('\n') + copyLeft);
    }
    Q_EMIT trackChanged(trackLabel());
    Q_EMIT loadingChanged(false);
}

void PlayerSession::replacePlaylist(const QStringList& paths, int selectedRow, PlayRule rule) {
    // Has to be read before replace(), which changes the current index; -1 stands for an empty
    // list.
    const bool hadEntries = tracks_.current() >= 0;
    tracks_.replace(paths, selectedRow);
    if (!paths.isEmpty()) {
        if (hadEntries) {
            stop();
        }
        loadCurrent();
        if (rule == PlayRule::Play) {
            play();
        }
    } else if (hadEntries && currentFile_) {
        // The list never becomes empty again once a file was found.
        tracks_.replace({*currentFile_}, 0);
    }
}

// The status tick runs only while a track plays, so nothing wakes at rest; a change of state
// redraws the status at once.
void PlayerSession::announceState() {
    if (playback_.state() == PlaybackState::Playing) {
        // Starting an active QTimer begins its interval anew, so a running one is left alone.
        if (!statusTimer_.isActive()) {
            statusTimer_.start();
        }
    } else {
        statusTimer_.stop();
    }
    if (playback_.state() != announcedState_) {
        announcedState_ = playback_.state();
        Q_EMIT stateChanged(announcedState_);
        showStatus();
    }
}

void PlayerSession::play() {
    playback_.play();
    // With nothing playable loaded the state does not become Playing, and neither timer is
    // started.
    if (playback_.state() != PlaybackState::Playing) {
        return;
    }
    // A load in between leaves the timer running; it keeps its rhythm.
    if (!endOfTrackTimer_.isActive()) {
        endOfTrackTimer_.start();
    }
    announceState();
    prepareNextEntry();
}

void PlayerSession::prepareNextEntry() {
    if (!playback_.joinsTracks()) {
        return;
    }
    // When nothing plays there is no end to join to, so an entry prepared earlier is dropped.
    const auto next = playback_.state() == PlaybackState::Playing
                          ? tracks_.neighbour(TrackStep::Forward, autoRepeat_, fileExists)
                          : std::nullopt;
    if (!next) {
        playback_.dropPrepared();
        return;
    }
    const QString& path = tracks_.entries().at(*next);
    // Already read ahead under this name: play() and setAutoRepeat() can come here repeatedly
    // without reading the file again.
    if (playback_.preparedName() == path) {
        return;
    }
    // Read through a copy of its own, as every load is; a file that fails here fails again,
    // with its warning, when its turn comes.
    TemporaryCopy copy;
    // copyFrom() returns a failure or nothing, so the negation means success. The original path
    // goes along as the name that later calls compare, since the copy's path differs.
    if (!copy.copyFrom(path)) {
        playback_.prepareNext(copy.readPath(), path);
    }
    static_cast<void>(copy.remove());
}

bool PlayerSession::goOnWithEntry(std::int32_t index) {
    const QString path = tracks_.entries().at(index);
    // Asked before anything is changed: on false the list, the current file and the listeners are
    // untouched, and endOfTrackStep() can take the ordinary way.
    if (!playback_.goOnWithPrepared(path)) {
        return false;
    }
    tracks_.setCurrent(index);
    currentFile_ = path;
    Q_EMIT loadingChanged(true);
    reportLoad(path, std::nullopt, {});
    prepareNextEntry();
    return true;
}

void PlayerSession::stop() {
    playback_.stop();
    endOfTrackTimer_.stop();
    announceState();
    // The status tick has just been stopped, so no later tick would bring the gauge back to 0.
    Q_EMIT progressChanged(0);
}

void PlayerSession::pause() {
    playback_.pause();
    // A paused track can't reach its end; play() starts the watch again. Unlike stop(), the gauge
    // keeps its level.
    endOfTrackTimer_.stop();
    announceState();
}

void PlayerSession::playOrPause() {
    if (playback_.state() == PlaybackState::Playing) {
        pause();
    } else {
        play();
    }
}

void PlayerSession::seekTo(std::chrono::milliseconds time) {
    const PlaybackState state = playback_.state();
    if (state != PlaybackState::Playing && state != PlaybackState::Paused) {
        return;
    }
    playback_.seekTo(time);
    // No status tick runs while paused, so the gauge and the elapsed time are brought up to date
    // by hand.
    statusTick();
    Q_EMIT seeked();
}

void PlayerSession::seekBy(std::chrono::milliseconds offset) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(playback_.playTime());
    // Guards the sum against overflow. At 60,000 ms an offset of 5,000 gives 65,000, while an
    // offset of max() exceeds max() - 60,000 and is replaced by max(). A negative sum, such as
    // -3,000 from 5 s back at 2,000 ms, is passed on as it is.
    const auto farthest = std::chrono::milliseconds::max() - now;
    seekTo(offset > farthest ? std::chrono::milliseconds::max() : now + offset);
}

void PlayerSession::stepVolume(int steps) {
    setVolume(sound_.volume + steps * kVolumeStepDecibels);
}

void PlayerSession::setVolume(std::int32_t decibels) {
    const auto volume = static_cast<std::int32_t>(
        std::clamp(decibels, static_cast<std::int32_t>(kMinVolumeDecibels),
                   static_cast<std::int32_t>(kMaxVolumeDecibels)));
    // The comparison uses the clamped value, so a further step at either limit changes and
    // announces nothing.
    if (volume != sound_.volume) {
        sound_.volume = volume;
        playback_.setVolume(volume);
        Q_EMIT volumeChanged(volume);
    }
}

void PlayerSession::changeSoundFont(const QString& path) {
    // Returns before the font is read; the outcome arrives in finishSoundFontChange() through
    // readFinished.
    soundFontChange_.request(path, playback_.soundFontReader());
}

void PlayerSession::finishSoundFontChange(const QString& path, const SoundFontRead& read) {
    const std::optional<LoadFailure> failure = playback_.useSoundFont(read);
    const bool changed = !failure;
    if (changed) {
        // Recorded only once the playback has taken the font, so after a failure the setting still
        // names the earlier one.
        sound_.soundFont = EncodePathBytes(path);
    } else {
        messages_.warning(texts_[ErrorText::SoundFontNotLoaded] + path, failure->reason);
    }
    Q_EMIT soundFontChangeEnded(changed);
}

void PlayerSession::switchLanguage() {
    texts_.switchLanguage();
    Q_EMIT languageChanged();
    // Before the engine is up no status has been shown, so there is none to redraw in the new
    // language.
    if (announcedState_ != PlaybackState::NotReady) {
        showStatus();
    }
}

void PlayerSession::statusTick() {
    const TrackTicks length = playback_.length();
    // A length of 0 gives level 0 directly, so GaugePercent() is never asked for a share of
    // nothing.
    Q_EMIT progressChanged(length != 0 ? GaugePercent(playback_.position(), length) : 0);
    showStatus();
}

void PlayerSession::showStatus() {
    Q_EMIT statusChanged(StatusLine(playback_.state(), texts_),
                         FormatPlayTime(playback_.playTime()));
}

void PlayerSession::endOfTrackStep() {
    // Playing with no sound left is what marks the end; a pause or a stop fails the first test.
    if (playback_.state() != PlaybackState::Playing || playback_.isSounding()) {
        return;
    }
    const auto next = tracks_.neighbour(TrackStep::Forward, autoRepeat_, fileExists);
    if (next && goOnWithEntry(*next)) {
        return;
    }
    // Reached when no entry follows or the one read ahead is not the right one. Stopping comes
    // first in both cases, so without a next entry the timers rest and the gauge returns to 0.
    stop();
    if (next) {
        playEntry(*next);
    }
}

} // namespace tunelet
