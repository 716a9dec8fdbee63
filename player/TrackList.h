#pragma once

// The track list the player walks: the entries in playing order, the current one, and where the
// end of a track or a step goes from it.

#include "playlist/PlaylistModel.h"
#include "playlist/TrackAdvance.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace tunelet {

class TrackList {
public:
    const PlaylistModel& entries() const { return entries_; }
    // -1 exactly while the list is empty.
    std::int32_t current() const { return current_; }
    const QString& currentPath() const { return entries_.at(current_); }

    // The paths go in right after the current entry, in their order, and the first of them
    // becomes current.
    void insertAfterCurrent(const QStringList& paths);
    // The paths become the list and the entry at `row` (the first for -1) current.
    void replace(const QStringList& paths, std::int32_t row);
    // `index` is an entry of the list.
    void setCurrent(std::int32_t index) { current_ = index; }

    // The entry a step that way reaches, wrapping with auto-repeat and passing over the
    // entries `exists` refuses; none where there is none.
    std::optional<std::int32_t> neighbour(TrackStep step, bool autoRepeat,
                                          const std::function<bool(const QString&)>& exists) const;

private:
    PlaylistModel entries_;
    std::int32_t current_ = -1;
};

} // namespace tunelet
