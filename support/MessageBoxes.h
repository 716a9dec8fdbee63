#pragma once

// The program's two failure reports: the fatal box, after which the application ends, and the
// warning, after which it goes on. Both are modal to the main window and carry ERRICON.

#include <QString>

namespace tunelet {

enum class MessageBoxKind { Fatal, Warning };

// Where the boxes are shown. The real presenter puts up a QMessageBox; a test installs one that
// records what would have been shown.
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    virtual void present(MessageBoxKind kind, const QString& caption, const QString& text) = 0;
};

// The program installs the Qt presenter at start; tests install one of their own. With none
// installed the boxes go to standard error.
void SetMessageBoxPresenter(MessageBoxPresenter* presenter);

void ShowFatalError(const QString& msg);
void ShowWarning(const QString& msg);

// True once a fatal box has asked the application to end; the close step must then not run.
bool FatalErrorRaised();
// For tests that run several start-ups in one process.
void ResetFatalError();

// Exit status of a run that ended through the fatal box.
inline constexpr int kFatalExitStatus = 1;

} // namespace tunelet
