/*
 * Turns keys and mouse buttons on the face into commands, without touching a widget. A key goes
 * through FaceKeyOf, which keeps no state. A left click takes two calls: mouseDown lights the
 * button in the caller's set and remembers it, and mouseUp unlights it and decides whether a
 * command follows. Both tell the caller through the outcome whether to redraw.
 */
#include "player/FaceInput.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace tunelet {

FaceCommand CommandOf(SkinButtonId id) {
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

SkinButtonId NextFocus(SkinButtonId focused, bool forward) {
    const auto count = static_cast<std::ptrdiff_t>(kSkinButtonIds.size());
    const auto* place = std::ranges::find(kSkinButtonIds, focused);
    if (place == kSkinButtonIds.end()) {
        return forward ? kSkinButtonIds.front() : kSkinButtonIds.back();
    }
    // Going back adds count - 1 instead of subtracting 1, so the remainder is never negative: with
    // five buttons, back from index 0 is (0 + 4) % 5 = 4, the last.
    const std::ptrdiff_t index = place - kSkinButtonIds.begin();
    return kSkinButtonIds[static_cast<std::size_t>((index + (forward ? 1 : count - 1)) % count)];
}

namespace {

// The Latin letter on the same key of the Russian layout, which Tunelet's Russian users may
// have switched to: the transport keys stay where the hand knows them.
int LatinKeyOf(int key) {
    constexpr std::pair<char16_t, Qt::Key> kRussianLayout[] = {
        {u'Я', Qt::Key_Z}, {u'Ч', Qt::Key_X}, {u'С', Qt::Key_C},
        {u'М', Qt::Key_V}, {u'И', Qt::Key_B}, {u'Щ', Qt::Key_O},
    };
    const auto* latin = std::ranges::find(
        kRussianLayout, key, [](const auto& pair) { return static_cast<int>(pair.first); });
    // A key outside the table passes through unchanged, Latin letters included.
    return latin == std::end(kRussianLayout) ? key : latin->second;
}

} // namespace

FaceKey FaceKeyOf(int pressed, Qt::KeyboardModifiers modifiers) {
    const int key = LatinKeyOf(pressed);
    // The keypad's Enter comes with the keypad's modifier.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    const auto press = [](SkinButtonId id) { return FaceKey{FaceKey::Kind::Press, id}; };
    const auto give = [](FaceCommand command) {
        return FaceKey{FaceKey::Kind::Command, SkinButtonId::None, command};
    };
    // The combinations are compared exactly and before the test that turns away every other
    // modifier, so Ctrl+Shift+O gives nothing.
    if (held == Qt::ShiftModifier && key == Qt::Key_F10) {
        return give(FaceCommand::Menu);
    }
    if (held == Qt::ControlModifier && key == Qt::Key_O) {
        return give(FaceCommand::Open);
    }
    if (held != Qt::NoModifier) {
        return {};
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {FaceKey::Kind::PressFocused};
    case Qt::Key_X:
        return press(SkinButtonId::Play);
    case Qt::Key_C:
        return press(SkinButtonId::Pause);
    case Qt::Key_V:
        return press(SkinButtonId::Stop);
    case Qt::Key_Z:
        return give(FaceCommand::Previous);
    case Qt::Key_B:
        return give(FaceCommand::Next);
    case Qt::Key_Menu:
        return give(FaceCommand::Menu);
    default:
        return {};
    }
}

FaceOutcome FaceInput::mouseDown(FaceMouseButton button, SkinButtonId id, SkinButtons& buttons) {
    if (button != FaceMouseButton::Left) {
        return {};
    }
    pressed_ = id;
    // Set afresh by each left press, so one on a greyed button or on none leaves the next release
    // without effect.
    down_ = id != SkinButtonId::None && buttons[id].look != SkinButtonLook::Greyed;
    if (down_) {
        buttons[id].look = SkinButtonLook::Lit;
    }
    return {down_, FaceCommand::None};
}

FaceOutcome FaceInput::mouseUp(FaceMouseButton button, SkinButtonId id, SkinButtons& buttons) {
    if (button == FaceMouseButton::Right) {
        return {false, FaceCommand::Menu};
    }
    if (button != FaceMouseButton::Left || !down_) {
        return {};
    }
    // The button that was pressed is unlit, not the one under the pointer: pressing Play and
    // releasing over Stop redraws Play and gives no command.
    buttons[pressed_].look = SkinButtonLook::Normal;
    down_ = false;
    return {true, id == pressed_ ? CommandOf(id) : FaceCommand::None};
}

} // namespace tunelet
