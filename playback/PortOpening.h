#pragma once

// The audio output opens on a thread of its own while the interface's events are still served,
// for a bounded time: an output that hangs (a sound server that takes the connection and never
// answers, reached through ALSA or SDL, which have no bound of their own) neither freezes the
// windows nor holds the start. Past the bound the thread is left to end by itself, holding the
// performance until then, so the caller must let go of it without closing it.

#include "engine/EngineApi.h"

#include <chrono>
#include <memory>

namespace tunelet {

enum class PortOpening {
    Opened,
    Failed,
    TimedOut,
    Abandoned, // the program began to end while the output was opening
};

// Interface thread.
PortOpening OpenPortWithin(const std::shared_ptr<IPerformance>& performance,
                           std::chrono::milliseconds bound);

} // namespace tunelet
