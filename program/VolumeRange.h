#pragma once

// The output volume in dB against the engine's normal level, as the engine applies it and the
// settings file keeps it. It only ever lowers the level, so the loudest files still play
// without clipping.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tunelet {

inline constexpr double kMinVolumeDecibels = -40.0;
inline constexpr double kMaxVolumeDecibels = 0.0;

// The volume as the desktop's media controls show it, 0.0 to 1.0: linear in decibels over the
// range, so each step of a desktop's slider is heard alike; 0.0 is the quietest level, not
// silence.
inline double ShareOfVolumeRange(double decibels) {
    return (std::clamp(decibels, kMinVolumeDecibels, kMaxVolumeDecibels) - kMinVolumeDecibels) /
           (kMaxVolumeDecibels - kMinVolumeDecibels);
}

// Back to whole decibels, as the settings keep them; a share outside 0.0 to 1.0 is held at its
// end. Not for NaN.
inline std::int32_t VolumeDecibelsOfShare(double share) {
    const double decibels = kMinVolumeDecibels +
                            std::clamp(share, 0.0, 1.0) * (kMaxVolumeDecibels - kMinVolumeDecibels);
    return static_cast<std::int32_t>(std::lround(decibels));
}

} // namespace tunelet
