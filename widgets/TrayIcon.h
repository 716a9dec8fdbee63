#pragma once

// The program's icon in the desktop's notification area, with a tool tip. It knows nothing of
// the program that uses it and only asks: a double click for the program's window to be hidden
// or shown, a right click for a menu at the pointer.

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <chrono>
#include <optional>

namespace tunelet {

// A longer tip is cut to this many characters, whatever the tray would show.
inline constexpr int kTrayTipMaxLength = 62;

class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);

    // The icon is in the tray while active.
    void setActive(bool active);
    bool active() const { return active_; }
    void setIcon(const QIcon& icon);
    QIcon icon() const { return icon_; }
    void setToolTip(const QString& tip);
    QString toolTip() const { return toolTip_; }

    // One activation as the tray reports it, at a time on a steady clock. Trays that report
    // activations only (status-notifier hosts) give no double click of their own; there two
    // activations within the double-click interval count as one.
    void activate(QSystemTrayIcon::ActivationReason reason, std::chrono::milliseconds at);

Q_SIGNALS:
    void toggleRequested();
    void menuRequested(QPoint screenPos);

private:
    void showCurrent();
    bool completesDoubleClick(std::chrono::milliseconds at);

    QSystemTrayIcon systemTrayIcon_{this};
    QIcon icon_;
    QString toolTip_;
    bool active_ = false;
    bool trayReportsDoubleClicks_ = false;
    std::optional<std::chrono::milliseconds> lastTrigger_;
};

} // namespace tunelet
