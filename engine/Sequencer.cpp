#include "engine/Sequencer.h"

#include "engine/Lengths.h"

#include <algorithm>

namespace tunelet::engine {
// A sequence lock whose data are atomics themselves, with release stores and acquire loads: a
// reader that sees a value of a store that has begun also sees its odd version, so no fence is
// needed, and ThreadSanitizer sees every ordering it relies on.
void SharedClock::store(ClockReading reading) {
    const std::uint32_t version = version_.load(std::memory_order_relaxed);
    version_.store(version + 1, std::memory_order_relaxed);
    frames_.store(reading.frames, std::memory_order_release);
    music_.store(reading.music, std::memory_order_release);
    version_.store(version + 2, std::memory_order_release);
}

ClockReading SharedClock::load() const {
    for (;;) {
        const std::uint32_t before = version_.load(std::memory_order_acquire);
        const ClockReading reading{frames_.load(std::memory_order_acquire),
                                   music_.load(std::memory_order_acquire)};
        if ((before & 1u) == 0 && version_.load(std::memory_order_relaxed) == before) {
            return reading;
        }
    }
}

MusicTime MusicTimeOfPlayAt(const PlayRequest& play, std::int64_t frame, int sampleRate) {
    if (frame < play.startFrame) {
        return WrappedMusicTime(play.startMusic -
                                (play.startFrame - frame) * kIdleTicksPerSecond / sampleRate);
    }
    const TempoMap& tempo = play.song->tempo();
    const double seconds =
        tempo.secondsAt(play.startTick) + static_cast<double>(frame - play.startFrame) / sampleRate;
    const double songMusic = play.song->musicTimeOfTick(tempo.tickAt(seconds));
    return WrappedMusicTime(
        play.startMusic +
        WrappedMusicTicks(songMusic - play.song->musicTimeOfTick(play.startTick)));
}

Sequencer::Sequencer(Synthesizer& synthesizer)
    : synthesizer_(synthesizer), sampleRate_(synthesizer.sampleRate()) {
    queue_.reserve(64);
    pending_.reserve(64);
}

std::uint64_t Sequencer::postPlay(const PlayRequest& request) {
    return post({CommandType::Play, request});
}

std::uint64_t Sequencer::postStop() {
    return post({CommandType::Stop, {}});
}

std::uint64_t Sequencer::post(const Command& command) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(command);
    return ++posted_;
}

void Sequencer::applyCommands(std::int64_t frame) {
    {
        std::unique_lock lock(queueMutex_, std::try_to_lock);
        if (!lock.owns_lock() || queue_.empty()) {
            return;
        }
        std::swap(queue_, pending_);
    }
    for (const Command& command : pending_) {
        if (command.type == CommandType::Play) {
            start(command.play);
        } else {
            stop(frame);
        }
    }
    applied_.fetch_add(pending_.size(), std::memory_order_release);
    pending_.clear();
}

// A start point past the beginning first replays what the skipped part set up, in its order,
// so that programs, controllers, pitch bend and sysex settings are what they would have been.
void Sequencer::start(const PlayRequest& request) {
    synthesizer_.silenceAndReset();
    song_ = request.song;
    play_ = request;
    startSeconds_ = song_->tempo().secondsAt(request.startTick);
    nextEvent_ = song_->firstEventFrom(request.startTick);
    const auto events = song_->events();
    for (std::size_t i = 0; i < nextEvent_; ++i) {
        if (events[i].setsLastingState()) {
            synthesizer_.send(events[i], song_->payloadOf(events[i]));
        }
    }
}

void Sequencer::stop(std::int64_t frame) {
    synthesizer_.silenceAndReset();
    idleAnchorMusic_ = musicAt(frame);
    idleAnchorFrame_ = frame;
    song_ = nullptr;
}

void Sequencer::dispatchDue(std::int64_t frame) {
    if (!song_) {
        return;
    }
    const auto events = song_->events();
    const double dueBefore = static_cast<double>(frame + kBlockFrames / 2 - play_.startFrame);
    while (nextEvent_ < events.size()) {
        const SongEvent& event = events[nextEvent_];
        if ((song_->secondsOf(event) - startSeconds_) * sampleRate_ >= dueBefore) {
            break;
        }
        synthesizer_.send(event, song_->payloadOf(event));
        ++nextEvent_;
    }
}

MusicTime Sequencer::musicAt(std::int64_t frame) const {
    if (!song_) {
        return WrappedMusicTime(idleAnchorMusic_ +
                                (frame - idleAnchorFrame_) * kIdleTicksPerSecond / sampleRate_);
    }
    return MusicTimeOfPlayAt(play_, frame, sampleRate_);
}

void Sequencer::runUpTo(std::int64_t frame) {
    applyCommands(frame);
    dispatchDue(frame);
    clock_.store({frame, musicAt(frame)});
}

void Sequencer::beginBlock() {
    applyCommands(framesDone_);
    dispatchDue(framesDone_);
    // Nothing plays after a stop: the output is silent at once, reverb tails included, and the
    // synthesizer rests.
    if (song_) {
        synthesizer_.renderBlock(blockLeft_.data(), blockRight_.data());
    } else {
        blockLeft_.fill(0.0f);
        blockRight_.fill(0.0f);
    }
    blockUsed_ = 0;
}

void Sequencer::render(float* left, float* right, std::size_t frames) {
    while (frames > 0) {
        if (blockUsed_ == kBlockFrames) {
            beginBlock();
        }
        const std::size_t count =
            std::min<std::size_t>(frames, static_cast<std::size_t>(kBlockFrames - blockUsed_));
        if (left) {
            std::copy_n(blockLeft_.begin() + blockUsed_, count, left);
            left += count;
        }
        if (right) {
            std::copy_n(blockRight_.begin() + blockUsed_, count, right);
            right += count;
        }
        blockUsed_ += static_cast<int>(count);
        framesDone_ += static_cast<std::int64_t>(count);
        frames -= count;
        clock_.store({framesDone_, musicAt(framesDone_)});
    }
}

} // namespace tunelet::engine
