/*
 * Checks how tempo changes turn ticks into seconds, and how a MIDI file becomes a timeline of
 * events with its lengths, names and presets. Apart from the tempo map, which is tested by itself,
 * the tests write tracks with TrackBuilder; songOf packs them into a file in memory, reads it with
 * ReadMidi and builds the Song whose results are compared. The first argument of a TrackBuilder
 * event is its distance in ticks from the event before it, so the order of the chained calls sets
 * the positions. A note of velocity 0 is a release.
 */
#include "engine/Song.h"

#include "engine/TempoMap.h"
#include "tests/engine/MidiBuilder.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tunelet::engine {
namespace {

using testing::TrackBuilder;

// EXPECT only records a failed read and the Song is built all the same: the ASSERT macros cannot
// be used in a function that returns a value.
Song songOf(int format, std::uint16_t division, const std::vector<TrackBuilder>& tracks) {
    const ReadResult read = ReadMidi(testing::Smf(format, division, tracks));
    EXPECT_NE(read.status, ReadStatus::Failed);
    return Song(read.file);
}

TEST(TempoMapTest, ConvertsBothWaysAcrossTempoChanges) {
    // Nothing is set at tick 0, so the first two beats run at MIDI's default of 500,000
    // microseconds each: 1.0 s at tick 960. Two beats of 1 s bring tick 1920 to 3.0, and one of
    // 0.25 s brings tick 2400 to 3.25.
    TempoMap tempo(480);
    tempo.addTempo(960, 1'000'000); // 60 BPM from beat 2
    tempo.addTempo(1920, 250'000);  // 240 BPM from beat 4
    // A beat of no length must be passed over, leaving the 250,000 set at the same tick in force.
    tempo.addTempo(1920, 0);        // nothing
    EXPECT_DOUBLE_EQ(tempo.secondsAt(960), 1.0);
    EXPECT_DOUBLE_EQ(tempo.secondsAt(1920), 3.0);
    EXPECT_DOUBLE_EQ(tempo.secondsAt(2400), 3.25);
    // Ticks inside each stretch of constant tempo and on both borders, where the way back has to
    // pick the stretch that the way there used.
    for (double tick : {0.0, 100.5, 960.0, 1500.0, 1920.0, 5000.0}) {
        EXPECT_NEAR(tempo.tickAt(tempo.secondsAt(tick)), tick, 1e-9);
    }
}

// The song's name is the first track's name (the sequence name of a type 1 file); a later
// track's name is an instrument's, and a text event is no name.
TEST(SongTest, KeepsTheFirstTracksNameAndCopyrightInUtf8) {
    const Song named = songOf(1, 480,
                              {TrackBuilder()
                                   .text(0, 0x01, "a text")
                                   .text(0, 0x02, "(C) 1824")
                                   .text(0, 0x03, "Caf\xe9 Song")
                                   .end(),
                               TrackBuilder()
                                   .text(0, 0x03, "Flute")
                                   .text(0, 0x02, "not this")
                                   .note(0, 0, 60, 100)
                                   .end(480)});
    // The single byte E9 in the file has become the two bytes C3 A9.
    EXPECT_EQ(named.texts().name, "Caf\xc3\xa9 Song");
    EXPECT_EQ(named.texts().copyright, "(C) 1824");

    // A first track without a name leaves the name empty; the second track's does not stand in for
    // it.
    const Song unnamed =
        songOf(1, 480,
               {TrackBuilder().tempo(0, 500'000).end(),
                TrackBuilder().text(0, 0x03, "Flute").note(0, 0, 60, 100).end(480)});
    EXPECT_EQ(unnamed.texts().name, "");
    EXPECT_EQ(unnamed.texts().copyright, "");
}

TEST(SongTest, LengthIsTheLastEventOfTheLongestTrackInMusicTime) {
    TrackBuilder shortTrack;
    shortTrack.note(0, 0, 60, 100).note(480, 0, 60, 0).end(0);
    TrackBuilder longTrack;
    longTrack.tempo(0, 1'000'000).note(240, 1, 64, 100).end(1200); // end-of-track counts
    const Song song = songOf(1, 480, {shortTrack, longTrack});
    // The long track ends at 240 + 1200 = 1440 ticks, past the short one's 480. Music time has 768
    // units to a quarter note, so that is 2304 units, and three beats of 1 s.
    EXPECT_EQ(song.length(), 1440 * 768 / 480);
    EXPECT_DOUBLE_EQ(song.durationSeconds(), 3.0);
    // Three note events are written, but the release is not counted.
    EXPECT_EQ(song.stats().notes, 2u);
}

TEST(SongTest, DivisionsThatDoNotDivide768AreScaled) {
    TrackBuilder track;
    track.note(0, 0, 60, 100).end(1000);
    // At 480 ticks a quarter the factor is 768 / 480 = 1.6, which whole-number division would cut
    // to 1; at 96 it is exactly 8.
    EXPECT_EQ(songOf(0, 480, {track}).length(), 1600);
    EXPECT_EQ(songOf(0, 96, {track}).length(), 8000);
}

TEST(SongTest, FormatTwoPlaysItsTracksOneAfterTheOther) {
    TrackBuilder first;
    first.note(0, 0, 60, 100).note(96, 0, 60, 0).end(0);
    TrackBuilder second;
    second.note(0, 0, 62, 100).note(192, 0, 62, 0).end(0);
    const Song song = songOf(2, 96, {first, second});
    EXPECT_EQ(song.length(), (96 + 192) * 8);
    ASSERT_EQ(song.events().size(), 4u);
    // The second track's first event is written at tick 0 and moves to tick 96, where the first
    // track ended.
    EXPECT_EQ(song.events()[2].tick, 96u);
}

TEST(SongTest, TracksMergeInTimeOrderTheEarlierTrackFirstAtTheSameTick) {
    TrackBuilder first;
    first.tempo(0, 1'000'000).note(0, 0, 60, 100).note(96, 0, 61, 100).note(96, 0, 62, 100).end();
    TrackBuilder second;
    // Its tempo at tick 96 comes after the first track's events of that tick and replaces none
    // of them, but it replaces the tempo from there on.
    second.note(48, 1, 70, 100).tempo(48, 250'000).note(0, 1, 71, 100).end();
    const Song song = songOf(1, 96, {first, second});
    std::vector<std::pair<std::uint64_t, int>> order;
    for (const SongEvent& event : song.events()) {
        order.emplace_back(event.tick, event.data1);
    }
    // Pairs of tick and key number. At tick 96 key 61 of the first track precedes key 71 of the
    // second, and neither tempo event appears in the list.
    const std::vector<std::pair<std::uint64_t, int>> expected{
        {0, 60}, {48, 70}, {96, 61}, {96, 71}, {192, 62}};
    EXPECT_EQ(order, expected);
    // The last note is at tick 192: one beat at 1 s, then one at the 0.25 s that the second track
    // set at tick 96.
    EXPECT_DOUBLE_EQ(song.secondsOf(song.events()[4]), 1.0 + 0.25);
    // Five notes, two tempo events and two track ends make nine.
    EXPECT_EQ(song.stats().events, 9u); // the tempo and end-of-track events count too
}

TEST(SongTest, PresetsFollowBankSelectProgramChangesAndDrumParts) {
    TrackBuilder track;
    track.event(0, {0xB0, 0, 8})
        .event(0, {0xC0, 25})
        .note(0, 0, 60, 100)
        .note(0, 9, 36, 100)
        .note(0, 2, 60, 100)
        .event(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x13, 0x15, 0x01, 0x17, 0xF7})
        .event(0, {0xC2, 5}) // channel 2 is a drum part now
        .end();
    const Song song = songOf(0, 96, {track});
    // Bank 128 stands for drums: channel 9 gives {128, 0}, and channel 2 gives {128, 5} once the
    // sysex has made it a drum part, where its earlier note played {0, 0}. Program 25 is listed
    // under bank 0 as well as under the selected bank 8. The comparison also fixes the order, by
    // bank and then program.
    const std::vector<PresetRef> expected{{0, 0}, {0, 25}, {8, 25}, {128, 0}, {128, 5}};
    EXPECT_EQ(song.presets(), expected);
}

// Each event as "status data1 data2" in hex, a sysex as its bytes; at every tick in order.
std::vector<std::string> eventsOf(const Song& song) {
    std::vector<std::string> shown;
    for (const SongEvent& event : song.events()) {
        // Room for the longest text written here, eight characters and the closing zero.
        char text[16];
        if (event.kind == EventKind::SysEx) {
            std::string bytes = "sysex";
            for (const std::uint8_t byte : song.payloadOf(event)) {
                std::snprintf(text, sizeof text, " %02X", byte);
                bytes += text;
            }
            shown.push_back(std::to_string(static_cast<std::uint64_t>(event.tick)) + ": " + bytes);
            continue;
        }
        std::snprintf(text, sizeof text, "%02X %02X %02X", event.status, event.data1, event.data2);
        shown.push_back(std::to_string(static_cast<std::uint64_t>(event.tick)) + ": " + text);
    }
    return shown;
}

TEST(SongTest, StrikesOfOneKeyAtOneTickAreOneStrike) {
    using Events = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(TrackBuilder&)> events;
        Events expected;
    };
    // The returned function captures by value because it is called after repeat has returned, when
    // references to the parameters would dangle.
    const auto repeat = [](int times, std::function<void(TrackBuilder&)> events) {
        return [=](TrackBuilder& track) {
            for (int i = 0; i < times; ++i) {
                events(track);
            }
        };
    };
    // Expected values are hex: 99 25 64 is a strike on channel 9 of key 37 at velocity 100. A
    // merged strike keeps the first one's place in the order.
    const std::vector<Case> cases = {
        {"a zero-length drum note sounds",
         [](TrackBuilder& t) { t.note(0, 9, 37, 100).note(0, 9, 37, 0); },
         {"0: 99 25 64", "0: 99 25 00"}},
        {"a pile of pairs is one pair, at the loudest velocity",
         repeat(5000, [](TrackBuilder& t) { t.note(0, 0, 60, 50).note(0, 0, 60, 0); }),
         {"0: 90 3C 32", "0: 90 3C 00"}},
        {"the last event decides whether the note is held",
         [](TrackBuilder& t) {
             // The release between the strikes vanishes: the strike comes last, so the note stays
             // held, at the louder velocity 90 (5A).
             t.note(0, 0, 60, 50).event(0, {0x80, 60, 0}).note(0, 0, 60, 90);
         },
         {"0: 90 3C 5A"}},
        {"a release before the strike ends an earlier note",
         [](TrackBuilder& t) {
             // The first release at tick 10 ends the note struck at tick 0, so it has to stay in
             // front of the new strike; merging it away would leave the old note sounding into the
             // new one.
             t.note(0, 0, 60, 50).note(10, 0, 60, 0).note(0, 0, 60, 70).note(0, 0, 60, 0);
         },
         {"0: 90 3C 32", "10: 90 3C 00", "10: 90 3C 46", "10: 90 3C 00"}},
        {"keys, channels and ticks stay apart",
         [](TrackBuilder& t) {
             t.note(0, 0, 60, 50).note(0, 0, 61, 50).note(0, 1, 60, 50).note(1, 0, 60, 50);
         },
         {"0: 90 3C 32", "0: 90 3D 32", "0: 91 3C 32", "1: 90 3C 32"}},
        {"another event of the channel keeps the strikes apart, another channel's does not",
         [](TrackBuilder& t) {
             // The program change on channel 0 lies between two strikes that may sound with
             // different presets, so both remain. The one on channel 1 cannot affect key 62 on
             // channel 0, whose strikes become one.
             t.note(0, 0, 60, 50).event(0, {0xC0, 5}).note(0, 0, 60, 50);
             t.note(0, 0, 62, 50).event(0, {0xC1, 5}).note(0, 0, 62, 50);
         },
         {"0: 90 3C 32", "0: C0 05 00", "0: 90 3C 32", "0: 90 3E 32", "0: C1 05 00"}},
        {"a sysex after merged events keeps its bytes",
         [](TrackBuilder& t) {
             t.note(0, 0, 60, 50).note(0, 0, 60, 0).note(0, 0, 60, 50);
             // The 03 is the length of what follows, and neither it nor the closing F7 belongs to
             // the payload.
             t.event(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7});
         },
         {"0: 90 3C 32", "0: sysex 7E 7F"}},
    };
    for (const Case& c : cases) {
        TrackBuilder track;
        c.events(track);
        // The case's description goes into the failure message, and EXPECT lets the remaining
        // cases run.
        EXPECT_EQ(eventsOf(songOf(0, 96, {track.end()})), c.expected) << c.what;
    }
}

} // namespace
} // namespace tunelet::engine
