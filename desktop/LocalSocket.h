#pragma once

// Local (AF_UNIX) stream sockets over plain POSIX calls, so that one Tunelet can talk to the
// next without a networking library: the starting side's blocking calls bounded by deadlines,
// which run before any event loop exists, and the listening side's peers, read as their bytes
// arrive without ever blocking the event loop.

#include "files/FileDescriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <chrono>
#include <sys/types.h>

class QSocketNotifier;

namespace tunelet {

using SocketDeadline = std::chrono::steady_clock::time_point;

// Whether the path fits in a socket's address (108 bytes with its terminating zero).
[[nodiscard]] bool FitsSocketAddress(const QByteArray& path);

enum class LocalConnect {
    Connected,
    // Nothing listens there, or its queue is full: worth asking again later.
    NoListener,
    // The path can't name a socket, or no socket could be made.
    Unusable,
};

struct LocalConnection {
    LocalConnect result = LocalConnect::Unusable;
    // Non-blocking; valid only when connected.
    FileDescriptor fd;
};

[[nodiscard]] LocalConnection ConnectLocalSocket(const QByteArray& path);

// A non-blocking socket listening at `path` with the given mode; invalid when that fails, and
// then nothing is left at the path. Whatever was there before must be gone already.
[[nodiscard]] FileDescriptor ListenAtLocalSocket(const QByteArray& path, mode_t mode, int backlog);

// The next waiting peer, non-blocking; invalid with errno set (EAGAIN when none waits).
[[nodiscard]] FileDescriptor AcceptLocalPeer(int listeningFd);

// Whether the process at the socket's other end runs as this process's effective user.
[[nodiscard]] bool PeerIsThisUser(int fd);

// Until `fd` is ready for one of `events` (poll's) or the deadline passes; false then.
[[nodiscard]] bool WaitForSocket(int fd, short events, SocketDeadline deadline);

// Sends every byte on a non-blocking socket, waiting while its buffer is full; false when the
// peer went or the deadline passed first.
[[nodiscard]] bool SendAllBy(int fd, QByteArrayView bytes, SocketDeadline deadline);

// One peer of a listening socket, read by the event loop as its bytes arrive. It holds at most
// `maxBytes` + 1 of them, so that a peer that sends too much shows as overfull rather than
// filling memory. Deletes itself once the peer has gone or it has been closed.
class LocalPeer final : public QObject {
    Q_OBJECT

public:
    LocalPeer(FileDescriptor fd, qsizetype maxBytes, QObject* parent = nullptr);
    ~LocalPeer() override;

    const QByteArray& received() const { return received_; }
    bool overfull() const { return received_.size() > maxBytes_; }
    bool isOpen() const { return fd_.valid(); }

    // Takes in what has arrived and not been read yet (the event loop may have been busy), and
    // says so with bytesArrived; finds a peer that has gone, and then closes.
    void readPending();
    // Sends the one-byte answer, if the socket takes it at once, and closes.
    void answerAndClose(char answer);
    // Closes without a word.
    void close();

Q_SIGNALS:
    void bytesArrived();

private:
    FileDescriptor fd_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray received_;
    qsizetype maxBytes_;
};

} // namespace tunelet
