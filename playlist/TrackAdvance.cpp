#include "playlist/TrackAdvance.h"

namespace tunelet {

std::optional<std::int32_t> NextTrackToPlay(std::int32_t current, const QStringList& paths,
                                            bool autoRepeat,
                                            const std::function<bool(const QString&)>& exists) {
    const auto count = static_cast<std::int32_t>(paths.size());
    for (std::int32_t step = 1; step <= count; ++step) {
        const std::int32_t candidate = current + step;
        if (candidate >= count && !autoRepeat) {
            return std::nullopt;
        }
        const std::int32_t index = candidate % count;
        if (exists(paths[index])) {
            return index;
        }
    }
    return std::nullopt;
}

} // namespace tunelet
