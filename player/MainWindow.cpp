/*
 * Draws the round skinned face and turns mouse, menu, tray and drop events into calls on the
 * player session. Mouse events reach the face view first, which keeps left presses on the ring for
 * moving the window; for the rest the hit map tells which button is meant and the input object
 * whether a command results. The way back runs over the session's signals, which change the button
 * looks, the gauge level, the notice and the title. The renderer then recomposes its picture and
 * the face repaints from it. The session is held busy from construction until the first paint has
 * started the engine.
 */
#include "player/MainWindow.h"

#include "core/LangUnit.h"
#include "player/PlayerSession.h"
#include "playlist/DroppedFiles.h"
#include "playlist/PlaylistFile.h"
#include "settings/Config.h"
#include "skin/HitMap.h"
#include "skin/SkinPictures.h"
#include "widgets/FileDialogs.h"
#include "widgets/TrayIcon.h"
#include "widgets/WindowDragger.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace tunelet {

namespace {

constexpr int kFaceSize = 150;
// One row more than the face. The elliptic mask set in the constructor ends at row 149, so this
// extra row stays clipped.
constexpr int kClientHeight = 151;
constexpr int kStatusIntervalMs = 110;
constexpr int kWheelNotch = 120;

const QColor kLime(0, 255, 0);

FaceMouseButton faceButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return FaceMouseButton::Left;
    case Qt::RightButton:
        return FaceMouseButton::Right;
    // Extra buttons such as back and forward land here together with the middle one.
    default:
        return FaceMouseButton::Middle;
    }
}

} // namespace

// ---- The face -------------------------------------------------------------------------------

FaceView::FaceView(MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window), dragger_(new WindowDragger(this)) {
    // Qt then does not erase the background before a paint, so paintEvent() has to fill the whole
    // dirty area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, kFaceSize, kFaceSize);
}

void FaceView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    // Source and target are the same rectangle because picture and widget share one origin and
    // scale. Nothing is composed here: the picture must be up to date before a repaint is asked
    // for.
    painter.drawImage(dirty, window_.renderer().face(), dirty);
    if (!painted_) {
        // Set before the window is told, since queueFirstPaintCheck() asks painted() and would
        // otherwise return without queuing the check.
        painted_ = true;
        window_.facePainted();
    }
}

// The window system asks for the whole face whenever the window is shown again.
void FaceView::showEvent(QShowEvent*) {
    window_.paintFace();
}

void FaceView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (window_.isCaptionPoint(point)) {
        // Remembered so that the left release ending a move is dropped wherever it comes, even
        // over a button.
        captionPress_ = true;
        if (event->button() == Qt::LeftButton) {
            dragger_->begin(event->globalPosition().toPoint());
        }
        return;
    }
    captionPress_ = false;
    window_.pressFace(event->button(), point);
}

void FaceView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Only a left press keeps the mouse; any other release off the face belongs elsewhere.
    if (event->button() != Qt::LeftButton && !window_.mask().contains(point)) {
        return;
    }
    // A left release follows its press: one begun on the ring is swallowed, and one begun
    // elsewhere is passed on even if it ends on the ring, so that FaceInput learns the press is
    // over. The other buttons have no such memory and are judged by where they are released.
    const bool swallowed =
        event->button() == Qt::LeftButton ? captionPress_ : window_.isCaptionPoint(point);
    if (event->button() == Qt::LeftButton) {
        captionPress_ = false;
    }
    if (!swallowed) {
        window_.releaseFace(event->button(), point);
    }
}

void FaceView::wheelEvent(QWheelEvent* event) {
    window_.turnWheel(event->angleDelta().y());
}

// ---- Creation and closing -------------------------------------------------------------------

MainWindow::MainWindow(PlayerSession& session, const MainWindowPlace& place,
                       const QStringList& commandLine)
    : session_(session), commandLine_(commandLine) {
    // The hold on the session begins before the window can be seen and is given up in
    // queueFirstPaintCheck(). Until then drops and tray events are turned away, as their handlers
    // test busy().
    startingUp_.emplace(session_);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(kFaceSize, kClientHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // Clips the window to the ellipse. FaceView tests releases of the other buttons against this
    // same mask.
    setMask(QRegion(QRect(1, 1, kFaceSize - 1, kFaceSize - 1), QRegion::Ellipse));
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptDrops(true);

    // The renderer and the hit map come before the face, whose paint and mouse handlers reach them
    // through this window. The notice comes after the face, which stacks it on top as a later
    // child of the same parent. The window owns these child widgets as their Qt parent.
    renderer_ = std::make_unique<SkinRenderer>(skin::SkinStrip());
    hitMap_ = skin::HitMap();
    face_ = new FaceView(*this, this);
    createLoadingNotice();
    createPopupMenu();
    createStatusTimer();
    createTrayIcon();
    followSession();

    // setChecked() does not emit triggered(), so restoring the ticks neither writes back to the
    // session nor emits infoWindowToggled(). The information tick is also what showsInfo() reports
    // when the settings are gathered.
    menu_.autoRepeat->setChecked(session_.autoRepeat());
    menu_.autoPlay->setChecked(session_.autoPlay());
    menu_.information->setChecked(place.showInfo);
    move(place.left, place.top);
    openDialogFolder_ = place.openDialogFolder;
    loadingNotice_->setText(session_.texts()[Text::LoadingNotice]);
    statusTimer_->start();
    setWindowTitle(QLatin1String(kVersionTitle));
}

MainWindow::~MainWindow() = default;

void MainWindow::followSession() {
    connect(&session_, &PlayerSession::lookChanged, this, &MainWindow::onLookChanged);
    connect(&session_, &PlayerSession::loadingChanged, this, &MainWindow::showLoadingNotice);
    connect(&session_, &PlayerSession::trackChanged, this, &MainWindow::showTrack);
    connect(&session_, &PlayerSession::progressChanged, this, &MainWindow::setGauge);
    // The notice changes its text at once; the menu's captions wait for updateMenuTexts() at the
    // next opening.
    connect(&session_, &PlayerSession::languageChanged, this,
            [this] { loadingNotice_->setText(session_.texts()[Text::LoadingNotice]); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // After a fatal message, or with no saver set, the window closes without writing anything.
    // Otherwise the saver runs and a failure is shown first; if the outcome says not to end, the
    // close is ignored and the program goes on.
    if (!session_.messages().fatalRaised() && saveSettings_) {
        const CloseOutcome outcome = settingsOnClose_.attempt(saveSettings_);
        if (!outcome.error.isEmpty()) {
            session_.messages().error(outcome.error);
        }
        if (!outcome.end) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // Qt ends the program when its last visible window closes; a main window hidden to the
    // tray is not visible, so the program ends here, from whatever loop the close came in.
    if (QThread::currentThread()->loopLevel() > 0) {
        // Makes all running loops of the thread return, including those of an open menu or dialog.
        // At loop level 0 there is none to end.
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
    const QStringList files = DroppedFilePaths(*event->mimeData());
    // Asked again because the session can have become busy between the drag's entry and the drop.
    if (session_.busy() || files.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    QStringList entries;
    try {
        // The entries are complete before the session is touched, so a playlist that cannot be
        // read ends in a message and leaves the current list as it was.
        entries = DroppedEntries(files);
    } catch (const PlaylistFileError& error) {
        session_.messages().error(QString::fromUtf8(error.what()));
        return;
    }
    // One playlist file among the dropped ones is enough: all the entries then go to
    // openDroppedPlaylist(), those of plain tracks included.
    if (std::ranges::any_of(files, IsPlaylistPath)) {
        session_.openDroppedPlaylist(entries);
    } else {
        session_.openDroppedTracks(entries);
    }
}

void MainWindow::createLoadingNotice() {
    loadingNotice_ = new QLabel(this);
    loadingNotice_->setGeometry(10, 64, 131, 25);
    // A raised box: an outer raised and an inner lowered bevel of two pixels each.
    loadingNotice_->setFrameStyle(QFrame::Box | QFrame::Raised);
    loadingNotice_->setLineWidth(2);
    loadingNotice_->setMidLineWidth(0);
    loadingNotice_->setAlignment(Qt::AlignCenter);
    // Without this the label would paint only its frame and text, and the face would show through
    // behind them.
    loadingNotice_->setAutoFillBackground(true);
    QPalette colours = loadingNotice_->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, kLime);
    loadingNotice_->setPalette(colours);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    loadingNotice_->setFont(font);
    // A child that is not hidden explicitly would appear together with the window.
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
    // This callback and directoryEntered both write openDialogFolder_, which openTrack() gives to
    // the dialog at the next opening and GatherMainConfig() puts into the settings.
    dialog->OnClosedIn = [this](const QString& folder) { openDialogFolder_ = folder; };
    // Set before the connection is made, since onOpenDialogFolderChange() compares the sender with
    // it.
    openDialog_ = dialog;
    connect(openDialog_, &QFileDialog::directoryEntered, this,
            &MainWindow::onOpenDialogFolderChange);
}

QAction* MainWindow::addMenuItem(const QString& caption, const std::function<void()>& command) {
    QAction* item = popupMenu_->addAction(caption);
    // triggered() carries the checked state, but the command takes no argument, so the checkable
    // items read isChecked() themselves. With the window as context, the connection ends with it.
    connect(item, &QAction::triggered, this, command);
    return item;
}

// Builds the items with first captions that last only until updateMenuTexts() replaces them as the
// menu opens.
void MainWindow::createPopupMenu() {
    popupMenu_ = new QMenu(this);
    connect(popupMenu_, &QMenu::aboutToShow, this, &MainWindow::updateMenuTexts);
    menu_.about =
        addMenuItem(QStringLiteral("О программе..."), [this] { Q_EMIT aboutBoxRequested(); });
    menu_.playlist =
        addMenuItem(QStringLiteral("Плейлист..."), [this] { Q_EMIT playlistEditorRequested(); });
    menu_.information = addMenuItem(QStringLiteral("Информация"), [this] {
        Q_EMIT infoWindowToggled(menu_.information->isChecked());
    });
    popupMenu_->addSeparator();
    menu_.hideShow = addMenuItem(QStringLiteral("Свернуть"), [this] { hideOrShow(); });
    popupMenu_->addSeparator();
    menu_.switchLanguage =
        addMenuItem(QStringLiteral("Switch to English"), [this] { switchLanguage(); });
    popupMenu_->addSeparator();
    menu_.play = addMenuItem(QStringLiteral("Воспроизвести"), [this] { session_.play(); });
    menu_.stop = addMenuItem(QStringLiteral("Остановить"), [this] { session_.stop(); });
    menu_.pause = addMenuItem(QStringLiteral("Поставить на паузу"), [this] { session_.pause(); });
    popupMenu_->addSeparator();
    // The menu ticks these items itself as they are chosen; the session follows the tick.
    menu_.autoRepeat = addMenuItem(QStringLiteral("Автоповтор"), [this] {
        session_.setAutoRepeat(menu_.autoRepeat->isChecked());
    });
    menu_.autoPlay = addMenuItem(QStringLiteral("Автовоспроизведение"),
                                 [this] { session_.setAutoPlay(menu_.autoPlay->isChecked()); });
    popupMenu_->addSeparator();
    menu_.openFile = addMenuItem(QStringLiteral("Открыть файл..."), [this] { openTrack(); });
    menu_.exit = addMenuItem(QStringLiteral("Выход"), [this] { close(); });

    for (QAction* item : {menu_.information, menu_.autoRepeat, menu_.autoPlay}) {
        item->setCheckable(true);
    }
    // Needs the Play, Stop and Pause items made above. It gives the buttons and the menu a
    // matching state before the session's first lookChanged can arrive.
    applyLook(TransportLook::NothingLoaded);
    // Alt+F4 closes the window also where no window manager handles it.
    menu_.exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    menu_.exit->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window itself lets the shortcut work while the popup menu is
    // closed.
    addAction(menu_.exit);
}

void MainWindow::createStatusTimer() {
    statusTimer_ = new QTimer(this);
    statusTimer_->setInterval(kStatusIntervalMs);
    connect(statusTimer_, &QTimer::timeout, this, &MainWindow::onStatusTick);
}

void MainWindow::createTrayIcon() {
    trayIcon_ = new TrayIcon(this);
    trayIcon_->setIcon(skin::TrayIcon());
    trayIcon_->setToolTip(QLatin1String(kApplicationTitle));
    connect(trayIcon_, &TrayIcon::toggleRequested, this, &MainWindow::onTrayToggle);
    connect(trayIcon_, &TrayIcon::menuRequested, this, &MainWindow::onTrayMenu);
    trayIcon_->setActive(true);
}

bool MainWindow::showsInfo() const {
    return menu_.information->isChecked();
}

// ---- Skin drawing ---------------------------------------------------------------------------

void MainWindow::paintFace() {
    // The renderer changes its picture in memory and returns the part to show anew. update() only
    // queues that part; the painting happens when the event loop runs.
    face_->update(renderer_->composeFace(buttons_, gaugeLevel_));
}

void MainWindow::drawButtons() {
    face_->update(renderer_->drawButtons(buttons_));
}

void MainWindow::setGauge(std::int32_t percent) {
    face_->update(renderer_->setGauge(percent, gaugeLevel_, buttons_));
}

// ---- Face input -----------------------------------------------------------------------------

std::uint8_t MainWindow::buttonIdAt(const QPoint& facePoint) const {
    // The visible skin is not consulted: the colour in hitMap_ at this point picks the button, and
    // isCaptionPoint() reads the same map to find the ring.
    return ButtonIdForColour(HitColourAt(hitMap_, facePoint.x(), facePoint.y()));
}

bool MainWindow::isCaptionPoint(const QPoint& facePoint) const {
    return IsCaptionColour(HitColourAt(hitMap_, facePoint.x(), facePoint.y()));
}

void MainWindow::pressFace(Qt::MouseButton button, const QPoint& facePoint) {
    if (input_.mouseDown(faceButton(button), buttonIdAt(facePoint), buttons_).redrawButtons) {
        drawButtons();
    }
}

void MainWindow::releaseFace(Qt::MouseButton button, const QPoint& facePoint) {
    const FaceOutcome outcome = input_.mouseUp(faceButton(button), buttonIdAt(facePoint), buttons_);
    if (outcome.redrawButtons) {
        // Queued before the command runs, because Open and Menu wait in event loops of their own,
        // which can then paint the new look.
        drawButtons();
    }
    runFaceCommand(outcome.command, facePoint);
}

void MainWindow::turnWheel(int angleDelta) {
    // Three turns of 50 add up to 150: the third gives one notch and leaves 30 for the next turn.
    // Division rounds toward zero and the remainder keeps its sign, so -150 gives -1 and leaves
    // -30, and both directions behave alike.
    wheelAngle_ += angleDelta;
    const int notches = wheelAngle_ / kWheelNotch;
    wheelAngle_ %= kWheelNotch;
    if (notches != 0) {
        session_.stepVolume(notches);
    }
}

void MainWindow::runFaceCommand(FaceCommand command, const QPoint& facePoint) {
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
        // The window has no frame and the face sits at its origin, so this sum is a screen
        // position: a window at 200, 100 and a release at 30, 40 open the menu at 230, 140.
        popupMenuAt(pos() + facePoint);
        break;
    case FaceCommand::None:
        break;
    }
}

// ---- Choosing a track -----------------------------------------------------------------------

void MainWindow::facePainted() {
    queueFirstPaintCheck();
}

// A load blocks the window: it waits until the face has really been painted on the screen, and
// since loading from inside a paint would run dialogs in the middle of painting, the check runs
// as soon as the paint has been handled. The engine starts there too: the SoundFont it waits for
// has loaded meanwhile, and a file loads only after it.
void MainWindow::queueFirstPaintCheck() {
    // firstPaint_ closes this way for good, while firstPaintCheckQueued_ does so only as long as a
    // check waits in the loop, so that two are never queued at once.
    if (!firstPaint_ || firstPaintCheckQueued_ || !face_->painted()) {
        return;
    }
    firstPaintCheckQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        firstPaintCheckQueued_ = false;
        if (!firstPaint_) {
            return;
        }
        session_.startEngine();
        // The start-up hold ends after the engine has started and before the command line's file
        // is opened, so no file can slip in ahead of the engine.
        startingUp_.reset();
        if (session_.messages().fatalRaised()) {
            firstPaint_ = false;
        } else if (commandLine_.size() == 1) {
            // With exactly one argument openTrack() takes it and clears firstPaint_ itself. With
            // none or several the flag is cleared below, and later calls go to the dialog.
            openTrack();
        } else {
            firstPaint_ = false;
        }
    });
}

void MainWindow::openTrack() {
    if (firstPaint_) {
        // Cleared first: the load repaints the face, and every paint checks again.
        firstPaint_ = false;
        // value(0) gives an empty string instead of failing when there are no arguments.
        session_.openCommandLineTrack(commandLine_.value(0));
        return;
    }
    // Held to the end of the function, through the dialog's loop and the load after it, so that
    // drops and tray events are refused meanwhile.
    const BusyScope busy = session_.holdBusy();
    QFileDialog& dialog = openDialog();
    // With no folder known, the dialog stays where it is.
    if (!openDialogFolder_.isEmpty()) {
        dialog.setDirectory(openDialogFolder_);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        session_.openTrack(dialog.selectedFiles().constFirst());
    }
}

void MainWindow::showLoadingNotice(bool shown) {
    loadingNotice_->setVisible(shown);
    if (shown) {
        loadingNotice_->raise();
        // The whole window, face and notice, is on the screen before the load blocks, also
        // where a closed dialog has just left it to be drawn again: the window system has
        // taken the dialog away first, and gets the picture now, not when the loop next runs.
        QGuiApplication::sync();
        // Paints immediately, whereas update() would wait for the event loop that the load is
        // about to block.
        repaint();
        QGuiApplication::sync();
    }
}

void MainWindow::showTrack(const QString& label) {
    setWindowTitle(QLatin1String(kTrackTitlePrefix) + label);
}

void MainWindow::onOpenDialogFolderChange(const QString& folder) {
    // sender() is null in a direct call, so only a signal from the kept dialog changes the folder.
    if (sender() == openDialog_) {
        openDialogFolder_ = folder;
    }
}

// ---- Transport looks and the status tick ----------------------------------------------------

void MainWindow::applyLook(TransportLook look) {
    // Changes state only and draws nothing: the caller has to redraw, as onLookChanged() does. For
    // the call during construction, showEvent() composes the face later.
    ApplyLook(look, buttons_);
    const TransportEnabled enabled = EnabledIn(look);
    menu_.play->setEnabled(enabled.play);
    menu_.stop->setEnabled(enabled.stop);
    menu_.pause->setEnabled(enabled.pause);
}

void MainWindow::onLookChanged(TransportLook look, bool gaugesEmptied) {
    applyLook(look);
    if (gaugesEmptied) {
        // Cleared before the face is composed, since paintFace() draws the gauges from this level
        // and would show the old one again.
        gaugeLevel_ = 0;
        paintFace();
    } else {
        drawButtons();
    }
}

// Comes about nine times a second (1000 / 110), also while a menu or dialog runs its own loop.
void MainWindow::onStatusTick() {
    session_.statusTick();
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
    // Depends on the moment of opening, because the tray can open this menu while the window is
    // hidden.
    menu_.hideShow->setText(isVisible() ? texts[Text::HideItem] : texts[Text::ShowItem]);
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
    // Read before setVisible() changes it. The caption then names the opposite step: after hiding,
    // the item offers to show.
    const bool hiding = isVisible();
    setVisible(!hiding);
    menu_.hideShow->setText(session_.texts()[hiding ? Text::ShowItem : Text::HideItem]);
}

void MainWindow::onTrayToggle() {
    // The tray can be clicked while the open dialog or a load holds the session busy; the test
    // keeps the window from vanishing under it.
    if (!session_.busy()) {
        hideOrShow();
    }
}

void MainWindow::onTrayMenu(const QPoint& screenPoint) {
    if (!session_.busy()) {
        popupMenuAt(screenPoint);
    }
}

void MainWindow::switchLanguage() {
    session_.switchLanguage();
}

} // namespace tunelet
