#include "player/ProgramWindows.h"

#include "desktop/TerminationSignals.h"
#include "player/FaceSpeech.h"
#include "player/FaceWidget.h"
#include "player/MainWindow.h"
#include "player/OutsideFiles.h"
#include "player/PlayerSession.h"
#include "windows/AboutBox.h"
#include "windows/InfoWindow.h"
#include "windows/LyricsWindow.h"
#include "windows/PlaylistEditor.h"

#include <QAction>
#include <QEvent>

namespace tunelet {

ProgramWindows::ProgramWindows(PlaybackEngine& engine, MessageBoxPresenter& presenter,
                               const ProgramSettings& settings, const QStringList& filesToPlay,
                               MainWindowShown mainShown)
    : presenter_(presenter),
      settingsPath_(settings.path), settingsAtStart_{settings.fileBytes, settings.main,
                                                     settings.editor, settings.sound,
                                                     settings.lyrics},
      filesToPlay_(filesToPlay) {
    session_ = std::make_unique<PlayerSession>(engine, presenter,
                                               SessionOptionsOf(settings.main, settings.sound));
    mainWindow_ = std::make_unique<MainWindow>(*session_, MainWindowPlaceOf(settings.main));
    if (mainShown == MainWindowShown::AtOnce) {
        mainWindow_->show();
    }
    const InterfaceTexts& texts = session_->texts();
    infoWindow_ = std::make_unique<InfoWindow>(texts, mainWindow_.get(), settings.main.showInfo);
    const PlayerSession* session = session_.get();
    lyricsWindow_ = std::make_unique<LyricsWindow>(
        texts, [session] { return session->playback().playTime(); }, mainWindow_.get(),
        settings.lyrics);
    mainWindow_->menuItems().lyrics->setChecked(settings.lyrics.shown);
    // Closing the main window ends the program, whatever else is open.
    for (QWidget* companion :
         std::initializer_list<QWidget*>{infoWindow_.get(), lyricsWindow_.get()}) {
        companion->setAttribute(Qt::WA_QuitOnClose, false);
    }
    connectSession();
    connectWindows();
    // A box is a dialog of ours: while one is up or waiting, the session is busy.
    presenter_.setShowingHandler([this](bool showing) {
        if (showing) {
            boxesShown_.emplace(*session_);
        } else {
            boxesShown_.reset();
        }
    });
    connectLyricsWindow();
}

ProgramWindows::~ProgramWindows() {
    presenter_.setShowingHandler({});
    boxesShown_.reset();
    mainWindow_->removeEventFilter(this);
    playlistEditor_.reset();
    aboutBox_.reset();
    lyricsWindow_.reset();
    infoWindow_.reset();
    mainWindow_.reset();
    session_.reset();
}

void ProgramWindows::connectSession() {
    PlayerSession* session = session_.get();
    MainWindow* main = mainWindow_.get();
    InfoWindow* info = infoWindow_.get();
    connect(session, &PlayerSession::stateChanged, main, &MainWindow::showState);
    connect(session, &PlayerSession::trackChanged, main, &MainWindow::showTrack);
    connect(session, &PlayerSession::optionsChanged, main, &MainWindow::showOptions);
    connect(session, &PlayerSession::loadingChanged, main, &MainWindow::showLoadingNotice);
    connect(session, &PlayerSession::languageChanged, main, &MainWindow::followLanguage);
    connect(session, &PlayerSession::progressChanged, &main->face(), &FaceWidget::setGauge);
    connect(session, &PlayerSession::statusChanged, &main->face(), [session, main] {
        main->face().setProgressText(PlayedOfLength(
            session->playback().playTime(), session->playback().duration(), session->texts()));
    });
    connect(session, &PlayerSession::trackChanged, info, &InfoWindow::showTrack);
    connect(session, &PlayerSession::statusChanged, info, &InfoWindow::showStatus);
    connect(session, &PlayerSession::languageChanged, info, &InfoWindow::followLanguage);
    connect(session, &PlayerSession::languageChanged, this, [this] {
        if (playlistEditor_) {
            playlistEditor_->followLanguage();
        }
    });
    connect(session, &PlayerSession::engineFailed, main, [this] { hideWindows(); });
    // Once the paint has been handled: the start may load a file, which runs boxes, and the
    // SoundFont the engine waits for has loaded meanwhile.
    connect(
        &main->face(), &FaceWidget::firstPainted, session,
        [this] {
            session_->start({});
            if (!session_->messages().fatalRaised()) {
                OpenOutsideFiles(*session_, filesToPlay_);
            }
        },
        Qt::QueuedConnection);
}

// Made when first needed (to be shown, or its place and folders written at the close), as the
// settings gave them at the start: its widgets cost the first window nothing.
PlaylistEditor& ProgramWindows::playlistEditor() const {
    if (!playlistEditor_) {
        playlistEditor_ = std::make_unique<PlaylistEditor>(
            session_->texts(), session_->messages(), settingsAtStart_.editor, mainWindow_.get());
        playlistEditor_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    return *playlistEditor_;
}

void ProgramWindows::connectWindows() {
    MainWindow* main = mainWindow_.get();
    connect(main, &MainWindow::infoWindowToggled, infoWindow_.get(), &QWidget::setVisible);
    // A close of the window's own counts as the item: shown and ticked stay one.
    connect(infoWindow_.get(), &InfoWindow::closedByUser, main,
            [main] { main->menuItems().information->setChecked(false); });
    connect(main, &MainWindow::aboutBoxRequested, main, [this] { showAboutBox(); });
    connect(main, &MainWindow::playlistEditorRequested, main, [this] { editPlaylist(); });
    main->installEventFilter(this);
}

// The words follow each load, each change of state and each seek; between them the window
// reads the heard clock itself.
void ProgramWindows::connectLyricsWindow() {
    PlayerSession* session = session_.get();
    LyricsWindow* lyrics = lyricsWindow_.get();
    const auto follow = [session, lyrics] {
        lyrics->follow(session->playback().lyrics(), session->state());
    };
    connect(session, &PlayerSession::trackChanged, lyrics, follow);
    connect(session, &PlayerSession::stateChanged, lyrics, follow);
    connect(session, &PlayerSession::seeked, lyrics, follow);
    connect(session, &PlayerSession::languageChanged, lyrics, &LyricsWindow::followLanguage);
    connect(mainWindow_.get(), &MainWindow::lyricsWindowToggled, lyrics, &QWidget::setVisible);
}

// The fatal box is the only thing seen of a start that failed; its end ends the program.
void ProgramWindows::hideWindows() {
    infoWindow_->hide();
    lyricsWindow_->hide();
    mainWindow_->hide();
}

// Made when first asked for: its text's layout would start the font database before the face.
void ProgramWindows::showAboutBox() {
    const BusyScope busy = session_->holdBusy();
    if (!aboutBox_) {
        aboutBox_ = std::make_unique<AboutBox>(session_->texts(), mainWindow_.get());
        aboutBox_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    aboutBox_->exec();
}

void ProgramWindows::editPlaylist() {
    std::optional<PlaylistEdit> edited;
    {
        const BusyScope busy = session_->holdBusy();
        edited = playlistEditor().edit(session_->playlist());
    }
    if (edited) {
        session_->replacePlaylist(edited->paths, edited->selectedRow,
                                  session_->autoPlay() ? PlayRule::Play : PlayRule::Load);
    }
}

// mayClose() stands last in the condition because it writes the settings and may show a box; it
// must run for a close of the main window and for no other event. A refused close is both ignored
// and swallowed, so the window stays open.
bool ProgramWindows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainWindow_.get() && event->type() == QEvent::Close && !mayClose()) {
        event->ignore();
        return true;
    }
    return false;
}

// An end through the fatal box writes nothing.
bool ProgramWindows::mayClose() {
    if (session_->messages().fatalRaised()) {
        return true;
    }
    const CloseOutcome outcome = settingsOnClose_.attempt([this] { saveSettings(); });
    if (!outcome.error.isEmpty()) {
        // A signal or Quit while the box is up ends the program instead of closing again.
        auto closing = std::make_shared<ProgramClosing>();
        session_->messages().error(outcome.error, {}, [closing] {});
    }
    return outcome.end;
}

// Shown is what the menu's tick says, as for the info window: the close may have hidden it.
LyricsWindowConfig ProgramWindows::lyricsConfig() const {
    LyricsWindowConfig config = lyricsWindow_->config();
    config.shown = mainWindow_->menuItems().lyrics->isChecked();
    return config;
}

void ProgramWindows::saveSettings() const {
    WriteConfig(settingsPath_, GatherMainConfig(*session_, mainWindow_->place()),
                playlistEditor().currentConfig(), session_->sound(), lyricsConfig(),
                &settingsAtStart_);
}

} // namespace tunelet
