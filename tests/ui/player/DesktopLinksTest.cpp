// The desktop's media controls and later starts, over the real session and windows.

#include "player/DesktopLinks.h"

#include "PlayerFixture.h"
#include "core/PathBytes.h"
#include "tests/support/PrivateBus.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QLabel>
#include <chrono>
#include <future>

namespace tunelet::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;

// Receives the player's PropertiesChanged signals on a client's connection.
class ChangeRecorder final : public QObject {
    Q_OBJECT

public:
    QList<QVariantMap> changes;

public Q_SLOTS:
    void record(const QString& interfaceName, const QVariantMap& changed, const QStringList&) {
        if (interfaceName == QLatin1String(kMprisPlayerInterface)) {
            changes << changed;
        }
    }
};

class DesktopLinksTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_TRUE(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", EncodePathBytes(runtime.path()));
    }

    void TearDown() override {
        links.reset();
        PlayerTest::TearDown();
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // The links as the entry makes them: this process holds the user's place.
    void link(const QDBusConnection& bus = QDBusConnection(QStringLiteral("no bus"))) {
        HandOver first = TryHandOver({});
        ASSERT_FALSE(first.delivered);
        ASSERT_TRUE(first.claim.has_value());
        links = std::make_unique<DesktopLinks>(*windows, std::move(first.claim), bus);
        ASSERT_NE(links->instanceServer(), nullptr);
    }

    // A later start, run beside the event loop that answers it.
    bool handOver(const QStringList& files) {
        auto delivered =
            std::async(std::launch::async, [files] { return TryHandOver(files).delivered; });
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (delivered.wait_for(0ms) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return delivered.wait_for(kDeadline) == std::future_status::ready && delivered.get();
    }

    // Until `done`, or the deadline.
    static bool eventsUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
    }

    MprisPlayerPort& port() const { return links->port(); }

    QTemporaryDir runtime;
    std::unique_ptr<DesktopLinks> links;
};

TEST_F(DesktopLinksTest, TheStatusAndTheTrackFollowTheSession) {
    start();
    link();
    EXPECT_EQ(port().state(), MprisPlayerState{}) << "nothing loaded";

    const QString song = track(QStringLiteral("song.mid"), 7680);
    session().openCommandLineTrack(song);
    MprisPlayerState state = port().state();
    EXPECT_EQ(state.playback, MprisPlayback::Playing);
    EXPECT_EQ(state.trackPath, song);
    EXPECT_EQ(state.trackTitle, QStringLiteral("song.mid"));
    // The fake engine's ten reference units a tick: 76,800 units, 100 ns each.
    EXPECT_EQ(state.trackLengthUs, 7680);
    play(300);
    EXPECT_EQ(port().positionUs(), 300);

    port().pause();
    EXPECT_EQ(port().state().playback, MprisPlayback::Paused);
    EXPECT_EQ(window().buttons()[btPlay].State, bstUp) << "the face follows";
    port().playPause();
    EXPECT_EQ(port().state().playback, MprisPlayback::Playing);
    EXPECT_EQ(window().buttons()[btPlay].State, bstDisabled);
    port().playPause();
    EXPECT_EQ(port().state().playback, MprisPlayback::Paused);
    port().stop();
    state = port().state();
    EXPECT_EQ(state.playback, MprisPlayback::Stopped);
    EXPECT_EQ(state.trackPath, song) << "a stopped track is still loaded";

    const QString broken = media.filePath(QStringLiteral("broken.mid"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a track");
    file.close();
    session().openTrack(broken);
    state = port().state();
    EXPECT_EQ(state.playback, MprisPlayback::Stopped);
    EXPECT_TRUE(state.trackPath.isEmpty()) << "a failed load leaves nothing loaded";
    EXPECT_EQ(state.trackLengthUs, 0);
}

TEST_F(DesktopLinksTest, NextAndPreviousWalkTheListAndWrapOnlyWithAutoRepeat) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    const QString c = track(QStringLiteral("c.mid"));
    start();
    link();
    session().replacePlaylist({a, b, c}, 0);
    ASSERT_EQ(session().state(), PlaybackState::Stopped);

    EXPECT_TRUE(port().state().canGoPrevious);
    port().previous();
    EXPECT_EQ(session().currentIndex(), 2);
    EXPECT_EQ(session().state(), PlaybackState::Playing) << "the step plays at once";
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tunelet ver.2.02 - c.mid [2]"));
    port().next();
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_EQ(info().fileNameLabel().text(), QStringLiteral("a.mid [0]"));

    session().setAutoRepeat(false);
    MprisPlayerState state = port().state();
    EXPECT_FALSE(state.canGoPrevious);
    EXPECT_TRUE(state.canGoNext);
    port().previous();
    EXPECT_EQ(session().currentIndex(), 0);
    EXPECT_EQ(session().state(), PlaybackState::Playing) << "no step: the track plays on";
    port().next();
    port().next();
    EXPECT_EQ(session().currentIndex(), 2);
    EXPECT_FALSE(port().state().canGoNext);
    EXPECT_TRUE(port().state().canGoPrevious);
}

TEST_F(DesktopLinksTest, ALaterStartsFileGoesAfterTheCurrentEntryAndPlaysAtOnce) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
    const QString c = track(QStringLiteral("c.mid"));
    start();
    link();
    playList({a, b});
    window().hideOrShow();
    ASSERT_FALSE(window().isVisible());

    ASSERT_TRUE(handOver({c}));
    ASSERT_TRUE(eventsUntil([&] { return session().currentIndex() == 1; }));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, c, b}));
    EXPECT_EQ(session().state(), PlaybackState::Playing);
    EXPECT_EQ(session().currentFile(), c);
    EXPECT_TRUE(window().isVisible()) << "shown again from the tray";

    window().hideOrShow();
    ASSERT_TRUE(handOver({}));
    EXPECT_TRUE(eventsUntil([&] { return window().isVisible(); }));
    EXPECT_EQ(session().playlist().paths().size(), 3) << "no file, only the window";
}

// The start-up holds the session busy until its own file is loaded: a later start's file then
// goes in after it and plays, in the order the user started them.
TEST_F(DesktopLinksTest, AFileHandedOverBeforeTheFirstPaintKeepsItsPlaceInTheList) {
    const QString a = track(QStringLiteral("a.mid")), b = track(QStringLiteral("b.mid"));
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
        const BusyScope modal = session().holdBusy();
        port().openFile(b);
        QCoreApplication::processEvents();
        EXPECT_EQ(session().playlist().paths(), QStringList{a});
        EXPECT_EQ(session().currentFile(), a);
    }
    EXPECT_TRUE(eventsUntil([&] { return session().currentFile() == b; }));
    EXPECT_EQ(session().playlist().paths(), (QStringList{a, b}));
    EXPECT_EQ(session().state(), PlaybackState::Playing);
}

TEST_F(DesktopLinksTest, AMissingFileWarnsAndLeavesTheTrackThatPlays) {
    const QString a = track(QStringLiteral("a.mid"));
    start({a});
    link();
    play(500);
    const auto plays = [this] {
        return std::ranges::count_if(
            engine.log.calls, [](const std::string& call) { return call.starts_with("play "); });
    };
    const auto playsBefore = plays();

    port().openFile(media.filePath(QStringLiteral("gone.mid")));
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
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(QFileInfo::exists(settingsPath()));
}

TEST_F(DesktopLinksTest, EveryChangeOfTheSessionIsAnnouncedOnTheBus) {
    const PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon (Debian package dbus-daemon) is needed";
    const QDBusConnection service =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("links-service"));
    const QDBusConnection client =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("links-client"));
    ASSERT_TRUE(service.isConnected() && client.isConnected());
    ChangeRecorder recorder;
    QDBusConnection listening = client;
    ASSERT_TRUE(listening.connect(QString(), QLatin1String(kMprisObjectPath),
                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("PropertiesChanged"), &recorder,
                                  SLOT(record(QString, QVariantMap, QStringList))));
    const QString song = track(QStringLiteral("song.mid"));
    start();
    link(service);
    EXPECT_EQ(links->mpris().serviceName(), QLatin1String(kMprisServiceName));

    session().openCommandLineTrack(song);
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
    window().onStatusTick();
    EXPECT_TRUE(eventsUntil([&] {
        return !recorder.changes.isEmpty() &&
               recorder.changes.back().value(QStringLiteral("CanGoNext")) == false;
    })) << "an option, with the status tick";

    links.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("links-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("links-client"));
}

} // namespace
} // namespace tunelet::testing

#include "DesktopLinksTest.moc"
