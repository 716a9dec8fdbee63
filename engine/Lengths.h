#pragma once

// Lengths and times turned from the doubles they are computed in into the engine's integer
// clocks, defined for every input: a hostile file's tempo and deltas can make a song last
// longer than any of those integers counts, so what does not fit is held at the range's end.

#include "engine/EngineApi.h"

#include <cstdint>

namespace tunelet::engine {

// The whole number `value` (already rounded), held within [low, high]; NaN gives low.
std::int64_t ClampedInteger(double value, std::int64_t low, std::int64_t high);

// a + b, held at the largest int64 where it would pass it; b >= 0.
std::int64_t SaturatedSum(std::int64_t a, std::int64_t b);

// Seconds as reference time, rounded, held within [0, half the clock's range], so a sum of two
// never overflows.
ReferenceTime ReferenceTimeOfSeconds(double seconds);

// `count` of something that happens `perSecond` times a second (audio frames, idle ticks) as
// reference time, exact to the unit and without overflow for any frame count a clock reaches.
ReferenceTime ReferenceTimeOfCount(std::int64_t count, std::int64_t perSecond);

// A song's length in music ticks, rounded, at most the longest a MusicTime holds.
MusicTime MusicTimeOfLength(double musicTicks);

// Music ticks, rounded, as the wrapping 32-bit music clock counts them: only their value
// modulo 2^32 matters, and that is exact for any finite count (0 for one that is not).
std::int64_t WrappedMusicTicks(double musicTicks);

// How much an offline render of a song writes: the song and a second of tail, cut to at most
// maxFrames (the WAV file's limit, or a smaller one to try the cut).
struct RenderLength {
    std::int64_t frames = 0;
    bool cut = false; // the song and its tail do not fit in maxFrames
};
RenderLength PlanRender(double songSeconds, int sampleRate, std::int64_t maxFrames);

} // namespace tunelet::engine
