/*
 * Walks the list from the current entry in either direction until `exists` accepts one.
 */
#include "playlist/TrackAdvance.h"

namespace tunelet {

std::optional<std::int32_t> NextTrackToPlay(std::int32_t current, const QStringList& paths,
                                            bool autoRepeat,
                                            const std::function<bool(const QString&)>& exists,
                                            TrackStep step) {
    const auto count = static_cast<std::int32_t>(paths.size());
    const auto direction = static_cast<std::int32_t>(step);
    // At distance `count` the walk is back at the current entry, which is thus tried last; an
    // empty list skips the loop.
    for (std::int32_t distance = 1; distance <= count; ++distance) {
        const std::int32_t candidate = current + distance * direction;
        if ((candidate >= count || candidate < 0) && !autoRepeat) {
            return std::nullopt;
        }
        // Adding `count` keeps a negative remainder in range: with 3 entries, -1 becomes 2.
        const std::int32_t index = (candidate % count + count) % count;
        if (exists(paths[index])) {
            return index;
        }
    }
    return std::nullopt;
}

} // namespace tunelet
