/*
 * Feeds ReadMidi files built in memory and compares what it keeps: events, ticks, payloads and the
 * status Ok, Partial or Failed. Well-formed files come first, then a table of damaged ones that
 * one parameterized test runs through, and near the end a folder of files on disk. Several tests
 * also build a Song from the result, because the reader's output has to be usable there even when
 * part of the file was lost.
 */
#include "engine/MidiFile.h"

#include "engine/Song.h"
#include "tests/engine/MidiBuilder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace tunelet::engine {
namespace {

using testing::Bytes;
using testing::TrackBuilder;

// Leaves the track without an end-of-track event, so callers add end() or use the lack of it.
// Three notes give six events, since a release is an event too, and last 3 * 96 ticks.
TrackBuilder scale(int notes = 3) {
    TrackBuilder track;
    for (int i = 0; i < notes; ++i) {
        track.note(0, 0, 60 + i, 100).note(96, 0, 60 + i, 0);
    }
    return track;
}

TEST(MidiFileTest, ReadsChannelMetaAndSysExEventsWithRunningStatus) {
    TrackBuilder track;
    track.text(0, 0x03, "name")
        .event(0, {0x90, 60, 100})
        .event(10, {62, 90})                            // running status
        .event(0, {0xF0, 0x04, 0x7E, 0x7F, 0x09, 0x01}) // first packet, no F7 yet
        .event(5, {0xF7, 0x01, 0xF7})                   // its continuation
        .event(1, {64, 80})                             // running status survives sysex
        .event(0, {0xC1, 5})
        .end(20);
    const ReadResult read = ReadMidi(testing::Smf(0, 96, {track}));
    ASSERT_EQ(read.status, ReadStatus::Ok) << read.problem;
    const auto& events = read.file.tracks.at(0).events;
    // Six events and the end of track make seven: the two SysEx packets count as one.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[1].status, 0x90);
    EXPECT_EQ(events[2].status, 0x90);
    EXPECT_EQ(events[2].data1, 62);
    EXPECT_EQ(events[2].tick, 10u);
    EXPECT_EQ(events[3].kind, EventKind::SysEx);
    // The joined SysEx takes the tick of its last packet, 10 + 0 + 5.
    EXPECT_EQ(events[3].tick, 15u);
    const auto sysex = read.file.payloadOf(read.file.tracks[0], events[3]);
    // Neither the length bytes nor the closing F7 is part of the payload.
    EXPECT_EQ(Bytes(sysex.begin(), sysex.end()), (Bytes{0x7E, 0x7F, 0x09, 0x01}));
    EXPECT_EQ(events[4].data1, 64);
    EXPECT_EQ(events[5].status, 0xC1);
    EXPECT_EQ(events[5].data1, 5);
    // 10 + 5 + 1 + 20: the end event's own delta counts.
    EXPECT_EQ(read.file.tracks[0].endTick, 36u);
}

TEST(MidiFileTest, SmpteDivisionTimesEventsInFramesAndIgnoresTempo) {
    TrackBuilder track;
    // The tempo event would matter in a file counted in beats; here 250 ticks at 1000 a second
    // stay 0.25 s.
    track.tempo(0, 1'000'000).note(0, 0, 60, 100).note(250, 0, 60, 0).end(0);
    // 25 frames per second of 40 ticks: 1000 ticks a second.
    const ReadResult read = ReadMidi(testing::Smf(0, 0xE728, {track}));
    ASSERT_EQ(read.status, ReadStatus::Ok);
    EXPECT_TRUE(read.file.division.smpte);
    const Song song(read.file);
    EXPECT_DOUBLE_EQ(song.durationSeconds(), 0.25);
}

TEST(MidiFileTest, RiffMidiFormHoldsTheSameFile) {
    const Bytes smf = testing::Smf(1, 96, {scale().end()});
    const ReadResult plain = ReadMidi(smf);
    const ReadResult riff = ReadMidi(testing::Rmid(smf));
    ASSERT_EQ(riff.status, ReadStatus::Ok) << riff.problem;
    EXPECT_EQ(riff.file.tracks.at(0).events.size(), plain.file.tracks.at(0).events.size());
    EXPECT_EQ(Song(riff.file).length(), Song(plain.file).length());
}

TEST(MidiFileTest, KaraokeLyricsAreMetaEventsOfAnOrdinaryFile) {
    TrackBuilder words;
    words.text(0, 0x01, "@KMIDI KARAOKE FILE").text(0, 0x05, "Hel").text(96, 0x05, "lo").end();
    const ReadResult read = ReadMidi(testing::Smf(1, 96, {scale().end(), words}));
    ASSERT_EQ(read.status, ReadStatus::Ok);
    const Song song(read.file);
    // The scale's releases are note-on events with velocity 0 and must not count as notes.
    EXPECT_EQ(song.stats().notes, 3u);
    EXPECT_EQ(song.stats().tracks, 2u);
}

// The bytes come from a function, so a file is built when its test runs and not while the table is
// initialised.
struct MalformedCase {
    const char* name;
    std::function<Bytes()> bytes;
    ReadStatus expected;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter by its name.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes withTrackLength(std::uint32_t claimed, const Bytes& body) {
    Bytes out = testing::Header(0, 1, 96);
    testing::appendChunk(out, "MTrk", body, claimed);
    return out;
}

// Takes the bytes by value, so the caller's copy stays whole; dropping more than there is gives an
// empty file.
Bytes cutShort(Bytes bytes, std::size_t drop) {
    bytes.resize(bytes.size() > drop ? bytes.size() - drop : 0);
    return bytes;
}

// Failed is expected where the header is unusable or no track can be reached, Partial where
// something can be kept although data is cut, missing or malformed, and Ok where the oddity can be
// passed over. The names become part of the test names, so they must be unique and made of letters
// and digits.
const MalformedCase kMalformed[] = {
    {"Empty", [] { return Bytes{}; }, ReadStatus::Failed},
    {"NotMidi", [] { return Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'i', 'd', 'i'}; },
     ReadStatus::Failed},
    {"HeaderOnly", [] { return testing::Header(0, 1, 96); }, ReadStatus::Failed},
    {"HeaderCutShort", [] { return cutShort(testing::Header(0, 1, 96), 3); }, ReadStatus::Failed},
    {"ZeroTracks", [] { return testing::Header(1, 0, 96); }, ReadStatus::Failed},
    {"ZeroDivision", [] { return testing::Smf(0, 0, {scale()}); }, ReadStatus::Failed},
    {"UnknownSmpteRate", [] { return testing::Smf(0, 0xEC28, {scale().end()}); },
     ReadStatus::Failed},
    {"FormatThree", [] { return testing::Smf(3, 96, {scale()}); }, ReadStatus::Failed},
    {"TruncatedChunk", [] { return cutShort(testing::Smf(0, 96, {scale().end()}), 5); },
     ReadStatus::Partial},
    {"HugeChunkLength", [] { return withTrackLength(0xFFFFFFFFu, scale().end().bytes()); },
     ReadStatus::Partial},
    {"GigabyteClaimedInTinyFile", [] { return withTrackLength(1u << 30, scale(1).bytes()); },
     ReadStatus::Partial},
    {"VariableLengthOverFourBytes",
     [] {
         TrackBuilder track = scale();
         // Four bytes with the top bit set and a fifth to end the delta: delta() stops at four, so
         // this one is written raw.
         track.raw({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}).end();
         return testing::Smf(0, 96, {track});
     },
     ReadStatus::Partial},
    {"MissingEndOfTrack", [] { return testing::Smf(0, 96, {scale()}); }, ReadStatus::Partial},
    {"DataByteWithoutStatus",
     [] {
         TrackBuilder track;
         // 60 is below 0x80 and no status came before it, so there is none to run on.
         track.event(0, {60, 100}).end();
         return testing::Smf(0, 96, {track});
     },
     ReadStatus::Partial},
    {"MetaLongerThanTrack",
     [] {
         TrackBuilder track = scale();
         track.event(0, {0xFF, 0x01, 0x7F, 'x'});
         return testing::Smf(0, 96, {track});
     },
     ReadStatus::Partial},
    {"FewerTracksThanHeaderNames",
     [] {
         Bytes out = testing::Header(1, 3, 96);
         const Bytes body = scale().end().bytes();
         testing::appendChunk(out, "MTrk", body, static_cast<std::uint32_t>(body.size()));
         return out;
     },
     ReadStatus::Partial},
    {"RunningStatusAfterMetaEvent",
     [] {
         TrackBuilder track;
         // The bytes 60 and 0 rely on the 0x90 from before the text, so the reader has to keep the
         // running status across a meta event.
         track.note(0, 0, 60, 100).text(0, 0x01, "between").event(96, {60, 0}).end();
         return testing::Smf(0, 96, {track});
     },
     ReadStatus::Ok},
    {"TempoZero",
     [] {
         TrackBuilder track = scale();
         track.tempo(0, 0).end();
         return testing::Smf(0, 96, {track});
     },
     ReadStatus::Ok},
    {"TempoMetaTooShort",
     [] {
         TrackBuilder track = scale();
         track.event(0, {0xFF, 0x51, 0x01, 0x10}).end();
         return testing::Smf(0, 96, {track});
     },
     ReadStatus::Ok},
    {"ForeignChunkBeforeTrack",
     [] {
         Bytes out = testing::Header(0, 1, 96);
         // The claimed length matches the ten bytes, so skipping by it lands on the track chunk.
         testing::appendChunk(out, "Junk", Bytes(10, 'j'), 10);
         const Bytes body = scale().end().bytes();
         testing::appendChunk(out, "MTrk", body, static_cast<std::uint32_t>(body.size()));
         return out;
     },
     ReadStatus::Ok},
    {"RmidWithWrongSizes",
     [] { return testing::Rmid(testing::Smf(0, 96, {scale().end()}), 7, 9999); },
     ReadStatus::Partial},
    {"RmidWithoutDataChunk", [] { return testing::Rmid(Bytes{}, 4, 0xFFFFFFF0u); },
     ReadStatus::Failed},
    {"RmidCutInsideItsHeader",
     [] { return Bytes{'R', 'I', 'F', 'F', 1, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a'}; },
     ReadStatus::Failed},
};

class MalformedFileTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFileTest, FailsOrLoadsWhatItCan) {
    const ReadResult read = ReadMidi(GetParam().bytes());
    EXPECT_EQ(read.status, GetParam().expected) << read.problem;
    if (read.status != ReadStatus::Failed) {
        // A Partial result still promises at least one track.
        EXPECT_FALSE(read.file.tracks.empty());
        const Song song(read.file); // must build from whatever was kept
        EXPECT_GE(song.length(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedFileTest, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiFileTest, TruncatedLastTrackKeepsTheTracksBeforeIt) {
    // The end event and the last release take four bytes each, so the cut removes just those two
    // and leaves nine of the second track's eleven events in the file.
    const Bytes bytes = cutShort(testing::Smf(1, 96, {scale().end(), scale(5).end()}), 8);
    const ReadResult read = ReadMidi(bytes);
    ASSERT_EQ(read.status, ReadStatus::Partial);
    ASSERT_EQ(read.file.tracks.size(), 2u);
    EXPECT_EQ(read.file.tracks[0].events.size(), 7u);
    EXPECT_GT(read.file.tracks[1].events.size(), 4u);
}

TEST(MidiFileTest, OutsideSuiteFilesLoadExceptTheOnesThatAreNotMidi) {
    const std::set<std::string> notMidi = {"test-empty-file.mid", "test-not-a-midi-file.mid",
                                           "test-syx-7e-06-01-id-request.syx"};
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TUNELET_TEST_MIDI_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".md") {
            continue;
        }
        ++files;
        const ReadResult read = ReadMidiFile(entry.path().string());
        if (notMidi.count(name)) {
            EXPECT_EQ(read.status, ReadStatus::Failed) << name;
        } else {
            // Partial is accepted here; the test asks just that something loads.
            EXPECT_NE(read.status, ReadStatus::Failed) << name << ": " << read.problem;
        }
    }
    // Counts the files that are not MIDI too, but no .md file. The number has to change with the
    // folder, and it catches a folder that is incomplete.
    EXPECT_EQ(files, 73);
}

TEST(MidiFileTest, MissingFileFails) {
    EXPECT_EQ(ReadMidiFile("/nonexistent/tunelet.mid").status, ReadStatus::Failed);
}

} // namespace
} // namespace tunelet::engine
