/*
 * Puts button names and play times into words from the interface texts it is handed, keeping no
 * state; an id without a button gets an empty name.
 */
#include "player/FaceSpeech.h"

#include <algorithm>

namespace tunelet {

QString FaceButtonName(SkinButtonId id, const InterfaceTexts& texts) {
    switch (id) {
    case SkinButtonId::Play:
        return texts[Text::PlayItem];
    case SkinButtonId::Stop:
        return texts[Text::StopItem];
    case SkinButtonId::Pause:
        return texts[Text::PauseItem];
    case SkinButtonId::Open:
        return texts[Text::OpenItem];
    case SkinButtonId::Menu:
        return texts[Text::MenuButton];
    case SkinButtonId::None:
        break;
    }
    return {};
}

QString SpokenPlayTime(std::chrono::microseconds time) {
    // A negative time counts as zero, and a part of a second is dropped.
    const std::int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::max(time, decltype(time){0})).count();
    const std::int64_t hours = seconds / 3600;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0) {
        return minutesAndSeconds;
    }
    // Minutes are padded only after an hour: 3605 seconds make "0:05", widened to "00:05", and so
    // "1:00:05", while 62 seconds stay "1:02".
    return QStringLiteral("%1:").arg(hours) + minutesAndSeconds.rightJustified(5, QLatin1Char('0'));
}

QString PlayedOfLength(std::chrono::microseconds played, std::chrono::microseconds length,
                       const InterfaceTexts& texts) {
    return texts[Text::PlayedOfLength].arg(SpokenPlayTime(played), SpokenPlayTime(length));
}

} // namespace tunelet
