#include "player/PlayerSession.h"

#include "core/PathBytes.h"
#include "core/ShortName.h"
#include "player/StatusDisplay.h"
#include "player/TemporaryCopy.h"
#include "playlist/TrackAdvance.h"

#include <algorithm>
#include <sys/stat.h>

namespace tunelet {

namespace {

constexpr int kEndOfTrackIntervalMs = 1000;
constexpr int kVolumeStepDecibels = 3;

bool fileExists(const QString& path) {
    struct stat info {};
    return ::stat(EncodePathBytes(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool anyFile(const QString&) {
    return true;
}

} // namespace

BusyScope::BusyScope(PlayerSession& session) : session_(session) {
    session_.busy_ = true;
}

BusyScope::~BusyScope() {
    session_.leaveBusy();
}

PlayerSession::PlayerSession(IEngineFactory& engine, MessageBoxPresenter& presenter,
                             const SessionOptions& options)
    : messages_(presenter, texts_), playback_(engine, messages_, texts_),
      autoRepeat_(options.autoRepeat), autoPlay_(options.autoPlay), sound_(options.sound) {
    texts_.select(options.languageNumber);
    endOfTrackTimer_.setInterval(kEndOfTrackIntervalMs);
    connect(&endOfTrackTimer_, &QTimer::timeout, this, &PlayerSession::endOfTrackStep);
    // The playback tells of the end as it is heard, so the next entry follows without a gap.
    playback_.setEndedHandler([this] { endOfTrackStep(); });
}

void PlayerSession::startEngine() {
    playback_.init();
}

QString PlayerSession::trackLabel() const {
    return ShortName(currentFile_) + QStringLiteral(" [") + QString::number(current_) +
           QLatin1Char(']');
}

void PlayerSession::openCommandLineTrack(const QString& path) {
    bool found = false;
    {
        const BusyScope busy = holdBusy();
        found = openTrack(path);
    }
    // A file not found leaves the track that plays alone.
    if (found) {
        play();
    }
}

void PlayerSession::openDroppedTracks(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    const std::int32_t first = current_ + 1;
    for (std::int32_t i = 0; i < paths.size(); ++i) {
        playlist_.insert(first + i, paths[i]);
    }
    playEntry(first);
}

void PlayerSession::openDroppedPlaylist(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    playlist_.setPaths(paths);
    playEntry(0);
}

bool PlayerSession::openTrack(const QString& path) {
    current_ += 1;
    playlist_.insert(current_, path);
    return loadTrack(path);
}

void PlayerSession::playHandedOverTrack(const QString& path) {
    if (busy_) {
        waitingTracks_.append(path);
        return;
    }
    openCommandLineTrack(path);
}

void PlayerSession::leaveBusy() {
    busy_ = false;
    // Not from here: the scope may end in the middle of a command that goes on after it.
    if (!waitingTracks_.isEmpty()) {
        QTimer::singleShot(0, this, &PlayerSession::playWaitingTracks);
    }
}

void PlayerSession::playWaitingTracks() {
    while (!busy_ && !waitingTracks_.isEmpty()) {
        playHandedOverTrack(waitingTracks_.takeFirst());
    }
}

void PlayerSession::playNeighbour(TrackStep step) {
    if (const auto neighbour =
            NextTrackToPlay(current_, playlist_.paths(), autoRepeat_, fileExists, step)) {
        stop();
        playEntry(*neighbour);
    }
}

bool PlayerSession::hasNeighbour(TrackStep step) const {
    return NextTrackToPlay(current_, playlist_.paths(), autoRepeat_, anyFile, step).has_value();
}

void PlayerSession::playEntry(std::int32_t index) {
    current_ = index;
    loadCurrent();
    play();
}

void PlayerSession::loadCurrent() {
    const BusyScope busy = holdBusy();
    loadTrack(playlist_.at(current_));
}

bool PlayerSession::loadTrack(const QString& path) {
    if (!fileExists(path)) {
        messages_.warning(texts_[ErrorText::FileNotFound] + QLatin1Char('\n') + path);
        return false;
    }
    currentFile_ = path;
    Q_EMIT loadingChanged(true);
    const TemporaryCopy copy;
    // A copy that failed is a load that failed; the engine is not asked to read it.
    if (copy.copyFrom(path)) {
        playback_.load(copy.readPath(), path);
    } else {
        playback_.failLoad(path, {});
    }
    if (!copy.remove()) {
        messages_.warning(texts_[ErrorText::CannotDeleteFile] + QLatin1Char('\n') + copy.path());
    }
    Q_EMIT trackChanged(trackLabel());
    Q_EMIT loadingChanged(false);
    Q_EMIT lookChanged(TransportLook::Ready, true);
    return true;
}

void PlayerSession::replacePlaylist(const QStringList& paths, int selectedRow) {
    playlist_.setPaths(paths);
    if (!paths.isEmpty()) {
        if (current_ >= 0) {
            stop();
        }
        current_ = selectedRow < 0 ? 0 : selectedRow;
        loadCurrent();
        if (autoPlay_) {
            play();
        }
    } else if (current_ >= 0) {
        // The list never becomes empty again once a track was chosen.
        current_ = 0;
        playlist_.append(currentFile_);
    }
}

void PlayerSession::play() {
    playback_.play();
    if (playback_.state() != PlaybackState::Playing) {
        return;
    }
    // A load in between leaves the timer running; it keeps its rhythm.
    if (!endOfTrackTimer_.isActive()) {
        endOfTrackTimer_.start();
    }
    Q_EMIT lookChanged(TransportLook::Running, false);
}

void PlayerSession::stop() {
    playback_.stop();
    endOfTrackTimer_.stop();
    Q_EMIT lookChanged(TransportLook::Ready, true);
}

void PlayerSession::pause() {
    playback_.pause();
    endOfTrackTimer_.stop();
    Q_EMIT lookChanged(TransportLook::Ready, false);
}

void PlayerSession::stepVolume(int steps) {
    const auto volume = static_cast<std::int32_t>(
        std::clamp(sound_.Volume + steps * kVolumeStepDecibels,
                   static_cast<int>(kMinVolumeDecibels), static_cast<int>(kMaxVolumeDecibels)));
    if (volume != sound_.Volume) {
        sound_.Volume = volume;
        playback_.setVolume(volume);
    }
}

void PlayerSession::switchLanguage() {
    texts_.switchLanguage();
    Q_EMIT languageChanged();
}

void PlayerSession::statusTick() {
    const QString status = StatusLine(playback_.state(), texts_);
    const ReferenceTime elapsed = playback_.playTime();
    const MusicTime length = playback_.length();
    Q_EMIT progressChanged(length != 0 ? GaugePercent(playback_.position(), length) : 0);
    Q_EMIT statusChanged(status, FormatPlayTime(elapsed));
}

void PlayerSession::endOfTrackStep() {
    if (playback_.state() != PlaybackState::Playing || playback_.isSounding()) {
        return;
    }
    stop();
    if (const auto next = NextTrackToPlay(current_, playlist_.paths(), autoRepeat_, fileExists)) {
        playEntry(*next);
    }
}

} // namespace tunelet
