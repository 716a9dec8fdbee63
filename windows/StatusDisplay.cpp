#include "windows/StatusDisplay.h"

#include "playback/MidiPlayback.h"
#include "support/LangUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tunelet {

namespace {

constexpr int kStatusPrefixText = 7;

int statusWordText(std::int32_t midiState) {
    switch (midiState) {
    case msNoFile:
        return 6;
    case msPlaying:
        return 3;
    case msStopped:
        return 5;
    case msPaused:
        return 4;
    default:
        return -1;
    }
}

} // namespace

QString StatusWord(std::int32_t midiState) {
    const int text = statusWordText(midiState);
    return text < 0 ? QString() : LangTexts[text];
}

QString StatusLine(std::int32_t midiState) {
    return LangTexts[kStatusPrefixText] + QLatin1Char(' ') + StatusWord(midiState);
}

std::int32_t GaugePercent(MusicTime position, MusicTime length) {
    const double percent = static_cast<double>(position) / static_cast<double>(length) * 100.0;
    // The default rounding mode sends halves to the even neighbour.
    const double rounded = std::nearbyint(percent);
    // Far past either end the value would not fit; the gauge clamps to 0..100 anyway.
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(rounded, kLowest, kHighest));
}

} // namespace tunelet
