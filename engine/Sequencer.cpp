/*
 * Turns posted plays, stops and sound fonts into synthesizer events and audio, block by block on a
 * frame clock. Posting threads append commands to a queue under a mutex; the rendering side takes
 * them at a block's start, sends the events due there, renders, and publishes the frame and its
 * music time through a sequence lock. That order matters: a command acts before any event of the
 * song it replaces is sent. Music time runs on while no song plays, from an anchor that the last
 * stop left.
 */
#include "engine/Sequencer.h"

#include "engine/Lengths.h"

#include <algorithm>

namespace tunelet::engine {
// A sequence lock whose data are atomics themselves, with release stores and acquire loads: a
// reader that sees a value of a store that has begun also sees its odd version, so no fence is
// needed, and ThreadSanitizer sees every ordering it relies on.
void SharedClock::store(ClockReading reading) {
    // Only one thread may store at a time, since the version is read and raised in separate steps.
    // It goes from 6 to 7 while the data change and to 8 once they are whole; a second writer that
    // also began at 6 could still be writing under an 8.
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
        // An odd version means a store was under way, a changed one that a store came in between.
        // Either could pair the frame of one reading with the music time of another, so both are
        // read again.
        if ((before & 1u) == 0 && version_.load(std::memory_order_relaxed) == before) {
            return reading;
        }
    }
}

bool BlockLoad::take(const SongEvent& event) {
    // A refused event is not counted. dispatchDue offers it again at the next block, while strike
    // leaves the note out.
    if (events == kMostEventsPerBlock || (event.isNoteOn() && noteOns == kMostNoteOnsPerBlock)) {
        return false;
    }
    ++events;
    noteOns += event.isNoteOn() ? 1 : 0;
    return true;
}

namespace {

constexpr std::uint8_t kSustainPedal = 64;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;

SongEvent channelEvent(std::uint8_t type, std::size_t channel, std::size_t key,
                       std::uint8_t velocity) {
    SongEvent event;
    event.status = static_cast<std::uint8_t>(type | channel);
    event.data1 = static_cast<std::uint8_t>(key);
    event.data2 = velocity;
    return event;
}

} // namespace

// Follows what would still sound without playing it: each key keeps its velocity, 0 for silent,
// and whether only the pedal holds it. A new note-on takes the key back from the pedal.
void SoundingNotes::take(const SongEvent& event) {
    if (event.kind != EventKind::Channel) {
        return;
    }
    const int channel = event.status & 0x0F;
    auto& keys = keys_[static_cast<std::size_t>(channel)];
    switch (event.status & 0xF0u) {
    case 0x90:
        if (event.isNoteOn()) {
            keys[event.data1] = {event.data2, false};
            break;
        }
        // A note-on with velocity 0 is a note-off in MIDI, so it goes the same way.
        [[fallthrough]];
    case 0x80:
        release(channel, event.data1);
        break;
    case 0xB0:
        if (event.data1 == kSustainPedal) {
            pedalDown_[static_cast<std::size_t>(channel)] = event.data2 >= 64;
            for (Key& key : keys) {
                // Lifting the pedal ends only the keys already let go; those still held down sound
                // on.
                if (event.data2 < 64 && key.byPedal) {
                    key = {};
                }
            }
        } else if (event.data1 == kAllSoundOff) {
            keys.fill({});
        } else if (event.data1 == kAllNotesOff) {
            // Works as if each key were let go, so a pedal that is down keeps the notes, unlike
            // all sound off, which clears them regardless.
            for (int key = 0; key < 128; ++key) {
                release(channel, key);
            }
        }
        break;
    default:
        break;
    }
}

void SoundingNotes::release(int channel, int key) {
    Key& held = keys_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(key)];
    // The velocity check keeps a stray note-off on a silent key from marking it as held by the
    // pedal.
    if (pedalDown_[static_cast<std::size_t>(channel)] && held.velocity > 0) {
        held.byPedal = true;
    } else {
        held = {};
    }
}

void SoundingNotes::strike(Synthesizer& synthesizer, BlockLoad& load) const {
    for (std::size_t channel = 0; channel < keys_.size(); ++channel) {
        for (std::size_t key = 0; key < keys_[channel].size(); ++key) {
            const Key& held = keys_[channel][key];
            const SongEvent on = channelEvent(0x90, channel, key, held.velocity);
            if (held.velocity == 0 || !load.take(on)) {
                continue;
            }
            synthesizer.send(on, {});
            const SongEvent off = channelEvent(0x80, channel, key, 0);
            // The key was let go under the pedal. chaseUpTo strikes after it has replayed the
            // lasting state, so this note-off meets the pedal down and the note lasts until the
            // pedal lifts.
            if (held.byPedal && load.take(off)) {
                synthesizer.send(off, {});
            }
        }
    }
}

// Before the start frame, music time counts back from startMusic at the idle rate: at 48000 Hz,
// frame 24000 of a play that starts at 48000 lies half of kIdleTicksPerSecond before it. From the
// start on, the elapsed time is added to the start tick's seconds and turned back into a tick, so
// tempo changes on the way are taken in.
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

Sequencer::Sequencer(Synthesizer& synthesizer, int mostBlocksPerCall)
    : synthesizer_(synthesizer), sampleRate_(synthesizer.sampleRate()),
      mostBlocksPerCall_(std::max(1, mostBlocksPerCall)) {
    // applyCommands swaps the two lists and clears one, so both keep their room and the queue need
    // not grow for up to 64 waiting commands.
    queue_.reserve(64);
    pending_.reserve(64);
}

std::uint64_t Sequencer::postPlay(const PlayRequest& request) {
    return post({CommandType::Play, request});
}

std::uint64_t Sequencer::postPlayAt(const PlayRequest& request) {
    return post({CommandType::PlayAt, request});
}

std::uint64_t Sequencer::postCancelPlayAt() {
    return post({CommandType::CancelPlayAt, {}});
}

std::uint64_t Sequencer::postStop() {
    return post({CommandType::Stop, {}});
}

std::uint64_t Sequencer::postSoundFont(const LoadedSoundFont& soundFont) {
    return post({CommandType::SoundFont, {}, &soundFont});
}

std::uint64_t Sequencer::post(const Command& command) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(command);
    // Raised under the lock, so the numbers follow the queue's order. After four posts this
    // returns 5, and the command has been dealt with once applied_ reaches 5.
    return posted_.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Sequencer::applyCommands(std::int64_t frame) {
    {
        // Rendering does not wait for a posting thread: if the lock is taken, the commands stay
        // queued until the next call.
        std::unique_lock lock(queueMutex_, std::try_to_lock);
        if (!lock.owns_lock() || queue_.empty()) {
            return;
        }
        std::swap(queue_, pending_);
    }
    taken_ += pending_.size();
    bool newSoundFont = false;
    for (const Command& command : pending_) {
        if (command.type == CommandType::SoundFont) {
            synthesizer_.renderWith(*command.soundFont);
            newSoundFont = true;
        } else if (command.type == CommandType::PlayAt) {
            waiting_ = command.play;
        } else {
            // A play, a stop or a cancel drops the waiting play, in posting order: PlayAt then
            // Stop leaves none, Stop then PlayAt keeps it.
            waiting_.reset();
        }
    }
    // A play or a stop silences and resets all there is, so the last one alone decides.
    const auto last = std::find_if(pending_.rbegin(), pending_.rend(), [](const Command& command) {
        return command.type == CommandType::Play || command.type == CommandType::Stop;
    });
    if (last == pending_.rend()) {
        if (newSoundFont) {
            // With no play or stop beside it, a new sound font gets the lasting state and sounding
            // notes again, up to the place already reached. A play does this in start.
            chaseUpTo(nextEvent_);
        }
    } else if (last->type == CommandType::Play) {
        start(last->play);
    } else {
        stop(frame);
    }
    // Raised after the deciding command has acted, and by all that were taken, including those a
    // later one overrode.
    applied_.fetch_add(pending_.size(), std::memory_order_release);
    pending_.clear();
}

// A start point past the beginning first replays what the skipped part set up, in its order,
// so that programs, controllers, pitch bend and sysex settings are what they would have been,
// and the notes sounding there sound on.
void Sequencer::start(const PlayRequest& request, Join join) {
    if (join == Join::Yes) {
        synthesizer_.releaseAndReset();
    } else {
        synthesizer_.silenceAndReset();
    }
    song_ = request.song;
    play_ = request;
    startSeconds_ = song_->tempo().secondsAt(request.startTick);
    chaseUpTo(song_->firstEventFrom(request.startTick));
}

void Sequencer::chaseUpTo(std::size_t event) {
    // Set first, so the place is right even when the chase is cut short below.
    nextEvent_ = event;
    if (!song_) {
        return;
    }
    SoundingNotes sounding;
    const auto events = song_->events();
    for (std::size_t i = 0; i < nextEvent_; ++i) {
        const SongEvent& e = events[i];
        if (e.setsLastingState()) {
            synthesizer_.send(e, song_->payloadOf(e));
        }
        sounding.take(e);
        // A long chase gives way to the command that replaces it.
        if (i % 1024 == 0 && overtaken()) {
            return;
        }
    }
    BlockLoad load;
    sounding.strike(synthesizer_, load);
}

void Sequencer::stop(std::int64_t frame) {
    synthesizer_.silenceAndReset();
    // musicAt needs song_, or the old anchor frame when nothing plays, so it must run before the
    // next two lines change them. Music time then goes on from here without a jump.
    idleAnchorMusic_ = musicAt(frame);
    idleAnchorFrame_ = frame;
    song_ = nullptr;
}

bool Sequencer::waitingStartsAt(std::int64_t blockFrame) const {
    // The same nearest-edge rule as isDue, so a waiting play begins at most half a block from its
    // frame.
    return waiting_ && blockFrame + kBlockFrames / 2 > waiting_->startFrame;
}

void Sequencer::dispatchDue(std::int64_t frame) {
    if (waitingStartsAt(frame)) {
        start(*waiting_, Join::Yes);
        // start reads the request through a reference into waiting_, so the reset has to follow
        // it.
        waiting_.reset();
    }
    if (!song_) {
        return;
    }
    const auto events = song_->events();
    BlockLoad load;
    while (nextEvent_ < events.size() && !overtaken()) {
        const SongEvent& event = events[nextEvent_];
        if (!isDue(event, frame) || !load.take(event)) {
            // nextEvent_ stays on the event that was not sent, so one beyond the block's load goes
            // out a block later, still in order.
            break;
        }
        synthesizer_.send(event, song_->payloadOf(event));
        ++nextEvent_;
    }
}

// Due at the block that starts at the frame: the event's exact frame is nearer that block's
// edge than the next one's.
bool Sequencer::isDue(const SongEvent& event, std::int64_t blockFrame) const {
    // If a block were 64 frames and the play began at frame 0, an event at frame 100 would not be
    // due at block 64, whose limit is 96, but at block 128. One exactly halfway, at 96, also goes
    // to the later block.
    const double dueBefore = static_cast<double>(blockFrame + kBlockFrames / 2 - play_.startFrame);
    return (song_->secondsOf(event) - startSeconds_) * sampleRate_ < dueBefore;
}

// How many of the blocks right after the one at the frame, up to `most`, have nothing to send
// and no command to take.
int Sequencer::quietBlocksAfter(std::int64_t blockFrame, int most) const {
    if (overtaken()) {
        return 0;
    }
    const auto events = song_->events();
    // Needs song_ to be set. Past the last event, only a waiting play or `most` ends the run. An
    // event the load held back is still due at the next block, which gives 0.
    const SongEvent* next = nextEvent_ < events.size() ? &events[nextEvent_] : nullptr;
    int quiet = 0;
    for (std::int64_t frame = blockFrame + kBlockFrames;
         quiet < most && !(next && isDue(*next, frame)) && !waitingStartsAt(frame);
         frame += kBlockFrames) {
        ++quiet;
    }
    return quiet;
}

// Must be called on a block edge, with room for `most` blocks in both buffers. Returns the blocks
// written and leaves it to render to move framesDone_.
int Sequencer::renderBlocksInto(float* left, float* right, int most) {
    const std::int64_t frame = framesDone_;
    applyCommands(frame);
    dispatchDue(frame);
    // Nothing plays after a stop: the output is silent at once, reverb tails included, and the
    // synthesizer rests.
    if (!song_) {
        std::fill_n(left, kBlockFrames, 0.0f);
        std::fill_n(right, kBlockFrames, 0.0f);
        return 1;
    }
    const int blocks = 1 + quietBlocksAfter(frame, most - 1);
    synthesizer_.renderBlocks(left, right, blocks);
    return blocks;
}

MusicTime Sequencer::musicAt(std::int64_t frame) const {
    if (!song_) {
        return WrappedMusicTime(idleAnchorMusic_ +
                                (frame - idleAnchorFrame_) * kIdleTicksPerSecond / sampleRate_);
    }
    return MusicTimeOfPlayAt(play_, frame, sampleRate_);
}

// Takes commands and sends due events without rendering; the clock is published for the given
// frame, and framesDone_ stays as it is.
void Sequencer::runUpTo(std::int64_t frame) {
    applyCommands(frame);
    dispatchDue(frame);
    clock_.store({frame, musicAt(frame)});
}

void Sequencer::beginBlock() {
    renderBlocksInto(blockLeft_.data(), blockRight_.data(), 1);
    blockUsed_ = 0;
}

void Sequencer::render(float* left, float* right, std::size_t frames) {
    while (frames > 0) {
        const std::size_t wholeBlocks = frames / kBlockFrames;
        // On a block edge, whole blocks go straight into the caller's buffers; the rest passes
        // through the block buffer. With blocks of 64 frames and none left over, a request for 100
        // renders 64 directly, copies 36 from a new block and keeps 28 for the next call.
        if (blockUsed_ == kBlockFrames && left && right && wholeBlocks > 0) {
            // Commands are taken only between these calls, so this limit also bounds how long a
            // new one waits.
            const int most = static_cast<int>(
                std::min<std::size_t>(wholeBlocks, static_cast<std::size_t>(mostBlocksPerCall_)));
            const std::size_t count =
                static_cast<std::size_t>(renderBlocksInto(left, right, most)) * kBlockFrames;
            left += count;
            right += count;
            framesDone_ += static_cast<std::int64_t>(count);
            frames -= count;
            clock_.store({framesDone_, musicAt(framesDone_)});
            continue;
        }
        if (blockUsed_ == kBlockFrames) {
            beginBlock();
        }
        const std::size_t count =
            std::min<std::size_t>(frames, static_cast<std::size_t>(kBlockFrames - blockUsed_));
        // A null channel is skipped, but the block is used up and the clock advances all the same.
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
