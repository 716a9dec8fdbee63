#include "PlayerFixture.h"
#include "support/LangUnit.h"
#include "windows/InfoWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

namespace tunelet::testing {
namespace {

using Lifecycle = PlayerTest;

TEST_F(Lifecycle, FirstStartWithoutSettings) {
    start();
    EXPECT_EQ(MidiState, msNoFile);
    EXPECT_EQ(Form1->pos(), QPoint(0, 0));
    EXPECT_EQ(Form1->size(), QSize(150, 151));
    EXPECT_TRUE(Form1->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(LangNumber, 1);
    EXPECT_TRUE(AutoRepeat && Form1->miARepeat->isChecked());
    EXPECT_FALSE(AutoPlay || Form1->miAPlay->isChecked());
    EXPECT_FALSE(IWForm->isVisible());
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Tunelet 2.02"));
    EXPECT_EQ(CurFileName, QStringLiteral("\r"));
    EXPECT_EQ(Form1->Panel1->text(), QStringLiteral("Идет загрузка файла..."));
    EXPECT_TRUE(Form1->Timer1->isActive());
    for (QAction* item : {Form1->miPlay, Form1->miStop, Form1->miPause}) {
        EXPECT_FALSE(item->isEnabled());
    }
    EXPECT_TRUE(Form1->miOpen->isEnabled());
    EXPECT_EQ(Form1->miClose->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Lifecycle, StoredEnglishGivesTheEnglishLoadingNotice) {
    writeSettings("[MainWindow]\nLangNumber=0\nLeft=$20\nTop=40\nShowInfo=1\n");
    start();
    EXPECT_EQ(Form1->Panel1->text(), QStringLiteral("Loading file..."));
    EXPECT_EQ(Form1->pos(), QPoint(32, 40));
    EXPECT_TRUE(IWForm->isVisible());
    EXPECT_EQ(IWForm->pos(), QPoint(32, 200));
}

TEST_F(Lifecycle, AnEngineThatCannotBeCreatedShowsOneFatalBoxAndWritesNoSettings) {
    engine.failPerformance = true;
    start();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Fatal);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Серьезная ошибка!"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Не могу создать объект DirectMusicPerformance"));
    EXPECT_TRUE(FatalErrorRaised());
    EXPECT_EQ(MidiState, msNotReady);
    Form1->close();
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
}

TEST_F(Lifecycle, ExitAndAltF4BothWriteTheSettings) {
    start();
    Form1->move(64, 48);
    Form1->miClose->trigger();
    ASSERT_TRUE(QFileInfo::exists(settingsPath()));
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("[MainWindow]"));
    EXPECT_TRUE(written.contains("Left=64"));
    EXPECT_TRUE(written.contains("Top=48"));
    EXPECT_TRUE(written.contains("[PLEditor]"));
    EXPECT_TRUE(Form1->miClose->shortcut() == QKeySequence(Qt::ALT | Qt::Key_F4));
    EXPECT_TRUE(Form1->actions().contains(Form1->miClose)) << "the shortcut works on the window";
}

TEST_F(Lifecycle, ClosingWhileHiddenKeepsTheLastPosition) {
    start();
    Form1->move(80, 90);
    Form1->miHideShowClick();
    Form1->close();
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("Left=80"));
    EXPECT_TRUE(written.contains("Top=90"));
}

TEST_F(Lifecycle, ASettingsWriteThatFailsShowsTheErrorAndKeepsTheProgramRunning) {
    start();
    // The settings folder is a plain file, so nothing can be written beneath it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.filePath(QStringLiteral("blocked"))));
    QFile blocker(config.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QString shownText;
    AnswerNextDialog<QMessageBox>([&shownText](QMessageBox* box) {
        shownText = box->text();
        box->accept();
    });
    EXPECT_FALSE(Form1->close());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(shownText.contains(QStringLiteral("tunelet.ini"))) << shownText.toStdString();
}

} // namespace
} // namespace tunelet::testing
