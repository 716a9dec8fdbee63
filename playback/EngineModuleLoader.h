#pragma once

// The program's engine, loaded from its module (tunelet-engine.so) on a thread of its own, so
// that the program's first window does not wait for FluidSynth and the sound libraries, and the
// SoundFont is read meanwhile. Found beside the program in the build tree and in the
// program's private library folder when installed.

#include "engine/EngineApi.h"

#include <memory>
#include <string>

namespace tunelet {

// The engine's factory, from its module. Loading begins on a thread of its own with
// startLoading(), or at the first use at the latest; createPerformance and createLoader wait
// for it. When the module can't be loaded, createPerformance gives null and failureDetail says
// why.
class EngineModuleFactory : public IEngineFactory {
public:
    virtual void startLoading() = 0;
};

[[nodiscard]] std::unique_ptr<EngineModuleFactory> LoadEngineModule(std::string preferredSoundFont,
                                                                    double volumeDecibels);

} // namespace tunelet
