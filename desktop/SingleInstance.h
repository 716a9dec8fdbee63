#pragma once

// One Tunelet per user. A starting Tunelet first offers its request to the running one over a
// local socket only this user can reach; when none runs it claims the place and, once its
// windows exist, listens there itself. The socket lives in $XDG_RUNTIME_DIR when that is a
// private folder of the user's own, else in the private folder under the system's temporary
// folder; its name holds the user id. A lock beside it tells a live Tunelet, which holds it,
// from a socket a killed one left behind, and keeps two Tunelets started at once from both
// taking the place.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class QLocalSocket;

namespace tunelet {

// The socket's and the lock's paths, as bytes.
struct InstanceAddress {
    QByteArray socket;
    QByteArray lock;
};

// Where this user's Tunelet listens; the folder is made or checked here. Nothing when no
// safe folder can be had.
[[nodiscard]] std::optional<InstanceAddress> UserInstanceAddress();

// The lock of the user's place, held by the Tunelet that is to listen there; move-only.
class InstanceClaim {
public:
    InstanceClaim(InstanceClaim&& other) noexcept;
    InstanceClaim& operator=(InstanceClaim&& other) = delete;
    InstanceClaim(const InstanceClaim&) = delete;
    ~InstanceClaim();

    // The claim, or nothing while another Tunelet holds it or the lock can't be made.
    [[nodiscard]] static std::optional<InstanceClaim> tryTake(const InstanceAddress& address);

    const InstanceAddress& address() const { return address_; }

private:
    InstanceClaim(InstanceAddress address, int lockFd);

    InstanceAddress address_;
    int lockFd_;
};

struct HandOver {
    // The running Tunelet took the request: this process ends with status 0.
    bool delivered = false;
    // No Tunelet runs: this process is the user's one and listens with this claim. Empty
    // also when the place can't be had; then this process runs on its own.
    std::optional<InstanceClaim> claim;
};

inline constexpr std::chrono::milliseconds kHandOverPatience{5000};

// `files` are the command line's files: exactly one is handed over to be played (a relative
// name is made absolute here); none, or two or more, ask the running Tunelet to show itself.
// Waits up to `patience` for a Tunelet that holds the place but does not listen yet.
[[nodiscard]] HandOver TryHandOver(const QStringList& files,
                                   const std::optional<InstanceAddress>& address,
                                   std::chrono::milliseconds patience = kHandOverPatience);
[[nodiscard]] HandOver TryHandOver(const QStringList& files);

// The running Tunelet's side: takes one request per connection from this user's processes
// and drops a peer that sends anything malformed, too much, or nothing in time.
class InstanceServer final : public QObject {
    Q_OBJECT

public:
    explicit InstanceServer(InstanceClaim claim, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Removes a socket a killed Tunelet left and listens; false when that fails.
    [[nodiscard]] bool listen();

Q_SIGNALS:
    // An absolute path whose bytes are those the starting process was given (core/PathBytes).
    void fileReceived(const QString& path);
    void raiseRequested();

private:
    void acceptPeers();
    void readRequest(QLocalSocket* peer);

    InstanceClaim claim_;
    QLocalServer server_;
};

} // namespace tunelet
