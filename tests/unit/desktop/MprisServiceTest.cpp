/*
 * Drives MprisService the way a desktop does, over a private D-Bus daemon, and checks what reaches
 * the player and what comes back. The fixture puts the service on one connection and the client on
 * another; FakePlayer notes the commands and holds the state that the service reads. As both sides
 * normally share a thread, calls are sent without blocking and answered while the event loop
 * turns. SignalRecorder collects announcements and has to be connected through listen before the
 * change it should see. Type checks go through the gdbus tool, which prints values with their
 * D-Bus types.
 */
#include "desktop/MprisService.h"

#include "files/PathBytes.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/QtPrinters.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace tunelet {
namespace {

using testing::PrivateBus;

constexpr int kWaitMs = 5000;
const QString kPlayer = QLatin1String(kMprisPlayerInterface);
const QString kRoot = QLatin1String(kMprisRootInterface);

// The player as the service sees it: commands are written down, the state is set by the test.
class FakePlayer final : public MprisPlayerPort {
public:
    void play() override { act(QStringLiteral("play")); }
    void pause() override { act(QStringLiteral("pause")); }
    void playPause() override { act(QStringLiteral("playPause")); }
    void stop() override { act(QStringLiteral("stop")); }
    void next() override { act(QStringLiteral("next")); }
    void previous() override { act(QStringLiteral("previous")); }
    void openFile(const QString& path) override { act(QStringLiteral("open ") + path); }
    // The position is stored before `seeked` runs, because the service is told only that the
    // position jumped and has to ask the player for the new one. The whileActing hook is not run
    // here.
    void setPosition(std::int64_t positionUs) override {
        calls << QStringLiteral("setPosition %1").arg(positionUs);
        position = positionUs;
        if (seeked) {
            seeked();
        }
    }
    // The volume is in the state before the service is told to look, otherwise it would find
    // nothing changed. `service` is used without a check, so it must be set before a volume call;
    // the fixture does so in SetUp.
    void setVolume(double volume) override {
        calls << QStringLiteral("setVolume %1").arg(volume);
        current.volume = volume;
        service->playerChanged();
    }
    void raise() override { act(QStringLiteral("raise")); }
    void quit() override { calls << QStringLiteral("quit"); }

    MprisPlayerState state() const override { return current; }
    std::int64_t positionUs() const override { return position; }

    void act(const QString& call) {
        calls << call;
        if (whileActing) {
            whileActing();
        }
    }

    QStringList calls;
    // What the command does before it returns, as a box would.
    std::function<void()> whileActing;
    // Tests change this directly; the service is not told until they call playerChanged
    // themselves.
    MprisPlayerState current;
    std::int64_t position = 0;
    // What the player does after a seek, as the program's links wire it.
    std::function<void()> seeked;
    // Told of a change of volume, as the program's links tell it.
    MprisService* service = nullptr;
};

// Receives the service's signals on the client's connection.
class SignalRecorder final : public QObject {
    Q_OBJECT

public:
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

public Q_SLOTS:
    // The root and player interfaces share one object path and one signal, so the interface name
    // has to be checked. The third argument, the properties named without a value, is ignored.
    void recordChange(const QString& interfaceName, const QVariantMap& changed,
                      const QStringList&) {
        if (interfaceName == QLatin1String(kMprisPlayerInterface)) {
            changes << changed;
        }
    }
    void recordSeek(qlonglong positionUs) { seeks << positionUs; }
};

// QtDBus hands over a container nested in a variant as an undecoded QDBusArgument; streaming it
// out gives the map.
QVariantMap Demarshalled(const QVariant& value) {
    QVariantMap map;
    value.value<QDBusArgument>() >> map;
    return map;
}

class MprisService_ : public ::testing::Test {
protected:
    // One daemon serves a whole suite. MprisCommands inherits these functions, so it starts and
    // stops a daemon of its own, held in the same static pointer.
    static void SetUpTestSuite() { bus_ = std::make_unique<PrivateBus>(); }
    static void TearDownTestSuite() { bus_.reset(); }

    void SetUp() override {
        ASSERT_FALSE(bus_->address().isEmpty())
            << "dbus-daemon (Debian package dbus-daemon) is needed";
        // Qt keeps connections by name for the whole process and returns the existing one for a
        // known name, so each test uses names of its own.
        const QString suffix =
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        serviceBus_ =
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("service-") + suffix);
        clientBus_ =
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("client-") + suffix);
        ASSERT_TRUE(serviceBus_.isConnected() && clientBus_.isConnected());
        // The values follow the field order. The length is 61.5 s in microseconds. Of the flags
        // only the first, for the next track, is true; a test that seeks must set canSeek itself.
        player_.current = {MprisPlayback::Playing,
                           QStringLiteral("/music/ode to joy.mid"),
                           QStringLiteral("ode to joy.mid"),
                           61'500'000,
                           true,
                           false,
                           false,
                           QStringLiteral("(C) 1824 L. v. B."),
                           QStringLiteral("Beethoven"),
                           QStringLiteral("Freude, schöner\nGötterfunken")};
        player_.position = 2'000'000;
        // The service needs the player, and the player's links need the service, so the links are
        // made between creation and registration. By the time the bus can deliver a call, all is
        // in place.
        service_ = std::make_unique<MprisService>(player_);
        player_.seeked = [this] { service_->positionJumped(); };
        player_.service = service_.get();
        ASSERT_TRUE(service_->registerOn(serviceBus_));
    }

    void TearDown() override {
        service_.reset();
        QDBusConnection::disconnectFromBus(serviceBus_.name());
        QDBusConnection::disconnectFromBus(clientBus_.name());
    }

    // The call goes over the bus and is answered while the event loop runs.
    QDBusMessage call(const QString& interfaceName, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QLatin1String(kMprisServiceName),
                                           QLatin1String(kMprisObjectPath), interfaceName, method);
        message.setArguments(arguments);
        // The service lives in this thread, so a blocking call would stop the loop that has to
        // produce the answer.
        QDBusPendingCallWatcher watcher(clientBus_.asyncCall(message, kWaitMs));
        QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
        // A watcher that has already finished sends no further signal, so it is asked before
        // waiting.
        EXPECT_TRUE(watcher.isFinished() || finished.wait(kWaitMs)) << method.toStdString();
        return watcher.reply();
    }

    QVariant property(const QString& interfaceName, const QString& name) {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interfaceName, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The value comes wrapped in a variant. An error reply has none, so the result is then an
        // invalid QVariant and the failure is already recorded above.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // gdbus, a client of another make, shows the types as they travel.
    QString gdbus(const QStringList& arguments) {
        QProcess process;
        // The subcommand must come before the options, so the first argument goes in front and the
        // rest after the object path.
        process.start(QStringLiteral("gdbus"),
                      QStringList{arguments.front(), QStringLiteral("--address"), bus_->address(),
                                  QStringLiteral("--dest"), QLatin1String(kMprisServiceName),
                                  QStringLiteral("--object-path"),
                                  QLatin1String(kMprisObjectPath)} +
                          arguments.mid(1));
        // Waiting on the signal keeps the event loop running, so the service can answer gdbus
        // meanwhile; waitForFinished would block it.
        QSignalSpy finished(&process, &QProcess::finished);
        EXPECT_TRUE(finished.wait(kWaitMs)) << "gdbus did not finish";
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QVariantMap metadata() {
        const QVariant value = property(kPlayer, QStringLiteral("Metadata"));
        EXPECT_EQ(value.value<QDBusArgument>().currentSignature(), QStringLiteral("a{sv}"));
        return Demarshalled(value);
    }

    // Signals reach the recorder once the bus has the match rule: a round trip makes sure.
    void listen(SignalRecorder& recorder) {
        ASSERT_TRUE(clientBus_.connect(QString(), QLatin1String(kMprisObjectPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"), &recorder,
                                       SLOT(recordChange(QString, QVariantMap, QStringList))));
        ASSERT_TRUE(clientBus_.connect(QString(), QLatin1String(kMprisObjectPath), kPlayer,
                                       QStringLiteral("Seeked"), &recorder,
                                       SLOT(recordSeek(qlonglong))));
        // The bus daemon handles one connection's messages in order, so once this answer is back
        // the two match rules sent before it are in force.
        property(kRoot, QStringLiteral("Identity"));
    }

    QString getAll(const QString& interfaceName) {
        return gdbus({QStringLiteral("call"), QStringLiteral("--method"),
                      QStringLiteral("org.freedesktop.DBus.Properties.GetAll"), interfaceName});
    }

    inline static std::unique_ptr<PrivateBus> bus_;
    QDBusConnection serviceBus_{QString()};
    QDBusConnection clientBus_{QString()};
    // Declared before the service, which refers to it, so it is destroyed after it.
    FakePlayer player_;
    std::unique_ptr<MprisService> service_;
};

struct Command {
    const char* name;
    bool root;
    const char* method;
    QVariantList arguments;
    // What FakePlayer must have noted, in order; empty when the command should do nothing.
    QStringList calls;
};

// Names the case in the test list.
void PrintTo(const Command& row, std::ostream* out) {
    *out << row.name;
}

// MprisService_ already derives from Test, so only the parameter half is added; TestWithParam
// would bring in Test twice.
class MprisCommands : public MprisService_, public ::testing::WithParamInterface<Command> {};

TEST_P(MprisCommands, ReachThePlayer) {
    const Command& command = GetParam();
    const QDBusMessage reply =
        call(command.root ? kRoot : kPlayer, QLatin1String(command.method), command.arguments);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Quit waits for its reply to leave.
    QCoreApplication::processEvents();
    EXPECT_EQ(player_.calls, command.calls);
}

// Runs raw bytes through DecodePathBytes, so an expected path may hold bytes that are not UTF-8,
// such as FF.
QString Open(const QByteArray& pathBytes) {
    return QStringLiteral("open ") + DecodePathBytes(pathBytes);
}

// The two OpenUri rows pin the percent decoding: %FF becomes the single byte FF, %20 a space and
// %2F a slash, so a%2Fb.mid opens b.mid in folder a. The host localhost counts as local. The Seek
// row relies on canSeek being false from SetUp: the caller gets a normal reply and the player
// hears nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, MprisCommands,
    ::testing::Values(
        Command{"Play", false, "Play", {}, {QStringLiteral("play")}},
        Command{"Pause", false, "Pause", {}, {QStringLiteral("pause")}},
        Command{"PlayPause", false, "PlayPause", {}, {QStringLiteral("playPause")}},
        Command{"Stop", false, "Stop", {}, {QStringLiteral("stop")}},
        Command{"Next", false, "Next", {}, {QStringLiteral("next")}},
        Command{"Previous", false, "Previous", {}, {QStringLiteral("previous")}},
        Command{"Raise", true, "Raise", {}, {QStringLiteral("raise")}},
        Command{"Quit", true, "Quit", {}, {QStringLiteral("quit")}},
        Command{"OpenFileUri",
                false,
                "OpenUri",
                {QStringLiteral("file:///music/caf%FF%20x.mid")},
                {Open("/music/caf\xFF x.mid")}},
        Command{"OpenLocalhostUri",
                false,
                "OpenUri",
                {QStringLiteral("file://localhost/a%2Fb.mid")},
                {Open("/a/b.mid")}},
        Command{"SeekWhileItCanNotDoesNothing", false, "Seek", {qlonglong(1'000'000)}, {}}),
    [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

// What names no local file, or a path the track list can't keep (it would not come back from
// a saved playlist), is answered with an error and its reason, and the player is not asked.
TEST_F(MprisService_, OpenUriRefusesWhatIsNoLocalFileOrCanNotBeKept) {
    // The first three rows have a foreign scheme, a foreign host and no usable form. The last
    // three carry a NUL, a line feed and a carriage return as percent escapes, so the check has to
    // see the decoded path. Each reason is matched as a part of the message, not as its whole
    // text.
    const struct {
        const char* uri;
        const char* reason;
    } refused[] = {
        {"http://example.org/a.mid", "Not a local file"},
        {"file://elsewhere/a.mid", "Not a local file"},
        {"::", "Not a local file"},
        {"file:///music/a%00b.mid", "NUL"},
        {"file:///music/a%0Ab.mid", "line break"},
        {"file:///music/a%0Db.mid", "line break"},
    };
    for (const auto& c : refused) {
        const QDBusMessage reply =
            call(kPlayer, QStringLiteral("OpenUri"), {QString::fromLatin1(c.uri)});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.uri;
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        EXPECT_TRUE(reply.errorMessage().contains(QLatin1String(c.reason)))
            << reply.errorMessage().toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(player_.calls.isEmpty()) << player_.calls.join(u',').toStdString();
}

// A command that puts up a box runs a loop of its own until the user answers; the caller has
// its reply before that. The box here stays up until the reply is there, or for longer than the
// bound when the reply waits for it.
TEST_F(MprisService_, TheReplyComesBeforeWhatTheCommandShows) {
    // The box gives up after twice this time. If the reply waited for the box, it would take about
    // 1000 ms and miss the 500 ms bound; otherwise the box closes some 5 ms after the reply.
    constexpr auto kReplyBound = std::chrono::milliseconds(500);
    for (const char* method : {"OpenUri", "Next", "Play", "Raise"}) {
        // Written by the calling thread and read by the box in this one, hence atomic. The hook
        // refers to it, so the hook is cleared before this goes out of scope.
        std::atomic<bool> replied = false;
        player_.whileActing = [&replied, kReplyBound] {
            QEventLoop box;
            QTimer userAnswers;
            QObject::connect(&userAnswers, &QTimer::timeout, &box, [&] {
                if (replied) {
                    box.quit();
                }
            });
            userAnswers.start(5);
            QTimer::singleShot(kReplyBound * 2, &box, &QEventLoop::quit);
            box.exec();
        };
        const bool root = qstrcmp(method, "Raise") == 0;
        QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(kMprisServiceName), QLatin1String(kMprisObjectPath),
            root ? kRoot : kPlayer, QLatin1String(method));
        if (qstrcmp(method, "OpenUri") == 0) {
            message.setArguments({QStringLiteral("file:///music/gone.mid")});
        }
        // From another thread, as another program calls: the reply does not wait for this
        // thread's loops.
        auto answer = std::async(std::launch::async, [this, message, &replied] {
            const auto start = std::chrono::steady_clock::now();
            const QDBusMessage reply = clientBus_.call(message, QDBus::Block, kWaitMs);
            const auto took = std::chrono::steady_clock::now() - start;
            replied = true;
            return std::make_pair(reply, took);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
        const auto [reply, took] = answer.get();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method;
        EXPECT_LT(took, kReplyBound) << method << " was answered only after the box";
        player_.whileActing = nullptr;
        // The command may still be queued when its reply is in. It then runs here, with no box,
        // before the calls are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(player_.calls.size(), 1) << method;
        player_.calls.clear();
    }
}

// Desktops match the media controls to the program through the entry the package installs.
TEST_F(MprisService_, DesktopEntryNamesTheInstalledEntry) {
    const QFileInfo installed(QStringLiteral(TUNELET_DESKTOP_ENTRY));
    ASSERT_TRUE(installed.isFile()) << installed.filePath().toStdString();
    // The property holds the entry's name without its suffix, which is added back here to compare.
    EXPECT_EQ(property(kRoot, QStringLiteral("DesktopEntry")).toString() +
                  QStringLiteral(".desktop"),
              installed.fileName());
}

TEST_F(MprisService_, PropertiesTravelWithTheirMprisTypes) {
    const QString player = getAll(kPlayer);
    // gdbus writes int64 and objectpath in front of such values, so a number sent as int32 would
    // not match; arrays show in brackets. The line break in the text comes out as a backslash and
    // an n. The volume of 1.0 is the state's default, as SetUp does not set it.
    for (const char* expected :
         {"'PlaybackStatus': <'Playing'>", "'Rate': <1.0>", "'MinimumRate': <1.0>",
          "'MaximumRate': <1.0>", "'Volume': <1.0>", "'Position': <int64 2000000>",
          "'CanGoNext': <true>", "'CanGoPrevious': <false>", "'CanPlay': <true>",
          "'CanPause': <true>", "'CanSeek': <false>", "'CanControl': <true>",
          "'mpris:trackid': <objectpath '/org/tunelet/track/1'>",
          "'mpris:length': <int64 61500000>", "'xesam:url': <'file:///music/ode%20to%20joy.mid'>",
          "'xesam:title': <'ode to joy.mid'>", "'xesam:comment': <['(C) 1824 L. v. B.']>",
          "'xesam:artist': <['Beethoven']>",
          "'xesam:asText': <'Freude, schöner\\nGötterfunken'>"}) {
        EXPECT_TRUE(player.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                  << player.toStdString();
    }
    const QString root = getAll(kRoot);
    for (const char* expected :
         {"'Identity': <'Tunelet'>", "'CanQuit': <true>", "'CanRaise': <true>",
          "'HasTrackList': <false>", "'SupportedUriSchemes': <['file']>",
          "'SupportedMimeTypes': <['audio/midi', 'audio/x-midi', 'audio/sp-midi', "
          "'audio/x-rmi']>"}) {
        EXPECT_TRUE(root.contains(QLatin1String(expected))) << expected << "\n"
                                                            << root.toStdString();
    }
}

TEST_F(MprisService_, TheStateIsReadWhenAsked) {
    // No playerChanged is called, so the answers can only be right if the service asks the player
    // again.
    player_.position = 7'250'000;
    player_.current.playback = MprisPlayback::Paused;
    EXPECT_EQ(property(kPlayer, QStringLiteral("Position")).toLongLong(), 7'250'000);
    EXPECT_EQ(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Paused"));

    // An empty state has no track: the metadata is an empty map, which must still carry its type
    // a{sv}, and playing is not possible.
    player_.current = {};
    const QString player = getAll(kPlayer);
    EXPECT_TRUE(player.contains(QLatin1String("'Metadata': <@a{sv} {}>"))) << player.toStdString();
    EXPECT_TRUE(player.contains(QLatin1String("'PlaybackStatus': <'Stopped'>")));
    EXPECT_TRUE(player.contains(QLatin1String("'CanPlay': <false>")));
}

TEST_F(MprisService_, AFileUriKeepsEveryByteOfThePath) {
    // FF alone is not valid UTF-8, and #, % and ? have a meaning of their own in a URI, so all are
    // expected escaped: # as %23, and the two bytes C3 A9 as %C3%A9.
    player_.current.trackPath = DecodePathBytes("/music/caf\xFF #%?\xC3\xA9.mid");
    const QString url = metadata().value(QStringLiteral("xesam:url")).toString();
    EXPECT_EQ(url, QStringLiteral("file:///music/caf%FF%20%23%25%3F%C3%A9.mid"));
    EXPECT_EQ(LocalPathOfUri(url), player_.current.trackPath);
}

TEST_F(MprisService_, EveryChangeIsAnnouncedOnceAndOnlyWhatChanged) {
    SignalRecorder recorder;
    listen(recorder);

    // Returns the number that came within two seconds, so a check against it can fail on too many
    // as well as too few.
    const auto waitForChanges = [&recorder](qsizetype count) {
        // What came, if anything, is checked below.
        static_cast<void>(QTest::qWaitFor([&] { return recorder.changes.size() >= count; }, 2000));
        return recorder.changes.size();
    };

    player_.current.playback = MprisPlayback::Paused;
    service_->playerChanged();
    ASSERT_EQ(waitForChanges(1), 1);
    EXPECT_EQ(recorder.changes[0],
              (QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}}));

    // Neither call may announce anything: the first finds the same state, the second only a moved
    // position. Both come before the next real change, and signals keep their order, so a stray
    // one would show up as entry 1 below.
    service_->playerChanged();
    player_.position = 9'000'000;
    service_->playerChanged();

    player_.current.trackPath = QStringLiteral("/music/next.mid");
    player_.current.trackTitle = QStringLiteral("next.mid");
    player_.current.canGoPrevious = true;
    service_->playerChanged();
    ASSERT_EQ(waitForChanges(2), 2) << "an unchanged state or a moving position announces nothing";
    const QVariantMap changed = recorder.changes[1];
    // QVariantMap keeps its keys sorted, so the order here is fixed. The track's path, title and
    // id travel together inside Metadata.
    EXPECT_EQ(changed.keys(),
              (QStringList{QStringLiteral("CanGoPrevious"), QStringLiteral("Metadata")}));
    const QVariantMap metadata = Demarshalled(changed.value(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(),
              QStringLiteral("file:///music/next.mid"));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/tunelet/track/2"));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).metaType(),
              QMetaType::fromType<qlonglong>());
}

TEST_F(MprisService_, SeekingGoesThroughThePlayerWhenItCan) {
    player_.current.canSeek = true;
    SignalRecorder recorder;
    listen(recorder);
    const auto current = metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    ASSERT_EQ(current.path(), QStringLiteral("/org/tunelet/track/1"));

    // From 2 s, +3 s gives 5 s, and -60 s is held at 0. SetPosition is ignored for track 99, and
    // for 70 s, which is past the 61.5 s end; 4 s is taken. The last Seek asks for 64 s and so
    // goes to the next track.
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(3'000'000)});
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(-60'000'000)});
    call(kPlayer, QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/tunelet/track/99"))),
          qlonglong(1'000'000)});
    call(kPlayer, QStringLiteral("SetPosition"),
         {QVariant::fromValue(current), qlonglong(70'000'000)});
    call(kPlayer, QStringLiteral("SetPosition"),
         {QVariant::fromValue(current), qlonglong(4'000'000)});
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(60'000'000)});
    EXPECT_EQ(player_.calls,
              (QStringList{QStringLiteral("setPosition 5000000"), QStringLiteral("setPosition 0"),
                           QStringLiteral("setPosition 4000000"), QStringLiteral("next")}))
        << "a stale track or a place past the end is not sought; past the end goes to the next";
    // What came, if anything, is checked below.
    static_cast<void>(QTest::qWaitFor([&] { return recorder.seeks.size() >= 3; }, 2000));
    EXPECT_EQ(recorder.seeks, (QList<qlonglong>{5'000'000, 0, 4'000'000}));
}

TEST_F(MprisService_, FarSeeksStopAtTheEndsInsteadOfWrapping) {
    player_.current.canSeek = true;
    constexpr qlonglong kMost = std::numeric_limits<qlonglong>::max();
    constexpr qlonglong kLeast = std::numeric_limits<qlonglong>::min();
    // 2,000,000 plus the largest int64 does not fit; wrapped, it would be negative and look like a
    // place before the start.
    call(kPlayer, QStringLiteral("Seek"), {kMost});
    call(kPlayer, QStringLiteral("Seek"), {kLeast});
    // With both at the largest value, a plain sum would wrap to -2.
    player_.position = kMost;
    call(kPlayer, QStringLiteral("Seek"), {kMost});
    const auto current = metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(current), kMost});
    call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(current), kLeast});
    EXPECT_EQ(player_.calls, (QStringList{QStringLiteral("next"), QStringLiteral("setPosition 0"),
                                          QStringLiteral("next")}))
        << "past the end is the next track; before the start is the start; SetPosition out of "
           "the track does nothing";
}

// The desktop's volume slider sets the volume and reads back what the player made of it.
TEST_F(MprisService_, TheVolumeIsSetThroughThePlayerAndAnnounced) {
    SignalRecorder recorder;
    listen(recorder);
    const auto setVolume = [this](const QVariant& volume) {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {kPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(volume))});
    };

    EXPECT_EQ(setVolume(0.25).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(property(kPlayer, QStringLiteral("Volume")).toDouble(), 0.25);
    // What came, if anything, is checked below.
    static_cast<void>(QTest::qWaitFor([&] { return !recorder.changes.isEmpty(); }, 2000));
    // The Set call and the player's own playerChanged together must give one signal, not two.
    ASSERT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(recorder.changes[0], (QVariantMap{{QStringLiteral("Volume"), 0.25}}));

    setVolume(std::nan(""));
    EXPECT_EQ(player_.calls, QStringList{QStringLiteral("setVolume 0.25")})
        << "NaN does not reach the player";
}

// Uses no fixture, so it runs without a bus daemon. The connection is never made, yet
// playerChanged must still be callable afterwards.
TEST(MprisServiceWithoutBus, RegistersNothingAndSaysSo) {
    FakePlayer player;
    MprisService service(player);
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
    EXPECT_FALSE(service.registerOn(nowhere));
    service.playerChanged();
    EXPECT_TRUE(player.calls.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

TEST_F(MprisService_, ASecondPlayerTakesANameOfItsOwn) {
    FakePlayer other;
    MprisService second(other);
    // The client's connection stands in for a second program. The plain name is already held by
    // service_, so this one gets a longer name, ending in .instance1234 if the process id is 1234.
    ASSERT_TRUE(second.registerOn(clientBus_));
    EXPECT_EQ(second.serviceName(), QLatin1String(kMprisServiceName) + QStringLiteral(".instance") +
                                        QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(service_->serviceName(), QLatin1String(kMprisServiceName));
}

} // namespace
} // namespace tunelet

#include "MprisServiceTest.moc"
