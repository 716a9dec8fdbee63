#pragma once

// Moves a frameless top-level window with the pointer once a left press has moved past the
// drag distance with the button held, until the button is released. The window follows the
// pointer itself, with or without a window manager: a window manager's own move, started on
// the press, outlives a release that comes right after it (a touchpad tap) and drags the
// window with no button held; started later, it loses the way the pointer came so far.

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
    enum class Stage { Idle, Pressed, Following };

    // A left press at the global point that may become a move of the grabber's window.
    void begin(const QPoint& globalPress);
    void follow(const QPoint& globalPointer);
    bool isCaptionPress(const QMouseEvent& press) const;

    QPointer<QWidget> grabber_;
    CaptionTest isCaption_;
    Stage stage_ = Stage::Idle;
    QPoint pressPoint_;
    QPoint pressOffset_;
};

} // namespace tunelet
