/*
 * Runs the blocking addDefaultPort call on a detached thread and turns its outcome into a
 * PortOpening. The caller's thread first sleeps for a short grace period, then runs a nested event
 * loop that polls for the result until the deadline. Both threads meet only in a shared Attempt,
 * whose result stays empty until the call has returned.
 */
#include "playback/PortOpening.h"

#include <QEventLoop>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tunelet {

namespace {

using namespace std::chrono_literals;

// Outputs that answer open within this; until then no event is served, as before.
constexpr auto kQuickOpening = 100ms;
constexpr auto kLookInterval = 10ms;

struct Attempt {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<EngineResult> result; // guarded by mutex
};

std::optional<EngineResult> resultOf(Attempt& attempt) {
    const std::lock_guard lock(attempt.mutex);
    return attempt.result;
}

PortOpening openingOf(const std::optional<EngineResult>& result) {
    if (!result) {
        return PortOpening::TimedOut;
    }
    return *result == EngineResult::Ok ? PortOpening::Opened : PortOpening::Failed;
}

// False when the program is ending, which ends every event loop.
bool serveEventsUntil(Attempt& attempt, std::chrono::steady_clock::time_point deadline) {
    constexpr int kLooked = 1;
    QEventLoop loop;
    QTimer look;
    look.setInterval(kLookInterval);
    // The deadline alone also exits with kLooked, so the caller has to read the result again to
    // tell an answer from a timeout.
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (resultOf(attempt) || std::chrono::steady_clock::now() >= deadline) {
            loop.exit(kLooked);
        }
    });
    look.start();
    return loop.exec() == kLooked;
}

} // namespace

PortOpening OpenPortWithin(const std::shared_ptr<IPerformance>& performance,
                           std::chrono::milliseconds bound) {
    // Taken before the thread starts, so the quick wait counts towards the bound: with 5 s, at
    // most 100 ms is slept and about 4.9 s is left for serving events.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto attempt = std::make_shared<Attempt>();
    // The thread holds its own shares of the attempt and the performance, because it may still be
    // running after this function has returned.
    std::thread([attempt, performance] {
        const EngineResult result = performance->addDefaultPort();
        const std::lock_guard lock(attempt->mutex);
        attempt->result = result;
        attempt->finished.notify_all();
    }).detach();
    {
        std::unique_lock lock(attempt->mutex);
        attempt->finished.wait_for(lock, std::min<std::chrono::milliseconds>(kQuickOpening, bound),
                                   [&] { return attempt->result.has_value(); });
    }
    // The last look matters when the program ends just as the output answers: a result that is
    // there by then is reported instead of Abandoned.
    if (!resultOf(*attempt) && !serveEventsUntil(*attempt, deadline) && !resultOf(*attempt)) {
        return PortOpening::Abandoned;
    }
    return openingOf(resultOf(*attempt));
}

} // namespace tunelet
