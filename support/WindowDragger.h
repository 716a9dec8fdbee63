#pragma once

// Moves a frameless top-level window with the pointer: through the window manager's own move
// where it offers one, else by following the pointer until the button is released.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace tunelet {

class WindowDragger : public QObject {
public:
    // Mouse events of `grabber` (the widget that receives the press) drive the fallback move.
    explicit WindowDragger(QWidget* grabber);

    // Starts a move of the grabber's window for a left press at the global point.
    void begin(const QPoint& globalPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> grabber_;
    bool following_ = false;
    QPoint pressOffset_;
};

} // namespace tunelet
