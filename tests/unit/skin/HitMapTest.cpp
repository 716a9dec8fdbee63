/*
 * Pins down the round skin's hit map: a 150 by 150 image whose pixel colour says which button a
 * point belongs to. Most checks take the same path: HitColourAt reads a point of the map as a
 * number, ButtonIdForColour turns that number into a button, and IsCaptionColour singles out the
 * white ring. The fixture supplies the map, while the HitColourTest cases use small images or bare
 * colour values, so they hold whatever the map looks like. One test ties the map to the button
 * rectangles from InitialButtons, because drawing and hit testing have to agree.
 */
#include "skin/HitMap.h"

#include "skin/SkinButtons.h"
#include "skin/SkinPictures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tunelet {
namespace {

constexpr std::uint32_t kBlack = 0x00000000u;
constexpr std::uint32_t kNavy = 0x00800000u;

// A colour outside the table becomes "other", which lets the flat-colour test spot a stray shade
// and keeps a failed run comparison readable.
std::string Name(std::uint32_t colour) {
    switch (colour) {
    case kBlack:
        return "black";
    case kHitWhite:
        return "white";
    case kHitYellow:
        return "yellow";
    case kHitGreen:
        return "green";
    case kHitCyan:
        return "cyan";
    case kHitMagenta:
        return "magenta";
    case kHitRed:
        return "red";
    case kNavy:
        return "navy";
    default:
        return "other";
    }
}

// The colours along a line of the map as runs "colour first-last".
std::vector<std::string> Runs(const QImage& map, bool alongRow, int line) {
    std::vector<std::string> runs;
    std::string current;
    int first = 0;
    // The loop goes one step past the last pixel. At 150 the name is empty, which differs from
    // each colour name, so the run still open is pushed. Without that step the last run would be
    // lost.
    for (int i = 0; i <= 150; ++i) {
        const std::string name =
            i == 150 ? "" : Name(alongRow ? HitColourAt(map, i, line) : HitColourAt(map, line, i));
        if (name != current) {
            // The name is empty only before the first pixel, when there is no run to close yet.
            if (!current.empty()) {
                runs.push_back(current + " " + std::to_string(first) + "-" + std::to_string(i - 1));
            }
            current = name;
            first = i;
        }
    }
    return runs;
}

class HitMapTest : public ::testing::Test {
protected:
    QImage map = skin::HitMap();
};

// Both lines cross the point (75, 75). Red 55-95 reaches 20 pixels to either side of it and the
// sectors end at 20 and 130, which is 55 pixels out.
TEST_F(HitMapTest, RowAndColumnThroughTheCentreRunAsDrawn) {
    ASSERT_EQ(map.size(), QSize(150, 150));
    EXPECT_EQ(Runs(map, true, 75),
              (std::vector<std::string>{"white 0-19", "magenta 20-54", "red 55-95", "green 96-130",
                                        "white 131-149"}));
    EXPECT_EQ(Runs(map, false, 75),
              (std::vector<std::string>{"white 0-19", "yellow 20-54", "red 55-95", "cyan 96-130",
                                        "white 131-149"}));
}

// The white run 66-83 is centred on 74.5, the middle of the 150 pixels, whereas the inner areas
// are centred on 75.
TEST_F(HitMapTest, TopRowIsWhiteOnlyWhereTheCircleTouchesIt) {
    EXPECT_EQ(Runs(map, true, 0),
              (std::vector<std::string>{"black 0-65", "white 66-83", "black 84-149"}));
}

// The points sit on both sides of each border. From (75, 75), the point (89, 89) is 19.8 away and
// still red, while (90, 90) is 21.2 away and falls on the navy diagonal. One pixel sideways, (91,
// 90) is already green. Points outside the image must give kNoHitColour instead of reading a
// pixel.
TEST_F(HitMapTest, EachAreaAnswersItsColourAndButton) {
    struct Case {
        int x, y;
        std::uint32_t colour;
        SkinButtonId button;
    };
    const Case cases[] = {
        {75, 30, kHitYellow, SkinButtonId::Play},
        {120, 75, kHitGreen, SkinButtonId::Stop},
        {75, 120, kHitCyan, SkinButtonId::Pause},
        {30, 75, kHitMagenta, SkinButtonId::Open},
        {75, 75, kHitRed, SkinButtonId::Menu},
        {89, 89, kHitRed, SkinButtonId::Menu}, // radius 19.8
        {90, 90, kNavy, SkinButtonId::None},
        {45, 45, kNavy, SkinButtonId::None}, // on the diagonals
        {105, 45, kNavy, SkinButtonId::None},
        {45, 105, kNavy, SkinButtonId::None}, //
        {113, 113, kNavy, SkinButtonId::None},
        {114, 114, kHitWhite, SkinButtonId::None}, // radius 53.7, 55.2
        {91, 90, kHitGreen, SkinButtonId::Stop},
        {90, 91, kHitCyan, SkinButtonId::Pause}, // just off a diagonal
        {0, 0, kBlack, SkinButtonId::None},
        {149, 149, kBlack, SkinButtonId::None}, // corners
        {149, 0, kBlack, SkinButtonId::None},
        {0, 149, kBlack, SkinButtonId::None}, //
        {15, 40, kHitWhite, SkinButtonId::None},
        {130, 110, kHitWhite, SkinButtonId::None}, // the ring
        {-1, 75, kNoHitColour, SkinButtonId::None},
        {150, 75, kNoHitColour, SkinButtonId::None},
        {75, -1, kNoHitColour, SkinButtonId::None},
        {75, 150, kNoHitColour, SkinButtonId::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ")");
        const std::uint32_t colour = HitColourAt(map, c.x, c.y);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(ButtonIdForColour(colour), c.button);
        EXPECT_EQ(IsCaptionColour(colour), c.colour == kHitWhite);
    }
}

// The drawn buttons lie inside the areas that answer for them.
TEST_F(HitMapTest, EverySectorButtonsRectangleLiesInItsOwnArea) {
    const SkinButtons buttons = InitialButtons();
    for (const SkinButtonId id :
         {SkinButtonId::Play, SkinButtonId::Stop, SkinButtonId::Pause, SkinButtonId::Open}) {
        const SkinRect& r = buttons[id].rect;
        // Right and bottom are exclusive, as in the other loops over a SkinRect. The first wrong
        // pixel ends the test.
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                ASSERT_EQ(ButtonIdForColour(HitColourAt(map, x, y)), id)
                    << "button " << int(id) << " at (" << x << ", " << y << ")";
            }
        }
    }
    // Menu is checked at the middle of its rectangle only, so nothing is demanded of the
    // rectangle's corners.
    const SkinRect& menu = buttons[SkinButtonId::Menu].rect;
    EXPECT_EQ(ButtonIdForColour(
                  HitColourAt(map, (menu.left + menu.right) / 2, (menu.top + menu.bottom) / 2)),
              SkinButtonId::Menu);
}

// Smoothed edges would blend two colours into one that names no area, so a blended pixel fails
// here.
TEST_F(HitMapTest, HoldsOnlyTheFlatColoursOfTheTable) {
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            ASSERT_NE(Name(HitColourAt(map, x, y)), "other") << "at (" << x << ", " << y << ")";
        }
    }
}

// Red lands in the low byte and blue in the third, the reverse of QRgb: 0x12, 0x34, 0x56 reads as
// 0x00563412. A null image has no pixels, so even (0, 0) is outside it.
TEST(HitColourTest, ReadsBlueIntoTheHighByte) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0x12, 0x34, 0x56));
    image.setPixel(1, 0, qRgb(0, 0, 128));
    EXPECT_EQ(HitColourAt(image, 0, 0), 0x00563412u);
    EXPECT_EQ(HitColourAt(image, 1, 0), kNavy);
    EXPECT_EQ(HitColourAt(QImage(), 0, 0), kNoHitColour);
}

// The match is exact over all 32 bits: a red of 254 instead of 255, or a set bit in the top byte,
// names no button.
TEST(HitColourTest, OnlyTheFiveButtonColoursNameAButton) {
    EXPECT_EQ(ButtonIdForColour(kHitWhite), SkinButtonId::None);
    EXPECT_EQ(ButtonIdForColour(kNoHitColour), SkinButtonId::None);
    EXPECT_EQ(ButtonIdForColour(0x000000FEu), SkinButtonId::None);
    EXPECT_EQ(ButtonIdForColour(0x010000FFu), SkinButtonId::None);
    EXPECT_FALSE(IsCaptionColour(kNoHitColour));
    EXPECT_FALSE(IsCaptionColour(0x00FFFFFEu));
}

} // namespace
} // namespace tunelet
