#pragma once

// Where the player goes when a track has ended: the next entry of the list, wrapping to the
// first with auto-repeat. Entries whose file is missing are passed over, so one vanished file
// doesn't stop a whole evening's list; each entry is tried at most once per end of track.
// The Next and Previous commands walk the list the same way, forward and back.

#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace tunelet {

enum class TrackStep : std::int32_t { Forward = 1, Back = -1 };

// The index to load next, or nothing when the player should rest on the track that ended.
[[nodiscard]] std::optional<std::int32_t>
NextTrackToPlay(std::int32_t current, const QStringList& paths, bool autoRepeat,
                const std::function<bool(const QString&)>& exists,
                TrackStep step = TrackStep::Forward);

} // namespace tunelet
