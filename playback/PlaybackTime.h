#pragma once

// The engine's clock as the playback answers it: the one conversion between the two, for the
// playback's own sources.

#include "engine/EngineApi.h"

#include <chrono>

namespace tunelet {

inline std::chrono::microseconds PlaybackTimeOf(ReferenceTime time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time);
}

} // namespace tunelet
