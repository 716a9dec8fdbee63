#pragma once

// The main window: the round face with its skin buttons and gauges, the loading notice, the
// open dialog, the popup menu and the tray icon. It renders what the player session says and
// hands the user's commands to it.

#include "player/FaceInput.h"
#include "player/PlayerSession.h"
#include "player/TransportLooks.h"
#include "settings/Config.h"
#include "skin/SkinButtons.h"
#include "skin/SkinRenderer.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QTimer;

namespace tunelet {

class MainWindow;
class TrayIcon;
class WindowDragger;

inline constexpr char kVersionTitle[] = "Tunelet 2.02";
inline constexpr char kTrackTitlePrefix[] = "Tunelet ver.2.02 - ";

// The visible face: shows what the renderer composed and hands mouse events to the window.
class FaceView final : public QWidget {
public:
    FaceView(MainWindow& window, QWidget* parent);

    // The face has been painted on the screen at least once.
    bool painted() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    MainWindow& window_;
    WindowDragger* dragger_;
    // A press on the ring belongs to the window move, and so does its release.
    bool captionPress_ = false;
    bool painted_ = false;
};

// The popup menu's items, in menu order.
struct MenuItems {
    QAction* about = nullptr;
    QAction* playlist = nullptr;
    QAction* information = nullptr;
    QAction* hideShow = nullptr;
    QAction* switchLanguage = nullptr;
    QAction* play = nullptr;
    QAction* stop = nullptr;
    QAction* pause = nullptr;
    QAction* autoRepeat = nullptr;
    QAction* autoPlay = nullptr;
    QAction* openFile = nullptr;
    QAction* exit = nullptr;
};

// What the settings give the window at start-up.
struct MainWindowPlace {
    int left = 0;
    int top = 0;
    bool showInfo = false;
    QString openDialogFolder;
};

class MainWindow final : public QWidget {
    Q_OBJECT

public:
    // `commandLine`: the arguments after the program name; exactly one is a file to play.
    MainWindow(PlayerSession& session, const MainWindowPlace& place,
               const QStringList& commandLine);
    ~MainWindow() override;

    void paintFace();
    // The face reached the screen for the first time.
    void facePainted();
    void drawButtons();
    void setGauge(std::int32_t percent);

    bool isCaptionPoint(const QPoint& facePoint) const;
    void pressFace(Qt::MouseButton button, const QPoint& facePoint);
    void releaseFace(Qt::MouseButton button, const QPoint& facePoint);
    // The wheel's turn in eighths of a degree; every notch (120) is one volume step.
    void turnWheel(int angleDelta);

    // The command line's file at the first paint, else the open dialog.
    void openTrack();
    void onStatusTick();
    // Sets every item's caption in the current language; runs before each popup.
    void updateMenuTexts();
    void popupMenuAt(const QPoint& screenPoint);

    void hideOrShow();
    void switchLanguage();
    void onTrayToggle();
    void onTrayMenu(const QPoint& screenPoint);
    void onOpenDialogFolderChange(const QString& folder);

    // What the close runs to write the settings; it throws ConfigWriteError when that fails.
    void setSettingsSaver(std::function<void()> save) { saveSettings_ = std::move(save); }

    const QString& openDialogFolder() const { return openDialogFolder_; }
    bool showsInfo() const;

    const TSkinButtons& buttons() const { return buttons_; }
    std::int32_t gaugeLevel() const { return gaugeLevel_; }
    const SkinRenderer& renderer() const { return *renderer_; }
    FaceView& face() const { return *face_; }
    QLabel& loadingNotice() const { return *loadingNotice_; }
    // Made when first asked for.
    QFileDialog& openDialog();
    QMenu& popupMenu() const { return *popupMenu_; }
    const MenuItems& menuItems() const { return menu_; }
    const QTimer& statusTimer() const { return *statusTimer_; }

Q_SIGNALS:
    void infoWindowToggled(bool shown);
    void aboutBoxRequested();
    void playlistEditorRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    // Files go in after the current entry; a playlist file among them replaces the list.
    void dropEvent(QDropEvent* event) override;

private:
    void createLoadingNotice();
    void createOpenDialog();
    void createPopupMenu();
    void createStatusTimer();
    void createTrayIcon();
    void followSession();
    QAction* addMenuItem(const QString& caption, const std::function<void()>& command);

    std::uint8_t buttonIdAt(const QPoint& facePoint) const;
    void applyLook(TransportLook look);
    void onLookChanged(TransportLook look, bool gaugesEmptied);
    void queueFirstPaintCheck();
    void runFaceCommand(FaceCommand command, const QPoint& facePoint);
    void showLoadingNotice(bool shown);
    void showTrack(const QString& label);

    PlayerSession& session_;
    QStringList commandLine_;
    std::unique_ptr<SkinRenderer> renderer_;
    QImage hitMap_;
    FaceView* face_ = nullptr;
    QLabel* loadingNotice_ = nullptr;
    QFileDialog* openDialog_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    MenuItems menu_;
    QTimer* statusTimer_ = nullptr;
    TrayIcon* trayIcon_ = nullptr;

    TSkinButtons buttons_ = InitialButtons();
    FaceInput input_;
    bool firstPaint_ = true;
    // The session stays busy until the first paint has started the engine and loaded the
    // command line's file: a file handed over earlier waits, and then goes in after it.
    std::optional<BusyScope> startingUp_;
    bool firstPaintCheckQueued_ = false;
    // What a touchpad's small turns add up to until they make a notch.
    int wheelAngle_ = 0;
    std::int32_t gaugeLevel_ = 0;
    QString openDialogFolder_;
    std::function<void()> saveSettings_;
    SettingsOnClose settingsOnClose_;
};

} // namespace tunelet
