#include "player/FaceInput.h"

#include "player/TransportLooks.h"

#include <gtest/gtest.h>

namespace tunelet {
namespace {

constexpr auto L = FaceMouseButton::Left;
constexpr auto R = FaceMouseButton::Right;
constexpr auto M = FaceMouseButton::Middle;

struct Click {
    const char* name;
    TransportLook look;
    FaceMouseButton pressButton;
    std::uint8_t pressId;
    FaceMouseButton releaseButton;
    std::uint8_t releaseId;
    bool pressRedraws;
    FaceOutcome release;
};

void PrintTo(const Click& c, std::ostream* os) {
    *os << c.name;
}

class FaceInputClicks : public ::testing::TestWithParam<Click> {};

TEST_P(FaceInputClicks, PressThenRelease) {
    const Click& click = GetParam();
    TSkinButtons buttons = InitialButtons();
    ApplyLook(click.look, buttons);
    const TSkinButtons before = buttons;
    FaceInput input;

    EXPECT_EQ(input.mouseDown(click.pressButton, click.pressId, buttons).redrawButtons,
              click.pressRedraws);
    if (click.pressRedraws) {
        EXPECT_EQ(buttons[click.pressId].State, bstDown) << "the held button shows its lit look";
    }
    EXPECT_EQ(input.mouseUp(click.releaseButton, click.releaseId, buttons), click.release);
    EXPECT_FALSE(input.buttonDown());
    for (int id = kFirstButton; id <= kLastButton; ++id) {
        const bool pressedLive = click.pressRedraws && id == click.pressId;
        EXPECT_EQ(buttons[id].State, pressedLive ? bstUp : before[id].State) << "button " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FaceInputClicks,
                         ::testing::Values(Click{"PlaySameArea",
                                                 TransportLook::Ready,
                                                 L,
                                                 btPlay,
                                                 L,
                                                 btPlay,
                                                 true,
                                                 {true, FaceCommand::Play}},
                                           Click{"StopSameArea",
                                                 TransportLook::Running,
                                                 L,
                                                 btStop,
                                                 L,
                                                 btStop,
                                                 true,
                                                 {true, FaceCommand::Stop}},
                                           Click{"PauseSameArea",
                                                 TransportLook::Running,
                                                 L,
                                                 btPause,
                                                 L,
                                                 btPause,
                                                 true,
                                                 {true, FaceCommand::Pause}},
                                           Click{"OpenSameArea",
                                                 TransportLook::NothingLoaded,
                                                 L,
                                                 btOpen,
                                                 L,
                                                 btOpen,
                                                 true,
                                                 {true, FaceCommand::Open}},
                                           Click{"MenuSameArea",
                                                 TransportLook::NothingLoaded,
                                                 L,
                                                 btMenu,
                                                 L,
                                                 btMenu,
                                                 true,
                                                 {true, FaceCommand::Menu}},
                                           Click{"ReleaseOverOtherButton",
                                                 TransportLook::Ready,
                                                 L,
                                                 btPlay,
                                                 L,
                                                 btOpen,
                                                 true,
                                                 {true, FaceCommand::None}},
                                           Click{"ReleaseOverNothing",
                                                 TransportLook::Ready,
                                                 L,
                                                 btOpen,
                                                 L,
                                                 btNone,
                                                 true,
                                                 {true, FaceCommand::None}},
                                           Click{"GreyedPlay",
                                                 TransportLook::NothingLoaded,
                                                 L,
                                                 btPlay,
                                                 L,
                                                 btPlay,
                                                 false,
                                                 {false, FaceCommand::None}},
                                           Click{"GreyedStop",
                                                 TransportLook::Ready,
                                                 L,
                                                 btStop,
                                                 L,
                                                 btStop,
                                                 false,
                                                 {false, FaceCommand::None}},
                                           Click{"NavyLine",
                                                 TransportLook::Ready,
                                                 L,
                                                 btNone,
                                                 L,
                                                 btNone,
                                                 false,
                                                 {false, FaceCommand::None}},
                                           Click{"RightClickOpensMenu",
                                                 TransportLook::NothingLoaded,
                                                 R,
                                                 btPlay,
                                                 R,
                                                 btPlay,
                                                 false,
                                                 {false, FaceCommand::Menu}},
                                           Click{"MiddleDoesNothing",
                                                 TransportLook::Ready,
                                                 M,
                                                 btPlay,
                                                 M,
                                                 btPlay,
                                                 false,
                                                 {false, FaceCommand::None}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaceInput, ReleaseWithoutAPressOnTheFaceRunsNothing) {
    TSkinButtons buttons = InitialButtons();
    ApplyLook(TransportLook::Ready, buttons);
    FaceInput input;
    EXPECT_EQ(input.mouseUp(L, btPlay, buttons), FaceOutcome{});
    EXPECT_EQ(buttons[btPlay].State, bstUp);

    // Also right after a click that ran a command.
    input.mouseDown(L, btOpen, buttons);
    EXPECT_EQ(input.mouseUp(L, btOpen, buttons).command, FaceCommand::Open);
    EXPECT_EQ(input.mouseUp(L, btOpen, buttons), FaceOutcome{});
}

TEST(FaceInput, DoubleClickOnPlayPlaysOnce) {
    TSkinButtons buttons = InitialButtons();
    ApplyLook(TransportLook::Ready, buttons);
    FaceInput input;
    input.mouseDown(L, btPlay, buttons);
    ASSERT_EQ(input.mouseUp(L, btPlay, buttons).command, FaceCommand::Play);
    ApplyLook(TransportLook::Running, buttons); // what playing does to the looks

    EXPECT_FALSE(input.mouseDown(L, btPlay, buttons).redrawButtons);
    EXPECT_EQ(input.mouseUp(L, btPlay, buttons).command, FaceCommand::None);
    EXPECT_EQ(buttons[btPlay].State, bstDisabled);
}

TEST(FaceInput, MenuButtonOpensTheMenuOnce) {
    TSkinButtons buttons = InitialButtons();
    FaceInput input;
    input.mouseDown(L, btMenu, buttons);
    EXPECT_EQ(input.mouseUp(L, btMenu, buttons).command, FaceCommand::Menu);
    EXPECT_EQ(input.mouseUp(L, btMenu, buttons).command, FaceCommand::None);
}

TEST(TransportLooks, Table) {
    TSkinButtons buttons = InitialButtons();
    struct Row {
        TransportLook look;
        TSkinButtonState play, stop, pause;
    };
    for (const Row& row : {Row{TransportLook::NothingLoaded, bstDisabled, bstDisabled, bstDisabled},
                           Row{TransportLook::Ready, bstUp, bstDisabled, bstDisabled},
                           Row{TransportLook::Running, bstDisabled, bstUp, bstUp}}) {
        ApplyLook(row.look, buttons);
        EXPECT_EQ(buttons[btPlay].State, row.play);
        EXPECT_EQ(buttons[btStop].State, row.stop);
        EXPECT_EQ(buttons[btPause].State, row.pause);
        EXPECT_EQ(buttons[btOpen].State, bstUp);
        EXPECT_EQ(buttons[btMenu].State, bstUp);
        const TransportEnabled enabled = EnabledIn(row.look);
        EXPECT_EQ(enabled.play, row.play == bstUp);
        EXPECT_EQ(enabled.stop, row.stop == bstUp);
        EXPECT_EQ(enabled.pause, row.pause == bstUp);
    }
}

} // namespace
} // namespace tunelet
