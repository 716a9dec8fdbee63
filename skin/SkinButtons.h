#pragma once

// The five skin buttons of the face: where each lies and which look it shows.

#include <array>
#include <cstdint>

namespace tunelet {

// Left, Top, Right, Bottom in face pixels; Right and Bottom lie just outside.
struct SkinRect {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Right;
    std::int32_t Bottom;

    friend bool operator==(const SkinRect&, const SkinRect&) = default;
};

// A look is also the number of the skin frame it is copied from.
enum TSkinButtonState : std::uint8_t {
    bstDown = 0,
    bstUp = 1,
    bstDisabled = 2,
};

struct TSkinButton {
    SkinRect Rect;
    TSkinButtonState State;
};

enum ButtonId : std::uint8_t {
    btNone = 0,
    btPlay = 1,
    btStop = 2,
    btPause = 3,
    btOpen = 4,
    btMenu = 5,
};

inline constexpr int kFirstButton = btPlay;
inline constexpr int kLastButton = btMenu;

// Indexed by ButtonId; entry 0 is unused.
using TSkinButtons = std::array<TSkinButton, 6>;

// Rectangles and start looks as the face is created.
constexpr TSkinButtons InitialButtons() {
    return {{
        {{0, 0, 0, 0}, bstUp},
        {{65, 25, 90, 50}, bstDisabled},
        {{100, 60, 128, 88}, bstDisabled},
        {{65, 100, 90, 125}, bstDisabled},
        {{25, 60, 50, 85}, bstUp},
        {{60, 60, 90, 90}, bstUp},
    }};
}

} // namespace tunelet
