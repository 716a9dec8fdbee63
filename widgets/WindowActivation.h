#pragma once

// Bringing a window forward at another program's request. A desktop that keeps windows from
// stealing the focus (GNOME's) brings one forward only with a proof that the user asked: the
// activation token the desktop gave the start that asks (XDG_ACTIVATION_TOKEN on Wayland, the
// startup id DESKTOP_STARTUP_ID on X11), or, on X11, a request made as the desktop's own tools
// make it.

#include <QByteArray>

class QWidget;

namespace tunelet {

// Asks the window manager to activate the shown window; `token` may be empty (a Wayland desktop
// then activates nothing). On X11 the launch the token names is ended too, so the desktop stops
// showing it as starting.
void ActivateAtRequest(QWidget& window, const QByteArray& token);

// On Wayland, before the first window is shown: Qt ends the launch with XDG_ACTIVATION_TOKEN
// when the face first shows, and launchers built on GLib before 2.76 give only the X startup
// id, which GNOME also takes as that token.
void OfferStartupIdToWayland();

// The startup-notification message that ends the launch `startupId` (its value quoted), or
// empty for an id that no such message can carry.
[[nodiscard]] QByteArray StartupRemoveMessage(QByteArrayView startupId);

// The user time an X11 startup id carries ("..._TIME12345"), or 0 when it carries none.
[[nodiscard]] quint32 StartupIdTime(QByteArrayView startupId);

} // namespace tunelet
