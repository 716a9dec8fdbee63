/*
 * Connects the running session to the desktop in both directions. Changes in the session and its
 * playlist go out as signals to the media controls service, while requests from later starts come
 * in through the instance server and end in the session and the port. Failing to listen or to
 * register is reported on standard error and leaves the rest working.
 */
#include "player/DesktopLinks.h"

#include "player/OutsideFiles.h"
#include "player/PlayerSession.h"
#include "player/ProgramWindows.h"
#include "program/StandardError.h"

namespace tunelet {

DesktopLinks::DesktopLinks(const ProgramWindows& windows, std::optional<InstanceClaim> claim,
                           const QDBusConnection& bus)
    : port_(windows.session(), windows.mainWindow()), mpris_(port_) {
    if (claim) {
        listen(std::move(*claim), windows.session());
    }
    // What the bus is told: the state, the track, the volume, and the neighbours, which the
    // options and the list decide.
    PlayerSession* session = &windows.session();
    const PlaylistModel* list = &session->playlist();
    MprisService* mpris = &mpris_;
    QObject::connect(session, &PlayerSession::stateChanged, mpris, &MprisService::playerChanged);
    QObject::connect(session, &PlayerSession::trackChanged, mpris, &MprisService::playerChanged);
    QObject::connect(session, &PlayerSession::optionsChanged, mpris, &MprisService::playerChanged);
    QObject::connect(session, &PlayerSession::volumeChanged, mpris, &MprisService::playerChanged);
    QObject::connect(list, &PlaylistModel::rowsInserted, mpris, &MprisService::playerChanged);
    QObject::connect(list, &PlaylistModel::rowsRemoved, mpris, &MprisService::playerChanged);
    QObject::connect(list, &PlaylistModel::modelReset, mpris, &MprisService::playerChanged);
    // A seek has a slot of its own, apart from the general playerChanged that the connections
    // above share.
    QObject::connect(session, &PlayerSession::seeked, mpris, &MprisService::positionJumped);
    // Without a connected bus nothing is tried and nothing is said; only a refused registration is
    // reported.
    if (bus.isConnected() && !mpris_.registerOn(bus)) {
        SayOnStandardError("the media controls could not be registered on the session bus");
    }
}

DesktopLinks::~DesktopLinks() = default;

void DesktopLinks::listen(InstanceClaim claim, PlayerSession& session) {
    instanceServer_ = std::make_unique<InstanceServer>(std::move(claim));
    if (!instanceServer_->listen()) {
        SayOnStandardError("later starts can not hand their files to this one");
        // Dropped so that instanceServer() returns null, which tells callers that this process is
        // not listening.
        instanceServer_.reset();
        return;
    }
    PlayerMprisPort* port = &port_;
    // mpris_ is the context object, so the connection ends when it is destroyed. port_ is declared
    // before it and therefore outlives it, which keeps the captured pointer valid; the session
    // lives as long as the windows.
    QObject::connect(instanceServer_.get(), &InstanceServer::filesReceived, &mpris_,
                     [port, &session](const QStringList& paths, const QByteArray& token) {
                         OpenOutsideFiles(session, paths);
                         port->raiseWith(token);
                     });
    QObject::connect(instanceServer_.get(), &InstanceServer::raiseRequested, &mpris_,
                     [port](const QByteArray& token) { port->raiseWith(token); });
}

} // namespace tunelet
