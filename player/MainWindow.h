#pragma once

// The main window: the round face with its skin buttons and gauges, the track list and its
// loading, the transport, the popup menu and the tray icon.

#include "player/FaceInput.h"
#include "player/TransportLooks.h"
#include "skin/SkinButtons.h"
#include "skin/SkinRenderer.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QTimer;

namespace tunelet {

class TrayIcon;
class TIWForm;
class TForm4;
class TPLEditor;
class TForm1;
class WindowDragger;

// The track list: full paths in playing order, the current entry (-1 exactly while the list
// is empty) and the last file a load found on disk.
extern QStringList PlayList;
extern std::int32_t CurTrack;
extern QString CurFileName;
extern bool AutoRepeat;
extern bool AutoPlay;

// The program's four windows, created in this order at start-up.
extern TForm1* Form1;
extern TIWForm* IWForm;
extern TForm4* Form4;
extern TPLEditor* PLEditor;

// The command line's arguments after the program name.
void SetCommandLineArguments(const QStringList& arguments);

inline constexpr char kApplicationTitle[] = "Tunelet";
inline constexpr char kVersionTitle[] = "Tunelet 2.02";
inline constexpr char kTrackTitlePrefix[] = "Tunelet ver.2.02 - ";

// The visible face: shows what the renderer composed and hands mouse events to the window.
class FacePaintBox final : public QWidget {
public:
    FacePaintBox(TForm1& form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TForm1& form_;
    WindowDragger* dragger_;
    // A press on the ring belongs to the window move, and so does its release.
    bool captionPress_ = false;
};

class TForm1 final : public QWidget {
public:
    TForm1();
    ~TForm1() override;

    // Skin drawing.
    void Image1Paint();
    void DrawButtons();
    void SetGauge(std::int32_t percent);

    // Face input.
    bool IsCaptionPoint(const QPoint& facePoint) const;
    void Image1MouseDown(Qt::MouseButton button, const QPoint& facePoint);
    void Image1MouseUp(Qt::MouseButton button, const QPoint& facePoint);

    // Track list and loading.
    void OpenTrack(bool FromList);
    void LoadTrack(const QString& TrackPath);

    // Transport.
    void DoPlay();
    void DoStop();
    void DoPause();
    void Timer2Timer();

    // Status display.
    void Timer1Timer();

    // Menu commands.
    void PopupMenu1Popup();
    void PopupMenuAt(const QPoint& screenPoint);
    void miOpenClick();
    void miPlayClick() { DoPlay(); }
    void miStopClick() { DoStop(); }
    void miPauseClick() { DoPause(); }
    void miShowClick();
    void miHideShowClick();
    void miSwitshLangClick();
    void miARepeatClick();
    void miAPlayClick();
    void miAboutClick();
    void miPlayListClick();
    void miCloseClick();
    void TrayIcon1DblClick();
    void TrayIcon1RightClick(Qt::MouseButton button, int x, int y);
    void OpenDialog1FolderChange(const QString& folder);

    // The initial folder of the open dialog, as the settings keep it.
    const QString& OpenDialogFolder() const { return openDialogFolder_; }
    void SetOpenDialogFolder(const QString& folder);

    // Components, named as the rest of the program knows them.
    FacePaintBox* Image1 = nullptr;
    QImage Image2; // hit map
    QLabel* Panel1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    TrayIcon* TrayIcon1 = nullptr;

    QAction* miAbout = nullptr;
    QAction* miPlayList = nullptr;
    QAction* miShow = nullptr;
    QAction* miHideShow = nullptr;
    QAction* miSwitshLang = nullptr;
    QAction* miPlay = nullptr;
    QAction* miStop = nullptr;
    QAction* miPause = nullptr;
    QAction* miARepeat = nullptr;
    QAction* miAPlay = nullptr;
    QAction* miOpen = nullptr;
    QAction* miClose = nullptr;

    // Private state, public for the tests that drive the window.
    TSkinButtons Buttons = InitialButtons();
    FaceInput Input;
    bool FirstPaint = true;
    bool WinShown = true;
    bool Busy = false;
    std::int32_t GaugeLevel = 0;

    const SkinRenderer& renderer() const { return *renderer_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose(QCloseEvent* event);
    void FormDestroy();

    void createPanel();
    void createOpenDialog();
    void createPopupMenu();
    void createTimers();
    void createTrayIcon();
    QAction* addMenuItem(const QString& caption, void (TForm1::*handler)());

    std::uint8_t ButtonIdAt(const QPoint& facePoint) const;
    void SetLook(TransportLook look);
    void FirstPaintCheck();
    void RunFaceCommand(FaceCommand command, const QPoint& facePoint);
    void showLoadingNotice(bool shown);
    QString trackLabel() const;

    std::unique_ptr<SkinRenderer> renderer_;
    QString openDialogFolder_;
    bool firstPaintCheckQueued_ = false;
};

} // namespace tunelet
