#pragma once

// A companion window that stays on screen while other programs are active (a normal window, not
// a utility window, which some desktops hide then) but has no task-bar entry of its own.

class QWidget;

namespace tunelet {

// Runs before each show: a window manager drops the window's states when it is withdrawn.
void KeepOutOfTaskBar(QWidget& window);

} // namespace tunelet
