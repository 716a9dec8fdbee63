#include "player/MainWindow.h"

#include "desktop/TrayIcon.h"
#include "player/FaceWidget.h"
#include "player/OutsideFiles.h"
#include "player/TransportLooks.h"
#include "playlist/DroppedFiles.h"
#include "playlist/PlaylistFile.h"
#include "skin/SkinPictures.h"
#include "skin/SkinText.h"
#include "texts/InterfaceTexts.h"
#include "texts/ShortName.h"
#include "texts/ShownName.h"
#include "widgets/FileDialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QThread>
#include <algorithm>

namespace tunelet {

namespace {

constexpr int kFaceSize = 150;
constexpr int kClientHeight = 151;

} // namespace

// ---- Creation and closing -------------------------------------------------------------------

MainWindow::MainWindow(PlayerSession& session, const MainWindowPlace& place) : session_(session) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(kFaceSize, kClientHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);

    createFace();
    createPopupMenu();
    ShapeWindow(*this, FaceWidget::Shape());

    showOptions();
    showState();
    menu_.information->setChecked(place.showInfo);
    place_.restore(*this, QPoint(place.left, place.top));
    openDialogFolder_ = place.openDialogFolder;
    followLanguage();
    setWindowTitle(QLatin1String(kVersionTitle));
}

MainWindow::~MainWindow() = default;

MainWindowPlace MainWindow::place() const {
    const QPoint saved = place_.toSave(*this);
    return {saved.x(), saved.y(), menu_.information->isChecked(), openDialogFolder_};
}

void MainWindow::createFace() {
    face_ = new FaceWidget(this);
    face_->hide();
    setFocusProxy(face_);
    connect(face_, &FaceWidget::command, this, &MainWindow::runFaceCommand);
    connect(face_, &FaceWidget::wheelNotches, &session_, &PlayerSession::stepVolume);
}

// The face and the parts that speak to the accessibility bridge or the session bus come once the
// window is mapped: the first of them connects Qt's bridge to the session bus, which held up
// the first window when it came before the map.
void MainWindow::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (visible && trayIcon_ == nullptr) {
        face_->show();
        createLoadingNotice();
        createTrayIcon();
        followLanguage();
    }
}

// The settings were seen to before the close came here (the wiring watches it).
void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Qt ends the program when its last visible window closes; a main window hidden to the
    // tray is not visible, so the program ends here, from whatever loop the close came in.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here brings no drop event later.
    if (!session_.busy() && !DroppedFilePaths(*event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList files = DroppedFilePaths(*event->mimeData());
    if (session_.busy() || files.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // A SoundFont among them becomes the SoundFont; the other files go their usual way.
    if (const auto soundFont = std::ranges::find_if(files, IsSoundFontPath);
        soundFont != files.end()) {
        session_.changeSoundFont(*soundFont);
        files.removeIf(IsSoundFontPath);
        if (files.isEmpty()) {
            return;
        }
    }
    OpenDroppedFiles(session_, files);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    constexpr std::chrono::milliseconds kSeekStep{5000};
    if (session_.busy()) {
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        session_.seekBy(-kSeekStep);
        break;
    case Qt::Key_Right:
        session_.seekBy(kSeekStep);
        break;
    case Qt::Key_Space:
        session_.playOrPause();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MainWindow::createLoadingNotice() {
    loadingNotice_ = new QLabel(this);
    loadingNotice_->setObjectName(QStringLiteral("loadingNotice"));
    loadingNotice_->setGeometry(10, 64, 131, 25);
    // A raised box: an outer raised and an inner lowered bevel of two pixels each.
    loadingNotice_->setFrameStyle(QFrame::Box | QFrame::Raised);
    loadingNotice_->setLineWidth(2);
    loadingNotice_->setMidLineWidth(0);
    loadingNotice_->setAlignment(Qt::AlignCenter);
    loadingNotice_->setAutoFillBackground(true);
    QPalette colours = loadingNotice_->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, skin::kLime);
    loadingNotice_->setPalette(colours);
    loadingNotice_->setFont(skin::PixelFont({QStringLiteral("DejaVu Sans")}, 9));
    loadingNotice_->hide();
}

// Made when first used, which keeps it out of the start-up, and then kept: it reopens as the
// user left it.
QFileDialog& MainWindow::openDialog() {
    if (!openDialog_) {
        createOpenDialog();
    }
    return *openDialog_;
}

void MainWindow::createOpenDialog() {
    auto* dialog = new ProgramFileDialog(
        this, QFileDialog::AcceptOpen, QFileDialog::AnyFile,
        {{QStringLiteral("Файлы MIDI (*.MID,*.RMI)"), QStringLiteral("*.MID *.RMI")},
         {QStringLiteral("Все файлы (*.*)"), QStringLiteral("*")}});
    dialog->setWindowTitle(QStringLiteral("Выбор файла"));
    dialog->setSizeGripEnabled(true);
    dialog->onClosedIn = [this](const QString& folder) { openDialogFolder_ = folder; };
    openDialog_ = dialog;
    connect(openDialog_, &QFileDialog::directoryEntered, this,
            [this](const QString& folder) { openDialogFolder_ = folder; });
}

QAction* MainWindow::addMenuItem(const QString& caption, const std::function<void()>& command) {
    QAction* item = popupMenu_->addAction(caption);
    // triggered() carries the checked state, but the command takes no argument, so the checkable
    // items read isChecked() themselves. With the window as context, the connection ends with it.
    connect(item, &QAction::triggered, this, command);
    return item;
}

void MainWindow::createPopupMenu() {
    const InterfaceTexts& texts = session_.texts();
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("popupMenu"));
    connect(popupMenu_, &QMenu::aboutToShow, this, &MainWindow::updateMenuTexts);
    menu_.about = addMenuItem(texts[Text::AboutItem], [this] { Q_EMIT aboutBoxRequested(); });
    menu_.playlist =
        addMenuItem(texts[Text::PlaylistItem], [this] { Q_EMIT playlistEditorRequested(); });
    menu_.information = addMenuItem(texts[Text::InformationItem], [this] {
        Q_EMIT infoWindowToggled(menu_.information->isChecked());
    });
    menu_.lyrics = addMenuItem(texts[Text::LyricsItem],
                               [this] { Q_EMIT lyricsWindowToggled(menu_.lyrics->isChecked()); });
    popupMenu_->addSeparator();
    menu_.hideShow = addMenuItem(texts[Text::HideItem], [this] { hideOrShow(); });
    popupMenu_->addSeparator();
    menu_.switchLanguage =
        addMenuItem(texts[Text::SwitchLanguageItem], [this] { switchLanguage(); });
    popupMenu_->addSeparator();
    menu_.play = addMenuItem(texts[Text::PlayItem], [this] { session_.play(); });
    menu_.stop = addMenuItem(texts[Text::StopItem], [this] { session_.stop(); });
    menu_.pause = addMenuItem(texts[Text::PauseItem], [this] { session_.pause(); });
    popupMenu_->addSeparator();
    // The menu ticks these items itself as they are chosen; the session follows the tick.
    menu_.autoRepeat = addMenuItem(texts[Text::AutoRepeatItem], [this] {
        session_.setAutoRepeat(menu_.autoRepeat->isChecked());
    });
    menu_.autoPlay = addMenuItem(texts[Text::AutoPlayItem],
                                 [this] { session_.setAutoPlay(menu_.autoPlay->isChecked()); });
    popupMenu_->addSeparator();
    menu_.openFile = addMenuItem(texts[Text::OpenItem], [this] { openTrack(); });
    menu_.exit = addMenuItem(texts[Text::ExitItem], [this] { close(); });

    for (QAction* item : {menu_.information, menu_.lyrics, menu_.autoRepeat, menu_.autoPlay}) {
        item->setCheckable(true);
    }
    // Alt+F4 closes the window also where no window manager handles it.
    menu_.exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    menu_.exit->setShortcutContext(Qt::WindowShortcut);
    addAction(menu_.exit);
}

void MainWindow::createTrayIcon() {
    trayIcon_ = new TrayIcon(this);
    trayIcon_->setIcon(skin::TrayIcon());
    trayIcon_->setToolTip(QLatin1String(kApplicationTitle));
    connect(trayIcon_, &TrayIcon::toggleRequested, this, &MainWindow::onTrayToggle);
    connect(trayIcon_, &TrayIcon::hostLeft, this, &MainWindow::onTrayHostLeft);
    trayIcon_->setContextMenu(popupMenu_);
    // The tray shows the menu by itself, so it is withdrawn while the tray is to be ignored.
    trayIcon_->offerMenu(!session_.busy());
    connect(&session_, &PlayerSession::busyChanged, trayIcon_,
            [this](bool busy) { trayIcon_->offerMenu(!busy); });
    trayIcon_->setActive(true);
}

void MainWindow::runFaceCommand(FaceCommand command, const QPoint& screenPoint) {
    switch (command) {
    case FaceCommand::Play:
        session_.play();
        break;
    case FaceCommand::Stop:
        session_.stop();
        break;
    case FaceCommand::Pause:
        session_.pause();
        break;
    case FaceCommand::Open:
        openTrack();
        break;
    case FaceCommand::Menu:
        popupMenuAt(screenPoint);
        break;
    case FaceCommand::Previous:
        playNeighbour(TrackStep::Back);
        break;
    case FaceCommand::Next:
        playNeighbour(TrackStep::Forward);
        break;
    case FaceCommand::None:
        break;
    }
}

// ---- Choosing a track -----------------------------------------------------------------------

void MainWindow::openTrack() {
    const BusyScope busy = session_.holdBusy();
    QFileDialog& dialog = openDialog();
    if (!openDialogFolder_.isEmpty()) {
        dialog.setDirectory(openDialogFolder_);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        session_.insertTracks({dialog.selectedFiles().constFirst()}, PlayRule::Load);
    }
}

void MainWindow::showLoadingNotice(bool shown) {
    if (loadingNotice_ == nullptr) {
        return;
    }
    loadingNotice_->setVisible(shown);
    if (shown) {
        loadingNotice_->raise();
        // The whole window, face and notice, is on the screen before the load blocks, also
        // where a closed dialog has just left it to be drawn again: the window system has
        // taken the dialog away first, and gets the picture now, not when the loop next runs.
        QGuiApplication::sync();
        repaint();
        QGuiApplication::sync();
    }
}

void MainWindow::showTrack(const QString& label) {
    setWindowTitle(QLatin1String(kTrackTitlePrefix) +
                   BoundedName(label, session_.texts()[Text::NameLength]));
    face_->setTrackName(ShortName(session_.currentFile().value_or(QString())));
    // The first file found makes Play live, loaded or not.
    showState();
}

// ---- What the session announces ------------------------------------------------------------

void MainWindow::showState() {
    const TransportLook look = LookOf(session_.state(), session_.currentFile().has_value());
    face_->showLook(look);
    const TransportEnabled enabled = EnabledIn(look);
    menu_.play->setEnabled(enabled.play);
    menu_.stop->setEnabled(enabled.stop);
    menu_.pause->setEnabled(enabled.pause);
}

// The menu ticks these items itself as they are chosen; this follows a change from elsewhere.
void MainWindow::showOptions() {
    menu_.autoRepeat->setChecked(session_.autoRepeat());
    menu_.autoPlay->setChecked(session_.autoPlay());
}

void MainWindow::followLanguage() {
    if (loadingNotice_ != nullptr) {
        loadingNotice_->setText(session_.texts()[Text::LoadingNotice]);
    }
    face_->followLanguage(session_.texts());
}

// ---- Menu, tray and window commands ---------------------------------------------------------

void MainWindow::updateMenuTexts() {
    const InterfaceTexts& texts = session_.texts();
    menu_.about->setText(texts[Text::AboutItem]);
    menu_.openFile->setText(texts[Text::OpenItem]);
    menu_.play->setText(texts[Text::PlayItem]);
    menu_.stop->setText(texts[Text::StopItem]);
    menu_.pause->setText(texts[Text::PauseItem]);
    menu_.exit->setText(texts[Text::ExitItem]);
    menu_.information->setText(texts[Text::InformationItem]);
    menu_.lyrics->setText(texts[Text::LyricsItem]);
    menu_.hideShow->setText(isVisible() && !isMinimized() ? texts[Text::HideItem]
                                                          : texts[Text::ShowItem]);
    menu_.playlist->setText(texts[Text::PlaylistItem]);
    menu_.switchLanguage->setText(texts[Text::SwitchLanguageItem]);
    menu_.autoPlay->setText(texts[Text::AutoPlayItem]);
    menu_.autoRepeat->setText(texts[Text::AutoRepeatItem]);
}

void MainWindow::popupMenuAt(const QPoint& screenPoint) {
    // Returns only once the menu has closed; timers and signals go on being handled in its loop.
    popupMenu_->exec(screenPoint);
}

void MainWindow::hideOrShow() {
    const bool hiding = isVisible() && !isMinimized();
    hiddenToTray_ = false;
    if (!hiding) {
        showNormal();
    } else if (trayIcon_ != nullptr && trayIcon_->inTray()) {
        hide();
        hiddenToTray_ = true;
    } else {
        // Hidden with no tray to bring it back, it would be out of reach: the task bar keeps it.
        showMinimized();
    }
    menu_.hideShow->setText(session_.texts()[hiding ? Text::ShowItem : Text::HideItem]);
}

void MainWindow::playNeighbour(TrackStep step) {
    if (!session_.busy()) {
        session_.playNeighbour(step);
    }
}

void MainWindow::onTrayToggle() {
    // The tray can be clicked while the open dialog or a load holds the session busy; the test
    // keeps the window from vanishing under it.
    if (!session_.busy()) {
        hideOrShow();
    }
}

// Hidden to a tray that is gone, the face would be out of reach: the task bar keeps it, as a
// Hide with no tray does.
void MainWindow::onTrayHostLeft() {
    if (hiddenToTray_ && !isVisible()) {
        showMinimized();
    }
}

void MainWindow::switchLanguage() {
    session_.switchLanguage();
}

} // namespace tunelet
