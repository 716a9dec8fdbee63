/*
 * Implements the engine interfaces over one shared FakeEngine. The factory hands out performances
 * and loaders, and loaders make segments; each of these keeps a reference to the engine, which
 * must therefore outlive them. Calls leave lines of text in the engine's log in the order they
 * were made, and results are chosen from the engine's public fields at the time of the call, so a
 * test can change an outcome midway. Playing does not move the clock; that takes the engine's
 * advance().
 */
#include "FakeEngine.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace tunelet::testing {

bool FakeEngineLog::contains(const std::string& call) const {
    return count(call) > 0;
}

// Compares whole lines, so an argument logged with a call has to be given too: "play" does not
// count "play a.mid".
int FakeEngineLog::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

namespace {

class FakeSegmentState final : public ISegmentState {
public:
    explicit FakeSegmentState(MusicTime start) : start_(start) {}
    MusicTime startTime() const override { return start_; }

private:
    MusicTime start_;
};

class FakeSegment final : public ISegment {
public:
    FakeSegment(FakeEngine& engine, std::string path, MusicTime length)
        : engine_(engine), path_(std::move(path)), length_(length) {}

    EngineResult download(IPerformance&) override { return record("download"); }
    EngineResult unload(IPerformance&) override { return record("unload"); }
    MusicTime length() const override { return length_; }
    // Uses the scale in force at the call: 7680 ticks at 10 units a tick give 76,800.
    ReferenceTime duration() const override { return engine_.referenceOf(length_); }
    EngineResult setStartPoint(MusicTime startPoint) override {
        engine_.lastStartPoint = startPoint;
        return record("setStartPoint " + std::to_string(startPoint));
    }
    // Whole ticks only: at 10 units a tick, 25 units give 2. The scale must not be zero, nor the
    // length negative, which std::clamp does not allow.
    MusicTime musicTimeAt(ReferenceTime time) const override {
        // The clamp comes before the cast to MusicTime, so a time far past the end yields the
        // length and one before the start yields 0.
        return static_cast<MusicTime>(
            std::clamp<std::int64_t>(time.count() / engine_.referenceUnitsPerTick, 0, length_));
    }
    const std::string& path() const { return path_; }

private:
    EngineResult record(const std::string& call) {
        // The path comes last: a start point of 300 on a.mid is logged as "setStartPoint 300
        // a.mid".
        engine_.log.add(call + " " + path_);
        return EngineResult::Ok;
    }

    FakeEngine& engine_;
    std::string path_;
    MusicTime length_;
};

// A file holding "fake-soundfont" reads as a SoundFont.
class FakeSoundFont final : public ISoundFont {
public:
    explicit FakeSoundFont(std::string path) : path(std::move(path)) {}
    std::string path;
};

class FakePerformance final : public IPerformance {
public:
    explicit FakePerformance(FakeEngine& engine) : engine_(engine) {}

    EngineResult addDefaultPort() override {
        record("addPort");
        // The attempt is already in the log, so a port that fails still counts as asked for.
        return engine_.failPort ? EngineResult::Failed : EngineResult::Ok;
    }
    std::shared_ptr<ISegmentState> playSegment(ISegment& segment) override {
        // The cast is unchecked: the segment has to be one that FakeLoader made.
        engine_.log.add("play " + static_cast<FakeSegment&>(segment).path());
        if (engine_.failPlay) {
            return nullptr;
        }
        // The state keeps its own copy of the start, so setting nextPlayStart later affects only
        // later plays.
        return std::make_shared<FakeSegmentState>(engine_.nextPlayStart);
    }
    ReferenceTime musicToReferenceTime(MusicTime time) override {
        return engine_.referenceOf(time);
    }
    EngineResult stop() override { return record("stop"); }
    EngineResult getTime(ReferenceTime* referenceNow, MusicTime* musicNow) override {
        // Either pointer may be null. The log line names what was asked for, so a call for both
        // reads "getTime ref music".
        if (referenceNow) {
            *referenceNow = engine_.clock.reference;
        }
        if (musicNow) {
            *musicNow = engine_.clock.music;
        }
        return record(std::string("getTime") + (referenceNow ? " ref" : "") +
                      (musicNow ? " music" : ""));
    }
    // The answer is the test's flag, whichever segment is asked about; neither the clock nor the
    // length ends a song here.
    bool isPlaying(const ISegment&) override {
        record("isPlaying");
        return engine_.stillSounding;
    }
    EngineResult closeDown() override { return record("closeDown"); }
    // Volumes go to a list of their own and leave no line in the log.
    EngineResult setVolume(double decibels) override {
        engine_.volumes.push_back(decibels);
        return EngineResult::Ok;
    }
    std::string failureDetail() const override {
        return engine_.failPort ? engine_.failureReason : "";
    }
    // Called on a thread of its own: it touches nothing of the engine's.
    std::shared_ptr<ISoundFont> readSoundFont(const std::string& path,
                                              std::string& problem) override {
        std::ifstream file(path);
        std::string text;
        // Takes the first word only. A file that can't be opened leaves the text empty and is
        // refused like any other wrong content.
        file >> text;
        if (text != "fake-soundfont") {
            problem = "not a SoundFont";
            return nullptr;
        }
        return std::make_shared<FakeSoundFont>(path);
    }
    EngineResult useSoundFont(const std::shared_ptr<ISoundFont>& soundFont, std::string&) override {
        // Needs a non-null font from readSoundFont(); another kind of font makes the reference
        // cast throw std::bad_cast.
        const auto& fake = dynamic_cast<const FakeSoundFont&>(*soundFont);
        return record("useSoundFont " + fake.path);
    }

private:
    EngineResult record(const std::string& call) {
        engine_.log.add(call);
        return EngineResult::Ok;
    }

    FakeEngine& engine_;
};

std::optional<MusicTime> lengthOnDisk(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    file >> text;
    constexpr std::string_view prefix = "fake:";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    if (text.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    return static_cast<MusicTime>(std::stol(text.substr(prefix.size())));
}

class FakeLoader final : public ILoader {
public:
    explicit FakeLoader(FakeEngine& engine) : engine_(engine) {}

    using ILoader::getObject;
    // The maps come before the disk, and a path in both maps loads whole. On failure `segment`
    // keeps what it held; `problem` is written only for a partial or failed load.
    EngineResult getObject(const std::string& path, std::shared_ptr<ISegment>& segment,
                           std::string& problem) override {
        engine_.log.add("getObject " + path);
        if (auto it = engine_.files.find(path); it != engine_.files.end()) {
            segment = std::make_shared<FakeSegment>(engine_, path, it->second);
            return EngineResult::Ok;
        }
        if (auto it = engine_.partialFiles.find(path); it != engine_.partialFiles.end()) {
            segment = std::make_shared<FakeSegment>(engine_, path, it->second);
            problem = "cut short";
            return EngineResult::PartialLoad;
        }
        // The disk is read only when the test allows it, so otherwise a path in neither map fails
        // whatever file lies there.
        if (const auto length = engine_.readFromDisk ? lengthOnDisk(path) : std::nullopt) {
            segment = std::make_shared<FakeSegment>(engine_, path, *length);
            return EngineResult::Ok;
        }
        problem = "not a fake file";
        return EngineResult::Failed;
    }

private:
    FakeEngine& engine_;
};

} // namespace

std::shared_ptr<IPerformance> FakeEngine::createPerformance() {
    log.add("createPerformance");
    if (failPerformance) {
        return nullptr;
    }
    return std::make_shared<FakePerformance>(*this);
}

// A refused loader is logged as well, but failLoader alone leaves failureDetail() empty.
std::shared_ptr<ILoader> FakeEngine::createLoader() {
    log.add("createLoader");
    if (failLoader) {
        return nullptr;
    }
    return std::make_shared<FakeLoader>(*this);
}

} // namespace tunelet::testing
