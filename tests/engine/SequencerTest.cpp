/*
 * Renders one crowded song twice through a Sequencer, first with at most one block per call and
 * then with up to kMostBlocksPerCall, and demands equal samples from both. The song is written as
 * MIDI bytes, read back and wrapped in a Song, which must outlive the renders because play
 * requests carry its address. Each render creates its own synthesizer, so no sounding notes pass
 * from one to the other.
 */
#include "engine/Sequencer.h"

#include "engine/MidiFile.h"
#include "engine/Song.h"
#include "engine/Synthesizer.h"
#include "tests/engine/MidiBuilder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace tunelet::engine {
namespace {

using testing::TrackBuilder;

// Sixteen channels of chords at uneven times with a tempo change, and a burst of note-ons
// larger than a block takes, so events fall inside, at the edge of and across long calls.
Song denseSong() {
    TrackBuilder conductor;
    conductor.tempo(0, 500'000).tempo(1900, 350'000).end();
    std::vector<TrackBuilder> tracks{conductor};
    for (int channel = 0; channel < 16; ++channel) {
        TrackBuilder track;
        track.event(
            0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(channel * 7)});
        for (int chord = 0; chord < 12; ++chord) {
            // Keys stay within 40 to 79 and gaps within 37 to 247 ticks. Channel 1's first chord
            // has key 45 and gap 37 + 13 = 50, and its release follows 50 / 2 + 1 = 26 ticks
            // later.
            const int key = 40 + (channel * 5 + chord * 3) % 40;
            const auto gap = static_cast<std::uint32_t>(37 + (channel * 13 + chord * 29) % 211);
            track.note(gap, channel, key, 90).note(0, channel, key + 4, 80);
            track.note(gap / 2 + 1, channel, key, 0).note(0, channel, key + 4, 0);
        }
        tracks.push_back(track.end());
    }
    TrackBuilder burst;
    for (int key = 0; key < 300; ++key) {
        burst.note(key == 0 ? 700 : 0, key % 16, 30 + key % 60, 60);
    }
    tracks.push_back(burst.end());
    const ReadResult read = ReadMidi(testing::Smf(1, 480, tracks));
    EXPECT_NE(read.status, ReadStatus::Failed);
    return Song(read.file);
}

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// Renders in calls of uneven lengths, some shorter than a block, with a restart from the middle
// of the song halfway.
Stereo renderSong(const Song& song, int mostBlocksPerCall) {
    SynthesizerOptions options;
    options.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    options.sampleLoading = SampleLoading::Full;
    auto synthesizer = Synthesizer::Create(options);
    // ASSERT_TRUE needs a void function, so the failure is recorded here and the return is written
    // out.
    EXPECT_TRUE(synthesizer);
    if (!synthesizer) {
        return {};
    }
    Sequencer sequencer(*synthesizer, mostBlocksPerCall);
    sequencer.postPlay({&song, 0, 0, 0});
    // One round is 11406 frames, 14 more than a multiple of 64, so later rounds start at shifted
    // offsets within a 64-frame block.
    constexpr std::size_t kCalls[] = {4096, 1000, 64, 37, 2048, 4160, 1};
    Stereo out;
    for (std::size_t call = 0; out.left.size() < 6 * kDefaultSampleRate; ++call) {
        if (call == 40) {
            // The restart is stamped with the frames rendered so far, 64275 after 40 calls, which
            // is where the next call begins.
            const auto frame = static_cast<std::int64_t>(out.left.size());
            sequencer.postPlay({&song, 1200, frame, 0});
        }
        const std::size_t frames = kCalls[call % std::size(kCalls)];
        const std::size_t at = out.left.size();
        out.left.resize(at + frames);
        out.right.resize(at + frames);
        sequencer.render(out.left.data() + at, out.right.data() + at, frames);
    }
    return out;
}

TEST(SequencerTest, RendersTheSameSamplesWhetherQuietBlocksShareACallOrNot) {
    const Song song = denseSong();
    const Stereo alone = renderSong(song, 1);
    const Stereo together = renderSong(song, kMostBlocksPerCall);
    const float peak =
        std::abs(*std::max_element(alone.left.begin(), alone.left.end(),
                                   [](float a, float b) { return std::abs(a) < std::abs(b); }));
    // Two silent renders would also be equal, so the song must be heard first.
    ASSERT_GT(peak, 0.05f);
    // The three-iterator std::mismatch below needs the second range to be at least as long as the
    // first.
    ASSERT_EQ(alone.left.size(), together.left.size());
    const auto differs = std::mismatch(alone.left.begin(), alone.left.end(), together.left.begin());
    EXPECT_EQ(differs.first, alone.left.end())
        << "first different sample at frame " << (differs.first - alone.left.begin());
    EXPECT_TRUE(alone.right == together.right);
}

} // namespace
} // namespace tunelet::engine
