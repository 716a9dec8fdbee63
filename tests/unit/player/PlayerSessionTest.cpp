// The player session over the fake engine: what each command reports through the signals.

#include "player/PlayerSession.h"

#include "tests/support/FakeEngine.h"
#include "tests/support/FakeTrack.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace tunelet::testing {
namespace {

class PlayerSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid() && media.isValid());
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        engine.readFromDisk = true;
        session.startEngine();
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    QString track(const QString& name, MusicTime length = 7680) {
        return WriteFakeTrack(media, name, length);
    }

    // The names of the signals in the order they came.
    QStringList signalsDuring(const std::function<void()>& command) {
        QStringList names;
        QObject guard;
        const auto note = [&names](const char* name) { return [&names, name] { names << name; }; };
        QObject::connect(&session, &PlayerSession::loadingChanged, &guard, note("loading"));
        QObject::connect(&session, &PlayerSession::trackChanged, &guard, note("track"));
        QObject::connect(&session, &PlayerSession::lookChanged, &guard, note("look"));
        command();
        return names;
    }

    QTemporaryDir temp;
    QTemporaryDir media;
    FakeEngine engine;
    RecordingMessageBoxes boxes;
    PlayerSession session{engine, boxes, SessionOptions{true, false, kLangEnglish, {}}};
};

TEST_F(PlayerSessionTest, ALoadShowsTheNoticeThenTheTrackThenTheReadyLookWithEmptyGauges) {
    const QString song = track(QStringLiteral("song.mid"));
    QSignalSpy loading(&session, &PlayerSession::loadingChanged);
    QSignalSpy tracks(&session, &PlayerSession::trackChanged);
    QSignalSpy looks(&session, &PlayerSession::lookChanged);

    EXPECT_EQ(signalsDuring([&] { session.openTrack(song); }),
              (QStringList{"loading", "track", "loading", "look"}));

    ASSERT_EQ(loading.count(), 2);
    EXPECT_TRUE(loading[0][0].toBool());
    EXPECT_FALSE(loading[1][0].toBool());
    ASSERT_EQ(tracks.count(), 1);
    EXPECT_EQ(tracks[0][0].toString(), QStringLiteral("song.mid [0]"));
    ASSERT_EQ(looks.count(), 1);
    EXPECT_EQ(looks[0][0].value<TransportLook>(), TransportLook::Ready);
    EXPECT_TRUE(looks[0][1].toBool()) << "the gauges start empty";
    EXPECT_EQ(session.state(), PlaybackState::Stopped);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PlayerSessionTest, AMissingFileWarnsAndReportsNothingElse) {
    const QString missing = media.filePath(QStringLiteral("gone.mid"));
    EXPECT_TRUE(signalsDuring([&] { session.openTrack(missing); }).isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("File not found:\n") + missing +
                                       QStringLiteral("\nProgram may work not correctly!"));
    EXPECT_EQ(session.playlist().paths(), QStringList{missing});
    EXPECT_EQ(session.currentFile(), QStringLiteral("\r"));
}

TEST_F(PlayerSessionTest, ARefusedCopyIsAFailedLoadThatNeverAsksTheEngine) {
    const QString first = track(QStringLiteral("first.mid"));
    session.openTrack(first);
    session.play();
    // A FIFO exists but is no file to copy: opening it would block the window for good.
    const QString fifo = media.filePath(QStringLiteral("song.mid"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    session.openTrack(fifo);

    EXPECT_EQ(std::ranges::count_if(
                  engine.log.calls,
                  [](const std::string& call) { return call.starts_with("getObject"); }),
              1)
        << "only the first track was read";
    EXPECT_TRUE(engine.log.contains("stop")) << "the music that played is stopped as by any load";
    EXPECT_EQ(session.state(), PlaybackState::NoFile);
    EXPECT_EQ(session.playback().length(), 0);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("File not loaded: ") + fifo + "\nProgram may work not correctly!");
    EXPECT_TRUE(boxes.shown[0].detail.isEmpty()) << "no reader ran";
    EXPECT_TRUE(boxes.shown[1].text.startsWith(QStringLiteral("Can't delete file:\n")));
    EXPECT_EQ(session.trackLabel(), QStringLiteral("song.mid [1]"));
}

TEST_F(PlayerSessionTest, TheStatusTickReportsTheGaugeTheStatusLineAndTheTime) {
    session.openTrack(track(QStringLiteral("song.mid"), 1000));
    session.play();
    engine.referenceUnitsPerTick = 100'000; // a tick is 10 ms
    engine.advance(250);
    QSignalSpy progress(&session, &PlayerSession::progressChanged);
    QSignalSpy status(&session, &PlayerSession::statusChanged);

    session.statusTick();

    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress[0][0].toInt(), 25);
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), QStringLiteral("File State: Playing"));
    EXPECT_EQ(status[0][1].toString(), QStringLiteral("00:00:02"));

    session.switchLanguage();
    session.statusTick();
    EXPECT_EQ(status[1][0].toString(), QStringLiteral("Статус: Воспроизведение"));
}

TEST_F(PlayerSessionTest, ASeekMovesTheTrackWithinItselfAndTheGaugesAndTimeFollowAtOnce) {
    session.openTrack(track(QStringLiteral("song.mid"), 10'000));
    engine.referenceUnitsPerTick = 100'000; // a tick is 10 ms: the song lasts 100 s
    session.play();
    engine.advance(200);
    engine.nextPlayStart = engine.clock.music; // each new play starts now
    QSignalSpy progress(&session, &PlayerSession::progressChanged);
    QSignalSpy status(&session, &PlayerSession::statusChanged);
    QSignalSpy seeked(&session, &PlayerSession::seeked);
    struct Step {
        std::function<void()> seek;
        int percent;
        const char* elapsed;
    };
    for (const Step& step : {
             Step{[&] { session.seekBy(-5000); }, 0, "00:00:00"},
             Step{[&] { session.seekBy(30'000); }, 30, "00:00:30"},
             Step{[&] { session.seekTo(std::numeric_limits<std::int64_t>::max()); }, 100,
                  "00:01:40"},
             Step{[&] { session.seekTo(-1); }, 0, "00:00:00"},
         }) {
        step.seek();
        EXPECT_EQ(progress.last()[0].toInt(), step.percent);
        EXPECT_EQ(status.last()[1].toString(), QLatin1String(step.elapsed));
    }
    EXPECT_EQ(seeked.count(), 4);

    session.pause();
    session.seekBy(12'000);
    EXPECT_EQ(session.state(), PlaybackState::Paused);
    EXPECT_EQ(engine.lastStartPoint, 1200);
    session.stop();
    session.seekTo(10'000);
    EXPECT_EQ(seeked.count(), 5) << "a stopped track is not sought";
    EXPECT_EQ(session.playback().playTime(), 0);
}

TEST_F(PlayerSessionTest, TransportLooksAndTheEndOfTrackWatch) {
    session.openTrack(track(QStringLiteral("song.mid")));
    QSignalSpy looks(&session, &PlayerSession::lookChanged);

    session.play();
    EXPECT_TRUE(session.watchingEndOfTrack());
    session.pause();
    EXPECT_FALSE(session.watchingEndOfTrack());
    session.play();
    session.stop();
    EXPECT_FALSE(session.watchingEndOfTrack());

    const std::vector<std::pair<TransportLook, bool>> expected = {
        {TransportLook::Running, false},
        {TransportLook::Ready, false},
        {TransportLook::Running, false},
        {TransportLook::Ready, true},
    };
    ASSERT_EQ(looks.count(), int(expected.size()));
    for (int i = 0; i < looks.count(); ++i) {
        EXPECT_EQ(looks[i][0].value<TransportLook>(), expected[std::size_t(i)].first) << i;
        EXPECT_EQ(looks[i][1].toBool(), expected[std::size_t(i)].second) << i;
    }
}

TEST_F(PlayerSessionTest, TheEndOfATrackAdvancesAndTheTickWhileSoundingWaits) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    session.replacePlaylist({a, b}, 0);
    session.play();
    QSignalSpy tracks(&session, &PlayerSession::trackChanged);

    session.endOfTrackStep();
    EXPECT_EQ(tracks.count(), 0) << "still sounding";

    engine.stillSounding = false;
    session.endOfTrackStep();
    engine.stillSounding = true;
    ASSERT_EQ(tracks.count(), 1);
    EXPECT_EQ(tracks[0][0].toString(), QStringLiteral("b.mid [1]"));
    EXPECT_EQ(session.state(), PlaybackState::Playing);
    EXPECT_FALSE(session.busy());
}

TEST_F(PlayerSessionTest, TheAutoRepeatOptionIsTheOneTheAdvanceReads) {
    const QString a = track(QStringLiteral("a.mid"));
    session.replacePlaylist({a}, 0);
    session.play();
    session.setAutoRepeat(false);
    engine.stillSounding = false;
    session.endOfTrackStep();
    EXPECT_EQ(session.state(), PlaybackState::Stopped);

    session.setAutoRepeat(true);
    session.play();
    session.endOfTrackStep();
    EXPECT_EQ(session.state(), PlaybackState::Playing);
}

TEST_F(PlayerSessionTest, TheBusyScopeClearsTheFlagOnEveryPath) {
    EXPECT_FALSE(session.busy());
    try {
        const BusyScope busy = session.holdBusy();
        EXPECT_TRUE(session.busy());
        throw std::runtime_error("a modal window ended badly");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(session.busy());
}

TEST_F(PlayerSessionTest, TheLanguageSwitchIsAnnounced) {
    QSignalSpy changed(&session, &PlayerSession::languageChanged);
    session.switchLanguage();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(session.texts().languageNumber(), kLangRussian);
    EXPECT_EQ(session.texts()[Text::PlayItem], QStringLiteral("Воспроизвести"));
}

} // namespace
} // namespace tunelet::testing
