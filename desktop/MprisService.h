#pragma once

// The player on the session bus under the MPRIS 2 interfaces, for media keys, the desktop's
// media widgets and playerctl. Without a session bus nothing is registered and the player
// runs as before.

#include "desktop/MprisPlayerPort.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tunelet {

inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.tunelet";
inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kMprisRootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char kMprisPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

class MprisService final : public QObject {
    Q_OBJECT

public:
    explicit MprisService(MprisPlayerPort& player, QObject* parent = nullptr);
    ~MprisService() override;

    // Takes the well-known name (or, while another process holds it, one with this process's
    // id); false when there is no bus or the object can't be registered.
    [[nodiscard]] bool registerOn(const QDBusConnection& connection);
    [[nodiscard]] bool registerOnSessionBus();
    const QString& serviceName() const { return serviceName_; }

    // To be called after every change of the player's state: sends PropertiesChanged for
    // what differs from what the bus was last told.
    void playerChanged();

    MprisPlayerPort& player() const { return player_; }
    // The Player interface's properties that announce their changes, as the bus sees them.
    [[nodiscard]] QVariantMap announcedProperties() const;
    [[nodiscard]] QVariantMap metadata() const;
    [[nodiscard]] QString trackId() const;

private:
    MprisPlayerPort& player_;
    std::optional<QDBusConnection> connection_;
    QString serviceName_;
    QVariantMap announced_;
    // The track the desktop was last told of, and its number.
    mutable QString lastTrackPath_;
    mutable quint64 trackNumber_ = 0;
};

// The file URI of a path, every byte of it kept (core/PathBytes); and back, for local
// file URIs only (nothing otherwise).
[[nodiscard]] QString FileUri(const QString& path);
[[nodiscard]] std::optional<QString> LocalPathOfUri(const QString& uri);

} // namespace tunelet
