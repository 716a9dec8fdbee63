#pragma once

// SIGTERM, SIGINT and SIGHUP end the program the way its Exit command does, settings written,
// instead of killing it. The handler only writes a byte to a pipe; the event loop reads it and
// asks for the close.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tunelet {

// Held by the main window while its close decides whether the program may end: a failed save
// shows a box there, and the window system drops any close asked for under it.
class ProgramClosing {
public:
    ProgramClosing();
    ~ProgramClosing();
    ProgramClosing(const ProgramClosing&) = delete;
    ProgramClosing& operator=(const ProgramClosing&) = delete;

    [[nodiscard]] static bool underWay();
};

// What an outside request to end (a signal, the media controls' Quit) does: `close`, or, while
// a close is already under way, the end of the program at once, nothing more written.
void EndProgram(const std::function<void()>& close);

class TerminationSignals : public QObject {
public:
    // `close` runs in the event loop, through EndProgram, once for the signals that came since
    // it last ran.
    explicit TerminationSignals(std::function<void()> close);
    // The signals kill the program again.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void signalled();

    std::function<void()> close_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tunelet
