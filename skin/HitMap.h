#pragma once

// Reading the hit map: which colour lies under a face point, and what that colour means.

#include "skin/SkinButtons.h"

#include <QImage>
#include <cstdint>

namespace tunelet {

// Colour as the hit map stores it, as a value $00BBGGRR; a point outside the map gives
// kNoHitColour.
inline constexpr std::uint32_t kNoHitColour = 0xFFFFFFFFu;

inline constexpr std::uint32_t kHitYellow = 0x0000FFFFu;
inline constexpr std::uint32_t kHitGreen = 0x0000FF00u;
inline constexpr std::uint32_t kHitCyan = 0x00FFFF00u;
inline constexpr std::uint32_t kHitMagenta = 0x00FF00FFu;
inline constexpr std::uint32_t kHitRed = 0x000000FFu;
inline constexpr std::uint32_t kHitWhite = 0x00FFFFFFu;

std::uint32_t HitColourAt(const QImage& hitMap, int x, int y);
SkinButtonId ButtonIdForColour(std::uint32_t colour); // per the table, else None
bool IsCaptionColour(std::uint32_t colour);           // white

} // namespace tunelet
