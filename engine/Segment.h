#pragma once

// A loaded MIDI file as the playback module holds it: the song, where its next play starts,
// and whether its instruments are downloaded to a performance.

#include "engine/EngineApi.h"
#include "engine/Song.h"

#include <memory>

namespace tunelet::engine {

class Performance;

class Segment final : public ISegment {
public:
    explicit Segment(std::shared_ptr<const Song> song) : song_(std::move(song)) {}

    // Pins the presets the song uses, so no note waits for samples to load.
    EngineResult download(IPerformance& performance) override;
    EngineResult unload(IPerformance& performance) override;
    MusicTime length() const override { return song_->length(); }
    ReferenceTime duration() const override;
    EngineResult setStartPoint(MusicTime startPoint) override;
    SongTexts texts() const override { return song_->texts(); }
    std::shared_ptr<const SongWords> words() const override { return {song_, &song_->words()}; }
    MusicTime musicTimeAt(ReferenceTime time) const override;

    const std::shared_ptr<const Song>& song() const { return song_; }
    MusicTime startPoint() const { return startPoint_; }

private:
    std::shared_ptr<const Song> song_;
    MusicTime startPoint_ = 0;
    Performance* downloadedTo_ = nullptr;
};

} // namespace tunelet::engine
