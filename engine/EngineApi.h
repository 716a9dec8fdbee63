#pragma once

// The music engine as the playback module sees it: a performance that plays segments and owns
// the two clocks, a loader that reads files into segments, and the segment states of single
// plays. Every operation the playback module performs is one call here, so a fake engine can
// stand in for the real one where a test is about the playback module itself.

#include "program/VolumeRange.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tunelet {

// Tempo-based tick count: 768 ticks per quarter note, whatever the file's own division.
using MusicTime = std::int32_t;
// Real time in units of 100 ns.
using ReferenceTime = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

inline constexpr MusicTime kTicksPerQuarter = 768;

// Music time wraps like a 32-bit tick counter instead of overflowing.
constexpr MusicTime WrappedMusicTime(std::int64_t ticks) {
    return static_cast<MusicTime>(static_cast<std::uint32_t>(ticks));
}

namespace engine {
// Files larger than this are refused unread, by the loader and by whoever copies a file for
// it: no MIDI file comes near it.
inline constexpr std::size_t kMaxMidiFileBytes = 16u * 1024u * 1024u;
} // namespace engine

enum class EngineResult {
    Ok,
    PartialLoad, // the file was read, but only in part
    Failed,
};

class ISegmentState {
public:
    virtual ~ISegmentState() = default;
    // Performance music time at which this play of the segment begins.
    virtual MusicTime startTime() const = 0;
};

// What the song says of itself, as the file's bytes: the sequence or track name of its first
// track and its copyright notice; empty where the file has none.
struct SongTexts {
    std::string name;
    std::string copyright;
};

class IPerformance;
struct SongWords;

// A SoundFont read and ready to play, beside the one that plays.
class ISoundFont {
public:
    virtual ~ISoundFont() = default;
};

class ISegment {
public:
    virtual ~ISegment() = default;
    // Makes the instruments the segment uses ready on the performance before it plays.
    virtual EngineResult download(IPerformance& performance) = 0;
    virtual EngineResult unload(IPerformance& performance) = 0;
    virtual MusicTime length() const = 0;
    // How long one play from the beginning lasts, through the song's tempo map.
    virtual ReferenceTime duration() const = 0;
    // Where the next play of the segment starts, from the segment's beginning.
    virtual EngineResult setStartPoint(MusicTime startPoint) = 0;
    virtual SongTexts texts() const { return {}; }
    // The song's words; null where the engine reads none.
    virtual std::shared_ptr<const SongWords> words() const { return {}; }
    // Where a play from the beginning has got after that long, through the song's tempo map;
    // held within the segment.
    virtual MusicTime musicTimeAt(ReferenceTime time) const = 0;
};

class IPerformance {
public:
    virtual ~IPerformance() = default;
    // Opens the audio output; anything but Ok means there is no sound to be had.
    virtual EngineResult addDefaultPort() = 0;
    // Plays the segment as the primary segment from its start point, as soon as possible.
    // Null when the play could not be started.
    virtual std::shared_ptr<ISegmentState> playSegment(ISegment& segment) = 0;
    // Plays the segment from its start point right where the segment playing ends, with no gap
    // between them; any later play or stop cancels it. Null when it can't be (nothing plays, or
    // the performance can't join segments).
    virtual std::shared_ptr<ISegmentState> playSegmentAfter(ISegment& /*next*/) { return nullptr; }
    // Whether playSegmentAfter can ever join two segments.
    virtual bool joinsSegments() const { return false; }
    // The segment waiting to follow will not; what plays ends as it would have alone.
    virtual void cancelSegmentAfter() {}
    virtual ReferenceTime musicToReferenceTime(MusicTime time) = 0;
    // Silences everything the performance plays, at once.
    virtual EngineResult stop() = 0;
    // Reads both clocks at one instant; either pointer may be null.
    virtual EngineResult getTime(ReferenceTime* referenceNow, MusicTime* musicNow) = 0;
    // True while the segment still sounds, until its end has been passed.
    virtual bool isPlaying(const ISegment& segment) = 0;
    virtual EngineResult closeDown() = 0;
    // Any thread, also while a song plays: the output volume, kept within the limits above.
    virtual EngineResult setVolume(double /*decibels*/) { return EngineResult::Failed; }
    // Any thread, and slow: reads the SoundFont beside the one that plays. Null when it does not
    // load; then `problem` says why.
    virtual std::shared_ptr<ISoundFont> readSoundFont(const std::string& /*path*/,
                                                      std::string& problem) {
        problem = "the engine can't change its SoundFont";
        return nullptr;
    }
    // The performance plays with the SoundFont from now on, what plays going on at its place
    // with the new sounds. Failed, with the reason, when the audio output can't follow.
    virtual EngineResult useSoundFont(const std::shared_ptr<ISoundFont>& /*soundFont*/,
                                      std::string& problem) {
        problem = "the engine can't change its SoundFont";
        return EngineResult::Failed;
    }
    // Why the last addDefaultPort failed, for the user: a line for each audio driver tried with
    // its reason. Empty when it did not fail. While it runs, any thread: the drivers tried so
    // far and the one under way.
    virtual std::string failureDetail() const { return {}; }
};

class ILoader {
public:
    virtual ~ILoader() = default;
    // Reads the file at the full path into a new segment; unless the file was read whole,
    // `problem` says what was wrong with it. Every load reads the file afresh: the player loads
    // each track through one and the same temporary path.
    [[nodiscard]] virtual EngineResult getObject(const std::string& fullPath,
                                                 std::shared_ptr<ISegment>& segment,
                                                 std::string& problem) = 0;
    // The same for a caller that has no use for the reason.
    [[nodiscard]] EngineResult getObject(const std::string& fullPath,
                                         std::shared_ptr<ISegment>& segment) {
        std::string problem;
        return getObject(fullPath, segment, problem);
    }
};

// Creation of the two top-level engine objects; null means the object could not be created.
class IEngineFactory {
public:
    virtual ~IEngineFactory() = default;
    virtual std::shared_ptr<IPerformance> createPerformance() = 0;
    virtual std::shared_ptr<ILoader> createLoader() = 0;
    // Why createPerformance gave null, for the user: a line for each SoundFont tried with its
    // reason. Empty when it did not fail.
    virtual std::string failureDetail() const { return {}; }
};

} // namespace tunelet
