/*
 * Arranges the surroundings of a starting program and checks which platform ChooseWindowPlatform
 * names, or which failure it reports. The table test sets environment variables, opens a listening
 * socket where a Wayland compositor's would be and names an X display that does not answer. The
 * last test fills a real X server and frees one place while the choice is being made. The
 * environment belongs to the whole process, so the fixture saves the variables before it changes
 * them and restores them afterwards.
 */
#include "desktop/WindowPlatform.h"

#include "files/PathBytes.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tunelet {
namespace {

// A listening socket where a Wayland compositor's would be.
class FakeCompositorSocket {
public:
    explicit FakeCompositorSocket(const QByteArray& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        // The zeroed structure supplies the null byte after the path, which is copied without one.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Once the socket listens, the kernel completes connections up to the backlog, so a client
        // can connect although nothing here accepts.
        listening_ =
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 4) == 0;
    }
    ~FakeCompositorSocket() { ::close(fd_); }
    bool listening() const { return listening_; }

private:
    int fd_;
    bool listening_ = false;
};

// One row of the table: the surroundings to set up and the choice expected from them. Both
// platform and failure are checked, so an empty platform with no failure means that the user's own
// choice can start.
struct Case {
    const char* name;
    std::optional<QByteArray> platformVariable; // nothing: unset
    std::optional<QByteArray> platformOption;
    // Put into DISPLAY as it is, so an empty value sets the variable to nothing rather than
    // removing it.
    QByteArray display;
    bool compositor;
    QByteArray platform; // what is set; empty: the user's choice stands, or none can start
    const char* failure; // a piece of the message, or nullptr when one can start
};

// GoogleTest finds this by its name and prints the row's name in messages instead of the bytes of
// the structure.
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

bool WaylandPluginHere() {
    return QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
        .exists(QStringLiteral("libqwayland-generic.so"));
}

class WindowPlatformTable : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        // A skip here comes before anything is saved or changed. saved_ is then empty, and
        // TearDown's loop restores nothing.
        if (!WaylandPluginHere()) {
            GTEST_SKIP() << "Qt's Wayland platform is not installed (qt6-wayland)";
        }
        saved_ = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                  qgetenv("XDG_RUNTIME_DIR"), qgetenv("WAYLAND_SOCKET")};
        // WAYLAND_SOCKET hands a client an open connection and goes before WAYLAND_DISPLAY, so a
        // value left from the session would bypass the test's socket.
        qunsetenv("WAYLAND_SOCKET");
        qputenv("XDG_RUNTIME_DIR", EncodePathBytes(runtime_.path()));
        qputenv("WAYLAND_DISPLAY", "wayland-test");
    }
    void TearDown() override {
        // The names must stand in the same order as the values in saved_, since the two are
        // matched by index.
        const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                               "WAYLAND_SOCKET"};
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            // A null value marks a variable that was not set, which is removed again rather than
            // set to empty.
            saved_[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved_[i]);
        }
    }

    QTemporaryDir runtime_;
    std::vector<QByteArray> saved_;
};

// A display number no server has here.
constexpr char kSilentDisplay[] = ":64999";

TEST_P(WindowPlatformTable, ChoosesWhatCanStart) {
    const Case& row = GetParam();
    // Declared outside the condition so that the socket keeps listening until the test ends.
    std::optional<FakeCompositorSocket> compositor;
    if (row.compositor) {
        compositor.emplace(EncodePathBytes(runtime_.path()) + "/wayland-test");
        ASSERT_TRUE(compositor->listening());
    }
    row.platformVariable ? qputenv("QT_QPA_PLATFORM", *row.platformVariable)
                         : qunsetenv("QT_QPA_PLATFORM");
    qputenv("DISPLAY", row.display);

    // No display is passed as an argument, so the one in DISPLAY counts.
    const PlatformChoice choice = ChooseWindowPlatform(row.platformOption, std::nullopt);
    EXPECT_EQ(choice.platform, row.platform);
    if (row.failure == nullptr) {
        EXPECT_TRUE(choice.failure.isEmpty()) << choice.failure.toStdString();
    } else {
        EXPECT_TRUE(choice.failure.contains(QLatin1String(row.failure)))
            << choice.failure.toStdString();
    }
}

// Without a choice by the user, a silent X display gives way to the compositor and "wayland" is
// returned. A choice is only checked, never replaced: "xcb" fails on the silent display although
// the compositor answers, while "xcb;wayland" stands because one of the two can start. In the last
// row the variable's "offscreen" would stand, so the failure about 'xcb' shows that the option
// won.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowPlatformTable,
    ::testing::Values(
        Case{"WaylandWithoutDisplay", std::nullopt, std::nullopt, "", true, "wayland", nullptr},
        Case{"EmptyVariableIsUnset", "", std::nullopt, "", true, "wayland", nullptr},
        Case{"SilentDisplayFallsBackToWayland", std::nullopt, std::nullopt, kSilentDisplay, true,
             "wayland", nullptr},
        Case{"NothingAtAll", std::nullopt, std::nullopt, "", false, "",
             "no window platform can start: no X display is set"},
        Case{"NothingAnswers", "", std::nullopt, kSilentDisplay, false, "",
             "the X display :64999 does not answer; no Wayland compositor answers"},
        Case{"ChosenStands", "offscreen", std::nullopt, "", false, "", nullptr},
        Case{"ChosenWaylandStands", "wayland", std::nullopt, kSilentDisplay, true, "", nullptr},
        Case{"ChosenXcbThatCanNotStart", "xcb", std::nullopt, kSilentDisplay, true, "",
             "the window platform 'xcb' can't start: the X display :64999 does not answer"},
        Case{"AChosenListStandsWhenOneCanStart", "xcb;wayland", std::nullopt, "", true, "",
             nullptr},
        Case{"TheOptionOverTheVariable", "offscreen", QByteArray("xcb"), kSilentDisplay, true, "",
             "the window platform 'xcb' can't start"}));

// An X server of the test's own that takes few clients, so that it can be filled.
class SmallXServer {
public:
    SmallXServer() {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-maxclients"), QStringLiteral("64")});
        // The server picks a free display and writes its number to standard output, so "99" and a
        // line end become ":99". The loop ends with a whole line, a failed start or a wait without
        // output; without a number display_ stays empty, which the test takes as a reason to skip.
        while (server_.waitForStarted(kWaitMs) && !server_.canReadLine() &&
               server_.waitForReadyRead(kWaitMs)) {
        }
        const QByteArray number = server_.readLine().trimmed();
        if (!number.isEmpty()) {
            display_ = ':' + number;
        }
    }
    ~SmallXServer() {
        for (xcb_connection_t* client : clients_) {
            xcb_disconnect(client);
        }
        server_.terminate();
        server_.waitForFinished(kWaitMs);
    }
    const QByteArray& display() const { return display_; }

    // Connects until the server refuses; true when it did.
    bool fill() {
        // 128 tries are twice the server's limit of 64 clients, so a server that keeps its limit
        // refuses within the loop.
        for (int i = 0; i < 128; ++i) {
            xcb_connection_t* client = xcb_connect(display_.constData(), nullptr);
            if (xcb_connection_has_error(client) != 0) {
                // A connection that failed still has to be released with xcb_disconnect.
                xcb_disconnect(client);
                return true;
            }
            clients_.push_back(client);
        }
        return false;
    }
    // Needs a client kept by fill, since back() and pop_back() are undefined on an empty vector.
    void releaseOne() {
        xcb_disconnect(clients_.back());
        clients_.pop_back();
    }

private:
    static constexpr int kWaitMs = 5000;
    QProcess server_;
    QByteArray display_;
    std::vector<xcb_connection_t*> clients_;
};

// A display that is full for a moment (a crowd of programs starting at once) is waited for,
// not taken for one that does not answer.
TEST(WindowPlatform, AFullDisplayIsWaitedForUntilItTakesTheClient) {
    SmallXServer server;
    if (server.display().isEmpty()) {
        GTEST_SKIP() << "Xvfb could not be started";
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QPA_PLATFORM");
    ASSERT_TRUE(server.fill());
    // Only this thread touches the client list until the join, so the list needs no lock. The
    // delay lets the choice meet a full server first.
    std::thread freeing([&server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server.releaseOne();
    });
    const PlatformChoice choice = ChooseWindowPlatform(std::nullopt, server.display());
    freeing.join();
    qputenv("QT_QPA_PLATFORM", platform);
    EXPECT_EQ(choice.platform, "xcb") << choice.failure.toStdString();
}

} // namespace
} // namespace tunelet
