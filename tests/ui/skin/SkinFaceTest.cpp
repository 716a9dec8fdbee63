/*
 * Composes the player's face with a renderer, compares its pixels with the picture strip the
 * renderer was given, and leaves pictures in the artifacts folder. The strip holds the looks of
 * the face side by side, 150 pixels apart, so a face pixel is checked against the same place in
 * the frame expected there. The helpers count lit gauge segments, clip the face to its round
 * window and save it at two sizes.
 */
#include "skin/SkinPictures.h"
#include "skin/SkinRenderer.h"

#include <QDir>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

// Making the path "." inside the folder creates the folder itself with its parents, so saving
// works in a fresh build tree. The macro must be a string literal, because "/skin" is joined to it
// at compile time.
QString ArtifactPath(const QString& name) {
    const QDir folder(QStringLiteral(TUNELET_ARTIFACTS_DIR "/skin"));
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(name);
}

// Saves the picture as it is and enlarged three times, pixel for pixel.
void SaveArtifact(const QImage& picture, const QString& name) {
    // A failed ASSERT leaves just this helper: the enlarged picture is not written, while the
    // calling test is marked failed and goes on.
    ASSERT_TRUE(picture.save(ArtifactPath(name + QStringLiteral(".png"))));
    const QImage enlarged =
        picture.scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    ASSERT_TRUE(enlarged.save(ArtifactPath(name + QStringLiteral("_x3.png"))));
}

// The face as the round window shows it, on a grey desktop.
QImage OnDesktop(const QImage& face) {
    QImage shown(face.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before painting; whatever the clip
    // keeps out stays this grey.
    shown.fill(QColor(90, 96, 104));
    QPainter painter(&shown);
    painter.setClipRegion(QRegion(QRect(1, 1, 149, 149), QRegion::Ellipse));
    painter.drawImage(0, 0, face);
    return shown;
}

// How many LED segments of the left gauge show lit pixels.
int LitSegments(const QImage& face, const QImage& strip) {
    int count = 0;
    // The tops run 33, 37 and so on to 113, which makes 21 segments of three rows with one unread
    // row between them.
    for (int top = 33; top < 117; top += 4) {
        bool lit = false;
        for (int y = top; y < top + 3 && !lit; ++y) {
            for (int x = 12; x <= 30 && !lit; ++x) {
                // A match with the first frame proves nothing where both frames share a pixel, so
                // it must also differ from the one 150 columns to the right, in the second frame.
                lit = face.pixel(x, y) == strip.pixel(x, y) &&
                      strip.pixel(x, y) != strip.pixel(150 + x, y);
            }
        }
        count += lit ? 1 : 0;
    }
    return count;
}

TEST(SkinFaceTest, GaugeLevelsLightTheSegmentsFromTheBottom) {
    const QImage strip = skin::SkinStrip();
    // With 84 as the full level, 25% gives level 21 and lights rows 96 to 116. The segments
    // starting at 97, 101, 105, 109 and 113 reach into them, hence five.
    struct Case {
        std::int32_t percent;
        int segments;
    };
    // A segment shows lit as soon as its lowest row is: level L lights rows 117 - L to 116.
    for (const Case c : {Case{0, 0}, Case{25, 5}, Case{50, 11}, Case{75, 16}, Case{100, 21}}) {
        // A fresh renderer composed at level 0 keeps rows lit in one case from counting in the
        // next.
        SkinRenderer renderer(strip);
        SkinButtons buttons = InitialButtons();
        std::int32_t level = 0;
        renderer.composeFace(buttons, level);
        renderer.setGauge(c.percent, level, buttons);
        EXPECT_EQ(LitSegments(renderer.face(), strip), c.segments) << c.percent << "%";
        SaveArtifact(OnDesktop(renderer.face()), QStringLiteral("face_gauge_%1").arg(c.percent));
    }
}

TEST(SkinFaceTest, ScreenshotsOfEveryLookAndPicture) {
    const QImage strip = skin::SkinStrip();
    SkinRenderer renderer(strip);
    // Indexed by FrameOf(look), not by the order of the loop, so the names must stand in frame
    // order.
    const char* names[] = {"face_lit", "face_normal", "face_greyed"};
    for (const SkinButtonLook look :
         {SkinButtonLook::Lit, SkinButtonLook::Normal, SkinButtonLook::Greyed}) {
        SkinButtons buttons = InitialButtons();
        for (const SkinButtonId id : kSkinButtonIds) {
            buttons[id].look = look;
        }
        renderer.composeFace(buttons, look == SkinButtonLook::Lit ? 84 : 0);
        EXPECT_EQ(renderer.face().copy(55, 25, 40, 30),
                  strip.copy(150 * FrameOf(look) + 55, 25, 40, 30));
        SaveArtifact(OnDesktop(renderer.face()), QString::fromLatin1(names[FrameOf(look)]));
    }
    SaveArtifact(strip, QStringLiteral("strip"));
    SaveArtifact(skin::HitMap(), QStringLiteral("hitmap"));
    SaveArtifact(skin::InfoBackground().toImage(), QStringLiteral("info_background"));
    SaveArtifact(skin::InfoTitleEnglish().toImage(), QStringLiteral("info_title_en"));
    SaveArtifact(skin::PlaylistEditorSkin().toImage(), QStringLiteral("pleditor_skin"));
    SaveArtifact(skin::PlaylistEditorTitleEnglish().toImage(), QStringLiteral("pleditor_title_en"));
    SaveArtifact(skin::AboutBanner().toImage(), QStringLiteral("about_banner"));
    SaveArtifact(skin::ErrorIcon().toImage(), QStringLiteral("ERRICON"));
    for (const int size : {16, 32, 48}) {
        SaveArtifact(skin::TrayIcon().pixmap(size, size).toImage(),
                     QStringLiteral("tray%1").arg(size));
    }
}

} // namespace
} // namespace tunelet
