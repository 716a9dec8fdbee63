/*
 * Runs a tray icon under two kinds of host, one found over D-Bus and one embedded, which differ in
 * how clicks arrive, how the menu is handed over and how their loss is noticed. The kind is fixed
 * at construction and picks the path in watchHost, giveMenu and activate. Icon and tip are
 * remembered here and passed to Qt's icon while active. Clicks come out as toggleRequested, the
 * loss of the host as hostLeft.
 */
#include "widgets/TrayIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QMenu>

namespace tunelet {

namespace {

QString cutToTipLength(const QString& tip) {
    int length = qMin(tip.size(), kTrayTipMaxLength);
    // Never keep half of a character that takes two UTF-16 units.
    if (length < tip.size() && length > 0 && tip.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return tip.left(length);
}

// A steady clock, so that setting the system time can't stretch or shrink the gap between two
// clicks.
std::chrono::milliseconds steadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr std::chrono::milliseconds kEmbeddedHostCheckInterval{1000};

} // namespace

// The same question Qt asks when it chooses how to serve the icon.
TrayHost DesktopTrayHost() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // No session bus means the embedded kind, and the test must come first, as the next one asks
    // over that bus. A watcher with no host registered, or one that doesn't answer the property,
    // ends up as embedded too.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService)) {
        return TrayHost::Embedded;
    }
    QDBusInterface watcher(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                           kWatcherService, bus);
    return watcher.property("IsStatusNotifierHostRegistered").toBool() ? TrayHost::StatusNotifier
                                                                       : TrayHost::Embedded;
}

TrayIcon::TrayIcon(QObject* parent) : TrayIcon(DesktopTrayHost(), parent) {}

TrayIcon::TrayIcon(TrayHost host, QObject* parent) : QObject(parent), host_(host) {
    connect(&systemTrayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { activate(reason, steadyNow()); });
    watchHost();
}

TrayIcon::~TrayIcon() {
    // Qt's icon only borrows its menu, so it is taken away before the members go and the icon
    // can't be left with a destroyed one.
    systemTrayIcon_.setContextMenu(nullptr);
}

void TrayIcon::watchHost() {
    if (host_ == TrayHost::StatusNotifier) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The host can go in two ways: the watcher service itself drops off the bus, which is
        // caught here, or it stays and announces that a host has unregistered, which the
        // connection below passes on.
        auto* watch = new QDBusServiceWatcher(kWatcherService, bus,
                                              QDBusServiceWatcher::WatchForUnregistration, this);
        connect(watch, &QDBusServiceWatcher::serviceUnregistered, this, &TrayIcon::hostLeft);
        bus.connect(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
                    QStringLiteral("StatusNotifierHostUnregistered"), this, SIGNAL(hostLeft()));
        return;
    }
    // The embedded tray's owner is tracked by Qt from the X server's events: asking is cheap.
    embeddedHostSeen_ = QSystemTrayIcon::isSystemTrayAvailable();
    embeddedHostCheck_.setInterval(kEmbeddedHostCheckInterval);
    connect(&embeddedHostCheck_, &QTimer::timeout, this, &TrayIcon::checkEmbeddedHost);
    embeddedHostCheck_.start();
}

void TrayIcon::checkEmbeddedHost() {
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    // Reports the change from present to gone, once. A tray that was missing from the start
    // reports nothing; one that comes back and leaves again is reported again.
    if (embeddedHostSeen_ && !available) {
        Q_EMIT hostLeft();
    }
    embeddedHostSeen_ = available;
}

void TrayIcon::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active_) {
        showCurrent();
    } else {
        systemTrayIcon_.hide();
    }
}

void TrayIcon::setIcon(const QIcon& icon) {
    icon_ = icon;
    if (active_) {
        showCurrent();
    }
}

void TrayIcon::setToolTip(const QString& tip) {
    toolTip_ = cutToTipLength(tip);
    if (active_) {
        showCurrent();
    }
}

void TrayIcon::setContextMenu(QMenu* menu) {
    menu_ = menu;
    giveMenu();
}

void TrayIcon::offerMenu(bool offered) {
    if (offered != menuOffered_) {
        menuOffered_ = offered;
        giveMenu();
    }
}

// The embedded tray gets the menu itself or none. The other host keeps one menu of ours
// throughout, whose items are exchanged, so withdrawing the menu leaves it empty.
void TrayIcon::giveMenu() {
    if (host_ == TrayHost::Embedded) {
        systemTrayIcon_.setContextMenu(menuOffered_ ? menu_.data() : nullptr);
        return;
    }
    if (!hostMenu_) {
        hostMenu_ = std::make_unique<QMenu>();
        systemTrayIcon_.setContextMenu(hostMenu_.get());
    }
    // The loop runs over a copy of the list, so removing is fine. Removal doesn't delete the
    // actions, which hostMenu_ merely shares with menu_.
    for (QAction* item : hostMenu_->actions()) {
        hostMenu_->removeAction(item);
    }
    if (menuOffered_ && menu_) {
        // Takes the actions present now; one added to the menu later is missing until giveMenu
        // runs again.
        hostMenu_->addActions(menu_->actions());
        // The menu's captions are set as it is about to show, wherever it shows.
        connect(hostMenu_.get(), &QMenu::aboutToShow, menu_.data(), &QMenu::aboutToShow,
                Qt::UniqueConnection);
    }
}

// The tray shows nothing sensible for an icon without a picture, so the icon waits for one.
void TrayIcon::showCurrent() {
    systemTrayIcon_.setIcon(icon_);
    systemTrayIcon_.setToolTip(toolTip_);
    systemTrayIcon_.setVisible(!icon_.isNull());
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason, std::chrono::milliseconds at) {
    if (!active_) {
        return;
    }
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // One click is enough for a StatusNotifier host; in the embedded tray two Triggers must
        // make up a double click.
        if (host_ == TrayHost::StatusNotifier || completesDoubleClick(at)) {
            Q_EMIT toggleRequested();
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        // From now on pairs of Triggers no longer count, or one double click would toggle twice.
        trayReportsDoubleClicks_ = true;
        Q_EMIT toggleRequested();
        break;
    // The tray shows the menu it was given by itself.
    case QSystemTrayIcon::Context:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

bool TrayIcon::completesDoubleClick(std::chrono::milliseconds at) {
    if (trayReportsDoubleClicks_) {
        return false;
    }
    const std::chrono::milliseconds interval(QApplication::doubleClickInterval());
    if (lastTrigger_ && at - *lastTrigger_ <= interval) {
        // Forgets the first click so that a third can't pair with it. With an interval of 400 ms
        // and clicks at 0, 150 and 300, the one at 150 completes a double click and the one at 300
        // starts anew.
        lastTrigger_.reset();
        return true;
    }
    lastTrigger_ = at;
    return false;
}

} // namespace tunelet
