/*
 * Plays small songs through the offline engine and checks the clocks, the synthesizer's state and
 * the audio itself. A song goes from builder bytes to a file in the fixture's folder, through the
 * loader to a downloaded segment, and then to a play. No time passes except by rendering, so each
 * render both produces the audio to measure and moves the clocks by exactly that many frames. A
 * seek is a start point set on the segment followed by a new play, in that order. The sound of a
 * stopped play may last to the end of the block under way, so tests that compare recordings
 * usually render that rest away first.
 */
#include "engine/Loader.h"
#include "tests/engine/EngineTestSupport.h"

#include <atomic>
#include <filesystem>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tunelet::testing {
namespace {

// ReferenceTime is a duration, so a second converts to its units without loss and sums of clock
// readings can be compared exactly.
constexpr ReferenceTime kSecond = std::chrono::seconds{1};
// A real SoundFont that the tests below copy into their own folder before they stretch or swap it,
// so the installed file is left as it was.
constexpr const char* kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A piano note every beat for the given number of beats, at the given tempo.
Bytes steadySong(int beats, std::uint32_t microsPerQuarter = 500'000) {
    // The song starts on its first strike at tick 0, and each note is let go on the tick where the
    // next begins. Its length is therefore beats times 96 ticks: 40 beats at 600,000 microseconds
    // each last 24 s, long enough for the renders of the clock tests.
    TrackBuilder track = DrySetup();
    track.tempo(0, microsPerQuarter);
    for (int i = 0; i < beats; ++i) {
        track.note(0, 0, 60 + i % 12, 90).note(96, 0, 60 + i % 12, 0);
    }
    return Smf(0, 96, {track.end()});
}

// With nothing playing, music time runs at two beats a second: 2 s make 4 beats of 768 ticks, the
// 3072 written out below. The plain number also pins kTicksPerQuarter, which the first check alone
// would not.
TEST_F(OfflineEngineTest, IdleClocksRunOnRenderedFramesAt120BeatsPerMinute) {
    EXPECT_EQ(referenceNow(), ReferenceTime{0});
    EXPECT_EQ(musicNow(), 0);
    render(2.0);
    EXPECT_EQ(referenceNow(), 2 * kSecond);
    EXPECT_EQ(musicNow(), 2 * 2 * kTicksPerQuarter);
    // Both clocks at once.
    ReferenceTime reference{0};
    MusicTime music = 0;
    performance_->getTime(&reference, &music);
    EXPECT_EQ(reference, 2 * kSecond);
    EXPECT_EQ(music, 3072);
}

// The half second rendered before the play makes the start time differ from zero, so a start time
// counted from the song instead of from the clock would be caught.
TEST_F(OfflineEngineTest, MusicClockFollowsTheTempoOfWhatPlaysAndStartTimeMapsToNow) {
    auto segment = loadBytes("steady.mid", steadySong(40, 600'000)); // 100 BPM
    render(0.5);
    auto state = performance_->playSegment(*segment);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->startTime(), musicNow());
    EXPECT_EQ(performance_->musicToReferenceTime(state->startTime()), referenceNow());
    render(10.0);
    // 10 s at 600,000 microseconds a beat are 16.67 beats, and times 768 that is 12,800 ticks. The
    // idle tempo would give 15,360.
    EXPECT_NEAR(musicNow() - state->startTime(), 12800, 1); // 10 s at 100 BPM
    // Music time of the play converts back along the song's own tempo.
    EXPECT_EQ(performance_->musicToReferenceTime(state->startTime() + 1280),
              performance_->musicToReferenceTime(state->startTime()) + kSecond);
}

// Follows the bookkeeping of a player that pauses by stopping: it reads both clocks at the stop,
// keeps the music time covered as the next start point, and adds up the reference time of each
// play.
TEST_F(OfflineEngineTest, PlayPauseResumeAddsUpPlayTimeAndMusicTime) {
    auto segment = loadBytes("steady.mid", steadySong(40, 600'000));
    auto first = performance_->playSegment(*segment);
    const ReferenceTime firstStart = performance_->musicToReferenceTime(first->startTime());
    render(10.0);
    performance_->stop();
    ReferenceTime pausedAt{0};
    MusicTime pausedMusic = 0;
    // The clocks are read right after the stop and before any further render, because they run on
    // while paused and the 3 s below would otherwise count as played.
    performance_->getTime(&pausedAt, &pausedMusic);
    const MusicTime covered = pausedMusic - first->startTime();
    ReferenceTime played = pausedAt - firstStart;
    render(3.0); // paused: nothing plays
    segment->setStartPoint(covered);
    auto second = performance_->playSegment(*segment);
    const ReferenceTime secondStart = performance_->musicToReferenceTime(second->startTime());
    render(5.0);
    performance_->stop();
    ReferenceTime now{0};
    MusicTime music = 0;
    performance_->getTime(&now, &music);
    played += now - secondStart;
    // 10 s and 5 s of play; the 3 s of pause must not show up here.
    EXPECT_EQ(played, 15 * kSecond);
    // 15 s are 25 beats, or 19,200 ticks. Each of the two plays may round by a tick, hence the
    // tolerance of 2.
    EXPECT_NEAR(covered + (music - second->startTime()), 19200, 2); // 15 s at 100 BPM
}

// Plays the same note once from the song's start and once from a point past all the setup events.
// The second play sounds right only if the engine applies the events it skipped.
TEST_F(OfflineEngineTest, StartPointReplaysProgramsControllersAndPitchBendBeforeIt) {
    TrackBuilder track = DrySetup();
    track
        .event(0, {0xC0, 73})       // flute
        .event(0, {0xB0, 10, 0})    // hard left
        .event(0, {0xB0, 7, 70})    // quieter
        .event(0, {0xE0, 0, 0x60}); // bent up
    // The note starts at tick 384, which is 2 s in, and lasts 1 s. It lies well after the setup
    // events so that a start point fits between them.
    track.note(384, 0, 67, 100).note(192, 0, 67, 0).end();
    auto segment = loadBytes("chase.mid", Smf(0, 96, {track}));

    // Stops and renders a block away before each play, so that nothing of the previous recording
    // is left in the one returned. The start point is set ahead of the play that is to use it.
    auto playFrom = [&](MusicTime startPoint, double seconds) {
        performance_->stop();
        render(engine::kBlockFrames / 44100.0); // the rest of the block under way
        segment->setStartPoint(startPoint);
        performance_->playSegment(*segment);
        return render(seconds);
    };
    // Both recordings hold the same 0.6 s of the note: 2.6 s less the 2 s before it, and 1.1 s
    // less the half second before it.
    const Audio whole = playFrom(0, 2.6);
    const Audio chased = playFrom(3 * kTicksPerQuarter, 1.1); // from half a second before the note
    fluid_synth_t* synth = performance_->synthesizer().synth();
    // The synthesizer is asked directly after the second play, so a value that was not restored is
    // named by its own check and not only heard as a difference in the audio.
    int soundFont = 0, bank = 0, program = 0, pan = 0, volume = 0, bend = 0;
    fluid_synth_get_program(synth, 0, &soundFont, &bank, &program);
    fluid_synth_get_cc(synth, 0, 10, &pan);
    fluid_synth_get_cc(synth, 0, 7, &volume);
    fluid_synth_get_pitch_bend(synth, 0, &bend);
    EXPECT_EQ(program, 73);
    EXPECT_EQ(pan, 0);
    EXPECT_EQ(volume, 70);
    // The two data bytes of a pitch bend are 7 bits each, low one first: 0 and 0x60 make 12,288,
    // where 8192 is the centre.
    EXPECT_EQ(bend, 0x60 << 7);
    ASSERT_GT(Peak(whole.left) + Peak(whole.right), 0.01f);
    // The balance between the channels shows the pan, the peak shows the volume and the envelope
    // shows the instrument's shape. Envelopes start at the note's onset, so the different silences
    // before the note do not matter.
    const double wholeBalance = Energy(whole.right) / Energy(whole.left);
    EXPECT_NEAR(Energy(chased.right) / Energy(chased.left), wholeBalance, 0.1 * wholeBalance);
    EXPECT_NEAR(Peak(chased.right), Peak(whole.right), 0.05 * Peak(whole.right));
    const int rate = performance_->sampleRate();
    EXPECT_LT(
        EnvelopeDifference(Envelope(whole.right, rate, 0.5), Envelope(chased.right, rate, 0.5)),
        0.15);
}

// 96 ticks a beat at 120 beats per minute: 192 ticks a second.
constexpr std::uint32_t kTicksPerSecond = 192;

// Holds for songs at 120 beats per minute alone, where a second is two beats: 1.5 s give 2304. A
// song with another tempo needs its own figure.
MusicTime musicTimeOfSeconds(double seconds) {
    return static_cast<MusicTime>(std::llround(seconds * 2 * kTicksPerQuarter));
}

// The first frame louder than the level, from the start of the audio.
std::size_t onsetOf(const std::vector<float>& samples, float level) {
    // Gives the size of the audio when no frame is louder, so a silent recording counts as an
    // onset at its very end and fails a check for an early one.
    return static_cast<std::size_t>(std::find_if(samples.begin(), samples.end(),
                                                 [&](float s) { return std::fabs(s) > level; }) -
                                    samples.begin());
}

// A seek into the middle of a chord: its notes are struck again with their velocity on the
// chased program, so it sounds from the seek as it did when it began.
TEST_F(OfflineEngineTest, ASeekIntoAHeldChordSoundsItWithinOneBlock) {
    // The three velocities differ widely, so striking the notes again at one common velocity would
    // change the mix that the envelopes compare.
    TrackBuilder track = DrySetup();
    track.event(0, {0xC0, 19}); // an organ, which holds its level
    track.note(0, 0, 60, 110).note(0, 0, 64, 70).note(0, 0, 67, 40);
    track.note(3 * kTicksPerSecond, 0, 60, 0).note(0, 0, 64, 0).note(0, 0, 67, 0).end();
    auto chord = loadBytes("chord.mid", Smf(0, 96, {track}));
    performance_->playSegment(*chord);
    const Audio fromStart = render(0.5);
    // The first play began at a block's edge. Bringing the second to one as well keeps the wait
    // for the running block out of the onset being compared.
    renderToBlockEdge();
    // The seek lands halfway through the 3 s chord while it still plays, with no stop in between:
    // the new play itself has to replace the old one.
    chord->setStartPoint(musicTimeOfSeconds(1.5));
    performance_->playSegment(*chord);
    const Audio fromSeek = render(0.5);

    // The level comes from the first recording and serves for both, so a chord that returns much
    // too quietly is also found late.
    const float level = Peak(fromStart.left) / 10;
    EXPECT_LE(onsetOf(fromSeek.left, level), onsetOf(fromStart.left, level) + engine::kBlockFrames)
        << "the chord is not heard at once";
    const int rate = performance_->sampleRate();
    EXPECT_LT(
        EnvelopeDifference(Envelope(fromStart.left, rate, 0.4), Envelope(fromSeek.left, rate, 0.4)),
        0.15)
        << "the chord sounds otherwise than it began";
    // The seek recording ended at 2 s into the song, so these 2.5 s reach 4.5 s, and the chord was
    // let go at 3 s.
    render(2.5); // to one and a half seconds past its end: the organ's release
    EXPECT_LT(Peak(render(0.5).left), 1e-3f) << "the chord hangs past its end";
}

// A note held by the sustain pedal at the seek point sounds on until the pedal goes up; notes
// already let go, by the key or by the pedal, stay silent.
TEST_F(OfflineEngineTest, ASeekStrikesTheNotesThePedalHoldsAndNoneEndedBefore) {
    // One way a note can stand at the seek point. The key goes up at tick 96 in every case, so the
    // pedal alone decides whether the note still sounds at the seek, at tick 192.
    struct Case {
        const char* name;
        std::uint32_t pedalUp; // in ticks; 0: the pedal never goes down
        bool heardAfterSeek;
    };
    constexpr std::uint32_t kNoteOff = kTicksPerSecond / 2;
    constexpr double kSeekSeconds = 1.0;
    for (const Case& c :
         {Case{"held by the pedal", 3 * kTicksPerSecond, true},
          Case{"let go by the pedal before the seek", 4 * kTicksPerSecond / 5, false},
          Case{"let go by the key before the seek", 0, false}}) {
        SCOPED_TRACE(c.name);
        TrackBuilder track = DrySetup();
        track.event(0, {0xC0, 19});
        if (c.pedalUp > 0) {
            track.event(0, {0xB0, 64, 127});
        }
        track.note(0, 0, 62, 100).note(kNoteOff, 0, 62, 0);
        if (c.pedalUp > 0) {
            // Events take the time since the one before, so the key's tick is subtracted. The
            // numbers are unsigned: a pedal time other than 0 must not be less than kNoteOff.
            track.event(c.pedalUp - kNoteOff, {0xB0, 64, 0});
        }
        // The end comes a second after the last event. Without that, the case with no pedal would
        // end at tick 96, before the point it seeks to.
        auto song = loadBytes("pedal.mid", Smf(0, 96, {track.end(kTicksPerSecond)}));
        song->setStartPoint(musicTimeOfSeconds(kSeekSeconds));
        performance_->playSegment(*song);
        const float heard = Peak(render(0.5).left);
        if (c.heardAfterSeek) {
            EXPECT_GT(heard, 0.02f) << "the held note is silent after the seek";
            // 3 - 1 - 0.5 + 1.5 makes 3 s: from 1.5 s in the song, where the last recording
            // stopped, to 1.5 s after the pedal goes up, which leaves time for the organ's
            // release.
            render(c.pedalUp / double{kTicksPerSecond} - kSeekSeconds - 0.5 + 1.5);
            EXPECT_LT(Peak(render(0.5).left), 1e-3f) << "the note hangs past the pedal";
        } else {
            EXPECT_LT(heard, 1e-3f) << "a note that had ended sounds again";
        }
        // Ends the song and renders on a little, so the next case does not measure what this one
        // left sounding.
        performance_->stop();
        render(0.1);
    }
}

// The next song starts on the frame the first one ends: no window of the join is quiet, and its
// clocks run from there.
TEST_F(OfflineEngineTest, ASegmentPlayedAfterAnotherStartsWhereTheOtherEnds) {
    // The two chords share no key, and each is held to the last tick of its song, so any gap at
    // the join is a real silence and not a written rest.
    auto first = loadBytes("first.mid", OrganChord(1.0, 60));
    auto second = loadBytes("second.mid", OrganChord(1.0, 65));
    auto firstState = performance_->playSegment(*first);
    render(0.2);
    fluid_synth_t* synth = performance_->synthesizer().synth();
    // Counted while the first chord sounds and before the second song is queued. The same count
    // just after shows that queueing leaves the sounding notes alone.
    const int voices = fluid_synth_get_active_voice_count(synth);
    auto secondState = performance_->playSegmentAfter(*second);
    ASSERT_NE(secondState, nullptr);
    render(0.01);
    EXPECT_EQ(fluid_synth_get_active_voice_count(synth), voices) << "the chord was struck again";
    // The start time of the waiting song is already known and converts to a reference time 0.79 s
    // ahead of the clock, before the join has happened.
    EXPECT_EQ(performance_->musicToReferenceTime(secondState->startTime()),
              performance_->musicToReferenceTime(firstState->startTime()) + kSecond);
    // 0.21 s are rendered already, so the join falls 0.79 s into this recording. The 1.5 s
    // searched end at 1.71 s, before the second chord is let go at 2 s.
    const Audio joined = render(1.6);
    EXPECT_GT(QuietestWindow(joined.left, 0, frames(1.5)), 0.0316f)
        << "a window of the join is under -30 dBFS";
    EXPECT_FALSE(performance_->isPlaying(*first));
    EXPECT_TRUE(performance_->isPlaying(*second));
    MusicTime music = 0;
    performance_->getTime(nullptr, &music);
    // 0.2 + 0.01 + 1.6 s rendered, less the 1 s of the first song, leave 0.81 s of the second, or
    // 1244 ticks.
    EXPECT_NEAR(music - secondState->startTime(), musicTimeOfSeconds(0.81), 2);
}

// A seek, a stop or a cancel before the join: the song that waited never plays.
TEST_F(OfflineEngineTest, APlayOrAStopBeforeTheJoinCancelsTheSegmentWaitingForIt) {
    auto first = loadBytes("first.mid", OrganChord(0.5, 60));
    // The second song is long on purpose: had it not been cancelled, it would start within half a
    // second and still sound in the window measured after 2 s.
    auto second = loadBytes("second.mid", OrganChord(3.0, 65));
    for (const char* step : {"seek", "stop", "cancel"}) {
        SCOPED_TRACE(step);
        // The seek step leaves its start point on the segment, and each step has to begin from the
        // song's start.
        first->setStartPoint(0);
        performance_->playSegment(*first);
        render(0.1);
        ASSERT_NE(performance_->playSegmentAfter(*second), nullptr);
        // The step is a character pointer, and comparing it with a literal would compare
        // addresses; the string makes it a comparison of text.
        if (step == std::string("seek")) {
            first->setStartPoint(musicTimeOfSeconds(0.2));
            performance_->playSegment(*first);
        } else if (step == std::string("stop")) {
            performance_->stop();
        } else {
            performance_->cancelSegmentAfter();
        }
        render(2.0); // past the first song's end and its organ's release
        EXPECT_LT(Peak(render(0.5).left), 1e-3f) << "the waiting song plays";
        EXPECT_FALSE(performance_->isPlaying(*second));
    }
}

// The organ notes are struck at full velocity and are far from their end when the stop comes: key
// 60 is held for 40 s and key 64 is never let go. The checks ask for exact zeros, so the tails of
// the reverb and chorus must be gone too, not just the voices.
TEST_F(OfflineEngineTest, StopSilencesEverythingWithinOneBlock) {
    TrackBuilder track; // reverb and chorus left on
    track.event(0, {0xC0, 19}).note(0, 0, 60, 127).note(0, 0, 64, 127).note(7680, 0, 60, 0).end();
    auto segment = loadBytes("organ.mid", Smf(0, 96, {track}));
    performance_->playSegment(*segment);
    ASSERT_GT(Peak(render(1.0).left), 0.05f);
    performance_->stop();
    render(engine::kBlockFrames / 44100.0); // the rest of the block under way
    const Audio after = render(0.5);
    EXPECT_EQ(Peak(after.left), 0.0f);
    EXPECT_EQ(Peak(after.right), 0.0f);
}

TEST_F(OfflineEngineTest, NothingOneSongSetsLeaksIntoTheNext) {
    // Changes the channel in several ways and leaves a note with no end, then is stopped while
    // that note is held. Whatever the next play does not undo is then carried into the second
    // song.
    TrackBuilder setup = DrySetup();
    setup
        .event(0, {0xB0, 0, 1})  // bank select
        .event(0, {0xC0, 50})    // program
        .event(0, {0xB0, 7, 10}) // volume
        .event(0, {0xE0, 0, 0})  // bend
        .event(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x01, 0x19, 0xF7})
        .note(0, 0, 60, 100)
        .end(960);
    auto first = loadBytes("setup.mid", Smf(0, 96, {setup}));
    // Sets nothing but reverb and chorus, so its sound depends on the state it finds. A song that
    // chose its own program or volume would hide what was left over.
    TrackBuilder plain = DrySetup();
    plain.note(0, 0, 60, 100).note(192, 0, 60, 0).end();
    auto second = loadBytes("plain.mid", Smf(0, 96, {plain}));

    // Recorded before the other song has played, as the sound to compare with.
    performance_->playSegment(*second);
    const Audio clean = render(1.0);
    performance_->stop();
    performance_->playSegment(*first);
    render(1.0);
    performance_->stop();
    performance_->playSegment(*second);
    const Audio afterSetup = render(1.0);

    ASSERT_GT(Peak(clean.left), 0.01f);
    const int rate = performance_->sampleRate();
    EXPECT_LT(
        EnvelopeDifference(Envelope(clean.left, rate, 0.5), Envelope(afterSetup.left, rate, 0.5)),
        0.1);
    // The envelopes are compared relative to the first one's peak without being scaled to each
    // other, so they too would show a leftover volume; this check names the loudness by itself.
    EXPECT_NEAR(Peak(afterSetup.left), Peak(clean.left), 0.1 * Peak(clean.left));
}

TEST_F(OfflineEngineTest, SysExReachesTheSynthesizer) {
    // Volume down to nothing, then a GM System On, which resets every controller.
    auto song = [](bool reset) {
        // Without the reset the volume of 0 must keep the note silent. That half of the test gives
        // the other its meaning: the note is heard there only because the message was obeyed.
        TrackBuilder track = DrySetup();
        track.event(0, {0xB0, 7, 0});
        if (reset) {
            // The reset undoes the setup's controllers as well, so the reverb is turned off again
            // after it.
            track.event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}).event(0, {0xB0, 91, 0});
        }
        // The note comes a beat after the messages, at 0.5 s, so the 1 s rendered holds half a
        // second of it.
        track.note(96, 0, 60, 100).note(96, 0, 60, 0).end();
        return Smf(0, 96, {track});
    };
    auto muted = loadBytes("muted.mid", song(false));
    auto reset = loadBytes("reset.mid", song(true));
    performance_->playSegment(*muted);
    EXPECT_LT(Peak(render(1.0).left), 1e-4f);
    performance_->stop();
    performance_->playSegment(*reset);
    EXPECT_GT(Peak(render(1.0).left), 0.01f);
}

TEST_F(OfflineEngineTest, GsDrumPartChangeReachesTheSynthesizer) {
    // Part 1 (channel 0) becomes a drum part, so key 38 plays a snare instead of a piano note.
    auto song = [](bool drumPart) {
        TrackBuilder track = DrySetup();
        if (drumPart) {
            // The first byte after F0 is the length of the rest, ten bytes with the closing F7.
            // The byte before F7 is the GS checksum: 40, 11, 15 and 01 add up to 67 in
            // hexadecimal, and 80 less 67 is 19. A change to the address or the value needs a new
            // checksum.
            track.event(0,
                        {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x01, 0x19, 0xF7});
            // Sent after the part change, so the program is chosen for the channel in its new
            // role.
            track.event(0, {0xC0, 0});
        }
        track.note(96, 0, 38, 100).note(96, 0, 38, 0).end();
        return Smf(0, 96, {track});
    };
    auto piano = loadBytes("piano.mid", song(false));
    auto drum = loadBytes("drum.mid", song(true));
    performance_->playSegment(*piano);
    const Audio pianoNote = render(1.0);
    performance_->stop();
    render(engine::kBlockFrames / 44100.0); // the rest of the block under way
    performance_->playSegment(*drum);
    const Audio drumNote = render(1.0);
    // A silent recording would differ from the piano by its whole peak and pass the comparison
    // below, so the drum must first be shown to sound.
    ASSERT_GT(Peak(drumNote.left), 0.001f);
    const int rate = performance_->sampleRate();
    EXPECT_GT(
        EnvelopeDifference(Envelope(pianoNote.left, rate, 0.5), Envelope(drumNote.left, rate, 0.5)),
        0.3);
}

TEST_F(OfflineEngineTest, SegmentPlaysUntilItsEndHasPassed) {
    auto segment = loadBytes("two-beats.mid", steadySong(2)); // 1 s at 120 BPM
    EXPECT_EQ(segment->length(), 2 * kTicksPerQuarter);
    EXPECT_FALSE(performance_->isPlaying(*segment));
    performance_->playSegment(*segment);
    // True at once, before a frame is rendered: a play counts from the call and not from its first
    // sound.
    EXPECT_TRUE(performance_->isPlaying(*segment));
    render(0.99);
    EXPECT_TRUE(performance_->isPlaying(*segment));
    // Takes the total to 1.01 s, just past the end of the 1 s song; the check before it stood at
    // 0.99 s.
    render(0.02);
    EXPECT_FALSE(performance_->isPlaying(*segment));
    // A play stopped before anything was rendered must be forgotten too.
    performance_->playSegment(*segment);
    performance_->stop();
    EXPECT_FALSE(performance_->isPlaying(*segment));
}

TEST_F(OfflineEngineTest, LoaderReadsTheSamePathAfreshEveryTime) {
    const std::string path = writeFile("Tunelet.tmp", steadySong(4));
    std::shared_ptr<ISegment> first;
    ASSERT_EQ(loader_->getObject(path, first), EngineResult::Ok);
    EXPECT_EQ(first->length(), 4 * kTicksPerQuarter);
    writeFile("Tunelet.tmp", steadySong(8));
    std::shared_ptr<ISegment> again;
    ASSERT_EQ(loader_->getObject(path, again), EngineResult::Ok);
    // The first segment is still held here, so the new one cannot have been given its address, and
    // different pointers do mean different objects.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->length(), 8 * kTicksPerQuarter);
}

TEST_F(OfflineEngineTest, LoaderAnswersPartialLoadAndFailure) {
    std::shared_ptr<ISegment> segment;
    Bytes partial = steadySong(4);
    // Takes off the last four bytes, the end-of-track event with its delta time. The notes are
    // whole, but the track is shorter than its header declares.
    partial.resize(partial.size() - 4);
    std::string problem;
    EXPECT_EQ(loader_->getObject(writeFile("partial.mid", partial), segment, problem),
              EngineResult::PartialLoad);
    EXPECT_NE(segment, nullptr);
    EXPECT_FALSE(problem.empty()) << "a partial load says what was cut";
    // The segment still holds the partial song from the call before, so the null check below shows
    // that a failure clears it. In the same way the whole file later has to clear the problem
    // text.
    EXPECT_EQ(loader_->getObject(writeFile("text.mid", Bytes{'h', 'i'}), segment, problem),
              EngineResult::Failed);
    EXPECT_EQ(segment, nullptr);
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(loader_->getObject(writeFile("whole.mid", steadySong(4)), segment, problem),
              EngineResult::Ok);
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_EQ(loader_->getObject((folder_ / "missing.mid").string(), segment),
              EngineResult::Failed);
}

TEST_F(OfflineEngineTest, RmiAndKarFilesPlay) {
    TrackBuilder words;
    // The words stand in a track of their own with no notes, so the karaoke file also shows that
    // sound is taken from a later track.
    words.text(0, 0x01, "@KMIDI KARAOKE FILE").text(0, 0x05, "La").end();
    TrackBuilder notes = DrySetup();
    notes.note(0, 0, 60, 100).note(192, 0, 60, 0).end();
    for (const auto& [name, bytes] : {std::pair{"song.rmi", Rmid(Smf(1, 96, {notes}))},
                                      std::pair{"song.kar", Smf(1, 96, {words, notes})}}) {
        auto segment = loadBytes(name, bytes);
        ASSERT_NE(segment, nullptr) << name;
        performance_->stop();
        performance_->playSegment(*segment);
        EXPECT_GT(Peak(render(0.5).left), 0.01f) << name;
    }
}

TEST_F(OfflineEngineTest, OutsideSuiteRendersFromTheStartAndFromNearTheEnd) {
    for (const auto& entry : std::filesystem::directory_iterator(TUNELET_TEST_MIDI_DIR)) {
        if (entry.path().extension() == ".md") {
            continue;
        }
        std::shared_ptr<ISegment> loaded;
        const EngineResult result = loader_->getObject(entry.path().string(), loaded);
        // Files the loader refuses are passed over, but a partial load goes on and has to play
        // like a whole one.
        if (result == EngineResult::Failed) {
            continue;
        }
        auto segment = std::dynamic_pointer_cast<engine::Segment>(loaded);
        ASSERT_NE(segment, nullptr);
        segment->download(*performance_);
        performance_->playSegment(*segment);
        render(1.5);
        performance_->stop();
        // Starts one quarter before the end, or at 0 for a song shorter than that. The second
        // rendered next covers this quarter at 60 beats per minute or faster, after which the song
        // must count as over.
        segment->setStartPoint(std::max(0, segment->length() - kTicksPerQuarter));
        performance_->playSegment(*segment);
        render(1.0);
        EXPECT_FALSE(performance_->isPlaying(*segment)) << entry.path();
        performance_->stop();
        // Undoes the download of this round before the next file, so the segments of the suite do
        // not pile up on one performance.
        segment->unload(*performance_);
    }
}

// 100,000 same-tick pairs of one drum sound play as the one zero-length stroke they amount to.
TEST_F(OfflineEngineTest, APileOfStrikesAtOneInstantSoundsAsOne) {
    auto strokes = [](int pairs) {
        // The strokes are on channel 9, and the setup has to name it: on the default channel it
        // would leave the drum's reverb and chorus on.
        TrackBuilder track = DrySetup(9);
        for (int i = 0; i < pairs; ++i) {
            track.note(0, 9, 38, 100).note(0, 9, 38, 0);
        }
        return Smf(0, 96, {track.end(96)});
    };
    auto pile = loadBytes("pile.mid", strokes(100'000));
    performance_->playSegment(*pile);
    const Audio piled = render(0.5);
    // The single stroke on a synthesizer as fresh as the first.
    engine::OfflineEngineFactory fresh{quickStartSettings()};
    auto performance = std::dynamic_pointer_cast<engine::Performance>(fresh.createPerformance());
    std::shared_ptr<ISegment> one;
    ASSERT_NE(fresh.createLoader()->getObject(writeFile("one.mid", strokes(1)), one),
              EngineResult::Failed);
    one->download(*performance);
    performance->playSegment(*one);
    // The copy only gives the buffers their size; the render writes over the samples.
    Audio single{piled.left, piled.right};
    performance->render(single.left.size(), single.left, single.right);
    ASSERT_GT(Peak(single.left), 0.05f);
    // Compares sample by sample with no tolerance. This works because both plays start at the
    // first frame of an unused synthesizer, and the peak checked above rules out two equal
    // silences.
    EXPECT_EQ(piled.left, single.left);
    EXPECT_EQ(piled.right, single.right);
}

// A thousand notes due at once, each a key of its own: a block starts its share of them and the
// blocks after start the rest, so no block waits on them all.
TEST_F(OfflineEngineTest, NotesDueAtOnceStartABlocksShareAtATime) {
    TrackBuilder track = DrySetup();
    constexpr int kNotes = 1000;
    for (int i = 0; i < kNotes; ++i) {
        // 1000 notes at 125 a channel fill channels 0 to 7 with keys 0 to 124, so no channel and
        // key occur twice and no strike can be merged with another. A channel that fell on the
        // drums would move to 15.
        const int channel = i / 125 == engine::kDrumChannel ? 15 : i / 125;
        track.note(0, channel, i % 125, 100);
    }
    auto chord = loadBytes("chord.mid", Smf(0, 96, {track.end(960)}));
    fluid_synth_t* synth = performance_->synthesizer().synth();
    // Set before the play, with room for four voices a note, so the synthesizer does not take
    // voices from earlier notes and the counts can only show what was started.
    fluid_synth_set_polyphony(synth, 4 * kNotes);
    performance_->playSegment(*chord);
    std::vector<int> voices;
    for (int block = 0; block < 5; ++block) {
        render(engine::kBlockFrames / 44100.0);
        voices.push_back(fluid_synth_get_active_voice_count(synth));
    }
    // Four blocks of 256 start them all, a quarter in each.
    ASSERT_GE(voices.back(), kNotes);
    // 256 of 1000 is about a quarter; the margin up to 0.35 allows for notes that take different
    // numbers of voices.
    EXPECT_LT(voices[0], voices.back() * 0.35);
    EXPECT_LT(voices[0], voices[1]);
    EXPECT_LT(voices[1], voices[2]);
    EXPECT_LT(voices[2], voices[3]);
    // Three blocks start 768 notes and the fourth the last 232, so the fifth has none left to add.
    EXPECT_EQ(voices[3], voices[4]);
}

// The song goes on at its place, with the other SoundFont's sounds and the programs and
// controllers that stand there; the first SoundFont's synthesizer is let go once it is left.
TEST_F(OfflineEngineTest, AnotherSoundFontTakesOverWhatPlaysAtItsPlace) {
    const std::string other = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(other)) {
        GTEST_SKIP() << other << " is not installed";
    }
    TrackBuilder track = DrySetup();
    track.event(0, {0xC0, 73}).event(0, {0xB0, 10, 0});
    for (int i = 0; i < 8; ++i) {
        // A strike every half second on one key puts a strike at the start of both 1 s recordings,
        // which makes their envelopes comparable.
        track.note(0, 0, 72, 100).note(96, 0, 72, 0);
    }
    auto segment = loadBytes("flute.mid", Smf(0, 96, {track.end()}));
    performance_->playSegment(*segment);
    const Audio before = render(1.0);
    std::string problem;
    std::shared_ptr<ISoundFont> read;
    // The SoundFont is read on another thread and put to use on this one: the slow part can be
    // done away from the thread that plays.
    std::thread([&] { read = performance_->readSoundFont(other, problem); }).join();
    ASSERT_NE(read, nullptr) << problem;
    ASSERT_EQ(performance_->useSoundFont(read, problem), EngineResult::Ok) << problem;
    EXPECT_EQ(performance_->synthesizer().soundFontPath(), other);
    const ReferenceTime swappedAt = referenceNow();
    const Audio after = render(1.0);
    EXPECT_EQ(referenceNow() - swappedAt, kSecond) << "the clock goes on";
    EXPECT_TRUE(performance_->isPlaying(*segment));
    ASSERT_GT(Peak(after.left), 0.01f);
    // The pan starts at -1, since 0 is the expected value and a call that wrote nothing would
    // otherwise pass.
    int soundFont = 0, bank = 0, program = 0, pan = -1;
    // The synthesizer is asked for anew here. A pointer kept from before the change would belong
    // to the one that was replaced.
    fluid_synth_get_program(performance_->synthesizer().synth(), 0, &soundFont, &bank, &program);
    fluid_synth_get_cc(performance_->synthesizer().synth(), 0, 10, &pan);
    EXPECT_EQ(program, 73);
    EXPECT_EQ(pan, 0);
    const int rate = performance_->sampleRate();
    EXPECT_GT(EnvelopeDifference(Envelope(before.left, rate, 0.4), Envelope(after.left, rate, 0.4)),
              0.1)
        << "the notes sound as they did";
}

TEST_F(OfflineEngineTest, NotesHeldAtASoundFontChangeSoundOnWithTheNewSounds) {
    const std::string other = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(other)) {
        GTEST_SKIP() << other << " is not installed";
    }
    TrackBuilder track = DrySetup();
    track.event(0, {0xC0, 19}).note(0, 0, 60, 100).note(0, 0, 67, 100);
    track.note(576, 0, 60, 0).note(0, 0, 67, 0); // an organ chord for 3 s
    auto chord = loadBytes("chord.mid", Smf(0, 96, {track.end()}));
    performance_->playSegment(*chord);
    render(1.0);
    std::string problem;
    // A failed read hands null to useSoundFont, which answers Failed, so the one assertion covers
    // both steps.
    ASSERT_EQ(performance_->useSoundFont(performance_->readSoundFont(other, problem), problem),
              EngineResult::Ok)
        << problem;
    // Left out of the measurement, so the peak below is that of the held chord and not of the
    // moment of change.
    render(0.05);
    EXPECT_GT(Peak(render(0.5).left), 0.02f) << "the chord fell silent";
    // Rendering has reached 1.55 s and goes on to 3.55 s, about half a second after the chord is
    // let go at 3 s.
    render(2.0);
    EXPECT_LT(Peak(render(0.5).left), 1e-3f) << "the chord hangs past its end";
}

TEST_F(OfflineEngineTest, ASoundFontThatCannotBeReadLeavesTheOneThatPlays) {
    const std::string fifo = (folder_ / "pipe.sf2").string();
    // Opening a FIFO for reading normally waits for a writer, and none comes here: a reader that
    // did not look first would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    for (const Case& c :
         {Case{writeFile("text.sf2", {'n', 'o'}), "Failed to load SoundFont"},
          Case{fifo, "not a file"}, Case{(folder_ / "gone.sf2").string(), "not found"}}) {
        std::string problem;
        EXPECT_EQ(performance_->readSoundFont(c.path, problem), nullptr) << c.path;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.path << ": " << problem;
        EXPECT_EQ(problem.find("/proc/"), std::string::npos) << "names the file as given";
    }
    const std::string sparse = (folder_ / "huge.sf2").string();
    // Stretching an empty file makes a hole of 3 GiB that takes up next to no disk space. The
    // shift is done in the wide type because the value does not fit in a 32-bit int.
    std::filesystem::resize_file(writeFile("huge.sf2", {}), std::uintmax_t{3} << 30);
    std::string problem;
    EXPECT_EQ(performance_->readSoundFont(sparse, problem), nullptr);
    EXPECT_EQ(problem, "larger than 2 GiB");
    // A real SoundFont's start, then holes up to just under the limit: FluidSynth would take
    // the declared samples, 2 GiB of zeros, into memory.
    const std::string holes = (folder_ / "holes.sf2").string();
    std::filesystem::copy_file(kSmallSoundFont, holes);
    // One byte under 2 GiB gets past the size check above, so the refusal has to come from the
    // check for holes.
    std::filesystem::resize_file(holes, (std::uintmax_t{2} << 30) - 1);
    EXPECT_EQ(performance_->readSoundFont(holes, problem), nullptr);
    EXPECT_EQ(problem, "mostly holes (a sparse file)");
    // Null is what a failed read returns, and passing it on must be answered rather than change
    // the synthesizer.
    EXPECT_EQ(performance_->useSoundFont(nullptr, problem), EngineResult::Failed);
    EXPECT_NE(performance_->synthesizer().soundFontPath().find("GM"), std::string::npos);
}

// The path is looked at once: a FIFO renamed over it while it loads is either the file opened,
// and refused at once, or not seen at all; the reader never waits on it.
TEST_F(OfflineEngineTest, ASoundFontSwappedForAFifoWhileItLoadsNeverHoldsTheReader) {
    const std::string name = (folder_ / "swapped.sf2").string();
    const std::string regular = (folder_ / "regular.sf2").string();
    const std::string fifo = (folder_ / "fifo").string();
    std::filesystem::copy_file(kSmallSoundFont, regular);
    std::filesystem::copy_file(kSmallSoundFont, name);
    std::atomic<bool> swapping{true};
    // Turns the name into a regular file and a FIFO by turns. A rename replaces the name in one
    // step, so it exists at every moment and a refusal can only say "not a file", not that the
    // file is missing.
    std::thread swapper([&] {
        // A rename uses up the name it moves, so each round moves a new hard link and the regular
        // file stays for the next. This string hides the function of the same name, hence the
        // leading colons on the calls.
        const std::string link = (folder_ / "link").string();
        while (swapping.load()) {
            ::link(regular.c_str(), link.c_str());
            ::rename(link.c_str(), name.c_str());
            ::mkfifo(fifo.c_str(), 0600);
            ::rename(fifo.c_str(), name.c_str());
        }
    });
    int refused = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        std::string problem;
        if (!performance_->readSoundFont(name, problem)) {
            // The checks in this loop must not end the test early: the thread would still be
            // running when its object is destroyed, which terminates the program.
            EXPECT_EQ(problem, "not a file");
            ++refused;
        }
    }
    swapping.store(false);
    // Joined before the test returns, as the thread uses the flag above and the fixture's folder.
    swapper.join();
    EXPECT_GT(refused, 0) << "the FIFO was never met: the test swapped too slowly";
}

} // namespace
} // namespace tunelet::testing
