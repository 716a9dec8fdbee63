/*
 * Builds performances for live output and for offline rendering, in both cases by creating a
 * Synthesizer and handing it to a Performance. The live factory does this on a thread started by
 * its constructor, while the offline one does it inside the call. When no synthesizer can be made,
 * the performance is null and failureDetail holds the text that came with the failure.
 */
#include "engine/FluidEngine.h"

#include "engine/Loader.h"
#include "engine/Performance.h"

#include <charconv>
#include <cstdlib>
#include <future>

namespace tunelet::engine {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A whole number of seconds above 0, else 0.
int environmentSeconds(const char* name) {
    const std::string text = environment(name);
    int seconds = 0;
    // The check on `end` refuses trailing text: "30" gives 30, while "30s", "-5", an empty value
    // and one too large for int give 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return error == std::errc() && end == text.data() + text.size() && seconds > 0 ? seconds : 0;
}

class DriverEngineFactory final : public IEngineFactory {
public:
    explicit DriverEngineFactory(EngineSettings settings)
        : settings_(std::move(settings)),
          prepared_(std::async(std::launch::async, [this] { return prepare(); })) {}

    std::shared_ptr<IPerformance> createPerformance() override {
        // get() leaves the future invalid, so only the first call waits for the thread; a later
        // one loads again on the caller's thread, for a performance of its own.
        Prepared prepared = prepared_.valid() ? prepared_.get() : prepare();
        failureDetail_ = std::move(prepared.failure);
        return prepared.performance;
    }
    std::shared_ptr<ILoader> createLoader() override { return std::make_shared<Loader>(); }
    std::string failureDetail() const override { return failureDetail_; }

private:
    struct Prepared {
        std::shared_ptr<Performance> performance;
        std::string failure;
    };

    // The audio output starts later, in addDefaultPort, on the thread the caller chooses.
    Prepared prepare() const {
        Prepared prepared;
        auto synthesizer = Synthesizer::Create({settings_.soundFont, settings_.preferredSoundFont,
                                                kDefaultSampleRate, SampleLoading::Automatic,
                                                settings_.volumeDecibels},
                                               &prepared.failure);
        if (synthesizer) {
            prepared.performance = std::make_shared<Performance>(
                std::move(synthesizer), OutputMode::Driver,
                OutputOptions{settings_.audioDriver, settings_.audioFile,
                              settings_.audioFileSeconds});
        }
        return prepared;
    }

    const EngineSettings settings_;
    std::string failureDetail_;
    // Being last it is also destroyed first, and a future from std::async waits in its destructor:
    // a factory dropped early blocks until the loading ends.
    std::future<Prepared> prepared_; // last: its thread uses the members above
};

} // namespace

EngineSettings EngineSettings::FromEnvironment(const std::string& preferredSoundFont,
                                               double volumeDecibels) {
    // The values go by position, so their order must follow the members of EngineSettings; two
    // strings swapped would still compile.
    return {environment("TUNELET_AUDIO_DRIVER"),
            environment("TUNELET_AUDIO_FILE"),
            environment("TUNELET_SOUNDFONT"),
            preferredSoundFont,
            volumeDecibels,
            environmentSeconds("TUNELET_AUDIO_FILE_SECONDS")};
}

std::unique_ptr<IEngineFactory> CreateEngineFactory(const EngineSettings& settings) {
    return std::make_unique<DriverEngineFactory>(settings);
}

std::shared_ptr<IPerformance> OfflineEngineFactory::createPerformance() {
    SynthesizerOptions options;
    options.soundFont = settings_.soundFont;
    options.sampleRate = settings_.sampleRate;
    options.sampleLoading = settings_.sampleLoading;
    failureDetail_.clear();
    auto synthesizer = Synthesizer::Create(options, &failureDetail_);
    if (!synthesizer) {
        return nullptr;
    }
    // Kept as well as returned, so that performance() can reach it; a failed call leaves the
    // earlier one in place.
    performance_ =
        std::make_shared<Performance>(std::move(synthesizer), OutputMode::Offline, OutputOptions{});
    return performance_;
}

std::shared_ptr<ILoader> OfflineEngineFactory::createLoader() {
    return std::make_shared<Loader>();
}

} // namespace tunelet::engine
