#include "player/ProgramWindows.h"

#include "player/MainConfig.h"
#include "player/MainWindow.h"
#include "player/PlayerSession.h"
#include "windows/AboutBox.h"
#include "windows/InfoWindow.h"
#include "windows/PlaylistEditor.h"

namespace tunelet {

ProgramWindows::ProgramWindows(IEngineFactory& engine, MessageBoxPresenter& presenter,
                               const QStringList& commandLine, const SoundConfig& sound) {
    const MainWindowConfig config = ReadMainConfig(SettingsFilePath());
    session_ = std::make_unique<PlayerSession>(engine, presenter, SessionOptionsOf(config, sound));
    // The main window starts the engine once it has been shown.
    mainWindow_ = std::make_unique<MainWindow>(*session_, MainWindowPlaceOf(config), commandLine);
    const InterfaceTexts& texts = session_->texts();
    infoWindow_ = std::make_unique<InfoWindow>(texts, mainWindow_.get(), config.showInfo);
    aboutBox_ = std::make_unique<AboutBox>(texts, mainWindow_.get());
    playlistEditor_ =
        std::make_unique<PlaylistEditor>(texts, session_->messages(), mainWindow_.get());
    // Closing the main window ends the program, whatever else is open.
    for (QWidget* companion : std::initializer_list<QWidget*>{infoWindow_.get(), aboutBox_.get(),
                                                              playlistEditor_.get()}) {
        companion->setAttribute(Qt::WA_QuitOnClose, false);
    }
    connectWindows();
}

ProgramWindows::~ProgramWindows() {
    playlistEditor_.reset();
    aboutBox_.reset();
    infoWindow_.reset();
    mainWindow_.reset();
    session_.reset();
}

void ProgramWindows::connectWindows() {
    InfoWindow* info = infoWindow_.get();
    QObject::connect(session_.get(), &PlayerSession::trackChanged, info, &InfoWindow::showTrack);
    QObject::connect(session_.get(), &PlayerSession::statusChanged, info, &InfoWindow::showStatus);
    QObject::connect(session_.get(), &PlayerSession::languageChanged, info,
                     &InfoWindow::followLanguage);
    QObject::connect(session_.get(), &PlayerSession::languageChanged, playlistEditor_.get(),
                     &PlaylistEditor::followLanguage);
    QObject::connect(mainWindow_.get(), &MainWindow::infoWindowToggled, info, &QWidget::setVisible);
    QObject::connect(mainWindow_.get(), &MainWindow::aboutBoxRequested, mainWindow_.get(),
                     [this] { showAboutBox(); });
    QObject::connect(mainWindow_.get(), &MainWindow::playlistEditorRequested, mainWindow_.get(),
                     [this] { editPlaylist(); });
    mainWindow_->setSettingsSaver([this] { saveSettings(); });
}

void ProgramWindows::showAboutBox() {
    const BusyScope busy = session_->holdBusy();
    aboutBox_->exec();
}

void ProgramWindows::editPlaylist() {
    std::optional<PlaylistEdit> edited;
    {
        const BusyScope busy = session_->holdBusy();
        edited = playlistEditor_->edit(session_->playlist());
    }
    if (edited) {
        session_->replacePlaylist(edited->paths, edited->selectedRow);
    }
}

void ProgramWindows::saveSettings() const {
    WriteConfig(SettingsFilePath(), GatherMainConfig(*session_, *mainWindow_),
                playlistEditor_->currentConfig(), session_->sound());
}

} // namespace tunelet
