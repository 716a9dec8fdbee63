#include "widgets/WindowActivation.h"

#include "widgets/X11Atom.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <iterator>

namespace tunelet {

namespace {

// The source of an activation request (EWMH _NET_ACTIVE_WINDOW): a program, which proves the
// user's wish by the time it gives, or a pager and such tools, whom the user drives directly.
constexpr std::uint32_t kFromApplication = 1;
constexpr std::uint32_t kFromPager = 2;

xcb_window_t RootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Startup notification over X11: the message with its closing NUL, in pieces of 20 bytes, the
// first one marked as the beginning.
void SendStartupMessage(xcb_connection_t* connection, QByteArray message) {
    constexpr qsizetype kPiece = 20;
    message.append('\0');
    const xcb_window_t root = RootOf(connection);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = root;
    for (qsizetype sent = 0; sent < message.size(); sent += kPiece) {
        event.type =
            InternedAtom(connection, sent == 0 ? "_NET_STARTUP_INFO_BEGIN" : "_NET_STARTUP_INFO");
        const QByteArrayView piece =
            QByteArrayView(message).sliced(sent).first(std::min(kPiece, message.size() - sent));
        std::fill(std::begin(event.data.data8), std::end(event.data.data8), 0);
        std::copy(piece.begin(), piece.end(), std::begin(event.data.data8));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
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
    // The launch that started the later Tunelet ends here: that start opens no window.
    if (const QByteArray remove = StartupRemoveMessage(token); !remove.isEmpty()) {
        SendStartupMessage(connection, remove);
    }
    xcb_flush(connection);
}

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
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

QByteArray StartupRemoveMessage(QByteArrayView startupId) {
    if (startupId.isEmpty() || startupId.contains('\0')) {
        return {};
    }
    QByteArray message = "remove: ID=\"";
    for (const char c : startupId) {
        if (c == '"' || c == '\\') {
            message.append('\\');
        }
        message.append(c);
    }
    return message.append('"');
}

void OfferStartupIdToWayland() {
    if (OnWayland() && qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN")) {
        const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
        if (!startupId.isEmpty()) {
            qputenv("XDG_ACTIVATION_TOKEN", startupId);
        }
    }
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
