/*
 * Checks how the Qt shell port turns tray requests into a real QSystemTrayIcon, and how it turns
 * that icon's activations into click events. The first tests call Notify directly and look at the
 * icon the port exposes. The fixture puts a TTrayIcon on top of the port and calls Activated with
 * explicit times, so double-click timing is tested without waiting. The handlers append to one
 * list, which pins down the order of events as well as their number.
 */
#include "support/QtTrayShellPort.h"

#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tunelet {
namespace {

using std::chrono::milliseconds;

// Without an image the record's icon stays null, which is the case that keeps an added icon out of
// sight.
TrayIconData Record(TTrayIcon* window, const QString& tip, bool withImage) {
    TrayIconData data;
    data.window = window;
    data.tip = tip;
    if (withImage) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::blue);
        data.icon = QIcon(pixmap);
    }
    return data;
}

TEST(QtTrayShellPort, AddShowsModifyUpdatesDeleteHides) {
    QtTrayShellPort port;
    const QSystemTrayIcon& shown = port.systemTrayIcon();
    port.Notify(TrayNotify::Add, Record(nullptr, QStringLiteral("Tunelet"), true));
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.toolTip(), QStringLiteral("Tunelet"));

    port.Notify(TrayNotify::Modify, Record(nullptr, QStringLiteral("new tip"), true));
    EXPECT_EQ(shown.toolTip(), QStringLiteral("new tip"));
    EXPECT_TRUE(shown.isVisible());

    // Delete answers true while there is an icon to remove. The Modify after it must answer false
    // and must not bring the icon back.
    EXPECT_TRUE(port.Notify(TrayNotify::Delete, Record(nullptr, QString(), true)));
    EXPECT_FALSE(shown.isVisible());
    EXPECT_FALSE(port.Notify(TrayNotify::Modify, Record(nullptr, QStringLiteral("x"), true)));
    EXPECT_FALSE(shown.isVisible());
}

TEST(QtTrayShellPort, AnIconAddedWithoutAPictureAppearsWithItsFirstPicture) {
    QtTrayShellPort port;
    port.Notify(TrayNotify::Add, Record(nullptr, QString(), false));
    EXPECT_FALSE(port.systemTrayIcon().isVisible());
    port.Notify(TrayNotify::Modify, Record(nullptr, QStringLiteral("Tunelet"), true));
    EXPECT_TRUE(port.systemTrayIcon().isVisible());
}

class QtTrayActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        tray.setToolTip(QStringLiteral("Tunelet"));
        // No image is set here; activations must reach the handlers all the same.
        tray.setActive(true);
        tray.OnClick = [this](QObject*) { events.push_back("click"); };
        tray.OnDblClick = [this](QObject*) { events.push_back("double"); };
        tray.OnRightClick = [this](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                   int y) {
            EXPECT_EQ(button, Qt::RightButton);
            rightAt = QPoint(x, y);
            events.push_back("right");
        };
    }

    const milliseconds interval{QApplication::doubleClickInterval()};
    // Declared before tray, which keeps its address: members are destroyed in reverse order, so
    // the port outlives the icon.
    QtTrayShellPort port;
    TTrayIcon tray{nullptr, &port};
    std::vector<std::string> events;
    QPoint rightAt;
};

TEST_F(QtTrayActivationTest, TwoTriggersWithinTheIntervalCountAsADoubleClick) {
    port.Activated(QSystemTrayIcon::Trigger, milliseconds(10'000));
    // The limit is inclusive: a gap of exactly the interval still pairs. The second press gives
    // its own click before the double.
    port.Activated(QSystemTrayIcon::Trigger, milliseconds(10'000) + interval);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "click", "double"}));

    // A third quick trigger starts a new pair rather than making a second double click.
    port.Activated(QSystemTrayIcon::Trigger, milliseconds(10'000) + interval * 3 / 2);
    // With an interval of 400 ms the presses fall at 10,000, 10,400 and 10,600 ms; the last adds
    // one click, making four events.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(QtTrayActivationTest, TriggersFurtherApartAreSingleClicks) {
    port.Activated(QSystemTrayIcon::Trigger, milliseconds(10'000));
    // One millisecond past the limit.
    port.Activated(QSystemTrayIcon::Trigger, milliseconds(10'001) + interval);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "click"}));
}

TEST_F(QtTrayActivationTest, ATrayThatReportsDoubleClicksIsTakenAtItsWord) {
    // An embedded tray reports the first press, then the double click.
    port.Activated(QSystemTrayIcon::Trigger, milliseconds(10'000));
    port.Activated(QSystemTrayIcon::DoubleClick, milliseconds(10'100));
    port.Activated(QSystemTrayIcon::Trigger, milliseconds(20'000));
    // Only 50 ms apart, yet two plain clicks: after a reported DoubleClick the port no longer
    // pairs triggers itself.
    port.Activated(QSystemTrayIcon::Trigger, milliseconds(20'050));
    EXPECT_EQ(events, (std::vector<std::string>{"click", "double", "click", "click"}));
}

TEST_F(QtTrayActivationTest, ContextIsARightClickAtThePointer) {
    port.Activated(QSystemTrayIcon::Context, milliseconds(10'000));
    EXPECT_EQ(events, std::vector<std::string>{"right"});
    // Activated is given no position, so the coordinates have to come from the pointer.
    EXPECT_EQ(rightAt, QCursor::pos());
}

TEST_F(QtTrayActivationTest, MiddleClicksAndDeletedIconsGiveNoEvents) {
    port.Activated(QSystemTrayIcon::MiddleClick, milliseconds(10'000));
    port.Activated(QSystemTrayIcon::Unknown, milliseconds(10'000));
    // From here even Trigger and Context, which gave events above, must be dropped.
    tray.setActive(false);
    port.Activated(QSystemTrayIcon::Trigger, milliseconds(20'000));
    port.Activated(QSystemTrayIcon::Context, milliseconds(30'000));
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace tunelet
