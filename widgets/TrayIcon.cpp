#include "widgets/TrayIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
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

std::chrono::milliseconds steadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

// The same question Qt asks when it chooses how to serve the icon.
TrayHost DesktopTrayHost() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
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

void TrayIcon::giveMenu() {
    systemTrayIcon_.setContextMenu(menuOffered_ ? menu_.data() : nullptr);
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
        if (host_ == TrayHost::StatusNotifier || completesDoubleClick(at)) {
            Q_EMIT toggleRequested();
        }
        break;
    case QSystemTrayIcon::DoubleClick:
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
        lastTrigger_.reset();
        return true;
    }
    lastTrigger_ = at;
    return false;
}

} // namespace tunelet
