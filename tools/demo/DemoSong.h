// Tunelet's demo song: Beethoven's "Ode to Joy" (public domain) arranged for General MIDI.
#pragma once

#include "tools/demo/StandardMidiFile.h"

namespace tunelet::demo {

// The whole file, the same bytes on every call.
Bytes MakeDemoSong();

} // namespace tunelet::demo
