#include "widgets/TaskBarEntry.h"

#include "widgets/X11Atom.h"

#include <QGuiApplication>
#include <QWidget>
#include <array>

namespace tunelet {

// Qt keeps the states it finds on an unmapped window and adds its own when it maps it.
void KeepOutOfTaskBar(QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::array states{InternedAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                            InternedAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        InternedAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}

} // namespace tunelet
