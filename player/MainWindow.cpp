#include "player/MainWindow.h"

#include "playback/MidiPlayback.h"
#include "player/MainConfig.h"
#include "player/TemporaryCopy.h"
#include "player/TrackAdvance.h"
#include "skin/HitMap.h"
#include "skin/SkinPictures.h"
#include "support/Config.h"
#include "support/LangUnit.h"
#include "support/MessageBoxes.h"
#include "support/PathBytes.h"
#include "support/ShortName.h"
#include "support/TrayIcon.h"
#include "support/WindowDragger.h"
#include "windows/AboutBox.h"
#include "windows/InfoWindow.h"
#include "windows/PlaylistEditor.h"
#include "windows/StatusDisplay.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <sys/stat.h>

namespace tunelet {

QStringList PlayList;
std::int32_t CurTrack = -1;
QString CurFileName;
bool AutoRepeat = true;
bool AutoPlay = false;

TForm1* Form1 = nullptr;
TIWForm* IWForm = nullptr;
TForm4* Form4 = nullptr;
TPLEditor* PLEditor = nullptr;

namespace {

QStringList commandLineArguments;

constexpr int kFaceSize = 150;
constexpr int kClientHeight = 151;
constexpr int kStatusIntervalMs = 110;
constexpr int kEndOfTrackIntervalMs = 1000;

const QColor kLime(0, 255, 0);

bool fileExists(const QString& path) {
    struct stat info {};
    return ::stat(EncodePathBytes(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

FaceMouseButton faceButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return FaceMouseButton::Left;
    case Qt::RightButton:
        return FaceMouseButton::Right;
    default:
        return FaceMouseButton::Middle;
    }
}

void invertVisibility(QWidget* widget) {
    widget->setHidden(!widget->isHidden());
}

} // namespace

void SetCommandLineArguments(const QStringList& arguments) {
    commandLineArguments = arguments;
}

// ---- The face -------------------------------------------------------------------------------

FacePaintBox::FacePaintBox(TForm1& form, QWidget* parent)
    : QWidget(parent), form_(form), dragger_(new WindowDragger(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, kFaceSize, kFaceSize);
}

void FacePaintBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawImage(dirty, form_.renderer().face(), dirty);
}

// The window system asks for the whole face whenever the window is shown again.
void FacePaintBox::showEvent(QShowEvent*) {
    form_.Image1Paint();
}

void FacePaintBox::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (form_.IsCaptionPoint(point)) {
        captionPress_ = true;
        if (event->button() == Qt::LeftButton) {
            dragger_->begin(event->globalPosition().toPoint());
        }
        return;
    }
    captionPress_ = false;
    form_.Image1MouseDown(event->button(), point);
}

void FacePaintBox::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const bool swallowed =
        event->button() == Qt::LeftButton ? captionPress_ : form_.IsCaptionPoint(point);
    if (event->button() == Qt::LeftButton) {
        captionPress_ = false;
    }
    if (!swallowed) {
        form_.Image1MouseUp(event->button(), point);
    }
}

// ---- Creation, closing, destruction -----------------------------------------------------------

TForm1::TForm1() {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QLatin1String(kApplicationTitle));
    setFixedSize(kFaceSize, kClientHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    renderer_ = std::make_unique<SkinRenderer>(skin::SkinStrip());
    Image2 = skin::HitMap();
    Image1 = new FacePaintBox(*this, this);
    createPanel();
    createOpenDialog();
    createPopupMenu();
    createTimers();
    createTrayIcon();
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::FormCreate() {
    setMask(QRegion(QRect(1, 1, kFaceSize - 1, kFaceSize - 1), QRegion::Ellipse));
    Buttons = InitialButtons();
    Busy = false;
    setAttribute(Qt::WA_NoSystemBackground);
    FirstPaint = true;
    WinShown = true;
    GaugeLevel = 0;
    PlayList.clear();
    CurTrack = -1;
    LoadMainConfig(*this);
    SetLanguage(LangNumber);
    Panel1->setText(LangTexts[14]);
    InitMusic();
    Timer1->start();
    CurFileName = QStringLiteral("\r");
    setWindowTitle(QLatin1String(kVersionTitle));
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

void TForm1::FormClose(QCloseEvent* event) {
    if (!FatalErrorRaised()) {
        try {
            SaveConfig();
        } catch (const ConfigWriteError& error) {
            QMessageBox::critical(this, QLatin1String(kApplicationTitle),
                                  QString::fromUtf8(error.what()));
            event->ignore();
            return;
        }
    }
    event->accept();
    // Qt ends the program when its last visible window closes; a main window hidden to the
    // tray is not visible, so the program ends here, from whatever loop the close came in.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
}

void TForm1::FormDestroy() {
    FreeMusic();
    PlayList.clear();
}

void TForm1::miCloseClick() {
    close();
}

void TForm1::createPanel() {
    Panel1 = new QLabel(this);
    Panel1->setGeometry(10, 64, 131, 25);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setAutoFillBackground(true);
    QPalette colours = Panel1->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, kLime);
    Panel1->setPalette(colours);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    Panel1->setFont(font);
    Panel1->setText(QStringLiteral("Идет загрузка файла..."));
    Panel1->hide();
}

void TForm1::createOpenDialog() {
    OpenDialog1 = new QFileDialog(this, QStringLiteral("Выбор файла"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    // The list shows each filter's own text; the patterns after it are what Qt matches.
    OpenDialog1->setOption(QFileDialog::HideNameFilterDetails);
    OpenDialog1->setNameFilters({QStringLiteral("Файлы MIDI (*.MID,*.RMI) (*.MID *.RMI)"),
                                 QStringLiteral("Все файлы (*.*) (*)")});
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setSizeGripEnabled(true);
    connect(OpenDialog1, &QFileDialog::directoryEntered, this, &TForm1::OpenDialog1FolderChange);
}

QAction* TForm1::addMenuItem(const QString& caption, void (TForm1::*handler)()) {
    QAction* item = PopupMenu1->addAction(caption);
    connect(item, &QAction::triggered, this, handler);
    return item;
}

void TForm1::createPopupMenu() {
    PopupMenu1 = new QMenu(this);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm1::PopupMenu1Popup);
    miAbout = addMenuItem(QStringLiteral("О программе..."), &TForm1::miAboutClick);
    miPlayList = addMenuItem(QStringLiteral("Плейлист..."), &TForm1::miPlayListClick);
    miShow = addMenuItem(QStringLiteral("Информация"), &TForm1::miShowClick);
    PopupMenu1->addSeparator();
    miHideShow = addMenuItem(QStringLiteral("Свернуть"), &TForm1::miHideShowClick);
    PopupMenu1->addSeparator();
    miSwitshLang = addMenuItem(QStringLiteral("Switch to English"), &TForm1::miSwitshLangClick);
    PopupMenu1->addSeparator();
    miPlay = addMenuItem(QStringLiteral("Воспроизвести"), &TForm1::miPlayClick);
    miStop = addMenuItem(QStringLiteral("Остановить"), &TForm1::miStopClick);
    miPause = addMenuItem(QStringLiteral("Поставить на паузу"), &TForm1::miPauseClick);
    PopupMenu1->addSeparator();
    miARepeat = addMenuItem(QStringLiteral("Автоповтор"), &TForm1::miARepeatClick);
    miAPlay = addMenuItem(QStringLiteral("Автовоспроизведение"), &TForm1::miAPlayClick);
    PopupMenu1->addSeparator();
    miOpen = addMenuItem(QStringLiteral("Открыть файл..."), &TForm1::miOpenClick);
    miClose = addMenuItem(QStringLiteral("Выход"), &TForm1::miCloseClick);

    // The menu ticks these items itself as they are chosen.
    for (QAction* item : {miShow, miARepeat, miAPlay}) {
        item->setCheckable(true);
    }
    miARepeat->setChecked(true);
    SetLook(TransportLook::NothingLoaded);
    // Alt+F4 closes the window also where no window manager handles it.
    miClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    miClose->setShortcutContext(Qt::WindowShortcut);
    addAction(miClose);
}

void TForm1::createTimers() {
    Timer1 = new QTimer(this);
    Timer1->setInterval(kStatusIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(kEndOfTrackIntervalMs);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
}

void TForm1::createTrayIcon() {
    TrayIcon1 = new TrayIcon(this);
    TrayIcon1->setIcon(skin::TrayIcon());
    TrayIcon1->setToolTip(QLatin1String(kApplicationTitle));
    connect(TrayIcon1, &TrayIcon::toggleRequested, this, &TForm1::TrayIcon1DblClick);
    connect(TrayIcon1, &TrayIcon::menuRequested, this,
            [this](QPoint at) { TrayIcon1RightClick(Qt::RightButton, at.x(), at.y()); });
    TrayIcon1->setActive(true);
}

// ---- Skin drawing ---------------------------------------------------------------------------

void TForm1::Image1Paint() {
    Image1->update(renderer_->Image1Paint(Buttons, GaugeLevel));
    FirstPaintCheck();
}

void TForm1::DrawButtons() {
    Image1->update(renderer_->DrawButtons(Buttons));
}

void TForm1::SetGauge(std::int32_t percent) {
    Image1->update(renderer_->SetGauge(percent, GaugeLevel, Buttons));
}

// ---- Face input -----------------------------------------------------------------------------

bool TForm1::IsCaptionPoint(const QPoint& facePoint) const {
    return IsCaptionColour(HitColourAt(Image2, facePoint.x(), facePoint.y()));
}

void TForm1::Image1MouseDown(Qt::MouseButton button, const QPoint& facePoint) {
    const std::uint8_t id = ButtonIdForColour(HitColourAt(Image2, facePoint.x(), facePoint.y()));
    if (Input.MouseDown(faceButton(button), id, Buttons).redrawButtons) {
        DrawButtons();
    }
}

void TForm1::Image1MouseUp(Qt::MouseButton button, const QPoint& facePoint) {
    const std::uint8_t id = ButtonIdForColour(HitColourAt(Image2, facePoint.x(), facePoint.y()));
    const FaceOutcome outcome = Input.MouseUp(faceButton(button), id, Buttons);
    if (outcome.redrawButtons) {
        DrawButtons();
    }
    RunFaceCommand(outcome.command, facePoint);
}

void TForm1::RunFaceCommand(FaceCommand command, const QPoint& facePoint) {
    switch (command) {
    case FaceCommand::Play:
        DoPlay();
        break;
    case FaceCommand::Stop:
        DoStop();
        break;
    case FaceCommand::Pause:
        DoPause();
        break;
    case FaceCommand::Open:
        OpenTrack(false);
        break;
    case FaceCommand::Menu:
        PopupMenuAt(pos() + facePoint);
        break;
    case FaceCommand::None:
        break;
    }
}

// ---- Track list and loading -----------------------------------------------------------------

// Loading from inside a paint would run dialogs in the middle of painting, so the check runs
// as soon as the paint has been handled.
void TForm1::FirstPaintCheck() {
    if (!FirstPaint || firstPaintCheckQueued_) {
        return;
    }
    firstPaintCheckQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        firstPaintCheckQueued_ = false;
        if (!FirstPaint) {
            return;
        }
        if (commandLineArguments.size() == 1) {
            OpenTrack(false);
        } else {
            FirstPaint = false;
        }
    });
}

void TForm1::OpenTrack(bool FromList) {
    if (FirstPaint) {
        FirstPaint = false;
        Busy = true;
        PlayList = {commandLineArguments.value(0)};
        CurTrack = 0;
        LoadTrack(PlayList[0]);
        Busy = false;
        DoPlay();
        return;
    }
    Busy = true;
    if (FromList) {
        LoadTrack(PlayList[CurTrack]);
    } else {
        if (!openDialogFolder_.isEmpty()) {
            OpenDialog1->setDirectory(openDialogFolder_);
        }
        if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
            CurTrack += 1;
            PlayList.insert(CurTrack, OpenDialog1->selectedFiles().constFirst());
            LoadTrack(PlayList[CurTrack]);
        }
    }
    Busy = false;
}

QString TForm1::trackLabel() const {
    return ShortName(CurFileName) + QStringLiteral(" [") + QString::number(CurTrack) +
           QLatin1Char(']');
}

void TForm1::showLoadingNotice(bool shown) {
    Panel1->setVisible(shown);
    if (shown) {
        Panel1->raise();
        Panel1->repaint();
    }
}

void TForm1::LoadTrack(const QString& TrackPath) {
    if (!fileExists(TrackPath)) {
        ShowWarning(ErrTexts[8] + QLatin1Char('\n') + TrackPath);
        return;
    }
    CurFileName = TrackPath;
    showLoadingNotice(true);
    const TemporaryCopy copy;
    copy.copyFrom(TrackPath);
    LoadMusic(copy.path(), TrackPath);
    if (!copy.remove()) {
        ShowWarning(ErrTexts[7] + QLatin1Char('\n') + copy.path());
    }
    IWForm->lbFileName->setText(trackLabel());
    setWindowTitle(QLatin1String(kTrackTitlePrefix) + trackLabel());
    SetLook(TransportLook::Ready);
    showLoadingNotice(false);
    GaugeLevel = 0;
    Image1Paint();
}

void TForm1::miOpenClick() {
    OpenTrack(false);
}

void TForm1::SetOpenDialogFolder(const QString& folder) {
    openDialogFolder_ = folder;
}

void TForm1::OpenDialog1FolderChange(const QString& folder) {
    if (sender() == OpenDialog1) {
        openDialogFolder_ = folder;
    }
}

// ---- Transport ------------------------------------------------------------------------------

void TForm1::SetLook(TransportLook look) {
    ApplyLook(look, Buttons);
    const TransportEnabled enabled = EnabledIn(look);
    miPlay->setEnabled(enabled.play);
    miStop->setEnabled(enabled.stop);
    miPause->setEnabled(enabled.pause);
}

void TForm1::DoPlay() {
    PlayMusic();
    if (MidiState != msPlaying) {
        return;
    }
    // A load in between leaves the timer running; it keeps its rhythm.
    if (!Timer2->isActive()) {
        Timer2->start();
    }
    SetLook(TransportLook::Running);
    DrawButtons();
}

void TForm1::DoStop() {
    StopMusic();
    Timer2->stop();
    SetLook(TransportLook::Ready);
    GaugeLevel = 0;
    Image1Paint();
}

void TForm1::DoPause() {
    PauseMusic();
    Timer2->stop();
    SetLook(TransportLook::Ready);
    DrawButtons();
}

void TForm1::Timer2Timer() {
    if (MidiState != msPlaying || IsMusicPlaying()) {
        return;
    }
    DoStop();
    const std::optional<std::int32_t> next =
        NextTrackToPlay(CurTrack, PlayList, miARepeat->isChecked(), fileExists);
    if (!next) {
        return;
    }
    CurTrack = *next;
    OpenTrack(true);
    DoPlay();
}

// ---- Status display -------------------------------------------------------------------------

void TForm1::Timer1Timer() {
    const QString status = StatusLine(MidiState);
    const ReferenceTime elapsed = GetPlayTime();
    SetGauge(MusicLength != 0 ? GaugePercent(GetMusicPos(), MusicLength) : 0);
    IWForm->lbTime->setText(FormatPlayTime(elapsed));
    IWForm->lbStatus->setText(status);
}

void TForm1::miShowClick() {
    IWForm->setVisible(miShow->isChecked());
}

// ---- Menu, tray and window commands ---------------------------------------------------------

void TForm1::PopupMenu1Popup() {
    miAbout->setText(LangTexts[16]);
    miOpen->setText(LangTexts[22]);
    miPlay->setText(LangTexts[18]);
    miStop->setText(LangTexts[19]);
    miPause->setText(LangTexts[20]);
    miClose->setText(LangTexts[23]);
    miShow->setText(LangTexts[17]);
    miHideShow->setText(isVisible() ? LangTexts[1] : LangTexts[2]);
    miPlayList->setText(LangTexts[21]);
    miSwitshLang->setText(LangTexts[15]);
    miAPlay->setText(LangTexts[28]);
    miARepeat->setText(LangTexts[27]);
}

void TForm1::PopupMenuAt(const QPoint& screenPoint) {
    PopupMenu1->exec(screenPoint);
}

void TForm1::miHideShowClick() {
    if (WinShown) {
        hide();
        WinShown = false;
        miHideShow->setText(LangTexts[2]);
    } else {
        show();
        WinShown = true;
        miHideShow->setText(LangTexts[1]);
    }
}

void TForm1::TrayIcon1DblClick() {
    if (!Busy) {
        miHideShowClick();
    }
}

void TForm1::TrayIcon1RightClick(Qt::MouseButton button, int x, int y) {
    if (button == Qt::RightButton && !Busy) {
        PopupMenuAt(QPoint(x, y));
    }
}

void TForm1::miSwitshLangClick() {
    LangNumber = LangNumber == kLangEnglish ? kLangRussian : kLangEnglish;
    SetLanguage(LangNumber);
    Panel1->setText(LangTexts[14]);
    invertVisibility(PLEditor->PLTitle);
    invertVisibility(IWForm->IWTitle);
}

// The menu has already turned the item's tick; the flag follows it.
void TForm1::miARepeatClick() {
    AutoRepeat = !AutoRepeat;
}

void TForm1::miAPlayClick() {
    AutoPlay = !AutoPlay;
}

void TForm1::miAboutClick() {
    Busy = true;
    Form4->exec();
    Busy = false;
}

void TForm1::miPlayListClick() {
    PLEditor->PLList->clear();
    for (const QString& path : PlayList) {
        PLEditor->PLList->addItem(ShortName(path));
    }
    PLEditor->FullNames = PlayList;

    Busy = true;
    const int result = PLEditor->exec();
    Busy = false;
    if (result != QDialog::Accepted) {
        return;
    }
    PlayList = PLEditor->FullNames;
    if (!PlayList.isEmpty()) {
        if (CurTrack >= 0) {
            DoStop();
        }
        const QModelIndexList selected = PLEditor->PLList->selectionModel()->selectedIndexes();
        CurTrack = selected.isEmpty() ? 0 : selected.constFirst().row();
        OpenTrack(true);
        if (AutoPlay) {
            DoPlay();
        }
    } else if (CurTrack >= 0) {
        CurTrack = 0;
        PlayList.append(CurFileName);
    }
}

} // namespace tunelet
