/*
 * Checks that one user's starts of the program settle on a single running instance: the first
 * claims the place and listens, and later ones pass it their files or ask it to show itself. The
 * server answers from the event loop of the test's thread while a starting side blocks until it
 * has an outcome, so starts that need an answer run through std::async as the test keeps
 * processing events. The fixture points the runtime folder at a temporary one, which gives its
 * tests a socket and lock of their own. Raw sockets stand in where one side must misbehave: a
 * silent or refusing holder, or a client that sends nonsense.
 */
#include "desktop/SingleInstance.h"

#include "desktop/InstanceMessage.h"
#include "files/PathBytes.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tunelet {
namespace {

using namespace std::chrono_literals;

// The polling loops end as soon as their condition holds, so this length is only spent when
// something hangs.
constexpr auto kTestDeadline = 10s;

// Sets an environment variable for the test's length.
class ScopedEnvironment {
public:
    // The old state is read in the initialisers, before the body overwrites it. had_ is kept apart
    // from old_ because qgetenv gives an empty array both for an unset variable and for one set to
    // nothing.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // Scopes for the same variable may nest: they end in reverse order, so an inner one puts back
    // the outer one's value before the outer one restores the original.
    ~ScopedEnvironment() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Runs the event loop, so that the server can answer, until the starting side is done.
template <typename T> T AwaitWithEvents(std::future<T>& result) {
    const auto deadline = std::chrono::steady_clock::now() + kTestDeadline;
    // A zero wait only polls, which leaves this thread free to run the loop. The future must come
    // from std::launch::async, since a deferred one would never report ready.
    while (result.wait_for(0ms) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the starting side did not finish";
            // Returning is no way out: there is no T to give back, and the destructor of a future
            // from std::async would block on the very thread that hangs.
            std::abort();
        }
        // Returns when nothing is pending or after about 10 ms, so the future and the deadline are
        // looked at often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return result.get();
}

// True once `spy` has seen `count` signals, waiting for them while the event loop runs.
bool Seen(QSignalSpy& spy, qsizetype count) {
    // wait() runs the event loop until the next signal and gives false after five seconds without
    // one, which ends the loop. The limit starts anew for each signal still missing.
    while (spy.size() < count && spy.wait(5000)) {
    }
    // Equality also catches a surplus: two signals where one was expected give false. The count
    // covers the spy's whole life, so a test that reuses a spy asks for the running total.
    return spy.size() == count;
}

// lstat does not follow links, so a symbolic link at the path shows up as a link and not as its
// target. When the call fails, the zeroed struct makes the result 0.
mode_t ModeOf(const QByteArray& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.constData(), &info), 0) << path.constData();
    return info.st_mode;
}

// The path must be shorter than sun_path, since its length is not checked here; the zeroed struct
// then supplies the terminating null byte.
sockaddr_un SocketAddress(const QByteArray& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    return address;
}

// A socket of our own listening at the path, where the test plays the one that holds it.
void ListenAt(const QByteArray& socketPath, int backlog, int& fd) {
    // The descriptor goes out through a parameter because gtest's ASSERT macros need a function
    // returning void. The caller closes it, and wraps the call in ASSERT_NO_FATAL_FAILURE so that
    // a failure in here stops the test too.
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = SocketAddress(socketPath);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, backlog), 0);
}

// A raw client, for what a well-behaved starting Tunelet never sends.
class RawPeer {
public:
    // A constructor can not use ASSERT macros, so the outcome is stored for the test to check. The
    // connection succeeds once the kernel queues it at the listening socket, so it needs no turn
    // of the server's event loop, which runs on this same thread.
    explicit RawPeer(const QByteArray& socketPath) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        const sockaddr_un address = SocketAddress(socketPath);
        connected_ =
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { ::close(fd_); }

    bool connected() const { return connected_; }
    void send(const QByteArray& bytes) const {
        // MSG_NOSIGNAL turns writing to a closed connection into an error instead of a SIGPIPE
        // that would end the test program. The call blocks the thread that also runs the server's
        // loop, so the bytes have to fit into the kernel's socket buffers.
        ASSERT_EQ(::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
    }
    // True once the server has closed the connection without answering.
    bool droppedWithoutAnswer() const {
        // The zero timeout makes this a mere look: with neither data nor a close pending, the
        // connection is still open and the result is false.
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, 0) != 1) {
            return false;
        }
        char byte = 0;
        // Zero is an orderly close and -1 an error such as a reset, which can follow when the
        // other side closes with bytes unread; both count as dropped. A byte received is an
        // answer, and it is consumed by this check.
        return ::recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int fd_;
    bool connected_ = false;
};

// The server notices bad input and expired time only in its event loop, so the loop must run
// between two looks at the peer.
bool DroppedWithEvents(const RawPeer& peer) {
    const auto deadline = std::chrono::steady_clock::now() + kTestDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (peer.droppedWithoutAnswer()) {
            return true;
        }
    }
    return false;
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        address_ = UserInstanceAddress();
        ASSERT_TRUE(address_.has_value());
    }

    // The first Tunelet: claims the place and listens.
    std::unique_ptr<InstanceServer> startServer() {
        // May run directly on this thread, unlike later starts: with nobody holding the place
        // there is no answer to wait for.
        HandOver first = TryHandOver({}, address_);
        EXPECT_FALSE(first.delivered);
        EXPECT_TRUE(first.claim.has_value());
        // EXPECT records a failure without stopping, so a missing claim is turned into a null
        // pointer, which the tests assert on.
        if (!first.claim) {
            return nullptr;
        }
        // The claim moves into the server, and the place becomes free again when the server is
        // destroyed. The test with the oversized list relies on that.
        auto server = std::make_unique<InstanceServer>(std::move(*first.claim));
        EXPECT_TRUE(server->listen());
        return server;
    }

    // Hands over from a second thread, because the answer comes from the event loop of this one.
    // Calling TryHandOver directly would block the server it waits for.
    HandOver handOverWithEvents(const QStringList& files) {
        auto result =
            std::async(std::launch::async, [this, files] { return TryHandOver(files, address_); });
        return AwaitWithEvents(result);
    }

    // The order of these members matters: the variable below is set from this folder's path, so
    // the folder must be constructed first. On the way out the environment is restored before the
    // folder is removed.
    QTemporaryDir runtime_;
    ScopedEnvironment runtimeVariable_{"XDG_RUNTIME_DIR", EncodePathBytes(runtime_.path())};
    std::optional<InstanceAddress> address_;
};

TEST_F(SingleInstance, TheSocketIsThisUsersAlone) {
    // For user id 1000 the base ends in "/tunelet-1000", and the socket and the lock differ only
    // in their suffix.
    const QByteArray base =
        EncodePathBytes(runtime_.path()) + "/tunelet-" + QByteArray::number(::geteuid());
    EXPECT_EQ(address_->socket, base + ".socket");
    EXPECT_EQ(address_->lock, base + ".lock");
    const auto server = startServer();
    ASSERT_TRUE(server);
    const mode_t mode = ModeOf(address_->socket);
    EXPECT_TRUE(S_ISSOCK(mode));
    EXPECT_EQ(mode & 0777, 0600u);
}

TEST_F(SingleInstance, ASecondStartHandsItsFilesOverInOrderWithTheExactBytes) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy files(server.get(), &InstanceServer::filesReceived);
    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);

    // The byte 0xFF is not valid UTF-8 and the name holds a line break, so a plain text conversion
    // or a line-based format would damage it. 01 stands before 00 so that sorting the list would
    // show.
    const QStringList three = {DecodePathBytes("/songs/caf\xFF \n.mid"),
                               QStringLiteral("/music/01.mid"), QStringLiteral("/music/00.mid")};
    const HandOver second = handOverWithEvents(three);
    EXPECT_TRUE(second.delivered);
    EXPECT_FALSE(second.claim.has_value());
    ASSERT_TRUE(Seen(files, 1));
    EXPECT_EQ(files[0][0].toStringList(), three);

    const QString one = QStringLiteral("/music/ode.mid");
    EXPECT_TRUE(handOverWithEvents({one}).delivered);
    // The spy still holds the first signal, so the second hand-over brings the total to two and
    // its files are at index 1.
    ASSERT_TRUE(Seen(files, 2));
    EXPECT_EQ(files[1][0].toStringList(), QStringList{one});
    EXPECT_EQ(raises.size(), 0);
}

TEST_F(SingleInstance, NoFileAsksTheRunningOneToShowItself) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy files(server.get(), &InstanceServer::filesReceived);
    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);

    EXPECT_TRUE(handOverWithEvents({}).delivered);
    EXPECT_TRUE(Seen(raises, 1));
    EXPECT_EQ(files.size(), 0);
}

// The token the desktop gave a later start goes with its request, so the running Tunelet can
// bring its window forward where the desktop asks for one (GNOME).
TEST_F(SingleInstance, TheStartsActivationTokenGoesWithItsRequest) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy files(server.get(), &InstanceServer::filesReceived);
    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);
    {
        // The starting side runs in this same process and finds the token in its environment, so
        // the variable must be set before the hand-over begins.
        const ScopedEnvironment startupId("DESKTOP_STARTUP_ID", "launcher/tunelet/7_TIME1234");
        ASSERT_TRUE(handOverWithEvents({QStringLiteral("/m/a.mid")}).delivered);
        ASSERT_TRUE(Seen(files, 1));
        EXPECT_EQ(files[0][1].toByteArray(), "launcher/tunelet/7_TIME1234");
        // DESKTOP_STARTUP_ID is still set here, so the request below has both tokens to choose
        // from.
        const ScopedEnvironment wayland("XDG_ACTIVATION_TOKEN", "wayland-token");
        ASSERT_TRUE(handOverWithEvents({}).delivered);
        ASSERT_TRUE(Seen(raises, 1));
        // The token is the only argument looked at in a raise, at index 0; with files it follows
        // the list, at index 1.
        EXPECT_EQ(raises[0][0].toByteArray(), "wayland-token") << "Wayland's token first";
    }
}

TEST_F(SingleInstance, ASocketLeftByAKilledTuneletDoesNotBlockTheNextStart) {
    {
        // What a killed Tunelet leaves: the socket file, with no one listening and no lock held.
        int fd = -1;
        ASSERT_NO_FATAL_FAILURE(ListenAt(address_->socket, 1, fd));
        ::close(fd);
    }
    // Closing a socket does not remove the file that bind created. Without this check the test
    // could pass with nothing in the way of the next start.
    ASSERT_TRUE(S_ISSOCK(ModeOf(address_->socket)));

    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);
    EXPECT_TRUE(handOverWithEvents({}).delivered);
    EXPECT_TRUE(Seen(raises, 1));
}

TEST_F(SingleInstance, ALiveTuneletCanNotBeTakenOver) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    // This second claim comes from the process that already holds the place, so the lock has to
    // exclude another holder within one process as well.
    EXPECT_FALSE(InstanceClaim::tryTake(*address_).has_value());

    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);
    const HandOver second = handOverWithEvents({});
    EXPECT_TRUE(second.delivered);
    EXPECT_FALSE(second.claim.has_value());
    EXPECT_TRUE(Seen(raises, 1));
}

// True while `start` has not finished after `wait`, the event loop running.
template <typename T> bool StillWaits(std::future<T>& start, std::chrono::milliseconds wait) {
    // Runs for the full time even if the start finishes early, and only then looks at the result.
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return start.wait_for(0ms) != std::future_status::ready;
}

TEST_F(SingleInstance, AStartWaitsForTheOneThatClaimedThePlaceToListen) {
    // Claimed but not yet listening: a later start finds the lock held and no one to connect to.
    HandOver first = TryHandOver({}, address_);
    ASSERT_TRUE(first.claim.has_value());
    InstanceServer server(std::move(*first.claim));
    QSignalSpy raises(&server, &InstanceServer::raiseRequested);

    // Longer than the note's patience: the start never runs beside the claimed place.
    auto patient = std::async(std::launch::async, [this] { return TryHandOver({}, address_); });
    // The extra 300 ms carry the check past the patience, so a start that gave up when it ran out
    // would be caught here.
    ASSERT_TRUE(StillWaits(patient, kHandOverPatience + 300ms));
    ASSERT_TRUE(server.listen());
    EXPECT_TRUE(AwaitWithEvents(patient).delivered);
    EXPECT_TRUE(Seen(raises, 1));
}

TEST_F(SingleInstance, AStartWaitsForAnAnswerAndTakesThePlaceWhenTheSilentHolderEnds) {
    // A stopped Tunelet: it holds the place, the kernel takes connections, nothing answers.
    auto holder = InstanceClaim::tryTake(*address_);
    ASSERT_TRUE(holder.has_value());
    int listening = -1;
    ASSERT_NO_FATAL_FAILURE(ListenAt(address_->socket, 8, listening));

    auto start = std::async(std::launch::async,
                            [this] { return TryHandOver({QStringLiteral("/a.mid")}, address_); });
    ASSERT_TRUE(StillWaits(start, kHandOverPatience + 300ms));
    // The request was sent once and waits, unread, in the silent one's queue.
    const int queued = ::accept(listening, nullptr, nullptr);
    // One connection is taken off the queue here, so whatever the poll below finds must be a
    // second one.
    ASSERT_GE(queued, 0);
    char bytes[512];
    const ssize_t got = ::recv(queued, bytes, sizeof bytes, MSG_DONTWAIT);
    // A failed recv gives -1, and QByteArray takes a negative length to mean null-terminated text;
    // raising it to 0 yields an empty array instead.
    EXPECT_EQ(DecodeInstanceRequest(QByteArray(bytes, int(std::max<ssize_t>(got, 0)))).status,
              DecodeStatus::Complete);
    pollfd another{listening, POLLIN, 0};
    EXPECT_EQ(::poll(&another, 1, 0), 0) << "the request was sent again";

    // Killed: its descriptors close, the lock with them.
    holder.reset();
    ::close(queued);
    ::close(listening);
    // The silent holder never answered, so nothing counts as delivered, and with the lock free the
    // waiting start gets the claim itself.
    const HandOver result = AwaitWithEvents(start);
    EXPECT_FALSE(result.delivered);
    EXPECT_TRUE(result.claim.has_value());
}

TEST_F(SingleInstance, ALiveHolderThatRefusesTheRequestLeavesTheStartOnItsOwn) {
    // Another version, say: it takes the connection, reads, and closes without an answer.
    auto holder = InstanceClaim::tryTake(*address_);
    ASSERT_TRUE(holder.has_value());
    int listening = -1;
    ASSERT_NO_FATAL_FAILURE(ListenAt(address_->socket, 8, listening));
    std::thread refuser([listening] {
        // Keeps accepting, since the start may connect more than once before it gives up; the loop
        // ends when accept fails.
        for (int peer; (peer = ::accept(listening, nullptr, nullptr)) >= 0;) {
            char bytes[512];
            // Reading before the close lets the other side see an orderly end. Closing with the
            // request unread could reset the connection instead.
            [[maybe_unused]] const ssize_t got = ::recv(peer, bytes, sizeof bytes, 0);
            ::close(peer);
        }
    });

    // No InstanceServer takes part and the refuser has its own thread, so this call may block
    // without the event loop running.
    const HandOver result = TryHandOver({QStringLiteral("/a.mid")}, address_);
    ::shutdown(listening, SHUT_RDWR);
    // The shutdown above makes the blocked accept fail, which lets the thread end. The descriptor
    // is closed only after the join, so the thread never calls accept on a number that may already
    // belong to something else.
    refuser.join();
    ::close(listening);
    EXPECT_FALSE(result.delivered);
    // Neither delivered nor claimed is an outcome of its own: the lock is still held, so this
    // start can not become the one that listens.
    EXPECT_FALSE(result.claim.has_value());
}

// More names than one message holds: refused with a reason while a Tunelet runs, instead of
// dropped until the start runs beside it; taken along when this start is the first.
TEST_F(SingleInstance, AListTooLargeForOneMessageIsRefusedWithAReasonNotDoubled) {
    QStringList many;
    // Most of these names are 46 bytes long, such as the one with number 12345, so the list comes
    // to about 1.37 million bytes before any framing.
    for (int i = 0; i < 30'000; ++i) {
        many.append(QStringLiteral("/music/a folder of songs/song number %1.mid").arg(i));
    }
    {
        const auto server = startServer();
        ASSERT_TRUE(server);
        QSignalSpy files(server.get(), &InstanceServer::filesReceived);
        const HandOver refused = handOverWithEvents(many);
        EXPECT_FALSE(refused.delivered);
        EXPECT_FALSE(refused.claim.has_value());
        EXPECT_TRUE(refused.refusal.contains(QStringLiteral("30000 files")))
            << refused.refusal.toStdString();
        EXPECT_TRUE(handOverWithEvents(many.mid(0, 3)).delivered) << "the server goes on";
        ASSERT_TRUE(Seen(files, 1));
    }
    // The server went away with the block above, so the same list now meets a free place. The size
    // limit concerns the message, and a first start sends none.
    const HandOver first = handOverWithEvents(many);
    EXPECT_TRUE(first.claim.has_value()) << "with none running this start is the one";
    EXPECT_TRUE(first.refusal.isEmpty());
}

// The third case shows the rule between the bounds: ten descriptors beyond the reserve allow five
// peers, one for every two. The limit never falls below 1, even with no descriptors, nor rises
// above kMaxInstancePeers. The low 32 bits of 2^40 are all zero, so narrowing that count to int
// before limiting it would wrongly give 1.
TEST(SingleInstancePeers, TheDescriptorLimitKeepsAReserveForTheRestOfTheProgram) {
    const struct {
        long long descriptors;
        int peers;
    } cases[] = {{24, 1},
                 {0, 1},
                 {kReservedDescriptors + 10, 5},
                 {1024, kMaxInstancePeers},
                 {1LL << 40, kMaxInstancePeers}};
    for (const auto& c : cases) {
        EXPECT_EQ(PeerLimitUnder(c.descriptors), c.peers) << c.descriptors;
    }
}

TEST_F(SingleInstance, OfSeveralStartedAtOnceOneListensAndTheOthersHandOver) {
    // A file manager opening several files runs one Tunelet for each, all at the same moment.
    constexpr int kStarts = 4;
    std::vector<std::future<HandOver>> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(std::async(std::launch::async, [this, i] {
            return TryHandOver({QStringLiteral("/song%1.mid").arg(i)}, address_);
        }));
    }
    std::unique_ptr<InstanceServer> server;
    // Declared after the server, so the spy is destroyed before the object it watches.
    std::unique_ptr<QSignalSpy> files;
    int claims = 0;
    int delivered = 0;
    // The one that claims the place listens as soon as it knows; the others wait for that.
    const auto deadline = std::chrono::steady_clock::now() + kTestDeadline;
    for (std::size_t done = 0; done < starts.size();) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the starts did not finish";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (auto& start : starts) {
            // get() leaves a future without a state, and wait_for must not be called on such a
            // one, so valid() is asked first to skip the starts already counted.
            if (!start.valid() || start.wait_for(0ms) != std::future_status::ready) {
                continue;
            }
            HandOver result = start.get();
            ++done;
            delivered += result.delivered ? 1 : 0;
            if (result.claim) {
                ++claims;
                server = std::make_unique<InstanceServer>(std::move(*result.claim));
                // The spy is attached before the server listens, so no hand-over can slip by
                // uncounted.
                files = std::make_unique<QSignalSpy>(server.get(), &InstanceServer::filesReceived);
                ASSERT_TRUE(server->listen());
            }
        }
    }
    EXPECT_EQ(claims, 1);
    EXPECT_EQ(delivered, kStarts - 1);
    ASSERT_TRUE(files);
    // Three signals for four starts: the one that claimed the place keeps its own file, which
    // never travels as a message.
    EXPECT_TRUE(Seen(*files, kStarts - 1));
}

TEST_F(SingleInstance, MalformedOversizeAndSilentPeersAreDroppedAndTheServerGoesOn) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy files(server.get(), &InstanceServer::filesReceived);
    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);

    // Its header is enough: it announces more than a request may hold.
    const QByteArray tooLong =
        EncodeInstanceRequest(
            {InstanceRequestKind::Open, {'/' + QByteArray(kMaxInstancePayloadBytes, 'x')}, {}})
            .first(kInstanceHeaderBytes + 64);
    // Used whole, doubled and cut short below: a complete request followed by more bytes is as
    // unacceptable as an unfinished one.
    const QByteArray valid = EncodeInstanceRequest({InstanceRequestKind::Raise, {}, {}});
    // In turn: another protocol, a header announcing too much, two requests in one connection, and
    // 100 KiB without a valid start. Each peer has to be dropped before the next one connects.
    for (const QByteArray& bytes : {QByteArray("GET / HTTP/1.0\r\n\r\n"), tooLong, valid + valid,
                                    QByteArray(100 * 1024, 'T')}) {
        RawPeer peer(address_->socket);
        ASSERT_TRUE(peer.connected());
        peer.send(bytes);
        EXPECT_TRUE(DroppedWithEvents(peer)) << bytes.left(16).toStdString();
    }
    RawPeer silent(address_->socket);
    ASSERT_TRUE(silent.connected());
    // Four bytes begin a valid request and the rest never comes, so there is nothing malformed to
    // reject and only the peer's time limit can end the connection.
    silent.send(valid.first(4));
    EXPECT_TRUE(DroppedWithEvents(silent)) << "a peer that never finishes is not waited for";

    EXPECT_EQ(files.size(), 0);
    // This covers the doubled request as well: its first half is valid on its own, yet it must not
    // raise the window.
    EXPECT_EQ(raises.size(), 0);
    EXPECT_TRUE(handOverWithEvents({QStringLiteral("/still.mid")}).delivered);
    EXPECT_TRUE(Seen(files, 1));
}

TEST_F(SingleInstance, ARequestThatCameWhileTheLoopWasBusyIsTakenNotDroppedAsSilent) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);
    RawPeer peer(address_->socket);
    ASSERT_TRUE(peer.connected());
    // Taken in, then a load holds the loop past the peer's time while the request arrives.
    const auto until = std::chrono::steady_clock::now() + 200ms;
    // Lets the server accept the connection, so that the peer's time is already running when the
    // loop stops.
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    peer.send(EncodeInstanceRequest({InstanceRequestKind::Raise, {}, {}}));
    // Sleeping on this thread keeps the loop from running, so the request waits in the kernel's
    // buffer. When the loop resumes, the expired time and the unread bytes are both due, and the
    // bytes have to win.
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(Seen(raises, 1));
    EXPECT_FALSE(peer.droppedWithoutAnswer());
}

TEST_F(SingleInstance, PeersThatSayNothingHoldUpNoOtherStartAndAreDropped) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy files(server.get(), &InstanceServer::filesReceived);
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(std::make_unique<RawPeer>(address_->socket));
        ASSERT_TRUE(silent.back()->connected());
    }
    // The silent peers are connected already and stay so, which means the hand-over has to be
    // served beside them, not after them.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(handOverWithEvents({QStringLiteral("/meanwhile.mid")}).delivered);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms)
        << "the start waited for the silent peers' time to run out";
    EXPECT_TRUE(Seen(files, 1));
    for (const auto& peer : silent) {
        // Their time runs out only while the loop runs, so this goes on processing events for each
        // peer until its connection is closed.
        EXPECT_TRUE(DroppedWithEvents(*peer));
    }
}

TEST(SingleInstanceFolder, WithoutAPrivateRuntimeFolderTheSocketGoesToThePrivateCacheFolder) {
    QTemporaryDir shared;
    QTemporaryDir cache;
    ASSERT_TRUE(shared.isValid() && cache.isValid());
    const QByteArray sharedPath = EncodePathBytes(shared.path());
    // QTemporaryDir creates its folder for the owner alone; opening it to others makes it unfit as
    // a runtime folder and forces the move to the cache.
    ASSERT_EQ(::chmod(sharedPath.constData(), 0755), 0);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", sharedPath);
    ScopedEnvironment cacheHome("XDG_CACHE_HOME", EncodePathBytes(cache.path()));
    // What another user could plant in the shared temporary folder changes nothing.
    ScopedEnvironment tmpdir("TMPDIR", sharedPath);
    const QByteArray planted = sharedPath + "/tunelet-" + QByteArray::number(::geteuid());
    ASSERT_EQ(::symlink("/nowhere", planted.constData()), 0);
    const QByteArray privateFolder = EncodePathBytes(cache.path()) + "/tunelet";

    // A folder left too open is tightened; the name holds the user id and the machine's name.
    ASSERT_EQ(::mkdir(privateFolder.constData(), 0777), 0);
    // The mode given to mkdir is reduced by the umask, for instance from 0777 to 0755 under 022,
    // so chmod sets the open mode for certain.
    ASSERT_EQ(::chmod(privateFolder.constData(), 0777), 0);
    char host[256] = {};
    // The last byte stays zero, so the name is terminated even if it fills the rest of the buffer.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const auto address = UserInstanceAddress();
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->socket, privateFolder + "/tunelet-" + QByteArray::number(::geteuid()) + '-' +
                                   host + ".socket");
    // Asking for the address changes the disk: UserInstanceAddress has tightened the existing
    // folder from 0777 to 0700.
    EXPECT_EQ(ModeOf(privateFolder) & 0777, 0700u);

    // A link in its place is never used.
    ASSERT_EQ(::rmdir(privateFolder.constData()), 0);
    // The link leads to a real directory, so code that merely followed it would find a usable
    // folder; the refusal has to come from noticing the link.
    ASSERT_EQ(::symlink(sharedPath.constData(), privateFolder.constData()), 0);
    EXPECT_FALSE(UserInstanceAddress().has_value());
    // Without an address there is nothing to lock, so the start gets no claim and has to run
    // without one.
    EXPECT_FALSE(TryHandOver({}, std::nullopt).claim.has_value());
}

TEST(SingleInstanceFolder, WithoutACacheHomeTheCacheFolderIsMadeInTheHome) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
    ScopedEnvironment cacheHome("XDG_CACHE_HOME", "");
    ScopedEnvironment homeVariable("HOME", EncodePathBytes(home.path()));

    const auto address = UserInstanceAddress();
    ASSERT_TRUE(address.has_value());
    const QByteArray folder = EncodePathBytes(home.path()) + "/.cache/tunelet";
    EXPECT_TRUE(address->socket.startsWith(folder + "/tunelet-")) << address->socket.constData();
    // Both levels were missing from the new home, and both must be created closed to other users,
    // not just the inner one.
    EXPECT_EQ(ModeOf(EncodePathBytes(home.path()) + "/.cache") & 0777, 0700u);
    EXPECT_EQ(ModeOf(folder) & 0777, 0700u);

    // A home so deep that the socket's path would not fit: no address, rather than a cut one.
    QByteArray deep = EncodePathBytes(home.path());
    // A Unix socket path holds 108 bytes on Linux, so a home of 120 is too long before anything is
    // appended. From a 20-byte path, fifteen steps of 7 bytes reach 125. The folders are made one
    // by one because mkdir needs an existing parent.
    while (deep.size() < 120) {
        deep += "/deeper";
        ASSERT_EQ(::mkdir(deep.constData(), 0700), 0);
    }
    ScopedEnvironment deepHome("HOME", deep);
    EXPECT_FALSE(UserInstanceAddress().has_value());
}

} // namespace
} // namespace tunelet
