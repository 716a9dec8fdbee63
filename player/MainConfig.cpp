/*
 * Carries settings between the file's sections and the structures the session and main window use,
 * copying values both ways.
 */
#include "player/MainConfig.h"

namespace tunelet {

ProgramSettings ReadProgramSettings(const QString& path) {
    ProgramSettings settings{path, ReadMainConfig(path), {}, {}, {}};
    settings.editor = ReadPlaylistEditorConfig(path);
    settings.sound = ReadSoundConfig(path);
    settings.lyrics = ReadLyricsConfig(path);
    return settings;
}

SessionOptions SessionOptionsOf(const MainWindowConfig& config, const SoundConfig& sound) {
    // Filled by position, so the order here must follow the fields of SessionOptions.
    return {config.autoRepeat, config.autoPlay, config.languageNumber, sound};
}

MainWindowPlace MainWindowPlaceOf(const MainWindowConfig& config) {
    return {config.left, config.top, config.showInfo, config.workDir};
}

// The language comes from the session's current texts, so a switch made while running is kept.
MainWindowConfig GatherMainConfig(const PlayerSession& session, const MainWindowPlace& place) {
    return {
        .autoRepeat = session.autoRepeat(),
        .autoPlay = session.autoPlay(),
        .showInfo = place.showInfo,
        .left = place.left,
        .top = place.top,
        .workDir = place.openDialogFolder,
        .languageNumber = session.texts().languageNumber(),
    };
}

} // namespace tunelet
