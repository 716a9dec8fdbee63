#include "desktop/SingleInstance.h"

#include "desktop/InstanceMessage.h"
#include "desktop/LocalSocket.h"
#include "files/FileDescriptor.h"
#include "files/PathBytes.h"
#include "files/PrivateFolder.h"
#include "program/StandardError.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tunelet {

namespace {

using Clock = std::chrono::steady_clock;

constexpr mode_t kSocketMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr int kListenBacklog = 8;
constexpr std::chrono::milliseconds kSendTimeout{2000};
constexpr std::chrono::milliseconds kLockCheckInterval{100};
constexpr std::chrono::milliseconds kPeerTimeout{2000};
constexpr std::chrono::milliseconds kRetryInterval{25};
constexpr std::chrono::milliseconds kDescriptorsRetry{100};
// A live Tunelet that closes a valid request unanswered this many times in a row refuses it
// (one of another version, say); a Tunelet that is ending closes it once.
constexpr int kRefusingDrops = 3;

// A folder of the user's own that no one else may enter.
bool FolderIsPrivate(const QByteArray& folder, PrivateFolderUse use) {
    return OpenPrivateFolder(folder, use).valid();
}

// Only the user can make or take a folder in the user's own cache folder, unlike a name in the
// shared temporary folder, which anyone could take first.
std::optional<QByteArray> CacheFolder() {
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            return std::nullopt;
        }
        cache = home + "/.cache";
        // Made as the desktop would, closed to others; an existing one is left as it is.
        ::mkdir(cache.constData(), kPrivateFolderMode);
    }
    const QByteArray folder = cache + "/tunelet";
    if (FolderIsPrivate(folder, PrivateFolderUse::MakeOrTighten)) {
        return folder;
    }
    return std::nullopt;
}

QByteArray HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return QByteArray(name);
}

// The socket and lock's common name, without its ending. A cache folder may be the same on
// several machines (a home on a network share); the lock would reach across them, the
// socket would not, so there the name holds the machine's.
std::optional<QByteArray> InstanceBase() {
    const QByteArray user = "/tunelet-" + QByteArray::number(::geteuid());
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && FolderIsPrivate(runtime, PrivateFolderUse::CheckOnly)) {
        return runtime + user;
    }
    if (const auto cache = CacheFolder()) {
        return *cache + user + '-' + HostName();
    }
    return std::nullopt;
}

enum class Answer { Accepted, Dropped, None };

Answer AwaitAnswer(int fd, std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    char answer = 0;
    while (WaitForSocket(fd, POLLIN, deadline)) {
        const ssize_t got = ::recv(fd, &answer, 1, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        return got == 1 && answer == kInstanceAccepted ? Answer::Accepted : Answer::Dropped;
    }
    return Answer::None;
}

// Said once, when the running Tunelet keeps a start waiting.
class WaitNote {
public:
    void sayOnceWaitedLong() {
        if (!said_ && Clock::now() - since_ >= kHandOverPatience) {
            said_ = true;
            SayOnStandardError(
                "the running Tunelet does not answer; waiting for it to answer or end");
        }
    }

private:
    Clock::time_point since_ = Clock::now();
    bool said_ = false;
};

enum class Delivery { NoListener, Delivered, Dropped, Refused, HolderGone };

struct DeliveryResult {
    Delivery delivery;
    // HolderGone: the place, free again while the request waited for an answer.
    std::optional<InstanceClaim> claim;
};

// The connection stays open until the answer comes: a stopped Tunelet reads the request when
// it goes on, and once, since it is never sent again; one that ends meanwhile frees the lock.
DeliveryResult AwaitDelivery(int fd, const InstanceAddress& address, WaitNote& note) {
    for (;;) {
        switch (AwaitAnswer(fd, kLockCheckInterval)) {
        case Answer::Accepted:
            return {Delivery::Delivered, std::nullopt};
        case Answer::Dropped:
            return {Delivery::Dropped, std::nullopt};
        case Answer::None:
            break;
        }
        if (auto claim = InstanceClaim::tryTake(address)) {
            return {Delivery::HolderGone, std::move(claim)};
        }
        note.sayOnceWaitedLong();
    }
}

DeliveryResult Deliver(const InstanceAddress& address, const QByteArray& message, WaitNote& note) {
    LocalConnection connection = ConnectLocalSocket(address.socket);
    switch (connection.result) {
    case LocalConnect::Unusable:
        return {Delivery::Refused, std::nullopt};
    case LocalConnect::NoListener:
        // A full backlog is a Tunelet too busy to answer now: asked again later.
        return {Delivery::NoListener, std::nullopt};
    case LocalConnect::Connected:
        break;
    }
    const int fd = connection.fd.get();
    if (!PeerIsThisUser(fd)) {
        return {Delivery::Refused, std::nullopt};
    }
    if (!SendAllBy(fd, message, Clock::now() + kSendTimeout)) {
        return {Delivery::Dropped, std::nullopt};
    }
    return AwaitDelivery(fd, address, note);
}

// What the desktop gave this start to raise a window with: a desktop that refuses to bring a
// window forward without one (GNOME's) lets the running Tunelet use it instead.
QByteArray ActivationTokenOfThisStart() {
    const QByteArray wayland = qgetenv("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qgetenv("DESKTOP_STARTUP_ID") : wayland;
}

InstanceRequest RequestFor(const QStringList& files) {
    const QByteArray token = ActivationTokenOfThisStart();
    if (files.isEmpty()) {
        return {InstanceRequestKind::Raise, {}, token};
    }
    QList<QByteArray> paths;
    for (const QString& file : files) {
        paths.append(EncodePathBytes(file));
    }
    return {InstanceRequestKind::Open, paths, token};
}

QString TooLargeText(qsizetype files, qsizetype bytes) {
    return QStringLiteral("%1 files make %2 bytes of names, more than the running "
                          "Tunelet takes at once (%3); none is handed over. Give fewer files at "
                          "a time, or a playlist of them")
        .arg(files)
        .arg(bytes)
        .arg(kMaxInstanceMessageBytes);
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

FileDescriptor BindListeningSocket(const QByteArray& path) {
    if (!FitsSocketAddress(path) || !ClearSocketPath(path)) {
        return {};
    }
    return ListenAtLocalSocket(path, kSocketMode, kListenBacklog);
}

} // namespace

std::optional<InstanceAddress> UserInstanceAddress() {
    const auto base = InstanceBase();
    if (!base || !FitsSocketAddress(*base + ".socket")) {
        return std::nullopt;
    }
    return InstanceAddress{*base + ".socket", *base + ".lock"};
}

InstanceClaim::InstanceClaim(InstanceAddress address, FileDescriptor lock)
    : address_(std::move(address)), lock_(std::move(lock)) {}

std::optional<InstanceClaim> InstanceClaim::tryTake(const InstanceAddress& address) {
    FileDescriptor fd(
        ::open(address.lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kSocketMode));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return std::nullopt;
    }
    return InstanceClaim(address, std::move(fd));
}

HandOver TryHandOver(const QStringList& files, const std::optional<InstanceAddress>& address) {
    const InstanceRequest request = RequestFor(files);
    if (!address) {
        return {};
    }
    const QByteArray message = EncodeInstanceRequest(request);
    if (message.size() > kMaxInstanceMessageBytes) {
        if (auto claim = InstanceClaim::tryTake(*address)) {
            return {false, std::move(claim), {}};
        }
        return {false, std::nullopt, TooLargeText(files.size(), message.size())};
    }
    WaitNote note;
    int drops = 0;
    for (;;) {
        DeliveryResult result = Deliver(*address, message, note);
        switch (result.delivery) {
        case Delivery::Delivered:
            return {true, std::nullopt, {}};
        case Delivery::HolderGone:
            return {false, std::move(result.claim), {}};
        case Delivery::Refused:
            return {};
        case Delivery::Dropped:
            ++drops;
            break;
        case Delivery::NoListener:
            drops = 0;
            break;
        }
        if (auto claim = InstanceClaim::tryTake(*address)) {
            return {false, std::move(claim), {}};
        }
        if (drops == kRefusingDrops) {
            SayOnStandardError("the running Tunelet dropped this start's request; this one runs on "
                               "its own");
            return {};
        }
        // The lock's holder is a Tunelet still starting, or one that just ended.
        note.sayOnceWaitedLong();
        std::this_thread::sleep_for(kRetryInterval);
    }
}

HandOver TryHandOver(const QStringList& files) {
    const auto address = UserInstanceAddress();
    if (!address) {
        SayOnStandardError("no private folder for the link between this user's Tunelets "
                           "($XDG_RUNTIME_DIR, ~/.cache/tunelet): this one runs on its own");
    }
    return TryHandOver(files, address);
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int PeerLimitUnder(long long descriptors) {
    const long long spare = (descriptors - kReservedDescriptors) / 2;
    return static_cast<int>(std::clamp<long long>(spare, 1, kMaxInstancePeers));
}

namespace {

int PeerLimitNow() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMaxInstancePeers;
    }
    return PeerLimitUnder(static_cast<long long>(limit.rlim_cur));
}

} // namespace

InstanceServer::InstanceServer(InstanceClaim claim, QObject* parent)
    : QObject(parent), claim_(std::move(claim)) {}

InstanceServer::~InstanceServer() {
    if (listeningFd_.valid()) {
        delete acceptor_;
        listeningFd_.reset();
        ::unlink(claim_.address().socket.constData());
    }
}

bool InstanceServer::listen() {
    listeningFd_ = BindListeningSocket(claim_.address().socket);
    if (!listeningFd_.valid()) {
        return false;
    }
    acceptor_ = new QSocketNotifier(listeningFd_.get(), QSocketNotifier::Read, this);
    connect(acceptor_, &QSocketNotifier::activated, this, &InstanceServer::acceptPeers);
    return true;
}

void InstanceServer::acceptPeers() {
    // Read each time: the limit may have changed since (prlimit).
    while (peers_ < PeerLimitNow()) {
        FileDescriptor fd = AcceptLocalPeer(listeningFd_.get());
        if (fd.valid()) {
            adopt(std::move(fd));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        } else if (errno != EINTR && errno != ECONNABORTED) {
            // Out of descriptors (EMFILE, ENFILE, ENOBUFS): the socket stays, and so do the
            // peers in its queue.
            pauseAccepting();
            return;
        }
    }
    acceptor_->setEnabled(false);
}

void InstanceServer::adopt(FileDescriptor fd) {
    if (!PeerIsThisUser(fd.get())) {
        return;
    }
    auto* peer = new LocalPeer(std::move(fd), kMaxInstanceMessageBytes, this);
    ++peers_;
    connect(peer, &QObject::destroyed, this, &InstanceServer::peerLeft);
    connect(peer, &LocalPeer::bytesArrived, this, [this, peer] { readRequest(peer); });
    // What came in while the loop was busy elsewhere (a load) is read before the peer is
    // judged silent.
    QTimer::singleShot(kPeerTimeout, peer, [peer] {
        peer->readPending();
        peer->close();
    });
}

void InstanceServer::peerLeft() {
    --peers_;
    if (!pausedForDescriptors_) {
        acceptor_->setEnabled(true);
    }
}

void InstanceServer::pauseAccepting() {
    acceptor_->setEnabled(false);
    pausedForDescriptors_ = true;
    QTimer::singleShot(kDescriptorsRetry, this, [this] {
        pausedForDescriptors_ = false;
        acceptor_->setEnabled(true);
    });
}

void InstanceServer::readRequest(LocalPeer* peer) {
    if (peer->overfull()) {
        peer->close();
        return;
    }
    const DecodedRequest decoded = DecodeInstanceRequest(peer->received());
    if (decoded.status == DecodeStatus::Incomplete) {
        return;
    }
    if (decoded.status == DecodeStatus::Malformed) {
        peer->close();
        return;
    }
    peer->answerAndClose(kInstanceAccepted);
    // Not from inside the socket's own signal: what the request starts (a load, a box) may run
    // the event loop, which can delete the finished peer under that signal.
    QMetaObject::invokeMethod(
        this,
        [this, request = decoded.request] {
            if (request.kind == InstanceRequestKind::Open) {
                QStringList files;
                for (const QByteArray& path : request.paths) {
                    files.append(DecodePathBytes(path));
                }
                Q_EMIT filesReceived(files, request.activationToken);
            } else {
                Q_EMIT raiseRequested(request.activationToken);
            }
        },
        Qt::QueuedConnection);
}

} // namespace tunelet
