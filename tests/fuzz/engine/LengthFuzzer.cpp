// libFuzzer harness over the engine's length arithmetic alone: a tempo map built from any
// division and tempo changes, and doubles of any value (NaN, infinities, huge) turned into
// frames, music times and render lengths.

#include "engine/Lengths.h"
#include "engine/TempoMap.h"
#include "engine/WaveFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using namespace tunelet::engine;

void require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool has(std::size_t count) const { return size_ - pos_ >= count; }
    template <typename T> T take() {
        T value{};
        if (has(sizeof value)) {
            std::memcpy(&value, data_ + pos_, sizeof value);
            pos_ += sizeof value;
        }
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

void checkConversions(double value) {
    const std::int64_t clamped = ClampedInteger(value, -1000, 1000);
    require(clamped >= -1000 && clamped <= 1000);
    const std::int64_t wide = ClampedInteger(value, std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max());
    if (std::isfinite(value) && std::fabs(value) < 1e18) {
        require(static_cast<double>(wide) == std::trunc(value));
    }
    require(MusicTimeOfLength(value) >= 0);
    const std::int64_t wrapped = WrappedMusicTicks(value);
    require(wrapped > -(std::int64_t{1} << 32) && wrapped < (std::int64_t{1} << 32));
    for (const int rate : {8000, 44100, 192000}) {
        const RenderLength length = PlanRender(value, rate, kMaxWaveFrames);
        require(length.frames >= 0 && length.frames <= kMaxWaveFrames);
        // Uncut means the whole song and its second of tail fit.
        require(length.cut || static_cast<double>(length.frames) >= (value + 1.0) * rate);
    }
}

// Tempo changes from the input, in tick order; the map must stay monotonic both ways.
void checkTempoMap(Input& input) {
    const auto division = input.take<std::uint16_t>();
    TempoMap tempo(division == 0 ? 1.0 : division);
    double tick = 0;
    while (input.has(8)) {
        tick += input.take<std::uint32_t>() & 0x0FFFFFFFu;
        tempo.addTempo(tick, input.take<std::uint32_t>() & 0xFFFFFFu);
    }
    double previousSeconds = -1;
    for (double at = 0; at <= tick * 1.5 + 10; at += (tick + 10) / 64) {
        const double seconds = tempo.secondsAt(at);
        require(std::isfinite(seconds) && seconds >= previousSeconds);
        previousSeconds = seconds;
        checkConversions(seconds);
        const double back = tempo.tickAt(seconds);
        require(std::isfinite(back));
        checkConversions(back * 768.0 / tempo.ticksPerQuarter());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    checkConversions(input.take<double>());
    checkTempoMap(input);
    return 0;
}
