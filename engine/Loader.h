#pragma once

// Reads MIDI files into segments.

#include "engine/EngineApi.h"

#include <memory>
#include <string>

namespace tunelet::engine {

class Loader final : public ILoader {
public:
    EngineResult getObject(const std::string& fullPath,
                           std::shared_ptr<ISegment>& segment) override;
};

} // namespace tunelet::engine
