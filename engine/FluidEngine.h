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
    std::string audioDriver; // "" = try the desktop's usual drivers in turn
    std::string audioFile;   // WAV path for the "file" driver
    std::string soundFont;   // "" = Debian's default GM SoundFont, then the others
    static EngineSettings
    FromEnvironment(); // TUNELET_AUDIO_DRIVER, TUNELET_AUDIO_FILE, TUNELET_SOUNDFONT
};

std::unique_ptr<IEngineFactory> CreateEngineFactory(const EngineSettings& settings);

struct OfflineSettings {
    std::string soundFont; // "" = as for the real engine
    int sampleRate = kDefaultSampleRate;
    SampleLoading sampleLoading = SampleLoading::Dynamic;
};

// Its performances have no audio output: they render only when told to (Performance::render),
// and their reference clock is the count of frames rendered so far.
class OfflineEngineFactory final : public IEngineFactory {
public:
    explicit OfflineEngineFactory(OfflineSettings settings) : settings_(std::move(settings)) {}

    std::shared_ptr<IPerformance> createPerformance() override;
    std::shared_ptr<ILoader> createLoader() override;

    // The performance created last; null before the first.
    const std::shared_ptr<Performance>& performance() const { return performance_; }

private:
    OfflineSettings settings_;
    std::shared_ptr<Performance> performance_;
};

} // namespace tunelet::engine
