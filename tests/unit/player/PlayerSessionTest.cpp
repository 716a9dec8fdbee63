// The player session over the fake engine: what each command reports through the signals.

#include "player/PlayerSession.h"

#include "files/RegularFile.h"
#include "tests/support/FakeEngine.h"
#include "tests/support/FakeTrack.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <QCoreApplication>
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

// Gives each test a session over a fake engine and recorded message boxes. The session is built
// but not started, because several tests look at what it does before the start.
class PlayerSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // directories; TearDown still runs.
        ASSERT_TRUE(temp.isValid() && media.isValid());
        // Qt takes its temporary directory from TMPDIR on Unix, so a test can list what the
        // session leaves behind. The fixture's own directories already exist by now and are not
        // moved by this.
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        engine.readFromDisk = true;
    }
    // The environment belongs to the whole process: left set, it would send later tests to a
    // directory that is deleted with this fixture.
    void TearDown() override { qunsetenv("TMPDIR"); }

    void start(const QStringList& files = {}) { session.start(files); }

    // The length is in music ticks, the unit engine.advance() moves by, so a test can work out the
    // percent: 250 ticks of 1000 are 25.
    QString track(const QString& name, MusicTime length = 7680) {
        return WriteFakeTrack(media, name, length);
    }

    // A FIFO exists at its path yet is no regular file, and a plain open for reading would block
    // until a writer came. EXPECT is used because ASSERT can't return from a function that has a
    // result.
    QString fifo(const QString& name) {
        const QString path = media.filePath(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    // The signals in the order they came, with the state or the percent they carried.
    QStringList signalsDuring(const std::function<void()>& command) {
        QStringList names;
        // The context of the connections below. It is declared after names and so destroyed before
        // it, which cuts the connections while the list they write to still exists.
        QObject guard;
        // Builds a slot that adds a fixed label. The slot takes no arguments, as Qt lets a functor
        // ignore those of the signal, so the same helper serves signals with different parameters.
        const auto note = [&names](const char* name) { return [&names, name] { names << name; }; };
        QObject::connect(&session, &PlayerSession::loadingChanged, &guard, note("loading"));
        QObject::connect(&session, &PlayerSession::trackChanged, &guard, note("track"));
        QObject::connect(
            &session, &PlayerSession::stateChanged, &guard,
            [&names](PlaybackState state) { names << QStringLiteral("state %1").arg(int(state)); });
        QObject::connect(&session, &PlayerSession::progressChanged, &guard, [&names](int percent) {
            names << QStringLiteral("progress %1").arg(percent);
        });
        command();
        return names;
    }

    // Counts the reads that reached the engine by the prefix of their log entry. A song refused
    // earlier on adds nothing, which is how tests tell a refusal from a load that failed later.
    int loads() const {
        return static_cast<int>(
            std::ranges::count_if(engine.log.calls, [](const std::string& call) {
                return call.starts_with("getObject");
            }));
    }

    // The order of these members matters: the session comes last, so it is destroyed first, while
    // the engine, the boxes and the directories it works with are still there.
    QTemporaryDir temp;
    QTemporaryDir media;
    FakeEngine engine;
    RecordingMessageBoxes boxes;
    // Auto-repeat is on, auto-play is off and the language is English; the tests of options, end
    // of track and texts start from these values.
    PlayerSession session{engine, boxes, SessionOptions{true, false, kLangEnglish, {}}};
};

TEST_F(PlayerSessionTest, ALoadShowsTheNoticeTheStateEmptyGaugesAndThenTheTrack) {
    start();
    const QString song = track(QStringLiteral("song.mid"));
    QSignalSpy tracks(&session, &PlayerSession::trackChanged);

    // The two "loading" entries are the start and the end of the load, and all else must fall
    // between them. "state 2" is the number of PlaybackState::Stopped, so reordering that enum
    // breaks this line.
    EXPECT_EQ(signalsDuring([&] { session.insertTracks({song}, PlayRule::Load); }),
              (QStringList{"loading", "state 2", "progress 0", "track", "loading"}));

    ASSERT_EQ(tracks.count(), 1);
    // The label is the file name followed by the zero-based place in the playlist.
    EXPECT_EQ(tracks[0][0].toString(), QStringLiteral("song.mid [0]"));
    EXPECT_EQ(session.state(), PlaybackState::Stopped);
    EXPECT_EQ(session.currentFile(), song);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PlayerSessionTest, AMissingFileWarnsAndReportsNothingElse) {
    start();
    const QString missing = media.filePath(QStringLiteral("gone.mid"));
    // Not even "loading" is expected: a missing file is noticed before the load announces itself.
    EXPECT_TRUE(signalsDuring([&] { session.insertTracks({missing}, PlayRule::Load); }).isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("File not found:\n") + missing +
                                       QStringLiteral("\nProgram may work not correctly!"));
    // The entry stays in the playlist although its file was not found.
    EXPECT_EQ(session.playlist().paths(), QStringList{missing});
    EXPECT_FALSE(session.currentFile()) << "no file was found yet";
}

// The copy refuses what is no plain file of a MIDI file's size; its reason is the warning's
// detail, and there is no copy to delete.
TEST_F(PlayerSessionTest, ARefusedSongShowsTheCopysReasonAndNeverAsksTheEngine) {
    start();
    const QString first = track(QStringLiteral("first.mid"));
    session.insertTracks({first}, PlayRule::Load);
    // The first track has to be playing, or the stop expected below would prove nothing.
    session.play();
    const QString refused = fifo(QStringLiteral("song.mid"));

    session.insertTracks({refused}, PlayRule::Load);

    EXPECT_EQ(loads(), 1) << "only the first track was read";
    EXPECT_TRUE(engine.log.contains("stop")) << "the music that played is stopped as by any load";
    EXPECT_EQ(session.state(), PlaybackState::NoFile);
    // The length of the first track must not linger once its successor is refused.
    EXPECT_EQ(session.playback().length(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u) << "no warning about a copy that was never made";
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("File not loaded: ") + refused + "\nProgram may work not correctly!");
    EXPECT_EQ(boxes.shown[0].detail, QLatin1String(kNotRegularFileText));
    EXPECT_EQ(session.trackLabel(), QStringLiteral("song.mid [1]"));
    // Looks in the directory TMPDIR names: neither the refused song nor the track loaded before it
    // may leave a file there.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

// Opening a refused song while a track plays: the load has released the track before its
// warning is asked for, so the end-of-track step that fires while the box is up finds nothing
// playing: it can't "end" the released track and play the next entry.
TEST_F(PlayerSessionTest, WhileTheWarningOfARefusedSongIsUpTheEndOfTrackStepFindsNothingPlaying) {
    start();
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    // The second entry gives a wrong advance somewhere to go; with a single track the mistake
    // would be harder to see.
    session.replacePlaylist({a, b}, 0, PlayRule::Load);
    session.play();
    ASSERT_TRUE(session.watchingEndOfTrack());
    std::vector<PlaybackState> stateAsked;
    // Reads the state at the moment the box is shown, not after the command returns, so it catches
    // a track that is released too late.
    boxes.whileShown = [&](const ShownBox&) { stateAsked.push_back(session.state()); };

    session.insertTracks({fifo(QStringLiteral("refused.mid"))}, PlayRule::Load);
    engine.stillSounding = false;
    session.endOfTrackStep();

    EXPECT_EQ(stateAsked, std::vector<PlaybackState>{PlaybackState::NoFile});
    // The refused song went in right after the current entry, so index 1 is the song itself and b
    // has moved to 2, where an advance would have led.
    EXPECT_EQ(session.currentIndex(), 1) << "nothing advanced";
    EXPECT_EQ(loads(), 1) << "b was not loaded";
    EXPECT_EQ(session.state(), PlaybackState::NoFile);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(PlayerSessionTest, TheStateIsAnnouncedOnlyWhenItChanges) {
    // The spy is set before the start so that it also catches the first announcement, NoFile.
    QSignalSpy states(&session, &PlayerSession::stateChanged);
    start();
    // With no file loaded these three commands change nothing and so must stay silent.
    session.stop();
    session.pause();
    session.play();
    const QString song = track(QStringLiteral("song.mid"));
    session.insertTracks({song}, PlayRule::Load);
    session.play();
    session.play();
    session.pause();
    session.pause();
    session.play();
    session.stop();
    session.stop();
    // Loading again while stopped ends in the same state, so the list below has no second Stopped
    // at its end, and no passing state of the load shows up either.
    session.insertTracks({song}, PlayRule::Load);

    QList<PlaybackState> announced;
    for (const QList<QVariant>& signal : states) {
        announced << signal[0].value<PlaybackState>();
    }
    EXPECT_EQ(announced, (QList<PlaybackState>{PlaybackState::NoFile, PlaybackState::Stopped,
                                               PlaybackState::Playing, PlaybackState::Paused,
                                               PlaybackState::Playing, PlaybackState::Stopped}));
}

TEST_F(PlayerSessionTest, OptionsAndTheVolumeAreAnnouncedWhenTheyChange) {
    QSignalSpy options(&session, &PlayerSession::optionsChanged);
    QSignalSpy volume(&session, &PlayerSession::volumeChanged);
    start();
    // Both calls repeat the values the fixture set, so they must not be announced.
    session.setAutoRepeat(true);
    session.setAutoPlay(false);
    EXPECT_EQ(options.count(), 0) << "already so";
    session.setAutoRepeat(false);
    session.setAutoPlay(true);
    EXPECT_EQ(options.count(), 2);

    session.stepVolume(1);
    EXPECT_EQ(volume.count(), 0) << "already at the loudest";
    session.stepVolume(-2);
    ASSERT_EQ(volume.count(), 1);
    // Two steps at once give a single signal, and it carries the new level rather than the number
    // of steps.
    EXPECT_EQ(volume[0][0].toInt(), -6);
}

TEST_F(PlayerSessionTest, TheStatusTickRunsOnlyWhilePlayingAndReportsTheGaugeAndTime) {
    EXPECT_FALSE(session.ticking()) << "before the engine";
    start();
    EXPECT_FALSE(session.ticking()) << "nothing wakes at rest";
    session.insertTracks({track(QStringLiteral("song.mid"), 1000)}, PlayRule::Load);
    EXPECT_FALSE(session.ticking());
    session.play();
    EXPECT_TRUE(session.ticking());
    engine.referenceUnitsPerTick = 100'000; // a tick is 10 ms
    // 250 ticks of 10 ms are 2.5 s, shown as 00:00:02 because the fraction is cut, and 250 of 1000
    // ticks make the 25 percent expected below.
    engine.advance(250);
    // The spies are made after the play, so the counts of one belong to the tick called by hand.
    QSignalSpy progress(&session, &PlayerSession::progressChanged);
    QSignalSpy status(&session, &PlayerSession::statusChanged);

    session.statusTick();

    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress[0][0].toInt(), 25);
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), QStringLiteral("File State: Playing"));
    EXPECT_EQ(status[0][1].toString(), QStringLiteral("00:00:02"));

    // No tick is called after the switch, so the new text has to come from the switch itself.
    session.switchLanguage();
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("Статус: Воспроизведение"))
        << "redrawn at the switch";
}

// At rest the status is redrawn at each change instead of by the tick.
TEST_F(PlayerSessionTest, EachChangeOfStateRedrawsTheStatusAndStopsOrStartsTheTick) {
    QSignalSpy status(&session, &PlayerSession::statusChanged);
    start();
    // The start draws the status once by itself, before there is any track.
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("File State: No file"));
    session.insertTracks({track(QStringLiteral("song.mid"), 1000)}, PlayRule::Load);
    session.play();
    engine.referenceUnitsPerTick = 100'000; // a tick is 10 ms
    engine.advance(250);
    // Without this the resumed play would not begin at the clock's present time, and the elapsed
    // time after it could differ from the 00:00:02 expected.
    engine.nextPlayStart = engine.clock.music; // a play resumes now
    struct Step {
        std::function<void()> command;
        const char* status;
        const char* elapsed;
        bool ticking;
    };
    // The steps run in order, each from the state the last one left. Pause and stop show the same
    // status text, so the elapsed time tells them apart: a pause keeps the 2 s, a stop goes back
    // to zero.
    for (const Step& step : {
             Step{[&] { session.pause(); }, "File State: Stoped", "00:00:02", false},
             Step{[&] { session.play(); }, "File State: Playing", "00:00:02", true},
             Step{[&] { session.stop(); }, "File State: Stoped", "00:00:00", false},
         }) {
        step.command();
        EXPECT_EQ(status.last()[0].toString(), QLatin1String(step.status));
        EXPECT_EQ(status.last()[1].toString(), QLatin1String(step.elapsed)) << step.status;
        EXPECT_EQ(session.ticking(), step.ticking) << step.status;
    }
}

TEST_F(PlayerSessionTest, ASeekMovesTheTrackWithinItselfAndTheGaugesAndTimeFollowAtOnce) {
    start();
    session.insertTracks({track(QStringLiteral("song.mid"), 10'000)}, PlayRule::Load);
    engine.referenceUnitsPerTick = 100'000; // a tick is 10 ms: the song lasts 100 s
    session.play();
    // 200 ticks are 2 s, less than the 5 s of the first seek back, which therefore has to be held
    // at the start of the track.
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
    // Seeks are in milliseconds. From 0, 30,000 ms is 3000 of 10,000 ticks, so 30 percent; the
    // largest 64-bit value stops at the end, 100 s or 00:01:40; a negative target goes to 0.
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
    // One signal for each seek, including those held at either end.
    EXPECT_EQ(seeked.count(), 4);

    session.pause();
    session.seekBy(12'000);
    EXPECT_EQ(session.state(), PlaybackState::Paused);
    // The last seek left the track at 0, so 12,000 ms at 10 ms a tick gives a start point of 1200,
    // and the track stays paused.
    EXPECT_EQ(engine.lastStartPoint, 1200);
    session.stop();
    session.seekTo(10'000);
    // The count is the four seeks above and the one made while paused.
    EXPECT_EQ(seeked.count(), 5) << "a stopped track is not sought";
    EXPECT_EQ(session.playback().playTime(), 0);
}

// One step of the engine's start that can fail. The member pointer names the flag of the fake that
// makes it fail, so one test body serves all the steps.
struct FatalCase {
    const char* name;
    bool FakeEngine::*failure;
    const char* english;
    const char* russian;
};

// GoogleTest finds this by its argument's namespace; without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface rather than TestWithParam, since the fixture already derives from
// ::testing::Test and a second such base would be ambiguous.
class FatalStartTest : public PlayerSessionTest, public ::testing::WithParamInterface<FatalCase> {};

// The engine is made only at the start; a failure is announced, then shown once, in the
// language of the settings, with the engine's reason, and nothing ticks or loads.
TEST_P(FatalStartTest, ShowsOneFatalBoxWithTheFailingStepsText) {
    const FatalCase& fatal = GetParam();
    engine.*fatal.failure = true;
    QSignalSpy failed(&session, &PlayerSession::engineFailed);
    // No real count is -1, so a signal that never came can't pass for one that came before the
    // box.
    int boxesWhenAnnounced = -1;
    QObject::connect(&session, &PlayerSession::engineFailed, &session,
                     [&] { boxesWhenAnnounced = int(boxes.shown.size()); });

    start({track(QStringLiteral("a.mid"))});

    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(boxesWhenAnnounced, 0) << "announced before the box";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxKind::Fatal);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Fatal error!"));
    EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(fatal.english));
    // A loader that fails gives no reason, so its box has an empty detail; the other two steps
    // pass on the engine's text.
    EXPECT_EQ(boxes.shown[0].detail, fatal.failure == &FakeEngine::failLoader
                                         ? QString()
                                         : QString::fromStdString(engine.failureReason));
    EXPECT_TRUE(session.messages().fatalRaised());
    EXPECT_FALSE(session.ticking());
    EXPECT_EQ(loads(), 0);
    EXPECT_EQ(session.state(), PlaybackState::NotReady);

    // The failure flag is still set and the boxes are shared, so the second session fails at the
    // same step and its box is number 1.
    PlayerSession russian(engine, boxes, SessionOptions{true, false, kLangRussian, {}});
    russian.start({});
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].caption, QStringLiteral("Серьезная ошибка!"));
    EXPECT_EQ(boxes.shown[1].text, QString::fromUtf8(fatal.russian));
}

// The last argument names each case after its step. GoogleTest accepts only letters, digits and
// underscores there, and no name twice.
INSTANTIATE_TEST_SUITE_P(
    EachStep, FatalStartTest,
    ::testing::Values(FatalCase{"Performance", &FakeEngine::failPerformance,
                                "Can't create DirectMusicPerformance object",
                                "Не могу создать объект DirectMusicPerformance"},
                      FatalCase{"Port", &FakeEngine::failPort,
                                "Can't create DirectMusicPort object",
                                "Не могу создать объект DirectMusicPort"},
                      FatalCase{"Loader", &FakeEngine::failLoader,
                                "Can't create DirectMusicLoader object",
                                "Не могу создать объект DirectMusicLoader"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerSessionTest, TheEndOfATrackAdvancesAndTheTickWhileSoundingWaits) {
    start();
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    session.replacePlaylist({a, b}, 0, PlayRule::Load);
    session.play();
    QSignalSpy tracks(&session, &PlayerSession::trackChanged);

    session.endOfTrackStep();
    EXPECT_EQ(tracks.count(), 0) << "still sounding";

    engine.stillSounding = false;
    session.endOfTrackStep();
    // Set back at once, or the next end-of-track step would take b for finished too.
    engine.stillSounding = true;
    ASSERT_EQ(tracks.count(), 1);
    EXPECT_EQ(tracks[0][0].toString(), QStringLiteral("b.mid [1]"));
    EXPECT_EQ(session.state(), PlaybackState::Playing);
    EXPECT_FALSE(session.busy());
}

TEST_F(PlayerSessionTest, TheAutoRepeatOptionIsTheOneTheAdvanceReads) {
    start();
    const QString a = track(QStringLiteral("a.mid"));
    session.replacePlaylist({a}, 0, PlayRule::Load);
    session.play();
    // Changed after the track began to play, so the test fails if the option is read at the load
    // or the play instead of at the end of the track.
    session.setAutoRepeat(false);
    engine.stillSounding = false;
    session.endOfTrackStep();
    EXPECT_EQ(session.state(), PlaybackState::Stopped);

    session.setAutoRepeat(true);
    session.play();
    // The fake has been silent since the first half of the test, so this step again sees an ended
    // track; this time the single entry starts over.
    session.endOfTrackStep();
    EXPECT_EQ(session.state(), PlaybackState::Playing);
}

TEST_F(PlayerSessionTest, BusyEndsWithTheOutermostScopeOnEveryPath) {
    EXPECT_TRUE(session.busy()) << "until the start";
    start();
    EXPECT_FALSE(session.busy());
    // Leaving by an exception shows that the scope's destructor frees the session, with no call
    // needed on the way out.
    try {
        const BusyScope modal = session.holdBusy();
        { const BusyScope load = session.holdBusy(); }
        EXPECT_TRUE(session.busy()) << "an inner scope's end leaves the outer one busy";
        throw std::runtime_error("a modal window ended badly");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(session.busy());
}

// A track that ends while a modal window is up loads the next one, and that load's own scope
// must not free the session: a file handed over meanwhile waits for the window.
TEST_F(PlayerSessionTest, ATrackEndingUnderAModalWindowLeavesItBusyAndAnOutsideFileWaits) {
    start();
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    const QString handed = track(QStringLiteral("handed.mid"));
    session.replacePlaylist({a, b}, 0, PlayRule::Load);
    session.play();
    {
        const BusyScope modal = session.holdBusy();
        engine.stillSounding = false;
        session.endOfTrackStep();
        engine.stillSounding = true;
        // Being busy does not hold back the end of a track: b is loaded while the window's scope
        // is still held.
        ASSERT_EQ(session.currentIndex(), 1);
        EXPECT_TRUE(session.busy());
        session.openOutsideTracks({handed});
        // Gives anything already queued its chance to run, so the check below fails if the file is
        // let in too early.
        QCoreApplication::processEvents();
        EXPECT_EQ(session.playlist().paths(), (QStringList{a, b})) << "waits for the window";
    }
    // The window's scope has ended, but the file is opened from the event loop, so the loop has to
    // run before the playlist is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(session.playlist().paths(), (QStringList{a, b, handed}));
    EXPECT_EQ(session.currentFile(), handed);
    EXPECT_EQ(session.state(), PlaybackState::Playing);
}

TEST_F(PlayerSessionTest, TheStartPlaysTheCommandLinesFileBeforeOneHandedOverEarlier) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    session.openOutsideTracks({b});
    EXPECT_TRUE(session.playlist().paths().isEmpty()) << "waits for the start";
    start({a});
    EXPECT_EQ(session.playlist().paths(), QStringList{a});
    // Auto-play is off in this fixture, yet a file from the command line starts playing.
    EXPECT_EQ(session.state(), PlaybackState::Playing);
    // The file handed over earlier is opened here, after the start has returned, and so ends up as
    // the current one.
    QCoreApplication::processEvents();
    EXPECT_EQ(session.playlist().paths(), (QStringList{a, b}));
    EXPECT_EQ(session.currentFile(), b);
}

TEST_F(PlayerSessionTest, TheLanguageSwitchIsAnnounced) {
    QSignalSpy changed(&session, &PlayerSession::languageChanged);
    // The session has not been started: switching the language needs no engine.
    session.switchLanguage();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(session.texts().languageNumber(), kLangRussian);
    EXPECT_EQ(session.texts()[Text::PlayItem], QStringLiteral("Воспроизвести"));
}

} // namespace
} // namespace tunelet::testing
