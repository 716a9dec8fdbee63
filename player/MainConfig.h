#pragma once

// The main window's section of the settings file: what start-up gives the session and the
// window, and what the close gathers back from them.

#include "player/MainWindow.h"
#include "player/PlayerSession.h"
#include "settings/Config.h"

namespace tunelet {

SessionOptions SessionOptionsOf(const MainWindowConfig& config, const SoundConfig& sound);
MainWindowPlace MainWindowPlaceOf(const MainWindowConfig& config);
MainWindowConfig GatherMainConfig(const PlayerSession& session, const MainWindow& window);

} // namespace tunelet
