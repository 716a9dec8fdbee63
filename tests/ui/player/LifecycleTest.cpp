/*
 * These tests cover the program's start and its end. Each case first puts in place what the start
 * will meet, such as an ini file or an engine told to fail, and only then calls start(). After
 * that it compares the session, the window, the menu items and the recorded message boxes with
 * each other. The cases about closing then read the settings file back from disk, so they check
 * what was really stored and not what the session holds in memory.
 */
#include "PlayerFixture.h"
#include "tests/support/ProgramTitles.h"
#include "tests/support/WindowPart.h"
#include "texts/InterfaceTexts.h"
#include "windows/InfoWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>

namespace tunelet::testing {
namespace {

using Lifecycle = PlayerTest;

// No ini file is written first, so the values checked here are the program's own defaults.
// Language 1 goes with the Russian notice; the next test stores 0 and gets the English one.
TEST_F(Lifecycle, FirstStartWithoutSettings) {
    start();
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    EXPECT_EQ(window().pos(), QPoint(0, 0));
    EXPECT_EQ(window().size(), QSize(150, 151));
    EXPECT_TRUE(window().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(session().texts().languageNumber(), 1);
    // The session and its menu tick are checked together, so a default that reaches only one of
    // them fails.
    EXPECT_TRUE(session().autoRepeat() && window().menuItems().autoRepeat->isChecked());
    EXPECT_FALSE(session().autoPlay() || window().menuItems().autoPlay->isChecked());
    EXPECT_FALSE(info().isVisible());
    EXPECT_EQ(window().windowTitle(), testing::NameAndVersion());
    EXPECT_FALSE(session().currentFile()) << "no file found yet";
    EXPECT_EQ(WindowPart<QLabel>(window(), "loadingNotice").text(),
              QStringLiteral("Идет загрузка файла..."));
    EXPECT_FALSE(session().ticking()) << "nothing wakes at rest";
    for (QAction* item :
         {window().menuItems().play, window().menuItems().stop, window().menuItems().pause}) {
        EXPECT_FALSE(item->isEnabled());
    }
    // Opening a file is the way out of the NoFile state, so this item stays enabled while the
    // three transport items are greyed.
    EXPECT_TRUE(window().menuItems().openFile->isEnabled());
    EXPECT_EQ(window().menuItems().exit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Lifecycle, StoredEnglishGivesTheEnglishLoadingNotice) {
    // The $ marks a hexadecimal number: $20 is read as 32, while the plain 40 stays decimal, so
    // the window is expected at (32, 40).
    writeSettings("[MainWindow]\nLangNumber=0\nLeft=$20\nTop=40\nShowInfo=1\n");
    start();
    EXPECT_EQ(WindowPart<QLabel>(window(), "loadingNotice").text(),
              QStringLiteral("Loading file..."));
    EXPECT_EQ(window().pos(), QPoint(32, 40));
    EXPECT_TRUE(info().isVisible());
    EXPECT_EQ(info().pos(), QPoint(32, 200));
}

// The notice's edge, from outside in: two raised rows (light above, dark below), then two
// lowered ones (dark above, light below), then the black inside.
TEST_F(Lifecycle, TheLoadingNoticeHasAnOuterRaisedAndAnInnerLoweredBevel) {
    start();
    QLabel& shown = WindowPart<QLabel>(window(), "loadingNotice");
    shown.show();
    const QImage notice = shown.grab().toImage();
    ASSERT_EQ(notice.size(), QSize(131, 25));
    const QPalette& colours = shown.palette();
    const QColor light = colours.color(QPalette::Light);
    const QColor dark = colours.color(QPalette::Dark);
    // With equal colours the checks below could not tell a raised edge from a lowered one.
    ASSERT_NE(light, dark);
    // Column 60 is clear of the four-pixel edges at the left (0 to 3) and right (127 to 130), so
    // going down it crosses only the top and bottom edges.
    const int x = 60;
    const int bottom = notice.height() - 1;
    // The height of 25 makes bottom 24: rows 24 and 23 are dark, 22 and 21 light. Row 4 is the
    // first one inside the bevel.
    const std::pair<int, QColor> rows[] = {
        {0, light},         {1, light},          {2, dark},
        {3, dark},          {4, Qt::black},      {bottom, dark},
        {bottom - 1, dark}, {bottom - 2, light}, {bottom - 3, light},
    };
    for (const auto& [y, colour] : rows) {
        EXPECT_EQ(notice.pixel(x, y), colour.rgb()) << "row " << y;
    }
    const int right = notice.width() - 1;
    const std::pair<int, QColor> columns[] = {
        {0, light},    {1, light},        {2, dark},          {3, dark},
        {right, dark}, {right - 1, dark}, {right - 2, light}, {right - 3, light},
    };
    for (const auto& [column, colour] : columns) {
        // Row 12 is the middle of the 25, away from the top and bottom edges.
        EXPECT_EQ(notice.pixel(column, 12), colour.rgb()) << "column " << column;
    }
}

TEST_F(Lifecycle, AnEngineThatCannotBeCreatedShowsOneFatalBoxAndWritesNoSettings) {
    // ShowInfo=1 asks for the info window too, so finding it hidden under the box means something.
    writeSettings("[MainWindow]\nShowInfo=1\n");
    engine.failPerformance = true;
    // Starts as true so that the test also fails if the callback never runs.
    bool windowsUnderTheBox = true;
    // Visibility has to be read while the box is up; a look after start() returns would not tell
    // what stood behind it.
    boxes.whileShown = [this, &windowsUnderTheBox](const ShownBox&) {
        windowsUnderTheBox = window().isVisible() || info().isVisible();
    };
    start();
    EXPECT_FALSE(windowsUnderTheBox) << "the box is all that is seen";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Fatal);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Серьезная ошибка!"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Не могу создать объект DirectMusicPerformance"));
    EXPECT_EQ(boxes.shown[0].detail, QStringLiteral("SoundFont /fake/missing.sf2: не найден"))
        << "the reason in the interface's language";
    EXPECT_TRUE(session().messages().fatalRaised());
    EXPECT_EQ(session().state(), PlaybackState::NotReady);
    EXPECT_FALSE(session().ticking()) << "no status tick without the engine";
    // The close is where settings are otherwise written, so the file is compared whole afterwards:
    // even one added key would show.
    window().close();
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[MainWindow]\nShowInfo=1\n")) << "nothing written";
}

TEST_F(Lifecycle, ExitAndAltF4BothWriteTheSettings) {
    start();
    // Moved away from the default (0, 0), so that the stored 64 and 48 can come only from the
    // window's real position.
    window().move(64, 48);
    window().menuItems().exit->trigger();
    ASSERT_TRUE(QFileInfo::exists(settingsPath()));
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("[MainWindow]"));
    EXPECT_TRUE(written.contains("Left=64"));
    EXPECT_TRUE(written.contains("Top=48"));
    EXPECT_TRUE(written.contains("[PLEditor]"));
    // No key press is sent for Alt+F4. The test checks the two things Qt needs for it: the
    // shortcut on the action and the action being added to the window.
    EXPECT_TRUE(window().menuItems().exit->shortcut() == QKeySequence(Qt::ALT | Qt::Key_F4));
    EXPECT_TRUE(window().actions().contains(window().menuItems().exit))
        << "the shortcut works on the window";
}

TEST_F(Lifecycle, ClosingWhileHiddenKeepsTheLastPosition) {
    start();
    window().move(80, 90);
    // The window is visible after start(), so this call hides it, and the close that follows must
    // still store 80 and 90.
    window().hideOrShow();
    window().close();
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("Left=80"));
    EXPECT_TRUE(written.contains("Top=90"));
}

// The first close that can't write keeps the program for the user to mend the file; a second
// close in a row ends it, so a file that can never be written can't hold the program open.
TEST_F(Lifecycle, ASettingsWriteThatFailsKeepsTheProgramRunningUntilTheNextClose) {
    start();
    // A folder where the file should be: nothing can replace it.
    ASSERT_TRUE(QDir().mkdir(settingsPath()));

    // close() returns false when the window refuses its close event, which is how the program
    // stays open.
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Error);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Tunelet"));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("tunelet.ini")))
        << boxes.shown[0].text.toStdString();

    EXPECT_TRUE(window().close());
    // The list keeps the boxes of both closes, so a count still at 1 means the second added none.
    EXPECT_EQ(boxes.shown.size(), 1u) << "the second close writes nothing and shows nothing";
}

} // namespace
} // namespace tunelet::testing
