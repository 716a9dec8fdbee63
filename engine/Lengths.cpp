/*
 * Rounds while still in floating point and bounds the value before the cast, because casting a
 * double that the integer cannot hold is undefined.
 */
#include "engine/Lengths.h"

#include <cmath>
#include <limits>

namespace tunelet::engine {

std::int64_t ClampedInteger(double value, std::int64_t low, std::int64_t high) {
    // Written so that NaN fails the first test; the casts to double round the bounds outward,
    // so a value that passes both converts exactly.
    if (!(value > static_cast<double>(low))) {
        return low;
    }
    if (!(value < static_cast<double>(high))) {
        return high;
    }
    return static_cast<std::int64_t>(value);
}

std::int64_t SaturatedSum(std::int64_t a, std::int64_t b) {
    // Compares with the maximum less b, since a + b could itself overflow.
    return a > std::numeric_limits<std::int64_t>::max() - b
               ? std::numeric_limits<std::int64_t>::max()
               : a + b;
}

ReferenceTime ReferenceTimeOfSeconds(double seconds) {
    constexpr std::int64_t kUnitsPerSecond = ReferenceTime::period::den;
    return ReferenceTime{
        ClampedInteger(std::round(seconds * kUnitsPerSecond), 0, ReferenceTime::max().count() / 2)};
}

ReferenceTime ReferenceTimeOfCount(std::int64_t count, std::int64_t perSecond) {
    constexpr std::int64_t kUnitsPerSecond = ReferenceTime::period::den;
    // Whole seconds and the remainder are scaled apart to keep the products small: 66150 frames at
    // 44100 give one second plus 22050/44100 of another.
    return ReferenceTime{count / perSecond * kUnitsPerSecond +
                         count % perSecond * kUnitsPerSecond / perSecond};
}

MusicTime MusicTimeOfLength(double musicTicks) {
    return static_cast<MusicTime>(
        ClampedInteger(std::round(musicTicks), 0, std::numeric_limits<MusicTime>::max()));
}

std::int64_t WrappedMusicTicks(double musicTicks) {
    // 4294967301 wraps to 5; an infinite input makes fmod return NaN, which the next line turns
    // into 0.
    const double wrapped = std::fmod(std::round(musicTicks), 4294967296.0);
    return std::isfinite(wrapped) ? static_cast<std::int64_t>(wrapped) : 0;
}

RenderLength PlanRender(double songSeconds, int sampleRate, std::int64_t maxFrames) {
    const double wanted = std::ceil((songSeconds + 1.0) * sampleRate);
    const std::int64_t frames = ClampedInteger(wanted, 0, maxFrames);
    // Negated so that a NaN length counts as cut. Ten seconds at 44100 want 485100 frames; with
    // maxFrames 400000 the result is 400000, cut.
    return {frames, !(wanted <= static_cast<double>(frames))};
}

} // namespace tunelet::engine
