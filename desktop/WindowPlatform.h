#pragma once

// Which of Qt's window platforms Tunelet starts on, settled before the application object is
// made, since Qt aborts the program when the one it tries can't start. The windows place and
// move themselves, which only X11 allows: XWayland (xcb) comes first wherever its display
// answers, the native Wayland platform when there is none. A platform the user chose
// (-platform, QT_QPA_PLATFORM; an empty variable is none) is kept.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tunelet {

struct PlatformChoice {
    // For QT_QPA_PLATFORM; empty when the user's own choice stands.
    QByteArray platform;
    // When not empty, no platform can start: why, for standard error.
    QString failure;
};

// `chosen` is the -platform option's value; `display` the -display option's.
[[nodiscard]] PlatformChoice ChooseWindowPlatform(const std::optional<QByteArray>& chosen,
                                                  const std::optional<QByteArray>& display);

// Sets the environment for the choice, or says on standard error why there is none; false
// then, and the program ends with kNoPlatformStatus.
[[nodiscard]] bool ApplyWindowPlatform(const PlatformChoice& choice);

inline constexpr int kNoPlatformStatus = 1;

} // namespace tunelet
