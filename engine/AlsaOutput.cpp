/*
 * Plays what a Sequencer renders on an ALSA device from a thread of its own, and works out which
 * rendered frame is being heard. Start opens and sets up the device, and the constructor starts
 * the thread, which loops between rendering a period, writing it and resting. Other threads change
 * the flags under mutex_ and then wake the thread through an eventfd, so a flag has to be set
 * before its wake. The heard frame comes from atomics that placeClock and silence set, so reading
 * it takes no lock.
 */
#include "engine/AlsaOutput.h"

#include "engine/Synthesizer.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace tunelet::engine {
namespace {

std::string alsaReason(const std::string& what, int error) {
    return what + ": " + snd_strerror(error);
}

// Goes in as the wish and comes out as what the device granted: setHardware overwrites the sizes,
// and floats turns false when 16-bit integers had to be taken.
struct Layout {
    bool floats = true;
    snd_pcm_uframes_t periodFrames = AlsaOutput::kPeriodFrames;
    snd_pcm_uframes_t bufferFrames = AlsaOutput::kPeriodFrames * AlsaOutput::kPeriods;
};

// Interleaved stereo at the sequencer's rate, floats where the device takes them.
int setHardware(snd_pcm_t* pcm, int rate, Layout& layout, std::string& failure) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int error = snd_pcm_hw_params_any(pcm, hw);
    if (error >= 0) {
        error = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    }
    if (error >= 0) {
        // A refused float format is no failure yet, so its result stays out of error; the setup
        // fails here when 16-bit integers are refused too.
        layout.floats = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_FLOAT) >= 0;
        if (!layout.floats) {
            error = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16);
        }
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_set_channels(pcm, hw, 2);
    }
    if (error >= 0) {
        // The last argument, 0, asks for exactly this rate: frames are turned into time at the
        // sequencer's rate, so a nearby one would put the clock out.
        error = snd_pcm_hw_params_set_rate(pcm, hw, static_cast<unsigned>(rate), 0);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params_set_period_size_near(pcm, hw, &layout.periodFrames, nullptr);
    }
    if (error >= 0) {
        // The buffer follows the period the device settled on, not the one asked for: 512 frames
        // give 1536, but a device that makes it 1024 is asked for 3072.
        layout.bufferFrames = layout.periodFrames * AlsaOutput::kPeriods;
        error = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &layout.bufferFrames);
    }
    if (error >= 0) {
        error = snd_pcm_hw_params(pcm, hw);
    }
    if (error >= 0) {
        snd_pcm_hw_params_get_period_size(hw, &layout.periodFrames, nullptr);
        snd_pcm_hw_params_get_buffer_size(hw, &layout.bufferFrames);
    } else {
        failure =
            alsaReason("the device takes no stereo at " + std::to_string(rate) + " Hz", error);
    }
    return error;
}

// The device starts with the first period written, so a seek is heard as soon as it is there.
int setSoftware(snd_pcm_t* pcm, const Layout& layout, std::string& failure) {
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    int error = snd_pcm_sw_params_current(pcm, sw);
    if (error >= 0) {
        error = snd_pcm_sw_params_set_start_threshold(pcm, sw, layout.periodFrames);
    }
    if (error >= 0) {
        // Poll reports room once a whole period is free, so the thread isn't woken for a few
        // frames.
        error = snd_pcm_sw_params_set_avail_min(pcm, sw, layout.periodFrames);
    }
    if (error >= 0) {
        error = snd_pcm_sw_params(pcm, sw);
    }
    if (error < 0) {
        failure = alsaReason("the device's start can't be set", error);
    }
    return error;
}

} // namespace

std::unique_ptr<AudioOutput> AlsaOutput::Start(const std::string& device, Sequencer& sequencer,
                                               std::string& failure) {
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so a full device answers a write with -EAGAIN and the thread can wait in
    // waitForRoom, where a wake reaches it too.
    const int error = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        failure = alsaReason("can't open the device \"" + device + "\"", error);
        return nullptr;
    }
    Layout layout;
    if (setHardware(pcm, sequencer.sampleRate(), layout, failure) < 0 ||
        setSoftware(pcm, layout, failure) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        failure = std::string("can't make the output's wake-up: ") + std::strerror(errno);
        snd_pcm_close(pcm);
        return nullptr;
    }
    // From here the output owns the device and the eventfd and closes both. The sequencer is kept
    // by reference and must outlive it.
    return std::unique_ptr<AudioOutput>(
        new AlsaOutput(pcm, layout.floats, static_cast<std::int64_t>(layout.periodFrames),
                       static_cast<std::int64_t>(layout.bufferFrames), wakeFd, sequencer));
}

// The thread runs as soon as it is made, so thread_ is declared last in the class and the other
// members are ready by then. It starts out resting, since silenced_ is true at first.
AlsaOutput::AlsaOutput(snd_pcm_t* pcm, bool floats, std::int64_t periodFrames,
                       std::int64_t bufferFrames, int wakeFd, Sequencer& sequencer)
    : pcm_(pcm), floats_(floats), periodFrames_(periodFrames), bufferFrames_(bufferFrames),
      sequencer_(sequencer), wakeFd_(wakeFd), left_(periodFrames), right_(periodFrames),
      interleaved_(2 * periodFrames), shorts_(floats ? 0 : 2 * periodFrames),
      thread_([this] { run(); }) {}

// The thread makes every call on the device, so none waits for another; it is woken, never
// left waiting on the device, so the close can't hang on it.
AlsaOutput::~AlsaOutput() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake();
    // The thread uses the device and the eventfd until run returns, so both are closed after the
    // join.
    thread_.join();
    snd_pcm_close(pcm_);
    ::close(wakeFd_);
}

std::int64_t AlsaOutput::leadFrames() const {
    return rendering_.load(std::memory_order_relaxed) ? periodFrames_ + kBlockFrames : 0;
}

void AlsaOutput::soundUntil(std::int64_t frame, std::uint64_t post) {
    {
        const std::lock_guard lock(mutex_);
        // dropDue_ is left alone: when a seek calls silence and then this before the thread has
        // looked, the old sound must still be dropped.
        soundUntil_ = frame;
        lastPost_ = post;
        silenced_ = false;
    }
    wake();
}

// What the device holds will never be heard: the clock stays where the sound stopped until
// the new sound is in the device.
void AlsaOutput::silence() {
    {
        const std::lock_guard lock(mutex_);
        // The place is stored before the flag, so a reader that sees frozen_ set finds the new
        // place. Holding mutex_ keeps placeClock from thawing the clock in between.
        frozenAt_.store(heardFrames(sequencer_.clock().frames));
        frozen_.store(true);
        silenced_ = true;
        dropDue_ = true;
    }
    wake();
}

std::int64_t AlsaOutput::heardFrames(std::int64_t renderedFrames) const {
    const std::int64_t playing =
        frozen_.load() ? frozenAt_.load() : anchor_.load() + framesAt(Clock::now());
    // The clock can't run past what was rendered, even if the device has run dry.
    std::int64_t heard = std::min(renderedFrames, playing);
    std::int64_t last = lastHeard_.load();
    // Keeps the answer from going back when a new anchor lands a little earlier: after 9000, an
    // estimate of 8950 still gives 9000. A failed exchange reloads last, so a larger value from
    // another thread stands.
    while (heard > last && !lastHeard_.compare_exchange_weak(last, heard)) {
    }
    return std::max(heard, last);
}

std::int64_t AlsaOutput::framesAt(Clock::time_point time) const {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    // Multiplied before dividing, to keep the part below a second: 2,500,000 microseconds at 48000
    // Hz are 120000 frames.
    return micros * sequencer_.sampleRate() / 1'000'000;
}

void AlsaOutput::wake() {
    const std::uint64_t one = 1;
    static_cast<void>(::write(wakeFd_, &one, sizeof one));
}

bool AlsaOutput::waitForWake(int timeoutMs) {
    pollfd wakeUp{wakeFd_, POLLIN, 0};
    if (::poll(&wakeUp, 1, timeoutMs) == 0) {
        return false;
    }
    // The read sets the eventfd's count back to zero, so several wakes become one. What they were
    // for has to be read from the flags under mutex_.
    std::uint64_t count = 0;
    static_cast<void>(::read(wakeFd_, &count, sizeof count));
    return true;
}

void AlsaOutput::run() {
    pthread_setname_np(pthread_self(), "alsa-out");
    for (;;) {
        bool drop = false;
        {
            const std::lock_guard lock(mutex_);
            if (closing_) {
                return;
            }
            // Taken and cleared under one lock, so a silence() that comes later sets it again for
            // the next round.
            drop = std::exchange(dropDue_, false);
        }
        if (drop) {
            snd_pcm_drop(pcm_);
            // A dropped device takes no writes until it is prepared again.
            snd_pcm_prepare(pcm_);
        }
        if (restDue()) {
            rest();
            continue;
        }
        rendering_.store(true, std::memory_order_relaxed);
        sequencer_.render(left_.data(), right_.data(), left_.size());
        rendering_.store(false, std::memory_order_relaxed);
        writePeriod();
    }
}

bool AlsaOutput::restDue() const {
    const std::lock_guard lock(mutex_);
    // Reaching soundUntil_ isn't enough: while appliedCount is below lastPost_, rendering goes on
    // so that the sequencer can get to that post.
    return silenced_ ||
           (sequencer_.clock().frames >= soundUntil_ && sequencer_.appliedCount() >= lastPost_);
}

// What the device holds now is the silence after the sound: once that has played, the device
// is stopped, and the thread sleeps until it is told again.
void AlsaOutput::rest() {
    periodsSincePlaced_ = kPeriodsBetweenPlacings; // the sound after the rest places the clock
    snd_pcm_sframes_t delay = 0;
    // Sleeps until the device has played out: 1536 frames at 48000 Hz are 32 ms, and one more
    // makes up for the division rounding down. A wake ends the rest early, and run looks at the
    // flags again.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && snd_pcm_delay(pcm_, &delay) >= 0 &&
        delay > 0 && waitForWake(static_cast<int>(delay * 1000 / sequencer_.sampleRate()) + 1)) {
        return;
    }
    const snd_pcm_state_t state = snd_pcm_state(pcm_);
    if (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_XRUN) {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }
    // New sound may have been asked for while the device was being stopped. A wake that comes
    // after this check isn't lost, as the eventfd keeps its count until it is read.
    if (restDue()) {
        waitForWake(-1);
    }
}

void AlsaOutput::writePeriod() {
    const auto frames = static_cast<snd_pcm_uframes_t>(periodFrames_);
    for (snd_pcm_uframes_t i = 0; i < frames; ++i) {
        interleaved_[2 * i] = left_[i];
        interleaved_[2 * i + 1] = right_[i];
    }
    if (!floats_) {
        for (std::size_t i = 0; i < interleaved_.size(); ++i) {
            shorts_[i] = static_cast<std::int16_t>(
                std::lrintf(std::clamp(interleaved_[i], -1.0f, 1.0f) * 32767.0f));
        }
    }
    // Counts frames, each two samples: if the device takes 200 of 512, the next write starts at
    // sample 400 with 312 frames left.
    snd_pcm_uframes_t done = 0;
    while (done < frames) {
        const void* from = floats_ ? static_cast<const void*>(interleaved_.data() + 2 * done)
                                   : static_cast<const void*>(shorts_.data() + 2 * done);
        snd_pcm_sframes_t written = snd_pcm_writei(pcm_, from, frames - done);
        if (written == -EAGAIN) {
            if (!waitForRoom()) {
                // The rest of this period is given up; on a drop it would have been thrown away
                // anyway.
                return;
            }
            continue;
        }
        // Recovering, from an underrun for instance, leaves written negative, so the test below
        // sends the same frames again.
        if (written < 0 && snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) {
            // A device that is gone takes nothing: the thread goes on at the device's pace.
            waitForWake(static_cast<int>(periodFrames_ * 1000 / sequencer_.sampleRate()));
            return;
        }
        if (written < 0) {
            periodsSincePlaced_ = kPeriodsBetweenPlacings; // started again from empty
            continue;
        }
        done += static_cast<snd_pcm_uframes_t>(written);
    }
    // The device plays in real time: its delay, read now and then, keeps the clock in step.
    if (frozen_.load() || ++periodsSincePlaced_ >= kPeriodsBetweenPlacings) {
        periodsSincePlaced_ = 0;
        placeClock();
    }
}

bool AlsaOutput::waitForRoom() {
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    std::vector<pollfd> fds(static_cast<std::size_t>(std::max(count, 0)) + 1);
    snd_pcm_poll_descriptors(pcm_, fds.data(), static_cast<unsigned>(count));
    // The wake-up has the last slot, behind the device's own descriptors, so that one poll waits
    // for both.
    fds.back() = pollfd{wakeFd_, POLLIN, 0};
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            return false;
        }
        if (fds.back().revents & POLLIN) {
            std::uint64_t wakes = 0;
            static_cast<void>(::read(wakeFd_, &wakes, sizeof wakes));
            const std::lock_guard lock(mutex_);
            // A wake from soundUntil sets neither flag, and the wait for room goes on.
            if (closing_ || dropDue_) {
                return false;
            }
        }
        unsigned short events = 0;
        snd_pcm_poll_descriptors_revents(pcm_, fds.data(), static_cast<unsigned>(count), &events);
        // An error counts as room: the next write then returns it, and writePeriod deals with it.
        if (events & (POLLOUT | POLLERR)) {
            return true;
        }
    }
}

// The frame heard now is the one the device's delay leaves behind what was rendered.
void AlsaOutput::placeClock() {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0) {
        return;
    }
    const std::lock_guard lock(mutex_);
    // After a silence() the period just written is still the old sound, so thawing the clock would
    // let it run on from the stop.
    if (dropDue_ || silenced_) {
        return;
    }
    // With 10240 frames rendered, a delay of 1536 and a steady clock at frame 96000, the anchor is
    // -87296. When that clock reaches 96480, heardFrames gives 9184: the 8704 heard now and 480
    // more.
    anchor_.store(sequencer_.clock().frames - delay - framesAt(Clock::now()));
    frozen_.store(false);
}

} // namespace tunelet::engine
