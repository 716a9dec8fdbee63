/*
 * Keeps the tempo as a list of spans, each with its starting tick, its starting second and its
 * seconds per tick. Both conversions find the last span starting at or before the position by
 * binary search, then go on linearly from its start, so the spans must stay sorted.
 */
#include "engine/TempoMap.h"

#include <algorithm>

namespace tunelet::engine {

TempoMap::TempoMap(double ticksPerQuarter) : ticksPerQuarter_(ticksPerQuarter) {
    spans_.push_back({0.0, 0.0, kDefaultMicrosPerQuarter * 1e-6 / ticksPerQuarter});
}

void TempoMap::addTempo(double tick, std::uint32_t microsPerQuarter) {
    if (microsPerQuarter == 0) {
        return;
    }
    const double secondsPerTick = microsPerQuarter * 1e-6 / ticksPerQuarter_;
    if (spans_.back().tick == tick) {
        spans_.back().secondsPerTick = secondsPerTick;
        return;
    }
    // The start in seconds comes from the spans already there: at 480 ticks per quarter and the
    // default tempo, a change at tick 960 starts at 1.0 s.
    spans_.push_back({tick, secondsAt(tick), secondsPerTick});
}

const TempoMap::Span& TempoMap::spanAtTick(double tick) const {
    auto after = std::upper_bound(spans_.begin(), spans_.end(), tick,
                                  [](double t, const Span& span) { return t < span.tick; });
    return after == spans_.begin() ? spans_.front() : *(after - 1);
}

const TempoMap::Span& TempoMap::spanAtSeconds(double seconds) const {
    auto after = std::upper_bound(spans_.begin(), spans_.end(), seconds,
                                  [](double s, const Span& span) { return s < span.seconds; });
    return after == spans_.begin() ? spans_.front() : *(after - 1);
}

double TempoMap::secondsAt(double tick) const {
    const Span& span = spanAtTick(tick);
    return span.seconds + (tick - span.tick) * span.secondsPerTick;
}

double TempoMap::tickAt(double seconds) const {
    const Span& span = spanAtSeconds(seconds);
    return span.tick + (seconds - span.seconds) / span.secondsPerTick;
}

} // namespace tunelet::engine
