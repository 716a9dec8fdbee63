/*
 * Hands the program its compiled-in pictures as images, pixmaps and an icon. The window pictures
 * and the error icon are decoded from resources under ":/skin/", while the strip, hit map and tray
 * icon come from embedded pixel arrays. A scale of 2 or more picks the finer twin and marks it
 * with ratio 2, so both twins cover the same window area.
 */
#include "skin/SkinPictures.h"

#include "skin/EmbeddedPictures.h"

#include <QGuiApplication>
#include <QString>

namespace tunelet::skin {

namespace {

QImage LoadImage(const char* name) {
    return QImage(QStringLiteral(":/skin/") + QLatin1String(name));
}

QPixmap LoadPixmap(const char* name) {
    return QPixmap::fromImage(LoadImage(name));
}

// `base` + ".png", or its twice as fine "@2x" twin.
QImage LoadScaledImage(const char* base, int scale) {
    const bool fine = scale >= 2;
    QImage image(QStringLiteral(":/skin/") + QLatin1String(base) +
                 QLatin1String(fine ? "@2x.png" : ".png"));
    image.setDevicePixelRatio(fine ? 2 : 1);
    return image;
}

QPixmap LoadScaledPixmap(const char* base, int scale) {
    return QPixmap::fromImage(LoadScaledImage(base, scale));
}

} // namespace

int ScreenPictureScale() {
    // A ratio of 1.25 already gives 2, and so does 3; without an application object the answer is
    // 1.
    return qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1.0 ? 2 : 1;
}

QImage SkinStrip(int scale) {
    const bool fine = scale >= 2;
    QImage strip = (fine ? kEmbeddedStrip2x : kEmbeddedStrip).image();
    // SkinRenderer takes its scale from this ratio: at 2, the normal frame starts at device column
    // 150 * 2 = 300.
    strip.setDevicePixelRatio(fine ? 2 : 1);
    return strip;
}

QImage HitMap() {
    return kEmbeddedHitMap.image();
}

QPixmap InfoBackground(int scale) {
    return LoadScaledPixmap("info_background", scale);
}

QPixmap InfoTitleEnglish(int scale) {
    return LoadScaledPixmap("info_title_en", scale);
}

QPixmap LyricsBackground(int scale) {
    return LoadScaledPixmap("lyrics_background", scale);
}

QPixmap LyricsTitleEnglish(int scale) {
    return LoadScaledPixmap("lyrics_title_en", scale);
}

QPixmap PlaylistEditorSkin(int scale) {
    return LoadScaledPixmap("pleditor_skin", scale);
}

QPixmap PlaylistEditorTitleEnglish(int scale) {
    return LoadScaledPixmap("pleditor_title_en", scale);
}

QPixmap AboutBanner(int scale) {
    return LoadScaledPixmap("about_banner", scale);
}

QIcon TrayIcon() {
    QIcon icon;
    // With three sizes in one icon, QIcon can choose the one that suits the requested size.
    for (const EmbeddedPicture* picture : {&kEmbeddedTray16, &kEmbeddedTray32, &kEmbeddedTray48}) {
        icon.addPixmap(QPixmap::fromImage(picture->image()));
    }
    return icon;
}

QPixmap ErrorIcon() {
    return LoadPixmap("ERRICON.png");
}

} // namespace tunelet::skin
