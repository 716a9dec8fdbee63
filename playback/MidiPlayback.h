#pragma once

// The playback module: the program's only contact with the music engine. It holds the engine's
// objects, the loaded segment and the two clocks' anchors. Its failures are answered to the
// caller, which reports them. It answers in its own types: what sees this header sees nothing
// of the engine's.

#include "playback/LoadFailure.h"
#include "playback/PlaybackEngine.h"
#include "playback/SongLyrics.h"

#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tunelet {

class ILoader;
class IPerformance;
class ISegment;
class ISegmentState;
class ISoundFont;

// A place in a track as the music counts it, 768 ticks a quarter note, whatever its tempo.
using TrackTicks = std::int32_t;

// What the song says of itself, as the file's bytes: its name and copyright notice; empty where
// the file has none.
struct TrackTexts {
    std::string name;
    std::string copyright;
};

// Files larger than this are refused unread, by the engine and by whoever copies one for it.
std::size_t MaxTrackFileBytes();

// The numbers are the ones the states have always been stored and compared as.
enum class PlaybackState : std::int32_t {
    NotReady = -1,
    NoFile = 0,
    Playing = 1,
    Stopped = 2,
    Paused = 4,
};

// The engine's object that could not be made, with the engine's own words.
enum class EngineStep { Performance, Port, Loader };

struct EngineFailure {
    EngineStep step;
    QString detail;
};

// A SoundFont read for the playback, or why it could not be.
struct SoundFontRead {
    std::shared_ptr<ISoundFont> soundFont;
    QString problem;
};

class MidiPlayback {
public:
    // `engine` must outlive the playback.
    explicit MidiPlayback(PlaybackEngine& engine);
    ~MidiPlayback();
    MidiPlayback(const MidiPlayback&) = delete;
    MidiPlayback& operator=(const MidiPlayback&) = delete;

    // Creates the engine's objects; a failure leaves the playback not ready.
    [[nodiscard]] std::optional<EngineFailure> init();
    // Loads `fileName` in place of the track loaded before; the reader's reason when it fails,
    // which leaves nothing loaded.
    [[nodiscard]] std::optional<LoadFailure> load(const QString& fileName);
    // Drops the track loaded before, as a failed load does, for a file the engine is not even
    // asked to read.
    void unload();
    void play();
    void stop();
    void pause();
    // Reads `fileName` as the track to follow the one playing, which the engine then plays from
    // the frame this one ends, so nothing is quiet between them; replaces the one prepared
    // before. `name` is what the caller knows the track by. False when it can't be: nothing
    // plays, the file does not load, or the engine can't join segments.
    bool prepareNext(const QString& fileName, const QString& name);
    // Whether the engine can play a prepared track after the one playing.
    bool joinsTracks() const;
    // The prepared track will not follow.
    void dropPrepared();
    // The name given to the prepared track; empty when there is none.
    QString preparedName() const { return prepared_ ? prepared_->name : QString(); }
    // Once the track playing has been heard to end: the prepared one, when its name is `name`,
    // becomes the track loaded, already playing from its start. False leaves all as it was.
    bool goOnWithPrepared(const QString& name);
    // Moves the play to that time of the track, held within it, with the programs, controllers
    // and tempo that stand there; a paused track resumes there. Nothing while no track plays or
    // pauses.
    void seekTo(std::chrono::milliseconds time);
    // Reads a SoundFont beside the one that plays: slow, on any thread. It holds the engine's
    // objects it needs, so a read may outlive the playback.
    using SoundFontReader = std::function<SoundFontRead(const QString& path)>;
    SoundFontReader soundFontReader() const;
    // What plays goes on at its place with the SoundFont read; when it can't, the SoundFont that
    // played stays, and the answer says why.
    [[nodiscard]] std::optional<LoadFailure> useSoundFont(const SoundFontRead& read);
    // Within the engine's limits; nothing before the engine's objects exist.
    void setVolume(double decibels);

    PlaybackState state() const { return state_; }
    TrackTicks length() const { return length_; }
    // The loaded track's playing time; 0 while none is loaded.
    std::chrono::microseconds duration() const;
    // The loaded song's name and copyright notice, as the file holds them.
    TrackTexts songTexts() const;
    // The loaded song's words, read with it; empty while none is loaded. Never null.
    const std::shared_ptr<const SongLyrics>& lyrics() const { return lyrics_; }
    TrackTicks position() const;
    // How long the track has been heard, from its beginning; never negative.
    std::chrono::microseconds playTime() const;
    // True while the loaded segment still sounds.
    bool isSounding() const;
    // Called on the interface thread when the playing track is heard to end, without waiting
    // for a caller's next look at isSounding.
    void setEndedHandler(std::function<void()> handler) { endedHandler_ = std::move(handler); }

private:
    EngineFailure leaveHangingPort(const QString& why);
    struct Prepared {
        std::shared_ptr<ISegment> segment;
        std::shared_ptr<ISegmentState> state;
        QString name;
    };

    void stopPerformance();
    // Has the engine play the prepared track after the one playing; drops it when it can't.
    void queuePrepared();
    // The segment state's start becomes the anchor of both clocks.
    void anchorClocks();
    // Starts the segment from its start point, the clocks' anchors taken from there.
    void startSegment();
    // Drops the segment state, the segment (stopped and unloaded) and the clocks' anchors of the
    // track loaded before.
    void releasePrevious();
    void leaveNothingLoaded();
    void free();
    // Sets the end watch to look again when the track is due to end.
    void watchForEnd();
    void endWatchDue();

    PlaybackEngine& engine_;
    std::shared_ptr<IPerformance> performance_;
    std::shared_ptr<ILoader> loader_;
    std::shared_ptr<ISegment> segment_;
    std::shared_ptr<ISegmentState> segmentState_;
    std::shared_ptr<const SongLyrics> lyrics_;
    std::optional<Prepared> prepared_;
    PlaybackState state_ = PlaybackState::NotReady;
    TrackTicks length_ = 0;
    TrackTicks segmentStartTime_ = 0;
    TrackTicks startPoint_ = 0;
    std::chrono::microseconds startReferenceTime_{0};
    std::chrono::microseconds playedTime_{0};
    std::function<void()> endedHandler_;
    QTimer endWatch_;
};

// Hours, minutes and seconds, two digits each: 00:01:02.
QString FormatPlayTime(std::chrono::microseconds time);

} // namespace tunelet
