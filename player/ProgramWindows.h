#pragma once

// The player session and the program's windows, created in the order the later ones rely on
// (the settings pick the language before any window exists; the about box and the playlist
// editor when first needed) and destroyed after the message loop. Here, and only here, the windows
// are wired to the session and to each other; the session starts once the face has first been
// painted, and the close writes the settings.

#include "playback/PlaybackEngine.h"
#include "player/MainConfig.h"
#include "player/PlayerSession.h"
#include "settings/Config.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace tunelet {

class AboutBox;
class InfoWindow;
class LyricsWindow;
class MainWindow;
class MessageBoxPresenter;
class PlaylistEditor;

// When the main window is shown: by the program's start as soon as it is made, before the other
// windows, whose first words to the accessibility bridge would otherwise come before its map;
// or later, by whoever made the windows.
enum class MainWindowShown { AtOnce, Later };

class ProgramWindows final : public QObject {
public:
    // `settings`: as the entry read them, the sound ones those the engine was made with;
    // `filesToPlay`: the files the command line names, absolute, played when the session starts.
    ProgramWindows(PlaybackEngine& engine, MessageBoxPresenter& presenter,
                   const ProgramSettings& settings, const QStringList& filesToPlay,
                   MainWindowShown mainShown = MainWindowShown::Later);
    ~ProgramWindows() override;
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    PlayerSession& session() const { return *session_; }
    MainWindow& mainWindow() const { return *mainWindow_; }
    InfoWindow& infoWindow() const { return *infoWindow_; }
    LyricsWindow& lyricsWindow() const { return *lyricsWindow_; }
    PlaylistEditor& playlistEditor() const;

protected:
    // Watches the main window's close, which first writes the settings.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectSession();
    void connectWindows();
    void connectLyricsWindow();
    void hideWindows();
    void showAboutBox();
    void editPlaylist();
    bool mayClose();
    // Throws ConfigWriteError when a write fails.
    void saveSettings() const;
    LyricsWindowConfig lyricsConfig() const;

    MessageBoxPresenter& presenter_;
    QString settingsPath_;
    // What a close compares with, so edits made in the file meanwhile survive it.
    ConfigAtStart settingsAtStart_;
    QStringList filesToPlay_;
    SettingsOnClose settingsOnClose_;
    std::unique_ptr<PlayerSession> session_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<InfoWindow> infoWindow_;
    std::unique_ptr<LyricsWindow> lyricsWindow_;
    std::unique_ptr<AboutBox> aboutBox_;
    mutable std::unique_ptr<PlaylistEditor> playlistEditor_;
    std::optional<BusyScope> boxesShown_;
};

} // namespace tunelet
