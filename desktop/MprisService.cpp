/*
 * Shows the player on the session bus through two adaptors, one for each MPRIS interface, which
 * turn D-Bus calls and property reads into calls on the player port. The service owns them, holds
 * the bus name, and remembers the properties last announced so that only differences are sent.
 * Commands are queued until the call has been answered, while volume and seeks reach the player
 * directly. The player's side has to report back through playerChanged() and positionJumped(), or
 * the desktop's view goes stale.
 */
#include "desktop/MprisService.h"

#include "desktop/MprisAdaptors.h"
#include "files/OutsidePath.h"
#include "files/PathBytes.h"
#include "program/ProgramIdentity.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <limits>

namespace tunelet {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
constexpr char kPathSafeBytes[] = "/";

// A caller may send any offset; the sum stops at the ends of the range instead of wrapping.
qlonglong SaturatingSum(qlonglong a, qlonglong b) {
    qlonglong sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum can only overflow when both numbers have the same sign, so the sign of b tells
        // which end was passed: the largest value plus 1 stays the largest.
        return b > 0 ? std::numeric_limits<qlonglong>::max()
                     : std::numeric_limits<qlonglong>::min();
    }
    return sum;
}

QString PlaybackStatusName(MprisPlayback playback) {
    switch (playback) {
    case MprisPlayback::Playing:
        return QStringLiteral("Playing");
    case MprisPlayback::Paused:
        return QStringLiteral("Paused");
    case MprisPlayback::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap AnnouncedProperties(const MprisPlayerState& state, const QVariantMap& metadata) {
    // Without a track, play, pause and seek are shown as unavailable, whatever the player says of
    // seeking.
    const bool loaded = !state.trackPath.isEmpty();
    return {
        {QStringLiteral("PlaybackStatus"), PlaybackStatusName(state.playback)},
        {QStringLiteral("Metadata"), metadata},
        {QStringLiteral("CanGoNext"), state.canGoNext},
        {QStringLiteral("CanGoPrevious"), state.canGoPrevious},
        {QStringLiteral("CanPlay"), loaded},
        {QStringLiteral("CanPause"), loaded},
        {QStringLiteral("CanSeek"), loaded && state.canSeek},
        {QStringLiteral("Volume"), state.volume},
    };
}

// Looks only at the keys in `now`. That is enough because both maps come from
// AnnouncedProperties(), which fills in the same keys each time. Metadata is compared as one
// value, so a new title sends the whole map again.
QVariantMap ChangedBetween(const QVariantMap& before, const QVariantMap& now) {
    QVariantMap changed;
    for (auto property = now.cbegin(); property != now.cend(); ++property) {
        if (before.value(property.key()) != property.value()) {
            changed.insert(property.key(), property.value());
        }
    }
    return changed;
}

} // namespace

QString FileUri(const QString& path) {
    return QStringLiteral("file://") +
           QString::fromLatin1(EncodePathBytes(path).toPercentEncoding(kPathSafeBytes));
}

std::optional<QString> LocalPathOfUri(const QString& uri) {
    const auto path = LocalPathOfFileUrl(uri.toUtf8());
    if (!path) {
        return std::nullopt;
    }
    return DecodePathBytes(*path);
}

MprisService::MprisService(MprisPlayerPort& player, QObject* parent)
    : QObject(parent), player_(player) {
    // Qt finds adaptors among the exported object's children, so both must exist before
    // registerOn() registers it. Being children, they are also deleted with it.
    new MprisRootAdaptor(*this);
    playerAdaptor_ = new MprisPlayerAdaptor(*this);
}

MprisService::~MprisService() {
    // Set only after both the object and a name were registered, so there is something to take
    // back.
    if (connection_) {
        connection_->unregisterService(serviceName_);
        connection_->unregisterObject(QLatin1String(kMprisObjectPath));
    }
}

bool MprisService::registerOn(const QDBusConnection& connection) {
    QDBusConnection bus = connection;
    // The object goes up before the name: a client that sees the name appear may call at once and
    // must find the object there.
    if (!bus.isConnected() || !bus.registerObject(QLatin1String(kMprisObjectPath), this,
                                                  QDBusConnection::ExportAdaptors)) {
        return false;
    }
    // A second Tunelet (one that could not reach the first) still gets its media keys.
    const QString preferred = QLatin1String(kMprisServiceName);
    const QString ownName = preferred + QStringLiteral(".instance") +
                            QString::number(QCoreApplication::applicationPid());
    // The plain name is tried first. If it is taken, process 4321 asks for
    // "org.mpris.MediaPlayer2.tunelet.instance4321".
    for (const QString& name : {preferred, ownName}) {
        if (bus.registerService(name)) {
            serviceName_ = name;
            connection_ = bus;
            // The starting point for playerChanged(), which from here on sends only what differs
            // from this.
            announced_ = announcedProperties();
            return true;
        }
    }
    // Without a name the object would stay on the connection although registration is reported as
    // failed.
    bus.unregisterObject(QLatin1String(kMprisObjectPath));
    return false;
}

void MprisService::playerChanged() {
    if (!connection_) {
        return;
    }
    QVariantMap now = announcedProperties();
    const QVariantMap changed = ChangedBetween(announced_, now);
    announced_ = std::move(now);
    if (changed.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kMprisObjectPath), kPropertiesInterface, QStringLiteral("PropertiesChanged"));
    // The last argument lists properties that changed without their value being sent; it is empty
    // as the values are all here.
    signal << QLatin1String(kMprisPlayerInterface) << changed << QStringList();
    connection_->send(signal);
}

void MprisService::positionJumped() {
    // The position is not among the announced properties, so playerChanged() never tells of a
    // jump. The adaptor relays this signal to the bus.
    Q_EMIT playerAdaptor_->Seeked(player_.positionUs());
}

QVariantMap MprisService::announcedProperties() const {
    return AnnouncedProperties(player_.state(), metadata());
}

// Hands out a number when it is first asked about a path other than the last one: files A, B and A
// again get 1, 2 and 3. Unloading leaves the last path in place, so loading the same file again
// straight after keeps its number. Property reads come through here too, hence the mutable fields.
QString MprisService::trackId() const {
    const QString path = player_.state().trackPath;
    if (path.isEmpty()) {
        return kNoTrack;
    }
    // A new number for each track loaded, so the desktop can tell one track from the next.
    if (path != lastTrackPath_) {
        lastTrackPath_ = path;
        ++trackNumber_;
    }
    return QStringLiteral("/org/tunelet/track/%1").arg(trackNumber_);
}

void MprisService::afterReply(std::function<void(MprisPlayerPort&)> command) {
    // A zero timer fires only once control is back in the event loop, after the D-Bus method has
    // returned. With `this` as its context, the command is dropped if the service is destroyed
    // first.
    QTimer::singleShot(0, this, [this, command = std::move(command)] { command(player_); });
}

void MprisService::refuseCall(const QString& reason) {
    // Qt keeps the context of an adaptor's call in the adaptor's parent, which is why the refusal
    // is sent from here. Outside a D-Bus call there is nobody to answer. Sending the error also
    // holds back the normal reply, so the method can simply return.
    if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, reason);
    }
}

QVariantMap MprisService::metadata() const {
    const MprisPlayerState state = player_.state();
    if (state.trackPath.isEmpty()) {
        return {};
    }
    // The types matter on the bus: the track id must go out as an object path rather than a
    // string, and the length as a 64-bit integer.
    QVariantMap metadata = {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId()))},
        {QStringLiteral("mpris:length"), qlonglong(state.trackLengthUs)},
        {QStringLiteral("xesam:url"), FileUri(state.trackPath)},
        {QStringLiteral("xesam:title"), state.trackTitle},
    };
    // Fields the song lacks are left out rather than sent empty. Comment and artist are lists in
    // MPRIS, even with one entry, while the lyrics are a single string.
    if (!state.trackComment.isEmpty()) {
        metadata.insert(QStringLiteral("xesam:comment"), QStringList{state.trackComment});
    }
    if (!state.trackArtist.isEmpty()) {
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{state.trackArtist});
    }
    if (!state.trackLyrics.isEmpty()) {
        metadata.insert(QStringLiteral("xesam:asText"), state.trackLyrics);
    }
    return metadata;
}

MprisRootAdaptor::MprisRootAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {}

QString MprisRootAdaptor::identity() const {
    return QLatin1String(kProgramName);
}

QString MprisRootAdaptor::desktopEntry() const {
    return QLatin1String(kDesktopId);
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    // Agrees with OpenUri(), which refuses whatever isn't a local file URI.
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return {QStringLiteral("audio/midi"), QStringLiteral("audio/x-midi"),
            QStringLiteral("audio/sp-midi"), QStringLiteral("audio/x-rmi")};
}

void MprisRootAdaptor::Raise() {
    service_.afterReply([](MprisPlayerPort& player) { player.raise(); });
}

void MprisRootAdaptor::Quit() {
    // Also because the player's end may stop the event loop at once.
    service_.afterReply([](MprisPlayerPort& player) { player.quit(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {
    // Passes Seeked, emitted on this adaptor, on to the bus.
    setAutoRelaySignals(true);
}

// Takes the value from the same map that the change signal is built from, so a property read and
// an announcement follow the same rules. A misspelt name would give an empty variant, which the
// getters turn into false, 0 or an empty text.
QVariant MprisPlayerAdaptor::announced(const char* name) const {
    return service_.announcedProperties().value(QLatin1String(name));
}

QString MprisPlayerAdaptor::playbackStatus() const {
    return announced("PlaybackStatus").toString();
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return service_.metadata();
}

qlonglong MprisPlayerAdaptor::position() const {
    // Asked of the player at each read. In the announced map, a moving position would make nearly
    // every playerChanged() send a signal.
    return service_.player().positionUs();
}

double MprisPlayerAdaptor::volume() const {
    return announced("Volume").toDouble();
}

// The change is announced as the player reports it, held within its range; a NaN, which has
// no place in it, changes nothing.
void MprisPlayerAdaptor::setVolume(double volume) {
    if (!std::isnan(volume)) {
        service_.player().setVolume(volume);
    }
}

bool MprisPlayerAdaptor::canGoNext() const {
    return announced("CanGoNext").toBool();
}

bool MprisPlayerAdaptor::canGoPrevious() const {
    return announced("CanGoPrevious").toBool();
}

bool MprisPlayerAdaptor::canPlay() const {
    return announced("CanPlay").toBool();
}

bool MprisPlayerAdaptor::canPause() const {
    return announced("CanPause").toBool();
}

bool MprisPlayerAdaptor::canSeek() const {
    return announced("CanSeek").toBool();
}

void MprisPlayerAdaptor::Play() {
    service_.afterReply([](MprisPlayerPort& player) { player.play(); });
}

void MprisPlayerAdaptor::Pause() {
    service_.afterReply([](MprisPlayerPort& player) { player.pause(); });
}

void MprisPlayerAdaptor::PlayPause() {
    service_.afterReply([](MprisPlayerPort& player) { player.playPause(); });
}

void MprisPlayerAdaptor::Stop() {
    service_.afterReply([](MprisPlayerPort& player) { player.stop(); });
}

void MprisPlayerAdaptor::Next() {
    service_.afterReply([](MprisPlayerPort& player) { player.next(); });
}

void MprisPlayerAdaptor::Previous() {
    service_.afterReply([](MprisPlayerPort& player) { player.previous(); });
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri) {
    // Both checks run before the reply, while the caller can still be told of an error; only the
    // opening itself waits.
    const auto path = LocalPathOfUri(Uri);
    if (!path) {
        service_.refuseCall(QStringLiteral("Not a local file URI: ") + Uri);
        return;
    }
    if (const QString reason = PathRefusalReason(*path); !reason.isEmpty()) {
        service_.refuseCall(reason + QStringLiteral(" ") + Uri);
        return;
    }
    // The path is copied into the command, as the local one is gone by the time it runs.
    service_.afterReply([path = *path](MprisPlayerPort& player) { player.openFile(path); });
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    if (!canSeek()) {
        return;
    }
    // At 10 s, an offset of -15 s lands on 0 rather than before the start.
    const qlonglong target = std::max<qlonglong>(SaturatingSum(position(), Offset), 0);
    // Past the end means the next track, while the end itself is still a seek: at 170 s of 180 s,
    // +10 s seeks to 180 s and +11 s goes on to the next.
    if (target > service_.player().state().trackLengthUs) {
        Next();
        return;
    }
    seekTo(target);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    // The id guards against a caller that still shows an earlier track, whose position would make
    // no sense in this one. Unlike in Seek(), a position out of range is ignored, not moved to the
    // nearest end or taken as a skip.
    if (!canSeek() || TrackId.path() != service_.trackId() || Position < 0 ||
        Position > service_.player().state().trackLengthUs) {
        return;
    }
    seekTo(Position);
}

// The player's seek announces itself (MprisService::positionJumped).
void MprisPlayerAdaptor::seekTo(qlonglong positionUs) {
    // Relies on both callers having checked canSeek() and kept the position between 0 and the
    // track's length, as the port demands.
    service_.player().setPosition(positionUs);
}

} // namespace tunelet
