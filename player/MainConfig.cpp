#include "player/MainConfig.h"

namespace tunelet {

SessionOptions SessionOptionsOf(const MainWindowConfig& config, const SoundConfig& sound) {
    return {config.autoRepeat, config.autoPlay, config.languageNumber, sound};
}

MainWindowPlace MainWindowPlaceOf(const MainWindowConfig& config) {
    return {config.left, config.top, config.showInfo, config.workDir};
}

MainWindowConfig GatherMainConfig(const PlayerSession& session, const MainWindow& window) {
    return {
        .autoRepeat = session.autoRepeat(),
        .autoPlay = session.autoPlay(),
        .showInfo = window.showsInfo(),
        .left = window.x(),
        .top = window.y(),
        .workDir = window.openDialogFolder(),
        .languageNumber = session.texts().languageNumber(),
    };
}

} // namespace tunelet
