#pragma once

// The running player's links to the desktop: the media controls on the session bus, and the
// socket through which later starts hand their files over. Either may be missing (no session
// bus; the user's place not had); the player then runs as it would without it.

#include "desktop/MprisService.h"
#include "desktop/SingleInstance.h"
#include "player/PlayerMprisPort.h"

#include <QDBusConnection>
#include <memory>
#include <optional>

namespace tunelet {

class PlayerSession;
class ProgramWindows;

class DesktopLinks {
public:
    // `claim`: the user's place, when the hand-over left it to this process. The windows must
    // outlive the links.
    DesktopLinks(const ProgramWindows& windows, std::optional<InstanceClaim> claim,
                 const QDBusConnection& bus);
    ~DesktopLinks();
    DesktopLinks(const DesktopLinks&) = delete;
    DesktopLinks& operator=(const DesktopLinks&) = delete;

    PlayerMprisPort& port() { return port_; }
    MprisService& mpris() { return mpris_; }
    // Null when this process does not listen for later starts.
    InstanceServer* instanceServer() const { return instanceServer_.get(); }

private:
    void listen(InstanceClaim claim, PlayerSession& session);

    PlayerMprisPort port_;
    MprisService mpris_;
    std::unique_ptr<InstanceServer> instanceServer_;
};

} // namespace tunelet
