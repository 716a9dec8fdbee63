#include "engine/PulseOutput.h"

#include "program/StandardError.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <pulse/pulseaudio.h>

namespace tunelet::engine {
namespace {

// The server holds this much, a third of it in the sink (PA_STREAM_ADJUST_LATENCY splits it
// so), and asks for more about every kRequestMs; a stop is still instant, since the stream is
// corked and flushed rather than played out.
constexpr int kTargetMs = 400;
constexpr int kRequestMs = 80;
// Rendered between two looks at whether a stop came, so a stop never waits for a request.
constexpr std::size_t kSliceFrames = 512;
// The first piece after a start fills the sink's part and a little more, so the sink never
// runs dry at a start (its figures would then tell a clock behind the sound); it takes a few
// milliseconds to render. Each later piece is as long as all before it, until the requests
// are whole.
constexpr int kStartMs = 150;
constexpr std::size_t kFrameBytes = 2 * sizeof(float);
// A server that is back answers within a fifth of a second; the tries cost nothing while one is
// there.
constexpr pa_usec_t kRetryMicroseconds = 200'000;
constexpr pa_usec_t kIdleDropMicroseconds = 5'000'000;
// A server that accepts the connection and never answers would hold the start for libpulse's
// own 30 s: past this the next output is tried instead.
constexpr pa_usec_t kConnectMicroseconds = 2'000'000;

std::size_t framesOfMs(int rate, int ms) {
    return static_cast<std::size_t>(rate) * static_cast<std::size_t>(ms) / 1000;
}

std::uint32_t bytesOf(std::size_t frames) {
    return static_cast<std::uint32_t>(frames * kFrameBytes);
}

struct FreeProperties {
    void operator()(pa_proplist* properties) const { pa_proplist_free(properties); }
};
using Properties = std::unique_ptr<pa_proplist, FreeProperties>;

Properties ownProperties() {
    Properties properties(pa_proplist_new());
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, "Tunelet");
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, "tunelet");
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, "tunelet");
    pa_proplist_sets(properties.get(), PA_PROP_MEDIA_ROLE, "music");
    return properties;
}

void forget(pa_operation* operation) {
    if (operation) {
        pa_operation_unref(operation);
    }
}

} // namespace

PulseOutput::PulseOutput(Sequencer& sequencer)
    : sequencer_(sequencer), sampleRate_(sequencer.sampleRate()), left_(kSliceFrames),
      right_(kSliceFrames), interleaved_(2 * framesOfMs(sequencer.sampleRate(), kTargetMs)) {}

std::unique_ptr<PulseOutput> PulseOutput::Start(Sequencer& sequencer, std::string& failure) {
    std::unique_ptr<PulseOutput> output(new PulseOutput(sequencer));
    output->mainloop_ = pa_threaded_mainloop_new();
    if (!output->mainloop_ || pa_threaded_mainloop_start(output->mainloop_) < 0) {
        failure = "libpulse's main loop did not start";
        return nullptr;
    }
    pa_threaded_mainloop_lock(output->mainloop_);
    output->connectContext();
    output->boundTheConnection();
    while (output->state_ == PulseState::Connecting) {
        pa_threaded_mainloop_wait(output->mainloop_);
    }
    output->dropConnectBound();
    const bool connected = output->state_ != PulseState::Failed;
    if (!connected) {
        failure = "no sound server answers: " + output->connectError_;
    }
    pa_threaded_mainloop_unlock(output->mainloop_);
    if (!connected) {
        return nullptr;
    }
    output->thread_ = std::thread([raw = output.get()] { raw->run(); });
    return output;
}

PulseOutput::~PulseOutput() {
    if (!mainloop_) {
        return;
    }
    pa_threaded_mainloop_lock(mainloop_);
    closing_ = true;
    pa_threaded_mainloop_signal(mainloop_, 0);
    pa_threaded_mainloop_unlock(mainloop_);
    if (thread_.joinable()) {
        thread_.join();
    }
    pa_threaded_mainloop_lock(mainloop_);
    for (pa_time_event** event : {&retry_, &idleDrop_}) {
        if (*event) {
            pa_threaded_mainloop_get_api(mainloop_)->time_free(*event);
            *event = nullptr;
        }
    }
    dropConnection();
    pa_threaded_mainloop_unlock(mainloop_);
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

std::int64_t PulseOutput::leadFrames() const {
    return rendering_.load() ? kSliceFrames + kBlockFrames : kBlockFrames;
}

void PulseOutput::soundUntil(std::int64_t frame, std::uint64_t post) {
    pa_threaded_mainloop_lock(mainloop_);
    soundUntil_ = frame;
    lastPost_ = post;
    silenced_ = false;
    pa_threaded_mainloop_signal(mainloop_, 0);
    pa_threaded_mainloop_unlock(mainloop_);
}

// What the server still holds will never be heard: the clock stays where the sound stopped
// until the next sound starts.
void PulseOutput::silence() {
    pa_threaded_mainloop_lock(mainloop_);
    silenced_ = true;
    held_ = false;
    generation_.fetch_add(1);
    holdStill();
    pa_threaded_mainloop_signal(mainloop_, 0);
    pa_threaded_mainloop_unlock(mainloop_);
}

void PulseOutput::holdStill() {
    frozenAt_ = heardLocked(sequencer_.clock().frames);
    frozen_ = true;
    starting_ = true;
    if (streamReady()) {
        cork(true);
        settled_ = false;
        forget(pa_stream_flush(stream_, FlushDone, this));
        dropStreamLater();
    }
}

// A pause: corked, the server keeps what it holds, so the resume goes on with it at once.
bool PulseOutput::hold() {
    pa_threaded_mainloop_lock(mainloop_);
    frozenAt_ = heardLocked(sequencer_.clock().frames);
    frozen_ = true;
    held_ = true;
    if (streamReady()) {
        cork(true);
        dropStreamLater();
    }
    pa_threaded_mainloop_unlock(mainloop_);
    return true;
}

// A stream that went after its rest took what it held with it: the output stays held.
bool PulseOutput::release() {
    pa_threaded_mainloop_lock(mainloop_);
    const bool kept = stream_ || state_ != PulseState::Corked;
    if (kept) {
        held_ = false;
        if (state_ == PulseState::Failed || state_ == PulseState::Reconnecting) {
            runOnFrame_ = frozenAt_;
            runOnSince_ = std::chrono::steady_clock::now();
            frozen_ = false;
        } else if (streamReady() && !starting_) {
            frozen_ = false;
            cork(false);
        }
        pa_threaded_mainloop_signal(mainloop_, 0);
    }
    pa_threaded_mainloop_unlock(mainloop_);
    return kept;
}

std::int64_t PulseOutput::heardFrames(std::int64_t renderedFrames) const {
    pa_threaded_mainloop_lock(mainloop_);
    const std::int64_t heard = heardLocked(renderedFrames);
    pa_threaded_mainloop_unlock(mainloop_);
    return heard;
}

std::int64_t PulseOutput::heardLocked(std::int64_t renderedFrames) const {
    if (frozen_) {
        lastHeard_ = std::max(lastHeard_, frozenAt_);
        return frozenAt_;
    }
    std::int64_t heard = lastHeard_;
    // Nothing is heard past what the server was given, or, without one, past what was rendered.
    std::int64_t until = renderedFrames;
    if (state_ == PulseState::Failed || state_ == PulseState::Reconnecting) {
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - runOnSince_;
        heard = runOnFrame_ + static_cast<std::int64_t>(since.count() * sampleRate_);
    } else if (streamReady()) {
        heard = heardOfTiming().value_or(heard);
        until = std::min(until, writtenUntil_);
    }
    lastHeard_ = std::clamp(heard, lastHeard_, std::max(lastHeard_, until));
    return lastHeard_;
}

// From the server's own figures, not libpulse's smoothed clock, which runs ahead for a while
// when the sink takes a long first piece at a start.
std::optional<std::int64_t> PulseOutput::heardOfTiming() const {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (!timing || timing->read_index_corrupt) {
        return std::nullopt;
    }
    std::int64_t played = timing->read_index / static_cast<std::int64_t>(kFrameBytes) -
                          static_cast<std::int64_t>(timing->sink_usec) * sampleRate_ /
                              static_cast<std::int64_t>(PA_USEC_PER_SEC);
    if (timing->playing && !corked_) {
        timeval now{};
        pa_gettimeofday(&now);
        played += static_cast<std::int64_t>(pa_timeval_diff(&now, &timing->timestamp)) *
                  sampleRate_ / static_cast<std::int64_t>(PA_USEC_PER_SEC);
    }
    return baseFrame_ + played - baseIndex_;
}

PulseState PulseOutput::state() const {
    pa_threaded_mainloop_lock(mainloop_);
    const PulseState state = state_;
    pa_threaded_mainloop_unlock(mainloop_);
    return state;
}

void PulseOutput::setState(PulseState state) {
    state_ = state;
    pa_threaded_mainloop_signal(mainloop_, 0);
}

bool PulseOutput::streamReady() const {
    return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY;
}

bool PulseOutput::restDue() const {
    return silenced_ ||
           (sequencer_.clock().frames >= soundUntil_ && sequencer_.appliedCount() >= lastPost_);
}

void PulseOutput::cork(bool corked) {
    if (corked_ != corked) {
        forget(pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr));
        corked_ = corked;
        // The clock runs from the server's figures of a running stream, not of the corked one.
        if (!corked) {
            forget(pa_stream_update_timing_info(stream_, nullptr, nullptr));
        }
    }
    setState(corked ? PulseState::Corked : PulseState::Playing);
}

void PulseOutput::connectContext() {
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop_), "Tunelet",
                                            ownProperties().get());
    if (!context_) {
        connectError_ = "libpulse could not create a context";
        connectionLost();
        return;
    }
    pa_context_set_state_callback(context_, ContextChanged, this);
    // No server of our own starting: without one the next output is tried.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        connectError_ = pa_strerror(pa_context_errno(context_));
        connectionLost();
    }
}

void PulseOutput::boundTheConnection() {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    timeval due{};
    pa_timeval_add(pa_gettimeofday(&due), kConnectMicroseconds);
    connectBound_ = api->time_new(
        api, &due,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* self = static_cast<PulseOutput*>(data);
            self->dropConnectBound();
            if (self->state_ == PulseState::Connecting) {
                self->connectError_ = std::string(pa_strerror(PA_ERR_TIMEOUT)) + " after " +
                                      std::to_string(kConnectMicroseconds / PA_USEC_PER_SEC) + " s";
                self->setState(PulseState::Failed);
            }
        },
        this);
}

void PulseOutput::dropConnectBound() {
    if (connectBound_) {
        pa_threaded_mainloop_get_api(mainloop_)->time_free(connectBound_);
        connectBound_ = nullptr;
    }
}

void PulseOutput::ContextChanged(pa_context* context, void* data) {
    auto* self = static_cast<PulseOutput*>(data);
    if (context != self->context_) {
        return;
    }
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        // The stream comes with the first sound: till then the server has nothing to serve.
        if (self->connectedOnce_) {
            SayOnStandardError("the sound server is back");
        }
        self->connectedOnce_ = true;
        self->setState(PulseState::Corked);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->connectError_ = pa_strerror(pa_context_errno(context));
        self->connectionLost();
        break;
    default:
        break;
    }
}

// No device is named, so the server's choice, and the user's move of the stream, hold.
void PulseOutput::createStream() {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sampleRate_), 2};
    stream_ =
        pa_stream_new_with_proplist(context_, "Music", &format, nullptr, ownProperties().get());
    if (!stream_) {
        connectError_ = pa_strerror(pa_context_errno(context_));
        connectionLost();
        return;
    }
    pa_stream_set_state_callback(stream_, StreamChanged, this);
    pa_stream_set_write_callback(stream_, StreamWritable, this);
    pa_stream_set_underflow_callback(stream_, StreamDrained, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = bytesOf(framesOfMs(sampleRate_, kTargetMs));
    attributes.prebuf = bytesOf(framesOfMs(sampleRate_, kStartMs));
    attributes.minreq = bytesOf(framesOfMs(sampleRate_, kRequestMs));
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                       PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    corked_ = true;
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        connectError_ = pa_strerror(pa_context_errno(context_));
        connectionLost();
    }
}

void PulseOutput::StreamChanged(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseOutput*>(data);
    if (stream != self->stream_) {
        return;
    }
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        // A stream that is new holds nothing: the clock waits there for its first sound.
        self->frozenAt_ = self->heardLocked(self->sequencer_.clock().frames);
        self->frozen_ = true;
        self->starting_ = true;
        self->baseIndex_ = 0;
        self->settled_ = true;
        self->setState(PulseState::Corked);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        self->connectError_ = pa_strerror(pa_context_errno(self->context_));
        self->connectionLost();
        break;
    default:
        break;
    }
}

// Once the server has dropped what it held, new sound goes where its read index stands; a fresh
// look at the indices tells where that is.
void PulseOutput::FlushDone(pa_stream* stream, int, void* data) {
    auto* self = static_cast<PulseOutput*>(data);
    if (stream == self->stream_) {
        forget(pa_stream_update_timing_info(stream, TimingKnown, data));
    }
}

void PulseOutput::TimingKnown(pa_stream* stream, int success, void* data) {
    auto* self = static_cast<PulseOutput*>(data);
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (stream != self->stream_ || self->settled_) {
        return;
    }
    if (!timing || timing->write_index_corrupt) {
        forget(pa_stream_update_timing_info(stream, TimingKnown, data));
        return;
    }
    self->baseIndex_ = timing->write_index / static_cast<std::int64_t>(kFrameBytes);
    self->settled_ = true;
    pa_threaded_mainloop_signal(self->mainloop_, 0);
}

void PulseOutput::StreamWritable(pa_stream*, std::size_t, void* data) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(data)->mainloop_, 0);
}

void PulseOutput::StreamDrained(pa_stream*, void* data) {
    auto* self = static_cast<PulseOutput*>(data);
    self->drained_ = true;
    pa_threaded_mainloop_signal(self->mainloop_, 0);
}

// The player keeps its state; the clock runs on in real time while the output tries again.
void PulseOutput::connectionLost() {
    if (state_ == PulseState::Connecting) {
        setState(PulseState::Failed);
        return;
    }
    if (state_ == PulseState::Failed) {
        return;
    }
    if (state_ != PulseState::Reconnecting) {
        SayOnStandardError("the sound server went away (" + connectError_ +
                           "); trying again every 0.2 s");
    }
    startRunningOn();
    setState(PulseState::Failed);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    timeval due{};
    pa_timeval_add(pa_gettimeofday(&due), kRetryMicroseconds);
    retry_ = api->time_new(
        api, &due,
        [](pa_mainloop_api* loopApi, pa_time_event* event, const timeval*, void* data) {
            auto* self = static_cast<PulseOutput*>(data);
            loopApi->time_free(event);
            self->retry_ = nullptr;
            self->dropConnection();
            self->setState(PulseState::Reconnecting);
            self->connectContext();
        },
        this);
}

void PulseOutput::startRunningOn() {
    if (!frozen_) {
        runOnFrame_ = heardLocked(sequencer_.clock().frames);
        runOnSince_ = std::chrono::steady_clock::now();
    }
    corked_ = true;
}

void PulseOutput::dropStream() {
    if (stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
}

// A corked stream still keeps the sink at its latency, waking the server: after a while of
// rest it goes, and the next sound makes a new one.
void PulseOutput::dropStreamLater() {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    timeval due{};
    pa_timeval_add(pa_gettimeofday(&due), kIdleDropMicroseconds);
    if (idleDrop_) {
        api->time_restart(idleDrop_, &due);
        return;
    }
    idleDrop_ = api->time_new(
        api, &due,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* self = static_cast<PulseOutput*>(data);
            if ((self->restDue() || self->held_) && self->corked_) {
                self->dropStream();
            }
        },
        this);
}

void PulseOutput::dropConnection() {
    dropStream();
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

void PulseOutput::run() {
    pa_threaded_mainloop_lock(mainloop_);
    while (!closing_) {
        if (restDue()) {
            // Played out, the stream stands still, and so does the server for it.
            if (streamReady() && !corked_ && drained_) {
                holdStill();
            }
            pa_threaded_mainloop_wait(mainloop_);
        } else if (streamReady() && settled_) {
            writeRequest();
        } else if (!stream_ && !held_ && context_ &&
                   pa_context_get_state(context_) == PA_CONTEXT_READY) {
            createStream();
        } else if (!held_ && (state_ == PulseState::Failed || state_ == PulseState::Reconnecting)) {
            // A pause holds the time where it is heard, with or without a server.
            runOnOneSlice();
        } else {
            pa_threaded_mainloop_wait(mainloop_);
        }
    }
    pa_threaded_mainloop_unlock(mainloop_);
}

void PulseOutput::writeRequest() {
    const std::size_t writable = pa_stream_writable_size(stream_);
    if (writable == static_cast<std::size_t>(-1)) {
        pa_threaded_mainloop_wait(mainloop_);
        return;
    }
    const std::size_t room = std::min(writable / kFrameBytes, interleaved_.size() / 2);
    const std::size_t minimum = framesOfMs(sampleRate_, kRequestMs);
    if (room == 0 || (room < minimum && !starting_)) {
        pa_threaded_mainloop_wait(mainloop_);
        return;
    }
    const auto sinceStart = static_cast<std::size_t>(starting_ ? 0 : writtenUntil_ - baseFrame_);
    const std::size_t frames =
        std::min(room, std::max(framesOfMs(sampleRate_, kStartMs), sinceStart));
    const std::uint64_t generation = generation_.load();
    rendering_.store(true);
    pa_threaded_mainloop_unlock(mainloop_);
    const bool whole = renderInto(frames, generation);
    pa_threaded_mainloop_lock(mainloop_);
    rendering_.store(false);
    if (!whole || generation != generation_.load() || !streamReady() || closing_) {
        return;
    }
    pa_stream_write(stream_, interleaved_.data(), frames * kFrameBytes, nullptr, 0,
                    PA_SEEK_RELATIVE);
    writtenUntil_ = sequencer_.clock().frames;
    if (starting_) {
        baseFrame_ = writtenUntil_ - static_cast<std::int64_t>(frames);
        starting_ = false;
    }
    drained_ = false;
    // A piece that was under way when a pause came goes in, but the stream stays corked.
    if (!held_) {
        frozen_ = false;
        cork(false);
    }
}

// Without a server the sound goes nowhere, but at the pace it would be heard, so the track's
// time runs on and the list advances.
void PulseOutput::runOnOneSlice() {
    const auto now = std::chrono::steady_clock::now();
    const std::int64_t rendered = sequencer_.clock().frames;
    if (frozen_) {
        frozen_ = false;
        runOnFrame_ = std::max(frozenAt_, rendered);
        runOnSince_ = now;
    }
    const std::chrono::duration<double> since = now - runOnSince_;
    const auto heard = runOnFrame_ + static_cast<std::int64_t>(since.count() * sampleRate_);
    const std::uint64_t generation = generation_.load();
    pa_threaded_mainloop_unlock(mainloop_);
    const std::int64_t ahead = rendered - heard - static_cast<std::int64_t>(kSliceFrames);
    if (ahead > 0) {
        std::this_thread::sleep_for(
            std::min(std::chrono::milliseconds(20),
                     std::chrono::milliseconds(1 + ahead * 1000 / sampleRate_)));
    } else {
        rendering_.store(true);
        renderInto(kSliceFrames, generation);
        rendering_.store(false);
    }
    pa_threaded_mainloop_lock(mainloop_);
}

bool PulseOutput::renderInto(std::size_t frames, std::uint64_t generation) {
    for (std::size_t done = 0; done < frames; done += kSliceFrames) {
        if (generation_.load() != generation) {
            return false;
        }
        const std::size_t count = std::min(kSliceFrames, frames - done);
        sequencer_.render(left_.data(), right_.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            interleaved_[2 * (done + i)] = left_[i];
            interleaved_[2 * (done + i) + 1] = right_[i];
        }
    }
    return true;
}

} // namespace tunelet::engine
