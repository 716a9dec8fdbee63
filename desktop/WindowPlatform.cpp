#include "desktop/WindowPlatform.h"

#include "files/PathBytes.h"
#include "program/StandardError.h"

#include <QDir>
#include <QLibraryInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tunelet {

namespace {

constexpr char kPlatformVariable[] = "QT_QPA_PLATFORM";
constexpr char kWaylandPluginFile[] = "libqwayland-generic.so";

// How long a display that is there but refuses us for now (too busy to take a client, or full
// of them) is tried again: a loaded X server takes the next client within moments.
constexpr auto kBusyDisplayPatience = std::chrono::seconds(5);
constexpr auto kBusyDisplayRetry = std::chrono::milliseconds(50);

enum class XAnswer { Answers, Busy, Absent, BadName };

// The socket file of a local display (":0", ":0.1", "unix:0"); false for a remote one.
bool LocalXSocketExists(const QByteArray& display) {
    const qsizetype colon = display.lastIndexOf(':');
    const QByteArray host = display.first(colon < 0 ? 0 : colon);
    if (colon < 0 || !(host.isEmpty() || host == "unix")) {
        return false;
    }
    QByteArray number = display.sliced(colon + 1);
    number.truncate(number.indexOf('.') < 0 ? number.size() : number.indexOf('.'));
    const QByteArray path = "/tmp/.X11-unix/X" + number;
    return ::access(path.constData(), F_OK) == 0;
}

// The whole greeting, authorisation included: a server that is full or refuses this user
// fails here, not in Qt.
XAnswer TryXDisplay(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    const int cause = errno;
    xcb_disconnect(connection);
    if (error == 0) {
        return XAnswer::Answers;
    }
    if (error == XCB_CONN_CLOSED_PARSE_ERR) {
        return XAnswer::BadName;
    }
    // A local display whose socket is there has a server that may take us in a moment (full of
    // clients, or not accepting yet); a refused greeting (EAGAIN) comes from a server that is
    // there.
    const bool serverThere = cause == EAGAIN || LocalXSocketExists(display);
    return serverThere ? XAnswer::Busy : XAnswer::Absent;
}

QString XDisplayObstacle(const QByteArray& display) {
    const auto deadline = std::chrono::steady_clock::now() + kBusyDisplayPatience;
    XAnswer answer = TryXDisplay(display);
    while (answer == XAnswer::Busy && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kBusyDisplayRetry);
        answer = TryXDisplay(display);
    }
    const QString name = DecodePathBytes(display);
    switch (answer) {
    case XAnswer::Answers:
        return {};
    case XAnswer::BadName:
        return QStringLiteral("the X display name %1 is not valid").arg(name);
    case XAnswer::Busy:
        return QStringLiteral("the X display %1 does not answer: it refused this client for %2 s "
                              "(not authorised, or full)")
            .arg(name)
            .arg(std::chrono::seconds(kBusyDisplayPatience).count());
    case XAnswer::Absent:
        break;
    }
    return QStringLiteral("the X display %1 does not answer").arg(name);
}

QByteArray WaylandSocketPath() {
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty()) {
        name = "wayland-0";
    }
    if (name.startsWith('/')) {
        return name;
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // "wayland-1" under /run/user/1000 becomes /run/user/1000/wayland-1. Without an absolute
    // runtime folder the path is empty, which SocketAnswers takes as no answer.
    return runtime.startsWith('/') ? runtime + '/' + name : QByteArray();
}

bool SocketAnswers(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Only the connection is tried, and no Wayland message is exchanged; a socket file left
    // without a listener fails here.
    const bool answers =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return answers;
}

bool WaylandPluginInstalled() {
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'));
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders) {
        // An unset QT_PLUGIN_PATH splits into one empty entry, which would otherwise look in
        // "/platforms" at the root.
        if (!folder.isEmpty() &&
            QDir(folder + QStringLiteral("/platforms")).exists(QLatin1String(kWaylandPluginFile))) {
            return true;
        }
    }
    return false;
}

// What stands in the way of each platform that can be tried beforehand; empty when it can
// start.
class Obstacles {
public:
    explicit Obstacles(const std::optional<QByteArray>& display)
        : display_(display ? *display : qgetenv("DISPLAY")) {}

    QString x() const {
        if (display_.isEmpty()) {
            return QStringLiteral("no X display is set (DISPLAY)");
        }
        return XDisplayObstacle(display_);
    }

    static QString wayland() {
        if (!WaylandPluginInstalled()) {
            return QStringLiteral("Qt's Wayland platform is not installed (package qt6-wayland)");
        }
        if (qEnvironmentVariableIsEmpty("WAYLAND_SOCKET") && !SocketAnswers(WaylandSocketPath())) {
            return QStringLiteral("no Wayland compositor answers (WAYLAND_DISPLAY)");
        }
        return {};
    }

    // A platform named in a choice ("xcb", "wayland:option"...); those not known here are left
    // to Qt.
    QString of(const QByteArray& entry) const {
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = colon < 0 ? entry : entry.first(colon);
        if (name == "xcb") {
            return x();
        }
        // The prefix also takes in variants such as "wayland-egl".
        if (name.startsWith("wayland")) {
            return wayland();
        }
        return {};
    }

private:
    QByteArray display_;
};

PlatformChoice KeepChosen(const QByteArray& chosen, const Obstacles& obstacles) {
    QStringList failures;
    // Qt tries the entries of a list in turn.
    for (const QByteArray& entry : chosen.split(';')) {
        const QString obstacle = obstacles.of(entry);
        // One entry that may start is enough, and the empty result leaves the user's setting as it
        // is. With "xcb;wayland", no X display and a Wayland compositor that answers, the first
        // entry adds a reason and the second returns here. A platform that Obstacles doesn't know
        // has no obstacle and ends the search too.
        if (obstacle.isEmpty()) {
            return {};
        }
        failures << obstacle;
    }
    return {{},
            QStringLiteral("the window platform '%1' can't start: %2")
                .arg(DecodePathBytes(chosen), failures.join(QStringLiteral("; ")))};
}

} // namespace

PlatformChoice ChooseWindowPlatform(const std::optional<QByteArray>& chosen,
                                    const std::optional<QByteArray>& display) {
    const Obstacles obstacles(display);
    // A given but empty option doesn't fall back to the variable; it leads to the automatic choice
    // below.
    const QByteArray named = chosen ? *chosen : qgetenv(kPlatformVariable);
    if (!named.isEmpty()) {
        return KeepChosen(named, obstacles);
    }
    const QString x = obstacles.x();
    if (x.isEmpty()) {
        return {"xcb", {}};
    }
    const QString wayland = obstacles.wayland();
    if (wayland.isEmpty()) {
        return {"wayland", {}};
    }
    return {{}, QStringLiteral("no window platform can start: %1; %2").arg(x, wayland)};
}

bool ApplyWindowPlatform(const PlatformChoice& choice) {
    if (!choice.failure.isEmpty()) {
        const QByteArray line = EncodePathBytes(choice.failure);
        SayOnStandardError({line.constData(), static_cast<std::size_t>(line.size())});
        return false;
    }
    if (!choice.platform.isEmpty()) {
        qputenv(kPlatformVariable, choice.platform);
    }
    return true;
}

} // namespace tunelet
