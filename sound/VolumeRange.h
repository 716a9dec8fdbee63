#pragma once

// The output volume in dB against the engine's normal level, as the engine applies it and the
// settings file keeps it. It only ever lowers the level, so the loudest files still play
// without clipping.

namespace tunelet {

inline constexpr double kMinVolumeDecibels = -40.0;
inline constexpr double kMaxVolumeDecibels = 0.0;

} // namespace tunelet
