/*
 * Tests the tray icon component against a port that records shell calls, so no desktop is needed.
 * The first fixture follows the add, modify and delete calls that property changes, the event loop
 * and destruction lead to. The second feeds mouse messages straight into TrayWndProc and compares
 * the order in which handlers and the menu respond. Posted work runs only where a test calls
 * processEvents or a menu is open, which lets a test look at the state before and after it.
 */
#include "support/TrayIcon.h"

#include "tests/support/QtPrinters.h"
#include "tests/unit/tray/RecordingTrayShellPort.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tunelet {
namespace {

using testing::RecordingTrayShellPort;

// Each call makes an icon with its own cache key, which the tests use to recognise it again.
QIcon SolidIcon(Qt::GlobalColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Gives each test a hidden component in the running state. A test may call makeIcon again for
// another state or after a reset; the port and its recorded calls carry over to the new component.
class TrayIconTest : public ::testing::Test {
protected:
    void makeIcon(ComponentState state = ComponentState::Running) {
        tray = std::make_unique<TTrayIcon>(nullptr, &port, state);
    }

    void SetUp() override { makeIcon(); }

    // Drops the data of the recorded calls, so one comparison checks both their number and their
    // order.
    std::vector<TrayNotify> actions() const {
        std::vector<TrayNotify> result;
        for (const auto& call : port.calls) {
            result.push_back(call.action);
        }
        return result;
    }

    // Declared before the tray, so it is destroyed after it: a component still shown at the end of
    // a test sends its Delete from the destructor, and the port must still exist then.
    RecordingTrayShellPort port;
    std::unique_ptr<TTrayIcon> tray;
};

TEST_F(TrayIconTest, StartsHiddenAndEmptyWithoutAShellCall) {
    EXPECT_FALSE(tray->active());
    EXPECT_FALSE(tray->showDesigning());
    EXPECT_TRUE(tray->icon().isNull());
    EXPECT_TRUE(tray->toolTip().isEmpty());
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(TrayIconTest, ToolTipKeepsItsFirst62Characters) {
    const QString eighty(80, QLatin1Char('x'));
    tray->setToolTip(eighty);
    EXPECT_EQ(tray->toolTip(), eighty.left(62));

    // Letters that run from a to z and start again make a shifted cut visible, which a row of
    // equal letters would hide. 62 is 2 * 26 + 10, so the last letter is "j".
    QString exactly62;
    for (int i = 0; i < 62; ++i) {
        exactly62 += QChar(u'a' + i % 26);
    }
    tray->setToolTip(exactly62);
    EXPECT_EQ(tray->toolTip(), exactly62);

    tray->setActive(true);
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(port.calls[0].data.tip, exactly62);
    // Strictly less: a tip of full length still leaves at least one unit of the field free.
    EXPECT_LT(port.calls[0].data.tip.size(), kTrayTipFieldSize);
}

TEST_F(TrayIconTest, ToolTipCutNeverSplitsACharacter) {
    // 61 letters, then a character of two UTF-16 units that would straddle the cut.
    const QString tip = QString(61, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8E\xB5") +
                        QStringLiteral("tail");
    // The tip's first 63 units are 61 letters and one pair. A plain cut at 62 would keep half of
    // the pair, so the whole character is dropped and 61 units remain.
    tray->setToolTip(tip);
    EXPECT_EQ(tray->toolTip(), QString(61, QLatin1Char('a')));
}

TEST_F(TrayIconTest, ActiveAddsOnceRemovesOnceAndFillsTheRecord) {
    tray->setToolTip(QStringLiteral("Tunelet"));
    tray->setActive(true);
    // Setting the value it already has must not reach the shell; a second Add would show up in the
    // list below.
    tray->setActive(true);
    EXPECT_EQ(actions(), std::vector<TrayNotify>{TrayNotify::Add});
    const TrayIconData& added = port.calls[0].data;
    // The record names the component itself as its window. The numbers below pin the rest of the
    // record, so a change to one of them fails here.
    EXPECT_EQ(added.window, tray.get());
    EXPECT_EQ(added.id, 0u);
    EXPECT_EQ(added.flags, 7u);
    EXPECT_EQ(added.callbackMessage, 1025u);
    EXPECT_EQ(added.tip, QStringLiteral("Tunelet"));

    tray->setActive(false);
    tray->setActive(false);
    EXPECT_EQ(actions(), (std::vector<TrayNotify>{TrayNotify::Add, TrayNotify::Delete}));
    EXPECT_FALSE(tray->active());
}

// What is set while the icon is hidden is only stored. The one Add then carries both the tip and
// the icon, with no Modify after it.
TEST_F(TrayIconTest, WritesWhileInactiveWaitForTheAdd) {
    tray->setToolTip(QStringLiteral("later"));
    tray->setIcon(SolidIcon(Qt::red));
    EXPECT_TRUE(port.calls.empty());

    tray->setActive(true);
    ASSERT_EQ(actions(), std::vector<TrayNotify>{TrayNotify::Add});
    EXPECT_EQ(port.calls[0].data.tip, QStringLiteral("later"));
    // QIcon has no equality operator; copies of one icon share a cache key, so equal keys mean the
    // same image.
    EXPECT_EQ(port.calls[0].data.icon.cacheKey(), tray->icon().cacheKey());
    EXPECT_FALSE(port.calls[0].data.icon.isNull());
}

// While the icon is shown, each write sends its own Modify: call 0 is the Add, call 1 brings the
// new tip and call 2 the new icon.
TEST_F(TrayIconTest, WritesWhileShownModifyAtOnce) {
    tray->setToolTip(QStringLiteral("one"));
    tray->setActive(true);
    tray->setToolTip(QStringLiteral("two"));
    const QIcon image = SolidIcon(Qt::green);
    tray->setIcon(image);
    ASSERT_EQ(actions(),
              (std::vector<TrayNotify>{TrayNotify::Add, TrayNotify::Modify, TrayNotify::Modify}));
    EXPECT_EQ(port.calls[1].data.tip, QStringLiteral("two"));
    EXPECT_EQ(port.calls[2].data.icon.cacheKey(), image.cacheKey());
    EXPECT_EQ(tray->icon().cacheKey(), image.cacheKey());
}

TEST_F(TrayIconTest, AnAddWithoutATipRefreshesTheTipOnceTheLoopRuns) {
    tray->setActive(true);
    tray->setToolTip(QStringLiteral("arrived later"));
    // Two calls are recorded by now, the Add and the Modify from setToolTip. Counting them first
    // separates the posted refresh, which must be the third call and carry the tip as it stands
    // when the loop runs.
    const std::size_t before = port.calls.size();
    QCoreApplication::processEvents();
    ASSERT_EQ(port.calls.size(), before + 1);
    EXPECT_EQ(port.calls.back().action, TrayNotify::Modify);
    EXPECT_EQ(port.calls.back().data.tip, QStringLiteral("arrived later"));
}

// The counterpart of the test above: a tip that is there at the Add needs no refresh, so running
// the loop records nothing more.
TEST_F(TrayIconTest, AnAddWithATipPostsNothing) {
    tray->setToolTip(QStringLiteral("Tunelet"));
    tray->setActive(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(actions(), std::vector<TrayNotify>{TrayNotify::Add});
}

TEST_F(TrayIconTest, TheRefreshIsDroppedWhenTheComponentIsGone) {
    // No tip is set, so this Add leaves a refresh waiting in the event queue. It must not run once
    // the component is destroyed; the Delete comes from the destructor.
    tray->setActive(true);
    tray.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(actions(), (std::vector<TrayNotify>{TrayNotify::Add, TrayNotify::Delete}));
}

TEST_F(TrayIconTest, AFailedShellCallIsIgnored) {
    // The port now answers false to each call. The component still counts itself as active, so the
    // next tip goes out as a Modify and the Add is not tried again.
    port.answer = false;
    tray->setToolTip(QStringLiteral("Tunelet"));
    tray->setActive(true);
    EXPECT_TRUE(tray->active());
    tray->setToolTip(QStringLiteral("again"));
    EXPECT_EQ(actions(), (std::vector<TrayNotify>{TrayNotify::Add, TrayNotify::Modify}));
}

TEST_F(TrayIconTest, ShowDesigningAtRunTimeIsIgnoredEntirely) {
    tray->setShowDesigning(true);
    // Both halves matter: the value is not stored and the shell is not called.
    EXPECT_FALSE(tray->showDesigning());
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(TrayIconTest, InTheDesignerShowDesigningShowsAndActiveOnlyStores) {
    // Replaces the running component from SetUp. That one was never shown, so its destruction
    // records nothing and the call list starts empty.
    makeIcon(ComponentState::Designing);
    tray->setActive(true);
    EXPECT_TRUE(tray->active());
    EXPECT_TRUE(port.calls.empty());

    // In the designer this property drives the shell, and it too acts only on a change: three
    // writes give one Add and one Delete.
    tray->setShowDesigning(true);
    tray->setShowDesigning(true);
    tray->setShowDesigning(false);
    EXPECT_EQ(actions(), (std::vector<TrayNotify>{TrayNotify::Add, TrayNotify::Delete}));
}

TEST_F(TrayIconTest, DestructionRemovesAShownIconOnly) {
    // A hidden icon was never added, so its destructor must not send a Delete. The list checked at
    // the end therefore holds only the second component's calls.
    tray.reset();
    EXPECT_TRUE(port.calls.empty());

    makeIcon();
    tray->setToolTip(QStringLiteral("Tunelet"));
    tray->setActive(true);
    tray.reset();
    EXPECT_EQ(actions(), (std::vector<TrayNotify>{TrayNotify::Add, TrayNotify::Delete}));
}

// Adds click handlers that write to a shared log, so a test can compare the order of events. They
// belong to the component made in SetUp; a test that calls makeIcon would have to set them again.
class TrayMouseTest : public TrayIconTest {
protected:
    void SetUp() override {
        // The base must run first, since it creates the component the handlers are set on.
        TrayIconTest::SetUp();
        tray->OnClick = [this](QObject* sender) {
            EXPECT_EQ(sender, tray.get());
            events.push_back("click");
        };
        tray->OnDblClick = [this](QObject* sender) {
            EXPECT_EQ(sender, tray.get());
            events.push_back("double");
        };
    }

    std::vector<std::string> events;
};

// A click is reported on the release of the left button and a double click on its own message; the
// press gives nothing. The four messages of a real double click thus log "click", "double",
// "click".
TEST_F(TrayMouseTest, ADoubleClickGivesAClickPerReleaseAndOneDoubleClick) {
    for (TrayMouseMessage message :
         {TrayMouseMessage::LeftButtonDown, TrayMouseMessage::LeftButtonUp,
          TrayMouseMessage::LeftButtonDoubleClick, TrayMouseMessage::LeftButtonUp}) {
        tray->TrayWndProc(message);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"click", "double", "click"}));
}

TEST_F(TrayMouseTest, OtherMouseMessagesDoNothing) {
    // Set so that a right press or right double click taken for a release would show up in the
    // log.
    tray->OnRightClick = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        events.push_back("right");
    };
    for (TrayMouseMessage message :
         {TrayMouseMessage::Move, TrayMouseMessage::LeftButtonDown,
          TrayMouseMessage::RightButtonDown, TrayMouseMessage::RightButtonDoubleClick,
          TrayMouseMessage::MiddleButtonUp}) {
        tray->TrayWndProc(message);
    }
    EXPECT_TRUE(events.empty());
}

// Handlers are optional: an empty one has to be skipped, not called. The right click has neither a
// handler nor a menu here.
TEST_F(TrayMouseTest, ClicksWithoutHandlersAreHarmless) {
    tray->OnClick = nullptr;
    tray->OnDblClick = nullptr;
    tray->TrayWndProc(TrayMouseMessage::LeftButtonUp);
    tray->TrayWndProc(TrayMouseMessage::LeftButtonDoubleClick);
    tray->TrayWndProc(TrayMouseMessage::RightButtonUp);
    EXPECT_TRUE(events.empty());
}

TEST_F(TrayMouseTest, RightClickHandlerGetsTheRightButtonNoShiftAndTheCursor) {
    port.cursor = QPoint(321, 45);
    int calls = 0;
    tray->OnRightClick = [&](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                             int x, int y) {
        ++calls;
        EXPECT_EQ(sender, tray.get());
        EXPECT_EQ(button, Qt::RightButton);
        EXPECT_EQ(shift, Qt::NoModifier);
        EXPECT_EQ(QPoint(x, y), QPoint(321, 45));
    };
    tray->TrayWndProc(TrayMouseMessage::RightButtonUp);
    EXPECT_EQ(calls, 1);
    // No PopupMenu is set, so the right click must call the handler without opening a popup.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(TrayMouseTest, RightClickPopsTheMenuAtTheCursorBeforeTheHandler) {
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    QPoint shownAt;
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
        events.push_back("menu");
        // The position is read from a timer because aboutToShow comes before the menu is placed.
        // Closing it there also ends the menu's wait for the user, without which the test would
        // hang.
        QTimer::singleShot(0, &menu, [&] {
            shownAt = menu.pos();
            menu.close();
        });
    });
    tray->PopupMenu = &menu;
    tray->OnRightClick = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        events.push_back("right");
    };
    port.cursor = QPoint(100, 80);
    tray->TrayWndProc(TrayMouseMessage::RightButtonUp);
    EXPECT_EQ(events, (std::vector<std::string>{"menu", "right"}));
    // Nothing here runs the event loop, so the timer must have fired inside TrayWndProc while the
    // menu was open. Otherwise shownAt would still be (0, 0).
    EXPECT_EQ(shownAt, QPoint(100, 80));
}

TEST_F(TrayMouseTest, AMenuDestroyedFirstIsForgotten) {
    auto menu = std::make_unique<QMenu>();
    tray->PopupMenu = menu.get();
    menu.reset();
    // The component does not own the menu. Its pointer turns null when the menu is destroyed, so
    // the right click below finds no menu to open.
    EXPECT_EQ(tray->PopupMenu, nullptr);
    tray->TrayWndProc(TrayMouseMessage::RightButtonUp);
}

} // namespace
} // namespace tunelet
