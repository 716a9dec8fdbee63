/*
 * Offers the command line's request to a listening process over a Unix socket, or else takes a
 * file lock that entitles the caller to listen there. TryHandOver tries to connect first and to
 * lock second, until one succeeds, the offer is refused or patience runs out. The claim it returns
 * moves into InstanceServer, whose listen() clears and binds the socket's path under that lock. A
 * peer's bytes then go through readRequest, which answers with one byte and emits the signal later
 * from the event loop. Both ends check that the other runs under the same user id.
 */
#include "desktop/SingleInstance.h"

#include "core/PathBytes.h"
#include "core/PrivateFolder.h"
#include "desktop/InstanceMessage.h"

#include <QDir>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tunelet {

namespace {

using Clock = std::chrono::steady_clock;

constexpr mode_t kSocketMode = 0600;
constexpr int kListenBacklog = 8;
constexpr std::chrono::milliseconds kAnswerTimeout{2000};
constexpr std::chrono::milliseconds kPeerTimeout{2000};
constexpr std::chrono::milliseconds kRetryInterval{25};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A folder of the user's own that no one else may enter.
bool FolderIsPrivate(const QByteArray& folder, PrivateFolderUse use) {
    const FileDescriptor fd(OpenPrivateFolder(folder, use));
    return fd.valid();
}

// The runtime folder is only checked, never altered; the fallback under the temporary folder is
// this program's own, so it may be made or have its mode tightened.
std::optional<QByteArray> InstanceFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && FolderIsPrivate(runtime, PrivateFolderUse::CheckOnly)) {
        return runtime;
    }
    const QByteArray temporary =
        EncodePathBytes(QDir::tempPath()) + "/tunelet-" + QByteArray::number(::geteuid());
    if (FolderIsPrivate(temporary, PrivateFolderUse::MakeOrTighten)) {
        return temporary;
    }
    return std::nullopt;
}

std::optional<sockaddr_un> SocketAddress(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too: the zeroed structure then always keeps a null
    // byte after the copied path.
    if (path.size() >= qsizetype(sizeof address.sun_path)) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return address;
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped at 0 because poll takes a negative timeout as "wait for ever"; with 0 it looks once
    // and returns.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // An error or hang-up without the wanted event counts as failure, as does the timeout,
        // where ready is 0.
        return ready == 1 && (entry.revents & events) != 0;
    }
}

// The socket doesn't block, so send may take only part of the message; the view is cut by what
// went out and the loop goes on. The deadline counts only while the socket's buffer is full.
bool SendAll(int fd, QByteArrayView message, Clock::time_point deadline) {
    while (!message.isEmpty()) {
        const ssize_t sent =
            ::send(fd, message.data(), static_cast<size_t>(message.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            message = message.sliced(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, deadline)) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool ReceiveAcceptance(int fd, Clock::time_point deadline) {
    char answer = 0;
    while (WaitFor(fd, POLLIN, deadline)) {
        const ssize_t got = ::recv(fd, &answer, 1, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // A peer that closes without answering gives got == 0, which is a refusal.
        return got == 1 && answer == kInstanceAccepted;
    }
    return false;
}

// NoListener lets TryHandOver go on to the lock and try again; Refused ends the attempt at once,
// without a claim.
enum class Delivery { NoListener, Delivered, Refused };

Delivery Deliver(const InstanceAddress& address, const QByteArray& message) {
    const auto socketAddress = SocketAddress(address.socket);
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socketAddress || !fd.valid()) {
        return Delivery::Refused;
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*socketAddress),
                  sizeof *socketAddress) != 0) {
        // A full backlog (EAGAIN) is a Tunelet too busy to answer now: asked again later.
        return Delivery::NoListener;
    }
    // Checked before the message goes out, so that a file's path is not sent to another user's
    // process.
    if (!PeerIsThisUser(fd.get())) {
        return Delivery::Refused;
    }
    // One deadline covers both sending and the answer: 2000 ms together, not each.
    const auto deadline = Clock::now() + kAnswerTimeout;
    const bool accepted =
        SendAll(fd.get(), message, deadline) && ReceiveAcceptance(fd.get(), deadline);
    return accepted ? Delivery::Delivered : Delivery::Refused;
}

// The running process may have another working folder, so "a.mid" started in /music is sent as
// "/music/a.mid". Empty when the working folder can't be read; TryHandOver then gives up without a
// claim.
QByteArray AbsolutePathBytes(const QString& file) {
    const QByteArray bytes = EncodePathBytes(file);
    if (bytes.startsWith('/')) {
        return bytes;
    }
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) == nullptr) {
        return {};
    }
    return QByteArray(folder) + '/' + bytes;
}

InstanceRequest RequestFor(const QStringList& files) {
    if (files.size() == 1) {
        return {InstanceRequestKind::Open, AbsolutePathBytes(files.front())};
    }
    return {InstanceRequestKind::Raise, {}};
}

// Whatever a killed Tunelet left at the socket's path goes; the folder is the user's own.
bool ClearSocketPath(const QByteArray& path) {
    struct stat info {};
    // lstat and unlink act on a symbolic link itself, not its target. A path that doesn't exist
    // counts as cleared; a directory is left alone and fails the bind.
    if (::lstat(path.constData(), &info) != 0) {
        return errno == ENOENT;
    }
    return !S_ISDIR(info.st_mode) && ::unlink(path.constData()) == 0;
}

int BindListeningSocket(const QByteArray& path) {
    const auto address = SocketAddress(path);
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // The checks run left to right: a path too long for a socket address fails before anything is
    // removed from disk.
    if (!address || !fd.valid() || !ClearSocketPath(path) ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return -1;
    }
    // The mode is set before listen because nobody can connect to a socket that is bound but not
    // yet listening.
    if (::chmod(path.constData(), kSocketMode) != 0 || ::listen(fd.get(), kListenBacklog) != 0) {
        ::unlink(path.constData());
        return -1;
    }
    return fd.release();
}

void Drop(QLocalSocket* peer) {
    peer->abort();
    peer->deleteLater();
}

} // namespace

std::optional<InstanceAddress> UserInstanceAddress() {
    const auto folder = InstanceFolder();
    if (!folder) {
        return std::nullopt;
    }
    // For user 1000 with a private /run/user/1000 this gives /run/user/1000/tunelet-1000.socket
    // and the .lock beside it.
    const QByteArray base = *folder + "/tunelet-" + QByteArray::number(::geteuid());
    return InstanceAddress{base + ".socket", base + ".lock"};
}

InstanceClaim::InstanceClaim(InstanceAddress address, int lockFd)
    : address_(std::move(address)), lockFd_(lockFd) {}

// The source is left with -1, so only one of the two objects closes the descriptor and with it
// gives up the lock.
InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : address_(std::move(other.address_)), lockFd_(std::exchange(other.lockFd_, -1)) {}

// Closing releases the lock, and so does the process's death. The lock file itself stays: if it
// were deleted, one process could hold the old file while another locked a new one of the same
// name.
InstanceClaim::~InstanceClaim() {
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

std::optional<InstanceClaim> InstanceClaim::tryTake(const InstanceAddress& address) {
    FileDescriptor fd(
        ::open(address.lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kSocketMode));
    // LOCK_NB makes a held lock fail at once; the waiting is done by TryHandOver, which also
    // offers its request again between tries.
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return std::nullopt;
    }
    return InstanceClaim(address, fd.release());
}

HandOver TryHandOver(const QStringList& files, const std::optional<InstanceAddress>& address,
                     std::chrono::milliseconds patience) {
    const InstanceRequest request = RequestFor(files);
    if (!address || (request.kind == InstanceRequestKind::Open && request.path.isEmpty())) {
        return {};
    }
    const QByteArray message = EncodeInstanceRequest(request);
    const auto deadline = Clock::now() + patience;
    for (;;) {
        switch (Deliver(*address, message)) {
        case Delivery::Delivered:
            return {true, std::nullopt};
        case Delivery::Refused:
            return {};
        case Delivery::NoListener:
            break;
        }
        if (auto claim = InstanceClaim::tryTake(*address)) {
            return {false, std::move(claim)};
        }
        // The lock's holder is a Tunelet still starting, or one that just ended.
        if (Clock::now() >= deadline) {
            return {};
        }
        // The next round connects again before it tries the lock, so a process that has begun to
        // listen meanwhile gets the request. With a patience of 0 there is still one full round.
        std::this_thread::sleep_for(kRetryInterval);
    }
}

HandOver TryHandOver(const QStringList& files) {
    return TryHandOver(files, UserInstanceAddress());
}

InstanceServer::InstanceServer(InstanceClaim claim, QObject* parent)
    : QObject(parent), claim_(std::move(claim)) {
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::acceptPeers);
}

// The socket is removed while claim_ still holds the lock, since members are destroyed after this
// body. In the other order a successor could have bound its own socket at the path, and this would
// delete it.
InstanceServer::~InstanceServer() {
    if (server_.isListening()) {
        server_.close();
        ::unlink(claim_.address().socket.constData());
    }
}

bool InstanceServer::listen() {
    const int fd = BindListeningSocket(claim_.address().socket);
    if (fd < 0) {
        return false;
    }
    if (!server_.listen(fd)) {
        ::close(fd);
        ::unlink(claim_.address().socket.constData());
        return false;
    }
    return true;
}

void InstanceServer::acceptPeers() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        if (!PeerIsThisUser(static_cast<int>(peer->socketDescriptor()))) {
            Drop(peer);
            continue;
        }
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readRequest(peer); });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // The time runs from the accept and is not extended by partial data. With the peer as its
        // context the timer does nothing once the peer is deleted.
        QTimer::singleShot(kPeerTimeout, peer, [peer] { Drop(peer); });
    }
}

void InstanceServer::readRequest(QLocalSocket* peer) {
    if (peer->bytesAvailable() > kMaxInstanceMessageBytes) {
        Drop(peer);
        return;
    }
    // Peeked, not read: an incomplete request stays in the buffer, and the next readyRead decodes
    // it again from its start.
    const QByteArray received = peer->peek(peer->bytesAvailable());
    const DecodedRequest decoded = DecodeInstanceRequest(received);
    if (decoded.status == DecodeStatus::Incomplete) {
        return;
    }
    if (decoded.status == DecodeStatus::Malformed) {
        Drop(peer);
        return;
    }
    // Ends the readyRead connection, so one peer can't have a second request taken; the peer's own
    // link from disconnected to deleteLater remains.
    peer->disconnect(this);
    peer->readAll();
    peer->write(&kInstanceAccepted, 1);
    peer->disconnectFromServer();
    // Not from inside the socket's own signal: what the request starts (a load, a box) may run
    // the event loop, which can delete the finished peer under that signal.
    QMetaObject::invokeMethod(
        this,
        [this, request = decoded.request] {
            if (request.kind == InstanceRequestKind::Open) {
                Q_EMIT fileReceived(DecodePathBytes(request.path));
            } else {
                Q_EMIT raiseRequested();
            }
        },
        Qt::QueuedConnection);
}

} // namespace tunelet
