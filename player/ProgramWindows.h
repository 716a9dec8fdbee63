#pragma once

// The player session and the program's four windows, created in the order the later ones rely
// on (the settings pick the language before any window exists) and destroyed after the message
// loop. Here the windows are wired to the session and to each other.

#include "settings/Config.h"

#include <QStringList>
#include <memory>

namespace tunelet {

class AboutBox;
class IEngineFactory;
class InfoWindow;
class MainWindow;
class MessageBoxPresenter;
class PlayerSession;
class PlaylistEditor;

class ProgramWindows {
public:
    // `commandLine`: the arguments after the program name; `sound`: the settings the engine was
    // made with, kept for the close.
    ProgramWindows(IEngineFactory& engine, MessageBoxPresenter& presenter,
                   const QStringList& commandLine, const SoundConfig& sound);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    PlayerSession& session() const { return *session_; }
    MainWindow& mainWindow() const { return *mainWindow_; }
    InfoWindow& infoWindow() const { return *infoWindow_; }
    AboutBox& aboutBox() const { return *aboutBox_; }
    PlaylistEditor& playlistEditor() const { return *playlistEditor_; }

private:
    void connectWindows();
    void showAboutBox();
    void editPlaylist();
    // Throws ConfigWriteError when a write fails.
    void saveSettings() const;

    std::unique_ptr<PlayerSession> session_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<InfoWindow> infoWindow_;
    std::unique_ptr<AboutBox> aboutBox_;
    std::unique_ptr<PlaylistEditor> playlistEditor_;
};

} // namespace tunelet
