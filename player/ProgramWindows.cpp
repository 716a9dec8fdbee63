#include "player/ProgramWindows.h"

#include "player/MainWindow.h"
#include "windows/AboutBox.h"
#include "windows/InfoWindow.h"
#include "windows/PlaylistEditor.h"

#include <QAction>

namespace tunelet {

ProgramWindows::ProgramWindows() {
    mainWindow_ = std::make_unique<TForm1>();
    Form1 = mainWindow_.get();
    infoWindow_ = std::make_unique<TIWForm>(Form1, Form1->miShow->isChecked());
    IWForm = infoWindow_.get();
    aboutBox_ = std::make_unique<TForm4>(Form1);
    Form4 = aboutBox_.get();
    playlistEditor_ = std::make_unique<TPLEditor>(Form1);
    PLEditor = playlistEditor_.get();
    // Closing the main window ends the program, whatever else is open.
    for (QWidget* companion : std::initializer_list<QWidget*>{IWForm, Form4, PLEditor}) {
        companion->setAttribute(Qt::WA_QuitOnClose, false);
    }
}

ProgramWindows::~ProgramWindows() {
    playlistEditor_.reset();
    PLEditor = nullptr;
    aboutBox_.reset();
    Form4 = nullptr;
    infoWindow_.reset();
    IWForm = nullptr;
    mainWindow_.reset();
    Form1 = nullptr;
}

} // namespace tunelet
