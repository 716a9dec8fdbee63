#include "player/FaceInput.h"

namespace tunelet {

namespace {

FaceCommand commandOf(std::uint8_t id) {
    switch (id) {
    case btPlay:
        return FaceCommand::Play;
    case btStop:
        return FaceCommand::Stop;
    case btPause:
        return FaceCommand::Pause;
    case btOpen:
        return FaceCommand::Open;
    case btMenu:
        return FaceCommand::Menu;
    default:
        return FaceCommand::None;
    }
}

} // namespace

FaceOutcome FaceInput::mouseDown(FaceMouseButton button, std::uint8_t id, TSkinButtons& buttons) {
    if (button != FaceMouseButton::Left) {
        return {};
    }
    pressed_ = id;
    down_ = id != btNone && buttons[id].State != bstDisabled;
    if (down_) {
        buttons[id].State = bstDown;
    }
    return {down_, FaceCommand::None};
}

FaceOutcome FaceInput::mouseUp(FaceMouseButton button, std::uint8_t id, TSkinButtons& buttons) {
    if (button == FaceMouseButton::Right) {
        return {false, FaceCommand::Menu};
    }
    if (button != FaceMouseButton::Left || !down_) {
        return {};
    }
    buttons[pressed_].State = bstUp;
    down_ = false;
    return {true, id == pressed_ ? commandOf(id) : FaceCommand::None};
}

} // namespace tunelet
