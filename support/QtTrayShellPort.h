#pragma once

// The tray icon's shell port on the desktop's own tray, through QSystemTrayIcon.

#include "support/TrayIcon.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <chrono>
#include <optional>

namespace tunelet {

class QtTrayShellPort final : public TrayShellPort {
public:
    QtTrayShellPort();

    bool Notify(TrayNotify action, const TrayIconData& data) override;
    QPoint CursorPos() const override;

    // One activation as the tray reports it, at a time on a steady clock. Trays that report
    // activations only (status-notifier hosts) give no double click of their own; there two
    // left activations within the double-click interval count as one.
    void Activated(QSystemTrayIcon::ActivationReason reason, std::chrono::milliseconds at);

    const QSystemTrayIcon& systemTrayIcon() const { return trayIcon_; }

private:
    void apply(const TrayIconData& data);
    void deliver(TrayMouseMessage message);
    bool completesDoubleClick(std::chrono::milliseconds at);

    QSystemTrayIcon trayIcon_;
    QPointer<TTrayIcon> receiver_;
    bool added_ = false;
    bool trayReportsDoubleClicks_ = false;
    std::optional<std::chrono::milliseconds> lastTrigger_;
};

} // namespace tunelet
