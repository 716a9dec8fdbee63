#include "windows/RoundRectRegion.h"

#include <QRect>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tunelet {

namespace {

// How far each row of the corner ellipse's lower half stands in from the sides, from its
// middle row (0) down to its last row. The walk steps along the ellipse with a = width - 1 and
// b = height - 1, keeping the error term in integers.
std::vector<int> lowerHalfInsets(int width, int height) {
    std::vector<int> insets(static_cast<std::size_t>(height - height / 2), 0);
    const std::int64_t a = width - 1;
    const std::int64_t b = height - 1;
    const std::int64_t stepX = 8 * b * b;
    const std::int64_t stepY = 8 * a * a;
    std::int64_t dx = 4 * b * b * (1 - a);
    std::int64_t dy = 4 * a * a * (1 + b % 2);
    std::int64_t err = dx + dy + a * a * (b % 2);
    int x = 0;
    std::size_t row = 0;
    while (x <= width / 2) {
        const std::int64_t twice = 2 * err;
        if (twice >= dx) {
            ++x;
            dx += stepX;
            err += dx;
        }
        if (twice <= dy) {
            ++row;
            dy += stepY;
            err += dy;
            if (row < insets.size()) {
                insets[row] = x;
            }
        }
    }
    return insets;
}

} // namespace

QRegion RoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth,
                        int ellipseHeight) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    --right;
    --bottom;
    const int width = std::min(right - left, std::abs(ellipseWidth));
    const int height = std::min(bottom - top, std::abs(ellipseHeight));
    if (width < 2 || height < 2) {
        return QRegion(left, top, right - left, bottom - top);
    }

    QRegion region;
    const auto addSpan = [&](int y, int rows, int inset) {
        const int span = right - left - 2 * inset;
        if (span > 0 && rows > 0) {
            region += QRect(left + inset, y, span, rows);
        }
    };
    const std::vector<int> insets = lowerHalfInsets(width, height);
    const int half = height / 2;
    // The upper corners mirror the lower ones.
    for (int i = 0; i < half; ++i) {
        addSpan(top + i, 1, insets[static_cast<std::size_t>(height - 1 - i - half)]);
    }
    addSpan(top + half, bottom - height + 1 - top, 0);
    for (int i = half + 1; i < height; ++i) {
        addSpan(bottom - height + i, 1, insets[static_cast<std::size_t>(i - half)]);
    }
    return region;
}

} // namespace tunelet
