#include "widgets/WindowActivation.h"

#include "widgets/X11Atom.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace tunelet {

namespace {

// The source of an activation request (EWMH _NET_ACTIVE_WINDOW): a program, which proves the
// user's wish by the time it gives, or a pager and such tools, whom the user drives directly.
constexpr std::uint32_t kFromApplication = 1;
constexpr std::uint32_t kFromPager = 2;

xcb_window_t RootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// With a startup id, as the launcher's own program would; without one the request comes from
// the desktop's controls (a later start without an id, the media controls' Raise).
void ActivateOnX11(xcb_connection_t* connection, QWidget& window, const QByteArray& token) {
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (!token.isEmpty()) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                            InternedAtom(connection, "_NET_STARTUP_ID"),
                            InternedAtom(connection, "UTF8_STRING"), 8,
                            static_cast<std::uint32_t>(token.size()), token.constData());
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = InternedAtom(connection, "_NET_ACTIVE_WINDOW");
    const quint32 time = StartupIdTime(token);
    event.data.data32[0] = time != 0 ? kFromApplication : kFromPager;
    event.data.data32[1] = time != 0 ? time : XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, RootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

} // namespace

quint32 StartupIdTime(QByteArrayView startupId) {
    constexpr QByteArrayView kTimeMark = "_TIME";
    const qsizetype mark = startupId.lastIndexOf(kTimeMark);
    if (mark < 0) {
        return 0;
    }
    bool ok = false;
    const quint32 time = startupId.sliced(mark + kTimeMark.size()).toUInt(&ok);
    return ok ? time : 0;
}

void ActivateAtRequest(QWidget& window, const QByteArray& token) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
        ActivateOnX11(x11->connection(), window, token);
        return;
    }
    // Qt's Wayland windows take the token from here when they next ask to be activated.
    if (!token.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", token);
    }
    if (QWindow* handle = window.windowHandle()) {
        handle->requestActivate();
    }
}

} // namespace tunelet
