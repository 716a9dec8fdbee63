// The desktop's media controls and later starts, over the real session and windows.

#include "player/DesktopLinks.h"

#include "PlayerFixture.h"
#include "files/PathBytes.h"
#include "playlist/PlaylistFile.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ProgramTitles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowPart.h"
#include "windows/PlaylistEditor.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QLabel>
#include <chrono>
#include <future>

namespace tunelet::testing {
namespace {

using namespace std::chrono_literals;

// Bounds each wait on events. The loops stop as soon as their condition holds, so its full length
// is spent only when something fails to happen.
constexpr auto kDeadline = 10s;

// Receives the player's PropertiesChanged signals on a client's connection.
class ChangeRecorder final : public QObject {
    Q_OBJECT

public:
    // One map for each signal, in the order they arrive. Tests clear it before a step so that only
    // that step's announcements count.
    QList<QVariantMap> changes;

public Q_SLOTS:
    // PropertiesChanged names the interface whose properties changed, and one object path can
    // carry several, so the others are dropped here. The parameter types must stay in step with
    // the SLOT() text that connects this slot.
    void record(const QString& interfaceName, const QVariantMap& changed, const QStringList&) {
        if (interfaceName == QLatin1String(kMprisPlayerInterface)) {
            changes << changed;
        }
    }
};

// Sets DesktopLinks over the player's windows and the fake engine. The windows have to exist
// before link(), and link() has to come before port(). Tests then act as the desktop through
// port() or as a second start of the program through handOver(), and check the session, the
// windows and the engine's log.
class DesktopLinksTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_TRUE(runtime.isValid());
        // Has to be in place before link() and handOver(), so that they run with a runtime folder
        // of the test's own instead of the user's. The variable takes the path as bytes.
        qputenv("XDG_RUNTIME_DIR", EncodePathBytes(runtime.path()));
    }

    void TearDown() override {
        // The links were built over the windows, so they go before the base fixture takes its own
        // parts down.
        links.reset();
        PlayerTest::TearDown();
        // The environment belongs to the process: left set, it would carry the path of a removed
        // folder into the next test.
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // The links as the entry makes them: this process holds the user's place.
    void link(const QDBusConnection& bus = QDBusConnection(QStringLiteral("no bus"))) {
        // Handing over nothing shows whether another instance holds the place. Here none may: the
        // call must come back undelivered and with the claim, which then moves into the links. The
        // default bus is a name that was never connected, so tests that pass none stay off the
        // machine's session bus.
        HandOver first = TryHandOver({});
        ASSERT_FALSE(first.delivered);
        ASSERT_TRUE(first.claim.has_value());
        links = std::make_unique<DesktopLinks>(*windows, std::move(first.claim), bus);
        ASSERT_NE(links->instanceServer(), nullptr);
    }

    // A later start, run beside the event loop that answers it.
    bool handOver(const QStringList& files) {
        // Called on this thread, TryHandOver would keep the loop below from running until it
        // returned, and that loop is what answers it. The other thread gets its own copy of the
        // list.
        auto delivered =
            std::async(std::launch::async, [files] { return TryHandOver(files).delivered; });
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        // A wait of no length only asks whether the result is there, so each round goes straight
        // on to the events.
        while (delivered.wait_for(0ms) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // get() is reached only once the result is ready, so a hand-over that never finishes its
        // work counts as not delivered.
        return delivered.wait_for(kDeadline) == std::future_status::ready && delivered.get();
    }

    // Until `done`, or the deadline.
    static bool eventsUntil(const std::function<bool()>& done) {
        // The condition is tried before any event runs, so one that already holds returns at once,
        // and once more at the end, so one met in the last round still counts. It is called many
        // times and should change nothing.
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
    }

    // Valid only between link() and the reset of the links.
    MprisPlayerPort& port() const { return links->port(); }

    QTemporaryDir runtime;
    std::unique_ptr<DesktopLinks> links;
};

// Takes one track through playing, paused and stopped, then replaces it with a file that can't be
// loaded. The port's state is read again after each step, since `state` is a copy that does not
// follow the session.
TEST_F(DesktopLinksTest, TheStatusAndTheTrackFollowTheSession) {
    start();
    link();
    // Compared whole with a default state, so no field may be filled in before a track is loaded.
    EXPECT_EQ(port().state(), MprisPlayerState{}) << "nothing loaded";

    const QString song = track(QStringLiteral("song.mid"), 7680);
    session().openOutsideTracks({song});
    MprisPlayerState state = port().state();
    EXPECT_EQ(state.playback, MprisPlayback::Playing);
    EXPECT_EQ(state.trackPath, song);
    EXPECT_EQ(state.trackTitle, QStringLiteral("song.mid"));
    // The fake engine's ten reference units a tick: 76,800 units, 100 ns each.
    EXPECT_EQ(state.trackLengthUs, 7680);
    play(300);
    // One tick is ten units of 100 ns, which is one microsecond, so 300 ticks into the track reads
    // as 300.
    EXPECT_EQ(port().positionUs(), 300);

    port().pause();
    EXPECT_EQ(port().state().playback, MprisPlayback::Paused);
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Play), SkinButtonLook::Normal)
        << "the face follows";
    // The same command goes both ways: it resumes the paused track here and pauses the playing one
    // below.
    port().playPause();
    EXPECT_EQ(port().state().playback, MprisPlayback::Playing);
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Play), SkinButtonLook::Greyed);
    port().playPause();
    EXPECT_EQ(port().state().playback, MprisPlayback::Paused);
    port().stop();
    state = port().state();
    EXPECT_EQ(state.playback, MprisPlayback::Stopped);
    EXPECT_EQ(state.trackPath, song) << "a stopped track is still loaded";

    const QString broken = media.filePath(QStringLiteral("broken.mid"));
    // The file exists but does not begin with "fake:", so it is the loader that refuses it, unlike
    // a path with no file behind it.
    ASSERT_NO_FATAL_FAILURE(PutFile(broken, "not a track"));
    session().insertTracks({broken}, PlayRule::Load);
    state = port().state();
    EXPECT_EQ(state.playback, MprisPlayback::Stopped);
    EXPECT_TRUE(state.trackPath.isEmpty()) << "a failed load leaves nothing loaded";
    EXPECT_EQ(state.trackLengthUs, 0);
}

// The media controls' Play of a playing track changes nothing: it neither starts the track again
// from where it last began nor moves the position back.
TEST_F(DesktopLinksTest, PlayWhilePlayingLeavesThePlayAndThePosition) {
    start();
    link();
    const QString song = track(QStringLiteral("song.mid"), 7680);
    session().openOutsideTracks({song});
    // Starts from 2000 instead of the beginning, so going back to the last start would lose the
    // 300 that follow and show in the position.
    port().setPosition(2000);
    play(300);
    const std::int64_t before = port().positionUs();
    // Counts by prefix because the log line goes on with the track's path, and count() matches
    // whole lines only.
    const auto plays = [this] {
        return std::ranges::count_if(
            engine.log.calls, [](const std::string& call) { return call.starts_with("play "); });
    };
    const auto playsBefore = plays();
    engine.nextPlayStart = engine.clock.music; // a play would begin now
    port().play();
    EXPECT_EQ(port().state().playback, MprisPlayback::Playing);
    EXPECT_EQ(port().positionUs(), before);
    // The count catches a play that happened to begin at the same position, which the check above
    // would let through.
    EXPECT_EQ(plays(), playsBefore);
}

// With nothing loaded the media keys' Stop and Pause change nothing: Play stays greyed.
TEST_F(DesktopLinksTest, StopAndPauseWithNothingLoadedLeavePlayDisabled) {
    start();
    link();
    port().stop();
    port().pause();
    // With no file there is nothing to pause and nothing to start, so the toggle has to leave the
    // state alone too.
    port().playPause();
    EXPECT_EQ(session().state(), PlaybackState::NoFile);
    EXPECT_EQ(window().face().buttonLook(SkinButtonId::Play), SkinButtonLook::Greyed);
    // The face's button and the menu's entries show the same state separately, so both are
    // checked.
    EXPECT_FALSE(window().menuItems().play->isEnabled());
    EXPECT_FALSE(window().menuItems().stop->isEnabled());
    EXPECT_FALSE(window().menuItems().pause->isEnabled());
}

// Starts at entry 0 of three with auto-repeat on: previous wraps to 2 and next wraps back to 0.
// With it off, previous stays at 0, and two steps forward reach 2, where next is no longer
// offered.
TEST_F(DesktopLinksTest, NextAndPreviousWalkTheListAndWrapOnlyWithAutoRepeat) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    const QString c = track(QStringLiteral("c.mid"));
    start();
    link();
    // Loading without playing leaves the session stopped, so the playing state seen later can only
    // come from the step itself.
    session().replacePlaylist({a, b, c}, 0, PlayRule::Load);
    ASSERT_EQ(session().state(), PlaybackState::Stopped);

    EXPECT_TRUE(port().state().canGoPrevious);
    port().previous();
    EXPECT_EQ(session().currentIndex(), 2);
    EXPECT_EQ(session().state(), PlaybackState::Playing) << "the step plays at once";
    EXPECT_EQ(window().windowTitle(), testing::TrackTitle(QStringLiteral("c.mid [2]")));
    port().next();
    EXPECT_EQ(session().currentIndex(), 0);
    // The number in brackets is the entry's index, counted from 0, in the information window as in
    // the main window's title.
    EXPECT_EQ(WindowPart<QLabel>(info(), "fileName").text(), QStringLiteral("a.mid [0]"));

    session().setAutoRepeat(false);
    MprisPlayerState state = port().state();
    EXPECT_FALSE(state.canGoPrevious);
    EXPECT_TRUE(state.canGoNext);
    port().previous();
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_EQ(session().state(), PlaybackState::Playing) << "no step: the track plays on";
    // Two steps from 0 reach the last entry. Each direction is then judged by its own end of the
    // list: next is refused while previous is offered.
    port().next();
    port().next();
    EXPECT_EQ(session().currentIndex(), 2);
    EXPECT_FALSE(port().state().canGoNext);
    EXPECT_TRUE(port().state().canGoPrevious);
}

// With entry 0 playing, the new file goes in at 1, so a, b becomes a, c, b. The window is
// minimized first, so the test also sees that a later start brings it back, with a file or
// without.
TEST_F(DesktopLinksTest, ALaterStartsFileGoesAfterTheCurrentEntryAndPlaysAtOnce) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    const QString c = track(QStringLiteral("c.mid"));
    start();
    link();
    playList({a, b});
    window().hideOrShow();
    // Without a tray, hideOrShow() minimizes the window, so the minimized state is what shows
    // whether it came back.
    ASSERT_TRUE(window().isMinimized()) << "no tray here";

    ASSERT_TRUE(handOver({c}));
    // A delivered hand-over says only that the other side took the files; the change to the list
    // is waited for separately.
    ASSERT_TRUE(eventsUntil([&] { return session().currentIndex() == 1; }));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, c, b}));
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(session().currentFile(), c);
    EXPECT_FALSE(window().isMinimized()) << "shown again";

    window().hideOrShow();
    // An empty list stands for a start with no file named.
    ASSERT_TRUE(handOver({}));
    EXPECT_TRUE(eventsUntil([&] { return !window().isMinimized(); }));
    EXPECT_EQ(session().playlist().paths().size(), 3) << "no file, only the window";
}

TEST_F(DesktopLinksTest, SeveralFilesOfALaterStartGoAfterTheCurrentEntryInTheirOrder) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    // The names are out of alphabetical order, so sorting them on the way would show in the list.
    const QStringList three = {track(QStringLiteral("02.mid")), track(QStringLiteral("01.mid")),
                               track(QStringLiteral("03.mid"))};
    start();
    link();
    playList({a, b});
    ASSERT_TRUE(handOver(three));
    ASSERT_TRUE(eventsUntil([&] { return session().playlist().paths().size() == 5; }));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, three[0], three[1], three[2], b}));
    // The first of the new files becomes current, at the index just after the entry that was
    // playing.
    EXPECT_EQ(session().currentIndex(), 1);
    EXPECT_EQ(session().currentFile(), three[0]);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

// The start-up holds the session busy until its own file is loaded: a later start's file then
// goes in after it and plays, in the order the user started them.
TEST_F(DesktopLinksTest, AFileHandedOverBeforeTheFirstPaintKeepsItsPlaceInTheList) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    // Only makes the windows. The first paint is still to come, so the command line's file is not
    // loaded when the second one arrives.
    createWindows({a});
    link();
    // The raise shows the window, whose first paint opens the command line's file.
    ASSERT_TRUE(handOver({b}));
    ASSERT_TRUE(eventsUntil([&] { return session().playlist().paths().size() == 2; }));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, b}));
    EXPECT_EQ(session().currentFile(), b);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

TEST_F(DesktopLinksTest, AFileThatComesWhileTheSessionIsBusyWaitsUntilItIsFree) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    start({a});
    link();
    {
        // Stands in for an open dialog: the session is busy until this object goes at the closing
        // brace.
        const BusyScope modal = session().holdBusy();
        port().openFile(b);
        // Gives a file that was wrongly let through the chance to go in; without this the
        // unchanged list would prove little.
        QCoreApplication::processEvents();
        EXPECT_EQ(session().playlist().paths(), QStringList{a});
        EXPECT_EQ(session().currentFile(), a);
    }
    // Only the end of the scope and running events are needed here: the file is not handed over a
    // second time.
    EXPECT_TRUE(eventsUntil([&] { return session().currentFile() == b; }));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, b}));
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

// A playlist from outside is read as one, as a drop on the face takes it: its entries become
// the list and the first plays; one that comes while a dialog is open waits for its end.
TEST_F(DesktopLinksTest, APlaylistFromOutsideIsReadForItsEntries) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    const QString c = track(QStringLiteral("c.mid"));
    const QString list = media.filePath(QStringLiteral("list.m3u"));
    // The upper-case ending checks that a playlist is recognised whatever the case of its suffix.
    const QString utf8List = media.filePath(QStringLiteral("list.M3U8"));
    // The two lists begin with different tracks, so the current file tells which was read last.
    // Each replaces what was there: b, c becomes c, a, and then b, c again.
    WritePlaylistFile(list, {b, c});
    WritePlaylistFile(utf8List, {c, a});
    start({list});
    link();
    EXPECT_EQ(session().playlist().paths(), (QStringList{b, c})) << "from the command line";
    EXPECT_EQ(session().currentFile(), b);

    ASSERT_TRUE(handOver({utf8List}));
    ASSERT_TRUE(eventsUntil([&] { return session().currentFile() == c; }));
    EXPECT_EQ(session().playlist().paths(), (QStringList{c, a})) << "from a later start";
    EXPECT_EQ(session().state(), PlaybackState::Playing);

    {
        const BusyScope modal = session().holdBusy();
        port().openFile(list);
        QCoreApplication::processEvents();
        EXPECT_EQ(session().playlist().paths(), (QStringList{c, a})) << "not under a dialog";
    }
    ASSERT_TRUE(eventsUntil([&] { return session().currentFile() == b; }));
    EXPECT_EQ(session().playlist().paths(), (QStringList{b, c})) << "from OpenUri";
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
}

// A track that ends under the playlist editor plays the next one, but the session stays busy
// for the editor: the media keys' Next and a later start's file wait, as the tray does.
TEST_F(DesktopLinksTest, UnderThePlaylistEditorNeitherNextNorAHandedOverFilePlays) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    const QString c = track(QStringLiteral("c.mid"));
    start();
    link();
    playList({a, b});
    // No entry has this index, so it would still be here if the editor had never come up.
    int indexAfterNext = -1;
    QStringList listUnderTheEditor;
    // Has to be set up before the menu entry is triggered, because what it does happens while the
    // editor is open.
    AnswerNextDialog<PlaylistEditor>([&](PlaylistEditor* editor) {
        // Makes the end-of-track step find the song over, which moves the list from 0 to 1. The
        // flag is set back at once so that the next track does not count as ended too.
        engine.stillSounding = false;
        session().endOfTrackStep();
        engine.stillSounding = true;
        port().next();
        indexAfterNext = session().currentIndex();
        port().openFile(c);
        QCoreApplication::processEvents();
        listUnderTheEditor = session().playlist().paths();
        // Closing the editor frees the session, and rejecting it leaves the list as it was for the
        // waiting file to join.
        editor->reject();
    });
    window().menuItems().playlist->trigger();

    EXPECT_EQ(indexAfterNext, 1) << "the track's end advanced, Next did not";
    EXPECT_EQ(listUnderTheEditor, (QStringList{a, b}));
    // The track's end made b current, so the file goes in after b and not after a.
    ASSERT_TRUE(eventsUntil([&] { return session().currentFile() == c; }));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, b, c}));
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

TEST_F(DesktopLinksTest, AMissingFileWarnsAndLeavesTheTrackThatPlays) {
    const QString a = track(QStringLiteral("a.mid"));
    start({a});
    link();
    // Puts the track at 500, so a reload or a fresh start would show as a changed position at the
    // end.
    play(500);
    const auto plays = [this] {
        return std::ranges::count_if(
            engine.log.calls, [](const std::string& call) { return call.starts_with("play "); });
    };
    const auto playsBefore = plays();

    port().openFile(media.filePath(QStringLiteral("gone.mid")));
    // No events run between the request and this check: with the session free, the warning has
    // been asked for by the time openFile() returns.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("gone.mid")));
    EXPECT_EQ(session().currentFile(), a);
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(plays(), playsBefore) << "not started over";
    EXPECT_EQ(session().playback().position(), 500);
}

TEST_F(DesktopLinksTest, QuitIsTheMenusExitAndWritesTheSettings) {
    start();
    link();
    port().quit();
    // The window has to be gone and the file written when quit() returns, as no events run in
    // between.
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(QFileInfo::exists(settingsPath()));
}

// The desktop's slider and the wheel move one volume, linear in decibels over its range, and
// the close keeps it as the wheel's.
TEST_F(DesktopLinksTest, TheMediaControlsVolumeIsTheWheels) {
    start();
    link();
    // The top of the range: 0 dB reads as 1.0 and -40 dB as 0.
    EXPECT_EQ(port().state().volume, 1.0);

    port().setVolume(0.5);
    // Half of the 40 dB range lies 20 dB below the top.
    EXPECT_EQ(session().sound().volume, -20);
    // The session's value alone would not show that the change was passed on, so the last volume
    // the performance received is checked as well.
    EXPECT_EQ(engine.volumes.back(), -20);
    session().stepVolume(-1);
    // One step of the wheel is 3 dB: from -20 to -23, which leaves 17 of the 40 dB.
    EXPECT_DOUBLE_EQ(port().state().volume, 17.0 / 40);

    // Shares outside 0 to 1 are held at the ends, and the rest are rounded to whole decibels: 0.51
    // gives -19.6 and so -20, while 0.99 gives -0.4 and so 0.
    const struct {
        double share;
        std::int32_t decibels;
    } rows[] = {{0.0, -40}, {-0.5, -40}, {2.0, 0}, {0.51, -20}, {0.99, 0}};
    for (const auto& row : rows) {
        port().setVolume(row.share);
        EXPECT_EQ(session().sound().volume, row.decibels) << row.share;
    }
    port().setVolume(0.25);
    window().close();
    // Read back from the settings file and not from the session, to show that closing the window
    // stored it: a quarter of the range is -30 dB.
    EXPECT_EQ(ReadSoundConfig(settingsPath()).volume, -30);
}

TEST_F(DesktopLinksTest, EveryChangeOfTheSessionIsAnnouncedOnTheBus) {
    const PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon (Debian package dbus-daemon) is needed";
    // Two connections under different names, one for the player and one for a listener, so the
    // announcements really travel over the bus.
    const QDBusConnection service =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("links-service"));
    const QDBusConnection client =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("links-client"));
    ASSERT_TRUE(service.isConnected() && client.isConnected());
    ChangeRecorder recorder;
    // A copy is another handle to the same connection; it is needed because connect() can't be
    // called on a const one.
    QDBusConnection listening = client;
    // The empty service name accepts the signal from any sender. Listening starts before link(),
    // so the first announcements can't be missed.
    ASSERT_TRUE(listening.connect(QString(), QLatin1String(kMprisObjectPath),
                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("PropertiesChanged"), &recorder,
                                  SLOT(record(QString, QVariantMap, QStringList))));
    const QString song = track(QStringLiteral("song.mid"));
    start();
    link(service);
    EXPECT_EQ(links->mpris().serviceName(), QLatin1String(kMprisServiceName));

    session().openOutsideTracks({song});
    // Looks through everything received so far and not only at the last change, since loading and
    // starting a track may be announced in several signals.
    ASSERT_TRUE(eventsUntil([&] {
        return std::ranges::any_of(recorder.changes, [](const QVariantMap& change) {
            return change.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing");
        });
    }));
    EXPECT_TRUE(std::ranges::any_of(recorder.changes, [](const QVariantMap& change) {
        return change.contains(QStringLiteral("Metadata"));
    })) << "the new track";

    recorder.changes.clear();
    session().setAutoRepeat(false);
    // The list has one entry, so without auto-repeat there is no next one to go to and the
    // property turns false.
    EXPECT_TRUE(eventsUntil([&] {
        return !recorder.changes.isEmpty() &&
               recorder.changes.back().value(QStringLiteral("CanGoNext")) == false;
    })) << "an option, announced as it changes";

    recorder.changes.clear();
    // One step down from 0 dB is -3 dB, which leaves 37 of the 40 dB.
    session().stepVolume(-1);
    EXPECT_TRUE(eventsUntil([&] {
        return !recorder.changes.isEmpty() &&
               recorder.changes.back().value(QStringLiteral("Volume")) == 37.0 / 40;
    })) << "the wheel's step, announced as the desktop's slider reads it";

    // No status tick asks the player again: a tick that finds nothing changed sends nothing.
    recorder.changes.clear();
    for (int tick = 0; tick < 3; ++tick) {
        session().statusTick();
    }
    // Lets signals sent by the ticks arrive before the list is found empty.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(recorder.changes.isEmpty());

    // The links use the service connection, so they go first. Qt keeps connections by name for the
    // whole process, so both names are then given up.
    links.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("links-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("links-client"));
}

// The adversary's OpenUri of a name holding a NUL is answered with an error and adds nothing,
// so the list, saved, reads back whole.
TEST_F(DesktopLinksTest, OpenUriOfANulIsRefusedAndASavedListReadsBackWhole) {
    const PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon (Debian package dbus-daemon) is needed";
    const QDBusConnection service =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("nul-service"));
    QDBusConnection client =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("nul-client"));
    ASSERT_TRUE(service.isConnected() && client.isConnected());
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    const QString c = track(QStringLiteral("c.mid"));
    start({a});
    link(service);
    const QByteArray folder = "file://" + EncodePathBytes(media.path());
    QStringList errors;
    // The middle name has an escaped NUL. The good ones around it show that the refusal stops
    // neither what came before nor what comes after.
    for (const QByteArray& uri : {folder + "/b.mid", folder + "/x%00.mid", folder + "/c.mid"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QLatin1String(kMprisServiceName), QLatin1String(kMprisObjectPath),
            QLatin1String(kMprisPlayerInterface), QStringLiteral("OpenUri"));
        call << QString::fromLatin1(uri);
        // The service answers on this same thread, so a blocking call would hold up the events its
        // own reply needs.
        QDBusPendingCall pending = client.asyncCall(call);
        ASSERT_TRUE(eventsUntil([&] { return pending.isFinished(); }));
        if (pending.isError()) {
            errors << pending.error().message();
        }
    }
    ASSERT_TRUE(eventsUntil([&] { return session().currentFile() == c; }));
    // Each accepted file goes in after the current entry and becomes current itself, so b follows
    // a and c follows b.
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, b, c}));
    // Has to stop the test when it fails, because the next line reads the first error.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("NUL"))) << errors[0].toStdString();

    const QString saved = media.filePath(QStringLiteral("saved.m3u"));
    WritePlaylistFile(saved, session().playlist().paths());
    // A list that took in the refused name would be longer or would not compare equal once written
    // out and read again.
    EXPECT_EQ(ReadPlaylistFile(saved).paths, session().playlist().paths());

    links.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("nul-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("nul-client"));
}

} // namespace
} // namespace tunelet::testing

#include "DesktopLinksTest.moc"
