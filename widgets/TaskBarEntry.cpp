/*
 * Marks a window to be skipped by task bar and pager by writing its X11 state property directly,
 * over the connection Qt already holds. On other platforms it does nothing.
 */
#include "widgets/TaskBarEntry.h"

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <xcb/xcb.h>

namespace tunelet {

namespace {

xcb_atom_t internedAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(qstrlen(name)), name);
    // Waits for the server's answer. Without one the atom stays XCB_ATOM_NONE, and freeing the
    // null reply is harmless.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) {
        atom = reply->atom;
    }
    std::free(reply);
    return atom;
}

} // namespace

// Qt keeps the states it finds on an unmapped window and adds its own when it maps it.
void KeepOutOfTaskBar(QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    // Asking for the id creates the native window if there is none yet, so the property has
    // something to sit on.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::array states{internedAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                            internedAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // Replaces the whole list, so states set on the window earlier are lost.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        internedAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    // Requests are buffered; this sends the change off before the window is mapped.
    xcb_flush(connection);
}

} // namespace tunelet
