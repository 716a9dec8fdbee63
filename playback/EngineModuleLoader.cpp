/*
 * Loads the engine's shared library in the background and passes factory calls on to the factory
 * its entry function makes. The first call to begin() starts the one load; each later call shares
 * its result. Creating an object or asking for the failure blocks until that load has ended, so
 * startLoading() is worth calling early. A failed load is kept as text and is not tried again.
 */
#include "playback/EngineModuleLoader.h"

#include "engine/EngineModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <future>
#include <mutex>
#include <vector>

namespace tunelet {
namespace {

constexpr char kModuleName[] = "tunelet-engine.so";

// Where the installed module lies, seen from the installed program's folder; beside the
// program in the build tree.
std::vector<std::filesystem::path> ModuleCandidates() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = program.parent_path();
    return {folder / TUNELET_ENGINE_MODULE_FROM_PROGRAM / kModuleName, folder / kModuleName};
}

struct LoadedEngine {
    std::unique_ptr<IEngineFactory> factory;
    std::string failure;
};

// The module stays loaded to the end: its factory's code runs until the program's last step.
LoadedEngine Load(const std::string& preferredSoundFont, double volumeDecibels) {
    // Gathers one reason for each place tried, so the final text explains them all; it is dropped
    // when a later candidate loads.
    std::string failures;
    for (const std::filesystem::path& candidate : ModuleCandidates()) {
        // RTLD_NOW makes an unresolved function fail here, with a reason to report, rather than at
        // its first call during playback.
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            failures += std::string(::dlerror()) + '\n';
            continue;
        }
        const auto entry =
            reinterpret_cast<TuneletEngineEntry>(::dlsym(module, engine::kEngineModuleEntry));
        if (entry == nullptr) {
            failures += candidate.string() + ": no engine entry\n";
            continue;
        }
        return {std::unique_ptr<IEngineFactory>(entry(preferredSoundFont.c_str(), volumeDecibels)),
                {}};
    }
    return {nullptr, "the engine module can't be loaded:\n" + failures};
}

class ModuleEngineFactory final : public EngineModuleFactory {
public:
    ModuleEngineFactory(std::string preferredSoundFont, double volumeDecibels)
        : preferredSoundFont_(std::move(preferredSoundFont)), volumeDecibels_(volumeDecibels) {}

    void startLoading() override { begin(); }
    std::shared_ptr<IPerformance> createPerformance() override {
        const LoadedEngine& engine = loaded();
        return engine.factory ? engine.factory->createPerformance() : nullptr;
    }
    std::shared_ptr<ILoader> createLoader() override {
        const LoadedEngine& engine = loaded();
        return engine.factory ? engine.factory->createLoader() : nullptr;
    }
    std::string failureDetail() const override {
        const LoadedEngine& engine = loaded();
        return engine.factory ? engine.factory->failureDetail() : engine.failure;
    }

private:
    void begin() const {
        std::call_once(begun_, [this] {
            // The task gets copies of the settings and does not touch this object. Destroying the
            // last future of a std::async task waits for it, so destroying the factory during a
            // load blocks until the load ends.
            loading_ = std::async(std::launch::async,
                                  [soundFont = preferredSoundFont_, volume = volumeDecibels_] {
                                      return Load(soundFont, volume);
                                  });
        });
    }
    const LoadedEngine& loaded() const {
        begin();
        // The reference points into the future's shared state, so it stays valid as long as this
        // factory does.
        return loading_.get();
    }

    const std::string preferredSoundFont_;
    const double volumeDecibels_;
    // Mutable because failureDetail() is const and may still be the call that starts the load.
    mutable std::once_flag begun_;
    mutable std::shared_future<LoadedEngine> loading_;
};

} // namespace

std::unique_ptr<EngineModuleFactory> LoadEngineModule(std::string preferredSoundFont,
                                                      double volumeDecibels) {
    return std::make_unique<ModuleEngineFactory>(std::move(preferredSoundFont), volumeDecibels);
}

} // namespace tunelet
