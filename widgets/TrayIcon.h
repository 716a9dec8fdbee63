#pragma once

// The program's icon in the desktop's notification area, with a tool tip and the program's menu.
// It knows nothing of the program that uses it and only asks for the program's window to be
// hidden or shown, by each tray's own gesture: a double click on an embedded tray, the host's
// activation (one click or a double click, as the host decides) on a status-notifier host.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class QMenu;

namespace tunelet {

// A longer tip is cut to this many characters, whatever the tray would show.
inline constexpr int kTrayTipMaxLength = 62;

// The kinds of tray a desktop offers: a status-notifier host over D-Bus (Plasma, GNOME's
// AppIndicator extension), which draws the icon and its menu itself, or the X11 tray that
// embeds the icon's window.
enum class TrayHost { StatusNotifier, Embedded };

// The kind Qt serves the icon to: a status-notifier host when one is registered on the session
// bus as the icon is made, else the embedded tray.
TrayHost DesktopTrayHost();

class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);
    TrayIcon(TrayHost host, QObject* parent);
    ~TrayIcon() override;

    // The icon is in the tray while active.
    void setActive(bool active);
    bool active() const { return active_; }
    void setIcon(const QIcon& icon);
    QIcon icon() const { return icon_; }
    void setToolTip(const QString& tip);
    QString toolTip() const { return toolTip_; }

    // The menu the tray shows at the icon on a right click, by itself, while it is offered; a
    // menu withdrawn is not shown at all.
    void setContextMenu(QMenu* menu);
    void offerMenu(bool offered);

    // One activation as the tray reports it, at a time on a steady clock. An embedded tray
    // that reports no double click of its own gives two activations within the double-click
    // interval instead.
    void activate(QSystemTrayIcon::ActivationReason reason, std::chrono::milliseconds at);

Q_SIGNALS:
    void toggleRequested();
    // The tray went away (a panel restarting, the extension turned off): a window hidden to it
    // is out of reach until it comes back.
    void hostLeft();

private:
    void showCurrent();
    void giveMenu();
    void watchHost();
    void checkEmbeddedHost();
    bool completesDoubleClick(std::chrono::milliseconds at);

    TrayHost host_;
    QSystemTrayIcon systemTrayIcon_{this};
    QIcon icon_;
    QString toolTip_;
    QPointer<QMenu> menu_;
    // The one menu a status-notifier host is given, holding the program's items while they are
    // offered: Qt keeps exporting the last menu when given none, and deletes what it exported
    // of a menu when given another.
    std::unique_ptr<QMenu> hostMenu_;
    QTimer embeddedHostCheck_;
    bool embeddedHostSeen_ = false;
    bool menuOffered_ = true;
    bool active_ = false;
    bool trayReportsDoubleClicks_ = false;
    std::optional<std::chrono::milliseconds> lastTrigger_;
};

} // namespace tunelet
