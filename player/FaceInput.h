#pragma once

// What a press and a release on the face do, decided from the hit-map id under the pointer and
// the buttons' looks. The face widget carries out the outcome.

#include "skin/SkinButtons.h"

#include <Qt>
#include <cstdint>

namespace tunelet {

enum class FaceMouseButton { Left, Right, Middle };

// Previous and Next have no button: only keys give them.
enum class FaceCommand { None, Play, Stop, Pause, Open, Menu, Previous, Next };

// What a button gives when pressed.
FaceCommand CommandOf(SkinButtonId id);

// The button Tab (forward) or Shift+Tab reaches from `focused`, round the face and back to
// its start; from none, the first or the last.
SkinButtonId NextFocus(SkinButtonId focused, bool forward);

// What a key on the face does: press the button with the keyboard focus, press a button as a
// click would (nothing when it is greyed), or give a command that no look holds back.
struct FaceKey {
    enum class Kind { None, PressFocused, Press, Command };
    Kind kind = Kind::None;
    SkinButtonId button = SkinButtonId::None;
    FaceCommand command = FaceCommand::None;

    friend bool operator==(const FaceKey&, const FaceKey&) = default;
};

// Return and Enter press the focused button; X, C and V press Play, Pause and Stop; Z and B
// give the previous and the next track; Ctrl+O opens; the Menu key and Shift+F10 open the menu.
// The letters are also taken from the same keys of the Russian layout.
FaceKey FaceKeyOf(int key, Qt::KeyboardModifiers modifiers);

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
