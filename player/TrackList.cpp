/*
 * Edits the playing order and keeps the current index in step with it; the walk to a neighbouring
 * entry is left to NextTrackToPlay.
 */
#include "player/TrackList.h"

#include <algorithm>

namespace tunelet {

void TrackList::insertAfterCurrent(const QStringList& paths) {
    const std::int32_t first = current_ + 1;
    for (std::int32_t i = 0; i < paths.size(); ++i) {
        entries_.insert(first + i, paths[i]);
    }
    // With no paths, moving to `first` could leave current_ past the last entry.
    if (!paths.isEmpty()) {
        current_ = first;
    }
}

void TrackList::replace(const QStringList& paths, std::int32_t row) {
    entries_.setPaths(paths);
    current_ = paths.isEmpty() ? -1 : std::max(row, 0);
}

std::optional<std::int32_t>
TrackList::neighbour(TrackStep step, bool autoRepeat,
                     const std::function<bool(const QString&)>& exists) const {
    return NextTrackToPlay(current_, entries_.paths(), autoRepeat, exists, step);
}

} // namespace tunelet
