/*
 * Checks how SkinRenderer builds the round face out of a three-frame strip and which region each
 * operation reports as changed. The strips are synthetic: each pixel encodes its frame and
 * position, so FrameAt can tell from a face pixel where it was copied from. composeFace repaints
 * everything, drawButtons changes the face but not the buffer, and setGauge updates the gauge rows
 * and the caller's level. The caller keeps that level between calls, so it has to match what the
 * last composeFace or setGauge drew. The last tests repeat the essentials with a strip at double
 * resolution and with another pixel format.
 */
#include "skin/SkinRenderer.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <limits>

namespace tunelet {
namespace {

// A strip whose every pixel says which frame it belongs to and which face point it is, so a
// face pixel shows exactly where it was copied from.
QImage LabelledStrip() {
    QImage strip(450, 150, QImage::Format_RGB32);
    for (int frame = 0; frame < 3; ++frame) {
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 150; ++x) {
                // Red becomes 40, 120 or 200 for the three frames. Green and blue hold x and y
                // directly, which works because both stay below 150.
                strip.setPixel(150 * frame + x, y, qRgb(40 + 80 * frame, x, y));
            }
        }
    }
    return strip;
}

// Outside the range of frame numbers, so a comparison with an expected frame fails on a misplaced
// pixel.
constexpr int kNotFromStrip = -1;

// The frame a face pixel was copied from, checking it sits at its own place.
int FrameAt(const QImage& face, int x, int y) {
    const QRgb pixel = face.pixel(x, y);
    const int red = qRed(pixel);
    // An unpainted black pixel at (0, 0) has matching green and blue, but its red of 0 gives -40,
    // which is not a multiple of 80, so it is rejected as well.
    if (qGreen(pixel) != x || qBlue(pixel) != y || (red - 40) % 80 != 0) {
        return kNotFromStrip;
    }
    return (red - 40) / 80;
}

bool InRect(const SkinRect& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

bool InAnyButton(const SkinButtons& buttons, int x, int y) {
    for (const SkinButtonId id : kSkinButtonIds) {
        if (InRect(buttons[id].rect, x, y)) {
            return true;
        }
    }
    return false;
}

// SkinRect stores exclusive right and bottom edges, whereas QRegion wants a width and a height.
QRegion ToRegion(const SkinRect& rect) {
    return QRegion(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

SkinButtons ButtonsAllIn(SkinButtonLook state) {
    SkinButtons buttons = InitialButtons();
    for (const SkinButtonId id : kSkinButtonIds) {
        buttons[id].look = state;
    }
    return buttons;
}

class SkinRendererTest : public ::testing::Test {
protected:
    // Expects the gauge columns [left, right) outside the buttons to show frame 0 exactly in
    // rows [litTop, 117) and frame 1 in the other gauge rows.
    void ExpectGauge(int left, int right, int litTop) {
        for (int y = 33; y < 117; ++y) {
            for (int x = left; x < right; ++x) {
                // Buttons that overlap the gauge columns are drawn over them, so those pixels say
                // nothing about the gauge.
                if (InAnyButton(buttons, x, y)) {
                    continue;
                }
                // The first lit row is 117 minus the level: 33 at level 84, and 117, which is
                // below the gauge, at level 0. A failing ASSERT leaves only this helper, and the
                // calling test goes on.
                ASSERT_EQ(FrameAt(renderer.face(), x, y), y >= litTop ? 0 : 1)
                    << "at (" << x << ", " << y << ")";
            }
        }
    }

    // Includes column 117, so it suits faces last changed by setGauge or composed at level 0. A
    // full repaint at a higher level leaves that column on frame 1.
    void ExpectBothGauges(int litTop) {
        ExpectGauge(11, 33, litTop);
        ExpectGauge(117, 139, litTop);
    }

    SkinRenderer renderer{LabelledStrip()};
    SkinButtons buttons = InitialButtons();
    // The level the face shows now. setGauge compares the new level with it and stores the new one
    // in it, so a test that repaints at another level must set it to match.
    std::int32_t gaugeLevel = 0;
};

TEST(GaugeLevelTest, PercentMapsToRowsRoundedAndClamped) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {50, 42},
        {60, 50},
        {99, 83},
        {100, 84},
        {101, 84},
        {1000, 84},
        {-5, 0},
        {std::numeric_limits<std::int32_t>::min(), 0},
        {std::numeric_limits<std::int32_t>::max(), 84}};
    for (const auto& [percent, level] : cases) {
        EXPECT_EQ(GaugeLevelForPercent(percent), level) << percent << "%";
    }
}

// One percent is worth 0.84 of a row, so a step raises the level by 0 or 1. Starting near 0, never
// skipping and ending at 84 means each level is hit.
TEST(GaugeLevelTest, EveryLevelIsReachedBySomePercent) {
    std::int32_t expected = 0;
    for (std::int32_t percent = 0; percent <= 100; ++percent) {
        const std::int32_t level = GaugeLevelForPercent(percent);
        ASSERT_TRUE(level == expected || level == expected + 1) << percent << "%";
        expected = level;
    }
    EXPECT_EQ(expected, 84);
}

TEST_F(SkinRendererTest, FullRepaintAtFullLevelLeavesColumn117OnFrameOne) {
    buttons = ButtonsAllIn(SkinButtonLook::Normal);
    const QRegion changed = renderer.composeFace(buttons, 84);
    EXPECT_EQ(changed, QRegion(0, 0, 150, 150));
    ExpectGauge(11, 33, 33);
    // A full repaint lights the right gauge from column 118 on, whereas setGauge copies from
    // column 117. The difference is expected behaviour here, so the two ranges should not be
    // merged.
    ExpectGauge(117, 118, 117); // dark in every gauge row
    ExpectGauge(118, 139, 33);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            const bool gauge = y >= 33 && y < 117 && ((x >= 11 && x < 33) || (x >= 118 && x < 139));
            if (!gauge && !InAnyButton(buttons, x, y)) {
                ASSERT_EQ(FrameAt(renderer.face(), x, y), 1) << "at (" << x << ", " << y << ")";
            }
        }
    }
    // After a full repaint both images hold the same picture; they part only when drawButtons
    // paints on the face alone.
    EXPECT_EQ(renderer.face(), renderer.buffer());
}

TEST_F(SkinRendererTest, FullRepaintAtLevelZeroKeepsTheGaugesDark) {
    renderer.composeFace(buttons, 0);
    ExpectBothGauges(117);
    // The level is already 0, so setGauge has nothing to draw and returns an empty region.
    EXPECT_TRUE(renderer.setGauge(0, gaugeLevel, buttons).isEmpty());
    ExpectBothGauges(117);
}

TEST_F(SkinRendererTest, EachLookShowsItsFramesPixelsInEveryButton) {
    for (const SkinButtonLook state :
         {SkinButtonLook::Lit, SkinButtonLook::Normal, SkinButtonLook::Greyed}) {
        buttons = ButtonsAllIn(state);
        for (const bool direct : {false, true}) {
            SCOPED_TRACE(testing::Message() << "look " << FrameOf(state)
                                            << (direct ? ", drawButtons" : ", full repaint"));
            if (direct) {
                renderer.drawButtons(buttons);
            } else {
                // Painting Normal first puts other pixels under the Lit and Greyed looks, so the
                // second repaint has to replace them and can't pass on what was left there.
                renderer.composeFace(ButtonsAllIn(SkinButtonLook::Normal), 0);
                renderer.composeFace(buttons, 0);
            }
            for (const SkinButtonId id : kSkinButtonIds) {
                const SkinRect& rect = buttons[id].rect;
                for (int y = rect.top; y < rect.bottom; ++y) {
                    for (int x = rect.left; x < rect.right; ++x) {
                        ASSERT_EQ(FrameAt(renderer.face(), x, y), FrameOf(state))
                            << "button " << int(id) << " at (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
}

TEST_F(SkinRendererTest, DrawingTheButtonsTouchesOnlyTheFiveRectanglesAndNotTheBuffer) {
    // Level 42 leaves the gauges half lit, so a drawButtons that disturbed them would show up in
    // the pixel comparison.
    renderer.composeFace(ButtonsAllIn(SkinButtonLook::Normal), 42);
    const QImage faceBefore = renderer.face();
    const QImage bufferBefore = renderer.buffer();
    buttons = ButtonsAllIn(SkinButtonLook::Lit);
    const QRegion changed = renderer.drawButtons(buttons);

    QRegion rects;
    for (const SkinButtonId id : kSkinButtonIds) {
        rects += ToRegion(buttons[id].rect);
    }
    EXPECT_EQ(changed, rects);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            const bool inside = rects.contains(QPoint(x, y));
            // Normal and Lit come from different frames, which have different red values, so each
            // pixel inside a rectangle must change and each one outside must stay.
            ASSERT_EQ(renderer.face().pixel(x, y) != faceBefore.pixel(x, y), inside)
                << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(renderer.buffer(), bufferBefore);
}

TEST_F(SkinRendererTest, PercentsAboveHundredLightEveryRowAndBelowZeroNone) {
    for (const std::int32_t percent : {101, 1000}) {
        renderer.composeFace(buttons, 0);
        // The repaint put the face back to level 0. With 84 left over from the previous round,
        // setGauge would see no change and draw nothing.
        gaugeLevel = 0;
        SCOPED_TRACE(percent);
        const QRegion changed = renderer.setGauge(percent, gaugeLevel, buttons);
        EXPECT_EQ(gaugeLevel, 84);
        // Both gauges in full: columns 11-32 and 117-138, rows 33-116. The fall below reports the
        // same region.
        EXPECT_EQ(changed, QRegion(11, 33, 22, 84) + QRegion(117, 33, 22, 84));
        ExpectBothGauges(33);
    }
    const QRegion changed = renderer.setGauge(-5, gaugeLevel, buttons);
    EXPECT_EQ(gaugeLevel, 0);
    EXPECT_EQ(changed, QRegion(11, 33, 22, 84) + QRegion(117, 33, 22, 84));
    ExpectBothGauges(117);
}

TEST_F(SkinRendererTest, TheSamePercentTwiceDrawsNothingTheSecondTime) {
    renderer.composeFace(buttons, 0);
    // 37 percent is level 31, so the first call has rows to draw. The second finds the level
    // unchanged and must leave face and buffer alone.
    EXPECT_FALSE(renderer.setGauge(37, gaugeLevel, buttons).isEmpty());
    const QImage face = renderer.face();
    const QImage buffer = renderer.buffer();
    EXPECT_TRUE(renderer.setGauge(37, gaugeLevel, buttons).isEmpty());
    EXPECT_EQ(gaugeLevel, GaugeLevelForPercent(37));
    EXPECT_EQ(renderer.face(), face);
    EXPECT_EQ(renderer.buffer(), buffer);
}

TEST_F(SkinRendererTest, FallFromHundredToFiftyLeavesRows75To116Lit) {
    renderer.composeFace(buttons, 0);
    renderer.setGauge(100, gaugeLevel, buttons);
    const QRegion changed = renderer.setGauge(50, gaugeLevel, buttons);
    EXPECT_EQ(gaugeLevel, 42);
    // A fall reports the whole of both gauges, not just the 42 rows that went dark. With level 42
    // the first lit row is 117 - 42 = 75.
    EXPECT_EQ(changed, QRegion(11, 33, 22, 84) + QRegion(117, 33, 22, 84));
    ExpectBothGauges(75);
}

TEST_F(SkinRendererTest, RiseCopiesOnlyTheNewRowsOfBothGauges) {
    renderer.composeFace(buttons, 0);
    renderer.setGauge(10, gaugeLevel, buttons);
    ASSERT_EQ(gaugeLevel, 8);
    const QImage before = renderer.face();
    const QRegion changed = renderer.setGauge(12, gaugeLevel, buttons); // level 10
    ASSERT_EQ(gaugeLevel, 10);
    // Level 8 lights rows from 109 and level 10 from 107, so rows 107 and 108 are the new ones. A
    // rise copies just these, unlike a fall.
    const QRegion slices = QRegion(11, 107, 22, 2) + QRegion(117, 107, 22, 2);
    EXPECT_EQ(changed, slices);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            if (!slices.contains(QPoint(x, y))) {
                ASSERT_EQ(renderer.face().pixel(x, y), before.pixel(x, y))
                    << "at (" << x << ", " << y << ")";
            }
        }
    }
    ExpectBothGauges(107); // column 117 included: a rise copies it
}

TEST_F(SkinRendererTest, GaugeChangesPutStopAndOpenBackOnTopWithTheirCurrentLooks) {
    buttons = ButtonsAllIn(SkinButtonLook::Normal);
    renderer.composeFace(buttons, 0);
    buttons = ButtonsAllIn(SkinButtonLook::Greyed); // looks changed since the buffer was drawn
    // Changes the face only, so at this point the buffer still shows all buttons in their Normal
    // look.
    renderer.drawButtons(buttons);
    renderer.setGauge(100, gaugeLevel, buttons);

    for (const SkinButtonId id : kSkinButtonIds) {
        const SkinRect& rect = buttons[id].rect;
        // setGauge redraws Stop and Open into the buffer, so there they take on the current Greyed
        // look. The other three keep frame 1 in the buffer, although the face shows frame 2 for
        // all five.
        const bool refreshed = id == SkinButtonId::Stop || id == SkinButtonId::Open;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                ASSERT_EQ(FrameAt(renderer.buffer(), x, y), refreshed ? 2 : 1)
                    << "buffer, button " << int(id) << " at (" << x << ", " << y << ")";
                ASSERT_EQ(FrameAt(renderer.face(), x, y), 2)
                    << "face, button " << int(id) << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// A strip at twice the resolution: every face pixel is a 2×2 block whose four device pixels say
// which frame, face pixel and corner of the block they are.
QImage FineLabelledStrip() {
    QImage strip(900, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 900; ++x) {
            const int frame = x / 300;
            // Numbers the corners 0 top left, 1 top right, 2 bottom left, 3 bottom right. Device
            // pixel (301, 3) is frame 1, corner 3, face point (0, 1), so its red is 123. The
            // corner adds at most 3, too little to reach the next frame's red.
            const int corner = (x % 2) + 2 * (y % 2);
            strip.setPixel(x, y, qRgb(40 + 80 * frame + corner, (x % 300) / 2, y / 2));
        }
    }
    // The ratio marks the image as 450 by 150 units at double density; the pixels themselves stay
    // as they are.
    strip.setDevicePixelRatio(2);
    return strip;
}

TEST(FineSkinRendererTest, OperationsTakeAndAnswerFacePixelsAndCopyEveryDevicePixel) {
    SkinRenderer renderer{FineLabelledStrip()};
    SkinButtons buttons = InitialButtons();
    std::int32_t level = 0;
    EXPECT_EQ(renderer.composeFace(buttons, level), QRegion(0, 0, 150, 150));
    // Bound once and read again after setGauge below, which relies on face() handing out the
    // renderer's own image and not a copy.
    const QImage& face = renderer.face();
    ASSERT_EQ(face.size(), QSize(300, 300));
    EXPECT_EQ(face.devicePixelRatio(), 2.0);
    // The knob (frame 1) and the greyed Play (frame 2), block by block, corner by corner.
    for (const auto& [at, frame] : {std::pair{QPoint(75, 140), 1}, std::pair{QPoint(75, 30), 2}}) {
        for (int corner = 0; corner < 4; ++corner) {
            // Turns a face point into device pixels. If the renderer copied only one device pixel
            // per point or scaled the strip, corners 1 to 3 would differ.
            const QRgb pixel = face.pixel(2 * at.x() + corner % 2, 2 * at.y() + corner / 2);
            EXPECT_EQ(pixel, qRgb(40 + 80 * frame + corner, at.x(), at.y()))
                << "face pixel " << at.x() << "," << at.y() << " corner " << corner;
        }
    }
    const QRegion lit = renderer.setGauge(100, level, buttons);
    // The two gauges together span columns 11-138 and rows 33-116. In device pixels the numbers
    // would be twice as large.
    EXPECT_EQ(lit.boundingRect(), QRect(11, 33, 128, 84)) << "in face pixels";
    // Device pixel (40, 200) is the top left corner of face point (20, 100), so frame 0 gives
    // exactly 40.
    EXPECT_EQ(qRed(face.pixel(2 * 20, 2 * 100)), 40) << "a lit gauge row comes from frame 0";
}

TEST_F(SkinRendererTest, TakesAStripOfAnyPixelFormat) {
    QImage strip = LabelledStrip().convertToFormat(QImage::Format_ARGB32);
    SkinRenderer other(strip);
    // The renderer keeps the strip converted to RGB32, whatever format it was given.
    EXPECT_EQ(other.strip().format(), QImage::Format_RGB32);
    other.composeFace(buttons, 0);
    EXPECT_EQ(FrameAt(other.face(), 0, 0), 1);
    EXPECT_EQ(other.face().size(), QSize(150, 150));
}

} // namespace
} // namespace tunelet
