#include "skin/generator/Art.h"

#include <cstdlib>

namespace tunelet::art {

namespace {

enum HitColour : int { kBlack, kWhite, kYellow, kGreen, kCyan, kMagenta, kRed, kNavy };

// The outer circle is the face's own edge: radius 75 around the corner point (75, 75), so it
// spans an even number of pixels. The inner discs and the sectors centre on pixel (75, 75),
// so that row 75 and column 75 split evenly around it.
HitColour ColourAt(int x, int y) {
    const int ex = 2 * x + 1 - 150;
    const int ey = 2 * y + 1 - 150;
    if (ex * ex + ey * ey > 150 * 150) {
        return kBlack;
    }
    const int dx = x - 75;
    const int dy = y - 75;
    const int squared = dx * dx + dy * dy;
    if (squared > 55 * 55) {
        return kWhite;
    }
    if (squared <= 20 * 20) {
        return kRed;
    }
    if (std::abs(dx) == std::abs(dy)) {
        return kNavy;
    }
    if (std::abs(dy) > std::abs(dx)) {
        return dy < 0 ? kYellow : kCyan;
    }
    return dx > 0 ? kGreen : kMagenta;
}

} // namespace

QImage DrawHitMap() {
    QImage map(150, 150, QImage::Format_Indexed8);
    map.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 0),
                       qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 0, 0), qRgb(0, 0, 128)});
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            map.setPixel(x, y, static_cast<uint>(ColourAt(x, y)));
        }
    }
    return map;
}

} // namespace tunelet::art
