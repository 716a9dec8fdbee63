/*
 * Builds a short arrangement in memory as a Standard MIDI File. Constant tables hold the chords
 * and the melody; harmony() and tune() string them together into bars and notes, and one function
 * for each part turns them into a MidiTrack. Bar numbers tie the parts together: each turns a bar
 * into ticks through barStart(), so the tables must fill exactly the bars the form allots to them.
 * MakeDemoSong() collects the tracks, gives them a common end and has them written out.
 */
#include "tools/demo/DemoSong.h"

#include <algorithm>
#include <array>
#include <span>

namespace tunelet::demo {

namespace {

// The lengths below all divide evenly: an eighth is 240 ticks, a sixteenth 120, half a bar 960 and
// a bar 1920.
constexpr std::uint16_t kTicksPerQuarter = 480;
constexpr std::uint32_t kEighth = kTicksPerQuarter / 2;
constexpr std::uint32_t kSixteenth = kTicksPerQuarter / 4;
constexpr std::uint32_t kHalfBar = 2 * kTicksPerQuarter;
constexpr std::uint32_t kBar = 4 * kTicksPerQuarter;

// Bars count from 0, so bar 2 starts at tick 3840 and the closing bar 26 at 49920.
constexpr std::uint32_t barStart(int bar) {
    return static_cast<std::uint32_t>(bar) * kBar;
}

// Form, in bars from 0: an intro, the tune once, its second half again, a closing chord.
constexpr int kIntroBar = 0;
// The tune fills 16 bars from here, 2 to 17, with its second half starting at bar 10. The reprise
// takes 8 more, 18 to 25. Moving a section means changing the tables as well.
constexpr int kThemeBar = 2;
constexpr int kSecondHalfBar = 10;
constexpr int kRepriseBar = 18;
constexpr int kFinalBar = 26;
// Counts the closing bar, so barStart(kBarCount) is the tick just after it.
constexpr int kBarCount = 27;

// General MIDI channels (0-based; 9 is the drum channel) and programs.
constexpr int kFluteChannel = 0;
constexpr int kClarinetChannel = 1;
constexpr int kStringsChannel = 2;
constexpr int kPianoChannel = 3;
constexpr int kBassChannel = 4;
constexpr int kDrumChannel = 9;

// Controller numbers, passed to MidiTrack::controller with a value from 0 to 127.
constexpr int kVolume = 7;
constexpr int kPan = 10;
constexpr int kReverb = 91;
constexpr int kChorus = 93;

// ---- Harmony --------------------------------------------------------------------------------

struct Chord {
    int bassRoot;
    int bassFifth;
    // Four eighths, which fill exactly the half bar a chord lasts.
    std::array<int, 4> arpeggio;
    std::array<int, 3> pad;
};

// Keys are MIDI note numbers. Each chord is one named object, and strings() tells chords apart by
// address, so the tables should point at these and not at copies.
constexpr Chord kC{36, 43, {48, 55, 60, 64}, {60, 64, 67}};
constexpr Chord kG{43, 50, {43, 50, 55, 59}, {59, 62, 67}};
constexpr Chord kG7{43, 50, {43, 50, 53, 59}, {59, 62, 65}};
constexpr Chord kEm{40, 47, {40, 47, 52, 55}, {59, 64, 67}};
constexpr Chord kD7{38, 45, {38, 45, 54, 60}, {57, 60, 66}};

// Two chords a bar, one per half.
using BarChords = std::array<const Chord*, 2>;

constexpr std::array<BarChords, 2> kIntroChords{{{&kC, &kC}, {&kG7, &kG7}}};
constexpr std::array<BarChords, 4> kPhraseOneChords{
    {{&kC, &kC}, {&kG, &kG}, {&kC, &kC}, {&kC, &kG}}};
constexpr std::array<BarChords, 4> kPhraseTwoChords{
    {{&kC, &kC}, {&kG, &kG}, {&kC, &kC}, {&kG, &kC}}};
constexpr std::array<BarChords, 4> kBridgeChords{
    {{&kG, &kC}, {&kG, &kC}, {&kG, &kEm}, {&kD7, &kG}}};

// Chords of every bar before the closing one.
std::vector<BarChords> harmony() {
    // Two intro bars and six phrases of four make 26, indexed by bar number from 0 to 25. The
    // closing bar 26 has no entry, which is why the loops over bars stop before kFinalBar.
    std::vector<BarChords> bars(kIntroChords.begin(), kIntroChords.end());
    const auto add = [&bars](std::span<const BarChords> phrase) {
        bars.insert(bars.end(), phrase.begin(), phrase.end());
    };
    // The phrases follow the same order as in tune(): both halves of the theme, bridge and second
    // phrase, then those two again for the reprise.
    add(kPhraseOneChords);
    add(kPhraseTwoChords);
    add(kBridgeChords);
    add(kPhraseTwoChords);
    add(kBridgeChords);
    add(kPhraseTwoChords);
    return bars;
}

// ---- The tune -------------------------------------------------------------------------------

struct TuneNote {
    int key;
    // Length in eighths, so a quarter is 2 and a half note 4.
    int eighths;
};

constexpr int C5 = 72, D5 = 74, E5 = 76, F5 = 77, G5 = 79, G4 = 67;

// Both phrases of the theme open alike and differ only in their cadence.
constexpr std::array<TuneNote, 12> kPhraseOpening{{{E5, 2},
                                                   {E5, 2},
                                                   {F5, 2},
                                                   {G5, 2},
                                                   {G5, 2},
                                                   {F5, 2},
                                                   {E5, 2},
                                                   {D5, 2},
                                                   {C5, 2},
                                                   {C5, 2},
                                                   {D5, 2},
                                                   {E5, 2}}};
// 3 + 1 + 4 eighths make one bar. With the opening's 12 quarters, or three bars, each phrase comes
// to four.
constexpr std::array<TuneNote, 3> kHalfCadence{{{E5, 3}, {D5, 1}, {D5, 4}}};
constexpr std::array<TuneNote, 3> kFullCadence{{{D5, 3}, {C5, 1}, {C5, 4}}};
// The lengths add up to 32 eighths, the four bars that kBridgeChords covers.
constexpr std::array<TuneNote, 17> kBridge{{{D5, 2},
                                            {D5, 2},
                                            {E5, 2},
                                            {C5, 2},
                                            {D5, 2},
                                            {E5, 1},
                                            {F5, 1},
                                            {E5, 2},
                                            {C5, 2},
                                            {D5, 2},
                                            {E5, 1},
                                            {F5, 1},
                                            {E5, 2},
                                            {D5, 2},
                                            {C5, 2},
                                            {D5, 2},
                                            {G4, 4}}};

std::vector<TuneNote> tune(int firstBar) {
    std::vector<TuneNote> notes;
    const auto add = [&notes](std::span<const TuneNote> phrase) {
        notes.insert(notes.end(), phrase.begin(), phrase.end());
    };
    // Only a start at the theme plays the first eight bars. Any other start gives just bridge and
    // last phrase, so the reprise is 8 bars long and not 16.
    if (firstBar == kThemeBar) {
        add(kPhraseOpening);
        add(kHalfCadence);
        add(kPhraseOpening);
        add(kFullCadence);
    }
    add(kBridge);
    add(kPhraseOpening);
    add(kFullCadence);
    return notes;
}

// The note of the C major scale two steps below a note of the scale (the tune has no other).
int thirdBelow(int key) {
    static constexpr std::array<int, 7> kScale{0, 2, 4, 5, 7, 9, 11};
    // For E5, 76 % 12 = 4 is degree 2, so the result is degree 0 of the same octave, 72. For C5
    // the degree drops to -2, which borrows an octave and wraps to degree 5: 5 * 12 + 9 = 69. A
    // key outside the scale would be looked up as degree 7, so callers must pass scale notes only.
    const auto degree =
        static_cast<int>(std::find(kScale.begin(), kScale.end(), key % 12) - kScale.begin());
    const int lower = degree - 2;
    const int octave = key / 12 - (lower < 0 ? 1 : 0);
    return octave * 12 + kScale[static_cast<std::size_t>((lower + 7) % 7)];
}

// Plays the tune from a bar, each note a little shorter than its value so repeats re-strike.
void playTune(MidiTrack& track, int channel, int firstBar, int velocity, bool harmonise) {
    std::uint32_t tick = barStart(firstBar);
    for (const TuneNote& note : tune(firstBar)) {
        const std::uint32_t length = static_cast<std::uint32_t>(note.eighths) * kEighth;
        const int key = harmonise ? thirdBelow(note.key) : note.key;
        // A quarter of 480 ticks sounds for 432. The next start still moves on by the full length,
        // so the gaps do not add up and the part stays on the beat.
        track.note(tick, length * 9 / 10, channel, key, velocity);
        tick += length;
    }
}

void setUpChannel(MidiTrack& track, std::string_view name, int channel, int program, int volume,
                  int pan, int reverb) {
    // Everything goes in at tick 0, so the sound and levels are set before the part's later notes.
    track.name(name);
    track.program(0, channel, program);
    track.controller(0, channel, kVolume, volume);
    track.controller(0, channel, kPan, pan);
    track.controller(0, channel, kReverb, reverb);
}

// ---- Tracks ---------------------------------------------------------------------------------

MidiTrack conductor() {
    MidiTrack track;
    track.name("Ode to Joy");
    track.text(0, "Ludwig van Beethoven, arranged for Tunelet");
    // The denominator is given as a power of two: 4 and 2 mean 4/4.
    track.timeSignature(0, 4, 2);
    track.keySignature(0, 0, false);
    track.tempo(0, 112);
    // A gentle slowing into the closing chord.
    track.tempo(barStart(24), 106);
    // The tempo falls every half bar, from 106 through 100, 92 and 84 to 76 in the closing bar.
    // Tempo is set in this track alone.
    track.tempo(barStart(24) + kHalfBar, 100);
    track.tempo(barStart(25), 92);
    track.tempo(barStart(25) + kHalfBar, 84);
    track.tempo(barStart(kFinalBar), 76);
    return track;
}

MidiTrack flute() {
    MidiTrack track;
    setUpChannel(track, "Flute", kFluteChannel, 73, 112, 64, 50);
    playTune(track, kFluteChannel, kThemeBar, 92, false);
    // The first pass ends at the start of bar 18, exactly where this one begins, so the two
    // neither overlap nor leave a bar empty.
    playTune(track, kFluteChannel, kRepriseBar, 100, false);
    // Stops an eighth before the bar ends: 1920 - 240 = 1680 ticks. The other pitched parts end
    // their closing notes at the same tick.
    track.note(barStart(kFinalBar), kBar - kEighth, kFluteChannel, C5, 96);
    return track;
}

MidiTrack clarinet() {
    MidiTrack track;
    setUpChannel(track, "Clarinet", kClarinetChannel, 71, 92, 84, 50);
    // Silent until the reprise, where it follows the flute a third lower and more softly.
    playTune(track, kClarinetChannel, kRepriseBar, 74, true);
    track.note(barStart(kFinalBar), kBar - kEighth, kClarinetChannel, G4, 80);
    return track;
}

// Held chords from the tune's second half on; a chord that repeats is held on.
MidiTrack strings(const std::vector<BarChords>& bars) {
    MidiTrack track;
    setUpChannel(track, "Strings", kStringsChannel, 48, 84, 40, 64);
    track.controller(0, kStringsChannel, kChorus, 40);
    const Chord* held = nullptr;
    std::uint32_t heldSince = 0;
    // Writes the held chord only once its end is known. A sixteenth is cut off so that keys shared
    // with the next chord sound anew. A chord lasts at least half a bar, so the shortest is 960 -
    // 120 = 840 ticks and the subtraction cannot wrap. held must not be null.
    const auto release = [&](std::uint32_t now) {
        for (const int key : held->pad) {
            track.note(heldSince, now - heldSince - kSixteenth, kStringsChannel, key, 60);
        }
    };
    for (int bar = kSecondHalfBar; bar < kFinalBar; ++bar) {
        for (std::uint32_t half = 0; half < 2; ++half) {
            const Chord* chord = bars[static_cast<std::size_t>(bar)][half];
            const std::uint32_t now = barStart(bar) + half * kHalfBar;
            // Comparing addresses is enough here. A chord also stays held across a bar line when
            // the next bar starts with the same one.
            if (chord != held) {
                // Null only at the first half bar, when there is nothing to write yet.
                if (held != nullptr) {
                    release(now);
                }
                held = chord;
                heldSince = now;
            }
        }
    }
    // No change follows the last chord, so the loop leaves it open and it has to be written here.
    // The loop has run by then, so held is set.
    release(barStart(kFinalBar));
    for (const int key : kC.pad) {
        track.note(barStart(kFinalBar), kBar - kEighth, kStringsChannel, key, 64);
    }
    return track;
}

// Broken chords in eighths, then a rolled closing chord.
MidiTrack piano(const std::vector<BarChords>& bars) {
    MidiTrack track;
    setUpChannel(track, "Piano", kPianoChannel, 0, 88, 88, 40);
    for (int bar = kIntroBar; bar < kFinalBar; ++bar) {
        for (std::uint32_t half = 0; half < 2; ++half) {
            const Chord& chord = *bars[static_cast<std::size_t>(bar)][half];
            std::uint32_t tick = barStart(bar) + half * kHalfBar;
            for (std::size_t i = 0; i < chord.arpeggio.size(); ++i, tick += kEighth) {
                // Lasts 480 - 120 = 360 ticks while notes start every 240, so each note overlaps
                // the next by 120. The first of four is louder and marks the half bar.
                track.note(tick, 2 * kEighth - kSixteenth, kPianoChannel, chord.arpeggio[i],
                           i == 0 ? 66 : 54);
            }
        }
    }
    constexpr std::array<int, 6> kClosing{48, 55, 60, 64, 67, 72};
    constexpr std::uint32_t kRollStep = 40;
    std::uint32_t tick = barStart(kFinalBar);
    for (const int key : kClosing) {
        // The later a note starts, the shorter it is, so all six are released together: the first
        // lasts 1680 ticks, the sixth, 200 ticks later, 1480.
        track.note(tick, barStart(kFinalBar) + kBar - kEighth - tick, kPianoChannel, key, 62);
        tick += kRollStep;
    }
    return track;
}

// Root and fifth on each half bar.
MidiTrack bass(const std::vector<BarChords>& bars) {
    MidiTrack track;
    setUpChannel(track, "Bass", kBassChannel, 33, 104, 64, 20);
    // 480 - 240 / 3 = 400 ticks, which leaves a gap of 80 before the next beat.
    constexpr std::uint32_t kLength = kTicksPerQuarter - 2 * kSixteenth / 3;
    for (int bar = kIntroBar; bar < kFinalBar; ++bar) {
        for (std::uint32_t half = 0; half < 2; ++half) {
            const Chord& chord = *bars[static_cast<std::size_t>(bar)][half];
            const std::uint32_t tick = barStart(bar) + half * kHalfBar;
            track.note(tick, kLength, kBassChannel, chord.bassRoot, 96);
            track.note(tick + kTicksPerQuarter, kLength, kBassChannel, chord.bassFifth, 84);
        }
    }
    track.note(barStart(kFinalBar), kBar - kEighth, kBassChannel, kC.bassRoot, 100);
    return track;
}

constexpr int kKick = 36;
constexpr int kSnare = 38;
constexpr int kClosedHat = 42;
constexpr int kOpenHat = 46;
constexpr int kCrash = 49;

void hit(MidiTrack& track, std::uint32_t tick, int key, int velocity) {
    // The fixed length equals the spacing of the fill's strokes, so one stroke ends just as the
    // next begins.
    track.note(tick, kSixteenth, kDrumChannel, key, velocity);
}

void hiHats(MidiTrack& track, int bar, bool openAtEnd) {
    for (std::uint32_t eighth = 0; eighth < 8; ++eighth) {
        const bool last = eighth == 7;
        // Only the last eighth can be open. Even eighths fall on the beat and are louder.
        hit(track, barStart(bar) + eighth * kEighth, last && openAtEnd ? kOpenHat : kClosedHat,
            eighth % 2 == 0 ? 70 : 50);
    }
}

// Kick on one and three, snare on two and four; the bar before a new section ends in a fill.
void groove(MidiTrack& track, int bar) {
    const std::uint32_t start = barStart(bar);
    // True for bars 9, 17 and 25, the last before the second half, the reprise and the closing
    // chord.
    const bool fill = bar + 1 == kSecondHalfBar || bar + 1 == kRepriseBar || bar + 1 == kFinalBar;
    const bool newSection = bar == kThemeBar || bar == kSecondHalfBar || bar == kRepriseBar;
    if (newSection) {
        hit(track, start, kCrash, 96);
    }
    // Outside the fills every fourth bar ends with an open hat: 3, 7, 11, 15, 19 and 23.
    hiHats(track, bar, !fill && bar % 4 == 3);
    hit(track, start, kKick, 100);
    hit(track, start + kTicksPerQuarter, kSnare, 84);
    hit(track, start + 2 * kTicksPerQuarter, kKick, 96);
    if (!fill) {
        hit(track, start + 3 * kTicksPerQuarter, kSnare, 84);
        return;
    }
    for (std::uint32_t sixteenth = 0; sixteenth < 4; ++sixteenth) {
        // Four sixteenths take the place of the single stroke on beat four and grow louder: 72,
        // 80, 88, 96.
        hit(track, start + 3 * kTicksPerQuarter + sixteenth * kSixteenth, kSnare,
            static_cast<int>(72 + 8 * sixteenth));
    }
}

MidiTrack drums() {
    MidiTrack track;
    setUpChannel(track, "Drums", kDrumChannel, 0, 96, 64, 30);
    for (int bar = kIntroBar; bar < kThemeBar; ++bar) {
        // The intro has no snare, just hats and one kick a bar; the open hat in bar 1 leads into
        // the theme.
        hiHats(track, bar, bar + 1 == kThemeBar);
        hit(track, barStart(bar), kKick, 80);
    }
    for (int bar = kThemeBar; bar < kFinalBar; ++bar) {
        groove(track, bar);
    }
    hit(track, barStart(kFinalBar), kCrash, 100);
    hit(track, barStart(kFinalBar), kKick, 100);
    return track;
}

} // namespace

Bytes MakeDemoSong() {
    // Strings, piano and bass read the same list, so a change of harmony reaches all three.
    const std::vector<BarChords> bars = harmony();
    // The conductor comes first because a format 1 file keeps its tempo map in the first track.
    std::vector<MidiTrack> tracks{conductor(), flute(),    clarinet(), strings(bars),
                                  piano(bars), bass(bars), drums()};
    // Every track ends a beat after the closing chord, which lets it ring.
    for (MidiTrack& track : tracks) {
        // 27 * 1920 + 480 = 52320 ticks.
        track.end(barStart(kBarCount) + kTicksPerQuarter);
    }
    return StandardMidiFile(tracks, kTicksPerQuarter);
}

} // namespace tunelet::demo
