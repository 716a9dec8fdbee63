#include "widgets/WindowDragger.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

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
    stage_ = Stage::Pressed;
    pressPoint_ = globalPress;
    pressOffset_ = globalPress - grabber_->window()->pos();
}

void WindowDragger::follow(const QPoint& globalPointer) {
    grabber_->window()->move(globalPointer - pressOffset_);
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
    if (stage_ == Stage::Idle) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pointer = mouse->globalPosition().toPoint();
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
