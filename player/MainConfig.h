#pragma once

// The main window's side of the settings file: what its creation reads and what the close
// writes back for all windows.

namespace tunelet {

class TForm1;

// Options, the menu's ticks, the window's position, the open dialog's folder and the language.
void LoadMainConfig(TForm1& form);
// Both sections, from the live windows; throws ConfigWriteError when a write fails.
void SaveConfig();

} // namespace tunelet
