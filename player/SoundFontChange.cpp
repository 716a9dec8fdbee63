/*
 * Runs the given reader on a detached thread and brings its result back to the event loop as
 * readFinished. The object's own reading_ and waiting_ queue the requests, while the shared
 * Answer, guarded by its mutex, ties object and thread together and outlives whichever ends first.
 */
#include "player/SoundFontChange.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace tunelet {

namespace {

// A reader about to finish is let finish, so it does not read on while the program ends.
constexpr std::chrono::milliseconds kLongestWaitAtTheEnd{200};

} // namespace

struct SoundFontChange::Answer {
    std::mutex mutex;
    std::condition_variable readerDone;
    SoundFontChange* change;
    bool reading = false;
};

SoundFontChange::SoundFontChange() : answer_(std::make_shared<Answer>()) {
    answer_->change = this;
}

// Clearing the pointer under the lock means a reader finishing later posts nothing; wait_for
// releases the mutex, so the reader can report within the wait.
SoundFontChange::~SoundFontChange() {
    std::unique_lock lock(answer_->mutex);
    answer_->change = nullptr;
    answer_->readerDone.wait_for(lock, kLongestWaitAtTheEnd, [this] { return !answer_->reading; });
}

void SoundFontChange::request(const QString& path, MidiPlayback::SoundFontReader read) {
    if (reading_) {
        waiting_ = Request{path, std::move(read)};
        return;
    }
    startReading({path, std::move(read)});
}

void SoundFontChange::startReading(Request request) {
    reading_ = true;
    {
        const std::lock_guard lock(answer_->mutex);
        answer_->reading = true;
    }
    std::thread([answer = answer_, request = std::move(request)] {
        const SoundFontRead read = request.read(request.path);
        // Taken only after the slow read, then held through the post: the destructor can't
        // complete between the check of the pointer and its use.
        const std::lock_guard lock(answer->mutex);
        answer->reading = false;
        answer->readerDone.notify_all();
        if (SoundFontChange* change = answer->change) {
            // Dropped with the change if it ends before the loop delivers it.
            QMetaObject::invokeMethod(
                change, [change, path = request.path, read] { change->finishReading(path, read); },
                Qt::QueuedConnection);
        }
    }).detach();
}

void SoundFontChange::finishReading(const QString& path, const SoundFontRead& read) {
    // Cleared here rather than in the thread, so a request made before the result is delivered
    // still waits its turn.
    reading_ = false;
    Q_EMIT readFinished(path, read);
    if (waiting_) {
        startReading(*std::exchange(waiting_, std::nullopt));
    }
}

} // namespace tunelet
