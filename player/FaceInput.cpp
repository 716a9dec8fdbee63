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

FaceOutcome FaceInput::MouseDown(FaceMouseButton button, std::uint8_t id, TSkinButtons& buttons) {
    if (button != FaceMouseButton::Left) {
        return {};
    }
    BtnPressed = id;
    BtnDown = id != btNone && buttons[id].State != bstDisabled;
    if (BtnDown) {
        buttons[id].State = bstDown;
    }
    return {BtnDown, FaceCommand::None};
}

FaceOutcome FaceInput::MouseUp(FaceMouseButton button, std::uint8_t id, TSkinButtons& buttons) {
    if (button == FaceMouseButton::Right) {
        return {false, FaceCommand::Menu};
    }
    if (button != FaceMouseButton::Left || !BtnDown) {
        return {};
    }
    buttons[BtnPressed].State = bstUp;
    BtnDown = false;
    return {true, id == BtnPressed ? commandOf(id) : FaceCommand::None};
}

} // namespace tunelet
