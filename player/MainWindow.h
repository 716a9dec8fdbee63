#pragma once

// The main window: it holds the round face, the loading notice, the open dialog, the popup
// menu and the tray icon, hands the user's commands to the player session and shows what the
// session says has changed.

#include "player/FaceInput.h"
#include "player/PlayerSession.h"
#include "program/ProgramIdentity.h"
#include "widgets/WindowPlacement.h"

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;

namespace tunelet {

class FaceWidget;
class TrayIcon;

inline constexpr char kVersionTitle[] = TUNELET_PROGRAM_NAME " " TUNELET_VERSION;
inline constexpr char kTrackTitlePrefix[] = TUNELET_PROGRAM_NAME " ver." TUNELET_VERSION " - ";

// The popup menu's items, in menu order.
struct MenuItems {
    QAction* about = nullptr;
    QAction* playlist = nullptr;
    QAction* information = nullptr;
    QAction* lyrics = nullptr;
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

// What the settings keep of the window: given at start-up, gathered at the close.
struct MainWindowPlace {
    int left = 0;
    int top = 0;
    bool showInfo = false;
    QString openDialogFolder;
};

class MainWindow final : public QWidget {
    Q_OBJECT

public:
    MainWindow(PlayerSession& session, const MainWindowPlace& place);
    ~MainWindow() override;

    MainWindowPlace place() const;
    FaceWidget& face() const { return *face_; }
    // The first show also shows the face and makes the tray icon and the loading notice.
    void setVisible(bool visible) override;

    // What the session announces.
    void showState();
    void showTrack(const QString& label);
    void showOptions();
    void showLoadingNotice(bool shown);
    void followLanguage();

    // Chooses a file in the open dialog and opens it.
    void openTrack();
    // Sets every item's caption in the current language; runs before each popup.
    void updateMenuTexts();
    void popupMenuAt(const QPoint& screenPoint);

    // Loads and plays the neighbouring entry, as the end of a track does; not from inside a
    // modal window or another load, as the tray's events are not handled then.
    void playNeighbour(TrackStep step);
    void hideOrShow();
    void switchLanguage();
    void onTrayToggle();
    void onTrayHostLeft();
    // Made when first asked for.
    QFileDialog& openDialog();
    const MenuItems& menuItems() const { return menu_; }
    // The other parts' object names: "loadingNotice", "popupMenu".

Q_SIGNALS:
    void infoWindowToggled(bool shown);
    void lyricsWindowToggled(bool shown);
    void aboutBoxRequested();
    void playlistEditorRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    // Files go in after the current entry; a playlist file among them replaces the list.
    void dropEvent(QDropEvent* event) override;
    // Left and Right seek 5 s back and on, Space plays or pauses (the face takes its own keys
    // first).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createFace();
    void createLoadingNotice();
    void createOpenDialog();
    void createPopupMenu();
    void createTrayIcon();
    QAction* addMenuItem(const QString& caption, const std::function<void()>& command);
    void runFaceCommand(FaceCommand command, const QPoint& screenPoint);

    PlayerSession& session_;
    FaceWidget* face_ = nullptr;
    QLabel* loadingNotice_ = nullptr;
    QFileDialog* openDialog_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    MenuItems menu_;
    RememberedPlace place_;
    TrayIcon* trayIcon_ = nullptr;
    // Hidden by Hide while a tray was there to bring it back.
    bool hiddenToTray_ = false;
    QString openDialogFolder_;
};

} // namespace tunelet
