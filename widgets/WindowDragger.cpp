#include "widgets/WindowDragger.h"

#include "widgets/WindowPlacement.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tunelet {

WindowDragger::WindowDragger(QWidget* grabber, CaptionTest isCaption)
    : QObject(grabber), grabber_(grabber), isCaption_(std::move(isCaption)) {
    grabber->installEventFilter(this);
}

bool WindowDragger::isCaptionPress(const QMouseEvent& press) const {
    return press.button() == Qt::LeftButton &&
           (!isCaption_ || isCaption_(press.position().toPoint()));
}

void WindowDragger::begin(const QPoint& globalPress) {
    pressed_ = true;
    pressOffset_ = globalPress - grabber_->window()->pos();
}

void WindowDragger::follow(const QPoint& globalPointer) {
    QWidget* window = grabber_->window();
    if (WindowsPlaceThemselves()) {
        window->move(globalPointer - pressOffset_);
        return;
    }
    pressed_ = false;
    if (QWindow* handle = window->windowHandle()) {
        handle->startSystemMove();
    }
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grabber_) {
        return false;
    }
    // A quick second press comes as a double click.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!isCaptionPress(*press)) {
            return false;
        }
        begin(press->globalPosition().toPoint());
        return true;
    }
    if (!pressed_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons().testFlag(Qt::LeftButton)) {
            follow(mouse->globalPosition().toPoint());
        } else {
            pressed_ = false;
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed_ = false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace tunelet
