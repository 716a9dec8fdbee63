// Lengths computed from hostile files: whatever the tempo and deltas, every conversion to the
// engine's integers is defined, and a render stops at what a WAV file can hold.

#include "engine/Lengths.h"

#include "engine/Song.h"
#include "engine/WaveFile.h"
#include "tests/engine/MidiBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tunelet::engine {
namespace {

using testing::TrackBuilder;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

TEST(LengthsTest, ClampedIntegerHoldsEveryDoubleInItsRange) {
    struct Case {
        double value;
        std::int64_t expected;
    };
    for (const Case& c :
         {Case{42.0, 42}, Case{-7.0, -7}, Case{kNaN, -100}, Case{kInfinity, 100},
          Case{-kInfinity, -100}, Case{1e300, 100}, Case{100.0, 100}, Case{-100.0, -100}}) {
        EXPECT_EQ(ClampedInteger(c.value, -100, 100), c.expected) << c.value;
    }
    // 2^63 does not fit in an int64 although the bound converts to it.
    EXPECT_EQ(ClampedInteger(9223372036854775808.0, 0, kMax64), kMax64);
    EXPECT_EQ(ClampedInteger(-9223372036854775808.0, std::numeric_limits<std::int64_t>::min(), 0),
              std::numeric_limits<std::int64_t>::min());
}

TEST(LengthsTest, MusicClockWrapsExactlyWhateverTheCount) {
    EXPECT_EQ(WrappedMusicTicks(5.4), 5);
    EXPECT_EQ(WrappedMusicTicks(4294967296.0 + 7.0), 7);
    EXPECT_EQ(WrappedMusicTicks(-3.0), -3);
    EXPECT_EQ(WrappedMusicTicks(kInfinity), 0);
    EXPECT_EQ(WrappedMusicTicks(kNaN), 0);
    const std::int64_t huge = WrappedMusicTicks(1e30);
    EXPECT_GE(huge, 0);
    EXPECT_LT(huge, std::int64_t{1} << 32);
}

TEST(LengthsTest, ReferenceTimeOfCountsIsExactAndNeverOverflows) {
    struct Case {
        std::int64_t count;
        std::int64_t perSecond;
        std::int64_t units;
    };
    for (const Case& c : {
             Case{44100, 44100, 10'000'000},
             Case{1, 44100, 226},
             Case{-1, 1536, -6510},
             Case{-44101, 44100, -10'000'226},
             // 660 years of frames still convert, where count * 10^7 would overflow.
             Case{1'000'000'000'000'000, 48000, 208'333'333'333'333'333},
         }) {
        EXPECT_EQ(ReferenceTimeOfCount(c.count, c.perSecond).count(), c.units)
            << c.count << " at " << c.perSecond;
    }
}

TEST(LengthsTest, ReferenceTimeOfSecondsRoundsAndHoldsWithinHalfTheClock) {
    struct Case {
        double seconds;
        std::int64_t units;
    };
    for (const Case& c :
         {Case{1.5, 15'000'000}, Case{0.000'000'04, 0}, Case{0.000'000'06, 1}, Case{-2.0, 0},
          Case{kNaN, 0}, Case{1e300, kMax64 / 2}, Case{kInfinity, kMax64 / 2}}) {
        EXPECT_EQ(ReferenceTimeOfSeconds(c.seconds).count(), c.units) << c.seconds;
    }
}

TEST(LengthsTest, RenderIsTheSongAndASecondCutAtTheWaveLimit) {
    struct Case {
        double seconds;
        std::int64_t frames;
        bool cut;
    };
    const std::int64_t rate = 44100;
    for (const Case& c : {
             Case{180.0, 181 * rate, false},
             Case{0.0, rate, false},
             Case{24'400.0, kMaxWaveFrames, true}, // 4.3 GB of audio
             Case{kMaxWaveFrames / 44100.0 - 1.0, kMaxWaveFrames, false},
             Case{1e300, kMaxWaveFrames, true},
             Case{kInfinity, kMaxWaveFrames, true},
             Case{kNaN, 0, true},
         }) {
        const RenderLength length = PlanRender(c.seconds, static_cast<int>(rate), kMaxWaveFrames);
        EXPECT_EQ(length.frames, c.frames) << c.seconds;
        EXPECT_EQ(length.cut, c.cut) << c.seconds;
    }
    // The header's sizes still fit in 32 bits at the limit.
    EXPECT_LE(36 + 4 * kMaxWaveFrames, std::int64_t{UINT32_MAX});
}

// 44 bytes: one tick per quarter, the slowest tempo, and one delta of the largest size.
Song slowestSong() {
    TrackBuilder track;
    track.tempo(0, 0xFFFFFF).note(0, 0, 60, 100).note(0x0FFFFFFF, 0, 60, 0).end();
    const testing::Bytes bytes = testing::Smf(0, 1, {track});
    EXPECT_EQ(bytes.size(), 44u);
    const ReadResult read = ReadMidi(bytes);
    EXPECT_EQ(read.status, ReadStatus::Ok) << read.problem;
    return Song(read.file);
}

TEST(LengthsTest, SlowestSongHasTheLongestLengthAndARenderThatEnds) {
    const Song song = slowestSong();
    EXPECT_EQ(song.length(), std::numeric_limits<MusicTime>::max());
    EXPECT_NEAR(song.durationSeconds(), 0x0FFFFFFF * (0xFFFFFF * 1e-6), 1.0);
    const RenderLength length = PlanRender(song.durationSeconds(), 192000, kMaxWaveFrames);
    EXPECT_TRUE(length.cut);
    EXPECT_EQ(length.frames, kMaxWaveFrames);
    // A smaller limit cuts there.
    EXPECT_EQ(PlanRender(song.durationSeconds(), 44100, 1000).frames, 1000);
}

} // namespace
} // namespace tunelet::engine
