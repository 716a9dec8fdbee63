#pragma once

// Bringing a window forward at another program's request. A desktop that keeps windows from
// stealing the focus (GNOME's) brings one forward only with a proof that the user asked: the
// activation token the desktop gave the start that asks (XDG_ACTIVATION_TOKEN on Wayland, the
// startup id DESKTOP_STARTUP_ID on X11), or, on X11, a request made as the desktop's own tools
// make it.

#include <QByteArray>

class QWidget;

namespace tunelet {

// Asks the window manager to activate the shown window; `token` may be empty.
void ActivateAtRequest(QWidget& window, const QByteArray& token);

// The user time an X11 startup id carries ("..._TIME12345"), or 0 when it carries none.
[[nodiscard]] quint32 StartupIdTime(QByteArrayView startupId);

} // namespace tunelet
