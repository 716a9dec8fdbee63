#include "playback/MidiPlayback.h"

#include "core/PathBytes.h"

#include <algorithm>

namespace tunelet {

namespace {

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// An output that holds sound ahead starts the segment a moment after the clock is read, and
// what has not been heard yet has not been played.
std::int64_t sinceStart(std::int64_t elapsed) {
    return std::max<std::int64_t>(0, elapsed);
}

constexpr int kShortestEndWatchMs = 20;

} // namespace

MidiPlayback::MidiPlayback(IEngineFactory& engine) : engine_(engine) {
    endWatch_.setSingleShot(true);
    QObject::connect(&endWatch_, &QTimer::timeout, [this] { endWatchDue(); });
}

MidiPlayback::~MidiPlayback() {
    free();
}

void MidiPlayback::stopPerformance() {
    endWatch_.stop();
    performance_->stop();
}

std::optional<EngineFailure> MidiPlayback::init() {
    if (!performance_) {
        performance_ = engine_.createPerformance();
    }
    if (!performance_) {
        return EngineFailure{EngineStep::Performance,
                             QString::fromStdString(engine_.failureDetail())};
    }
    if (performance_->addDefaultPort() != EngineResult::Ok) {
        return EngineFailure{EngineStep::Port,
                             QString::fromStdString(performance_->failureDetail())};
    }
    loader_ = engine_.createLoader();
    if (!loader_) {
        return EngineFailure{EngineStep::Loader, {}};
    }
    state_ = PlaybackState::NoFile;
    return std::nullopt;
}

void MidiPlayback::releasePrevious() {
    dropPrepared();
    segmentState_.reset();
    if (segment_) {
        if (state_ == PlaybackState::Playing) {
            stopPerformance();
        }
        segment_->unload(*performance_);
        segment_.reset();
    }
    playedTime_ = 0;
    startPoint_ = 0;
}

void MidiPlayback::unload() {
    if (state_ == PlaybackState::NotReady) {
        return;
    }
    releasePrevious();
    leaveNothingLoaded();
}

void MidiPlayback::leaveNothingLoaded() {
    state_ = PlaybackState::NoFile;
    length_ = 0;
}

std::optional<LoadFailure> MidiPlayback::load(const QString& fileName) {
    if (state_ == PlaybackState::NotReady) {
        return std::nullopt;
    }
    releasePrevious();
    std::string problem;
    const EngineResult result =
        loader_->getObject(EncodePathBytes(fileName).toStdString(), segment_, problem);
    if ((result != EngineResult::Ok && result != EngineResult::PartialLoad) || !segment_) {
        segment_.reset();
        leaveNothingLoaded();
        return LoadFailure{QString::fromStdString(problem)};
    }
    segment_->download(*performance_);
    length_ = segment_->length();
    segment_->setStartPoint(0);
    state_ = PlaybackState::Stopped;
    return std::nullopt;
}

void MidiPlayback::play() {
    if (state_ == PlaybackState::NotReady || !segment_) {
        return;
    }
    startSegment();
    if (segmentState_) {
        state_ = PlaybackState::Playing;
        watchForEnd();
    }
}

void MidiPlayback::startSegment() {
    segmentState_.reset();
    segmentState_ = performance_->playSegment(*segment_);
    if (segmentState_) {
        anchorClocks();
        queuePrepared();
    }
}

void MidiPlayback::anchorClocks() {
    segmentStartTime_ = segmentState_->startTime();
    startReferenceTime_ = performance_->musicToReferenceTime(segmentStartTime_);
}

bool MidiPlayback::prepareNext(const QString& fileName, const QString& name) {
    dropPrepared();
    if (state_ != PlaybackState::Playing || !performance_->joinsSegments()) {
        return false;
    }
    std::shared_ptr<ISegment> segment;
    std::string problem;
    const EngineResult result =
        loader_->getObject(EncodePathBytes(fileName).toStdString(), segment, problem);
    if ((result != EngineResult::Ok && result != EngineResult::PartialLoad) || !segment) {
        return false;
    }
    segment->download(*performance_);
    segment->setStartPoint(0);
    prepared_ = Prepared{std::move(segment), nullptr, name};
    queuePrepared();
    return prepared_.has_value();
}

void MidiPlayback::queuePrepared() {
    if (prepared_) {
        prepared_->state = performance_->playSegmentAfter(*prepared_->segment);
        if (!prepared_->state) {
            dropPrepared();
        }
    }
}

void MidiPlayback::dropPrepared() {
    if (prepared_) {
        performance_->cancelSegmentAfter();
        prepared_->segment->unload(*performance_);
        prepared_.reset();
    }
}

bool MidiPlayback::goOnWithPrepared(const QString& name) {
    if (!prepared_ || prepared_->name != name || state_ != PlaybackState::Playing || isSounding() ||
        !performance_->isPlaying(*prepared_->segment)) {
        return false;
    }
    segment_->unload(*performance_);
    segment_ = std::move(prepared_->segment);
    segmentState_ = std::move(prepared_->state);
    prepared_.reset();
    length_ = segment_->length();
    startPoint_ = 0;
    playedTime_ = 0;
    anchorClocks();
    watchForEnd();
    return true;
}

// The new play replaces the one under way at once: it silences every note, so none hangs.
void MidiPlayback::seekTo(ReferenceTime time) {
    if (state_ != PlaybackState::Playing && state_ != PlaybackState::Paused) {
        return;
    }
    playedTime_ = std::clamp<ReferenceTime>(time, 0, duration());
    startPoint_ = segment_->musicTimeAt(playedTime_);
    segment_->setStartPoint(startPoint_);
    if (state_ == PlaybackState::Playing) {
        startSegment();
        if (!segmentState_) {
            state_ = PlaybackState::Paused;
        } else {
            watchForEnd();
        }
    }
}

void MidiPlayback::watchForEnd() {
    const ReferenceTime left = duration() - playTime();
    const ReferenceTime unitsPerMs = kReferenceUnitsPerSecond / 1000;
    endWatch_.start(static_cast<int>(std::clamp<ReferenceTime>(
        (left + unitsPerMs - 1) / unitsPerMs, kShortestEndWatchMs, 24 * 3600 * 1000)));
}

void MidiPlayback::endWatchDue() {
    if (state_ != PlaybackState::Playing) {
        return;
    }
    if (isSounding()) {
        watchForEnd();
    } else if (endedHandler_) {
        endedHandler_();
    }
}

void MidiPlayback::stop() {
    if (performance_ && state_ != PlaybackState::NotReady) {
        stopPerformance();
    }
    if (!segment_) {
        return;
    }
    segment_->setStartPoint(0);
    segmentState_.reset();
    startPoint_ = 0;
    playedTime_ = 0;
    state_ = PlaybackState::Stopped;
}

void MidiPlayback::pause() {
    if (state_ != PlaybackState::Playing) {
        return;
    }
    stopPerformance();
    playedTime_ = playTime();
    startPoint_ = position();
    segment_->setStartPoint(startPoint_);
    segmentState_.reset();
    state_ = PlaybackState::Paused;
}

SoundFontRead MidiPlayback::readSoundFont(const QString& path) const {
    SoundFontRead read;
    std::string problem = "the engine is not ready";
    if (performance_) {
        read.soundFont = performance_->readSoundFont(EncodePathBytes(path).toStdString(), problem);
    }
    if (!read.soundFont) {
        read.problem = QString::fromStdString(problem);
    }
    return read;
}

std::optional<LoadFailure> MidiPlayback::useSoundFont(const SoundFontRead& read) {
    std::string problem = read.problem.toStdString();
    if (read.soundFont && performance_ &&
        performance_->useSoundFont(read.soundFont, problem) == EngineResult::Ok) {
        return std::nullopt;
    }
    return LoadFailure{QString::fromStdString(problem)};
}

void MidiPlayback::setVolume(double decibels) {
    if (performance_) {
        performance_->setVolume(decibels);
    }
}

MusicTime MidiPlayback::position() const {
    if (state_ == PlaybackState::Playing) {
        MusicTime musicNow = 0;
        performance_->getTime(nullptr, &musicNow);
        return WrappedMusicTime(
            sinceStart(WrappedMusicTime(std::int64_t{musicNow} - segmentStartTime_)) + startPoint_);
    }
    if (state_ == PlaybackState::Paused) {
        return startPoint_;
    }
    return 0;
}

ReferenceTime MidiPlayback::playTime() const {
    if (state_ == PlaybackState::Playing) {
        ReferenceTime referenceNow = 0;
        performance_->getTime(&referenceNow, nullptr);
        return sinceStart(referenceNow - startReferenceTime_) + playedTime_;
    }
    if (state_ == PlaybackState::Paused) {
        return playedTime_;
    }
    return 0;
}

ReferenceTime MidiPlayback::duration() const {
    return segment_ ? segment_->duration() : 0;
}

SongTexts MidiPlayback::songTexts() const {
    return segment_ ? segment_->texts() : SongTexts{};
}

bool MidiPlayback::isSounding() const {
    if (state_ == PlaybackState::NotReady || !performance_ || !segment_) {
        return false;
    }
    return performance_->isPlaying(*segment_);
}

void MidiPlayback::free() {
    endWatch_.stop();
    if (performance_) {
        dropPrepared();
    }
    if (segment_ && performance_) {
        segment_->unload(*performance_);
    }
    segment_.reset();
    if (performance_) {
        performance_->closeDown();
    }
    performance_.reset();
    loader_.reset();
}

QString FormatPlayTime(ReferenceTime time) {
    const std::int64_t seconds = time / kReferenceUnitsPerSecond;
    const auto hours = static_cast<std::uint8_t>(seconds / 3600);
    const std::int64_t rest = seconds % 3600;
    const auto minutes = static_cast<std::uint8_t>(rest / 60);
    const auto secs = static_cast<std::uint8_t>(rest % 60);
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
           twoDigits(secs);
}

} // namespace tunelet
