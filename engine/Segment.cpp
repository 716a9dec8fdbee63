/*
 * Ties a loaded song to at most one performance at a time and converts reference time to music
 * time. Downloading pins the song's presets in that performance's synthesizer and keeps a raw
 * pointer to it, which unloading matches and clears.
 */
#include "engine/Segment.h"

#include "engine/Lengths.h"
#include "engine/Performance.h"

#include <chrono>
#include <cmath>

namespace tunelet::engine {

EngineResult Segment::download(IPerformance& performance) {
    auto* ours = dynamic_cast<Performance*>(&performance);
    if (!ours) {
        return EngineResult::Failed;
    }
    if (downloadedTo_ == ours) {
        return EngineResult::Ok;
    }
    // Moving to another performance unpins the presets from the first through the kept pointer, so
    // the first must still exist here.
    if (downloadedTo_) {
        unload(*downloadedTo_);
    }
    ours->synthesizer().pin(song_->presets());
    downloadedTo_ = ours;
    return EngineResult::Ok;
}

// Held well within the clock's range, like every reference time the performance gives.
ReferenceTime Segment::duration() const {
    return ReferenceTimeOfSeconds(song_->durationSeconds());
}

EngineResult Segment::unload(IPerformance& performance) {
    if (downloadedTo_ == nullptr || downloadedTo_ != &performance) {
        return EngineResult::Failed;
    }
    downloadedTo_->synthesizer().unpin(song_->presets());
    downloadedTo_ = nullptr;
    return EngineResult::Ok;
}

MusicTime Segment::musicTimeAt(ReferenceTime time) const {
    const double seconds = std::chrono::duration<double>(time).count();
    const double music = song_->musicTimeOfTick(song_->tempo().tickAt(seconds));
    // Held to the song: a time past its end gives length().
    return static_cast<MusicTime>(ClampedInteger(std::round(music), 0, song_->length()));
}

EngineResult Segment::setStartPoint(MusicTime startPoint) {
    startPoint_ = startPoint < 0 ? 0 : startPoint;
    return EngineResult::Ok;
}

} // namespace tunelet::engine
