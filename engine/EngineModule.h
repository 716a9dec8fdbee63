#pragma once

// The engine as a module the program loads once its first window is up, so that FluidSynth and
// the sound libraries it brings are not loaded before the program's start. The module exports
// this one function, which makes the factory the program would otherwise get from
// CreateEngineFactory.

#include "engine/EngineApi.h"

extern "C" {

// The settings are read from the environment as EngineSettings::FromEnvironment does;
// `preferredSoundFont` is the user's own choice (UTF-8), `volumeDecibels` the starting volume.
// The caller owns the factory.
using TuneletEngineEntry = tunelet::IEngineFactory* (*)(const char* preferredSoundFont,
                                                        double volumeDecibels);
}

namespace tunelet::engine {

inline constexpr char kEngineModuleEntry[] = "tunelet_create_engine_factory";

} // namespace tunelet::engine
