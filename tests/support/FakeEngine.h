#pragma once

// An engine that records every call, fails where a test tells it to and keeps its clocks where
// the test puts them, for tests of the playback module's own steps.

#include "engine/EngineApi.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tunelet::testing {

struct FakeEngineLog {
    std::vector<std::string> calls;
    void add(std::string call) { calls.push_back(std::move(call)); }
    bool contains(const std::string& call) const;
    int count(const std::string& call) const;
};

struct FakeClock {
    ReferenceTime reference{0};
    MusicTime music = 0;
};

class FakeEngine final : public IEngineFactory {
public:
    bool failPerformance = false;
    bool failPort = false;
    bool failLoader = false;
    bool failPlay = false;
    bool stillSounding = true;
    // What the factory (failPerformance) or the performance (failPort) says went wrong.
    std::string failureReason = "SoundFont /fake/missing.sf2: not found";
    // Paths the loader can read, with the length each file has; a partial file loads too.
    std::map<std::string, MusicTime> files;
    std::map<std::string, MusicTime> partialFiles;
    // Paths in neither map are read from disk when set: a file holding "fake:<length>" loads
    // with that length, anything else fails.
    bool readFromDisk = false;
    // Music time at which the next play starts, and how reference time relates to music time.
    MusicTime nextPlayStart = 0;
    std::int64_t referenceUnitsPerTick = 10;

    FakeEngineLog log;
    FakeClock clock;
    MusicTime lastStartPoint = -1;
    // Every volume set on a performance, in dB.
    std::vector<double> volumes;

    // Moves both clocks forward as the real engine's would while music plays.
    void advance(MusicTime ticks) {
        clock.music = WrappedMusicTime(std::int64_t{clock.music} + ticks);
        clock.reference += referenceOf(ticks);
    }

    // Music time as reference time, at referenceUnitsPerTick.
    ReferenceTime referenceOf(std::int64_t ticks) const {
        return ReferenceTime{ticks * referenceUnitsPerTick};
    }

    std::shared_ptr<IPerformance> createPerformance() override;
    std::shared_ptr<ILoader> createLoader() override;
    std::string failureDetail() const override { return failPerformance ? failureReason : ""; }
};

} // namespace tunelet::testing
