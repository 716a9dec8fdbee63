#pragma once

// The player's state, without a window: the track list and the current entry, the options,
// the playback, the interface language, and whether a load or a modal window is running. The
// windows forward the user's commands here and render what the signals say.

#include "core/LangUnit.h"
#include "core/MessageBoxes.h"
#include "playback/MidiPlayback.h"
#include "player/TransportLooks.h"
#include "playlist/PlaylistModel.h"
#include "playlist/TrackAdvance.h"
#include "settings/Config.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>

namespace tunelet {

struct SessionOptions {
    bool autoRepeat = true;
    bool autoPlay = false;
    std::int32_t languageNumber = kLangRussian;
    // The engine was created with these; the session keeps them for the close.
    SoundConfig sound;
};

class PlayerSession;

// Keeps the session busy for its lifetime: around a load and every modal window.
class [[nodiscard]] BusyScope {
public:
    explicit BusyScope(PlayerSession& session);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    PlayerSession& session_;
};

class PlayerSession final : public QObject {
    Q_OBJECT

public:
    // `engine` and `presenter` must outlive the session.
    PlayerSession(IEngineFactory& engine, MessageBoxPresenter& presenter,
                  const SessionOptions& options);

    // Creates the engine's objects; a failure shows the fatal box.
    void startEngine();

    const InterfaceTexts& texts() const { return texts_; }
    MessageBoxes& messages() { return messages_; }
    const MidiPlayback& playback() const { return playback_; }
    PlaybackState state() const { return playback_.state(); }

    const PlaylistModel& playlist() const { return playlist_; }
    // -1 exactly while the list is empty.
    std::int32_t currentIndex() const { return current_; }
    // The last file a load found on disk.
    const QString& currentFile() const { return currentFile_; }
    // The current file's short name and its place in the list: "song.mid [0]".
    QString trackLabel() const;

    bool autoRepeat() const { return autoRepeat_; }
    void setAutoRepeat(bool on) { autoRepeat_ = on; }
    bool autoPlay() const { return autoPlay_; }
    void setAutoPlay(bool on) { autoPlay_ = on; }

    // The volume with the SoundFont setting as it was read.
    const SoundConfig& sound() const { return sound_; }
    // Turns the volume up (positive) or down by that many steps, within the engine's limits.
    void stepVolume(int steps);

    // The tray's events are ignored while busy.
    bool busy() const { return busy_; }
    BusyScope holdBusy() { return BusyScope(*this); }
    // Whether the end-of-track step runs every second.
    bool watchingEndOfTrack() const { return endOfTrackTimer_.isActive(); }

    // The one file the command line names goes in right after the current entry (the list is
    // empty at start-up, unless a later start was quicker) and plays at once.
    void openCommandLineTrack(const QString& path);
    // The chosen file goes in right after the current entry and is loaded; false when it was
    // not found.
    bool openTrack(const QString& path);
    // A file from outside (a later start, the desktop's media controls) goes in right after the
    // current entry and plays at once; while the session is busy it waits until it is free.
    void playHandedOverTrack(const QString& path);
    // Loads and plays the neighbouring entry the way the end of a track does, wrapping with
    // auto-repeat and passing over missing files; nothing happens where there is none.
    void playNeighbour(TrackStep step);
    // Whether the list has a neighbour that way, missing files or not.
    bool hasNeighbour(TrackStep step) const;
    // Dropped files go in right after the current entry; the first of them plays at once.
    void openDroppedTracks(const QStringList& paths);
    // A dropped playlist's entries become the list; the first of them plays at once.
    void openDroppedPlaylist(const QStringList& paths);
    // Loads the current entry.
    void loadCurrent();
    // The playlist editor's result: the new list and the row selected in it (-1 for none).
    void replacePlaylist(const QStringList& paths, int selectedRow);

    void play();
    void stop();
    void pause();
    void switchLanguage();

    // Reports the status, the elapsed time and the gauges' level.
    void statusTick();
    // Once a track has ended: rewinds it, then loads and plays the next entry, if any.
    void endOfTrackStep();

Q_SIGNALS:
    // With `gaugesEmptied` the whole face is drawn anew with empty gauges, else the buttons.
    void lookChanged(TransportLook look, bool gaugesEmptied);
    void loadingChanged(bool loading);
    void trackChanged(const QString& label);
    void progressChanged(int percent);
    void statusChanged(const QString& statusLine, const QString& elapsed);
    void languageChanged();

private:
    friend class BusyScope;

    bool loadTrack(const QString& path);
    // Loads that entry and plays it, whatever played before.
    void playEntry(std::int32_t index);
    void leaveBusy();
    void playWaitingTracks();

    InterfaceTexts texts_;
    MessageBoxes messages_;
    MidiPlayback playback_;
    PlaylistModel playlist_;
    std::int32_t current_ = -1;
    QString currentFile_ = QStringLiteral("\r");
    bool autoRepeat_;
    bool autoPlay_;
    SoundConfig sound_;
    bool busy_ = false;
    QStringList waitingTracks_;
    QTimer endOfTrackTimer_;
};

} // namespace tunelet
