#pragma once

// What the playback plays on, named without the engine's header: the program's entry makes the
// real engine and hands it down, a test makes a fake one.

namespace tunelet {

class IEngineFactory;
using PlaybackEngine = IEngineFactory;

} // namespace tunelet
