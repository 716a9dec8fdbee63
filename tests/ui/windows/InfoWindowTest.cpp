/*
 * Checks the small lime-on-black window that stands below the main window: its shape, labels,
 * spoken descriptions, place on the screen and dragging. The fixture holds the texts and a
 * frameless main window at (200, 100), and create() builds an InfoWindow against both. Tests of
 * the window then look up its child widgets by object name through WindowPart and compare them
 * with fixed numbers, while two plain tests call RoundRectRegion and InfoWindowPlace directly.
 * Many expected places rest on two distances: 160 pixels from the main window's top to the info
 * window's top, and the info window's height of 80.
 */
#include "windows/InfoWindow.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/WindowPart.h"
#include "texts/InterfaceTexts.h"
#include "windows/RoundRectRegion.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tunelet {
namespace {

using tunelet::testing::WindowPart;

const QColor kLime(0, 255, 0);

class InfoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.select(kLangRussian);
        // Without a frame, pos() and the geometry of the contents agree, so the places expected
        // below can be reckoned straight from move().
        mainWindow.setWindowFlags(Qt::FramelessWindowHint);
        mainWindow.resize(150, 150);
        mainWindow.move(200, 100);
        mainWindow.show();
    }

    // The window has mainWindow as its parent and is owned by the returned pointer as well. This
    // works because the pointer is a local of the test and dies before the fixture: a QWidget
    // takes itself off its parent's list when destroyed, so mainWindow does not delete it a second
    // time.
    std::unique_ptr<InfoWindow> create(bool shown) {
        return std::make_unique<InfoWindow>(texts, &mainWindow, shown);
    }

    // Later calls such as followLanguage() read the language from this same object, so it must
    // outlive the windows made from it. As the first member it is destroyed last.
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
    const QRegion shape = info->mask();
    // The pixels come in pairs on either side of an edge. For the body, right edge 150 and bottom
    // edge 80 are exclusive and one more is left out, so column 148 and row 78 are the last ones
    // covered.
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
    // The arguments are two corners and then the corner ellipse's width and height. The width is
    // 150 - 0 - 1 = 149 and the height 80 - 10 - 1 = 69.
    EXPECT_EQ(RoundRectRegion(0, 10, 150, 80, 10, 10).boundingRect(), QRect(0, 10, 149, 69));
    // Corners too small to cut give the plain rectangle, still one short each way.
    EXPECT_EQ(RoundRectRegion(2, 3, 12, 13, 1, 1), QRegion(2, 3, 9, 9));
    // The two corners may come in either order: (12, 13) to (2, 3) gives the same 9 x 9 region.
    EXPECT_EQ(RoundRectRegion(12, 13, 2, 3, 1, 1), QRegion(2, 3, 9, 9));
    // Corners wider than the rectangle shrink to it.
    const QRegion clamped = RoundRectRegion(0, 0, 11, 11, 50, 50);
    EXPECT_EQ(clamped.boundingRect(), QRect(0, 0, 10, 10));
    // An ellipse cut down to the 10 x 10 area leaves its corner pixel out but still covers the
    // middle.
    EXPECT_FALSE(clamped.contains(QPoint(0, 0)));
    EXPECT_TRUE(clamped.contains(QPoint(5, 5)));
}

TEST_F(InfoWindowTest, IsAFramelessWindowOfTheFaceWithAFixedClientArea) {
    const auto info = create(false);
    // A parent alone would make it a child drawn inside the main window; the window flag keeps it
    // a top-level one.
    EXPECT_TRUE(info->isWindow());
    EXPECT_EQ(info->parentWidget(), &mainWindow);
    EXPECT_TRUE(info->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Not a utility window, which some desktops hide while another program is active.
    EXPECT_EQ(info->windowType(), Qt::Window);
    EXPECT_EQ(info->size(), QSize(150, 80));
    // Equal minimum and maximum sizes are what keep the user and the layout from resizing it.
    EXPECT_EQ(info->minimumSize(), info->maximumSize());
}

TEST_F(InfoWindowTest, LabelsShowTheirDesignedTextsInLimeOnBlack) {
    const auto info = create(false);
    EXPECT_EQ(WindowPart<QWidget>(*info, "display").geometry(), QRect(11, 21, 128, 48));
    struct Expected {
        QLabel* label;
        QRect place;
        QString text;
        int pixels;
        bool bold;
    };
    // Places are relative to the display area, not to the window. The three rows fill it exactly:
    // 12 + 12 + 24 = 48 pixels high and 128 wide.
    const Expected labels[] = {
        {&WindowPart<QLabel>(*info, "fileName"), QRect(0, 0, 128, 12), QStringLiteral("..."), 9,
         false},
        {&WindowPart<QLabel>(*info, "status"), QRect(0, 12, 128, 12),
         QStringLiteral("Статус: не открыт"), 9, false},
        {&WindowPart<QLabel>(*info, "time"), QRect(0, 24, 128, 24), QStringLiteral("00:00:00"), 21,
         true},
    };
    for (const Expected& e : labels) {
        SCOPED_TRACE(e.text.toStdString());
        EXPECT_EQ(e.label->parentWidget(), &WindowPart<QWidget>(*info, "display"));
        EXPECT_EQ(e.label->geometry(), e.place);
        EXPECT_EQ(e.label->text(), e.text);
        EXPECT_EQ(e.label->alignment(), Qt::AlignCenter);
        EXPECT_EQ(e.label->palette().color(QPalette::WindowText), kLime);
        EXPECT_EQ(e.label->palette().color(QPalette::Window), QColor(Qt::black));
        // QFontInfo tells which font is really used, while QFont would only repeat what was asked
        // for. Hence two families are accepted.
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
    info->showStatus(name, name);
    for (QLabel* label :
         {&WindowPart<QLabel>(*info, "fileName"), &WindowPart<QLabel>(*info, "status"),
          &WindowPart<QLabel>(*info, "time")}) {
        // Read as markup, the text would shrink to "under&.mid [0]".
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(name));
    }
}

TEST_F(InfoWindowTest, TheDisplayDrawsLimeLettersOnBlack) {
    const auto info = create(false);
    WindowPart<QLabel>(*info, "time").setText(QStringLiteral("12:34:56"));
    // grab() paints the window into a picture without its being shown, so this test needs no
    // exposed window.
    const QImage shot = info->grab().toImage();
    int lime = 0;
    int black = 0;
    // The loops run over the display area (11, 21, 128, 48), that is columns 11 to 138 and rows 21
    // to 68. Only exact colours count, so the blended edge pixels of letters fall into neither
    // sum.
    for (int y = 21; y < 69; ++y) {
        for (int x = 11; x < 139; ++x) {
            const QColor colour = shot.pixelColor(x, y);
            lime += colour == kLime;
            black += colour == QColor(Qt::black);
        }
    }
    EXPECT_GT(lime, 100);
    // Black must cover more than half of the area: 128 * 48 / 2 = 3072 pixels.
    EXPECT_GT(black, 128 * 48 / 2);
    EXPECT_EQ(shot.pixelColor(12, 22), QColor(Qt::black));
}

TEST_F(InfoWindowTest, VisibleFromCreationExactlyWhenTheItemIsTicked) {
    const auto hidden = create(false);
    EXPECT_FALSE(hidden->isVisible());

    const auto shown = create(true);
    EXPECT_TRUE(shown->isVisible());
    // The top is 100 + 160 = 260, with the left edges in line.
    EXPECT_EQ(shown->pos(), QPoint(200, 260));
}

TEST_F(InfoWindowTest, EnglishTitleShowsExactlyWhenCreatedInEnglish) {
    texts.select(kLangEnglish);
    // The temporary window lives until the end of the full expression, long enough for the label
    // to be asked. isHidden() is used because isVisible() is false for a child of a window that is
    // not shown.
    EXPECT_FALSE(WindowPart<QLabel>(*create(false), "englishTitle").isHidden());
    texts.select(kLangRussian);
    EXPECT_TRUE(WindowPart<QLabel>(*create(false), "englishTitle").isHidden());
}

// A screen reader reads each line with what it is, in the language of the moment.
TEST_F(InfoWindowTest, EachLineTellsAScreenReaderWhatItIs) {
    const auto info = create(false);
    const auto described = [&info] {
        QStringList lines;
        for (const char* part : {"fileName", "status", "time"}) {
            lines << WindowPart<QLabel>(*info, part).accessibleDescription();
        }
        return lines;
    };
    EXPECT_EQ(described(), (QStringList{QStringLiteral("Файл"), QStringLiteral("Состояние"),
                                        QStringLiteral("Время")}));
    EXPECT_EQ(info->accessibleName(), QStringLiteral("Информация"));
    texts.select(kLangEnglish);
    // Selecting a language does not by itself change the window here; this call makes it read the
    // texts again.
    info->followLanguage();
    EXPECT_EQ(described(), (QStringList{QStringLiteral("File"), QStringLiteral("State"),
                                        QStringLiteral("Time")}));
    EXPECT_EQ(info->accessibleName(), QStringLiteral("Information"));
}

TEST_F(InfoWindowTest, EachShowPlacesItBelowWhereTheMainWindowIsNow) {
    const auto info = create(false);
    info->show();
    EXPECT_EQ(info->pos(), QPoint(200, 260));

    info->hide();
    mainWindow.move(40, 30);
    info->show();
    // Worked out at show(), from the new top: 30 + 160 = 190.
    EXPECT_EQ(info->pos(), QPoint(40, 190));

    // It does not follow the main window while shown.
    mainWindow.move(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(info->pos(), QPoint(40, 190));
}

TEST(InfoWindowPlace, BelowTheFaceElseAboveItAndAlwaysWhole) {
    const QRect screen(0, 0, 1280, 800);
    const QSize info(150, 80);
    struct Case {
        const char* name;
        QPoint face;
        QPoint expected;
    };
    // A face at top 560 just fits: 560 + 160 + 80 = 800. At 561 the foot would be at 801, so the
    // window goes above, at 561 - 80 = 481. Sideways it is pushed in, as 1280 - 150 = 1130. For
    // the face at -400 neither place is on the screen, and the result is held at the corner (0,
    // 0).
    const Case cases[] = {
        {"room below", {200, 100}, {200, 260}},
        {"just fits below", {200, 800 - 240}, {200, 720}},
        // Pulled up to the foot it would lie over the face's lower part.
        {"one pixel short: above the face", {200, 800 - 239}, {200, 481}},
        {"face at the very foot", {40, 700}, {40, 620}},
        {"off the right edge", {1200, 100}, {1130, 260}},
        {"face above the top", {-50, -400}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InfoWindowPlace(QRect(c.face, QSize(150, 151)), info, screen), c.expected);
    }
    EXPECT_EQ(InfoWindowPlace(QRect(10, 700, 150, 151), info, QRect()), QPoint(10, 860))
        << "no screen known: below, as designed";
}

TEST_F(InfoWindowTest, NearTheScreensFootItShowsAboveTheFace) {
    const QRect available = mainWindow.screen()->availableGeometry();
    const auto info = create(false);
    // bottom() is the last usable row, so below the face just one row would be left for 80 pixels
    // of window. That forces the place above, 80 pixels over the face's top.
    mainWindow.move(40, available.bottom() - 160);
    info->show();
    EXPECT_EQ(info->pos(), QPoint(40, available.bottom() - 160 - 80));
}

TEST_F(InfoWindowTest, ALeftPressAnywhereDragsTheWindow) {
    const auto info = create(true);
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
