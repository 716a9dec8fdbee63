#include "player/DesktopLinks.h"

#include "player/PlayerSession.h"
#include "player/ProgramWindows.h"

namespace tunelet {

DesktopLinks::DesktopLinks(const ProgramWindows& windows, std::optional<InstanceClaim> claim,
                           const QDBusConnection& bus)
    : port_(windows.session(), windows.mainWindow()), mpris_(port_) {
    if (claim) {
        listen(std::move(*claim));
    }
    // The status tick also carries what changes without a signal of its own (the options).
    PlayerSession* session = &windows.session();
    MprisService* mpris = &mpris_;
    QObject::connect(session, &PlayerSession::lookChanged, mpris, &MprisService::playerChanged);
    QObject::connect(session, &PlayerSession::trackChanged, mpris, &MprisService::playerChanged);
    QObject::connect(session, &PlayerSession::statusChanged, mpris, &MprisService::playerChanged);
    QObject::connect(session, &PlayerSession::seeked, mpris, &MprisService::positionJumped);
    if (bus.isConnected() && !mpris_.registerOn(bus)) {
        qWarning("Tunelet: the media controls could not be registered on the session bus");
    }
}

DesktopLinks::~DesktopLinks() = default;

void DesktopLinks::listen(InstanceClaim claim) {
    instanceServer_ = std::make_unique<InstanceServer>(std::move(claim));
    if (!instanceServer_->listen()) {
        qWarning("Tunelet: later starts can not hand their files to this one");
        instanceServer_.reset();
        return;
    }
    PlayerMprisPort* port = &port_;
    QObject::connect(instanceServer_.get(), &InstanceServer::fileReceived, &mpris_,
                     [port](const QString& path) {
                         port->openFile(path);
                         port->raise();
                     });
    QObject::connect(instanceServer_.get(), &InstanceServer::raiseRequested, &mpris_,
                     [port] { port->raise(); });
}

} // namespace tunelet
