#pragma once

// The five skin buttons of the face: where each lies and which look it shows.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tunelet {

// Left, top, right, bottom in face pixels; right and bottom lie just outside.
struct SkinRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;

    friend bool operator==(const SkinRect&, const SkinRect&) = default;
};

// A look is also the number of the skin frame it is copied from.
enum class SkinButtonLook : std::uint8_t {
    Lit = 0, // held down, or a control that is lit
    Normal = 1,
    Greyed = 2, // presses on it are ignored
};

// The frame of the skin strip that a look is copied from.
constexpr int FrameOf(SkinButtonLook look) {
    return static_cast<int>(look);
}

struct SkinButton {
    SkinRect rect;
    SkinButtonLook look;
};

// The hit map's ids; None is a point on no button.
enum class SkinButtonId : std::uint8_t { None = 0, Play, Stop, Pause, Open, Menu };

// Every button, in the order they are drawn.
inline constexpr std::array<SkinButtonId, 5> kSkinButtonIds = {
    SkinButtonId::Play, SkinButtonId::Stop, SkinButtonId::Pause, SkinButtonId::Open,
    SkinButtonId::Menu};

// The five buttons by id.
class SkinButtons {
public:
    constexpr SkinButtons(const std::array<SkinButton, 5>& buttons) : buttons_(buttons) {}

    constexpr SkinButton& operator[](SkinButtonId id) { return buttons_[indexOf(id)]; }
    constexpr const SkinButton& operator[](SkinButtonId id) const { return buttons_[indexOf(id)]; }

private:
    static constexpr std::size_t indexOf(SkinButtonId id) {
        return static_cast<std::size_t>(id) - 1;
    }

    std::array<SkinButton, 5> buttons_;
};

// Rectangles and start looks as the face is created.
constexpr SkinButtons InitialButtons() {
    return SkinButtons({{
        {{65, 25, 90, 50}, SkinButtonLook::Greyed},
        {{100, 60, 128, 88}, SkinButtonLook::Greyed},
        {{65, 100, 90, 125}, SkinButtonLook::Greyed},
        {{25, 60, 50, 85}, SkinButtonLook::Normal},
        {{60, 60, 90, 90}, SkinButtonLook::Normal},
    }});
}

} // namespace tunelet
