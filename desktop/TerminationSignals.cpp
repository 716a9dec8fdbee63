#include "desktop/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tunelet {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_closesUnderWay = 0;

// Read end and write end; one program has one event loop to wake.
int g_pipe[2] = {-1, -1};

void WakeTheLoop(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a close request.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

void Handle(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

ProgramClosing::ProgramClosing() {
    ++g_closesUnderWay;
}

ProgramClosing::~ProgramClosing() {
    --g_closesUnderWay;
}

bool ProgramClosing::underWay() {
    return g_closesUnderWay > 0;
}

void EndProgram(const std::function<void()>& close) {
    if (!ProgramClosing::underWay()) {
        close();
        return;
    }
    // Every loop ends, the box's too; the close then finds the program ending and writes nothing.
    QCoreApplication::exit(0);
}

TerminationSignals::TerminationSignals(std::function<void()> close) : close_(std::move(close)) {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::signalled);
    Handle(WakeTheLoop);
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    Handle(SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::signalled() {
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    EndProgram(close_);
}

} // namespace tunelet
