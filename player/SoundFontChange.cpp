#include "player/SoundFontChange.h"

#include <mutex>
#include <thread>
#include <utility>

namespace tunelet {

struct SoundFontChange::Answer {
    std::mutex mutex;
    SoundFontChange* change;
};

SoundFontChange::SoundFontChange() : answer_(std::make_shared<Answer>()) {
    answer_->change = this;
}

SoundFontChange::~SoundFontChange() {
    const std::lock_guard lock(answer_->mutex);
    answer_->change = nullptr;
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
    std::thread([answer = answer_, request = std::move(request)] {
        const SoundFontRead read = request.read(request.path);
        const std::lock_guard lock(answer->mutex);
        if (SoundFontChange* change = answer->change) {
            // Dropped with the change if it ends before the loop delivers it.
            QMetaObject::invokeMethod(
                change, [change, path = request.path, read] { change->finishReading(path, read); },
                Qt::QueuedConnection);
        }
    }).detach();
}

void SoundFontChange::finishReading(const QString& path, const SoundFontRead& read) {
    reading_ = false;
    Q_EMIT readFinished(path, read);
    if (waiting_) {
        startReading(*std::exchange(waiting_, std::nullopt));
    }
}

} // namespace tunelet
