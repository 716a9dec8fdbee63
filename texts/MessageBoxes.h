#pragma once

// The program's failure reports, all through one presenter: the fatal box, after which the
// application ends; the warning, after which it goes on; and the error of a command that did
// not complete (a settings or playlist file that could not be written or read). Each may carry
// a detail: the reason a reader or writer gave.

#include "files/OutsidePath.h"
#include "program/ProgramIdentity.h"
#include "texts/InterfaceTexts.h"

#include <QString>
#include <functional>

namespace tunelet {

enum class MessageBoxKind { Fatal, Warning, Error };

inline constexpr char kApplicationTitle[] = TUNELET_PROGRAM_NAME;

// Where the boxes are shown. The program's presenter puts up a QMessageBox; a test passes one
// that records what would have been shown.
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    // Asks for a box and returns at once: what asked goes on, and the box comes up from the event
    // loop once the ones asked for before it have closed. `closed` runs once the user has closed
    // it. `detail` is empty when there is none.
    virtual void present(MessageBoxKind kind, const QString& caption, const QString& text,
                         const QString& detail, std::function<void()> closed) = 0;

    // Told true when a box is asked for while none was up or waiting, false when the last one
    // has closed.
    void setShowingHandler(std::function<void(bool)> handler) {
        showingHandler_ = std::move(handler);
    }

protected:
    void tellShowing(bool showing) const {
        if (showingHandler_) {
            showingHandler_(showing);
        }
    }

private:
    std::function<void(bool)> showingHandler_;
};

class MessageBoxes {
public:
    // Captions and the warning's common line come from `texts` as they are when a box is shown.
    MessageBoxes(MessageBoxPresenter& presenter, const InterfaceTexts& texts)
        : presenter_(presenter), texts_(texts) {}

    // The application ends once the box has closed.
    void fatal(const QString& text, const QString& detail = {});
    void warning(const QString& text, const QString& detail = {});
    // Captioned with the application's title; the text is a reason, as a writer or reader
    // words it. Every detail is a reason too: it is shown in the interface's language. `closed`
    // runs once the box has closed.
    void error(const QString& text, const QString& detail = {}, std::function<void()> closed = {});
    // One warning for all the paths refused at once: the "File not loaded:" text with their
    // names, and their reasons as the detail. Nothing when none was refused.
    void warnOfRefused(const QList<RefusedPath>& refused);

    // True once a fatal box has asked the application to end; the close step must then not run.
    bool fatalRaised() const { return fatalRaised_; }

private:
    // A warning whose reasons are already in the interface's language.
    void warningWithReasons(const QString& text, const QString& reasons);
    // Every box goes through here: a name too long to show is cut in the middle.
    void show(MessageBoxKind kind, const QString& caption, const QString& text,
              const QString& detail, std::function<void()> closed);

    MessageBoxPresenter& presenter_;
    const InterfaceTexts& texts_;
    bool fatalRaised_ = false;
};

// Exit status of a run that ended through the fatal box.
inline constexpr int kFatalExitStatus = 1;

} // namespace tunelet
