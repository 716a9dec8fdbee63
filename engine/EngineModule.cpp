/*
 * Exports an unmangled entry point that builds the engine factory and gives up ownership of it;
 * `preferredSoundFont` must not be null.
 */
#include "engine/EngineModule.h"

#include "engine/FluidEngine.h"

extern "C" __attribute__((visibility("default"))) tunelet::IEngineFactory*
tunelet_create_engine_factory(const char* preferredSoundFont, double volumeDecibels) {
    using namespace tunelet::engine;
    return CreateEngineFactory(EngineSettings::FromEnvironment(preferredSoundFont, volumeDecibels))
        .release();
}
