/*
 * Drives one loaded segment through the engine and keeps track of where it is. init() must succeed
 * before the other calls have much effect; load() then sets a segment, and play, pause, seek and
 * stop move state_ along. While playing, positions are the engine's clocks measured from the
 * anchors taken at the start, plus the place the start was made from; while paused, the stored
 * place is the answer. A second segment can be queued behind the first and take its place when
 * that ends. A timer set from the remaining time notices the end.
 */
#include "playback/MidiPlayback.h"

#include "engine/EngineApi.h"
#include "engine/SongWords.h"
#include "files/PathBytes.h"
#include "playback/PlaybackTime.h"
#include "playback/PortOpening.h"

#include <algorithm>
#include <type_traits>

namespace tunelet {

namespace {

using namespace std::chrono_literals;

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// An output that holds sound ahead starts the segment a moment after the clock is read, and
// what has not been heard yet has not been played.
template <typename Elapsed> Elapsed sinceStart(Elapsed elapsed) {
    return std::max(Elapsed{0}, elapsed);
}

// The lower bound keeps the timer from spinning when the computed end has passed but sound goes
// on; the upper one keeps the delay within what a QTimer can take.
constexpr std::chrono::milliseconds kShortestEndWatch{20};
constexpr std::chrono::milliseconds kLongestEndWatch = 24h;

static_assert(std::is_same_v<TrackTicks, MusicTime>);
// Our own sound server connection gives up after 2 s; an output through ALSA or SDL has the
// rest, so the start has decided within a few seconds whatever the outputs do.
constexpr std::chrono::milliseconds kPortBound{3000};

// Gives an empty object rather than null when the segment has no words, which keeps the promise of
// lyrics().
std::shared_ptr<const SongLyrics> LyricsOf(const ISegment& segment) {
    const std::shared_ptr<const SongWords> words = segment.words();
    return words ? std::make_shared<const SongLyrics>(*words)
                 : std::make_shared<const SongLyrics>();
}

} // namespace

std::size_t MaxTrackFileBytes() {
    return engine::kMaxMidiFileBytes;
}

MidiPlayback::MidiPlayback(PlaybackEngine& engine)
    : engine_(engine), lyrics_(std::make_shared<const SongLyrics>()) {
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

// state_ becomes NoFile only after the last step, so a first init() that fails leaves NotReady. A
// performance whose port failed is kept and tried again by the next call; one left hanging is
// replaced by a new one.
std::optional<EngineFailure> MidiPlayback::init() {
    if (!performance_) {
        performance_ = engine_.createPerformance();
    }
    if (!performance_) {
        return EngineFailure{EngineStep::Performance,
                             QString::fromStdString(engine_.failureDetail())};
    }
    switch (OpenPortWithin(performance_, kPortBound)) {
    case PortOpening::Opened:
        break;
    case PortOpening::Failed:
        return EngineFailure{EngineStep::Port,
                             QString::fromStdString(performance_->failureDetail())};
    case PortOpening::TimedOut:
        return leaveHangingPort(
            QStringLiteral("No audio output started within %1 s.")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(kPortBound).count()));
    case PortOpening::Abandoned:
        return leaveHangingPort(QStringLiteral("Tunelet ended before an audio output started."));
    }
    loader_ = engine_.createLoader();
    if (!loader_) {
        return EngineFailure{EngineStep::Loader, {}};
    }
    state_ = PlaybackState::NoFile;
    return std::nullopt;
}

// The opening still under way holds the performance; it is not closed under it.
EngineFailure MidiPlayback::leaveHangingPort(const QString& why) {
    // The engine's words are fetched before the reset, which gives up this object's hold on the
    // performance.
    const QString tried = QString::fromStdString(performance_->failureDetail());
    performance_.reset();
    return EngineFailure{EngineStep::Port, tried + why};
}

// Leaves state_ and length_ as they were; the caller sets them next. The prepared segment goes
// first, while the one it is queued behind is still there.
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
    lyrics_ = std::make_shared<const SongLyrics>();
    playedTime_ = 0us;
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
    // A partial load counts as success as long as it gave a segment. The old track is already gone
    // by now, so a failure ends with nothing loaded.
    if ((result != EngineResult::Ok && result != EngineResult::PartialLoad) || !segment_) {
        segment_.reset();
        leaveNothingLoaded();
        return LoadFailure{QString::fromStdString(problem)};
    }
    segment_->download(*performance_);
    lyrics_ = LyricsOf(*segment_);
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
    // When the engine refuses to play, the state stays as it was. Otherwise Playing must be set
    // before watchForEnd(), because playTime() answers 0 in the stopped state and the stored place
    // in the paused one.
    if (segmentState_) {
        state_ = PlaybackState::Playing;
        watchForEnd();
    }
}

// Callers learn of a failure from an empty segmentState_. A prepared track is queued again after
// each start, so it follows the new play and not the one replaced.
void MidiPlayback::startSegment() {
    segmentState_.reset();
    segmentState_ = performance_->playSegment(*segment_);
    if (segmentState_) {
        anchorClocks();
        queuePrepared();
    }
}

// Both anchors come from the same start time, one in ticks and one in reference time, so
// position() and playTime() count from the same moment.
void MidiPlayback::anchorClocks() {
    segmentStartTime_ = segmentState_->startTime();
    startReferenceTime_ = PlaybackTimeOf(performance_->musicToReferenceTime(segmentStartTime_));
}

bool MidiPlayback::joinsTracks() const {
    return performance_ && performance_->joinsSegments();
}

bool MidiPlayback::prepareNext(const QString& fileName, const QString& name) {
    dropPrepared();
    // The state is tested first: Playing implies that the performance exists, so the call after it
    // has an object to work on.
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
    // queuePrepared() drops the track when the engine won't queue it, so this is false in that
    // case too.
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
        // The queue entry is cancelled before the segment is unloaded, so the engine is not left
        // to start a segment whose data was taken away.
        performance_->cancelSegmentAfter();
        prepared_->segment->unload(*performance_);
        prepared_.reset();
    }
}

// Takes over only when the current segment has gone quiet and the prepared one is already playing.
// Nothing is started here: the prepared segment and its state move into the current places, and
// the clocks are anchored to the start the engine gave it. With no seek in this track yet, the
// start point and played time return to 0.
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
    lyrics_ = LyricsOf(*segment_);
    startPoint_ = 0;
    playedTime_ = 0us;
    anchorClocks();
    watchForEnd();
    return true;
}

// The new play replaces the one under way at once: it silences every note, so none hangs.
void MidiPlayback::seekTo(std::chrono::milliseconds time) {
    if (state_ != PlaybackState::Playing && state_ != PlaybackState::Paused) {
        return;
    }
    // Held in milliseconds first, so a place far past the end can't overflow the finer unit.
    const std::chrono::microseconds end = duration();
    // The end is rounded up to whole milliseconds for the clamp, then the exact end cuts off the
    // excess. With an end of 1,500,400 µs, a request for 9,999 ms becomes 1,501 ms and then
    // 1,500,400 µs.
    playedTime_ = std::min<std::chrono::microseconds>(
        std::clamp(time, 0ms, std::chrono::ceil<std::chrono::milliseconds>(end)), end);
    startPoint_ = segment_->musicTimeAt(playedTime_);
    segment_->setStartPoint(startPoint_);
    if (state_ == PlaybackState::Playing) {
        startSegment();
        if (!segmentState_) {
            // The old play is gone and the new one did not start, so the track rests at the place
            // sought and play() can resume there.
            state_ = PlaybackState::Paused;
        } else {
            watchForEnd();
        }
    }
}

void MidiPlayback::watchForEnd() {
    // Rounded up so the timer isn't set short of the end by a fraction of a millisecond. At or
    // past the end the result is 0 or less, and the clamp makes it 20 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(duration() - playTime());
    endWatch_.start(std::clamp(left, kShortestEndWatch, kLongestEndWatch));
}

void MidiPlayback::endWatchDue() {
    if (state_ != PlaybackState::Playing) {
        return;
    }
    // Notes may ring on after the computed end, so the watch is set again until the segment is
    // quiet. state_ is still Playing when the handler runs, which goOnWithPrepared() needs.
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
    playedTime_ = 0us;
    state_ = PlaybackState::Stopped;
}

void MidiPlayback::pause() {
    if (state_ != PlaybackState::Playing) {
        return;
    }
    // The engine is stopped first, but state_ stays Playing until both places are read: playTime()
    // and position() consult the clocks in that state alone. playTime() still adds the old
    // playedTime_, so a second pause keeps what was heard before the first.
    stopPerformance();
    playedTime_ = playTime();
    startPoint_ = position();
    segment_->setStartPoint(startPoint_);
    segmentState_.reset();
    state_ = PlaybackState::Paused;
}

MidiPlayback::SoundFontReader MidiPlayback::soundFontReader() const {
    // The lambda holds its own share of the performance and not this object, which is what lets a
    // read go on after the playback is destroyed.
    return [performance = performance_](const QString& path) {
        SoundFontRead read;
        std::string problem = "the engine is not ready";
        if (performance) {
            read.soundFont =
                performance->readSoundFont(EncodePathBytes(path).toStdString(), problem);
        }
        if (!read.soundFont) {
            read.problem = QString::fromStdString(problem);
        }
        return read;
    };
}

std::optional<LoadFailure> MidiPlayback::useSoundFont(const SoundFontRead& read) {
    // Starts with the read's own reason, so a read that gave no SoundFont is reported with it;
    // otherwise the engine may replace the text.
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

TrackTicks MidiPlayback::position() const {
    if (state_ == PlaybackState::Playing) {
        MusicTime musicNow = 0;
        performance_->getTime(nullptr, &musicNow);
        // The subtraction is done in 64 bits, so two 32-bit tick values can't overflow it. Before
        // the start is reached the difference is negative and counts as 0, leaving the start point
        // as the answer.
        return WrappedMusicTime(
            sinceStart<std::int64_t>(WrappedMusicTime(std::int64_t{musicNow} - segmentStartTime_)) +
            startPoint_);
    }
    if (state_ == PlaybackState::Paused) {
        return startPoint_;
    }
    return 0;
}

std::chrono::microseconds MidiPlayback::playTime() const {
    if (state_ == PlaybackState::Playing) {
        ReferenceTime referenceNow{0};
        performance_->getTime(&referenceNow, nullptr);
        // After a seek to 60 s with the start anchored at 100 s, a clock at 105 s gives 5 s + 60 s
        // = 65 s. A clock still at 99 s gives 60 s.
        return sinceStart(PlaybackTimeOf(referenceNow) - startReferenceTime_) + playedTime_;
    }
    if (state_ == PlaybackState::Paused) {
        return playedTime_;
    }
    return 0us;
}

std::chrono::microseconds MidiPlayback::duration() const {
    return segment_ ? PlaybackTimeOf(segment_->duration()) : 0us;
}

TrackTexts MidiPlayback::songTexts() const {
    if (!segment_) {
        return {};
    }
    SongTexts texts = segment_->texts();
    return {std::move(texts.name), std::move(texts.copyright)};
}

bool MidiPlayback::isSounding() const {
    if (state_ == PlaybackState::NotReady || !performance_ || !segment_) {
        return false;
    }
    return performance_->isPlaying(*segment_);
}

// Segments are unloaded while the performance is still open, then it is closed and released. Each
// step tolerates missing objects, so this also works when init() failed or never ran.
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

QString FormatPlayTime(std::chrono::microseconds time) {
    // Fractions of a second are cut off, not rounded: 3,725.9 s gives 3,725, shown as 01:02:05.
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    const auto hours = static_cast<std::uint8_t>(seconds / 3600);
    const std::int64_t rest = seconds % 3600;
    const auto minutes = static_cast<std::uint8_t>(rest / 60);
    const auto secs = static_cast<std::uint8_t>(rest % 60);
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
           twoDigits(secs);
}

} // namespace tunelet
