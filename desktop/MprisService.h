#pragma once

// The player on the session bus under the MPRIS 2 interfaces, for media keys, the desktop's
// media widgets and playerctl. Without a session bus nothing is registered and the player
// runs as before.

#include "desktop/MprisPlayerPort.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace tunelet {

inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.tunelet";
inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kMprisRootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char kMprisPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

class MprisPlayerAdaptor;

// The methods answer at once and act after the reply: what they start may show a box, and a
// caller must not wait for the user.
class MprisService final : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    explicit MprisService(MprisPlayerPort& player, QObject* parent = nullptr);
    ~MprisService() override;

    // Takes the well-known name (or, while another process holds it, one with this process's
    // id); false when there is no bus or the object can't be registered.
    [[nodiscard]] bool registerOn(const QDBusConnection& connection);
    const QString& serviceName() const { return serviceName_; }

    // To be called after every change of the player's state: sends PropertiesChanged for
    // what differs from what the bus was last told.
    void playerChanged();
    // To be called after every seek, whoever asked for it: sends Seeked with the new place.
    void positionJumped();

    MprisPlayerPort& player() const { return player_; }
    // The Player interface's properties that announce their changes, as the bus sees them.
    [[nodiscard]] QVariantMap announcedProperties() const;
    [[nodiscard]] QVariantMap metadata() const;
    [[nodiscard]] QString trackId() const;

    // Runs the command on the player from the event loop, once the call has been answered.
    void afterReply(std::function<void(MprisPlayerPort&)> command);
    // Answers the call being served with an error of invalid arguments.
    void refuseCall(const QString& reason);

private:
    MprisPlayerPort& player_;
    MprisPlayerAdaptor* playerAdaptor_; // owned by this object, as Qt's adaptors are
    std::optional<QDBusConnection> connection_;
    QString serviceName_;
    QVariantMap announced_;
    // The track the desktop was last told of, and its number.
    mutable QString lastTrackPath_;
    mutable quint64 trackNumber_ = 0;
};

// The file URI of a path, every byte of it kept (files/PathBytes); and back, for local
// file URIs only (nothing otherwise).
[[nodiscard]] QString FileUri(const QString& path);
[[nodiscard]] std::optional<QString> LocalPathOfUri(const QString& uri);

} // namespace tunelet
