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
#include <functional>

class QMouseEvent;
class QWidget;

namespace tunelet {

class WindowDragger : public QObject {
public:
    // Where on the grabber a left press may move its window, in the grabber's coordinates.
    using CaptionTest = std::function<bool(const QPoint&)>;

    // Mouse events of `grabber` (the widget that receives the press) drive the move: a left
    // press on a caption point begins it, and that press, the moves and the release are the
    // move's, not the grabber's. Every point of the grabber is a caption unless `isCaption`
    // says otherwise.
    explicit WindowDragger(QWidget* grabber, CaptionTest isCaption = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A left press at the global point that may become a move of the grabber's window.
    void begin(const QPoint& globalPress);
    void follow(const QPoint& globalPointer);
    bool isCaptionPress(const QMouseEvent& press) const;

    QPointer<QWidget> grabber_;
    CaptionTest isCaption_;
    bool pressed_ = false;
    QPoint pressOffset_;
};

} // namespace tunelet
