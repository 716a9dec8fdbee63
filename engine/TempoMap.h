#pragma once

// Where each tick of a song falls in seconds, and back, through the song's tempo changes.

#include <cstdint>
#include <vector>

namespace tunelet::engine {

inline constexpr std::uint32_t kDefaultMicrosPerQuarter = 500'000; // 120 beats per minute

class TempoMap {
public:
    explicit TempoMap(double ticksPerQuarter);

    // Changes must come in tick order; a later change at the same tick replaces the earlier.
    // A tempo of 0 means nothing and is ignored.
    void addTempo(double tick, std::uint32_t microsPerQuarter);

    double secondsAt(double tick) const;
    double tickAt(double seconds) const;
    double ticksPerQuarter() const { return ticksPerQuarter_; }

private:
    struct Span {
        double tick;
        double seconds;
        double secondsPerTick;
    };
    const Span& spanAtTick(double tick) const;
    const Span& spanAtSeconds(double seconds) const;

    double ticksPerQuarter_;
    std::vector<Span> spans_;
};

} // namespace tunelet::engine
