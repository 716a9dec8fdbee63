/*
 * Drives a TrayIcon through its setters and activate, and compares what it keeps with what reaches
 * the QSystemTrayIcon among its children. Pictures and tooltips are held by the TrayIcon while it
 * is inactive and passed on when it is shown. Activations given to activate carry their own times,
 * so pairs of clicks are decided by those numbers and no test has to wait, while a QSignalSpy
 * counts toggleRequested. The kind of host is fixed in the constructor, and the same presses give
 * different counts for the two kinds.
 */
#include "desktop/TrayIcon.h"

#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace tunelet {
namespace {

using std::chrono::milliseconds;

// Each call makes a new icon with a cache key of its own, so a test that compares keys has to keep
// the icon it set.
QIcon SolidIcon(Qt::GlobalColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The host kind is given up front, so the desktop icon already exists when SetUp looks for it. The
// tray owns that icon as a child, and the pointer is good for as long as the tray lives.
class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = tray.findChild<QSystemTrayIcon*>();
        ASSERT_NE(desktop, nullptr);
    }

    TrayIcon tray{TrayHost::Embedded, nullptr};
    // The icon as the desktop's tray gets it.
    QSystemTrayIcon* desktop = nullptr;
};

TEST_F(TrayIconTest, StartsInactiveEmptyAndOutOfTheTray) {
    EXPECT_FALSE(tray.active());
    EXPECT_TRUE(tray.icon().isNull());
    EXPECT_TRUE(tray.toolTip().isEmpty());
    EXPECT_FALSE(desktop->isVisible());
}

// The cut applies both to a text stored while inactive and to one written while shown: 80
// characters become 62, and a text of exactly 62 passes unchanged.
TEST_F(TrayIconTest, ToolTipKeepsItsFirst62Characters) {
    const QString eighty(80, QLatin1Char('x'));
    tray.setToolTip(eighty);
    EXPECT_EQ(tray.toolTip(), eighty.left(62));

    QString exactly62;
    for (int i = 0; i < 62; ++i) {
        // The letters run from a to z and start over, so the last one, at 61, is 'j' (61 % 26 =
        // 9). A dropped or shifted character would show, which a row of equal letters would hide.
        exactly62 += QChar(u'a' + i % 26);
    }
    tray.setToolTip(exactly62);
    EXPECT_EQ(tray.toolTip(), exactly62);

    tray.setIcon(SolidIcon(Qt::blue));
    tray.setActive(true);
    EXPECT_EQ(desktop->toolTip(), exactly62);
    tray.setToolTip(eighty);
    EXPECT_EQ(desktop->toolTip(), eighty.left(62));
}

TEST_F(TrayIconTest, ToolTipCutNeverSplitsACharacter) {
    // 61 letters, then a character of two UTF-16 units that would straddle the cut.
    const QString tip = QString(61, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8E\xB5") +
                        QStringLiteral("tail");
    // The text has 61 + 2 + 4 = 67 units. A cut at 62 would keep the first half of the surrogate
    // pair, so the whole character goes and 61 units are left.
    tray.setToolTip(tip);
    EXPECT_EQ(tray.toolTip(), QString(61, QLatin1Char('a')));
}

TEST_F(TrayIconTest, ActiveTwiceShowsOneIconThatOneInactiveRemoves) {
    tray.setIcon(SolidIcon(Qt::blue));
    tray.setToolTip(QStringLiteral("Tunelet"));
    tray.setActive(true);
    tray.setActive(true);
    EXPECT_TRUE(desktop->isVisible());
    EXPECT_EQ(desktop->toolTip(), QStringLiteral("Tunelet"));

    // Showing twice is not counted: one removal takes the icon away.
    tray.setActive(false);
    EXPECT_FALSE(tray.active());
    EXPECT_FALSE(desktop->isVisible());
    // Removing an icon that is already gone changes nothing, and the next setActive(true) must
    // still show it.
    tray.setActive(false);
    EXPECT_FALSE(desktop->isVisible());

    tray.setActive(true);
    EXPECT_TRUE(desktop->isVisible());
}

TEST_F(TrayIconTest, WritesWhileInactiveWaitForTheIconToBeShown) {
    tray.setToolTip(QStringLiteral("later"));
    const QIcon image = SolidIcon(Qt::red);
    tray.setIcon(image);
    EXPECT_TRUE(desktop->toolTip().isEmpty());
    EXPECT_TRUE(desktop->icon().isNull());
    // Copies of a QIcon share its cache key, so equal keys prove that the same picture is held
    // without comparing pixels.
    EXPECT_EQ(tray.icon().cacheKey(), image.cacheKey());

    tray.setActive(true);
    EXPECT_TRUE(desktop->isVisible());
    EXPECT_EQ(desktop->toolTip(), QStringLiteral("later"));
    EXPECT_EQ(desktop->icon().cacheKey(), image.cacheKey());

    tray.setActive(false);
    tray.setToolTip(QStringLiteral("hidden"));
    // The hidden desktop icon keeps the last text it was shown with; the new one stays in the
    // TrayIcon.
    EXPECT_EQ(desktop->toolTip(), QStringLiteral("later"));
}

TEST_F(TrayIconTest, WritesWhileShownUpdateTheTrayAtOnce) {
    tray.setIcon(SolidIcon(Qt::red));
    tray.setToolTip(QStringLiteral("one"));
    tray.setActive(true);

    tray.setToolTip(QStringLiteral("two"));
    EXPECT_EQ(desktop->toolTip(), QStringLiteral("two"));
    const QIcon image = SolidIcon(Qt::green);
    tray.setIcon(image);
    EXPECT_EQ(desktop->icon().cacheKey(), image.cacheKey());
    EXPECT_TRUE(desktop->isVisible());
}

// Being active and being visible are separate: without a picture the tray remembers that it is
// active, and the first setIcon makes the icon appear with no second setActive.
TEST_F(TrayIconTest, AnIconShownWithoutAPictureAppearsWithItsFirstPicture) {
    tray.setToolTip(QStringLiteral("Tunelet"));
    tray.setActive(true);
    EXPECT_FALSE(desktop->isVisible());
    tray.setIcon(SolidIcon(Qt::blue));
    EXPECT_TRUE(desktop->isVisible());
}

using Activation = std::pair<QSystemTrayIcon::ActivationReason, milliseconds>;

// The picture is needed here, since an active tray without one stays invisible.
void ShowInTray(TrayIcon& tray) {
    tray.setIcon(SolidIcon(Qt::blue));
    tray.setToolTip(QStringLiteral("Tunelet"));
    tray.setActive(true);
}

void Activate(TrayIcon& tray, const std::vector<Activation>& activations) {
    for (const auto& [reason, at] : activations) {
        tray.activate(reason, at);
    }
}

// An embedded tray has to find double clicks by itself, from the time between two triggers, and
// toggles once for each pair. On a status-notifier host each trigger is a request of its own, so
// that count equals the number of triggers.
TEST(TrayDoubleClick, EmbeddedTriggersPairIntoDoubleClicksAndAHostsActivationsToggleEach) {
    struct Case {
        const char* name;
        std::vector<Activation> activations;
        int embeddedToggles;
        int statusNotifierToggles;
    };
    // The interval comes from the running application, so the boundary cases follow its setting: a
    // gap of exactly the interval still pairs, and one millisecond more does not.
    const milliseconds interval{QApplication::doubleClickInterval()};
    const milliseconds start{10'000};
    const auto trigger = QSystemTrayIcon::Trigger;
    // In the last case the triggers at 10'000 and 10'050 ms make one pair and those at 10'100 and
    // 10'150 another, so an embedded tray toggles twice and a host four times.
    const Case cases[] = {
        {"one trigger", {{trigger, start}}, 0, 1},
        {"two within the interval", {{trigger, start}, {trigger, start + interval / 2}}, 1, 2},
        {"two exactly the interval apart", {{trigger, start}, {trigger, start + interval}}, 1, 2},
        {"two further apart",
         {{trigger, start}, {trigger, start + interval + milliseconds(1)}},
         0,
         2},
        // A third quick trigger starts a new pair rather than making a second double click.
        {"three quick",
         {{trigger, start}, {trigger, start + interval}, {trigger, start + interval * 3 / 2}},
         1,
         3},
        {"four quick",
         {{trigger, start},
          {trigger, start + milliseconds(50)},
          {trigger, start + milliseconds(100)},
          {trigger, start + milliseconds(150)}},
         2,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [host, expected] :
             {std::pair{TrayHost::Embedded, c.embeddedToggles},
              std::pair{TrayHost::StatusNotifier, c.statusNotifierToggles}}) {
            // Each case and host gets a fresh tray, so no trigger left unpaired by an earlier run
            // can join a pair in this one.
            TrayIcon tray(host, nullptr);
            ShowInTray(tray);
            QSignalSpy toggles(&tray, &TrayIcon::toggleRequested);
            Activate(tray, c.activations);
            EXPECT_EQ(toggles.count(), expected)
                << (host == TrayHost::Embedded ? "embedded" : "status notifier");
        }
    }
}

// The base's SetUp has to run first, and the spy is built after the base's tray, so it is
// listening before the first activation.
class TrayActivationTest : public TrayIconTest {
protected:
    void SetUp() override {
        TrayIconTest::SetUp();
        ShowInTray(tray);
    }

    void activate(const std::vector<Activation>& activations) { Activate(tray, activations); }

    const milliseconds start{10'000};
    QSignalSpy toggles{&tray, &TrayIcon::toggleRequested};
};

// One reported double click stops the tray from pairing triggers itself. Those at 20'000 and
// 20'050 ms would otherwise make a pair and raise the count to 2.
TEST_F(TrayActivationTest, ATrayThatReportsDoubleClicksIsTakenAtItsWord) {
    // An embedded tray reports the first press, then the double click.
    activate({{QSystemTrayIcon::Trigger, start},
              {QSystemTrayIcon::DoubleClick, start + milliseconds(100)}});
    EXPECT_EQ(toggles.count(), 1);
    // From then on quick single presses are single clicks.
    activate({{QSystemTrayIcon::Trigger, start + milliseconds(10'000)},
              {QSystemTrayIcon::Trigger, start + milliseconds(10'050)}});
    EXPECT_EQ(toggles.count(), 1);
}

TEST_F(TrayActivationTest, TheMenuIsTheTraysToShowWhileOfferedAndAContextOpensNoneItself) {
    QMenu menu;
    tray.setContextMenu(&menu);
    EXPECT_EQ(desktop->contextMenu(), &menu);
    tray.offerMenu(false);
    EXPECT_EQ(desktop->contextMenu(), nullptr);
    // Withdrawals are not counted: after two of them a single offer brings the menu back.
    tray.offerMenu(false);
    tray.offerMenu(true);
    EXPECT_EQ(desktop->contextMenu(), &menu);

    activate({{QSystemTrayIcon::Context, start}});
    EXPECT_EQ(toggles.count(), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(menu.isVisible());
}

// A status-notifier host keeps the menu Qt exported last, so the tray's one menu is emptied
// while withdrawn, and filled with the program's items again when offered.
TEST(TrayHostMenu, AStatusNotifierHostIsOfferedNoItemWhileWithdrawn) {
    TrayIcon tray(TrayHost::StatusNotifier, nullptr);
    const auto* desktop = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(desktop, nullptr);
    QMenu menu;
    menu.addAction(QStringLiteral("Play"));
    menu.addAction(QStringLiteral("Exit"));
    tray.setContextMenu(&menu);
    QMenu* given = desktop->contextMenu();
    ASSERT_NE(given, nullptr);
    // The lists hold pointers, so equality means that both menus show the same QAction objects,
    // not copies with equal texts.
    EXPECT_EQ(given->actions(), menu.actions());
    tray.offerMenu(false);
    EXPECT_EQ(desktop->contextMenu(), given) << "never another menu: Qt would delete its export";
    EXPECT_TRUE(given->actions().isEmpty());
    tray.offerMenu(true);
    EXPECT_EQ(given->actions(), menu.actions());
    EXPECT_EQ(menu.actions().size(), 2) << "the program's menu keeps its items";
}

TEST_F(TrayActivationTest, MiddleClicksAndAnInactiveIconAskForNothing) {
    activate({{QSystemTrayIcon::MiddleClick, start}, {QSystemTrayIcon::Unknown, start}});
    // From here on the icon is inactive. The double click and the two triggers 50 ms apart would
    // each ask for a toggle if it were shown.
    tray.setActive(false);
    activate({{QSystemTrayIcon::DoubleClick, start + milliseconds(10'000)},
              {QSystemTrayIcon::Trigger, start + milliseconds(20'000)},
              {QSystemTrayIcon::Trigger, start + milliseconds(20'050)},
              {QSystemTrayIcon::Context, start + milliseconds(30'000)}});
    EXPECT_EQ(toggles.count(), 0);
}

// Emits the desktop icon's own signal and so covers the connection that calls to activate bypass.
// A double click needs no partner, so one emission gives one toggle whatever the time.
TEST_F(TrayActivationTest, TheDesktopIconsActivationsReachTheRequests) {
    Q_EMIT desktop->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(toggles.count(), 1);
}

} // namespace
} // namespace tunelet
