#include "PlayerFixture.h"
#include "support/LangUnit.h"
#include "windows/InfoWindow.h"
#include "windows/PlaylistEditor.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace tunelet::testing {
namespace {

using Menu = PlayerTest;

QStringList captions() {
    QStringList texts;
    for (QAction* item : Form1->PopupMenu1->actions()) {
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return texts;
}

// Opens the menu the way the user does and closes it again at once, counting the openings.
int openMenuAndCount(const std::function<void()>& open) {
    int openings = 0;
    QObject guard;
    QObject::connect(Form1->PopupMenu1, &QMenu::aboutToShow, &guard, [&openings] {
        ++openings;
        QTimer::singleShot(0, Form1->PopupMenu1, &QMenu::close);
    });
    open();
    return openings;
}

TEST_F(Menu, TheFirstPopupInEnglishShowsEveryEnglishCaption) {
    writeSettings("[MainWindow]\nLangNumber=0\n");
    start();
    Form1->PopupMenu1Popup();
    EXPECT_EQ(captions(),
              (QStringList{"About Tunelet...", "Playlist...", "Information", "-", "Hide", "-",
                           "Switch to Russian (Русский)", "-", "Play", "Stop", "Pause", "-",
                           "Autorepeat", "Autoplay", "-", "Open file...", "Exit"}));
}

TEST_F(Menu, HideShowFollowsTheWindowsActualVisibility) {
    start();
    Form1->miHideShowClick();
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_FALSE(Form1->WinShown);
    Form1->PopupMenu1Popup();
    EXPECT_EQ(Form1->miHideShow->text(), QStringLiteral("Восстановить"));
    EXPECT_TRUE(IWForm->isVisible() == Form1->miShow->isChecked())
        << "hiding the main window leaves the info window alone";

    Form1->miHideShowClick();
    EXPECT_TRUE(Form1->isVisible());
    Form1->PopupMenu1Popup();
    EXPECT_EQ(Form1->miHideShow->text(), QStringLiteral("Свернуть"));
}

TEST_F(Menu, TwoLanguageSwitchesReturnEveryCaptionAndBothTitlePictures) {
    start();
    Form1->PopupMenu1Popup();
    const QStringList russian = captions();
    const bool editorTitle = PLEditor->PLTitle->isHidden();
    const bool infoTitle = IWForm->IWTitle->isHidden();
    ASSERT_TRUE(editorTitle && infoTitle) << "the English titles are hidden in Russian";

    Form1->miSwitshLangClick();
    EXPECT_EQ(LangNumber, 0);
    EXPECT_EQ(Form1->Panel1->text(), QStringLiteral("Loading file..."));
    EXPECT_FALSE(PLEditor->PLTitle->isHidden());
    EXPECT_FALSE(IWForm->IWTitle->isHidden());
    Form1->PopupMenu1Popup();
    EXPECT_NE(captions(), russian);

    Form1->miSwitshLangClick();
    Form1->PopupMenu1Popup();
    EXPECT_EQ(captions(), russian);
    EXPECT_EQ(PLEditor->PLTitle->isHidden(), editorTitle);
    EXPECT_EQ(IWForm->IWTitle->isHidden(), infoTitle);
    EXPECT_EQ(Form1->Panel1->text(), QStringLiteral("Идет загрузка файла..."));
}

TEST_F(Menu, AnUnknownLanguageNumberBecomesEnglishAtOneSwitch) {
    writeSettings("[MainWindow]\nLangNumber=2\n");
    start();
    EXPECT_EQ(LangNumber, 2);
    Form1->miSwitshLangClick();
    EXPECT_EQ(LangNumber, 0);
    Form1->PopupMenu1Popup();
    EXPECT_EQ(Form1->miPlay->text(), QStringLiteral("Play"));
    EXPECT_FALSE(IWForm->IWTitle->isHidden());
}

TEST_F(Menu, TicksAndFlagsStayEqual) {
    start();
    ASSERT_TRUE(AutoRepeat && Form1->miARepeat->isChecked());
    ASSERT_FALSE(AutoPlay || Form1->miAPlay->isChecked());
    Form1->miARepeat->trigger();
    EXPECT_FALSE(AutoRepeat);
    EXPECT_FALSE(Form1->miARepeat->isChecked());
    Form1->miARepeat->trigger();
    EXPECT_TRUE(AutoRepeat);
    EXPECT_TRUE(Form1->miARepeat->isChecked());
    Form1->miAPlay->trigger();
    EXPECT_TRUE(AutoPlay);
    EXPECT_TRUE(Form1->miAPlay->isChecked());
}

TEST_F(Menu, InformationTogglesTheInfoWindowBelowTheMainWindow) {
    start();
    ASSERT_FALSE(IWForm->isVisible());
    Form1->move(300, 200);
    Form1->miShow->trigger();
    EXPECT_TRUE(IWForm->isVisible());
    EXPECT_EQ(IWForm->pos(), QPoint(300, 360));
    Form1->miShow->trigger();
    EXPECT_FALSE(IWForm->isVisible());
}

TEST_F(Menu, TheTrayIsIgnoredWhileBusy) {
    start();
    Form1->Busy = true;
    Form1->TrayIcon1DblClick();
    EXPECT_TRUE(Form1->WinShown);
    EXPECT_EQ(openMenuAndCount([] { Form1->TrayIcon1RightClick(Qt::RightButton, 10, 10); }), 0);

    Form1->Busy = false;
    EXPECT_EQ(openMenuAndCount([] { Form1->TrayIcon1RightClick(Qt::RightButton, 10, 10); }), 1);
    Form1->TrayIcon1DblClick();
    EXPECT_FALSE(Form1->WinShown);
}

TEST_F(Menu, TheMenuButtonAndTheRightButtonOpenTheMenuOnce) {
    start();
    const QPoint menuDisc(75, 75);
    EXPECT_EQ(openMenuAndCount([&] {
                  Form1->Image1MouseDown(Qt::LeftButton, menuDisc);
                  Form1->Image1MouseUp(Qt::LeftButton, menuDisc);
              }),
              1);
    EXPECT_EQ(openMenuAndCount([] { Form1->Image1MouseUp(Qt::RightButton, QPoint(75, 40)); }), 1);
    EXPECT_TRUE(Form1->IsCaptionPoint(QPoint(75, 5)));
    EXPECT_FALSE(Form1->IsCaptionPoint(QPoint(75, 40)));
}

} // namespace
} // namespace tunelet::testing
