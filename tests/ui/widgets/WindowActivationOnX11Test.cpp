// What a window asked to come forward sends on X11, read by a second client of the test's own X
// server as a window manager and a launcher's monitor would read it: the activation request
// with its source and time, the startup id on the window, and the end of the launch.

#include "tests/support/PrivateDisplay.h"
#include "tests/support/QtPrinters.h"
#include "widgets/WindowActivation.h"
#include "widgets/X11Atom.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <xcb/xcb.h>

namespace tunelet {
namespace {

using namespace std::chrono_literals;

struct ActivationRequest {
    xcb_window_t window;
    quint32 source;
    quint32 time;
};

// Watches the root window for the requests clients send there.
class RootWatcher {
public:
    explicit RootWatcher(const QByteArray& display)
        : connection_(xcb_connect(display.constData(), nullptr), xcb_disconnect) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
        const std::uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_.get(), root_, XCB_CW_EVENT_MASK, &mask);
        activeWindow_ = InternedAtom(connection_.get(), "_NET_ACTIVE_WINDOW");
        startupBegin_ = InternedAtom(connection_.get(), "_NET_STARTUP_INFO_BEGIN");
        startupMore_ = InternedAtom(connection_.get(), "_NET_STARTUP_INFO");
    }

    // Takes what has come, for up to a moment after the first request.
    void collect() {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < deadline && !startupMessageEnded()) {
            QApplication::processEvents();
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
                take(*event);
                std::free(event);
            }
            if (request && startupPieces_.isEmpty() && !expectStartupMessage) {
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    QByteArray startupId(xcb_window_t window) const {
        xcb_connection_t* c = connection_.get();
        const auto cookie = xcb_get_property(c, 0, window, InternedAtom(c, "_NET_STARTUP_ID"),
                                             InternedAtom(c, "UTF8_STRING"), 0, 1024);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c, cookie, nullptr), std::free);
        if (!reply) {
            return {};
        }
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    std::optional<ActivationRequest> request;
    bool expectStartupMessage = false;

    // The startup message up to its closing NUL, when it has come whole.
    QByteArray startupMessage() const {
        return startupMessageEnded() ? startupPieces_.first(startupPieces_.indexOf('\0'))
                                     : QByteArray();
    }

private:
    bool startupMessageEnded() const { return startupPieces_.contains('\0'); }

    void take(const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return;
        }
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.type == activeWindow_) {
            request =
                ActivationRequest{message.window, message.data.data32[0], message.data.data32[1]};
        } else if (message.type == startupBegin_ || message.type == startupMore_) {
            if (message.type == startupBegin_) {
                startupPieces_.clear();
            }
            startupPieces_.append(reinterpret_cast<const char*>(message.data.data8), 20);
        }
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
    xcb_atom_t startupBegin_ = XCB_ATOM_NONE;
    xcb_atom_t startupMore_ = XCB_ATOM_NONE;
    QByteArray startupPieces_;
};

TEST(WindowActivationOnX11, TheLaunchersTokenIsShownAndItsLaunchEndedOrThePagerAsks) {
    const testing::PrivateDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "no Xvfb";
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display.name());
    // No session bus: with none named, libdbus would try to start one on this display, and the
    // failed try leaks.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    int argc = 1;
    char name[] = "window_activation_on_x11_test";
    char* argv[] = {name, nullptr};
    const QApplication application(argc, argv);
    QWidget window;
    window.show();

    const struct {
        QByteArray token;
        quint32 source;
        quint32 time;
        QByteArray startupMessage;
    } cases[] = {
        // Longer than one piece of a startup message, so it comes in several.
        {"launcher/tunelet/7-host_TIME4242", 1, 4242,
         R"(remove: ID="launcher/tunelet/7-host_TIME4242")"},
        // A token without the user's moment: the request is the desktop's own controls'.
        {"token-without-a-time", 2, 0, R"(remove: ID="token-without-a-time")"},
        {"", 2, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        RootWatcher watcher(display.name());
        watcher.expectStartupMessage = !c.startupMessage.isEmpty();
        ActivateAtRequest(window, c.token);
        watcher.collect();
        ASSERT_TRUE(watcher.request.has_value());
        EXPECT_EQ(watcher.request->window, static_cast<xcb_window_t>(window.winId()));
        EXPECT_EQ(watcher.request->source, c.source);
        EXPECT_EQ(watcher.request->time, c.time);
        EXPECT_EQ(watcher.startupMessage(), c.startupMessage);
        if (!c.token.isEmpty()) {
            EXPECT_EQ(watcher.startupId(static_cast<xcb_window_t>(window.winId())), c.token);
        }
    }
}

} // namespace
} // namespace tunelet
