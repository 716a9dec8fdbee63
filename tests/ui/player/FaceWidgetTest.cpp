// The face on its own, driven by real mouse and wheel events on the offscreen platform.

#include "player/FaceWidget.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

// Points in the face's own coordinates, on a host of 150 by 151. The first two fall on the buttons
// they are named for. kRing lies just below the top edge, where neither a left click nor a right
// click gives a command.
constexpr QPoint kPlay(75, 35);
constexpr QPoint kPause(75, 115);
constexpr QPoint kRing(75, 5);

class FaceWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(150, 151);
        // The host owns the face as its Qt parent and deletes it, so the fixture keeps a plain
        // pointer. The face is made before host.show(), because Qt shows existing children along
        // with their parent but not ones added later.
        face = new FaceWidget(&host);
        host.show();
        // Every test starts from this look, in which Pause can be pressed and lights up.
        face->showLook(TransportLook::Running);
    }

    QWidget host;
    FaceWidget* face = nullptr;
};

// Held left on Pause, then the right button pressed and released on the ring: the left
// release there gives no command and puts Pause back to its normal look.
TEST_F(FaceWidgetTest, APauseHeldWhileTheRightButtonGoesDownOnTheRingIsNotLeftLit) {
    QSignalSpy given(face, &FaceWidget::command);
    QTest::mousePress(face, Qt::LeftButton, {}, kPause);
    ASSERT_EQ(face->buttonLook(SkinButtonId::Pause), SkinButtonLook::Lit);
    QTest::mouseMove(face, kRing);
    // The right press arrives while left is still down, so the left release falls between the
    // right button's press and release. Pause must drop its lit look on that release even though
    // the pointer has left it.
    QTest::mousePress(face, Qt::RightButton, {}, kRing);
    QTest::mouseRelease(face, Qt::LeftButton, {}, kRing);
    QTest::mouseRelease(face, Qt::RightButton, {}, kRing);

    EXPECT_EQ(face->buttonLook(SkinButtonId::Pause), SkinButtonLook::Normal);
    EXPECT_EQ(given.count(), 0) << "no release over the button, and no menu on the ring";
}

TEST_F(FaceWidgetTest, AClickGivesTheButtonsCommandAndAClickOnTheRingGivesNone) {
    QSignalSpy given(face, &FaceWidget::command);
    QTest::mouseClick(face, Qt::LeftButton, {}, kPause);
    QTest::mouseClick(face, Qt::LeftButton, {}, kRing);
    // A right click asks for the menu even on top of Play, and the signal's second argument
    // carries the point in global coordinates.
    QTest::mouseClick(face, Qt::RightButton, {}, kPlay);
    face->showLook(TransportLook::NothingLoaded);
    QTest::mouseClick(face, Qt::LeftButton, {}, kPlay);

    ASSERT_EQ(given.count(), 2);
    EXPECT_EQ(given[0][0].value<FaceCommand>(), FaceCommand::Pause);
    EXPECT_EQ(given[1][0].value<FaceCommand>(), FaceCommand::Menu);
    EXPECT_EQ(given[1][1].toPoint(), face->mapToGlobal(kPlay)) << "the menu opens there";
    EXPECT_EQ(face->buttonLook(SkinButtonId::Play), SkinButtonLook::Greyed)
        << "a greyed button takes no press";
}

TEST_F(FaceWidgetTest, TheWheelGivesWholeNotchesAndTheGaugeFollowsThePercent) {
    QSignalSpy notches(face, &FaceWidget::wheelNotches);
    // Sends one wheel event with the given vertical angle; Qt counts 120 as one notch.
    const auto turn = [this](int angle) {
        const QPointF point(75, 75);
        QWheelEvent event(point, face->mapToGlobal(point), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(face, &event);
    };
    // The first 60 is half a notch and gives no signal; the second completes 120 and gives 1. Then
    // -360 gives a single signal of -3, which makes two signals in all.
    turn(60);
    turn(60);
    turn(-360);
    ASSERT_EQ(notches.count(), 2);
    EXPECT_EQ(notches[0][0].toInt(), 1);
    EXPECT_EQ(notches[1][0].toInt(), -3);

    face->setGauge(50);
    // The full gauge is 84 levels, so 50 percent gives 84 * 50 / 100 = 42. A percent above 100 is
    // held at the full 84.
    EXPECT_EQ(face->gaugeLevel(), 42);
    face->setGauge(1000);
    EXPECT_EQ(face->gaugeLevel(), 84);
}

} // namespace
} // namespace tunelet
