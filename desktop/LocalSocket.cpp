/*
 * Wraps Unix socket calls for both ends of a connection. The connecting side makes a socket, then
 * sends and waits against one absolute deadline, so retries don't lengthen the total wait. The
 * listening side binds, accepts, and hands each descriptor to a LocalPeer, which gathers bytes as
 * a notifier reports them and signals its owner, who judges them and closes. The sockets made here
 * are non-blocking and closed on exec.
 */
#include "desktop/LocalSocket.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tunelet {

namespace {

constexpr int kSocketFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;
constexpr qsizetype kReadChunk = 64 * 1024;

std::optional<sockaddr_un> SocketAddress(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The size must stay below the array's, since the zero after the path counts too: of 108
    // bytes, 107 are for the path. A NUL inside would cut the name short.
    if (path.isEmpty() || path.contains('\0') ||
        path.size() >= qsizetype(sizeof address.sun_path)) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return address;
}

const sockaddr* AsSocketAddress(const sockaddr_un& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

// Never negative, because poll takes a negative timeout as waiting for ever. A deadline already
// passed gives 0, which still looks once without waiting.
int MillisecondsLeft(SocketDeadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

bool FitsSocketAddress(const QByteArray& path) {
    return SocketAddress(path).has_value();
}

LocalConnection ConnectLocalSocket(const QByteArray& path) {
    const auto address = SocketAddress(path);
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | kSocketFlags, 0));
    if (!address || !fd.valid()) {
        return {};
    }
    // A local connect never waits for its peer: it is in the queue at once, or refused
    // (EAGAIN when the queue is full).
    if (::connect(fd.get(), AsSocketAddress(*address), sizeof *address) != 0) {
        return {LocalConnect::NoListener, {}};
    }
    return {LocalConnect::Connected, std::move(fd)};
}

FileDescriptor ListenAtLocalSocket(const QByteArray& path, mode_t mode, int backlog) {
    const auto address = SocketAddress(path);
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | kSocketFlags, 0));
    if (!address || !fd.valid() ||
        ::bind(fd.get(), AsSocketAddress(*address), sizeof *address) != 0) {
        return {};
    }
    // The mode is set between bind and listen: until listen, connections are refused, so nobody
    // gets in under the mode bind gave the file. From bind on the file exists, so a failure here
    // has to remove it.
    if (::chmod(path.constData(), mode) != 0 || ::listen(fd.get(), backlog) != 0) {
        ::unlink(path.constData());
        return {};
    }
    return fd;
}

FileDescriptor AcceptLocalPeer(int listeningFd) {
    return FileDescriptor(::accept4(listeningFd, nullptr, nullptr, kSocketFlags));
}

// The kernel supplies these credentials; the peer doesn't send them.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

bool WaitForSocket(int fd, short events, SocketDeadline deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // poll also reports errors and hang-ups nobody asked for; alone, they count as not ready.
        return ready == 1 && (entry.revents & events) != 0;
    }
}

bool SendAllBy(int fd, QByteArrayView bytes, SocketDeadline deadline) {
    while (!bytes.isEmpty()) {
        // MSG_NOSIGNAL makes a peer that has gone an error here instead of a SIGPIPE, which would
        // by default end the process.
        const ssize_t sent =
            ::send(fd, bytes.data(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            // A send may take only part of the bytes; the view moves on to the rest.
            bytes = bytes.sliced(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && errno == EAGAIN && WaitForSocket(fd, POLLOUT, deadline)) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

LocalPeer::LocalPeer(FileDescriptor fd, qsizetype maxBytes, QObject* parent)
    : QObject(parent), fd_(std::move(fd)), maxBytes_(maxBytes) {
    notifier_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LocalPeer::readPending);
}

LocalPeer::~LocalPeer() {
    // The notifier goes before its descriptor, which may be reused at once.
    delete notifier_;
}

void LocalPeer::readPending() {
    bool arrived = false;
    bool gone = false;
    while (fd_.valid() && !overfull()) {
        // One byte past the limit is let in to show the excess: with a limit of 100 and 90 held,
        // there is room for 11, and 101 is overfull. Inside the loop the room is at least 1, so a
        // recv of 0 can only mean that the peer has ended its side.
        const qsizetype room = std::min(kReadChunk, maxBytes_ + 1 - received_.size());
        const qsizetype before = received_.size();
        received_.resize(before + room);
        const ssize_t got = ::recv(fd_.get(), received_.data() + before, size_t(room), 0);
        // Cuts off what recv didn't fill; after an error the buffer is as long as before.
        received_.resize(before + std::max<ssize_t>(got, 0));
        if (got > 0) {
            arrived = true;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            gone = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
    }
    if (overfull() && notifier_) {
        // Its owner judges it; reading on would only find the same bytes waiting.
        notifier_->setEnabled(false);
    }
    // What came before the peer went is still its request.
    if (arrived) {
        // The owner may close this peer while handling the signal. The object outlives that, as
        // close() only schedules its deletion, and the close() below then finds nothing to do.
        Q_EMIT bytesArrived();
    }
    if (gone) {
        close();
    }
}

void LocalPeer::answerAndClose(char answer) {
    if (fd_.valid()) {
        // A fresh connection's buffer always has room for one byte.
        [[maybe_unused]] const ssize_t sent =
            ::send(fd_.get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    close();
}

void LocalPeer::close() {
    if (!fd_.valid()) {
        return;
    }
    delete notifier_;
    notifier_ = nullptr;
    fd_.reset();
    // Deferred, because readPending() or a handler of its signal may still be running on this
    // object.
    deleteLater();
}

} // namespace tunelet
