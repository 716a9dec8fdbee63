/*
 * Checks the generated demo song from its smallest parts up to the whole file. VariableLength
 * encodes the times between events, MidiTrack orders the notes and wraps them in a chunk, and
 * MakeDemoSong puts out a header followed by seven such chunks. The last test compares the result
 * byte for byte with the copy kept in the source tree, so a change in the generator calls for
 * rewriting that file.
 */
#include "tools/demo/DemoSong.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace tunelet::demo {
namespace {

// Binary mode keeps the bytes free of newline translation. A file that can't be opened gives an
// empty result, which the caller must check for.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads up to 4 bytes, most significant first: 0, 0, 0, 20 gives 20. The at() call throws when the
// range runs past the end.
std::uint32_t bigEndian(const Bytes& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

// 0x2000 is 64 times 128, so it becomes 0x40 with the high bit set, then 0x00. Four bytes hold 28
// bits, which makes 0x0FFFFFFF the largest value; the next one throws.
TEST(VariableLengthTest, EncodesSevenBitsPerByteWithTheHighBitOnAllButTheLast) {
    const struct {
        std::uint32_t value;
        Bytes encoded;
    } cases[] = {
        {0x00, {0x00}},
        {0x40, {0x40}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VariableLength(c.value), c.encoded) << "value " << c.value;
    }
    EXPECT_THROW(VariableLength(0x10000000), std::out_of_range);
}

// Both notes use key 60 on the same channel, so an off written after the new on at tick 10 would
// silence the new note. The 20 bytes are four events of 4 bytes and the 4-byte end event.
TEST(MidiTrackTest, EndsNotesBeforeStartingTheNextAtTheSameTick) {
    MidiTrack track;
    track.note(0, 10, 0, 60, 100);
    track.note(10, 5, 0, 60, 90);
    const Bytes expected{'M',  'T',  'r',  'k',  0, 0, 0, 20, // chunk of 20 bytes
                         0x00, 0x90, 60,   100,               // on at 0
                         0x0A, 0x80, 60,   0x40,              // off at 10
                         0x00, 0x90, 60,   90,                // on at 10
                         0x05, 0x80, 60,   0x40,              // off at 15
                         0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(track.chunk(), expected);
}

// Walks the chunks as a reader would: the header, then tracks whose lengths add up exactly
// and which each end with an End of Track event.
TEST(DemoSongTest, IsAWellFormedTypeOneFileOfSevenTracks) {
    const Bytes song = MakeDemoSong();
    // The header chunk takes 14 bytes: a 4-byte name, a 4-byte length and 6 bytes of data.
    // Stopping here keeps the reads below within the song.
    ASSERT_GE(song.size(), 14u);
    EXPECT_EQ(std::string(song.begin(), song.begin() + 4), "MThd");
    EXPECT_EQ(bigEndian(song, 4, 4), 6u);
    EXPECT_EQ(bigEndian(song, 8, 2), 1u);
    EXPECT_EQ(bigEndian(song, 10, 2), 7u);
    std::size_t at = 14;
    for (int track = 0; track < 7; ++track) {
        ASSERT_LE(at + 8, song.size()) << "track " << track;
        EXPECT_EQ(std::string(song.begin() + static_cast<std::ptrdiff_t>(at),
                              song.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                  "MTrk");
        // The length excludes the 8 bytes of name and length in front of it, so the next track
        // starts at this offset.
        const std::size_t end = at + 8 + bigEndian(song, at + 4, 4);
        ASSERT_LE(end, song.size()) << "track " << track;
        EXPECT_EQ(bigEndian(song, end - 3, 3), 0xFF2F00u) << "track " << track;
        at = end;
    }
    // Trailing bytes after the seventh track would leave the offset short of the end.
    EXPECT_EQ(at, song.size());
}

TEST(DemoSongTest, EqualsTheCommittedFile) {
    const Bytes committed = readFile(TUNELET_DEMO_SONG);
    ASSERT_FALSE(committed.empty()) << "can't read " << TUNELET_DEMO_SONG;
    // Holds only if MakeDemoSong gives the same bytes on each run, so nothing random or
    // time-dependent may go into the song.
    EXPECT_TRUE(MakeDemoSong() == committed)
        << "app/demo/tunelet-demo.mid is out of date: run tunelet-make-demo to rewrite it";
}

} // namespace
} // namespace tunelet::demo
