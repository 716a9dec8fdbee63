/*
 * Puts the program's icon into the desktop's tray, through a status-notifier host or the embedded
 * tray, and turns clicks on it into toggle requests. The kind of tray is asked for over the
 * session bus without blocking, so the QSystemTrayIcon does not exist until takeHost runs. Until
 * then the setters just store the active flag, icon, tip and menu, which takeHost then applies
 * through giveMenu and showCurrent. From that point the choice is settled, and the loss of the
 * host is reported through hostLeft.
 */
#include "desktop/TrayIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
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

// A steady clock, so that a change of the system's time can't stretch or shorten a double click.
std::chrono::milliseconds steadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr std::chrono::milliseconds kEmbeddedHostCheckInterval{1000};

// The watcher has the name but does not answer. Other errors, such as no such service, count as no
// host.
bool IsStuck(const QDBusError& error) {
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    askForHost();
}

TrayIcon::TrayIcon(TrayHost host, QObject* parent) : QObject(parent) {
    takeHost(host);
}

// A status-notifier host when the watcher says one is registered, else the embedded tray.
void TrayIcon::askForHost() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        takeHost(TrayHost::Embedded);
        return;
    }
    QDBusMessage question = QDBusMessage::createMethodCall(
        kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Qt asks the watcher that runs; one the bus would first start is none to Qt.
    question.setAutoStartService(false);
    auto* answer = new QDBusPendingCallWatcher(
        bus.asyncCall(question, static_cast<int>(kTrayHostAnswerTimeout.count())), this);
    connect(
        answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *call;
            if (reply.isError() && IsStuck(reply.error())) {
                // Nothing is decided yet: the icon waits until the watcher's name changes hands.
                waitForAnotherWatcher();
            } else if (systemTrayIcon_ == nullptr) {
                const bool hostRegistered = !reply.isError() && reply.value().variant().toBool();
                takeHost(hostRegistered ? TrayHost::StatusNotifier : TrayHost::Embedded);
            }
        });
}

void TrayIcon::waitForAnotherWatcher() {
    if (watcherOwner_ != nullptr) {
        return;
    }
    watcherOwner_ = new QDBusServiceWatcher(kWatcherService, QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcherOwner_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        // An earlier question may have been answered meanwhile; a second takeHost would make a
        // second icon.
        if (systemTrayIcon_ == nullptr) {
            askForHost();
        }
    });
}

void TrayIcon::takeHost(TrayHost host) {
    host_ = host;
    if (watcherOwner_ != nullptr) {
        // Not deleted at once: without a bus, askForHost gets here from inside this object's own
        // signal.
        watcherOwner_->deleteLater();
        watcherOwner_ = nullptr;
    }
    systemTrayIcon_ = new QSystemTrayIcon(this);
    connect(systemTrayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { activate(reason, steadyNow()); });
    giveMenu();
    if (active_) {
        showCurrent();
    }
    watchHost();
}

TrayIcon::~TrayIcon() {
    // The icon is a child, deleted by QObject's destructor after hostMenu_ is gone, so it must let
    // go of the menu first.
    if (systemTrayIcon_ != nullptr) {
        systemTrayIcon_->setContextMenu(nullptr);
    }
}

// A status-notifier host is lost when the watcher leaves the bus or announces that a host has
// gone; both lead to hostLeft, which may therefore come more than once.
void TrayIcon::watchHost() {
    if (host_ == TrayHost::StatusNotifier) {
        QDBusConnection bus = QDBusConnection::sessionBus();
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
    // Reports the change, not the state: checks that see present, absent, absent give one signal,
    // and a tray absent from the start gives none.
    if (embeddedHostSeen_ && !available) {
        Q_EMIT hostLeft();
    }
    embeddedHostSeen_ = available;
}

bool TrayIcon::inTray() const {
    return systemTrayIcon_ != nullptr && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active_) {
        showCurrent();
    } else if (systemTrayIcon_ != nullptr) {
        systemTrayIcon_->hide();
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
    if (systemTrayIcon_ == nullptr) {
        return;
    }
    if (host_ == TrayHost::Embedded) {
        systemTrayIcon_->setContextMenu(menuOffered_ ? menu_.data() : nullptr);
        return;
    }
    // The status-notifier host keeps one menu for the icon's whole life, and its items are swapped
    // instead. The actions are shared, still owned by whoever made them, so removing them here
    // deletes none. Items added to menu_ later appear here after the next giveMenu.
    if (!hostMenu_) {
        hostMenu_ = std::make_unique<QMenu>();
        systemTrayIcon_->setContextMenu(hostMenu_.get());
    }
    for (QAction* item : hostMenu_->actions()) {
        hostMenu_->removeAction(item);
    }
    if (menuOffered_ && menu_) {
        hostMenu_->addActions(menu_->actions());
        // The menu's captions are set as it is about to show, wherever it shows.
        connect(hostMenu_.get(), &QMenu::aboutToShow, menu_.data(), &QMenu::aboutToShow,
                Qt::UniqueConnection);
    }
}

// The tray shows nothing sensible for an icon without a picture, so the icon waits for one.
void TrayIcon::showCurrent() {
    if (systemTrayIcon_ == nullptr) {
        return;
    }
    systemTrayIcon_->setIcon(icon_);
    systemTrayIcon_->setToolTip(toolTip_);
    // A null icon also hides one already shown.
    systemTrayIcon_->setVisible(!icon_.isNull());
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
        // From now on completesDoubleClick refuses, or the same two clicks could toggle twice.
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

// Pairs up single triggers for an embedded tray that has not reported double clicks itself. With
// an interval of 400 ms, triggers at 1000, 1300 and 1500 ms give false, true, false: the pair
// clears lastTrigger_, so the third click starts a new one.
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
