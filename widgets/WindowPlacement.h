#pragma once

// Where the program's frameless windows go on the desktop's screens, and what the window system
// lets a program decide about its own windows.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>

class QWidget;

namespace tunelet {

// X11 lets a program place and move its windows; on Wayland only the compositor does.
bool WindowsPlaceThemselves();

// Gives a frameless window its shape. Where the window system cuts windows to their masks (X11)
// the mask does it; elsewhere (Wayland) the window is translucent and its parts paint only
// inside the shape, so its corners show the desktop. Runs once its parts have been made.
void ShapeWindow(QWidget& window, const QRegion& shape);

// The top-left corner that puts `frame` wholly inside `area`, moved as little as can be; a frame
// larger than the area keeps its top-left corner inside it.
QPoint WhollyInside(const QRect& frame, const QRect& area);

// The top-left corner for a window of `frame`: where it is while any part of it lies on one of
// the screens' available `areas`, else wholly inside the nearest of them (a monitor unplugged
// since the place was saved, a hand-edited file).
QPoint BroughtOntoScreens(const QRect& frame, const QList<QRect>& areas);

// The available areas of the screens there are now.
QList<QRect> AvailableScreenAreas();

// A window's saved place: restored, brought onto a screen, where the window system lets the
// program place it; where the compositor places it instead, the place saved before is kept.
class RememberedPlace {
public:
    void restore(QWidget& window, const QPoint& saved);
    QPoint toSave(const QWidget& window) const;

private:
    QPoint saved_;
};

} // namespace tunelet
