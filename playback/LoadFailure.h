#pragma once

// Why a track did not load, in the words of the reader that refused it: the file check, the
// temporary copy or the engine's MIDI reader. It becomes the detail of the warning.

#include <QString>

namespace tunelet {

struct LoadFailure {
    // Empty where the reader gave none.
    QString reason;
};

} // namespace tunelet
