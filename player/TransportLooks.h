#pragma once

// The three looks of the transport: which of Play, Stop and Pause are live on the face and in
// the menu.

#include "skin/SkinButtons.h"

namespace tunelet {

enum class TransportLook { NothingLoaded, Ready, Running };

struct TransportEnabled {
    bool play;
    bool stop;
    bool pause;
};

constexpr TransportEnabled EnabledIn(TransportLook look) {
    switch (look) {
    case TransportLook::Ready:
        return {true, false, false};
    case TransportLook::Running:
        return {false, true, true};
    case TransportLook::NothingLoaded:
        break;
    }
    return {false, false, false};
}

// Sets the looks of Play, Stop and Pause; Open and Menu are not the transport's.
constexpr void ApplyLook(TransportLook look, TSkinButtons& buttons) {
    const TransportEnabled enabled = EnabledIn(look);
    buttons[btPlay].State = enabled.play ? bstUp : bstDisabled;
    buttons[btStop].State = enabled.stop ? bstUp : bstDisabled;
    buttons[btPause].State = enabled.pause ? bstUp : bstDisabled;
}

} // namespace tunelet
