/*
 * Exercises the local socket helpers and LocalPeer against real sockets. The send and read tests
 * use a connected pair whose far end is played by plain socket calls; the path tests listen and
 * connect in a temporary folder. LocalPeer works from the event loop, so its tests turn the loop
 * with Until and hold the peer in a QPointer, which goes null when the peer deletes itself. The
 * socket and loop waits carry deadlines, so a failure does not hang them.
 */
#include "desktop/LocalSocket.h"

#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tunelet {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kTestDeadline = 10s;

// The two ends of a connected pair, both non-blocking: `near` is the one under test.
struct SocketPair {
    // The ASSERT macros can't be used in a constructor, so a failed socketpair is only recorded
    // and both ends stay -1.
    SocketPair() {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
        near.reset(ends[0]);
        far.reset(ends[1]);
    }
    FileDescriptor near;
    FileDescriptor far;
};

// The values repeat every 251 bytes, which does not divide 4096, so a chunk of that size lost or
// swapped changes the content. Byte 35 is 245 and byte 36 is 252 % 251 = 1.
QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char(i * 7 % 251);
    }
    return bytes;
}

// Reads what the far end sends until it closes or the deadline passes.
QByteArray ReadUntilClosed(int fd, std::chrono::milliseconds pauseBetweenReads = 0ms) {
    QByteArray bytes;
    const auto deadline = Clock::now() + kTestDeadline;
    char chunk[4096];
    while (WaitForSocket(fd, POLLIN, deadline)) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        // 0 is the far end's close and -1 an error; both end the reading with what has come so
        // far.
        if (got <= 0) {
            break;
        }
        bytes.append(chunk, got);
        std::this_thread::sleep_for(pauseBetweenReads);
    }
    return bytes;
}

// Runs the event loop until the condition holds or the test's deadline passes.
bool Until(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + kTestDeadline;
    while (!condition() && Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside a running loop deleteLater waits for this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

TEST(LocalSocketSend, AllBytesGoThroughPartialWritesToASlowReaderInOrder) {
    SocketPair pair;
    // A small send buffer can't take the 1 MiB message at once, so SendAllBy has to go round many
    // times while the reader pauses.
    const int small = 4096;
    ASSERT_EQ(::setsockopt(pair.near.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    const QByteArray message = Pattern(1024 * 1024);
    std::thread reader;
    QByteArray received;
    reader = std::thread([&] { received = ReadUntilClosed(pair.far.get(), 1ms); });
    const bool sent = SendAllBy(pair.near.get(), message, Clock::now() + kTestDeadline);
    // Closing the near end gives the reader its end of stream; joined first, it would wait until
    // its deadline. Only after the join may `received` be read here.
    pair.near.reset();
    reader.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(received.size(), message.size());
    // Compared as a bool, so a failure does not print a megabyte twice.
    EXPECT_TRUE(received == message) << "the bytes arrived changed or out of order";
}

TEST(LocalSocketSend, GivesUpAtTheDeadlineOrWhenThePeerIsGone) {
    {
        SocketPair nobodyReads;
        const auto start = Clock::now();
        EXPECT_FALSE(SendAllBy(nobodyReads.near.get(), Pattern(8 * 1024 * 1024), start + 300ms));
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, 290ms);
        EXPECT_LT(waited, 5s);
    }
    {
        SocketPair closed;
        closed.far.reset();
        // Without MSG_NOSIGNAL this would end the test program with SIGPIPE.
        EXPECT_FALSE(SendAllBy(closed.near.get(), "request", Clock::now() + kTestDeadline));
    }
}

class LocalSocketPath : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    QByteArray socketPath() const { return QFile::encodeName(folder_.path()) + "/test.socket"; }

    QTemporaryDir folder_;
};

TEST_F(LocalSocketPath, ListensWithItsModeAndConnectsOnlyWhileSomeoneListens) {
    EXPECT_EQ(ConnectLocalSocket(socketPath()).result, LocalConnect::NoListener);
    EXPECT_EQ(ConnectLocalSocket(QByteArray(200, 'x')).result, LocalConnect::Unusable);
    // A Linux socket address holds 108 path bytes with the closing NUL: 1 + 107 bytes leave no
    // room for it, 1 + 106 do.
    EXPECT_FALSE(FitsSocketAddress('/' + QByteArray(107, 'x')));
    EXPECT_TRUE(FitsSocketAddress('/' + QByteArray(106, 'x')));

    const FileDescriptor listening = ListenAtLocalSocket(socketPath(), 0600, 4);
    ASSERT_TRUE(listening.valid());
    struct stat info {};
    ASSERT_EQ(::lstat(socketPath().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(ListenAtLocalSocket(socketPath(), 0600, 4).valid())
        << "a second listener must not take a path in use";

    EXPECT_FALSE(AcceptLocalPeer(listening.get()).valid()) << "none waits yet";
    EXPECT_EQ(errno, EAGAIN);
    // Connecting succeeds before anyone accepts, as the kernel queues the connection; one thread
    // can therefore play both sides.
    LocalConnection connection = ConnectLocalSocket(socketPath());
    ASSERT_EQ(connection.result, LocalConnect::Connected);
    const FileDescriptor accepted = AcceptLocalPeer(listening.get());
    ASSERT_TRUE(accepted.valid());
    EXPECT_TRUE(PeerIsThisUser(accepted.get()));
    EXPECT_TRUE(PeerIsThisUser(connection.fd.get()));
}

TEST_F(LocalSocketPath, APeerOfAnotherUserOrNoSocketIsNotThisUser) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const FileDescriptor readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
    EXPECT_FALSE(PeerIsThisUser(readEnd.get())) << "no credentials is no proof";

    if (::geteuid() != 0) {
        GTEST_SKIP() << "connecting as another user needs root";
    }
    // QTemporaryDir makes a folder that only its owner can enter, and connecting needs write
    // permission on the socket, hence 0755 here and 0666 below.
    ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
    const FileDescriptor listening = ListenAtLocalSocket(socketPath(), 0666, 4);
    ASSERT_TRUE(listening.valid());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, so it neither runs further tests nor removes the
    // parent's folder. The group is changed first, since after setuid the right to do so is gone.
    // Exit code 2 means the user could not be changed, 1 that the connection failed or no answer
    // came.
    if (child == 0) {
        // Only calls that are safe after fork; "nobody" on Debian.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        LocalConnection connection = ConnectLocalSocket(socketPath());
        char answer = 0;
        // A recv of 0 also counts as an answer: the parent sends no byte, it only shuts the
        // connection down.
        const bool answered = connection.result == LocalConnect::Connected &&
                              WaitForSocket(connection.fd.get(), POLLIN, Clock::now() + 10s) &&
                              ::recv(connection.fd.get(), &answer, 1, 0) >= 0;
        ::_exit(answered ? 0 : 1);
    }
    ASSERT_TRUE(WaitForSocket(listening.get(), POLLIN, Clock::now() + kTestDeadline));
    const FileDescriptor accepted = AcceptLocalPeer(listening.get());
    ASSERT_TRUE(accepted.valid());
    EXPECT_FALSE(PeerIsThisUser(accepted.get()));
    ::shutdown(accepted.get(), SHUT_RDWR);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's start failed";
}

TEST(LocalPeerRead, PiecesAddUpAndAPeerThatGoesLeavesWhatItSentFirst) {
    SocketPair pair;
    QPointer peer = new LocalPeer(std::move(pair.near), 100);
    QSignalSpy arrived(peer.data(), &LocalPeer::bytesArrived);
    ASSERT_EQ(::send(pair.far.get(), "head", 4, 0), 4);
    // The first piece is taken before the second is sent; sent together, they could arrive as one
    // and be announced once.
    ASSERT_TRUE(Until([&] { return peer->received() == "head"; }));
    EXPECT_TRUE(peer->isOpen());
    ASSERT_EQ(::send(pair.far.get(), "tail", 4, 0), 4);
    pair.far.reset();
    ASSERT_TRUE(Until([&] { return peer.isNull() || !peer->isOpen(); }));
    // The last piece was announced before the peer was found gone.
    EXPECT_GE(arrived.size(), 2);
    EXPECT_TRUE(Until([&] { return peer.isNull(); })) << "a closed peer deletes itself";
}

TEST(LocalPeerRead, APeerThatSendsTooMuchShowsOverfullWithoutBeingReadOn) {
    SocketPair pair;
    QPointer peer = new LocalPeer(std::move(pair.near), 1000);
    const QByteArray flood = Pattern(100 * 1024);
    ASSERT_EQ(::send(pair.far.get(), flood.constData(), size_t(flood.size()), 0), flood.size());
    ASSERT_TRUE(Until([&] { return peer->overfull(); }));
    // One byte over the limit of 1000 is kept, which tells too much from exactly full; the other
    // 101,399 bytes stay out.
    EXPECT_EQ(peer->received(), flood.first(1001));
    peer->close();
    EXPECT_TRUE(Until([&] { return peer.isNull(); }));
}

TEST(LocalPeerRead, APeerThatSendsNothingIsNeitherAnnouncedNorClosed) {
    SocketPair pair;
    QPointer peer = new LocalPeer(std::move(pair.near), 100);
    QSignalSpy arrived(peer.data(), &LocalPeer::bytesArrived);
    peer->readPending();
    // Nothing is expected to happen, so the loop runs for the full time instead of ending on a
    // condition.
    const auto until = Clock::now() + 200ms;
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(arrived.size(), 0);
    ASSERT_FALSE(peer.isNull());
    EXPECT_TRUE(peer->isOpen()) << "silence is for its owner to judge";
    EXPECT_TRUE(peer->received().isEmpty());
    // The peer was never closed, so it has not deleted itself and the test must.
    delete peer.data();
}

TEST(LocalPeerRead, TheAnswerReachesThePeerBeforeTheEnd) {
    SocketPair pair;
    QPointer peer = new LocalPeer(std::move(pair.near), 100);
    ASSERT_EQ(::send(pair.far.get(), "ask", 3, 0), 3);
    ASSERT_TRUE(Until([&] { return peer->received() == "ask"; }));
    peer->answerAndClose('A');
    EXPECT_FALSE(peer->isOpen());
    // ReadUntilClosed turns no event loop, so the answer must have left within answerAndClose.
    EXPECT_EQ(ReadUntilClosed(pair.far.get()), "A");
    EXPECT_TRUE(Until([&] { return peer.isNull(); }));
}

} // namespace
} // namespace tunelet
