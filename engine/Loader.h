#pragma once

// Reads MIDI files into segments and keeps each by its full path until it is released.

#include "engine/EngineApi.h"

#include <map>
#include <memory>
#include <string>

namespace tunelet::engine {

class Segment;

class Loader final : public ILoader {
public:
    EngineResult getObject(const std::string& fullPath,
                           std::shared_ptr<ISegment>& segment) override;
    EngineResult releaseObject(const ISegment& segment) override;

private:
    struct Entry {
        std::shared_ptr<Segment> segment;
        EngineResult result;
    };
    std::map<std::string, Entry> cache_;
};

} // namespace tunelet::engine
