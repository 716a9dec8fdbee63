#include "player/StatusDisplay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tunelet {

QString StatusWord(PlaybackState state, const InterfaceTexts& texts) {
    switch (state) {
    case PlaybackState::NoFile:
        return texts[Text::NoFileStatus];
    case PlaybackState::Playing:
        return texts[Text::PlayingStatus];
    case PlaybackState::Stopped:
        return texts[Text::StoppedStatus];
    case PlaybackState::Paused:
        return texts[Text::PausedStatus];
    case PlaybackState::NotReady:
        break;
    }
    return {};
}

QString StatusLine(PlaybackState state, const InterfaceTexts& texts) {
    return texts[Text::StatusPrefix] + QLatin1Char(' ') + StatusWord(state, texts);
}

std::int32_t GaugePercent(TrackTicks position, TrackTicks length) {
    const double percent = static_cast<double>(position) / static_cast<double>(length) * 100.0;
    // The default rounding mode sends halves to the even neighbour.
    const double rounded = std::nearbyint(percent);
    // Far past either end the value would not fit; the gauge clamps to 0..100 anyway.
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(rounded, kLowest, kHighest));
}

} // namespace tunelet
