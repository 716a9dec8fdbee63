#pragma once

// Tunelet's music engine over FluidSynth: the factory the program hands to the playback
// module, and an offline one that renders into memory on the caller's thread.

#include "engine/EngineApi.h"
#include "engine/Synthesizer.h"

#include <memory>
#include <string>

namespace tunelet::engine {

class Performance;

struct EngineSettings {
    std::string audioDriver;        // "" = try the desktop's usual drivers in turn
    std::string audioFile;          // WAV path for the "file" driver
    std::string soundFont;          // the only one tried; "" = preferredSoundFont, then Debian's
    std::string preferredSoundFont; // the user's choice, tried before Debian's
    double volumeDecibels = 0;      // the volume the performance starts with
    int audioFileSeconds = 0;       // "file": starts over once it holds this much; 0 = no end
    // TUNELET_AUDIO_DRIVER, TUNELET_AUDIO_FILE, TUNELET_AUDIO_FILE_SECONDS and
    // TUNELET_SOUNDFONT, which wins over the program's own SoundFont setting.
    static EngineSettings FromEnvironment(const std::string& preferredSoundFont = {},
                                          double volumeDecibels = 0);
};

// The factory starts loading the SoundFont on a thread of its own at once, so that the loading
// overlaps with the program's start; createPerformance waits for it.
std::unique_ptr<IEngineFactory> CreateEngineFactory(const EngineSettings& settings);

struct OfflineSettings {
    std::string soundFont; // "" = as for the real engine
    int sampleRate = kDefaultSampleRate;
    // As the player loads the samples, so that a render sounds as the player does; Dynamic
    // starts quicker, for tests that only need some sound.
    SampleLoading sampleLoading = SampleLoading::Automatic;
};

// Its performances have no audio output: they render only when told to (Performance::render),
// and their reference clock is the count of frames rendered so far.
class OfflineEngineFactory final : public IEngineFactory {
public:
    explicit OfflineEngineFactory(OfflineSettings settings) : settings_(std::move(settings)) {}

    std::shared_ptr<IPerformance> createPerformance() override;
    std::shared_ptr<ILoader> createLoader() override;
    std::string failureDetail() const override { return failureDetail_; }

    // The performance created last; null before the first.
    const std::shared_ptr<Performance>& performance() const { return performance_; }

private:
    OfflineSettings settings_;
    std::shared_ptr<Performance> performance_;
    std::string failureDetail_;
};

} // namespace tunelet::engine
