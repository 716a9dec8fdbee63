/*
 * Drags a window by filtering the mouse events of one of its widgets. The filter lets everything
 * through until begin() has noted a press; then moves and releases are kept from the widget until
 * the drag ends.
 */
#include "widgets/WindowDragger.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace tunelet {

WindowDragger::WindowDragger(QWidget* grabber) : QObject(grabber), grabber_(grabber) {
    grabber->installEventFilter(this);
}

void WindowDragger::begin(const QPoint& globalPress) {
    stage_ = Stage::Pressed;
    pressPoint_ = globalPress;
    // The pointer's place within the window, kept throughout: a window at (100, 100) pressed at
    // (130, 110) goes to (200, 150) when the pointer reaches (230, 160).
    pressOffset_ = globalPress - grabber_->window()->pos();
}

void WindowDragger::follow(const QPoint& globalPointer) {
    grabber_->window()->move(globalPointer - pressOffset_);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event) {
    if (stage_ == Stage::Idle || watched != grabber_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pointer = mouse->globalPosition().toPoint();
        // A move without the left button means its release never arrived here, so the drag ends.
        if (!mouse->buttons().testFlag(Qt::LeftButton)) {
            stage_ = Stage::Idle;
        } else if (stage_ == Stage::Following ||
                   (pointer - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            stage_ = Stage::Following;
            follow(pointer);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            stage_ = Stage::Idle;
        }
        return true;
    default:
        return false;
    }
}

} // namespace tunelet
