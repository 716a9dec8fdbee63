/*
 * Converts between the stored settings of the main window and the values its session and window
 * work with, in both directions.
 */
#include "player/MainConfig.h"

namespace tunelet {

SessionOptions SessionOptionsOf(const MainWindowConfig& config, const SoundConfig& sound) {
    return {config.AutoRepeat, config.AutoPlay, config.LangNumber, sound};
}

MainWindowPlace MainWindowPlaceOf(const MainWindowConfig& config) {
    // The braces fill by position: left, top, showInfo, openDialogFolder.
    return {config.Left, config.Top, config.ShowInfo, config.WorkDir};
}

// Reads the live ticks and position, so both objects must still exist.
MainWindowConfig GatherMainConfig(const PlayerSession& session, const MainWindow& window) {
    return {
        .AutoRepeat = session.autoRepeat(),
        .AutoPlay = session.autoPlay(),
        .ShowInfo = window.showsInfo(),
        .Left = window.placeToSave().x(),
        .Top = window.placeToSave().y(),
        .WorkDir = window.openDialogFolder(),
        .LangNumber = session.texts().languageNumber(),
    };
}

} // namespace tunelet
