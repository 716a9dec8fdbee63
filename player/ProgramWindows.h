#pragma once

// The program's four windows, created in the order the later ones rely on (the main window
// reads the settings and picks the language first) and destroyed after the message loop.

#include <memory>

namespace tunelet {

class TForm1;
class TIWForm;
class TForm4;
class TPLEditor;

class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

private:
    std::unique_ptr<TForm1> mainWindow_;
    std::unique_ptr<TIWForm> infoWindow_;
    std::unique_ptr<TForm4> aboutBox_;
    std::unique_ptr<TPLEditor> playlistEditor_;
};

} // namespace tunelet
