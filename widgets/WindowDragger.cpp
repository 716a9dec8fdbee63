#include "widgets/WindowDragger.h"

#include "widgets/WindowPlacement.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tunelet {

WindowDragger::WindowDragger(QWidget* grabber) : QObject(grabber), grabber_(grabber) {
    grabber->installEventFilter(this);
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
    if (!pressed_ || watched != grabber_) {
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
