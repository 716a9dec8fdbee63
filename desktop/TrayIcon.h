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

class QDBusServiceWatcher;
class QMenu;

namespace tunelet {

// A longer tip is cut to this many characters, whatever the tray would show.
inline constexpr int kTrayTipMaxLength = 62;

// The kinds of tray a desktop offers: a status-notifier host over D-Bus (Plasma, GNOME's
// AppIndicator extension), which draws the icon and its menu itself, or the X11 tray that
// embeds the icon's window.
enum class TrayHost { StatusNotifier, Embedded };

// How long the watcher of status-notifier hosts has to answer before it is taken as stuck.
inline constexpr std::chrono::milliseconds kTrayHostAnswerTimeout{1000};

class TrayIcon : public QObject {
    Q_OBJECT

public:
    // Asks the session bus's watcher of status-notifier hosts which kind serves the icon, the
    // question Qt asks too, and waits for nothing: until the answer the icon follows the
    // embedded tray's rules and is in no tray, since Qt would ask again as the desktop's icon is
    // made and wait for the answer there. A watcher that never answers leaves it so until
    // another program takes the watcher's name.
    explicit TrayIcon(QObject* parent = nullptr);
    TrayIcon(TrayHost host, QObject* parent);
    ~TrayIcon() override;

    // Whether a tray holds the icon, so the program's window may hide and be brought back.
    bool inTray() const;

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
    void askForHost();
    void waitForAnotherWatcher();
    void takeHost(TrayHost host);
    void showCurrent();
    void giveMenu();
    void watchHost();
    void checkEmbeddedHost();
    bool completesDoubleClick(std::chrono::milliseconds at);

    TrayHost host_ = TrayHost::Embedded;
    QSystemTrayIcon* systemTrayIcon_ = nullptr;   // made once the host is known
    QDBusServiceWatcher* watcherOwner_ = nullptr; // while the watcher is taken as stuck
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
