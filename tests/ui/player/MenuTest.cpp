/*
 * Checks the main window's popup menu: its captions in both languages, the ticks of its items, the
 * windows they open and the ways the menu itself comes up. A test that needs settings writes them
 * before start(), which reads the file while it creates the windows, and then triggers the menu's
 * actions or calls the main window directly. Captions are compared only after updateMenuTexts(),
 * because the items are read without opening the menu. Results come from the widgets, the
 * session's flags or the settings file left by Exit.
 */
#include "PlayerFixture.h"
#include "tests/support/WindowPart.h"
#include "texts/InterfaceTexts.h"
#include "windows/InfoWindow.h"
#include "windows/LyricsWindow.h"
#include "windows/PlaylistEditor.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

namespace tunelet::testing {
namespace {

using Menu = PlayerTest;

// Separators become "-", so comparing two lists also catches a separator that moved or went
// missing.
QStringList captions(const MainWindow& window) {
    QStringList texts;
    for (QAction* item : WindowPart<QMenu>(window, "popupMenu").actions()) {
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return texts;
}

// Opens the menu the way the user does and closes it again at once, counting the openings.
int openMenuAndCount(QMenu& menu, const std::function<void()>& open) {
    int openings = 0;
    QObject guard;
    // The guard is the connection's context: it dies with this function and takes the connection
    // along, so a later opening can not write to the dead counter. aboutToShow comes just before
    // the menu appears, too early to close it, so the zero timer leaves the close to the next turn
    // of the event loop. That also ends an opening that waits in the menu's own loop.
    QObject::connect(&menu, &QMenu::aboutToShow, &guard, [&openings, &menu] {
        ++openings;
        QTimer::singleShot(0, &menu, &QMenu::close);
    });
    open();
    return openings;
}

TEST_F(Menu, TheFirstPopupInEnglishShowsEveryEnglishCaption) {
    // Number 0 is English. Without this setting the program starts in Russian, which the next two
    // tests rely on.
    writeSettings("[MainWindow]\nLangNumber=0\n");
    start();
    window().updateMenuTexts();
    EXPECT_EQ(captions(window()),
              (QStringList{"About Tunelet...", "Playlist...", "Information", "Lyrics", "-", "Hide",
                           "-", "Switch to Russian (Русский)", "-", "Play", "Stop", "Pause", "-",
                           "Autorepeat", "Autoplay", "-", "Open file...", "Exit"}));
}

// The offscreen platform has no tray: Hide minimises, so the window stays within reach.
TEST_F(Menu, WithoutATrayHideMinimisesAndTheCaptionFollowsWhatIsOnScreen) {
    start();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    window().hideOrShow();
    EXPECT_TRUE(window().isMinimized());
    // Qt still counts a minimised window as visible, so the two checks together tell minimising
    // from hide(), after which isVisible() would be false.
    EXPECT_TRUE(window().isVisible()) << "not withdrawn";
    window().updateMenuTexts();
    EXPECT_EQ(window().menuItems().hideShow->text(), QStringLiteral("Восстановить"));
    EXPECT_TRUE(info().isVisible() == window().menuItems().information->isChecked())
        << "hiding the main window leaves the info window alone";

    window().hideOrShow();
    EXPECT_FALSE(window().isMinimized());
    EXPECT_TRUE(window().isVisible());
    window().updateMenuTexts();
    EXPECT_EQ(window().menuItems().hideShow->text(), QStringLiteral("Свернуть"));
}

TEST_F(Menu, TwoLanguageSwitchesReturnEveryCaptionAndBothTitlePictures) {
    start();
    window().updateMenuTexts();
    const QStringList russian = captions(window());
    // isHidden() gives the label's own state. isVisible() would be false for any label while its
    // window is closed, whatever the language.
    const bool editorTitle = WindowPart<QLabel>(editor(), "englishTitle").isHidden();
    const bool infoTitle = WindowPart<QLabel>(info(), "englishTitle").isHidden();
    ASSERT_TRUE(editorTitle && infoTitle) << "the English titles are hidden in Russian";

    window().switchLanguage();
    EXPECT_EQ(session().texts().languageNumber(), 0);
    EXPECT_EQ(WindowPart<QLabel>(window(), "loadingNotice").text(),
              QStringLiteral("Loading file..."));
    EXPECT_FALSE(WindowPart<QLabel>(editor(), "englishTitle").isHidden());
    EXPECT_FALSE(WindowPart<QLabel>(info(), "englishTitle").isHidden());
    window().updateMenuTexts();
    // Without this check, a switch that changed no caption at all would pass the comparison after
    // the second switch.
    EXPECT_NE(captions(window()), russian);

    window().switchLanguage();
    window().updateMenuTexts();
    EXPECT_EQ(captions(window()), russian);
    EXPECT_EQ(WindowPart<QLabel>(editor(), "englishTitle").isHidden(), editorTitle);
    EXPECT_EQ(WindowPart<QLabel>(info(), "englishTitle").isHidden(), infoTitle);
    EXPECT_EQ(WindowPart<QLabel>(window(), "loadingNotice").text(),
              QStringLiteral("Идет загрузка файла..."));
}

TEST_F(Menu, AnUnknownLanguageNumberBecomesEnglishAtOneSwitch) {
    writeSettings("[MainWindow]\nLangNumber=2\n");
    start();
    // The number is kept as read, neither rejected nor clamped. The switch must still land on 0
    // from here; a flip by 1 - n would give -1.
    EXPECT_EQ(session().texts().languageNumber(), 2);
    window().switchLanguage();
    EXPECT_EQ(session().texts().languageNumber(), 0);
    window().updateMenuTexts();
    EXPECT_EQ(window().menuItems().play->text(), QStringLiteral("Play"));
    EXPECT_FALSE(WindowPart<QLabel>(info(), "englishTitle").isHidden());
}

TEST_F(Menu, TicksAndFlagsStayEqual) {
    start();
    ASSERT_TRUE(session().autoRepeat() && window().menuItems().autoRepeat->isChecked());
    ASSERT_FALSE(session().autoPlay() || window().menuItems().autoPlay->isChecked());
    // trigger() acts like a click: it flips the tick of a checkable action and then emits
    // triggered, so the session's flag has to follow. Autorepeat goes on, off, on, and both tick
    // and flag are checked after each step.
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
    window().move(300, 200);
    window().menuItems().information->trigger();
    EXPECT_TRUE(info().isVisible());
    // The info window takes the main window's x and stands 160 pixels lower: 200 + 160 = 360.
    EXPECT_EQ(info().pos(), QPoint(300, 360));
    window().menuItems().information->trigger();
    EXPECT_FALSE(info().isVisible());
}

// The lyrics window's tick and place live in [Lyrics], read back at the next start; a
// Tunelet that never showed it writes no such section.
TEST_F(Menu, LyricsTogglesTheLyricsWindowAndTheCloseKeepsItInItsOwnSection) {
    start();
    LyricsWindow& lyrics = windows->lyricsWindow();
    ASSERT_FALSE(lyrics.isVisible());
    window().menuItems().information->trigger();
    window().menuItems().exit->trigger();
    QFile untouched(settingsPath());
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_FALSE(untouched.readAll().contains("[Lyrics]"));
    // Each start() here is one run of the program, and references into its windows end with it.
    // Without the reset the next start() would build new windows while the old ones still live,
    // since assigning to the pointer destroys the old set only after the new one is made.
    windows.reset();

    start();
    QAction& item = *windows->mainWindow().menuItems().lyrics;
    EXPECT_TRUE(item.isCheckable());
    item.trigger();
    EXPECT_TRUE(windows->lyricsWindow().isVisible());
    windows->lyricsWindow().move(30, 40);
    window().menuItems().exit->trigger();
    EXPECT_EQ(ReadLyricsConfig(settingsPath()), (LyricsWindowConfig{true, QPoint(30, 40)}));
    windows.reset();

    start();
    EXPECT_TRUE(windows->mainWindow().menuItems().lyrics->isChecked());
    EXPECT_TRUE(windows->lyricsWindow().isVisible());
    EXPECT_EQ(windows->lyricsWindow().pos(), QPoint(30, 40));
    windows->mainWindow().menuItems().lyrics->trigger();
    EXPECT_FALSE(windows->lyricsWindow().isVisible());
}

// The window manager's close (Alt+F4) is the item's own: the tick goes, and the next
// "Information" shows the window again.
TEST_F(Menu, ClosingTheInfoWindowItselfTakesTheTickAway) {
    start();
    window().menuItems().information->trigger();
    ASSERT_TRUE(info().isVisible());
    // close() returns true only if the window accepted the close event.
    ASSERT_TRUE(info().close());
    ASSERT_FALSE(info().isVisible());
    EXPECT_FALSE(window().menuItems().information->isChecked());
    EXPECT_FALSE(window().place().showInfo) << "the settings keep it closed";
    window().menuItems().information->trigger();
    EXPECT_TRUE(info().isVisible());
    EXPECT_TRUE(window().menuItems().information->isChecked());
}

TEST_F(Menu, TheTrayIsIgnoredWhileBusy) {
    start();
    const auto* tray = window().findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    auto& menu = WindowPart<QMenu>(window(), "popupMenu");
    EXPECT_EQ(tray->contextMenu(), &menu) << "the tray shows the menu itself";
    {
        // The tray has no context menu while this scope lives. Leaving the braces destroys it, and
        // the menu must be back without a further call.
        const BusyScope busy = session().holdBusy();
        window().onTrayToggle();
        EXPECT_FALSE(window().isMinimized());
        EXPECT_EQ(tray->contextMenu(), nullptr);
    }
    EXPECT_EQ(tray->contextMenu(), &menu) << "offered again once nothing holds the session";
    window().onTrayToggle();
    EXPECT_TRUE(window().isMinimized());
}

TEST_F(Menu, TheMenuButtonAndTheRightButtonOpenTheMenuOnceButNotOnTheRing) {
    start();
    QWidget& face = window().face();
    // Points are in the face's own coordinates. The left click needs the disc, the right one opens
    // the menu at (75, 40) too, but at (75, 5) it is on the ring and the count must stay 0.
    const QPoint menuDisc(75, 75);
    EXPECT_EQ(openMenuAndCount(WindowPart<QMenu>(window(), "popupMenu"),
                               [&] { QTest::mouseClick(&face, Qt::LeftButton, {}, menuDisc); }),
              1);
    EXPECT_EQ(
        openMenuAndCount(WindowPart<QMenu>(window(), "popupMenu"),
                         [&] { QTest::mouseClick(&face, Qt::RightButton, {}, QPoint(75, 40)); }),
        1);
    EXPECT_EQ(
        openMenuAndCount(WindowPart<QMenu>(window(), "popupMenu"),
                         [&] { QTest::mouseClick(&face, Qt::RightButton, {}, QPoint(75, 5)); }),
        0)
        << "the ring is the caption";
}

} // namespace
} // namespace tunelet::testing
