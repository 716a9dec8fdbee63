#pragma once

// What the status tick shows, decided without a window: the status word and line of the
// current language, and how far through the track the position is.

#include "playback/MidiPlayback.h"
#include "texts/InterfaceTexts.h"

#include <QString>
#include <cstdint>

namespace tunelet {

// The word for a playback state; empty for a state without one.
QString StatusWord(PlaybackState state, const InterfaceTexts& texts);

// The prefix, one blank and the status word.
QString StatusLine(PlaybackState state, const InterfaceTexts& texts);

// Position as a rounded percentage of a non-zero length, halves to the even neighbour. Not
// clamped: a position past the end gives more than 100, a negative one less than 0.
std::int32_t GaugePercent(TrackTicks position, TrackTicks length);

} // namespace tunelet
