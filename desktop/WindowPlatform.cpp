#include "desktop/WindowPlatform.h"

#include "core/PathBytes.h"
#include "files/StandardError.h"

#include <QDir>
#include <QLibraryInfo>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tunelet {

namespace {

constexpr char kPlatformVariable[] = "QT_QPA_PLATFORM";
constexpr char kWaylandPluginFile[] = "libqwayland-generic.so";

// The whole greeting, authorisation included: a server that is full or refuses this user
// fails here, not in Qt.
bool XDisplayAnswers(const QByteArray& display) {
    if (display.isEmpty()) {
        return false;
    }
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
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
        if (!XDisplayAnswers(display_)) {
            return QStringLiteral("the X display %1 does not answer")
                .arg(DecodePathBytes(display_));
        }
        return {};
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
