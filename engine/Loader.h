/*
 * Declares the loader; its using line keeps the two-argument getObject visible, which the override
 * would otherwise hide.
 */
#pragma once

// Reads MIDI files into segments.

#include "engine/EngineApi.h"

#include <memory>
#include <string>

namespace tunelet::engine {

class Loader final : public ILoader {
public:
    using ILoader::getObject;
    EngineResult getObject(const std::string& fullPath, std::shared_ptr<ISegment>& segment,
                           std::string& problem) override;
};

} // namespace tunelet::engine
