/*
 * Checks how a saved window position is corrected against the known screens. One test covers the
 * choice of screen and the cases where nothing moves, the other the fitting of a rectangle into a
 * single area.
 */
#include "widgets/WindowPlacement.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tunelet {
namespace {

// Width and height differ by one, so mixing them up gives a wrong corner.
const QSize kFace(150, 151);

TEST(BroughtOntoScreens, AWindowOffEveryScreenComesWhollyIntoTheNearestOne) {
    // A laptop's panel, and a monitor to its right whose top is 100 pixels lower.
    const QList<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 100, 1920, 1080)};
    struct Case {
        const char* name;
        QPoint saved;
        QPoint expected;
    };
    // The monitor ends at x 1280 + 1920 = 3200 and y 100 + 1080 = 1180, so the far window lands at
    // (3050, 1029).
    const Case cases[] = {
        {"on the first screen", {100, 80}, {100, 80}},
        {"partly off the edge stays: some of it shows", {1200, 700}, {1200, 700}},
        {"straddling both", {1200, 300}, {1200, 300}},
        {"far below and right of everything", {5000, 3000}, {3200 - 150, 1180 - 151}},
        {"left of the first", {-4000, 200}, {0, 200}},
        {"above the monitor, nearer to it", {2000, -500}, {2000, 100}},
        {"above the panel", {300, -1000}, {300, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BroughtOntoScreens(QRect(c.saved, kFace), screens), c.expected);
    }
    EXPECT_EQ(BroughtOntoScreens(QRect(QPoint(5000, 3000), kFace), {}), QPoint(5000, 3000))
        << "no screen known: left where it was";
}

TEST(WhollyInside, AWindowLargerThanTheAreaKeepsItsCornerInside) {
    // Too big on both axes, so the top left corner wins; the smaller one moves back to 100 - 20 =
    // 80.
    EXPECT_EQ(WhollyInside(QRect(-20, -20, 300, 300), QRect(0, 0, 200, 100)), QPoint(0, 0));
    EXPECT_EQ(WhollyInside(QRect(90, 90, 20, 20), QRect(0, 0, 100, 100)), QPoint(80, 80));
}

} // namespace
} // namespace tunelet
