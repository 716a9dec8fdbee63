#pragma once

// SIGTERM and SIGINT end the program the way its Exit command does, settings written, instead
// of killing it. The handler only writes a byte to a pipe; the event loop reads it and asks
// for the close.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tunelet {

class TerminationSignals : public QObject {
public:
    // `close` runs in the event loop, once for the signals that came since it last ran.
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
