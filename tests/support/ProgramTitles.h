#pragma once

// The version as texts show it, taken from the build's one source, and the main window's
// titles as a user reads them.

#include "program/ProgramIdentity.h"

#include <QString>

namespace tunelet::testing {

// "Tunelet 2.02", as the idle title and --version show it.
inline QString NameAndVersion() {
    return QStringLiteral("Tunelet ") + QLatin1String(kProgramVersion);
}

// The title while a track is loaded: `track` is its name and place, "song.mid [0]".
inline QString TrackTitle(const QString& track) {
    return QStringLiteral("Tunelet ver.") + QLatin1String(kProgramVersion) + QStringLiteral(" - ") +
           track;
}

} // namespace tunelet::testing
