/*
 * Checks the about box's layout, texts, link and ways of closing, with a recording function in
 * place of the real link opener. The fixture builds the box on a shared text table and selects
 * Russian; the box takes its texts from that table at each show, so a language change needs
 * another show to appear. Clicks, keys and the accessibility action on the link all end in the
 * opener, and the tests count the addresses it recorded. The modal tests queue their input before
 * exec(), which blocks until the box closes.
 */
#include "windows/AboutBox.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/WindowPart.h"
#include "texts/InterfaceTexts.h"

#include <QAccessible>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace tunelet {
namespace {

using tunelet::testing::WindowPart;

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.select(kLangRussian);
        // Keeps link clicks inside the test: the address is recorded and the answer is whatever
        // openerAnswer holds at the time of the click, so a test can make opening fail midway.
        box.urlOpener = [this](const QUrl& url) {
            opened.push_back(url);
            return openerAnswer;
        };
    }

    InterfaceTexts texts;
    QWidget mainWindow;
    // Declared after the texts and the parent window because it is built from both; members are
    // destroyed in reverse order, so the box goes before either of them.
    AboutBox box{texts, &mainWindow};
    std::vector<QUrl> opened;
    bool openerAnswer = true;
};

// Nothing of the box is drawn before the first window appears.
TEST_F(AboutBoxTest, ReadsItsBannerWhenFirstShown) {
    const QLabel& banner = WindowPart<QLabel>(box, "banner");
    EXPECT_TRUE(banner.pixmap().isNull());
    box.show();
    // The pixmap's size is compared after division by its pixel ratio, so a banner drawn at double
    // resolution for a dense screen still matches the label.
    EXPECT_EQ(banner.pixmap().deviceIndependentSize().toSize(), banner.size());
}

TEST_F(AboutBoxTest, IsAFixedDialogWithTheDesignedLayout) {
    EXPECT_EQ(box.size(), QSize(241, 186));
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowTitleHint));
    // The box has not been shown yet, so this is the caption it was built with; the one taken from
    // the texts at a show ends in three dots.
    EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(WindowPart<QLabel>(box, "banner").geometry(), QRect(8, 8, 41, 128));
    EXPECT_EQ(WindowPart<QLabel>(box, "aboutText").geometry(), QRect(56, 8, 177, 89));
    EXPECT_EQ(WindowPart<QLabel>(box, "homePagePrompt").geometry(), QRect(56, 104, 177, 17));
    EXPECT_EQ(WindowPart<QLabel>(box, "homePageLink").geometry(), QRect(64, 120, 169, 17));
    // The parts share a margin of 8: this line ends at 8 + 225 = 233, as do the text (56 + 177)
    // and the link (64 + 169), in a box 241 wide. The button has 64 free on both sides.
    EXPECT_EQ(WindowPart<QFrame>(box, "separator").geometry(), QRect(8, 144, 225, 2));
    EXPECT_EQ(WindowPart<QFrame>(box, "separator").frameShadow(), QFrame::Sunken);
    EXPECT_EQ(WindowPart<QPushButton>(box, "okButton").geometry(), QRect(64, 152, 113, 25));
    EXPECT_EQ(WindowPart<QPushButton>(box, "okButton").text(), QStringLiteral("OK"));
}

TEST_F(AboutBoxTest, TheLinkShowsTheHomePageAsALink) {
    EXPECT_EQ(WindowPart<QLabel>(box, "homePageLink").text(),
              QStringLiteral("https://tunelet.example/"));
    EXPECT_EQ(WindowPart<QLabel>(box, "homePageLink").cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(WindowPart<QLabel>(box, "homePageLink").font().underline());
    EXPECT_EQ(QFontInfo(WindowPart<QLabel>(box, "homePageLink").font()).pixelSize(), 11);
    EXPECT_EQ(WindowPart<QLabel>(box, "homePageLink").palette().color(QPalette::WindowText),
              box.palette().color(QPalette::Link));
    // Matching the palette's link colour proves little if that equals the ordinary text colour, so
    // the link must also differ from the prompt above it.
    EXPECT_NE(WindowPart<QLabel>(box, "homePageLink").palette().color(QPalette::WindowText),
              WindowPart<QLabel>(box, "homePagePrompt").palette().color(QPalette::WindowText));
}

TEST_F(AboutBoxTest, EachShowTakesTheTextsOfTheCurrentLanguage) {
    texts.select(kLangEnglish);
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Tunelet..."));
    EXPECT_EQ(WindowPart<QLabel>(box, "homePagePrompt").text(),
              QStringLiteral("Visit Tunelet Page:"));
    EXPECT_EQ(WindowPart<QLabel>(box, "aboutText").text(),
              EngTexts()[std::size_t(Text::AboutText)]);
    // The comparison above would also pass if the table held the wrong text, so a known phrase is
    // looked for as well.
    EXPECT_TRUE(WindowPart<QLabel>(box, "aboutText")
                    .text()
                    .contains(QStringLiteral("Music Player for MIDI-Files.")));
    box.hide();

    texts.select(kLangRussian);
    // Nothing changes until the box is shown again.
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Tunelet..."));
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе..."));
    EXPECT_EQ(WindowPart<QLabel>(box, "homePagePrompt").text(),
              QStringLiteral("Посетите страничку Tunelet:"));
    EXPECT_EQ(WindowPart<QLabel>(box, "aboutText").text(),
              RusTexts()[std::size_t(Text::AboutText)]);
    EXPECT_EQ(WindowPart<QLabel>(box, "homePageLink").text(),
              QStringLiteral("https://tunelet.example/"));
    EXPECT_EQ(WindowPart<QPushButton>(box, "okButton").text(), QStringLiteral("OK"));
}

TEST_F(AboutBoxTest, EveryShowCentresItOnTheDesktop) {
    const QPoint centre = box.screen()->geometry().center();
    box.show();
    // The frame is measured, title bar included, against the whole screen. One pixel of slack
    // covers the rounding of centres to whole pixels.
    EXPECT_LE((box.frameGeometry().center() - centre).manhattanLength(), 1);
    box.hide();
    // Moved to the corner so that the second show has to centre the box again; left in place, it
    // would pass without doing so.
    box.move(0, 0);
    box.show();
    EXPECT_LE((box.frameGeometry().center() - centre).manhattanLength(), 1);
}

TEST_F(AboutBoxTest, EachLinkClickAsksTheOpenerAgainAndTheBoxStaysOpen) {
    box.show();
    // With the opener reporting failure, the box must still stay open and the second click must
    // still ask again.
    openerAnswer = false;
    QTest::mouseClick(&WindowPart<QLabel>(box, "homePageLink"), Qt::LeftButton);
    QTest::mouseClick(&WindowPart<QLabel>(box, "homePageLink"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://tunelet.example/")));
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_TRUE(box.isVisible());

    // A right click or a click on the invitation line opens nothing.
    QTest::mouseClick(&WindowPart<QLabel>(box, "homePageLink"), Qt::RightButton);
    QTest::mouseClick(&WindowPart<QLabel>(box, "homePagePrompt"), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 2u);
}

// From the keyboard: Tab goes from OK to the link, and Return or Space follows it without
// closing the box; a screen reader sees a link with the press action.
TEST_F(AboutBoxTest, TheLinkIsReachedFromTheKeyboardAndByAScreenReader) {
    box.show();
    box.activateWindow();
    // Focus is settled only once the window is active, so the checks of the focused part and the
    // Tab press wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QLabel& link = WindowPart<QLabel>(box, "homePageLink");
    QPushButton& ok = WindowPart<QPushButton>(box, "okButton");
    ASSERT_EQ(box.focusWidget(), &ok) << "Return ends the box at first";
    QTest::keyClick(&ok, Qt::Key_Tab);
    ASSERT_EQ(box.focusWidget(), &link);
    QTest::keyClick(&link, Qt::Key_Return);
    QTest::keyClick(&link, Qt::Key_Space);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(box.isVisible());

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&link);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Link);
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("https://tunelet.example/"));
    ASSERT_NE(spoken->actionInterface(), nullptr);
    spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Lets pending events run before the count, in case the press reaches the link through the
    // event loop. Two keys and this press make three.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(AboutBoxTest, OkEndsTheModalWait) {
    // Queued before exec() because that call does not return while the box is open; the timer
    // fires inside its event loop. Without a click that ends the box, the test would hang.
    QTimer::singleShot(0, &box, [this] {
        QTest::mouseClick(&WindowPart<QPushButton>(box, "okButton"), Qt::LeftButton);
    });
    box.exec();
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(opened.empty());
}

TEST_F(AboutBoxTest, EscapeDoesNotCloseIt) {
    bool openAfterEscape = false;
    QTimer::singleShot(0, &box, [this, &openAfterEscape] {
        QTest::keyClick(&box, Qt::Key_Escape);
        // Noted between Escape and the OK click, since the box is closed after exec() in either
        // case and could no longer tell whether Escape had done it.
        openAfterEscape = box.isVisible();
        WindowPart<QPushButton>(box, "okButton").click();
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_TRUE(openAfterEscape);
}

TEST_F(AboutBoxTest, TheCloseBoxEndsTheModalWaitToo) {
    // close() stands for the title bar's button; exec() must return from it just as it does after
    // OK.
    QTimer::singleShot(0, &box, [this] { box.close(); });
    box.exec();
    EXPECT_FALSE(box.isVisible());
}

} // namespace
} // namespace tunelet
