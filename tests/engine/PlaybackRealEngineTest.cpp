// The playback module over the real engine, rendering offline between its calls.

#include "core/LangUnit.h"
#include "playback/MidiPlayback.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <QString>
#include <optional>

namespace tunelet {
namespace {

using testing::Smf;
using testing::TrackBuilder;

// Drives a MidiPlayback over an engine that renders only on request, and checks its state, clock,
// position and message boxes against songs of known length. The fixture writes generated bytes to
// one temporary file, loads it, and moves time on by rendering. Its own play(seconds) renders that
// much sound, while playback->play() only starts the song, so a test needs both, in that order.
// Since no time passes between renders, play times are compared exactly and positions to within a
// few ticks. The missing SoundFont case stands outside the fixture because it needs an engine that
// fails to start.
constexpr ReferenceTime kSecond = kReferenceUnitsPerSecond;

// One note a beat at 96 ticks per quarter, each ending as the next begins, so the length is beats
// times microsPerQuarter: 60 beats of 600,000 give 36 s.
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
        texts.select(kLangEnglish);
        playback.emplace(factory_, messages, texts);
        playback->init();
        // A failed start ends SetUp here, before offline_ is taken from the factory.
        ASSERT_EQ(playback->state(), PlaybackState::NoFile);
        offline_ = factory_.performance();
        path_ = QString::fromStdString((folder_ / "Tunelet.tmp").string());
    }
    // The playback goes while the factory, texts, messages and offline_ it was set up with still
    // exist.
    void TearDown() override { playback.reset(); }

    void loadSong(const testing::Bytes& bytes) {
        writeFile("Tunelet.tmp", bytes);
        playback->load(path_, QStringLiteral("shown.mid"));
    }
    // Returns the sound rendered in this span only, so a peak taken from it says nothing of
    // earlier calls.
    testing::Audio play(double seconds) {
        testing::Audio audio;
        audio.left.resize(frames(seconds));
        audio.right.resize(frames(seconds));
        offline_->render(audio.left.size(), audio.left, audio.right);
        return audio;
    }

    // Order matters: messages is built from boxes and texts, so both must be declared before it.
    testing::RecordingMessageBoxes boxes;
    InterfaceTexts texts;
    MessageBoxes messages{boxes, texts};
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
    // At 0.6 s a beat, 10 s is 16.67 beats, and at 768 ticks a beat that is 12800. The 15 s below
    // are 25 beats, or 19200.
    EXPECT_NEAR(playback->position(), 12800, 2);
    EXPECT_EQ(testing::Peak(play(1.0).left, frames(0.01)), 0.0f); // paused: silent
    EXPECT_EQ(playback->playTime(), 10 * kSecond);
    playback->play();
    play(5.0);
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
    EXPECT_EQ(playback->playTime(), 0);
    EXPECT_EQ(playback->position(), 0);
    playback->play();
    play(1.0);
    EXPECT_NEAR(playback->position(), 1280, 2); // from the beginning again
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PlaybackRealEngineTest, EndOfSongIsSeenButThePositionGoesOn) {
    loadSong(song(2, 500'000)); // 1 s
    playback->play();
    play(0.5);
    EXPECT_TRUE(playback->isSounding());
    // Now 1.5 s in, three beats or 2304 ticks, against a length of two beats or 1536. Only
    // isSounding() tells that the song is over; the state waits for a stop.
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
    EXPECT_EQ(playback->playTime(), 0);
    // One block is rendered and left unjudged after the load; from the next one on the output must
    // be exactly zero, though the old song had 9 s left.
    play(engine::kBlockFrames / 44100.0);
    EXPECT_EQ(testing::Peak(play(0.5).left), 0.0f);
}

TEST_F(PlaybackRealEngineTest, FailedLoadAfterAGoodOneLeavesNoFile) {
    loadSong(song(4, 500'000));
    ASSERT_EQ(playback->state(), PlaybackState::Stopped);
    loadSong(testing::Bytes{'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    EXPECT_EQ(playback->state(), PlaybackState::NoFile);
    EXPECT_EQ(playback->length(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The box names the file by the second argument of load(), not by the temporary path that was
    // read.
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("File not loaded: shown.mid")));
    EXPECT_FALSE(boxes.shown[0].detail.isEmpty()) << "the reader says what was wrong";
    // With no file, a play must change nothing.
    playback->play();
    EXPECT_EQ(playback->state(), PlaybackState::NoFile);
}

TEST(PlaybackRealEngineFailure, AMissingSoundFontKeepsTheBoxTextAndNamesThePath) {
    engine::OfflineEngineFactory factory({.soundFont = "/nonexistent/missing.sf2"});
    testing::RecordingMessageBoxes boxes;
    InterfaceTexts texts;
    texts.select(kLangRussian);
    MessageBoxes messages{boxes, texts};
    MidiPlayback playback(factory, messages, texts);
    playback.init();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Fatal);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Не могу создать объект DirectMusicPerformance"));
    EXPECT_TRUE(boxes.shown[0].detail.contains(QStringLiteral("/nonexistent/missing.sf2")))
        << boxes.shown[0].detail.toStdString();
    // A failed init() leaves NotReady, unlike NoFile, which means a working engine with nothing
    // loaded.
    EXPECT_EQ(playback.state(), PlaybackState::NotReady);
}

TEST_F(PlaybackRealEngineTest, SameTemporaryPathLoadsTheNewFileEveryTime) {
    loadSong(song(4, 500'000));
    EXPECT_EQ(playback->length(), 4 * kTicksPerQuarter);
    loadSong(song(9, 500'000));
    EXPECT_EQ(playback->length(), 9 * kTicksPerQuarter);
    playback->play();
    // The second song lasts 4.5 s, so 4.2 s falls inside it and 4.7 s past its end.
    play(4.2); // the first file would have ended after 2 s
    EXPECT_TRUE(playback->isSounding());
    play(0.5);
    EXPECT_FALSE(playback->isSounding());
}

TEST_F(PlaybackRealEngineTest, TheDurationFollowsTheTempoChanges) {
    EXPECT_EQ(playback->duration(), 0) << "nothing loaded";
    TrackBuilder track = testing::DrySetup();
    track.tempo(0, 500'000).note(0, 0, 60, 90).note(192, 0, 60, 0);   // two beats at 120 BPM: 1 s
    track.tempo(0, 1'500'000).note(0, 0, 62, 90).note(192, 0, 62, 0); // two at 40 BPM: 3 s
    loadSong(Smf(0, 96, {track.end()}));
    EXPECT_EQ(playback->length(), 4 * kTicksPerQuarter);
    // 1 s and 3 s add up to 4 s. Counting all four beats at the first tempo would give 2 s, at the
    // last 6 s.
    EXPECT_EQ(playback->duration(), 4 * kSecond);
    playback->play();
    play(1.5);
    playback->pause();
    EXPECT_EQ(playback->duration(), 4 * kSecond) << "wherever the play has got to";
    loadSong(testing::Bytes{'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    EXPECT_EQ(playback->duration(), 0);
}

TEST_F(PlaybackRealEngineTest, PartialFileLoadsWithoutAWarning) {
    testing::Bytes bytes = song(8, 500'000);
    // The track now ends before the length its header gives. What could be read is kept, and no
    // box is shown.
    bytes.resize(bytes.size() - 6);
    loadSong(bytes);
    EXPECT_EQ(playback->state(), PlaybackState::Stopped);
    EXPECT_GT(playback->length(), 0);
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace tunelet
