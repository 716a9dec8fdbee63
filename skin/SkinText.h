#pragma once

// How texts look on the skin's windows: lime on black, in fonts sized in pixels as the layouts
// give them, so they are the same size on every screen.

#include <QColor>
#include <QFont>
#include <QStringList>

namespace tunelet::skin {

inline const QColor kLime(0, 255, 0);

// The first of `families` that the system has.
inline QFont PixelFont(const QStringList& families, int pixels, bool bold = false) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace tunelet::skin
