/*
 * Checks how mouse and keyboard input on the player's face turns into commands and button looks.
 * ApplyLook first sets which buttons are live or greyed for a transport state; FaceInput then
 * takes a press and a release, changes the looks in the shared SkinButtons and answers with the
 * command to run. A press only lights a live button, and the command comes with the release. The
 * remaining tests cover the look table itself, the Tab order and the mapping from keys to presses
 * or commands, none of which needs a FaceInput.
 */
#include "player/FaceInput.h"

#include "player/TransportLooks.h"

#include <gtest/gtest.h>
#include <vector>

namespace tunelet {
namespace {

constexpr auto L = FaceMouseButton::Left;
constexpr auto R = FaceMouseButton::Right;
constexpr auto M = FaceMouseButton::Middle;

// One click as a table row: the transport look it happens under, where each button goes down and
// up, and what both halves must answer. Press and release are kept apart so that a row can let go
// somewhere else.
struct Click {
    const char* name;
    TransportLook look;
    FaceMouseButton pressButton;
    SkinButtonId pressId;
    FaceMouseButton releaseButton;
    SkinButtonId releaseId;
    // Also tells whether the press took hold of a live button; the test derives the looks it
    // expects during and after the click from it.
    bool pressRedraws;
    // The two parts are independent: a release away from the held button expects {true, None},
    // because the lit look has to go although nothing runs.
    FaceOutcome release;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const Click& c, std::ostream* os) {
    *os << c.name;
}

class FaceInputClicks : public ::testing::TestWithParam<Click> {};

TEST_P(FaceInputClicks, PressThenRelease) {
    const Click& click = GetParam();
    SkinButtons buttons = InitialButtons();
    ApplyLook(click.look, buttons);
    // Taken after ApplyLook, so it holds the looks of the row's transport state and not the
    // initial ones.
    const SkinButtons before = buttons;
    FaceInput input;

    EXPECT_EQ(input.mouseDown(click.pressButton, click.pressId, buttons).redrawButtons,
              click.pressRedraws);
    // Rows that expect no redraw are greyed, empty or non-left presses; the loop at the end checks
    // that their looks did not change.
    if (click.pressRedraws) {
        EXPECT_EQ(buttons[click.pressId].look, SkinButtonLook::Lit)
            << "the held button shows its lit look";
    }
    EXPECT_EQ(input.mouseUp(click.releaseButton, click.releaseId, buttons), click.release);
    // Sent with the left button in each row, including the right and middle ones. A press that had
    // wrongly taken hold of Play would run its command here.
    EXPECT_EQ(input.mouseUp(L, click.releaseId, buttons), FaceOutcome{}) << "no button stays down";
    for (const SkinButtonId id : kSkinButtonIds) {
        // A button that took the press was lit and must be back to Normal; the others keep the
        // look from before. In PlaySameArea, Play goes Normal, Lit, Normal while Stop stays
        // Greyed. In GreyedPlay nothing was held, so Play must still be Greyed.
        const bool pressedLive = click.pressRedraws && id == click.pressId;
        EXPECT_EQ(buttons[id].look, pressedLive ? SkinButtonLook::Normal : before[id].look)
            << "button " << int(id);
    }
}

// Each row picks a look under which its button is live or greyed as needed: Play is live under
// Ready, Stop and Pause under Running, Open and Menu even with nothing loaded. Releasing over
// another button or over nothing cancels the command but still redraws. The right click is made on
// a greyed Play to show that the menu does not depend on the button under the pointer, and it
// needs no redraw because no button is lit. The last argument turns the row's name into the test's
// name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, FaceInputClicks,
                         ::testing::Values(Click{"PlaySameArea",
                                                 TransportLook::Ready,
                                                 L,
                                                 SkinButtonId::Play,
                                                 L,
                                                 SkinButtonId::Play,
                                                 true,
                                                 {true, FaceCommand::Play}},
                                           Click{"StopSameArea",
                                                 TransportLook::Running,
                                                 L,
                                                 SkinButtonId::Stop,
                                                 L,
                                                 SkinButtonId::Stop,
                                                 true,
                                                 {true, FaceCommand::Stop}},
                                           Click{"PauseSameArea",
                                                 TransportLook::Running,
                                                 L,
                                                 SkinButtonId::Pause,
                                                 L,
                                                 SkinButtonId::Pause,
                                                 true,
                                                 {true, FaceCommand::Pause}},
                                           Click{"OpenSameArea",
                                                 TransportLook::NothingLoaded,
                                                 L,
                                                 SkinButtonId::Open,
                                                 L,
                                                 SkinButtonId::Open,
                                                 true,
                                                 {true, FaceCommand::Open}},
                                           Click{"MenuSameArea",
                                                 TransportLook::NothingLoaded,
                                                 L,
                                                 SkinButtonId::Menu,
                                                 L,
                                                 SkinButtonId::Menu,
                                                 true,
                                                 {true, FaceCommand::Menu}},
                                           Click{"ReleaseOverOtherButton",
                                                 TransportLook::Ready,
                                                 L,
                                                 SkinButtonId::Play,
                                                 L,
                                                 SkinButtonId::Open,
                                                 true,
                                                 {true, FaceCommand::None}},
                                           Click{"ReleaseOverNothing",
                                                 TransportLook::Ready,
                                                 L,
                                                 SkinButtonId::Open,
                                                 L,
                                                 SkinButtonId::None,
                                                 true,
                                                 {true, FaceCommand::None}},
                                           Click{"GreyedPlay",
                                                 TransportLook::NothingLoaded,
                                                 L,
                                                 SkinButtonId::Play,
                                                 L,
                                                 SkinButtonId::Play,
                                                 false,
                                                 {false, FaceCommand::None}},
                                           Click{"GreyedStop",
                                                 TransportLook::Ready,
                                                 L,
                                                 SkinButtonId::Stop,
                                                 L,
                                                 SkinButtonId::Stop,
                                                 false,
                                                 {false, FaceCommand::None}},
                                           Click{"NavyLine",
                                                 TransportLook::Ready,
                                                 L,
                                                 SkinButtonId::None,
                                                 L,
                                                 SkinButtonId::None,
                                                 false,
                                                 {false, FaceCommand::None}},
                                           Click{"RightClickOpensMenu",
                                                 TransportLook::NothingLoaded,
                                                 R,
                                                 SkinButtonId::Play,
                                                 R,
                                                 SkinButtonId::Play,
                                                 false,
                                                 {false, FaceCommand::Menu}},
                                           Click{"MiddleDoesNothing",
                                                 TransportLook::Ready,
                                                 M,
                                                 SkinButtonId::Play,
                                                 M,
                                                 SkinButtonId::Play,
                                                 false,
                                                 {false, FaceCommand::None}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A release can arrive without its press, for example when the mouse button went down outside the
// face. It must neither run a command nor touch a look.
TEST(FaceInput, ReleaseWithoutAPressOnTheFaceRunsNothing) {
    SkinButtons buttons = InitialButtons();
    ApplyLook(TransportLook::Ready, buttons);
    FaceInput input;
    EXPECT_EQ(input.mouseUp(L, SkinButtonId::Play, buttons), FaceOutcome{});
    EXPECT_EQ(buttons[SkinButtonId::Play].look, SkinButtonLook::Normal);

    // Also right after a click that ran a command.
    input.mouseDown(L, SkinButtonId::Open, buttons);
    // This release uses up the press, so the identical release that follows has nothing to act on.
    EXPECT_EQ(input.mouseUp(L, SkinButtonId::Open, buttons).command, FaceCommand::Open);
    EXPECT_EQ(input.mouseUp(L, SkinButtonId::Open, buttons), FaceOutcome{});
}

// A double click arrives as two full clicks. The first one starts playing, which greys Play, so
// the second press lands on a button that is no longer live.
TEST(FaceInput, DoubleClickOnPlayPlaysOnce) {
    SkinButtons buttons = InitialButtons();
    ApplyLook(TransportLook::Ready, buttons);
    FaceInput input;
    input.mouseDown(L, SkinButtonId::Play, buttons);
    ASSERT_EQ(input.mouseUp(L, SkinButtonId::Play, buttons).command, FaceCommand::Play);
    // FaceInput only reports the command. Applying the new look is the caller's part and has to
    // happen before the second press for that press to be ignored.
    ApplyLook(TransportLook::Running, buttons); // what playing does to the looks

    EXPECT_FALSE(input.mouseDown(L, SkinButtonId::Play, buttons).redrawButtons);
    EXPECT_EQ(input.mouseUp(L, SkinButtonId::Play, buttons).command, FaceCommand::None);
    // The second release must not reset the look to Normal, since its press never lit the button.
    EXPECT_EQ(buttons[SkinButtonId::Play].look, SkinButtonLook::Greyed);
}

TEST(FaceInput, MenuButtonOpensTheMenuOnce) {
    // No ApplyLook is needed here: Menu is already live in the initial buttons.
    SkinButtons buttons = InitialButtons();
    FaceInput input;
    input.mouseDown(L, SkinButtonId::Menu, buttons);
    EXPECT_EQ(input.mouseUp(L, SkinButtonId::Menu, buttons).command, FaceCommand::Menu);
    EXPECT_EQ(input.mouseUp(L, SkinButtonId::Menu, buttons).command, FaceCommand::None);
}

TEST(TransportLooks, Table) {
    // One set of buttons goes through all the rows, so each look must also undo the one before it:
    // going from Ready to Running has to grey Play again, not just enable Stop and Pause.
    SkinButtons buttons = InitialButtons();
    struct Row {
        TransportLook look;
        SkinButtonLook play, stop, pause;
    };
    for (const Row& row : {Row{TransportLook::NothingLoaded, SkinButtonLook::Greyed,
                               SkinButtonLook::Greyed, SkinButtonLook::Greyed},
                           Row{TransportLook::Ready, SkinButtonLook::Normal, SkinButtonLook::Greyed,
                               SkinButtonLook::Greyed},
                           Row{TransportLook::Running, SkinButtonLook::Greyed,
                               SkinButtonLook::Normal, SkinButtonLook::Normal}}) {
        ApplyLook(row.look, buttons);
        EXPECT_EQ(buttons[SkinButtonId::Play].look, row.play);
        EXPECT_EQ(buttons[SkinButtonId::Stop].look, row.stop);
        EXPECT_EQ(buttons[SkinButtonId::Pause].look, row.pause);
        // Open and Menu stay usable in each of the three states, so the rows carry no column for
        // them.
        EXPECT_EQ(buttons[SkinButtonId::Open].look, SkinButtonLook::Normal);
        EXPECT_EQ(buttons[SkinButtonId::Menu].look, SkinButtonLook::Normal);
        // EnabledIn must agree with what ApplyLook shows, otherwise a control could look live and
        // be disabled or the reverse. For Ready that means play is true and stop and pause are
        // false.
        const TransportEnabled enabled = EnabledIn(row.look);
        EXPECT_EQ(enabled.play, row.play == SkinButtonLook::Normal);
        EXPECT_EQ(enabled.stop, row.stop == SkinButtonLook::Normal);
        EXPECT_EQ(enabled.pause, row.pause == SkinButtonLook::Normal);
    }
}

// Tab goes round the face clockwise from Play and ends on Menu in the middle; Shift+Tab goes
// back; both start from the ends when nothing has the focus yet.
TEST(FaceFocus, TabGoesRoundTheFiveButtonsBothWays) {
    SkinButtonId focused = SkinButtonId::None;
    std::vector<SkinButtonId> forward;
    // Six steps over five buttons, so the last one shows the wrap from Menu back to Play.
    for (int i = 0; i < 6; ++i) {
        // The assignment inside the call keeps the answer as the starting point of the next step.
        forward.push_back(focused = NextFocus(focused, true));
    }
    EXPECT_EQ(forward, (std::vector{SkinButtonId::Play, SkinButtonId::Stop, SkinButtonId::Pause,
                                    SkinButtonId::Open, SkinButtonId::Menu, SkinButtonId::Play}));
    EXPECT_EQ(NextFocus(SkinButtonId::None, false), SkinButtonId::Menu);
    // Going back from the first button wraps to the last, the same answer as starting backwards
    // with no focus. The line after it checks an ordinary step back, without a wrap.
    EXPECT_EQ(NextFocus(SkinButtonId::Play, false), SkinButtonId::Menu);
    EXPECT_EQ(NextFocus(SkinButtonId::Open, false), SkinButtonId::Pause);
}

// A key gives one of four answers: press the focused button, press a named button, run a command
// directly, or nothing. Previous and Next come as commands, while Play, Pause and Stop come as
// presses of their buttons.
TEST(FaceKeys, Table) {
    using Kind = FaceKey::Kind;
    // A default FaceKey means that the face does not take the key.
    const FaceKey none;
    const auto press = [](SkinButtonId id) { return FaceKey{Kind::Press, id}; };
    // A direct command belongs to no button, so the id is None.
    const auto give = [](FaceCommand command) {
        return FaceKey{Kind::Command, SkinButtonId::None, command};
    };
    const struct {
        // Qt reports a letter key as the code of its capital letter. The Cyrillic letter that
        // looks like a Latin C is 0x421 and not 0x43, so the two layouts need rows of their own
        // even where the letters look alike.
        int key;
        // Modifiers are part of the match: X alone presses Play but Ctrl+X is not taken, and O
        // opens only with Ctrl. Enter on the number pad arrives with KeypadModifier, so that one
        // has to be accepted.
        Qt::KeyboardModifiers modifiers;
        FaceKey expected;
    } rows[] = {
        {Qt::Key_Return, Qt::NoModifier, FaceKey{Kind::PressFocused}},
        {Qt::Key_Enter, Qt::KeypadModifier, FaceKey{Kind::PressFocused}},
        {Qt::Key_X, Qt::NoModifier, press(SkinButtonId::Play)},
        {Qt::Key_C, Qt::NoModifier, press(SkinButtonId::Pause)},
        {Qt::Key_V, Qt::NoModifier, press(SkinButtonId::Stop)},
        {Qt::Key_Z, Qt::NoModifier, give(FaceCommand::Previous)},
        {Qt::Key_B, Qt::NoModifier, give(FaceCommand::Next)},
        {Qt::Key_O, Qt::ControlModifier, give(FaceCommand::Open)},
        {Qt::Key_Menu, Qt::NoModifier, give(FaceCommand::Menu)},
        {Qt::Key_F10, Qt::ShiftModifier, give(FaceCommand::Menu)},
        // The same keys with the Russian layout on.
        {u'Ч', Qt::NoModifier, press(SkinButtonId::Play)},
        {u'С', Qt::NoModifier, press(SkinButtonId::Pause)},
        {u'М', Qt::NoModifier, press(SkinButtonId::Stop)},
        {u'Я', Qt::NoModifier, give(FaceCommand::Previous)},
        {u'И', Qt::NoModifier, give(FaceCommand::Next)},
        {u'Щ', Qt::ControlModifier, give(FaceCommand::Open)},
        {u'Ж', Qt::NoModifier, none},
        // What the face does not take goes on to the window (Space, the arrows) or elsewhere.
        {Qt::Key_O, Qt::NoModifier, none},
        {Qt::Key_F10, Qt::NoModifier, none},
        {Qt::Key_X, Qt::ControlModifier, none},
        {Qt::Key_Return, Qt::AltModifier, none},
        {Qt::Key_Space, Qt::NoModifier, none},
        {Qt::Key_Left, Qt::NoModifier, none},
    };
    for (const auto& row : rows) {
        // The hex setting stays on for the rest of the message, so the modifiers are printed in
        // hex too: a failing Ctrl+X row reads "key 58 modifiers 4000000".
        EXPECT_EQ(FaceKeyOf(row.key, row.modifiers), row.expected)
            << "key " << std::hex << row.key << " modifiers " << row.modifiers.toInt();
    }
}

} // namespace
} // namespace tunelet
