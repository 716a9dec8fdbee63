#pragma once

// Moves a frameless top-level window with the pointer once a left press has moved past the
// drag distance with the button held, until the button is released. The window follows the
// pointer itself, with or without a window manager: a window manager's own move, started on
// the press, outlives a release that comes right after it (a touchpad tap) and drags the
// window with no button held; started later, it loses the way the pointer came so far.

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
    enum class Stage { Idle, Pressed, Following };

    void follow(const QPoint& globalPointer);

    QPointer<QWidget> grabber_;
    Stage stage_ = Stage::Idle;
    QPoint pressPoint_;
    QPoint pressOffset_;
};

} // namespace tunelet
