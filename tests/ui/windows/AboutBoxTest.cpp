#include "windows/AboutBox.h"

#include "support/LangUnit.h"
#include "tests/support/QtPrinters.h"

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

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLanguage(kLangRussian);
        box.UrlOpener = [this](const QUrl& url) {
            opened.push_back(url);
            return openerAnswer;
        };
    }

    QWidget mainWindow;
    TForm4 box{&mainWindow};
    std::vector<QUrl> opened;
    bool openerAnswer = true;
};

TEST_F(AboutBoxTest, IsAFixedDialogWithTheDesignedLayout) {
    EXPECT_EQ(box.size(), QSize(241, 186));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(box.Image1->geometry(), QRect(8, 8, 41, 128));
    EXPECT_FALSE(box.Image1->pixmap().isNull());
    EXPECT_EQ(box.StaticText1->geometry(), QRect(56, 8, 177, 89));
    EXPECT_EQ(box.Label1->geometry(), QRect(56, 104, 177, 17));
    EXPECT_EQ(box.Label2->geometry(), QRect(64, 120, 169, 17));
    EXPECT_EQ(box.Bevel1->geometry(), QRect(8, 144, 225, 2));
    EXPECT_EQ(box.Bevel1->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(box.Button1->geometry(), QRect(64, 152, 113, 25));
    EXPECT_EQ(box.Button1->text(), QStringLiteral("OK"));
}

TEST_F(AboutBoxTest, TheLinkShowsTheHomePageAsALink) {
    EXPECT_EQ(box.Label2->text(), QStringLiteral("https://tunelet.example/"));
    EXPECT_EQ(box.Label2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(box.Label2->font().underline());
    EXPECT_EQ(QFontInfo(box.Label2->font()).pixelSize(), 11);
    EXPECT_EQ(box.Label2->palette().color(QPalette::WindowText),
              box.palette().color(QPalette::Link));
    EXPECT_NE(box.Label2->palette().color(QPalette::WindowText),
              box.Label1->palette().color(QPalette::WindowText));
}

TEST_F(AboutBoxTest, EachShowTakesTheTextsOfTheCurrentLanguage) {
    SetLanguage(kLangEnglish);
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Tunelet..."));
    EXPECT_EQ(box.Label1->text(), QStringLiteral("Visit Tunelet Page:"));
    EXPECT_EQ(box.StaticText1->text(), EngTexts()[0]);
    EXPECT_TRUE(box.StaticText1->text().contains(QStringLiteral("Music Player for MIDI-Files.")));
    box.hide();

    SetLanguage(kLangRussian);
    // Nothing changes until the box is shown again.
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Tunelet..."));
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе..."));
    EXPECT_EQ(box.Label1->text(), QStringLiteral("Посетите страничку Tunelet:"));
    EXPECT_EQ(box.StaticText1->text(), RusTexts()[0]);
    EXPECT_EQ(box.Label2->text(), QStringLiteral("https://tunelet.example/"));
    EXPECT_EQ(box.Button1->text(), QStringLiteral("OK"));
}

TEST_F(AboutBoxTest, EveryShowCentresItOnTheDesktop) {
    const QPoint centre = box.screen()->geometry().center();
    box.show();
    EXPECT_LE((box.frameGeometry().center() - centre).manhattanLength(), 1);
    box.hide();
    box.move(0, 0);
    box.show();
    EXPECT_LE((box.frameGeometry().center() - centre).manhattanLength(), 1);
}

TEST_F(AboutBoxTest, EachLinkClickAsksTheOpenerAgainAndTheBoxStaysOpen) {
    box.show();
    openerAnswer = false;
    QTest::mouseClick(box.Label2, Qt::LeftButton);
    QTest::mouseClick(box.Label2, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://tunelet.example/")));
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_TRUE(box.isVisible());

    // A right click or a click on the invitation line opens nothing.
    QTest::mouseClick(box.Label2, Qt::RightButton);
    QTest::mouseClick(box.Label1, Qt::LeftButton);
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(AboutBoxTest, OkEndsTheModalWait) {
    QTimer::singleShot(0, &box, [this] { QTest::mouseClick(box.Button1, Qt::LeftButton); });
    box.exec();
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(opened.empty());
}

TEST_F(AboutBoxTest, TheCloseBoxEndsTheModalWaitToo) {
    QTimer::singleShot(0, &box, [this] { box.close(); });
    box.exec();
    EXPECT_FALSE(box.isVisible());
}

} // namespace
} // namespace tunelet
