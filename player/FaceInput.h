#pragma once

// What a press and a release on the face do, decided from the hit-map id under the pointer and
// the buttons' looks. The face widget carries out the outcome.

#include "skin/SkinButtons.h"

#include <cstdint>

namespace tunelet {

enum class FaceMouseButton { Left, Right, Middle };

enum class FaceCommand { None, Play, Stop, Pause, Open, Menu };

struct FaceOutcome {
    bool redrawButtons = false;
    FaceCommand command = FaceCommand::None;

    friend bool operator==(const FaceOutcome&, const FaceOutcome&) = default;
};

class FaceInput {
public:
    // `id` is the button id of the hit-map colour under the pointer (0 for none).
    FaceOutcome mouseDown(FaceMouseButton button, SkinButtonId id, SkinButtons& buttons);
    FaceOutcome mouseUp(FaceMouseButton button, SkinButtonId id, SkinButtons& buttons);

private:
    // Whether a left press went down on a live button, and which.
    SkinButtonId pressed_ = SkinButtonId::None;
    bool down_ = false;
};

} // namespace tunelet
