#include "player/PlayerSession.h"

#include "core/OutsidePath.h"
#include "core/PathBytes.h"
#include "core/ShortName.h"
#include "player/StatusDisplay.h"
#include "player/TemporaryCopy.h"
#include "playlist/TrackAdvance.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sys/stat.h>
#include <utility>

namespace tunelet {

namespace {

constexpr int kStatusIntervalMs = 110;
constexpr int kEndOfTrackIntervalMs = 1000;
constexpr int kVolumeStepDecibels = 3;

bool fileExists(const QString& path) {
    struct stat info {};
    return ::stat(EncodePathBytes(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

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

PlayerSession::PlayerSession(IEngineFactory& engine, MessageBoxPresenter& presenter,
                             const SessionOptions& options)
    : messages_(presenter, texts_), playback_(engine), autoRepeat_(options.autoRepeat),
      autoPlay_(options.autoPlay), sound_(options.sound), announcedState_(playback_.state()) {
    texts_.select(options.languageNumber);
    startingUp_.emplace(*this);
    statusTimer_.setInterval(kStatusIntervalMs);
    connect(&statusTimer_, &QTimer::timeout, this, &PlayerSession::statusTick);
    endOfTrackTimer_.setInterval(kEndOfTrackIntervalMs);
    connect(&endOfTrackTimer_, &QTimer::timeout, this, &PlayerSession::endOfTrackStep);
    // The playback tells of the end as it is heard, so the next entry follows without a gap.
    playback_.setEndedHandler([this] { endOfTrackStep(); });
}

PlayerSession::~PlayerSession() {
    if (soundFontReader_) {
        soundFontReader_->wait();
    }
    waitingTracks_.clear();
    startingUp_.reset();
}

void PlayerSession::start(const QStringList& filesToPlay) {
    if (const std::optional<EngineFailure> failure = playback_.init()) {
        reportEngineFailure(*failure);
        return;
    }
    announceState();
    TemporaryCopy::RemoveLeftovers();
    statusTimer_.start();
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
           QString::number(current_) + QLatin1Char(']');
}

void PlayerSession::setAutoRepeat(bool on) {
    if (autoRepeat_ != on) {
        autoRepeat_ = on;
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
    if (busy()) {
        waitingTracks_.append(paths);
        return;
    }
    const AdmittedPaths admitted = AdmitPaths(paths);
    messages_.warnOfRefused(admitted.refused);
    if (admitted.paths.isEmpty()) {
        return;
    }
    bool found = false;
    {
        const BusyScope busy = holdBusy();
        current_ = insertAfterCurrent(admitted.paths);
        found = loadTrack(admitted.paths.front());
    }
    if (found) {
        play();
    }
}

void PlayerSession::openDroppedTracks(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    playEntry(insertAfterCurrent(paths));
}

std::int32_t PlayerSession::insertAfterCurrent(const QStringList& paths) {
    const std::int32_t first = current_ + 1;
    for (std::int32_t i = 0; i < paths.size(); ++i) {
        playlist_.insert(first + i, paths[i]);
    }
    return first;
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

void PlayerSession::enterBusy() {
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
    while (!busy() && !waitingTracks_.isEmpty()) {
        openOutsideTracks(waitingTracks_.takeFirst());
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
        const QString copyPath = copy.path();
        if (!copy.remove()) {
            copyLeft = copyPath;
        }
    }
    reportLoad(path, failure, copyLeft);
    return true;
}

// The state is announced before any box: under a warning the end-of-track step must not take
// the track the load released for one that has ended.
void PlayerSession::reportLoad(const QString& path, const std::optional<LoadFailure>& failure,
                               const QString& copyLeft) {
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
    } else if (current_ >= 0 && currentFile_) {
        // The list never becomes empty again once a file was found.
        current_ = 0;
        playlist_.append(*currentFile_);
    } else {
        current_ = -1;
    }
}

void PlayerSession::announceState() {
    if (playback_.state() != announcedState_) {
        announcedState_ = playback_.state();
        Q_EMIT stateChanged(announcedState_);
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
    announceState();
    prepareNextEntry();
}

void PlayerSession::prepareNextEntry() {
    if (!playback_.joinsTracks()) {
        return;
    }
    const auto next = playback_.state() == PlaybackState::Playing
                          ? NextTrackToPlay(current_, playlist_.paths(), autoRepeat_, fileExists)
                          : std::nullopt;
    if (!next) {
        playback_.dropPrepared();
        return;
    }
    const QString& path = playlist_.at(*next);
    if (playback_.preparedName() == path) {
        return;
    }
    // Read through a copy of its own, as every load is; a file that fails here fails again,
    // with its warning, when its turn comes.
    TemporaryCopy copy;
    if (!copy.copyFrom(path)) {
        playback_.prepareNext(copy.readPath(), path);
    }
    static_cast<void>(copy.remove());
}

bool PlayerSession::goOnWithEntry(std::int32_t index) {
    const QString path = playlist_.at(index);
    if (!playback_.goOnWithPrepared(path)) {
        return false;
    }
    current_ = index;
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
    Q_EMIT progressChanged(0);
}

void PlayerSession::pause() {
    playback_.pause();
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

void PlayerSession::seekTo(std::int64_t milliseconds) {
    const PlaybackState state = playback_.state();
    if (state != PlaybackState::Playing && state != PlaybackState::Paused) {
        return;
    }
    constexpr ReferenceTime kUnitsPerMillisecond = kReferenceUnitsPerSecond / 1000;
    const std::int64_t longest = std::numeric_limits<ReferenceTime>::max() / kUnitsPerMillisecond;
    playback_.seekTo(std::clamp<std::int64_t>(milliseconds, 0, longest) * kUnitsPerMillisecond);
    statusTick();
    Q_EMIT seeked();
}

void PlayerSession::seekBy(std::int64_t milliseconds) {
    const std::int64_t now = playback_.playTime() / (kReferenceUnitsPerSecond / 1000);
    const std::int64_t farthest = std::numeric_limits<std::int64_t>::max() - now;
    seekTo(milliseconds > farthest ? std::numeric_limits<std::int64_t>::max() : now + milliseconds);
}

void PlayerSession::stepVolume(int steps) {
    const auto volume = static_cast<std::int32_t>(
        std::clamp(sound_.volume + steps * kVolumeStepDecibels,
                   static_cast<int>(kMinVolumeDecibels), static_cast<int>(kMaxVolumeDecibels)));
    if (volume != sound_.volume) {
        sound_.volume = volume;
        playback_.setVolume(volume);
        Q_EMIT volumeChanged(volume);
    }
}

void PlayerSession::changeSoundFont(const QString& path) {
    if (soundFontReader_) {
        waitingSoundFont_ = path;
        return;
    }
    soundFontReader_.reset(
        QThread::create([this, path] { soundFontRead_ = playback_.readSoundFont(path); }));
    connect(soundFontReader_.get(), &QThread::finished, this,
            [this, path] { finishSoundFontChange(path); });
    soundFontReader_->start();
}

void PlayerSession::finishSoundFontChange(const QString& path) {
    soundFontReader_->wait();
    soundFontReader_.reset();
    const SoundFontRead read = std::exchange(soundFontRead_, {});
    const BusyScope busy = holdBusy();
    const std::optional<LoadFailure> failure = playback_.useSoundFont(read);
    const bool changed = !failure;
    if (changed) {
        sound_.soundFont = EncodePathBytes(path);
    } else {
        messages_.warning(texts_[ErrorText::SoundFontNotLoaded] + path, failure->reason);
    }
    Q_EMIT soundFontChangeEnded(changed);
    if (!waitingSoundFont_.isEmpty()) {
        changeSoundFont(std::exchange(waitingSoundFont_, {}));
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
    const auto next = NextTrackToPlay(current_, playlist_.paths(), autoRepeat_, fileExists);
    if (next && goOnWithEntry(*next)) {
        return;
    }
    stop();
    if (next) {
        playEntry(*next);
    }
}

} // namespace tunelet
