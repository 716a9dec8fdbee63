#include "engine/FluidEngine.h"

#include "engine/Loader.h"
#include "engine/Performance.h"

#include <cstdlib>

namespace tunelet::engine {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class DriverEngineFactory final : public IEngineFactory {
public:
    explicit DriverEngineFactory(EngineSettings settings) : settings_(std::move(settings)) {}

    std::shared_ptr<IPerformance> createPerformance() override {
        auto synthesizer = Synthesizer::Create({settings_.soundFont, kDefaultSampleRate});
        if (!synthesizer) {
            return nullptr;
        }
        return std::make_shared<Performance>(
            std::move(synthesizer), OutputMode::Driver,
            OutputOptions{settings_.audioDriver, settings_.audioFile});
    }
    std::shared_ptr<ILoader> createLoader() override { return std::make_shared<Loader>(); }

private:
    EngineSettings settings_;
};

} // namespace

EngineSettings EngineSettings::FromEnvironment() {
    return {environment("TUNELET_AUDIO_DRIVER"), environment("TUNELET_AUDIO_FILE"),
            environment("TUNELET_SOUNDFONT")};
}

std::unique_ptr<IEngineFactory> CreateEngineFactory(const EngineSettings& settings) {
    return std::make_unique<DriverEngineFactory>(settings);
}

std::shared_ptr<IPerformance> OfflineEngineFactory::createPerformance() {
    auto synthesizer =
        Synthesizer::Create({settings_.soundFont, settings_.sampleRate, settings_.sampleLoading});
    if (!synthesizer) {
        return nullptr;
    }
    performance_ =
        std::make_shared<Performance>(std::move(synthesizer), OutputMode::Offline, OutputOptions{});
    return performance_;
}

std::shared_ptr<ILoader> OfflineEngineFactory::createLoader() {
    return std::make_shared<Loader>();
}

} // namespace tunelet::engine
