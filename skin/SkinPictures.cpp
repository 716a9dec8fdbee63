#include "skin/SkinPictures.h"

#include <QString>

namespace tunelet::skin {

namespace {

QImage LoadImage(const char* name) {
    return QImage(QStringLiteral(":/skin/") + QLatin1String(name));
}

QPixmap LoadPixmap(const char* name) {
    return QPixmap::fromImage(LoadImage(name));
}

} // namespace

QImage SkinStrip() {
    return LoadImage("strip.png").convertToFormat(QImage::Format_RGB32);
}

QImage HitMap() {
    return LoadImage("hitmap.png").convertToFormat(QImage::Format_RGB32);
}

QPixmap InfoBackground() {
    return LoadPixmap("info_background.png");
}

QPixmap InfoTitleEnglish() {
    return LoadPixmap("info_title_en.png");
}

QPixmap PlaylistEditorSkin() {
    return LoadPixmap("pleditor_skin.png");
}

QPixmap PlaylistEditorTitleEnglish() {
    return LoadPixmap("pleditor_title_en.png");
}

QPixmap AboutBanner() {
    return LoadPixmap("about_banner.png");
}

QIcon TrayIcon() {
    QIcon icon;
    for (const char* name : {"tray16.png", "tray32.png", "tray48.png"}) {
        icon.addPixmap(LoadPixmap(name));
    }
    return icon;
}

QPixmap ErrorIcon() {
    return LoadPixmap("ERRICON.png");
}

} // namespace tunelet::skin
