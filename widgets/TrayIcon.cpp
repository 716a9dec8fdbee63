/*
 * Shows an icon in the system tray and turns the tray's activations into requests to toggle the
 * window or open a menu. Icon and tip are kept here while inactive and handed to the tray when it
 * becomes active. Double clicks come either from the tray or from pairs of single activations
 * timed here, never from both once the tray has reported one.
 */
#include "widgets/TrayIcon.h"

#include <QApplication>
#include <QCursor>

namespace tunelet {

namespace {

// With a limit of 62, a longer tip whose 62nd unit opens a surrogate pair is cut to 61.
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

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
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
        if (completesDoubleClick(at)) {
            Q_EMIT toggleRequested();
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        // From now on single activations no longer count; otherwise two triggers and the tray's
        // own double click could toggle the window twice.
        trayReportsDoubleClicks_ = true;
        Q_EMIT toggleRequested();
        break;
    case QSystemTrayIcon::Context:
        Q_EMIT menuRequested(QCursor::pos());
        break;
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

// With an interval of 400 ms, triggers at 1000 and 1300 make a double click. Triggers at 1000,
// 1500 and 1700 make one at 1700, since the late second becomes a new first.
bool TrayIcon::completesDoubleClick(std::chrono::milliseconds at) {
    if (trayReportsDoubleClicks_) {
        return false;
    }
    const std::chrono::milliseconds interval(QApplication::doubleClickInterval());
    if (lastTrigger_ && at - *lastTrigger_ <= interval) {
        // Forgets the pair, so a quick third click starts afresh instead of toggling again.
        lastTrigger_.reset();
        return true;
    }
    lastTrigger_ = at;
    return false;
}

} // namespace tunelet
