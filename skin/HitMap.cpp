#include "skin/HitMap.h"

#include "skin/SkinButtons.h"

namespace tunelet {

std::uint32_t HitColourAt(const QImage& hitMap, int x, int y) {
    if (!hitMap.valid(x, y)) {
        return kNoHitColour;
    }
    const QRgb rgb = hitMap.pixel(x, y);
    return static_cast<std::uint32_t>(qRed(rgb)) | static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
           static_cast<std::uint32_t>(qBlue(rgb)) << 16;
}

std::uint8_t ButtonIdForColour(std::uint32_t colour) {
    switch (colour) {
    case kHitYellow:
        return btPlay;
    case kHitGreen:
        return btStop;
    case kHitCyan:
        return btPause;
    case kHitMagenta:
        return btOpen;
    case kHitRed:
        return btMenu;
    default:
        return btNone;
    }
}

bool IsCaptionColour(std::uint32_t colour) {
    return colour == kHitWhite;
}

} // namespace tunelet
