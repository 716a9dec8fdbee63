/*
 * Checks the popup menu's captions, ticks and actions, and the ways of opening it from the face
 * and the tray. Captions are brought up to date by updateMenuTexts(), which the tests call
 * themselves before reading them, because most never open the menu. Actions are triggered
 * directly, and the result is compared in the session, the windows and the menu items, which must
 * stay in step. Where the menu does open, a helper counts the openings and closes it again.
 */
#include "PlayerFixture.h"
#include "core/LangUnit.h"
#include "windows/InfoWindow.h"
#include "windows/PlaylistEditor.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace tunelet::testing {
namespace {

using Menu = PlayerTest;

// Separators become "-", so one comparison covers the captions, their order and their grouping.
QStringList captions(const MainWindow& window) {
    QStringList texts;
    for (QAction* item : window.popupMenu().actions()) {
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return texts;
}

// Opens the menu the way the user does and closes it again at once, counting the openings.
int openMenuAndCount(QMenu& menu, const std::function<void()>& open) {
    int openings = 0;
    // The connection lives as long as this object. When the function returns it is cut, so a later
    // opening can't write to the counter, which is gone by then.
    QObject guard;
    QObject::connect(&menu, &QMenu::aboutToShow, &guard, [&openings, &menu] {
        ++openings;
        // aboutToShow comes before the menu is on screen, too early to close it. The zero timer
        // waits for the event loop, which also ends a menu that holds open() until it is closed.
        QTimer::singleShot(0, &menu, &QMenu::close);
    });
    open();
    return openings;
}

TEST_F(Menu, TheFirstPopupInEnglishShowsEveryEnglishCaption) {
    writeSettings("[MainWindow]\nLangNumber=0\n");
    start();
    window().updateMenuTexts();
    EXPECT_EQ(captions(window()),
              (QStringList{"About Tunelet...", "Playlist...", "Information", "-", "Hide", "-",
                           "Switch to Russian (Русский)", "-", "Play", "Stop", "Pause", "-",
                           "Autorepeat", "Autoplay", "-", "Open file...", "Exit"}));
}

TEST_F(Menu, HideShowFollowsTheWindowsActualVisibility) {
    start();
    window().hideOrShow();
    EXPECT_FALSE(window().isVisible());
    window().updateMenuTexts();
    // The start is in Russian; the caption offers to restore while the window is hidden and to
    // minimise while it is shown.
    EXPECT_EQ(window().menuItems().hideShow->text(), QStringLiteral("Восстановить"));
    EXPECT_TRUE(info().isVisible() == window().menuItems().information->isChecked())
        << "hiding the main window leaves the info window alone";

    window().hideOrShow();
    EXPECT_TRUE(window().isVisible());
    window().updateMenuTexts();
    EXPECT_EQ(window().menuItems().hideShow->text(), QStringLiteral("Свернуть"));
}

TEST_F(Menu, TwoLanguageSwitchesReturnEveryCaptionAndBothTitlePictures) {
    start();
    window().updateMenuTexts();
    const QStringList russian = captions(window());
    // Kept from the start so that the state after two switches can be compared with it.
    const bool editorTitle = editor().englishTitle().isHidden();
    const bool infoTitle = info().englishTitle().isHidden();
    ASSERT_TRUE(editorTitle && infoTitle) << "the English titles are hidden in Russian";

    // The notice and both titles are checked before updateMenuTexts() runs, so the switch itself
    // must change them. The captions are read only after that call.
    window().switchLanguage();
    EXPECT_EQ(session().texts().languageNumber(), 0);
    EXPECT_EQ(window().loadingNotice().text(), QStringLiteral("Loading file..."));
    EXPECT_FALSE(editor().englishTitle().isHidden());
    EXPECT_FALSE(info().englishTitle().isHidden());
    window().updateMenuTexts();
    EXPECT_NE(captions(window()), russian);

    window().switchLanguage();
    window().updateMenuTexts();
    EXPECT_EQ(captions(window()), russian);
    EXPECT_EQ(editor().englishTitle().isHidden(), editorTitle);
    EXPECT_EQ(info().englishTitle().isHidden(), infoTitle);
    EXPECT_EQ(window().loadingNotice().text(), QStringLiteral("Идет загрузка файла..."));
}

TEST_F(Menu, AnUnknownLanguageNumberBecomesEnglishAtOneSwitch) {
    writeSettings("[MainWindow]\nLangNumber=2\n");
    start();
    // An unknown number is kept as read, not corrected at the start. The switch then goes 2 to 0,
    // just as it goes 1 to 0, and only 0 leads to 1.
    EXPECT_EQ(session().texts().languageNumber(), 2);
    window().switchLanguage();
    EXPECT_EQ(session().texts().languageNumber(), 0);
    window().updateMenuTexts();
    EXPECT_EQ(window().menuItems().play->text(), QStringLiteral("Play"));
    EXPECT_FALSE(info().englishTitle().isHidden());
}

TEST_F(Menu, TicksAndFlagsStayEqual) {
    start();
    ASSERT_TRUE(session().autoRepeat() && window().menuItems().autoRepeat->isChecked());
    ASSERT_FALSE(session().autoPlay() || window().menuItems().autoPlay->isChecked());
    // Each trigger must flip the flag and the tick together. Autorepeat goes off and on again, so
    // both directions are covered.
    window().menuItems().autoRepeat->trigger();
    EXPECT_FALSE(session().autoRepeat());
    EXPECT_FALSE(window().menuItems().autoRepeat->isChecked());
    window().menuItems().autoRepeat->trigger();
    EXPECT_TRUE(session().autoRepeat());
    EXPECT_TRUE(window().menuItems().autoRepeat->isChecked());
    window().menuItems().autoPlay->trigger();
    EXPECT_TRUE(session().autoPlay());
    EXPECT_TRUE(window().menuItems().autoPlay->isChecked());
}

TEST_F(Menu, InformationTogglesTheInfoWindowBelowTheMainWindow) {
    start();
    ASSERT_FALSE(info().isVisible());
    // Moved before the info window is shown, which takes its place from the main window at that
    // moment: x stays 300, and y is 200 + 160 = 360.
    window().move(300, 200);
    window().menuItems().information->trigger();
    EXPECT_TRUE(info().isVisible());
    EXPECT_EQ(info().pos(), QPoint(300, 360));
    window().menuItems().information->trigger();
    EXPECT_FALSE(info().isVisible());
}

TEST_F(Menu, TheTrayIsIgnoredWhileBusy) {
    start();
    const auto trayMenu = [this] { window().onTrayMenu(QPoint(10, 10)); };
    {
        // The session is busy for as long as this object lives. The block ends it before the same
        // two tray calls are repeated below, where they must work.
        const BusyScope busy = session().holdBusy();
        window().onTrayToggle();
        EXPECT_TRUE(window().isVisible());
        EXPECT_EQ(openMenuAndCount(window().popupMenu(), trayMenu), 0);
    }
    EXPECT_EQ(openMenuAndCount(window().popupMenu(), trayMenu), 1);
    window().onTrayToggle();
    EXPECT_FALSE(window().isVisible());
}

TEST_F(Menu, TheMenuButtonAndTheRightButtonOpenTheMenuOnce) {
    start();
    // The middle of the face, where the left button opens the menu.
    const QPoint menuDisc(75, 75);
    EXPECT_EQ(openMenuAndCount(window().popupMenu(),
                               [&] {
                                   window().pressFace(Qt::LeftButton, menuDisc);
                                   window().releaseFace(Qt::LeftButton, menuDisc);
                               }),
              1);
    // For the right button the release alone opens the menu, and it need not be over the disc.
    EXPECT_EQ(openMenuAndCount(window().popupMenu(),
                               [this] { window().releaseFace(Qt::RightButton, QPoint(75, 40)); }),
              1);
    // The ring near the top edge counts as the window's caption; the point further in, at 40, does
    // not.
    EXPECT_TRUE(window().isCaptionPoint(QPoint(75, 5)));
    EXPECT_FALSE(window().isCaptionPoint(QPoint(75, 40)));
}

} // namespace
} // namespace tunelet::testing
