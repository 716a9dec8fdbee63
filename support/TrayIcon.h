#pragma once

// A notification-area icon with a tool tip, whose mouse messages from the shell become
// component events. The component knows nothing of the program that uses it; it reaches the
// desktop only through a TrayShellPort.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tunelet {

class TTrayIcon;

// What a shell call does with the icon.
enum class TrayNotify { Add, Modify, Delete };

// The mouse messages the shell reports for the icon, numbered as the shell numbers them.
enum class TrayMouseMessage : std::uint32_t {
    Move = 512,
    LeftButtonDown = 513,
    LeftButtonUp = 514,
    LeftButtonDoubleClick = 515,
    RightButtonDown = 516,
    RightButtonUp = 517,
    RightButtonDoubleClick = 518,
    MiddleButtonDown = 519,
    MiddleButtonUp = 520,
    MiddleButtonDoubleClick = 521,
};

inline constexpr std::uint32_t kTrayFlagMessage = 1;
inline constexpr std::uint32_t kTrayFlagIcon = 2;
inline constexpr std::uint32_t kTrayFlagTip = 4;
inline constexpr std::uint32_t kTrayCallbackMessage = 0x0400 + 1;
// The shell's tip field holds 63 characters and a terminator; the component keeps 62.
inline constexpr int kTrayTipFieldSize = 64;
inline constexpr int kTrayTipMaxLength = 62;

// The record handed to the shell with every call.
struct TrayIconData {
    TTrayIcon* window = nullptr; // receives the icon's mouse messages
    std::uint32_t id = 0;        // one icon per component
    std::uint32_t flags = 0;
    std::uint32_t callbackMessage = 0;
    QIcon icon; // null while the component holds no image
    QString tip;
};

// The desktop's side of the icon. A port calls TTrayIcon::TrayWndProc of the record's window
// for each mouse message over an icon it shows.
class TrayShellPort {
public:
    virtual ~TrayShellPort() = default;
    // Answers whether the shell took the call.
    virtual bool Notify(TrayNotify action, const TrayIconData& data) = 0;
    // The pointer's position on the screen.
    virtual QPoint CursorPos() const = 0;
};

// In the form designer the icon follows ShowDesigning; at run time it follows Active.
enum class ComponentState { Running, Designing };

class TTrayIcon : public QObject {
public:
    // With no port the component makes and owns one that uses the desktop's tray.
    explicit TTrayIcon(QObject* owner, TrayShellPort* port = nullptr,
                       ComponentState state = ComponentState::Running);
    ~TTrayIcon() override;

    void setActive(bool value);
    bool active() const { return active_; }
    void setShowDesigning(bool value);
    bool showDesigning() const { return showDesigning_; }
    void setIcon(const QIcon& icon);
    QIcon icon() const { return icon_; }
    void setToolTip(const QString& tip);
    QString toolTip() const { return toolTip_; }

    // The shell's callback for one mouse message over the icon.
    void TrayWndProc(TrayMouseMessage message);

    std::function<void(QObject*sender)> OnClick, OnDblClick;
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                       int y)>
        OnRightClick;
    // Not owned; reads back as null once the menu is destroyed.
    QPointer<QMenu> PopupMenu;

private:
    bool designing() const { return state_ == ComponentState::Designing; }
    bool shown() const;
    void UpdateIconData();
    bool AddIcon();
    bool ModifyIcon();
    bool DeleteIcon();
    void PostToolTipRefresh();
    void HandleRightClick();

    std::unique_ptr<TrayShellPort> ownedPort_;
    TrayShellPort* port_;
    ComponentState state_;
    TrayIconData IconData;
    QIcon icon_;
    QString toolTip_;
    bool active_ = false;
    bool showDesigning_ = false;
};

} // namespace tunelet
