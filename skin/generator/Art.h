#pragma once

// The pictures, each drawn from scratch.

#include <QImage>
#include <QString>

namespace tunelet::art {

QImage DrawSkinStrip();                            // 450 x 150: lit, normal, greyed
QImage DrawHitMap();                               // 150 x 150, flat colours
QImage DrawInfoBackground(const QString& title);   // 150 x 80
QImage DrawLyricsBackground(const QString& title); // 300 x 80
QImage DrawPLEditorSkin(const QString& title);     // 240 x 320
QImage DrawAboutBanner();                          // 41 x 128
QImage DrawTrayIcon(int size);                     // size x size
QImage DrawErrIcon();                              // 32 x 32

} // namespace tunelet::art
