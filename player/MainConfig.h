#pragma once

// The settings file as the program uses it: what the entry reads once at start-up and hands to
// the session and the windows, and what the close gathers back from them.

#include "player/MainWindow.h"
#include "player/PlayerSession.h"
#include "settings/Config.h"

namespace tunelet {

struct ProgramSettings {
    QString path;
    MainWindowConfig main;
    PlaylistEditorConfig editor;
    SoundConfig sound;
    LyricsWindowConfig lyrics;
};

// Reads every section of the file at `path`, the main window's first.
ProgramSettings ReadProgramSettings(const QString& path);

SessionOptions SessionOptionsOf(const MainWindowConfig& config, const SoundConfig& sound);
MainWindowPlace MainWindowPlaceOf(const MainWindowConfig& config);
MainWindowConfig GatherMainConfig(const PlayerSession& session, const MainWindowPlace& place);

} // namespace tunelet
