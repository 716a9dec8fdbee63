/*
 * Starts a window move on begin and leaves it to the window system if that accepts. Otherwise
 * begin records the pointer's offset, and the event filter moves the window until the left button
 * is released.
 */
#include "support/WindowDragger.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tunelet {

WindowDragger::WindowDragger(QWidget* grabber) : QObject(grabber), grabber_(grabber) {
    grabber->installEventFilter(this);
}

void WindowDragger::begin(const QPoint& globalPress) {
    QWidget* window = grabber_->window();
    QWindow* handle = window->windowHandle();
    if (handle && handle->startSystemMove()) {
        return;
    }
    following_ = true;
    // A press at (500, 300) on a window at (400, 250) gives (100, 50); the pointer at (510, 300)
    // then puts the window at (410, 250).
    pressOffset_ = globalPress - window->pos();
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event) {
    if (!following_ || watched != grabber_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
        grabber_->window()->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
                                 pressOffset_);
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            following_ = false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace tunelet
