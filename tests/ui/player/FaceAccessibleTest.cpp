// The face as a screen reader sees it and the keyboard on it, over the real session and
// windows: the interfaces Qt's bridge hands to the accessibility bus. The events it sends need
// the bridge, which the offscreen platform lacks: the e2e tier reads them from the bus.

#include "PlayerFixture.h"
#include "texts/InterfaceTexts.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QFileDialog>
#include <QMenu>
#include <QTest>

namespace tunelet::testing {
namespace {

constexpr int kPlay = 0, kStop = 1, kPause = 2, kOpen = 3, kMenu = 4, kGauge = 5;

class FaceAccessibility : public PlayerTest {
protected:
    QAccessibleInterface& faceInterface() const {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&window().face());
        EXPECT_NE(face, nullptr);
        return *face;
    }
    QAccessibleInterface& part(int index) const { return *faceInterface().child(index); }
    QStringList buttonNames() const {
        QStringList names;
        for (int index = kPlay; index <= kMenu; ++index) {
            EXPECT_EQ(part(index).role(), QAccessible::Button);
            names << part(index).text(QAccessible::Name);
        }
        return names;
    }
    // What a screen reader's press does: the action, then the event loop that runs it.
    void press(int index) {
        part(index).actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
    }
    bool unavailable(int index) const { return part(index).state().disabled; }
};

TEST_F(FaceAccessibility, TheFaceIsAPanelOfFiveNamedButtonsAndAProgressBar) {
    start({track(QStringLiteral("song.mid"), 768 * 2 * 60)});
    QAccessibleInterface& face = faceInterface();
    EXPECT_EQ(face.role(), QAccessible::Pane);
    EXPECT_EQ(face.text(QAccessible::Name), QStringLiteral("Tunelet"));
    EXPECT_EQ(face.text(QAccessible::Description), QStringLiteral("song.mid"));
    ASSERT_EQ(face.childCount(), 6);
    for (int index = 0; index < face.childCount(); ++index) {
        EXPECT_EQ(face.indexOfChild(&part(index)), index);
        EXPECT_EQ(part(index).parent(), &face);
    }
    EXPECT_EQ(buttonNames(),
              (QStringList{QStringLiteral("Воспроизвести"), QStringLiteral("Остановить"),
                           QStringLiteral("Пауза"), QStringLiteral("Открыть файл..."),
                           QStringLiteral("Меню")}));
    const QRect stop = part(kStop).rect();
    EXPECT_EQ(face.childAt(stop.center().x(), stop.center().y()), &part(kStop));

    session().switchLanguage();
    EXPECT_EQ(buttonNames(),
              (QStringList{QStringLiteral("Play"), QStringLiteral("Stop"), QStringLiteral("Pause"),
                           QStringLiteral("Open file..."), QStringLiteral("Menu")}));

    // The gauges read what they show, and say it in the language's words at each tick.
    play(768 * 2 * 30);
    session().statusTick();
    QAccessibleInterface& gauge = part(kGauge);
    EXPECT_EQ(gauge.role(), QAccessible::ProgressBar);
    ASSERT_GT(window().face().gaugeLevel(), 0);
    EXPECT_EQ(gauge.valueInterface()->currentValue().toInt(), window().face().gaugeLevel());
    EXPECT_EQ(gauge.valueInterface()->maximumValue().toInt(), 100);
    EXPECT_TRUE(gauge.text(QAccessible::Name).contains(QStringLiteral(" of ")))
        << gauge.text(QAccessible::Name).toStdString();
}

// Each press is a click: it does what the button does, and nothing while the button is greyed.
TEST_F(FaceAccessibility, PressActionsDriveTheTransportAndGreyedButtonsTakeNone) {
    start({track(QStringLiteral("song.mid"))});
    ASSERT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_TRUE(unavailable(kPlay));
    EXPECT_FALSE(unavailable(kPause));

    press(kPause);
    EXPECT_EQ(session().state(), PlaybackState::Paused);
    EXPECT_FALSE(unavailable(kPlay));
    EXPECT_TRUE(unavailable(kStop));

    press(kStop);
    EXPECT_EQ(session().state(), PlaybackState::Paused) << "Stop is greyed while paused";

    press(kPlay);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    press(kStop);
    EXPECT_EQ(session().state(), PlaybackState::Stopped);
}

// While a modal window is up no click reaches the face, and no press does either.
TEST_F(FaceAccessibility, APressUnderTheOpenDialogDoesNothing) {
    start({track(QStringLiteral("song.mid"))});
    bool pressedUnder = false;
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        press(kPause);
        pressedUnder = true;
        dialog->reject();
    });
    press(kOpen);
    ASSERT_TRUE(pressedUnder) << "Open's press opened the dialog";
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

// Tab and Shift+Tab walk the buttons and a screen reader hears each; the mark comes only with
// the keyboard; Return presses what has the focus, as the transport keys press their buttons.
TEST_F(FaceAccessibility, TheKeyboardWalksAndPressesTheButtons) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start();
    playList({a, b});
    FaceWidget& face = window().face();
    face.setFocus();
    const QImage withoutMark = face.grab().toImage();

    QTest::keyClick(&face, Qt::Key_Tab);
    QTest::keyClick(&face, Qt::Key_Tab);
    EXPECT_EQ(face.focusedButton(), SkinButtonId::Stop);
    EXPECT_TRUE(part(kStop).state().focused);
    EXPECT_EQ(faceInterface().focusChild(), &part(kStop));
    EXPECT_NE(face.grab().toImage(), withoutMark) << "the focus mark shows";

    QTest::keyClick(&face, Qt::Key_Return);
    EXPECT_EQ(session().state(), PlaybackState::Stopped);
    QTest::keyClick(&face, Qt::Key_Backtab);
    EXPECT_EQ(face.focusedButton(), SkinButtonId::Play);
    QTest::keyClick(&face, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(session().state(), PlaybackState::Playing);

    QTest::keyClick(&face, Qt::Key_C);
    EXPECT_EQ(session().state(), PlaybackState::Paused);
    QTest::keyClick(&face, Qt::Key_X);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    QTest::keyClick(&face, Qt::Key_B);
    EXPECT_EQ(session().currentIndex(), 1);
    QTest::keyClick(&face, Qt::Key_Z);
    EXPECT_EQ(session().currentIndex(), 0);
    QTest::keyClick(&face, Qt::Key_V);
    EXPECT_EQ(session().state(), PlaybackState::Stopped);
    QTest::keyClick(&face, Qt::Key_V);
    EXPECT_EQ(session().state(), PlaybackState::Stopped) << "V on a greyed Stop";
    QTest::keyClick(&face, Qt::Key_Space);
    EXPECT_EQ(session().state(), PlaybackState::Playing) << "Space still reaches the window";
}

TEST_F(FaceAccessibility, TheMenuKeyAndShiftF10OpenTheMenuAtTheFace) {
    start();
    FaceWidget& face = window().face();
    const QPoint menuButton = face.mapToGlobal(face.buttonRect(SkinButtonId::Menu).center());
    using KeyPress = std::pair<Qt::Key, Qt::KeyboardModifiers>;
    for (const auto& [key, modifiers] :
         {KeyPress{Qt::Key_Menu, Qt::NoModifier}, KeyPress{Qt::Key_F10, Qt::ShiftModifier}}) {
        QPoint shownAt;
        QTimer::singleShot(0, [&] {
            auto* menu = window().findChild<QMenu*>(QStringLiteral("popupMenu"));
            ASSERT_NE(menu, nullptr);
            shownAt = menu->pos();
            menu->close();
        });
        QTest::keyClick(&face, key, modifiers);
        EXPECT_EQ(shownAt, menuButton);
    }
}

} // namespace
} // namespace tunelet::testing
