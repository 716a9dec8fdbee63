/*
 * Sorts files handed over from outside into two ways through the session. Without a playlist they
 * are inserted after the current entry; with one, the entries drawn from the files replace the
 * list. A replacement is put off while the session is busy, whereas plain files need no wait here,
 * as openOutsideTracks() queues them itself.
 */
#include "player/OutsideFiles.h"

#include "player/PlayerSession.h"
#include "playlist/DroppedFiles.h"
#include "playlist/PlaylistFile.h"

#include <QTimer>
#include <algorithm>

namespace tunelet {

void OpenDroppedFiles(PlayerSession& session, const QStringList& files) {
    AdmittedPaths entries;
    if (!RunShowingPlaylistFileError(session.messages(),
                                     [&] { entries = DroppedEntries(files); })) {
        return;
    }
    session.messages().warnOfRefused(entries.refused);
    if (!std::ranges::any_of(files, IsPlaylistPath)) {
        // A playlist that yields no entries leaves the list alone: replacePlaylist() with no paths
        // would cut it down to the current file.
        session.insertTracks(entries.paths, PlayRule::Play);
    } else if (!entries.paths.isEmpty()) {
        session.replacePlaylist(entries.paths, 0, PlayRule::Play);
    }
}

void OpenOutsideFiles(PlayerSession& session, const QStringList& files) {
    if (!std::ranges::any_of(files, IsPlaylistPath)) {
        session.openOutsideTracks(files);
        return;
    }
    if (!session.busy()) {
        OpenDroppedFiles(session, files);
        return;
    }
    // Busy ends in the middle of a command that goes on after it: the files come after that.
    QObject::connect(
        &session, &PlayerSession::busyChanged, &session,
        [&session, files] {
            QTimer::singleShot(0, &session,
                               [&session, files] { OpenOutsideFiles(session, files); });
        },
        Qt::SingleShotConnection);
}

} // namespace tunelet
