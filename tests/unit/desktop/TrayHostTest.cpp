// The tray's question for the kind of host, on a private bus with a watcher of the test's own in
// this thread: a tray that waited for the answer would wait for the answer's own thread, so the
// tray is only seen to follow the answer when it asked without waiting.

#include "desktop/TrayIcon.h"
#include "tests/support/PrivateBus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace tunelet {
namespace {

using std::chrono::milliseconds;

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int kWaitMs = 5000;

// A watcher that answers whether a host is registered, as Plasma's does.
class AnsweringWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)

public:
    explicit AnsweringWatcher(bool hostRegistered) : hostRegistered_(hostRegistered) {}
    bool hostRegistered() const { return hostRegistered_; }

private:
    bool hostRegistered_;
};

// A watcher that has hung: it takes every call and answers none.
class SilentWatcher : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
        ++questions;
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    int questions = 0;
};

class TrayHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().isEmpty()) << "no dbus-daemon";
        // The tray asks on the session bus, which Qt connects to on first use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toUtf8());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    // The watcher's own connection, as another program's.
    QDBusConnection serveWatcher(QObject* watcher) {
        QDBusConnection connection =
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("watcher"));
        if (auto* silent = dynamic_cast<SilentWatcher*>(watcher)) {
            connection.registerVirtualObject(kWatcherPath, silent);
        } else {
            connection.registerObject(kWatcherPath, watcher, QDBusConnection::ExportAllProperties);
        }
        connection.registerService(kWatcherService);
        return connection;
    }

    static QSystemTrayIcon* desktopIcon(const TrayIcon& tray) {
        return tray.findChild<QSystemTrayIcon*>();
    }

    // Whether one trigger alone asks for the window, as on a status-notifier host.
    static bool oneTriggerToggles(TrayIcon& tray) {
        QSignalSpy toggles(&tray, &TrayIcon::toggleRequested);
        static milliseconds at{100'000};
        at += milliseconds(100'000);
        tray.activate(QSystemTrayIcon::Trigger, at);
        return toggles.count() == 1;
    }

    static void showInTray(TrayIcon& tray) {
        QPixmap picture(16, 16);
        picture.fill(Qt::blue);
        tray.setIcon(QIcon(picture));
        tray.setActive(true);
    }

    testing::PrivateBus bus_;
};

TEST_F(TrayHostTest, TheAnswerComesAfterTheConstructorAndSwitchesTheTraysRules) {
    struct Case {
        const char* name;
        std::unique_ptr<QObject> watcher; // none: no watcher on the bus
        bool statusNotifier;
    };
    Case cases[] = {
        {"a host registered", std::make_unique<AnsweringWatcher>(true), true},
        {"no host registered", std::make_unique<AnsweringWatcher>(false), false},
        {"no watcher", nullptr, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.watcher) {
            serveWatcher(c.watcher.get());
        }
        TrayIcon tray;
        showInTray(tray);
        // Until the answer: the embedded tray's rules, and no icon Qt would make by asking again.
        EXPECT_EQ(desktopIcon(tray), nullptr);
        EXPECT_FALSE(oneTriggerToggles(tray));
        EXPECT_FALSE(tray.inTray());

        QTRY_VERIFY_WITH_TIMEOUT(desktopIcon(tray) != nullptr, kWaitMs);
        EXPECT_EQ(oneTriggerToggles(tray), c.statusNotifier);
        EXPECT_TRUE(desktopIcon(tray)->isVisible());
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    }
}

TEST_F(TrayHostTest, AWatcherThatNeverAnswersHoldsNothingUpUntilAnotherTakesItsName) {
    SilentWatcher silent;
    serveWatcher(&silent);
    TrayIcon tray;
    showInTray(tray);
    QTRY_COMPARE_WITH_TIMEOUT(silent.questions, 1, kWaitMs);

    // Through the tray's timeout and past it the icon waits, since Qt's own question would hang.
    const auto until = std::chrono::steady_clock::now() + kTrayHostAnswerTimeout * 3 / 2;
    while (std::chrono::steady_clock::now() < until && desktopIcon(tray) == nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(desktopIcon(tray), nullptr);
    EXPECT_FALSE(oneTriggerToggles(tray));

    // The hung watcher goes, and a working one takes its place.
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    AnsweringWatcher working(true);
    serveWatcher(&working);
    QTRY_VERIFY_WITH_TIMEOUT(desktopIcon(tray) != nullptr, kWaitMs);
    EXPECT_TRUE(oneTriggerToggles(tray));
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
}

} // namespace
} // namespace tunelet

#include "TrayHostTest.moc"
