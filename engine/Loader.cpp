/*
 * Turns the MIDI reader's result into a segment and an engine status. A failed read resets the
 * caller's pointer, so no earlier song stays in it; a partial read still yields a segment.
 */
#include "engine/Loader.h"

#include "engine/MidiFile.h"
#include "engine/Segment.h"

namespace tunelet::engine {

EngineResult Loader::getObject(const std::string& fullPath, std::shared_ptr<ISegment>& segment,
                               std::string& problem) {
    const ReadResult read = ReadMidiFile(fullPath);
    problem = read.problem;
    if (read.status == ReadStatus::Failed) {
        segment.reset();
        return EngineResult::Failed;
    }
    segment = std::make_shared<Segment>(std::make_shared<const Song>(read.file));
    return read.status == ReadStatus::Partial ? EngineResult::PartialLoad : EngineResult::Ok;
}

} // namespace tunelet::engine
