#pragma once

// Every picture of the program, drawn at build time and compiled in: as resources, or as plain
// pixels where the start-up needs them at once (skin/EmbeddedPictures.h).

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace tunelet::skin {

// The skinned windows' pictures come at 1 and 2 device pixels to a window pixel; a screen at a
// higher ratio than 1 takes the finer ones. The sizes below are in window pixels.
int ScreenPictureScale();

QImage SkinStrip(int scale = ScreenPictureScale());                   // 450x150, Format_RGB32
QImage HitMap();                                                      // 150x150, colours as stored
QPixmap InfoBackground(int scale = ScreenPictureScale());             // 150x80
QPixmap InfoTitleEnglish(int scale = ScreenPictureScale());           // 150x20
QPixmap LyricsBackground(int scale = ScreenPictureScale());           // 300x80
QPixmap LyricsTitleEnglish(int scale = ScreenPictureScale());         // 300x20
QPixmap PlaylistEditorSkin(int scale = ScreenPictureScale());         // 240x320
QPixmap PlaylistEditorTitleEnglish(int scale = ScreenPictureScale()); // 240x20
QPixmap AboutBanner(int scale = ScreenPictureScale());                // 41x128
QIcon TrayIcon();                                                     // 16, 32 and 48 pixel images
QPixmap ErrorIcon();                                                  // 32x32

} // namespace tunelet::skin
