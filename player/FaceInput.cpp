/*
 * Turns presses and releases into button looks and commands. A left press on a live button lights
 * it and is remembered; the release restores the look and gives the command only over the same
 * button.
 */
#include "player/FaceInput.h"

namespace tunelet {

namespace {

FaceCommand commandOf(SkinButtonId id) {
    switch (id) {
    case SkinButtonId::Play:
        return FaceCommand::Play;
    case SkinButtonId::Stop:
        return FaceCommand::Stop;
    case SkinButtonId::Pause:
        return FaceCommand::Pause;
    case SkinButtonId::Open:
        return FaceCommand::Open;
    case SkinButtonId::Menu:
        return FaceCommand::Menu;
    default:
        return FaceCommand::None;
    }
}

} // namespace

FaceOutcome FaceInput::mouseDown(FaceMouseButton button, SkinButtonId id, SkinButtons& buttons) {
    if (button != FaceMouseButton::Left) {
        return {};
    }
    pressed_ = id;
    down_ = id != SkinButtonId::None && buttons[id].look != SkinButtonLook::Greyed;
    if (down_) {
        buttons[id].look = SkinButtonLook::Lit;
    }
    return {down_, FaceCommand::None};
}

FaceOutcome FaceInput::mouseUp(FaceMouseButton button, SkinButtonId id, SkinButtons& buttons) {
    // Opens the menu wherever it lands, and leaves a left press under way untouched.
    if (button == FaceMouseButton::Right) {
        return {false, FaceCommand::Menu};
    }
    if (button != FaceMouseButton::Left || !down_) {
        return {};
    }
    // The pointer may have moved, so the button pressed is restored, not the one under the
    // release.
    buttons[pressed_].look = SkinButtonLook::Normal;
    down_ = false;
    return {true, id == pressed_ ? commandOf(id) : FaceCommand::None};
}

} // namespace tunelet
