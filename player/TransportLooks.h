#pragma once

// The three looks of the transport: which of Play, Stop and Pause are live on the face and in
// the menu.

#include "playback/MidiPlayback.h"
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

// The look a view shows for the playback state: nothing loaded until the first file has been
// found on disk, and after that Play stays live even where its load failed.
constexpr TransportLook LookOf(PlaybackState state, bool fileFound) {
    switch (state) {
    case PlaybackState::Playing:
        return TransportLook::Running;
    case PlaybackState::Stopped:
    case PlaybackState::Paused:
        return TransportLook::Ready;
    case PlaybackState::NotReady:
    case PlaybackState::NoFile:
        break;
    }
    return fileFound ? TransportLook::Ready : TransportLook::NothingLoaded;
}

// Sets the looks of Play, Stop and Pause; Open and Menu are not the transport's.
constexpr void ApplyLook(TransportLook look, SkinButtons& buttons) {
    const TransportEnabled enabled = EnabledIn(look);
    buttons[SkinButtonId::Play].look =
        enabled.play ? SkinButtonLook::Normal : SkinButtonLook::Greyed;
    buttons[SkinButtonId::Stop].look =
        enabled.stop ? SkinButtonLook::Normal : SkinButtonLook::Greyed;
    buttons[SkinButtonId::Pause].look =
        enabled.pause ? SkinButtonLook::Normal : SkinButtonLook::Greyed;
}

} // namespace tunelet
