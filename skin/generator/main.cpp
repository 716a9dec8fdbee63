// Draws every picture of the program into the folder given as the only argument.

#include "skin/generator/Art.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

namespace {

bool Save(const QImage& picture, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QLatin1String(name));
    if (picture.isNull() || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "tunelet-skin-generator: can't write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The English title covers the tab, which is the picture's top rows.
QImage TopRows(const QImage& picture, int rows) {
    return picture.copy(0, 0, picture.width(), rows);
}

// The tray takes the three small sizes; the desktop's icon theme takes them all.
bool SaveIcons(const QDir& folder) {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QByteArray name = "tray" + QByteArray::number(size) + ".png";
        if (!Save(tunelet::art::DrawTrayIcon(size), folder, name.constData())) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tunelet-skin-generator OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tunelet-skin-generator: can't create %s\n", argv[1]);
        return 1;
    }
    using namespace tunelet::art;
    const bool saved =
        Save(DrawSkinStrip(), folder, "strip.png") && Save(DrawHitMap(), folder, "hitmap.png") &&
        Save(DrawInfoBackground(QStringLiteral("ИНФОРМАЦИЯ")), folder, "info_background.png") &&
        Save(TopRows(DrawInfoBackground(QStringLiteral("INFORMATION")), 20), folder,
             "info_title_en.png") &&
        Save(DrawPLEditorSkin(QStringLiteral("ПЛЕЙЛИСТ")), folder, "pleditor_skin.png") &&
        Save(TopRows(DrawPLEditorSkin(QStringLiteral("PLAYLIST EDITOR")), 20), folder,
             "pleditor_title_en.png") &&
        Save(DrawAboutBanner(), folder, "about_banner.png") &&
        Save(DrawErrIcon(), folder, "ERRICON.png");
    return saved && SaveIcons(folder) ? 0 : 1;
}
