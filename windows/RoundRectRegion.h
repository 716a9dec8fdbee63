#pragma once

// Window regions with the pixel coverage of the platform's rounded-rectangle regions, which
// the window shapes were drawn for.

#include <QRegion>

namespace tunelet {

// Right and bottom are just outside, as written in the layouts; like the platform's region the
// result also leaves out the last column and row inside them. The corners are the quarters of
// an ellipse of the given size, traced by an integer midpoint walk.
QRegion RoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth,
                        int ellipseHeight);

} // namespace tunelet
