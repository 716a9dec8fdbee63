/*
 * Links the program's tray handling to QSystemTrayIcon in both directions. Notify adds, changes or
 * removes the icon; clicks arrive in Activated, become mouse messages and go to the window stored
 * by the last Add. Where the tray reports only single clicks, double clicks are worked out from
 * the time between them.
 */
#include "support/QtTrayShellPort.h"

#include <QApplication>
#include <QCursor>

namespace tunelet {

namespace {

std::chrono::milliseconds steadyNow() {
    // A steady clock keeps changes of the system time from distorting the gap between clicks.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

QtTrayShellPort::QtTrayShellPort() {
    QObject::connect(
        &trayIcon_, &QSystemTrayIcon::activated, &trayIcon_,
        [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason, steadyNow()); });
}

bool QtTrayShellPort::Notify(TrayNotify action, const TrayIconData& data) {
    switch (action) {
    case TrayNotify::Add:
        // Must be set before apply, which shows the icon only when this is true. It stays set even
        // if no tray is available and false is returned, so a later Modify is still accepted.
        added_ = true;
        receiver_ = data.window;
        apply(data);
        return QSystemTrayIcon::isSystemTrayAvailable();
    case TrayNotify::Modify:
        if (!added_) {
            return false;
        }
        apply(data);
        return true;
    case TrayNotify::Delete:
        if (!added_) {
            return false;
        }
        added_ = false;
        // From here on deliver drops messages until the next Add.
        receiver_ = nullptr;
        trayIcon_.hide();
        return true;
    }
    return false;
}

// The tray shows nothing sensible for an icon without a picture, so the icon waits for one.
void QtTrayShellPort::apply(const TrayIconData& data) {
    trayIcon_.setIcon(data.icon);
    trayIcon_.setToolTip(data.tip);
    trayIcon_.setVisible(added_ && !data.icon.isNull());
}

QPoint QtTrayShellPort::CursorPos() const {
    return QCursor::pos();
}

void QtTrayShellPort::Activated(QSystemTrayIcon::ActivationReason reason,
                                std::chrono::milliseconds at) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // The button-up always goes out first, so a worked-out double click arrives as up, up,
        // double click.
        deliver(TrayMouseMessage::LeftButtonUp);
        if (completesDoubleClick(at)) {
            deliver(TrayMouseMessage::LeftButtonDoubleClick);
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        // From the first real report on, completesDoubleClick stops adding its own, which would
        // otherwise duplicate it.
        trayReportsDoubleClicks_ = true;
        deliver(TrayMouseMessage::LeftButtonDoubleClick);
        break;
    case QSystemTrayIcon::Context:
        deliver(TrayMouseMessage::RightButtonUp);
        break;
    case QSystemTrayIcon::MiddleClick:
        deliver(TrayMouseMessage::MiddleButtonUp);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}

bool QtTrayShellPort::completesDoubleClick(std::chrono::milliseconds at) {
    if (trayReportsDoubleClicks_) {
        return false;
    }
    const std::chrono::milliseconds interval(QApplication::doubleClickInterval());
    if (lastTrigger_ && at - *lastTrigger_ <= interval) {
        // Forgetting the time keeps a third click from pairing with the second. With an interval
        // of 400 ms, clicks at 0, 300 and 500 give one double click at 300, and 500 starts a new
        // pair.
        lastTrigger_.reset();
        return true;
    }
    lastTrigger_ = at;
    return false;
}

void QtTrayShellPort::deliver(TrayMouseMessage message) {
    if (receiver_) {
        receiver_->TrayWndProc(message);
    }
}

} // namespace tunelet
