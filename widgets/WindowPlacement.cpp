/*
 * Keeps windows reachable on the screens there are, and shapes and restores them according to what
 * the platform allows. A saved place passes through the geometry functions, which work on plain
 * rectangles, before the window is moved there.
 */
#include "widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace tunelet {

namespace {

// How far apart two rectangles are: 0 when they touch or overlap.
qint64 gapBetween(const QRect& a, const QRect& b) {
    const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    // The square of the distance is enough for comparing, and 64 bits hold it for far-apart
    // screens.
    return dx * dx + dy * dy;
}

int clampedInto(int start, int length, int areaStart, int areaLength) {
    // On an area from 0 to 1920, a length of 300 at 1800 moves to 1620. A length of 2000 would
    // give -80; the outer max then lets the area's start win.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

bool WindowsPlaceThemselves() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void ShapeWindow(QWidget& window, const QRegion& shape) {
    window.setMask(shape);
    if (WindowsPlaceThemselves()) {
        return;
    }
    window.setAttribute(Qt::WA_TranslucentBackground);
    // A part that paints every pixel of its own is cut to the shape (Qt clips a child's painting
    // to its mask); the pictures of the others leave their corners clear themselves.
    for (QWidget* part : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part->testAttribute(Qt::WA_OpaquePaintEvent)) {
            // A mask is in the part's own coordinates: for a part at (10, 20) the shape shifts by
            // (-10, -20).
            part->setMask(shape.translated(-part->pos()));
        }
    }
}

QPoint WhollyInside(const QRect& frame, const QRect& area) {
    return {clampedInto(frame.x(), frame.width(), area.x(), area.width()),
            clampedInto(frame.y(), frame.height(), area.y(), area.height())};
}

QPoint BroughtOntoScreens(const QRect& frame, const QList<QRect>& areas) {
    const QRect* nearest = nullptr;
    qint64 nearestGap = std::numeric_limits<qint64>::max();
    for (const QRect& area : areas) {
        if (area.intersects(frame)) {
            return frame.topLeft();
        }
        // Of two areas equally far away, the first in the list wins.
        if (const qint64 gap = gapBetween(frame, area); gap < nearestGap) {
            nearestGap = gap;
            nearest = &area;
        }
    }
    // With no areas at all there is nothing to move to, and the frame stays.
    if (nearest == nullptr) {
        return frame.topLeft();
    }
    return WhollyInside(frame, *nearest);
}

QList<QRect> AvailableScreenAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry());
    }
    return areas;
}

void RememberedPlace::restore(QWidget& window, const QPoint& saved) {
    // Kept even where the window can't be placed, because toSave() hands it back there.
    saved_ = saved;
    if (WindowsPlaceThemselves()) {
        // Judged by the window's present size, so the size must be set before this runs.
        window.move(BroughtOntoScreens(QRect(saved, window.size()), AvailableScreenAreas()));
    }
}

QPoint RememberedPlace::toSave(const QWidget& window) const {
    return WindowsPlaceThemselves() ? window.pos() : saved_;
}

} // namespace tunelet
