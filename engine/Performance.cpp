#include "engine/Performance.h"

#include "engine/Lengths.h"
#include "engine/Segment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tunelet::engine {
namespace {

// How long an output keeps sounding after a song's last event: release and reverb tails.
constexpr std::int64_t kTailSeconds = 2;

class SegmentState final : public ISegmentState {
public:
    explicit SegmentState(MusicTime start) : start_(start) {}
    MusicTime startTime() const override { return start_; }

private:
    MusicTime start_;
};

// The signed distance between two music times on the wrapping 32-bit clock.
std::int64_t musicDistance(MusicTime to, MusicTime from) {
    return WrappedMusicTime(std::int64_t{to} - from);
}

} // namespace

Performance::Performance(std::unique_ptr<Synthesizer> synthesizer, OutputMode mode,
                         OutputOptions output)
    : synthesizer_(std::move(synthesizer)), sequencer_(*synthesizer_), mode_(mode),
      outputOptions_(std::move(output)) {}

Performance::~Performance() {
    output_.reset();
}

EngineResult Performance::addDefaultPort() {
    if (mode_ == OutputMode::Offline) {
        return EngineResult::Ok;
    }
    if (!output_) {
        output_ = StartAudioOutput(outputOptions_, *synthesizer_, sequencer_, portAttempts_);
    }
    return output_ ? EngineResult::Ok : EngineResult::Failed;
}

ReferenceTime Performance::referenceTimeOfFrames(std::int64_t frames) const {
    return ReferenceTimeOfCount(frames, sampleRate());
}

std::shared_ptr<ISegmentState> Performance::playSegment(ISegment& segment) {
    auto* ours = dynamic_cast<Segment*>(&segment);
    if (!ours || (mode_ == OutputMode::Driver && !output_)) {
        return nullptr;
    }
    takeUpNext();
    if (held_) {
        if (resumes(*ours) && output_->release()) {
            const MusicTime heldMusic = held_->music;
            held_.reset();
            return std::make_shared<SegmentState>(heldMusic);
        }
        stop();
    } else if (play_ && output_) {
        // A seek: what the output holds of the old place would be heard before the new one.
        output_->silence();
    }
    dropRetired();
    const ClockReading now = sequencer_.clock();
    const std::int64_t lead = output_ ? output_->leadFrames() : 0;
    const Play play =
        playFrom(*ours, now.frames + lead,
                 WrappedMusicTime(now.music + lead * kIdleTicksPerSecond / sampleRate()));
    const Song& song = *play.song;
    const std::uint64_t post =
        sequencer_.postPlay({&song, play.startTick, play.startFrame, play.startMusic});
    retire(post);
    play_ = play;
    soundUntil(SaturatedSum(play.endFrame, kTailSeconds * sampleRate()), post);
    return std::make_shared<SegmentState>(play.startMusic);
}

Performance::Play Performance::playFrom(Segment& segment, std::int64_t startFrame,
                                        MusicTime startMusic) const {
    const Song& song = *segment.song();
    Play play{&segment,
              segment.song(),
              song.tickOfMusicTime(segment.startPoint()),
              startFrame,
              startMusic,
              0,
              segment.startPoint()};
    const double secondsLeft = song.durationSeconds() - song.tempo().secondsAt(play.startTick);
    // A hostile file can last longer than the frame counter holds: the end waits at its limit.
    play.endFrame = play.startFrame +
                    ClampedInteger(std::round(secondsLeft * sampleRate()), 0,
                                   std::numeric_limits<std::int64_t>::max() - play.startFrame);
    return play;
}

// The next song starts at the frame the one under way ends, so the output never runs dry
// between them; its tail gives way to the next song's first block.
std::shared_ptr<ISegmentState> Performance::playSegmentAfter(ISegment& next) {
    auto* ours = dynamic_cast<Segment*>(&next);
    takeUpNext();
    if (!ours || !play_ || held_ || (mode_ == OutputMode::Driver && !output_)) {
        return nullptr;
    }
    const std::int64_t lead = output_ ? output_->leadFrames() : 0;
    if (play_->endFrame < sequencer_.clock().frames + lead) {
        return nullptr; // rendered past the end already: too late to join
    }
    const Play play = playFrom(*ours, play_->endFrame,
                               MusicTimeOfPlayAt({play_->song.get(), play_->startTick,
                                                  play_->startFrame, play_->startMusic},
                                                 play_->endFrame, sampleRate()));
    const std::uint64_t post =
        sequencer_.postPlayAt({play.song.get(), play.startTick, play.startFrame, play.startMusic});
    if (next_) {
        retired_.push_back({post, next_->song, nullptr});
    }
    nextPost_ = post;
    next_ = play;
    soundUntil(SaturatedSum(play.endFrame, kTailSeconds * sampleRate()), nextPost_);
    return std::make_shared<SegmentState>(play.startMusic);
}

void Performance::cancelSegmentAfter() {
    takeUpNext();
    if (next_) {
        const std::uint64_t post = sequencer_.postCancelPlayAt();
        retired_.push_back({post, next_->song, nullptr});
        next_.reset();
        soundUntil(SaturatedSum(play_->endFrame, kTailSeconds * sampleRate()), post);
    }
}

// The song left is rendered no more: the join has been heard, so it has been rendered too.
void Performance::takeUpNext() {
    if (next_ && heardClock().frames >= next_->startFrame) {
        retired_.push_back({nextPost_, play_->song, nullptr});
        play_ = std::move(next_);
        next_.reset();
    }
}

ReferenceTime Performance::musicToReferenceTime(MusicTime time) {
    takeUpNext();
    if (play_) {
        const std::int64_t intoPlay = musicDistance(time, play_->startMusic);
        if (intoPlay >= 0) {
            const TempoMap& tempo = play_->song->tempo();
            const double tick =
                play_->startTick + play_->song->tickOfMusicTime(static_cast<double>(intoPlay));
            const double seconds = tempo.secondsAt(tick) - tempo.secondsAt(play_->startTick);
            return referenceTimeOfFrames(play_->startFrame) + ReferenceTimeOfSeconds(seconds);
        }
    }
    const ClockReading now = sequencer_.clock();
    return referenceTimeOfFrames(now.frames) +
           ReferenceTimeOfCount(musicDistance(time, now.music), kIdleTicksPerSecond);
}

// The output goes on for a few periods past the stop, so the device is left with silence; one
// that holds sound ahead drops it instead, and the clocks stay where the sound stopped. One
// that can hold the stop keeps the play as it is, so that a resume goes on with what was
// rendered, held notes and all; anything else then ends it as any stop does.
EngineResult Performance::stop() {
    takeUpNext();
    if (play_ && !held_ && output_ && output_->hold()) {
        held_ = heardClock();
        return EngineResult::Ok;
    }
    held_.reset();
    dropRetired();
    heardAtStop_ = heardClock();
    const std::uint64_t post = sequencer_.postStop();
    retire(post);
    play_.reset();
    if (output_) {
        soundUntil(sequencer_.clock().frames + output_->silenceAfterStopFrames(), post);
        output_->silence();
    }
    return EngineResult::Ok;
}

void Performance::soundUntil(std::int64_t frame, std::uint64_t post) {
    soundUntilFrame_ = frame;
    if (output_) {
        output_->soundUntil(frame, post);
    }
}

namespace {

class ReadSoundFont final : public ISoundFont {
public:
    explicit ReadSoundFont(std::unique_ptr<LoadedSoundFont> loaded) : loaded(std::move(loaded)) {}
    std::unique_ptr<LoadedSoundFont> loaded;
};

} // namespace

std::shared_ptr<ISoundFont> Performance::readSoundFont(const std::string& path,
                                                       std::string& problem) {
    auto loaded = synthesizer_->readSoundFont(path, problem);
    return loaded ? std::make_shared<ReadSoundFont>(std::move(loaded)) : nullptr;
}

// The SoundFont replaced stays until the audio thread has gone over to the new one.
EngineResult Performance::useSoundFont(const std::shared_ptr<ISoundFont>& soundFont,
                                       std::string& problem) {
    auto* read = dynamic_cast<ReadSoundFont*>(soundFont.get());
    if (!read || !read->loaded) {
        problem = "not a SoundFont this engine read";
        return EngineResult::Failed;
    }
    dropRetired();
    const LoadedSoundFont& chosen = *read->loaded;
    auto replaced = synthesizer_->choose(std::move(read->loaded));
    const std::uint64_t post = sequencer_.postSoundFont(chosen);
    retired_.push_back({post, nullptr, std::move(replaced)});
    soundUntil(std::max(soundUntilFrame_, sequencer_.clock().frames), post);
    return EngineResult::Ok;
}

// The playback resumes where the pause was heard: the segment's start point is the one it
// played from, moved on by the music time heard since.
bool Performance::resumes(const Segment& segment) const {
    const std::int64_t heardInto =
        std::max<std::int64_t>(0, musicDistance(held_->music, play_->startMusic));
    return &segment == play_->segment &&
           segment.startPoint() == WrappedMusicTime(play_->startPoint + heardInto);
}

ClockReading Performance::heardClock() const {
    const ClockReading rendered = sequencer_.clock();
    const std::int64_t heard = output_ ? output_->heardFrames(rendered.frames) : rendered.frames;
    if (heard >= rendered.frames) {
        return rendered;
    }
    if (play_) {
        return {heard, MusicTimeOfPlayAt({play_->song.get(), play_->startTick, play_->startFrame,
                                          play_->startMusic},
                                         heard, sampleRate())};
    }
    if (heardAtStop_ && heard <= heardAtStop_->frames) {
        return *heardAtStop_;
    }
    return {heard, WrappedMusicTime(rendered.music - (rendered.frames - heard) *
                                                         kIdleTicksPerSecond / sampleRate())};
}

EngineResult Performance::setVolume(double decibels) {
    synthesizer_->setVolume(decibels);
    return EngineResult::Ok;
}

EngineResult Performance::getTime(ReferenceTime* referenceNow, MusicTime* musicNow) {
    dropRetired();
    takeUpNext();
    const ClockReading now = heardClock();
    if (referenceNow) {
        *referenceNow = referenceTimeOfFrames(now.frames);
    }
    if (musicNow) {
        *musicNow = now.music;
    }
    return EngineResult::Ok;
}

bool Performance::isPlaying(const ISegment& segment) {
    takeUpNext();
    return play_ && !held_ && play_->segment == &segment && heardClock().frames <= play_->endFrame;
}

EngineResult Performance::closeDown() {
    output_.reset();
    stop();
    return EngineResult::Ok;
}

void Performance::render(std::size_t frames, std::span<float> left, std::span<float> right) {
    if (mode_ != OutputMode::Offline) {
        return;
    }
    const bool keep = left.size() >= frames && right.size() >= frames;
    sequencer_.render(keep ? left.data() : nullptr, keep ? right.data() : nullptr, frames);
}

// The songs that played and waited stay alive until the audio thread has taken the command
// replacing them.
void Performance::retire(std::uint64_t postNumber) {
    for (const std::optional<Play>* play : {&play_, &next_}) {
        if (*play) {
            retired_.push_back({postNumber, (*play)->song, nullptr});
        }
    }
    next_.reset();
}

void Performance::dropRetired() {
    const std::uint64_t applied = sequencer_.appliedCount();
    while (!retired_.empty() && retired_.front().untilApplied <= applied) {
        retired_.pop_front();
    }
}

} // namespace tunelet::engine
