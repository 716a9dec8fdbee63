#pragma once

// Qt's file dialog keeps its own state (history, last folder, sidebar, view) in the user's
// configuration folder as QtProject.conf, written whenever a dialog object is destroyed (Qt 6.4
// does so in ~QFileDialog without a switch), so also after the fatal box and when no dialog was
// ever opened. Tunelet's configuration is tunelet.ini alone: this points Qt's own user-scope
// settings at a place where no file can be made, so that state stays in memory. Tunelet itself
// reads and writes no QSettings.

namespace tunelet {

void KeepQtsOwnSettingsInMemory();

} // namespace tunelet
