#pragma once

// The playback module: the program's only contact with the music engine. It holds the engine's
// objects, the loaded segment and the two clocks' anchors, and reports its failures as boxes.

#include "core/MessageBoxes.h"
#include "engine/EngineApi.h"

#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

namespace tunelet {

// The numbers are the ones the states have always been stored and compared as.
enum class PlaybackState : std::int32_t {
    NotReady = -1,
    NoFile = 0,
    Playing = 1,
    Stopped = 2,
    Paused = 4,
};

class MidiPlayback {
public:
    // `engine` and `messages` must outlive the playback.
    MidiPlayback(IEngineFactory& engine, MessageBoxes& messages, const InterfaceTexts& texts);
    ~MidiPlayback();
    MidiPlayback(const MidiPlayback&) = delete;
    MidiPlayback& operator=(const MidiPlayback&) = delete;

    // Creates the engine's objects; a failure is fatal and leaves the playback not ready.
    void init();
    // Loads `fileName`, naming `displayName` in the warning should it fail; the warning's
    // detail is the reader's reason.
    void load(const QString& fileName, const QString& displayName);
    // What a load that fails does, for a file the engine is not even asked to read.
    void failLoad(const QString& displayName, const QString& reason);
    void play();
    void stop();
    void pause();
    // Within the engine's limits; nothing before the engine's objects exist.
    void setVolume(double decibels);

    PlaybackState state() const { return state_; }
    MusicTime length() const { return length_; }
    // The loaded track's playing time; 0 while none is loaded.
    ReferenceTime duration() const;
    MusicTime position() const;
    ReferenceTime playTime() const;
    // True while the loaded segment still sounds.
    bool isSounding() const;
    // Called on the interface thread when the playing track is heard to end, without waiting
    // for a caller's next look at isSounding.
    void setEndedHandler(std::function<void()> handler) { endedHandler_ = std::move(handler); }

private:
    void stopPerformance();
    // Drops the segment state, the segment (stopped and unloaded) and the clocks' anchors of the
    // track loaded before.
    void releasePrevious();
    void reportFailedLoad(const QString& displayName, const QString& reason);
    void free();
    // Sets the end watch to look again when the track is due to end.
    void watchForEnd();
    void endWatchDue();

    IEngineFactory& engine_;
    MessageBoxes& messages_;
    const InterfaceTexts& texts_;
    std::shared_ptr<IPerformance> performance_;
    std::shared_ptr<ILoader> loader_;
    std::shared_ptr<ISegment> segment_;
    std::shared_ptr<ISegmentState> segmentState_;
    PlaybackState state_ = PlaybackState::NotReady;
    MusicTime length_ = 0;
    MusicTime segmentStartTime_ = 0;
    MusicTime startPoint_ = 0;
    ReferenceTime startReferenceTime_ = 0;
    ReferenceTime playedTime_ = 0;
    std::function<void()> endedHandler_;
    QTimer endWatch_;
};

// Hours, minutes and seconds, two digits each: 00:01:02.
QString FormatPlayTime(ReferenceTime time);

} // namespace tunelet
