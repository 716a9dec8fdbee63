// The playback module over the real engine, rendering offline between its calls.

#include "playback/MidiPlayback.h"
#include "support/LangUnit.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <QString>

namespace tunelet {
namespace {

using testing::Smf;
using testing::TrackBuilder;

constexpr ReferenceTime kSecond = kReferenceUnitsPerSecond;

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
        SetLanguage(kLangEnglish);
        PlaybackModuleStartUp();
        SetEngineFactory(&factory_);
        InitMusic();
        ASSERT_EQ(MidiState, msNoFile);
        offline_ = factory_.performance();
        path_ = QString::fromStdString((folder_ / "Tunelet.tmp").string());
    }
    void TearDown() override {
        FreeMusic();
        PlaybackModuleEnd();
        SetEngineFactory(nullptr);
    }

    void loadSong(const testing::Bytes& bytes) {
        writeFile("Tunelet.tmp", bytes);
        LoadMusic(path_, QStringLiteral("shown.mid"));
    }
    testing::Audio play(double seconds) {
        testing::Audio audio;
        audio.left.resize(frames(seconds));
        audio.right.resize(frames(seconds));
        offline_->render(audio.left.size(), audio.left, audio.right);
        return audio;
    }

    testing::RecordingMessageBoxes boxes;
    std::shared_ptr<engine::Performance> offline_;
    QString path_;
};

TEST_F(PlaybackRealEngineTest, PlayPauseResumeAndStop) {
    loadSong(song(60, 600'000)); // 100 BPM, 36 s
    ASSERT_EQ(MidiState, msStopped);
    EXPECT_EQ(MusicLength, 60 * kTicksPerQuarter);
    PlayMusic();
    ASSERT_EQ(MidiState, msPlaying);
    EXPECT_GT(testing::Peak(play(10.0).left), 0.01f);
    PauseMusic();
    EXPECT_EQ(MidiState, msPaused);
    EXPECT_EQ(GetPlayTime(), 10 * kSecond);
    EXPECT_NEAR(GetMusicPos(), 12800, 2);
    EXPECT_EQ(testing::Peak(play(1.0).left, frames(0.01)), 0.0f); // paused: silent
    EXPECT_EQ(GetPlayTime(), 10 * kSecond);
    PlayMusic();
    play(5.0);
    EXPECT_EQ(GetPlayTime(), 15 * kSecond);
    EXPECT_NEAR(GetMusicPos(), 19200, 3);
    PauseMusic();
    EXPECT_EQ(GetPlayTime(), 15 * kSecond);
    EXPECT_EQ(FormatPlayTime(GetPlayTime()), QStringLiteral("00:00:15"));
    PlayMusic();
    play(1.0);
    EXPECT_EQ(GetPlayTime(), 16 * kSecond);
    StopMusic();
    EXPECT_EQ(MidiState, msStopped);
    EXPECT_EQ(GetPlayTime(), 0);
    EXPECT_EQ(GetMusicPos(), 0);
    PlayMusic();
    play(1.0);
    EXPECT_NEAR(GetMusicPos(), 1280, 2); // from the beginning again
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PlaybackRealEngineTest, EndOfSongIsSeenButThePositionGoesOn) {
    loadSong(song(2, 500'000)); // 1 s
    PlayMusic();
    play(0.5);
    EXPECT_TRUE(IsMusicPlaying());
    play(1.0);
    EXPECT_FALSE(IsMusicPlaying());
    EXPECT_EQ(MidiState, msPlaying);
    EXPECT_GT(GetMusicPos(), MusicLength);
}

TEST_F(PlaybackRealEngineTest, LoadDuringPlaySilencesTheOldSong) {
    loadSong(song(20, 500'000));
    PlayMusic();
    ASSERT_GT(testing::Peak(play(1.0).left), 0.01f);
    loadSong(song(4, 500'000));
    EXPECT_EQ(MidiState, msStopped);
    EXPECT_EQ(GetPlayTime(), 0);
    play(engine::kBlockFrames / 44100.0);
    EXPECT_EQ(testing::Peak(play(0.5).left), 0.0f);
}

TEST_F(PlaybackRealEngineTest, FailedLoadAfterAGoodOneLeavesNoFile) {
    loadSong(song(4, 500'000));
    ASSERT_EQ(MidiState, msStopped);
    loadSong(testing::Bytes{'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    EXPECT_EQ(MidiState, msNoFile);
    EXPECT_EQ(MusicLength, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("File not loaded: shown.mid")));
    PlayMusic();
    EXPECT_EQ(MidiState, msNoFile);
}

TEST_F(PlaybackRealEngineTest, SameTemporaryPathLoadsTheNewFileAfterARelease) {
    loadSong(song(4, 500'000));
    EXPECT_EQ(MusicLength, 4 * kTicksPerQuarter);
    loadSong(song(9, 500'000));
    EXPECT_EQ(MusicLength, 9 * kTicksPerQuarter);
    PlayMusic();
    play(4.2); // the first file would have ended after 2 s
    EXPECT_TRUE(IsMusicPlaying());
    play(0.5);
    EXPECT_FALSE(IsMusicPlaying());
}

TEST_F(PlaybackRealEngineTest, PartialFileLoadsWithoutAWarning) {
    testing::Bytes bytes = song(8, 500'000);
    bytes.resize(bytes.size() - 6);
    loadSong(bytes);
    EXPECT_EQ(MidiState, msStopped);
    EXPECT_GT(MusicLength, 0);
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace tunelet
