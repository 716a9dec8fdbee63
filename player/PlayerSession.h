#pragma once

// The player's state, without a window: the track list and the current entry, the options,
// the playback, the interface language, and whether a dialog of ours is open. The windows
// forward the user's commands here and follow what the signals say has changed. Every command
// sets the state, announces it and returns; the boxes it asks for come up after it, from the
// event loop, so no command runs inside another.

#include "playback/MidiPlayback.h"
#include "player/SoundFontChange.h"
#include "player/TrackList.h"
#include "playlist/PlaylistModel.h"
#include "playlist/TrackAdvance.h"
#include "settings/Config.h"
#include "texts/InterfaceTexts.h"
#include "texts/MessageBoxes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>

namespace tunelet {

struct SessionOptions {
    bool autoRepeat = true;
    bool autoPlay = false;
    std::int32_t languageNumber = kLangRussian;
    // The engine was created with these; the session keeps them for the close.
    SoundConfig sound;
};

class PlayerSession;

// Keeps the session busy for its lifetime: while a dialog of ours is open. Scopes nest; the
// session is free again when the outermost one ends.
class [[nodiscard]] BusyScope {
public:
    explicit BusyScope(PlayerSession& session);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    PlayerSession& session_;
};

// What becomes of the first of the files put into the list once it is loaded.
enum class PlayRule { Load, Play };

class PlayerSession final : public QObject {
    Q_OBJECT

public:
    // `engine` and `presenter` must outlive the session. It is busy until start() has run.
    PlayerSession(PlaybackEngine& engine, MessageBoxPresenter& presenter,
                  const SessionOptions& options);
    // Never waits for a SoundFont that is being read.
    ~PlayerSession() override;

    // Creates the engine's objects and plays the files to play (the command line's), the first
    // of them at once. A failure announces engineFailed() and shows
    // the fatal box instead.
    void start(const QStringList& filesToPlay);

    const InterfaceTexts& texts() const { return texts_; }
    MessageBoxes& messages() { return messages_; }
    const MidiPlayback& playback() const { return playback_; }
    PlaybackState state() const { return playback_.state(); }

    const PlaylistModel& playlist() const { return tracks_.entries(); }
    // -1 exactly while the list is empty.
    std::int32_t currentIndex() const { return tracks_.current(); }
    // The last file a load found on disk; none before the first.
    const std::optional<QString>& currentFile() const { return currentFile_; }
    // The current file's short name and its place in the list: "song.mid [0]".
    QString trackLabel() const;

    bool autoRepeat() const { return autoRepeat_; }
    void setAutoRepeat(bool on);
    bool autoPlay() const { return autoPlay_; }
    void setAutoPlay(bool on);

    // The volume with the SoundFont setting as it was read.
    const SoundConfig& sound() const { return sound_; }
    // Turns the volume up (positive) or down by that many steps, within the engine's limits.
    void stepVolume(int steps);
    // Held within the engine's limits.
    void setVolume(std::int32_t decibels);
    // The SoundFont is read on a thread of its own while what plays goes on; then the song goes
    // on at its place with its sounds and the close keeps the choice. One that can't be read
    // leaves the SoundFont that played and says why. One chosen while another is read follows it.
    void changeSoundFont(const QString& path);

    // The tray's events are ignored while busy.
    bool busy() const { return busyDepth_ > 0; }
    BusyScope holdBusy() { return BusyScope(*this); }
    // Whether the end-of-track step runs every second.
    bool watchingEndOfTrack() const { return endOfTrackTimer_.isActive(); }
    // Whether the status tick runs: only while a track plays.
    bool ticking() const { return statusTimer_.isActive(); }

    // The one way files go into the list (the open dialog, drops, and below the outside files):
    // right after the current entry, in their order; the first becomes current and is loaded,
    // then played when the rule says so and the file was found.
    void insertTracks(const QStringList& paths, PlayRule rule);
    // Files from outside (the command line, a later start, the desktop's media controls), as
    // absolute paths: inserted, and the first plays at once. One holding a NUL or a line break
    // is refused with a warning. While the session is busy they wait until it is free.
    void openOutsideTracks(const QStringList& paths);
    // Loads and plays the neighbouring entry the way the end of a track does, wrapping with
    // auto-repeat and passing over missing files; nothing happens where there is none.
    void playNeighbour(TrackStep step);
    // Whether the list has a neighbour that way, missing files or not.
    bool hasNeighbour(TrackStep step) const;
    // Loads the current entry.
    void loadCurrent();
    // The playlist editor's result or a dropped playlist: the new list and the row to load (-1
    // for the first), played as the rule says. An emptied list keeps the file found last.
    void replacePlaylist(const QStringList& paths, int selectedRow, PlayRule rule);

    void play();
    void stop();
    void pause();
    // Plays a paused or stopped track, pauses a playing one.
    void playOrPause();
    // Moves the track that plays or pauses to that place, held within the track, or that far
    // from where it is; the gauges and the elapsed time follow at once.
    void seekTo(std::chrono::milliseconds time);
    void seekBy(std::chrono::milliseconds offset);
    void switchLanguage();

    // Reports the status, the elapsed time and the gauges' level.
    void statusTick();
    // Once a track has ended: rewinds it, then loads and plays the next entry, if any.
    void endOfTrackStep();

Q_SIGNALS:
    // Only when the playback state differs from the one announced last.
    void stateChanged(PlaybackState state);
    // Auto-repeat or auto-play changed.
    void optionsChanged();
    void volumeChanged(int decibels);
    void loadingChanged(bool loading);
    // A load found its file: the label of the track now current.
    void trackChanged(const QString& label);
    // How far through the track the position is, 0 to 100 in ordinary use.
    void progressChanged(int percent);
    void statusChanged(const QString& statusLine, const QString& elapsed);
    void languageChanged();
    // A dialog of ours opened (true) or the last of them closed (false).
    void busyChanged(bool busy);
    // The engine could not be made; the fatal box follows at once.
    void engineFailed();
    // The place within the track jumped, by a seek.
    void seeked();
    // A SoundFont change has ended, the new one playing or not.
    void soundFontChangeEnded(bool changed);

private:
    friend class BusyScope;

    // While a track plays, the entry that is to follow it is read, so the engine goes on with it
    // from the frame this one ends; none is kept when none follows.
    void prepareNextEntry();
    // At the end of a track: the entry read ahead is the one that plays now. False when that
    // entry is not the one to follow.
    bool goOnWithEntry(std::int32_t index);
    // False when the file was not found.
    bool loadTrack(const QString& path);
    void reportLoad(const QString& path, const std::optional<LoadFailure>& failure,
                    const QString& copyLeft);
    void reportEngineFailure(const EngineFailure& failure);
    // Loads that entry and plays it, whatever played before.
    void playEntry(std::int32_t index);
    void announceState();
    // Reports the status and the elapsed time.
    void showStatus();
    void enterBusy();
    void leaveBusy();
    void playWaitingTracks();
    void finishSoundFontChange(const QString& path, const SoundFontRead& read);

    InterfaceTexts texts_;
    MessageBoxes messages_;
    MidiPlayback playback_;
    TrackList tracks_;
    std::optional<QString> currentFile_;
    bool autoRepeat_;
    bool autoPlay_;
    SoundConfig sound_;
    int busyDepth_ = 0;
    // Held from creation until start() has run: a file handed over earlier waits for it.
    std::optional<BusyScope> startingUp_;
    QList<QStringList> waitingTracks_;
    PlaybackState announcedState_;
    QTimer statusTimer_;
    QTimer endOfTrackTimer_;
    SoundFontChange soundFontChange_;
};

} // namespace tunelet
