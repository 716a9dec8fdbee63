#pragma once

// Why a track or a SoundFont did not load, in the words of the reader that refused it: the file
// check, the temporary copy, the engine's MIDI reader or its SoundFont reader. It becomes the
// detail of the warning.

#include <QString>

namespace tunelet {

struct LoadFailure {
    // Empty where the reader gave none.
    QString reason;
};

} // namespace tunelet
