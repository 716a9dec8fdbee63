// The playback module over the real engine, rendering offline between its calls.

#include "playback/MidiPlayback.h"
#include "tests/engine/EngineTestSupport.h"

#include <QString>
#include <fluidsynth.h>
#include <fstream>
#include <iterator>
#include <optional>

namespace tunelet {
namespace {

using namespace std::chrono_literals;
using testing::Smf;
using testing::TrackBuilder;

// Held in milliseconds so that fractions survive integer division: 7900 * kSecond / 1000 is 7900
// ms, and kSecond / 5 is 200 ms. A constant in whole seconds would truncate these to 7 s and 0 s.
constexpr std::chrono::milliseconds kSecond = std::chrono::seconds{1};

// Quarter notes laid end to end: each starts 0 ticks after the last one ended and lasts 96, a
// whole quarter at this division. The song therefore lasts beats times microsPerQuarter, for
// example 60 * 600,000 µs = 36 s.
testing::Bytes song(int beats, std::uint32_t microsPerQuarter) {
    TrackBuilder track = testing::DrySetup();
    track.tempo(0, microsPerQuarter);
    for (int i = 0; i < beats; ++i) {
        track.note(0, 0, 60 + i % 12, 90).note(96, 0, 60 + i % 12, 0);
    }
    return Smf(0, 96, {track.end()});
}

class PlaybackRealEngineTest : public testing::OfflineEngineTest {
protected:
    void SetUp() override {
        OfflineEngineTest::SetUp();
        playback.emplace(factory_);
        // The answer is an optional failure, so false means success. A fresh playback stands at
        // NoFile only after this has succeeded.
        ASSERT_FALSE(playback->init());
        ASSERT_EQ(playback->state(), PlaybackState::NoFile);
        offline_ = factory_.performance();
        // Must name the same file that loadSong() writes, since the load goes by this path.
        path_ = QString::fromStdString((folder_ / "Tunelet.tmp").string());
    }
    // Ends the playback while offline_ and the factory it was built on still exist. Left to the
    // destructor, offline_ would be released first, because it is declared later.
    void TearDown() override { playback.reset(); }

    // Writes over the same file each time, so a second load in a test meets a known path with new
    // contents. The failure is replaced as well, and is empty after a good load.
    void loadSong(const testing::Bytes& bytes) {
        writeFile("Tunelet.tmp", bytes);
        failure = playback->load(path_);
    }
    // Rendering is what moves the song on, not the wall clock: play(10.0) puts ten seconds of song
    // behind it however long the call takes. Callers that ignore the returned audio still advance
    // the playback.
    testing::Audio play(double seconds) {
        testing::Audio audio;
        audio.left.resize(frames(seconds));
        audio.right.resize(frames(seconds));
        offline_->render(audio.left.size(), audio.left, audio.right);
        return audio;
    }

    // What the last load answered.
    std::optional<LoadFailure> failure;
    std::optional<MidiPlayback> playback;
    std::shared_ptr<engine::Performance> offline_;
    QString path_;
};

TEST_F(PlaybackRealEngineTest, PlayPauseResumeAndStop) {
    loadSong(song(60, 600'000)); // 100 BPM, 36 s
    ASSERT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_EQ(playback->length(), 60 * kTicksPerQuarter);
    playback->play();
    ASSERT_EQ(playback->state(), PlaybackState::Playing);
    EXPECT_GT(testing::Peak(play(10.0).left), 0.01f);
    playback->pause();
    EXPECT_EQ(playback->state(), PlaybackState::Paused);
    EXPECT_EQ(playback->playTime(), 10 * kSecond);
    // At 0.6 s a beat, 10 s is 16 2/3 beats, which at 768 position ticks to a quarter is 12800. By
    // the same sum 15 s gives 19200 and 1 s gives 1280. The tolerance allows for a position that
    // is a tick or so off.
    EXPECT_NEAR(playback->position(), 12800, 2);
    EXPECT_EQ(testing::Peak(play(1.0).left, frames(0.01)), 0.0f); // paused: silent
    EXPECT_EQ(playback->playTime(), 10 * kSecond);
    playback->play();
    play(5.0);
    // The second rendered during the pause is not counted: 10 s before it and 5 s after it make 15
    // s.
    EXPECT_EQ(playback->playTime(), 15 * kSecond);
    EXPECT_NEAR(playback->position(), 19200, 3);
    playback->pause();
    EXPECT_EQ(playback->playTime(), 15 * kSecond);
    EXPECT_EQ(FormatPlayTime(playback->playTime()), QStringLiteral("00:00:15"));
    playback->play();
    play(1.0);
    EXPECT_EQ(playback->playTime(), 16 * kSecond);
    playback->stop();
    EXPECT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_EQ(playback->playTime(), 0s);
    EXPECT_EQ(playback->position(), 0);
    playback->play();
    play(1.0);
    EXPECT_NEAR(playback->position(), 1280, 2); // from the beginning again
    EXPECT_FALSE(failure);
}

// An organ chord held for the first 4 s, 60 BPM from 2 s on (120 before), then silence, then a
// flute from 7 s to 8 s, its program and volume set while the chord plays.
testing::Bytes seekSong() {
    // The times given to the track are steps from the event before. With no tempo set yet, 384
    // ticks are 4 beats at 120 BPM, or 2 s; from there 192 ticks at 60 BPM reach 4 s, 288 more
    // reach 7 s and the last 96 reach 8 s.
    TrackBuilder track = testing::DrySetup();
    track.event(0, {0xC0, 19}).note(0, 0, 60, 110).note(0, 0, 64, 110);
    track.tempo(384, 1'000'000).event(0, {0xC0, 73}).event(0, {0xB0, 7, 90});
    track.note(192, 0, 60, 0).note(0, 0, 64, 0);
    track.note(288, 0, 67, 100).note(96, 0, 67, 0);
    return Smf(0, 96, {track.end()});
}

TEST_F(PlaybackRealEngineTest, SeekingGoesToThePlaceWithWhatStandsThereAndNoNoteHangs) {
    loadSong(seekSong());
    playback->play();
    const float chord = testing::Peak(play(1.0).left);
    ASSERT_GT(chord, 0.05f);
    // The jump from 1 s to 5 s passes over the tempo and program changes at 2 s and the chord's
    // note-offs at 4 s, so the seek itself has to apply their effect.
    playback->seekTo(5 * kSecond);
    EXPECT_EQ(playback->playTime(), 5 * kSecond);
    // 2 s at 120 BPM and 3 at 60: 4 + 3 beats.
    EXPECT_EQ(playback->position(), 7 * kTicksPerQuarter);
    // Stops at 6.9 s, just short of the flute's entry at 7 s, so that anything heard here is left
    // over from the chord.
    const testing::Audio after = play(1.9);
    // Past the block under way only the reverb's last trace, and then nothing: no note hangs.
    EXPECT_LT(testing::Peak(after.left, frames(0.05)), 0.01f * chord);
    EXPECT_LT(testing::Peak(after.left, frames(1.0)), 1e-5f) << "the chord went on";
    const testing::Audio flute = play(1.0);
    EXPECT_EQ(playback->playTime(), 7900 * kSecond / 1000);

    // The same second played from a start there, the way a resume starts.
    playback->stop();
    play(0.1);
    playback->play();
    // The seek comes after play() because a stopped track ignores it. The 0.1 s that follows leads
    // up to 7 s.
    playback->seekTo(6900 * kSecond / 1000);
    play(0.1);
    const testing::Audio fromThere = play(1.0);
    ASSERT_GT(testing::Peak(fromThere.left), 0.05f);
    // The earlier recording covers 6.9 s to 7.9 s and this one 7 s to 8 s. Both hold the flute's
    // entry, so their peaks are compared, within 5%, and not their samples.
    EXPECT_NEAR(testing::Peak(flute.left), testing::Peak(fromThere.left),
                0.05 * testing::Peak(fromThere.left));
    int soundFont = 0, bank = 0, program = 0;
    // Asks the synthesizer itself for channel 0. Both seeks jumped over the change to program 73,
    // so it can only stand here if seeking carries it out.
    fluid_synth_get_program(offline_->synthesizer().synth(), 0, &soundFont, &bank, &program);
    EXPECT_EQ(program, 73);
}

TEST_F(PlaybackRealEngineTest, SeekingIsHeldWithinTheTrackAndAPausedTrackResumesThere) {
    loadSong(seekSong()); // 8 s
    playback->seekTo(3 * kSecond);
    EXPECT_EQ(playback->playTime(), 0s) << "a stopped track stays at its beginning";
    playback->play();
    play(1.0);
    playback->pause();
    playback->seekTo(-kSecond);
    EXPECT_EQ(playback->playTime(), 0s);
    EXPECT_EQ(playback->position(), 0);
    // Places outside the track are pulled to its nearer end: -1 s became 0, and 60 s becomes the 8
    // s duration.
    playback->seekTo(60 * kSecond);
    EXPECT_EQ(playback->playTime(), playback->duration());
    EXPECT_EQ(playback->position(), playback->length());
    playback->seekTo(6 * kSecond);
    EXPECT_EQ(playback->state(), PlaybackState::Paused);
    EXPECT_EQ(testing::Peak(play(0.5).left, frames(0.01)), 0.0f);
    playback->play();
    // Goes on from the place sought while paused: 6 s and 1.5 s make 7.5 s, without the half
    // second rendered in the pause.
    play(1.5);
    EXPECT_EQ(playback->playTime(), 7500 * kSecond / 1000);
}

TEST_F(PlaybackRealEngineTest, EndOfSongIsSeenButThePositionGoesOn) {
    loadSong(song(2, 500'000)); // 1 s
    playback->play();
    play(0.5);
    EXPECT_TRUE(playback->isSounding());
    // Now 1.5 s have been rendered of a 1 s song. The state does not turn to Stopped by itself;
    // isSounding() is what tells that the end has been heard.
    play(1.0);
    EXPECT_FALSE(playback->isSounding());
    EXPECT_EQ(playback->state(), PlaybackState::Playing);
    EXPECT_GT(playback->position(), playback->length());
}

TEST_F(PlaybackRealEngineTest, LoadDuringPlaySilencesTheOldSong) {
    loadSong(song(20, 500'000));
    playback->play();
    ASSERT_GT(testing::Peak(play(1.0).left), 0.01f);
    loadSong(song(4, 500'000));
    EXPECT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_EQ(playback->playTime(), 0s);
    // One block is passed over, as the one under way at the load may still carry the old song.
    // After it the silence must be exact.
    play(engine::kBlockFrames / 44100.0);
    EXPECT_EQ(testing::Peak(play(0.5).left), 0.0f);
}

// The next track, read while one plays, goes on from the frame that one ends; once the end is
// heard it is the track loaded, its clocks running from its start.
TEST_F(PlaybackRealEngineTest, APreparedTrackFollowsWithoutAGapAndBecomesTheTrackLoaded) {
    loadSong(testing::OrganChord(1.0, 60));
    playback->play();
    play(0.3);
    const QString next =
        QString::fromStdString(writeFile("next.mid", testing::OrganChord(2.0, 65)));
    ASSERT_TRUE(playback->prepareNext(next, QStringLiteral("the next entry")));
    // From 0.3 s to 1.2 s, so the window spans the join at 1 s and ends 0.2 s into the next track,
    // the play time expected after the handover.
    const testing::Audio joined = play(0.9);
    EXPECT_GT(testing::QuietestWindow(joined.left, 0, joined.left.size()), 0.0316f)
        << "a window of the join is under -30 dBFS";
    // The playback still answers for the first track here, although the second is already heard,
    // until goOnWithPrepared() makes the second the track loaded.
    EXPECT_FALSE(playback->isSounding());
    // A name other than the one given to prepareNext() is refused, and the prepared track is kept,
    // as the next call shows.
    EXPECT_FALSE(playback->goOnWithPrepared(QStringLiteral("another entry")));
    ASSERT_TRUE(playback->goOnWithPrepared(QStringLiteral("the next entry")));
    EXPECT_EQ(playback->state(), PlaybackState::Playing);
    EXPECT_EQ(playback->playTime(), kSecond / 5);
    EXPECT_EQ(playback->length(), 4 * kTicksPerQuarter);
    EXPECT_TRUE(playback->isSounding());
    EXPECT_TRUE(playback->preparedName().isEmpty());
}

TEST_F(PlaybackRealEngineTest, FailedLoadAfterAGoodOneLeavesNoFile) {
    loadSong(song(4, 500'000));
    ASSERT_EQ(playback->state(), PlaybackState::Stopped);
    loadSong(testing::Bytes{'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    EXPECT_EQ(playback->state(), PlaybackState::NoFile);
    EXPECT_EQ(playback->length(), 0);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->reason.isEmpty()) << "the reader says what was wrong";
    // With no file loaded, play() leaves the state as it was.
    playback->play();
    EXPECT_EQ(playback->state(), PlaybackState::NoFile);
}

// Stands outside the fixture, whose SetUp() requires init() to succeed. After a failed init() the
// state is NotReady and not NoFile.
TEST(PlaybackRealEngineFailure, AMissingSoundFontFailsThePerformanceAndNamesThePath) {
    engine::OfflineEngineFactory factory({.soundFont = "/nonexistent/missing.sf2"});
    MidiPlayback playback(factory);
    const std::optional<EngineFailure> failure = playback.init();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, EngineStep::Performance);
    EXPECT_TRUE(failure->detail.contains(QStringLiteral("/nonexistent/missing.sf2")))
        << failure->detail.toStdString();
    EXPECT_EQ(playback.state(), PlaybackState::NotReady);
}

TEST_F(PlaybackRealEngineTest, SameTemporaryPathLoadsTheNewFileEveryTime) {
    loadSong(song(4, 500'000));
    EXPECT_EQ(playback->length(), 4 * kTicksPerQuarter);
    loadSong(song(9, 500'000));
    EXPECT_EQ(playback->length(), 9 * kTicksPerQuarter);
    playback->play();
    // The nine beats last 4.5 s, so the song still sounds at 4.2 s and has ended at 4.7 s.
    play(4.2); // the first file would have ended after 2 s
    EXPECT_TRUE(playback->isSounding());
    play(0.5);
    EXPECT_FALSE(playback->isSounding());
}

TEST_F(PlaybackRealEngineTest, TheDurationFollowsTheTempoChanges) {
    EXPECT_EQ(playback->duration(), 0s) << "nothing loaded";
    TrackBuilder track = testing::DrySetup();
    track.tempo(0, 500'000).note(0, 0, 60, 90).note(192, 0, 60, 0);   // two beats at 120 BPM: 1 s
    track.tempo(0, 1'500'000).note(0, 0, 62, 90).note(192, 0, 62, 0); // two at 40 BPM: 3 s
    loadSong(Smf(0, 96, {track.end()}));
    EXPECT_EQ(playback->length(), 4 * kTicksPerQuarter);
    EXPECT_EQ(playback->duration(), 4 * kSecond);
    playback->play();
    // 1.5 s lies within the slower part, which begins at 1 s. A duration worked out from the tempo
    // in force there would be 4 * 1.5 = 6 s.
    play(1.5);
    playback->pause();
    EXPECT_EQ(playback->duration(), 4 * kSecond) << "wherever the play has got to";
    loadSong(testing::Bytes{'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    EXPECT_EQ(playback->duration(), 0s);
}

TEST_F(PlaybackRealEngineTest, PartialFileLoadsWithoutAWarning) {
    testing::Bytes bytes = song(8, 500'000);
    // Cuts off the end of the track, leaving it shorter than its chunk header says. The length is
    // only required to be above 0, as what remains of the last events is not fixed here.
    bytes.resize(bytes.size() - 6);
    loadSong(bytes);
    EXPECT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_GT(playback->length(), 0);
    EXPECT_FALSE(failure);
}

// The words' place follows the heard clock through the tempo doubling at 2 s (a syllable
// every quarter of a second after it), a seek back, a pause and a load without words.
TEST_F(PlaybackRealEngineTest, TheWordsFollowThePlayTimeThroughSeeksAndTempoChanges) {
    std::ifstream file(TUNELET_FIXTURES_DIR "/lyrics/third-track.mid", std::ios::binary);
    ASSERT_TRUE(file);
    loadSong(testing::Bytes(std::istreambuf_iterator<char>(file), {}));
    ASSERT_FALSE(failure);
    const std::shared_ptr<const SongLyrics> lyrics = playback->lyrics();
    ASSERT_EQ(lyrics->lines().size(), 2);
    playback->play();
    play(2.3);
    // Lines count from 0, and the second number is how many of the line's syllables have begun: at
    // 2.3 s, two of the second line.
    EXPECT_EQ(lyrics->placeAt(playback->playTime()), (LyricsPlace{1, 2})); // "five six"
    // Goes back across the tempo change, so the slower tempo must hold again for 0.7 s and 0.4 s
    // to give 1.1 s. Three syllables have begun by then, and the next is due at 1.5 s.
    playback->seekTo(700 * kSecond / 1000);
    play(0.4);
    EXPECT_EQ(lyrics->placeAt(playback->playTime()), (LyricsPlace{0, 3})); // at 1.1 s
    playback->pause();
    play(1.0);
    EXPECT_EQ(lyrics->placeAt(playback->playTime()), (LyricsPlace{0, 3}));
    EXPECT_EQ(lyrics->nextSyllableAfter(playback->playTime()), 1500 * kSecond / 1000);

    loadSong(song(4, 500'000));
    // Asks the playback afresh, because the pointer held above still refers to the words of the
    // earlier song.
    EXPECT_TRUE(playback->lyrics()->isEmpty());
}

} // namespace
} // namespace tunelet
