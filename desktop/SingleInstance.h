#pragma once

// One Tunelet per user. A starting Tunelet first offers its request to the running one over a
// local socket only this user can reach; when none runs it claims the place and, once its
// windows exist, listens there itself. The socket lives in $XDG_RUNTIME_DIR when that is a
// private folder of the user's own, else in the private folder "tunelet" of the user's cache
// folder ($XDG_CACHE_HOME, or ~/.cache); its name holds the user id, and there the machine's
// name too. A lock beside it tells a live Tunelet, which holds it, from a socket a killed one
// left behind, and keeps two Tunelets started at once from both taking the place.

#include "files/FileDescriptor.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class QSocketNotifier;

namespace tunelet {

class LocalPeer;

// The socket's and the lock's paths, as bytes.
struct InstanceAddress {
    QByteArray socket;
    QByteArray lock;
};

// Where this user's Tunelet listens; the folder is made or checked here. Nothing when no
// safe folder can be had, or its path is too long for a socket's.
[[nodiscard]] std::optional<InstanceAddress> UserInstanceAddress();

// The lock of the user's place, held by the Tunelet that is to listen there; move-only.
class InstanceClaim {
public:
    InstanceClaim(InstanceClaim&& other) noexcept = default;
    InstanceClaim& operator=(InstanceClaim&& other) = delete;
    InstanceClaim(const InstanceClaim&) = delete;

    // The claim, or nothing while another Tunelet holds it or the lock can't be made.
    [[nodiscard]] static std::optional<InstanceClaim> tryTake(const InstanceAddress& address);

    const InstanceAddress& address() const { return address_; }

private:
    InstanceClaim(InstanceAddress address, FileDescriptor lock);

    InstanceAddress address_;
    FileDescriptor lock_;
};

struct HandOver {
    // The running Tunelet took the request: this process ends with status 0.
    bool delivered = false;
    // No Tunelet runs: this process is the user's one and listens with this claim. Empty
    // when the place can't be had at all, or the running Tunelet refused the request; then
    // this process runs on its own.
    std::optional<InstanceClaim> claim;
    // Set when the running Tunelet can't be given the request (too many files for one
    // message): why, for standard error. This process then ends without running beside it.
    QString refusal;
};

// The status of a start that could hand nothing over (HandOver::refusal).
inline constexpr int kHandOverRefusedStatus = 1;

// How long a start waits for the running Tunelet before it says on standard error that it
// waits on.
inline constexpr std::chrono::milliseconds kHandOverPatience{2000};

// `files` are the command line's files, absolute: all are handed over to be played, in their
// order; none asks the running Tunelet to show itself. A Tunelet that holds the place but does
// not listen yet, or does not answer, is waited for until it answers or ends; a start never
// runs beside a Tunelet that has not refused it.
[[nodiscard]] HandOver TryHandOver(const QStringList& files,
                                   const std::optional<InstanceAddress>& address);
[[nodiscard]] HandOver TryHandOver(const QStringList& files);

// The most peers the running Tunelet holds at once; later ones wait in the socket's queue.
inline constexpr int kMaxInstancePeers = 32;
// Descriptors the peers never take: GLib's and Qt's wake-ups and threads, a file being
// loaded, the sound server's connection.
inline constexpr int kReservedDescriptors = 64;

// Raises the soft limit of open descriptors to the hard one, as many desktop programs do, so a
// crowd of later starts can't leave GLib and Qt without one.
void RaiseDescriptorLimit();
// How many peers may be held at once under a limit of `descriptors`: never more than
// kMaxInstancePeers, never into the reserve, and always one.
[[nodiscard]] int PeerLimitUnder(long long descriptors);

// The running Tunelet's side: takes one request per connection from this user's processes
// and drops a peer that sends anything malformed, too much, or nothing in time. It listens
// for as long as it lives: a moment without descriptors only delays the waiting peers.
class InstanceServer final : public QObject {
    Q_OBJECT

public:
    explicit InstanceServer(InstanceClaim claim, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Removes a socket a killed Tunelet left and listens; false when that fails.
    [[nodiscard]] bool listen();

Q_SIGNALS:
    // Absolute paths, in their order, whose bytes are those the starting process was given
    // (files/PathBytes). The token is what the desktop gave that start to raise a window with
    // (XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID), empty when none.
    void filesReceived(const QStringList& paths, const QByteArray& activationToken);
    void raiseRequested(const QByteArray& activationToken);

private:
    void acceptPeers();
    void adopt(FileDescriptor fd);
    void peerLeft();
    void pauseAccepting();
    void readRequest(LocalPeer* peer);

    InstanceClaim claim_;
    FileDescriptor listeningFd_;
    QSocketNotifier* acceptor_ = nullptr;
    int peers_ = 0;
    bool pausedForDescriptors_ = false;
};

} // namespace tunelet
