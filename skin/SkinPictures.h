#pragma once

// Every picture of the program, drawn at build time and compiled in as resources.

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace tunelet::skin {

QImage SkinStrip();                   // 450x150, Format_RGB32
QImage HitMap();                      // 150x150, colours exactly as stored
QPixmap InfoBackground();             // 150x80
QPixmap InfoTitleEnglish();           // 150x20
QPixmap PlaylistEditorSkin();         // 240x320
QPixmap PlaylistEditorTitleEnglish(); // 240x20
QPixmap AboutBanner();                // 41x128
QIcon TrayIcon();                     // 16, 32 and 48 pixel images
QPixmap ErrorIcon();                  // 32x32

} // namespace tunelet::skin
