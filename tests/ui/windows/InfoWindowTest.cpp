/*
 * Checks the small information window that hangs below the main window: its outline, its three
 * labels, where it appears and how it is dragged. The fixture shows a frameless main window of 150
 * by 150 at (200, 100), and the expected positions follow from that place. A test makes its own
 * window through create(), after choosing the language where that matters. The rounded regions
 * that form the outline are also tested by themselves.
 */
#include "windows/InfoWindow.h"

#include "core/LangUnit.h"
#include "tests/support/QtPrinters.h"
#include "windows/RoundRectRegion.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tunelet {
namespace {

// Compared for exact equality, so blended pixels at the edges of letters do not count as lime.
const QColor kLime(0, 255, 0);

class InfoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.select(kLangRussian);
        // Without a frame the main window's position is also that of its contents, which keeps the
        // expected places free of title bar heights.
        mainWindow.setWindowFlags(Qt::FramelessWindowHint);
        mainWindow.resize(150, 150);
        mainWindow.move(200, 100);
        mainWindow.show();
    }

    // The window has both an owner and a Qt parent. The pointer is local to the test and destroyed
    // before the fixture's main window, so the parent no longer lists the child when it deletes
    // its children.
    std::unique_ptr<InfoWindow> create(bool shown) {
        return std::make_unique<InfoWindow>(texts, &mainWindow, shown);
    }

    InterfaceTexts texts;
    QWidget mainWindow;
};

struct ShapePixel {
    int x;
    int y;
    bool inside;
};

TEST_F(InfoWindowTest, ShapeIsTheTabAndBodyAsThePlatformsRoundedRegionsCoverThem) {
    const auto info = create(false);
    // The mask is in window coordinates and holds the tab and the body as one region. The pixels
    // below come mostly in pairs, one just inside the edge and its neighbour just outside, so a
    // shift by a single pixel fails.
    const QRegion shape = info->mask();
    const ShapePixel pixels[] = {
        // body (0, 10, 150, 80) with 10 x 10 corners: the last column and row stay out
        {3, 10, true},
        {2, 10, false},
        {145, 10, true},
        {146, 10, false},
        {0, 13, true},
        {0, 12, false},
        {148, 40, true},
        {149, 40, false},
        {0, 75, true},
        {0, 76, false},
        {3, 78, true},
        {2, 78, false},
        {145, 78, true},
        {146, 78, false},
        {75, 79, false},
        // tab (10, 0, 141, 21) with 20 x 20 corners
        {17, 0, true},
        {16, 0, false},
        {132, 0, true},
        {133, 0, false},
        {11, 5, true},
        {10, 5, false},
        {138, 5, true},
        {139, 5, false},
        {10, 7, true},
        {139, 9, true},
        {140, 9, false},
        {5, 9, false},
        {144, 9, false},
        // the display area lies wholly inside
        {11, 21, true},
        {138, 68, true},
    };
    for (const ShapePixel& pixel : pixels) {
        EXPECT_EQ(shape.contains(QPoint(pixel.x, pixel.y)), pixel.inside)
            << "(" << pixel.x << ", " << pixel.y << ")";
    }
}

TEST(RoundRectRegion, LeavesOutTheLastColumnAndRowLikeThePlatform) {
    // The first four arguments are edges, not a size: the width is 150 - 0 - 1 = 149 and the
    // height 80 - 10 - 1 = 69.
    EXPECT_EQ(RoundRectRegion(0, 10, 150, 80, 10, 10).boundingRect(), QRect(0, 10, 149, 69));
    // Corners too small to cut give the plain rectangle, still one short each way.
    EXPECT_EQ(RoundRectRegion(2, 3, 12, 13, 1, 1), QRegion(2, 3, 9, 9));
    // Edges given in the wrong order are swapped, so this is the same rectangle as above: 12 - 2 -
    // 1 = 9 wide and 13 - 3 - 1 = 9 high.
    EXPECT_EQ(RoundRectRegion(12, 13, 2, 3, 1, 1), QRegion(2, 3, 9, 9));
    // Corners wider than the rectangle shrink to it.
    const QRegion clamped = RoundRectRegion(0, 0, 11, 11, 50, 50);
    EXPECT_EQ(clamped.boundingRect(), QRect(0, 0, 10, 10));
    EXPECT_FALSE(clamped.contains(QPoint(0, 0)));
    EXPECT_TRUE(clamped.contains(QPoint(5, 5)));
}

TEST_F(InfoWindowTest, IsAFramelessToolWindowOfTheFaceWithAFixedClientArea) {
    const auto info = create(false);
    EXPECT_TRUE(info->isWindow());
    EXPECT_EQ(info->parentWidget(), &mainWindow) << "a tool window of the face: no task-bar entry";
    EXPECT_TRUE(info->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(info->windowType(), Qt::Tool);
    EXPECT_EQ(info->size(), QSize(150, 80));
    EXPECT_EQ(info->minimumSize(), info->maximumSize());
}

TEST_F(InfoWindowTest, LabelsShowTheirDesignedTextsInLimeOnBlack) {
    const auto info = create(false);
    EXPECT_EQ(info->display().geometry(), QRect(11, 21, 128, 48));
    struct Expected {
        QLabel* label;
        QRect place;
        QString text;
        int pixels;
        bool bold;
    };
    // The places are relative to the display, not to the window. Heights of 12, 12 and 24 fill its
    // 48 rows with no gap.
    const Expected labels[] = {
        {&info->fileNameLabel(), QRect(0, 0, 128, 12), QStringLiteral("..."), 9, false},
        {&info->statusLabel(), QRect(0, 12, 128, 12), QStringLiteral("Статус: не открыт"), 9,
         false},
        {&info->timeLabel(), QRect(0, 24, 128, 24), QStringLiteral("00:00:00"), 21, true},
    };
    for (const Expected& e : labels) {
        SCOPED_TRACE(e.text.toStdString());
        EXPECT_EQ(e.label->parentWidget(), &info->display());
        EXPECT_EQ(e.label->geometry(), e.place);
        EXPECT_EQ(e.label->text(), e.text);
        EXPECT_EQ(e.label->alignment(), Qt::AlignCenter);
        EXPECT_EQ(e.label->palette().color(QPalette::WindowText), kLime);
        EXPECT_EQ(e.label->palette().color(QPalette::Window), QColor(Qt::black));
        // QFontInfo tells which font was really picked, so a fallback to some other family is
        // noticed. Either of the two families is accepted.
        const QFontInfo font(e.label->font());
        EXPECT_EQ(font.pixelSize(), e.pixels);
        EXPECT_EQ(font.bold(), e.bold);
        EXPECT_TRUE(font.family() == QStringLiteral("Liberation Sans") ||
                    font.family() == QStringLiteral("DejaVu Sans"))
            << font.family().toStdString();
    }
}

TEST_F(InfoWindowTest, AFileNameThatLooksLikeMarkupShowsAsItIs) {
    const auto info = create(false);
    const QString name = QStringLiteral("<u>under&amp;.mid [0]");
    info->showTrack(name);
    // The two texts of showStatus fill the status and time labels, so after both calls all three
    // labels hold the name.
    info->showStatus(name, name);
    for (QLabel* label : {&info->fileNameLabel(), &info->statusLabel(), &info->timeLabel()}) {
        // Read as markup, the text would shrink to "under&.mid [0]".
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(name));
    }
}

TEST_F(InfoWindowTest, TheDisplayDrawsLimeLettersOnBlack) {
    const auto info = create(false);
    info->timeLabel().setText(QStringLiteral("12:34:56"));
    const QImage shot = info->grab().toImage();
    int lime = 0;
    int black = 0;
    // The loops cover exactly the display area, columns 11 to 138 and rows 21 to 68. That is 128 *
    // 48 = 6144 pixels, more than 3072 of which must be black.
    for (int y = 21; y < 69; ++y) {
        for (int x = 11; x < 139; ++x) {
            const QColor colour = shot.pixelColor(x, y);
            lime += colour == kLime;
            black += colour == QColor(Qt::black);
        }
    }
    EXPECT_GT(lime, 100);
    EXPECT_GT(black, 128 * 48 / 2);
    EXPECT_EQ(shot.pixelColor(12, 22), QColor(Qt::black));
}

TEST_F(InfoWindowTest, VisibleFromCreationExactlyWhenTheItemIsTicked) {
    const auto hidden = create(false);
    EXPECT_FALSE(hidden->isVisible());

    const auto shown = create(true);
    EXPECT_TRUE(shown->isVisible());
    // The window keeps the main window's left edge and starts 160 below its top: its height of 150
    // and a gap of 10, so 100 becomes 260.
    EXPECT_EQ(shown->pos(), QPoint(200, 260));
}

TEST_F(InfoWindowTest, EnglishTitleShowsExactlyWhenCreatedInEnglish) {
    texts.select(kLangEnglish);
    // The language must be chosen before create(). isHidden() is asked because isVisible() would
    // be false for any child of a window that is not shown.
    EXPECT_FALSE(create(false)->englishTitle().isHidden());
    texts.select(kLangRussian);
    EXPECT_TRUE(create(false)->englishTitle().isHidden());
}

TEST_F(InfoWindowTest, EachShowPlacesItBelowWhereTheMainWindowIsNow) {
    const auto info = create(false);
    info->show();
    EXPECT_EQ(info->pos(), QPoint(200, 260));

    info->hide();
    mainWindow.move(40, 30);
    info->show();
    EXPECT_EQ(info->pos(), QPoint(40, 190));

    // It does not follow the main window while shown.
    mainWindow.move(500, 400);
    // Lets pending move events arrive first, so that a window which did follow would be caught.
    QCoreApplication::processEvents();
    EXPECT_EQ(info->pos(), QPoint(40, 190));
}

TEST_F(InfoWindowTest, BelowAFaceNearTheScreensFootItMovesUpIntoTheAvailableArea) {
    const QRect available = mainWindow.screen()->availableGeometry();
    // The top at which a window 80 high ends exactly at the foot of the available area. It is
    // built from y and height because QRect::bottom() is one less than their sum.
    const int lowest = available.y() + available.height() - 80;
    const auto info = create(false);
    // The usual place would be 30 pixels below the lowest one that fits, so the window must move
    // up by those 30.
    mainWindow.move(40, lowest - 160 + 30);
    info->show();
    EXPECT_EQ(info->pos(), QPoint(40, lowest));
    info->hide();
    mainWindow.move(40, lowest - 160);
    info->show();
    EXPECT_EQ(info->pos(), QPoint(40, lowest)) << "just fits: the place below";
}

TEST_F(InfoWindowTest, ALeftPressAnywhereDragsTheWindow) {
    const auto info = create(true);
    // Mouse events are sent only once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(info.get()));
    const QPoint start = info->pos();
    // On the time label: the press still goes to the window.
    const QPoint press(64, 50);
    QTest::mousePress(info.get(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(info.get(), press + QPoint(30, 20));
    QTest::mouseRelease(info.get(), Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 20));
    EXPECT_EQ(info->pos(), start + QPoint(30, 20));

    // After the release the pointer no longer carries it.
    QTest::mouseMove(info.get(), press + QPoint(60, 60));
    EXPECT_EQ(info->pos(), start + QPoint(30, 20));
}

} // namespace
} // namespace tunelet
