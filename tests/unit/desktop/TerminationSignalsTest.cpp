/*
 * Raises real termination signals in the test process and checks that the callback runs from the
 * event loop, once for a burst, and that a signal during a ProgramClosing ends a running loop
 * without calling it. It also checks that the default handlers return when the TerminationSignals
 * object goes. A live object must stand before each raise, or the signal would kill the test
 * program.
 */
#include "desktop/TerminationSignals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace tunelet {
namespace {

constexpr int kWaitMs = 5000;

// Runs the event loop until `done` or the deadline.
template <typename Done> bool RunUntil(Done done) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(kWaitMs);
    // The single-shot timer turns inactive once it fires, which ends the wait when done stays
    // false.
    while (!done() && deadline.isActive()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return done();
}

// With no new action given, sigaction only reports the current one, so asking changes nothing.
bool HandlerIsDefault(int signal) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler == SIG_DFL;
}

TEST(TerminationSignals, SignalsThatComeTogetherCloseOnceFromTheEventLoop) {
    int closes = 0;
    const TerminationSignals signals([&closes] { ++closes; });
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::raise(signal), 0);
    }
    EXPECT_EQ(closes, 0) << "the close ran inside the signal handler";
    ASSERT_TRUE(RunUntil([&closes] { return closes > 0; }));
    // One more round of events lets a second queued close show itself before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1);

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(RunUntil([&closes] { return closes > 1; }));
    EXPECT_EQ(closes, 2);
}

TEST(TerminationSignals, ASignalWhileACloseIsUnderWayEndsTheLoopsAndClosesNothingMore) {
    int closes = 0;
    const TerminationSignals signals([&closes] { ++closes; });
    const ProgramClosing closing;
    EXPECT_TRUE(ProgramClosing::underWay());
    // The loop a box of the close would run.
    QEventLoop box;
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    // Exit code 1 tells this deadline from the signal, which must end the loop with 0.
    QTimer::singleShot(kWaitMs, &box, [&box] { box.exit(1); });
    EXPECT_EQ(box.exec(), 0) << "the signal did not end the loop";
    EXPECT_EQ(closes, 0);
}

TEST(TerminationSignals, OnceGoneTheSignalsKillAgain) {
    {
        const TerminationSignals signals([] {});
        EXPECT_FALSE(HandlerIsDefault(SIGTERM));
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_TRUE(HandlerIsDefault(signal)) << signal;
    }
    EXPECT_FALSE(ProgramClosing::underWay());
}

} // namespace
} // namespace tunelet
