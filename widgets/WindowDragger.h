#pragma once

// Moves a frameless top-level window with the pointer from the first pixel a left press moves
// with the button held, until the button is released. On X11 the window follows the pointer
// itself, with or without a window manager: a window manager's own move, started on the press,
// outlives a release that comes right after it (a touchpad tap) and drags the window with no
// button held. Wayland lets only the compositor move windows, so there the first move hands
// the rest of the drag to it.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace tunelet {

class WindowDragger : public QObject {
public:
    // Mouse events of `grabber` (the widget that receives the press) drive the move.
    explicit WindowDragger(QWidget* grabber);

    // A left press at the global point that may become a move of the grabber's window.
    void begin(const QPoint& globalPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(const QPoint& globalPointer);

    QPointer<QWidget> grabber_;
    bool pressed_ = false;
    QPoint pressOffset_;
};

} // namespace tunelet
