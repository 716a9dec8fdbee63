#include "engine/Loader.h"

#include "engine/MidiFile.h"
#include "engine/Segment.h"

#include <cstdio>

namespace tunelet::engine {

EngineResult Loader::getObject(const std::string& fullPath, std::shared_ptr<ISegment>& segment) {
    if (auto cached = cache_.find(fullPath); cached != cache_.end()) {
        segment = cached->second.segment;
        return cached->second.result;
    }
    const ReadResult read = ReadMidiFile(fullPath);
    if (read.status == ReadStatus::Failed) {
        segment.reset();
        return EngineResult::Failed;
    }
    auto loaded = std::make_shared<Segment>(std::make_shared<const Song>(read.file));
    const EngineResult result =
        read.status == ReadStatus::Partial ? EngineResult::PartialLoad : EngineResult::Ok;
    cache_[fullPath] = {loaded, result};
    segment = loaded;
    return result;
}

EngineResult Loader::releaseObject(const ISegment& segment) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->second.segment.get() == &segment) {
            cache_.erase(it);
            return EngineResult::Ok;
        }
    }
    return EngineResult::Failed;
}

} // namespace tunelet::engine
