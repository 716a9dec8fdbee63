#pragma once

// An offline engine with a private folder for the files a test writes, and the audio helpers
// the engine tests share.

#include "engine/FluidEngine.h"
#include "engine/Performance.h"
#include "engine/Segment.h"
#include "tests/engine/MidiBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace tunelet::testing {

struct Audio {
    std::vector<float> left;
    std::vector<float> right;
};

// The engine on our own stream to the desktop's sound server (a test's private one).
inline engine::EngineSettings OwnStreamSettings() {
    engine::EngineSettings settings;
    settings.audioDriver = "pulseaudio";
    return settings;
}

inline float Peak(const std::vector<float>& samples, std::size_t from = 0) {
    float peak = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak;
}

inline double Energy(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) {
        sum += double{s} * s;
    }
    return sum;
}

// Energy in 10 ms windows from the first sample above a quarter of the peak: the shape of a
// note, which does not depend on where in a block it started.
inline std::vector<double> Envelope(const std::vector<float>& samples, int sampleRate,
                                    double seconds) {
    const float threshold = Peak(samples) / 4;
    auto onset = std::find_if(samples.begin(), samples.end(),
                              [threshold](float s) { return std::fabs(s) > threshold; });
    const auto window = static_cast<std::size_t>(sampleRate / 100);
    std::vector<double> envelope;
    for (std::size_t i = 0; i < static_cast<std::size_t>(seconds * 100); ++i) {
        double sum = 0;
        for (std::size_t j = 0; j < window; ++j) {
            const auto at = static_cast<std::size_t>(onset - samples.begin()) + i * window + j;
            sum += at < samples.size() ? double{samples[at]} * samples[at] : 0.0;
        }
        envelope.push_back(std::sqrt(sum / window));
    }
    return envelope;
}

// The largest difference between two envelopes, relative to the first one's peak.
inline double EnvelopeDifference(const std::vector<double>& expected,
                                 const std::vector<double>& actual) {
    double peak = 0;
    double worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        peak = std::max(peak, expected[i]);
        worst = std::max(worst, std::fabs(expected[i] - actual[i]));
    }
    return peak > 0 ? worst / peak : 1.0;
}

// The quietest 10 ms window (at 44.1 kHz) of the stretch, against full scale.
inline float QuietestWindow(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float quietest = 1.0f;
    for (std::size_t at = from; at + 441 <= to; at += 441) {
        quietest =
            std::min(quietest, Peak({samples.begin() + static_cast<std::ptrdiff_t>(at),
                                     samples.begin() + static_cast<std::ptrdiff_t>(at + 441)}));
    }
    return quietest;
}

// A folder of the test's own, removed with all it holds when the test ends.
class TemporaryFolder {
public:
    TemporaryFolder() {
        char pattern[] = "/tmp/tunelet-engine-test-XXXXXX";
        if (mkdtemp(pattern)) {
            path_ = pattern;
        }
    }
    ~TemporaryFolder() {
        if (!path_.empty()) {
            std::filesystem::remove_all(path_);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool valid() const { return !path_.empty(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class OfflineEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.valid());
        performance_ = std::dynamic_pointer_cast<engine::Performance>(factory_.createPerformance());
        ASSERT_NE(performance_, nullptr) << "no SoundFont loads";
        loader_ = factory_.createLoader();
    }
    std::string writeFile(const std::string& name, const Bytes& bytes) {
        const std::string path = (folder_ / name).string();
        WriteBytes(path, bytes);
        return path;
    }

    std::shared_ptr<engine::Segment> load(const std::string& path) {
        std::shared_ptr<ISegment> segment;
        const EngineResult result = loader_->getObject(path, segment);
        EXPECT_NE(result, EngineResult::Failed) << path;
        auto ours = std::dynamic_pointer_cast<engine::Segment>(segment);
        if (ours) {
            ours->download(*performance_);
        }
        return ours;
    }

    std::shared_ptr<engine::Segment> loadBytes(const std::string& name, const Bytes& bytes) {
        return load(writeFile(name, bytes));
    }

    std::size_t frames(double seconds) const {
        return static_cast<std::size_t>(std::llround(seconds * performance_->sampleRate()));
    }

    Audio render(double seconds) {
        Audio audio;
        audio.left.resize(frames(seconds));
        audio.right.resize(frames(seconds));
        performance_->render(audio.left.size(), audio.left, audio.right);
        return audio;
    }

    // Renders the rest of the block under way, so what comes next starts at a block's edge.
    void renderToBlockEdge() {
        const auto into =
            static_cast<std::size_t>(performance_->renderedClock().frames % engine::kBlockFrames);
        performance_->render((engine::kBlockFrames - into) % engine::kBlockFrames);
    }

    ReferenceTime referenceNow() {
        ReferenceTime now{0};
        performance_->getTime(&now, nullptr);
        return now;
    }
    MusicTime musicNow() {
        MusicTime now = 0;
        performance_->getTime(nullptr, &now);
        return now;
    }

    // Samples load as the songs need them: a quick start for every test.
    static engine::OfflineSettings quickStartSettings() {
        return {{}, engine::kDefaultSampleRate, engine::SampleLoading::Dynamic};
    }
    engine::OfflineEngineFactory factory_{quickStartSettings()};
    std::shared_ptr<engine::Performance> performance_;
    std::shared_ptr<ILoader> loader_;
    TemporaryFolder folder_;
};

// One channel set up with reverb and chorus off, so a note's sound is its own.
inline TrackBuilder DrySetup(int channel = 0) {
    TrackBuilder track;
    const auto status = static_cast<std::uint8_t>(0xB0 | channel);
    track.event(0, {status, 91, 0}).event(0, {status, 93, 0});
    return track;
}

// An organ chord, with reverb and chorus off, held to the very end of a song of the seconds
// given (96 ticks a beat at 120 beats per minute).
inline Bytes OrganChord(double seconds, int key) {
    TrackBuilder track = DrySetup();
    track.event(0, {0xC0, 19}).note(0, 0, key, 100).note(0, 0, key + 7, 100);
    const auto end = static_cast<std::uint32_t>(seconds * 192);
    return Smf(0, 96, {track.note(end, 0, key, 0).note(0, 0, key + 7, 0).end()});
}

} // namespace tunelet::testing
