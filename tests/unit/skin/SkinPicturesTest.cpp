/*
 * Checks the drawn skin pictures pixel by pixel, along with their sizes and scales. The frame
 * tests take a strip at scale 1, read it through FramePixel and use the rectangles from
 * InitialButtons to tell button pixels from the rest. Frame 1 is the reference: frame 0 may depart
 * from it in buttons and LED segments, frame 2 in buttons alone. The other tests compare display
 * areas, titles and icons with fixed colours or with each other.
 */
#include "skin/SkinPictures.h"

#include "skin/SkinButtons.h"

#include <QColor>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

// Right and bottom edges are exclusive, as in the loops over button pixels below, so a rectangle
// from 10 to 20 covers columns 10 to 19.
bool InAnyButton(int x, int y) {
    const SkinButtons buttons = InitialButtons();
    for (const SkinButtonId id : kSkinButtonIds) {
        const SkinRect& r = buttons[id].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            return true;
        }
    }
    return false;
}

// Columns 11 to 32 and 117 to 138, slightly wider than the LEDs, so the edges beside the segments
// are tested too.
bool InGaugeColumns(int x, int y) {
    return y >= 33 && y < 117 && ((x >= 11 && x < 33) || (x >= 117 && x < 139));
}

// Frames lie side by side, 150 pixels apart: frame 2 with x 10 reads strip column 310. This fits
// scale 1 only, since a frame is 300 pixels wide at scale 2.
QRgb FramePixel(const QImage& strip, int frame, int x, int y) {
    return strip.pixel(150 * frame + x, y);
}

// The brightest channel decides, so (0, 200, 0) is lit. Values from 60 to 149 are neither lit nor
// dark.
bool IsLit(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) >= 150;
}

bool IsDark(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 60;
}

TEST(SkinPicturesTest, EveryPictureHasItsSize) {
    const QImage strip = skin::SkinStrip();
    EXPECT_EQ(strip.size(), QSize(450, 150));
    EXPECT_EQ(strip.format(), QImage::Format_RGB32);
    EXPECT_EQ(skin::HitMap().size(), QSize(150, 150));
    EXPECT_EQ(skin::InfoBackground().size(), QSize(150, 80));
    EXPECT_EQ(skin::InfoTitleEnglish().size(), QSize(150, 20));
    EXPECT_EQ(skin::PlaylistEditorSkin().size(), QSize(240, 320));
    EXPECT_EQ(skin::PlaylistEditorTitleEnglish().size(), QSize(240, 20));
    EXPECT_EQ(skin::AboutBanner().size(), QSize(41, 128));
    EXPECT_EQ(skin::ErrorIcon().size(), QSize(32, 32));
    const QList<QSize> traySizes = skin::TrayIcon().availableSizes();
    EXPECT_EQ(traySizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
}

TEST(SkinPicturesTest, TheFinePicturesHoldTwiceThePixelsForTheSameWindowSize) {
    const QImage strip = skin::SkinStrip(2);
    EXPECT_EQ(strip.size(), QSize(900, 300));
    EXPECT_EQ(strip.devicePixelRatio(), 2.0);
    EXPECT_EQ(strip.format(), QImage::Format_RGB32);
    const std::pair<QPixmap, QSize> pictures[] = {
        {skin::InfoBackground(2), {150, 80}},      {skin::InfoTitleEnglish(2), {150, 20}},
        {skin::PlaylistEditorSkin(2), {240, 320}}, {skin::PlaylistEditorTitleEnglish(2), {240, 20}},
        {skin::AboutBanner(2), {41, 128}},
    };
    for (const auto& [picture, size] : pictures) {
        // The raw size doubles but the shown size stays: 300 by 160 pixels at ratio 2 give 150 by
        // 80. A picture enlarged without its ratio set would fail the second check.
        EXPECT_EQ(picture.size(), size * 2);
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), size);
    }
    EXPECT_EQ(skin::SkinStrip(1).devicePixelRatio(), 1.0);
    EXPECT_EQ(skin::ScreenPictureScale(), 1) << "the offscreen screen is at scale 1";
}

// The icons are round: a format that dropped or misread the alpha would square them off in black.
TEST(SkinPicturesTest, TheTrayIconsAreDiscsOnAClearGround) {
    const QIcon icon = skin::TrayIcon();
    for (const int size : {16, 32, 48}) {
        const QImage picture = icon.pixmap(size, size).toImage();
        // QIcon may return a smaller pixmap than requested, so the size is settled before the
        // corners are read.
        ASSERT_EQ(picture.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(picture.pixel(size - 1, size - 1)), 0) << size;
        EXPECT_EQ(qAlpha(picture.pixel(size / 2, size / 2)), 255) << size;
        EXPECT_GT(qAlpha(picture.pixel(size / 2, 1)), 0) << size << ": the ring reaches the edge";
    }
}

// Outside the button rectangles, the lit frame differs from the normal one only in the LED
// segments, so copying gauge rows from it lights nothing else.
TEST(SkinPicturesTest, LitFrameDiffersOnlyInTheLedColumnsAndRows) {
    const QImage strip = skin::SkinStrip();
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            if (InAnyButton(x, y)) {
                continue;
            }
            // The last segment covers rows 113 to 115, so row 116 below it must already match.
            const bool ledArea =
                y >= 33 && y <= 115 && ((x >= 12 && x <= 30) || (x >= 120 && x <= 138));
            if (!ledArea) {
                ASSERT_EQ(FramePixel(strip, 0, x, y), FramePixel(strip, 1, x, y))
                    << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(SkinPicturesTest, EverySegmentOfBothGaugesIsLitInFrameZeroAndDarkInOneAndTwo) {
    const QImage strip = skin::SkinStrip();
    // Three rows of LED and one row of gap repeat from 33 to a last top of 113, which makes 21
    // segments. Each holds 3 times 19, or 57, pixels, of which 12 must light.
    for (int segmentTop = 33; segmentTop < 117; segmentTop += 4) {
        for (const auto& [left, right] : {std::pair{12, 30}, std::pair{120, 138}}) {
            int lit = 0;
            for (int y = segmentTop; y < segmentTop + 3; ++y) {
                for (int x = left; x <= right; ++x) {
                    const QRgb pixel = FramePixel(strip, 0, x, y);
                    // The pixel must also change from frame 1, so a bright spot common to both
                    // frames does not count as a lit LED.
                    lit += IsLit(pixel) && pixel != FramePixel(strip, 1, x, y) ? 1 : 0;
                }
            }
            EXPECT_GE(lit, 12) << "segment at row " << segmentTop << ", columns " << left;
        }
    }
    for (int y = 33; y < 117; ++y) {
        for (int x = 0; x < 150; ++x) {
            if (!InGaugeColumns(x, y) || InAnyButton(x, y)) {
                continue;
            }
            const QRgb normal = FramePixel(strip, 1, x, y);
            ASSERT_EQ(FramePixel(strip, 2, x, y), normal) << "at (" << x << ", " << y << ")";
            // Pixels equal in both frames, such as the gaps, may have any brightness; those that
            // light up must be dark when off.
            if (FramePixel(strip, 0, x, y) != normal) {
                ASSERT_TRUE(IsDark(normal)) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(SkinPicturesTest, ThreeFramesDifferInEveryButtonAndAgreeElsewhere) {
    const QImage strip = skin::SkinStrip();
    const SkinButtons buttons = InitialButtons();
    for (const SkinButtonId id : kSkinButtonIds) {
        const SkinRect& r = buttons[id].rect;
        int differing[3] = {0, 0, 0}; // pairs 0-1, 1-2, 0-2
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                differing[0] += FramePixel(strip, 0, x, y) != FramePixel(strip, 1, x, y);
                differing[1] += FramePixel(strip, 1, x, y) != FramePixel(strip, 2, x, y);
                differing[2] += FramePixel(strip, 0, x, y) != FramePixel(strip, 2, x, y);
            }
        }
        // Each pair has its own count, so two identical frames give a zero and fail even if the
        // third frame stands out.
        for (const int count : differing) {
            EXPECT_GE(count, 40) << "button " << int(id);
        }
    }
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            if (!InAnyButton(x, y)) {
                // Frame 0 is left out because its LED segments differ from frame 1 outside the
                // buttons.
                ASSERT_EQ(FramePixel(strip, 2, x, y), FramePixel(strip, 1, x, y))
                    << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(SkinPicturesTest, FaceFillsTheRoundWindow) {
    const QImage strip = skin::SkinStrip();
    // Points just inside the window's circle are drawn, not left black.
    for (const QPoint point : {QPoint(75, 2), QPoint(2, 75), QPoint(147, 75), QPoint(75, 147)}) {
        EXPECT_FALSE(IsDark(FramePixel(strip, 1, point.x(), point.y())))
            << point.x() << "," << point.y();
    }
}

TEST(SkinPicturesTest, DisplayAreasAreBlack) {
    const QImage info = skin::InfoBackground().toImage();
    for (int y = 21; y <= 68; ++y) {
        for (int x = 11; x <= 138; ++x) {
            // qRgb sets alpha to 255, so a transparent black pixel would not be equal.
            ASSERT_EQ(info.pixel(x, y), qRgb(0, 0, 0)) << "info at (" << x << ", " << y << ")";
        }
    }
    const QImage editor = skin::PlaylistEditorSkin().toImage();
    for (int y = 20; y < 20 + 219; ++y) {
        for (int x = 10; x < 10 + 218; ++x) {
            ASSERT_EQ(editor.pixel(x, y), qRgb(0, 0, 0)) << "list at (" << x << ", " << y << ")";
        }
    }
}

// The English titles lie over the top rows; they differ only in the lettering on the tab.
TEST(SkinPicturesTest, EnglishTitlesMatchTheFrameAroundTheTab) {
    struct Case {
        QImage background;
        QImage title;
        int tabLeft;
        int tabRight;
    };
    const Case cases[] = {
        {skin::InfoBackground().toImage(), skin::InfoTitleEnglish().toImage(), 10, 141},
        {skin::PlaylistEditorSkin().toImage(), skin::PlaylistEditorTitleEnglish().toImage(), 40,
         201}};
    for (const Case& c : cases) {
        int lettering = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < c.title.width(); ++x) {
                const bool same = c.title.pixel(x, y) == c.background.pixel(x, y);
                // Lettering must stay four columns inside the tab and above row 18: for the info
                // title, columns 14 to 136. The count below then rejects a title with no lettering
                // at all.
                if (x < c.tabLeft + 4 || x >= c.tabRight - 4 || y >= 18) {
                    ASSERT_TRUE(same) << "at (" << x << ", " << y << ")";
                }
                lettering += same ? 0 : 1;
            }
        }
        EXPECT_GT(lettering, 50);
    }
}

} // namespace
} // namespace tunelet
