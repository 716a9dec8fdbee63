// Draws every picture of the program into the folder given as the only argument.

#include "skin/generator/Art.h"
#include "skin/generator/ArtTools.h"
#include "skin/generator/PixelSource.h"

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

// The English title covers the tab, which is the picture's top rows (in face pixels).
QImage TopRows(const QImage& picture, int rows) {
    const int scale = tunelet::art::PictureScale();
    QImage top = picture.copy(0, 0, picture.width(), rows * scale);
    top.setDevicePixelRatio(scale);
    return top;
}

// The pictures of the skinned windows shown after the face, named with `suffix` before ".png".
bool SaveWindowPictures(const QDir& folder, const QString& suffix) {
    using namespace tunelet::art;
    const auto name = [&suffix](const char* base) {
        return (QLatin1String(base) + suffix + QLatin1String(".png")).toLatin1();
    };
    return Save(DrawInfoBackground(QStringLiteral("ИНФОРМАЦИЯ")), folder,
                name("info_background").constData()) &&
           Save(TopRows(DrawInfoBackground(QStringLiteral("INFORMATION")), 20), folder,
                name("info_title_en").constData()) &&
           Save(DrawLyricsBackground(QStringLiteral("ТЕКСТ ПЕСНИ")), folder,
                name("lyrics_background").constData()) &&
           Save(TopRows(DrawLyricsBackground(QStringLiteral("LYRICS")), 20), folder,
                name("lyrics_title_en").constData()) &&
           Save(DrawPLEditorSkin(QStringLiteral("ПЛЕЙЛИСТ")), folder,
                name("pleditor_skin").constData()) &&
           Save(TopRows(DrawPLEditorSkin(QStringLiteral("PLAYLIST EDITOR")), 20), folder,
                name("pleditor_title_en").constData()) &&
           Save(DrawAboutBanner(), folder, name("about_banner").constData());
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

// What the face's first paint and the window's icon need, in the formats the program uses
// them in; with the pixels a PNG file would have kept, as when they were read from one.
std::vector<tunelet::art::NamedPicture> EmbeddedPictures() {
    using namespace tunelet::art;
    constexpr QImage::Format kOpaque = QImage::Format_RGB32;
    constexpr QImage::Format kIcon = QImage::Format_ARGB32_Premultiplied;
    std::vector<NamedPicture> pictures{
        {"Strip", AsReadFromPng(DrawSkinStrip(), kOpaque)},
        {"HitMap", AsReadFromPng(DrawHitMap(), kOpaque)},
        {"Tray16", AsReadFromPng(DrawTrayIcon(16), kIcon)},
        {"Tray32", AsReadFromPng(DrawTrayIcon(32), kIcon)},
        {"Tray48", AsReadFromPng(DrawTrayIcon(48), kIcon)},
    };
    SetPictureScale(2);
    pictures.push_back({"Strip2x", AsReadFromPng(DrawSkinStrip(), kOpaque)});
    SetPictureScale(1);
    return pictures;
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
    const QString source = folder.filePath(QStringLiteral("EmbeddedPictures.cpp"));
    if (!WritePixelSource(EmbeddedPictures(), source)) {
        std::fprintf(stderr, "tunelet-skin-generator: can't write %s\n", qPrintable(source));
        return 1;
    }
    const bool saved = SaveWindowPictures(folder, QString()) &&
                       Save(DrawErrIcon(), folder, "ERRICON.png") && SaveIcons(folder);
    // The same pictures for screens at twice the resolution; the hit map stays in face pixels.
    SetPictureScale(2);
    const bool savedDouble = SaveWindowPictures(folder, QStringLiteral("@2x"));
    return saved && savedDouble ? 0 : 1;
}
