/*
 * Keeps one tray icon in step with the component's stored state. Setters record a value and, where
 * the running or designing state calls for it, send the shared record IconData to the port as an
 * add, a change or a removal. Mouse messages travel the other way: the port calls TrayWndProc,
 * which picks the handler to run or opens the menu.
 */
#include "support/TrayIcon.h"

#include "support/QtTrayShellPort.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

namespace tunelet {

namespace {

QString cutToTipLength(const QString& tip) {
    int length = qMin(tip.size(), kTrayTipMaxLength);
    // Never keep half of a character that takes two UTF-16 units.
    if (length < tip.size() && length > 0 && tip.at(length - 1).isHighSurrogate()) {
        --length;
    }
    // A tip of 70 units is cut to 62, or to 61 when unit 62 is the first half of a pair.
    return tip.left(length);
}

} // namespace

TTrayIcon::TTrayIcon(QObject* owner, TrayShellPort* port, ComponentState state)
    : QObject(owner), port_(port), state_(state) {
    if (!port_) {
        ownedPort_ = std::make_unique<QtTrayShellPort>();
        port_ = ownedPort_.get();
    }
}

TTrayIcon::~TTrayIcon() {
    if (shown()) {
        DeleteIcon();
    }
}

bool TTrayIcon::shown() const {
    return designing() ? showDesigning_ : active_;
}

void TTrayIcon::setActive(bool value) {
    if (value == active_) {
        return;
    }
    // Stored before the shell call, whose answer is not looked at: active_ stays true even if the
    // add fails.
    active_ = value;
    if (designing()) {
        return;
    }
    if (value) {
        AddIcon();
    } else {
        DeleteIcon();
    }
}

void TTrayIcon::setShowDesigning(bool value) {
    if (!designing() || value == showDesigning_) {
        return;
    }
    showDesigning_ = value;
    if (value) {
        AddIcon();
    } else {
        DeleteIcon();
    }
}

void TTrayIcon::setIcon(const QIcon& icon) {
    icon_ = icon;
    ModifyIcon();
}

void TTrayIcon::setToolTip(const QString& tip) {
    toolTip_ = cutToTipLength(tip);
    ModifyIcon();
}

void TTrayIcon::UpdateIconData() {
    IconData.window = this;
    IconData.id = 0;
    IconData.flags = kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip;
    IconData.callbackMessage = kTrayCallbackMessage;
    IconData.icon = icon_;
    IconData.tip = toolTip_;
}

bool TTrayIcon::AddIcon() {
    UpdateIconData();
    const bool added = port_->Notify(TrayNotify::Add, IconData);
    if (toolTip_.isEmpty()) {
        PostToolTipRefresh();
    }
    return added;
}

bool TTrayIcon::ModifyIcon() {
    UpdateIconData();
    // With active_ false no call is made and the answer is true.
    return active_ ? port_->Notify(TrayNotify::Modify, IconData) : true;
}

bool TTrayIcon::DeleteIcon() {
    return port_->Notify(TrayNotify::Delete, IconData);
}

// An icon added before its tip was known gets the tip once the event loop runs.
void TTrayIcon::PostToolTipRefresh() {
    // The lambda reads toolTip_ when it runs, so a tip set in the meantime is kept. Qt drops the
    // queued call if this object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { setToolTip(toolTip_); }, Qt::QueuedConnection);
}

void TTrayIcon::TrayWndProc(TrayMouseMessage message) {
    switch (message) {
    case TrayMouseMessage::LeftButtonUp:
        if (OnClick) {
            OnClick(this);
        }
        break;
    case TrayMouseMessage::LeftButtonDoubleClick:
        if (OnDblClick) {
            OnDblClick(this);
        }
        break;
    case TrayMouseMessage::RightButtonUp:
        HandleRightClick();
        break;
    default:
        break;
    }
}

void TTrayIcon::HandleRightClick() {
    // Read before the menu opens: exec returns after the menu closes, when the pointer may have
    // moved, and OnRightClick needs the point of the click.
    const QPoint cursor = port_->CursorPos();
    if (PopupMenu) {
        // The menu's window comes forward first, so that the menu closes when focus leaves it.
        QWidget* owner = PopupMenu->parentWidget() ? PopupMenu->parentWidget()->window() : nullptr;
        if (owner && owner->isVisible()) {
            owner->activateWindow();
        }
        QCoreApplication::processEvents();
        PopupMenu->exec(cursor);
    }
    if (OnRightClick) {
        OnRightClick(this, Qt::RightButton, Qt::NoModifier, cursor.x(), cursor.y());
    }
}

} // namespace tunelet
