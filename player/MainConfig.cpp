#include "player/MainConfig.h"

namespace tunelet {

ProgramSettings ReadProgramSettings(const QString& path) {
    ProgramSettings settings{path, ReadMainConfig(path), {}, {}};
    settings.editor = ReadPLEditorConfig(path);
    settings.sound = ReadSoundConfig(path);
    return settings;
}

SessionOptions SessionOptionsOf(const MainWindowConfig& config, const SoundConfig& sound) {
    return {config.AutoRepeat, config.AutoPlay, config.LangNumber, sound};
}

MainWindowPlace MainWindowPlaceOf(const MainWindowConfig& config) {
    return {config.Left, config.Top, config.ShowInfo, config.WorkDir};
}

MainWindowConfig GatherMainConfig(const PlayerSession& session, const MainWindowPlace& place) {
    return {
        .AutoRepeat = session.autoRepeat(),
        .AutoPlay = session.autoPlay(),
        .ShowInfo = place.showInfo,
        .Left = place.left,
        .Top = place.top,
        .WorkDir = place.openDialogFolder,
        .LangNumber = session.texts().languageNumber(),
    };
}

} // namespace tunelet
