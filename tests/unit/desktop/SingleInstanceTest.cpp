#include "desktop/SingleInstance.h"

#include "core/PathBytes.h"
#include "desktop/InstanceMessage.h"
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

constexpr auto kTestDeadline = 10s;

// Sets an environment variable for the test's length.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Runs the event loop, so that the server can answer, until the starting side is done.
template <typename T> T AwaitWithEvents(std::future<T>& result) {
    const auto deadline = std::chrono::steady_clock::now() + kTestDeadline;
    while (result.wait_for(0ms) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the starting side did not finish";
            std::abort();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return result.get();
}

// True once `spy` has seen `count` signals, waiting for them while the event loop runs.
bool Seen(QSignalSpy& spy, qsizetype count) {
    while (spy.size() < count && spy.wait(5000)) {
    }
    return spy.size() == count;
}

mode_t ModeOf(const QByteArray& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.constData(), &info), 0) << path.constData();
    return info.st_mode;
}

// A raw client, for what a well-behaved starting Tunelet never sends.
class RawPeer {
public:
    explicit RawPeer(const QByteArray& socketPath) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        connected_ =
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { ::close(fd_); }

    bool connected() const { return connected_; }
    void send(const QByteArray& bytes) const {
        ASSERT_EQ(::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
    }
    // True once the server has closed the connection without answering.
    bool droppedWithoutAnswer() const {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, 0) != 1) {
            return false;
        }
        char byte = 0;
        return ::recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int fd_;
    bool connected_ = false;
};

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
        HandOver first = TryHandOver({}, address_);
        EXPECT_FALSE(first.delivered);
        EXPECT_TRUE(first.claim.has_value());
        if (!first.claim) {
            return nullptr;
        }
        auto server = std::make_unique<InstanceServer>(std::move(*first.claim));
        EXPECT_TRUE(server->listen());
        return server;
    }

    HandOver handOverWithEvents(const QStringList& files, std::chrono::milliseconds patience = 5s) {
        auto result = std::async(std::launch::async, [this, files, patience] {
            return TryHandOver(files, address_, patience);
        });
        return AwaitWithEvents(result);
    }

    QTemporaryDir runtime_;
    ScopedEnvironment runtimeVariable_{"XDG_RUNTIME_DIR", EncodePathBytes(runtime_.path())};
    std::optional<InstanceAddress> address_;
};

TEST_F(SingleInstance, TheSocketIsThisUsersAlone) {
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

TEST_F(SingleInstance, ASecondStartHandsItsFileOverWithTheExactBytes) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy files(server.get(), &InstanceServer::fileReceived);
    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);

    const QString relative = DecodePathBytes("songs/caf\xFF \n.mid");
    const HandOver second = handOverWithEvents({relative});
    EXPECT_TRUE(second.delivered);
    EXPECT_FALSE(second.claim.has_value());
    ASSERT_TRUE(Seen(files, 1));
    char folder[4096];
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    EXPECT_EQ(EncodePathBytes(files[0][0].toString()),
              QByteArray(folder) + "/songs/caf\xFF \n.mid");

    const QString absolute = QStringLiteral("/music/ode.mid");
    EXPECT_TRUE(handOverWithEvents({absolute}).delivered);
    ASSERT_TRUE(Seen(files, 2));
    EXPECT_EQ(files[1][0].toString(), absolute);
    EXPECT_EQ(raises.size(), 0);
}

TEST_F(SingleInstance, NoFileOrSeveralAskTheRunningOneToShowItself) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy files(server.get(), &InstanceServer::fileReceived);
    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);

    EXPECT_TRUE(handOverWithEvents({}).delivered);
    EXPECT_TRUE(handOverWithEvents({QStringLiteral("/a.mid"), QStringLiteral("/b.mid")}).delivered);
    EXPECT_TRUE(Seen(raises, 2));
    EXPECT_EQ(files.size(), 0);
}

TEST_F(SingleInstance, ASocketLeftByAKilledTuneletDoesNotBlockTheNextStart) {
    {
        // What a killed Tunelet leaves: the socket file, with no one listening and no lock held.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, address_->socket.constData(),
                    size_t(address_->socket.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(fd, 1), 0);
        ::close(fd);
    }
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
    EXPECT_FALSE(InstanceClaim::tryTake(*address_).has_value());

    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);
    const HandOver second = handOverWithEvents({});
    EXPECT_TRUE(second.delivered);
    EXPECT_FALSE(second.claim.has_value());
    EXPECT_TRUE(Seen(raises, 1));
}

TEST_F(SingleInstance, AStartWaitsForTheOneThatClaimedThePlaceToListen) {
    HandOver first = TryHandOver({}, address_);
    ASSERT_TRUE(first.claim.has_value());
    InstanceServer server(std::move(*first.claim));
    QSignalSpy raises(&server, &InstanceServer::raiseRequested);

    // Not listening yet, and not in time: the second runs on its own, without the place.
    const HandOver impatient = handOverWithEvents({}, 100ms);
    EXPECT_FALSE(impatient.delivered);
    EXPECT_FALSE(impatient.claim.has_value());

    auto patient = std::async(std::launch::async, [this] { return TryHandOver({}, address_); });
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(server.listen());
    EXPECT_TRUE(AwaitWithEvents(patient).delivered);
    EXPECT_TRUE(Seen(raises, 1));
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
    std::unique_ptr<QSignalSpy> files;
    int claims = 0;
    int delivered = 0;
    // The one that claims the place listens as soon as it knows; the others wait for that.
    const auto deadline = std::chrono::steady_clock::now() + kTestDeadline;
    for (std::size_t done = 0; done < starts.size();) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the starts did not finish";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (auto& start : starts) {
            if (!start.valid() || start.wait_for(0ms) != std::future_status::ready) {
                continue;
            }
            HandOver result = start.get();
            ++done;
            delivered += result.delivered ? 1 : 0;
            if (result.claim) {
                ++claims;
                server = std::make_unique<InstanceServer>(std::move(*result.claim));
                files = std::make_unique<QSignalSpy>(server.get(), &InstanceServer::fileReceived);
                ASSERT_TRUE(server->listen());
            }
        }
    }
    EXPECT_EQ(claims, 1);
    EXPECT_EQ(delivered, kStarts - 1);
    ASSERT_TRUE(files);
    EXPECT_TRUE(Seen(*files, kStarts - 1));
}

TEST_F(SingleInstance, MalformedOversizeAndSilentPeersAreDroppedAndTheServerGoesOn) {
    const auto server = startServer();
    ASSERT_TRUE(server);
    QSignalSpy files(server.get(), &InstanceServer::fileReceived);
    QSignalSpy raises(server.get(), &InstanceServer::raiseRequested);

    const QByteArray tooLong = EncodeInstanceRequest(
        {InstanceRequestKind::Open, '/' + QByteArray(kMaxInstancePathBytes, 'x')});
    const QByteArray valid = EncodeInstanceRequest({InstanceRequestKind::Raise, {}});
    for (const QByteArray& bytes : {QByteArray("GET / HTTP/1.0\r\n\r\n"), tooLong, valid + valid,
                                    QByteArray(100 * 1024, 'T')}) {
        RawPeer peer(address_->socket);
        ASSERT_TRUE(peer.connected());
        peer.send(bytes);
        EXPECT_TRUE(DroppedWithEvents(peer)) << bytes.left(16).toStdString();
    }
    RawPeer silent(address_->socket);
    ASSERT_TRUE(silent.connected());
    silent.send(valid.first(4));
    EXPECT_TRUE(DroppedWithEvents(silent)) << "a peer that never finishes is not waited for";

    EXPECT_EQ(files.size(), 0);
    EXPECT_EQ(raises.size(), 0);
    EXPECT_TRUE(handOverWithEvents({QStringLiteral("/still.mid")}).delivered);
    EXPECT_TRUE(Seen(files, 1));
}

TEST(SingleInstanceFolder, WithoutAPrivateRuntimeFolderTheSocketGoesToTheTemporaryOne) {
    QTemporaryDir shared;
    QTemporaryDir temporary;
    ASSERT_TRUE(shared.isValid() && temporary.isValid());
    const QByteArray sharedPath = EncodePathBytes(shared.path());
    ASSERT_EQ(::chmod(sharedPath.constData(), 0755), 0);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", sharedPath);
    ScopedEnvironment tmpdir("TMPDIR", EncodePathBytes(temporary.path()));
    const QByteArray privateFolder =
        EncodePathBytes(temporary.path()) + "/tunelet-" + QByteArray::number(::geteuid());

    // A folder left too open is tightened; the name holds the user id.
    ASSERT_EQ(::mkdir(privateFolder.constData(), 0777), 0);
    ASSERT_EQ(::chmod(privateFolder.constData(), 0777), 0);
    const auto address = UserInstanceAddress();
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->socket,
              privateFolder + "/tunelet-" + QByteArray::number(::geteuid()) + ".socket");
    EXPECT_EQ(ModeOf(privateFolder) & 0777, 0700u);

    // A link in its place (someone else's folder, perhaps) is never used.
    ASSERT_EQ(::rmdir(privateFolder.constData()), 0);
    ASSERT_EQ(::symlink(sharedPath.constData(), privateFolder.constData()), 0);
    EXPECT_FALSE(UserInstanceAddress().has_value());
    EXPECT_FALSE(TryHandOver({}, std::nullopt).claim.has_value());
}

} // namespace
} // namespace tunelet
