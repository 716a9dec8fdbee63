#pragma once

// What a screen reader is told of the face, decided without a window: the buttons' names in
// the interface language, the menu's words where the menu has the command, and the gauges'
// reading as a person says it.

#include "playback/MidiPlayback.h"
#include "skin/SkinButtons.h"
#include "texts/InterfaceTexts.h"

#include <QString>
#include <chrono>

namespace tunelet {

QString FaceButtonName(SkinButtonId id, const InterfaceTexts& texts);

// Minutes and seconds, and the hours only where there are some: "1:02", "1:00:05".
QString SpokenPlayTime(std::chrono::microseconds time);

// How far the track has played of its length: "1:02 of 3:40".
QString PlayedOfLength(std::chrono::microseconds played, std::chrono::microseconds length,
                       const InterfaceTexts& texts);

} // namespace tunelet
