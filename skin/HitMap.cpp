/*
 * Turns a point into a hit-map colour, and the colour into a button or the caption by exact match,
 * so a blended shade means neither.
 */
#include "skin/HitMap.h"

#include "skin/SkinButtons.h"

namespace tunelet {

std::uint32_t HitColourAt(const QImage& hitMap, int x, int y) {
    if (!hitMap.valid(x, y)) {
        return kNoHitColour;
    }
    const QRgb rgb = hitMap.pixel(x, y);
    // Red goes in the low byte, so yellow (255, 255, 0) gives 0x0000FFFF; with alpha dropped, no
    // pixel can equal kNoHitColour.
    return static_cast<std::uint32_t>(qRed(rgb)) | static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
           static_cast<std::uint32_t>(qBlue(rgb)) << 16;
}

SkinButtonId ButtonIdForColour(std::uint32_t colour) {
    switch (colour) {
    case kHitYellow:
        return SkinButtonId::Play;
    case kHitGreen:
        return SkinButtonId::Stop;
    case kHitCyan:
        return SkinButtonId::Pause;
    case kHitMagenta:
        return SkinButtonId::Open;
    case kHitRed:
        return SkinButtonId::Menu;
    default:
        return SkinButtonId::None;
    }
}

bool IsCaptionColour(std::uint32_t colour) {
    return colour == kHitWhite;
}

} // namespace tunelet
