#pragma once

// The process's arguments, shared between Qt and Tunelet. Qt takes its own options wherever
// they stand, also after "--", so the application object is given only what comes before
// "--"; the rest stays Tunelet's file names. Names are kept as the exact bytes the shell
// passed (core/PathBytes).

#include "desktop/CommandLine.h"

#include <optional>
#include <vector>

namespace tunelet {

class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    // --help and --version are answered on standard output before anything needs a display;
    // the exit status, or nothing when the program is to start.
    [[nodiscard]] std::optional<int> answerBeforeStart() const;

    // For the application object, which may remove its options from them; both must outlive it.
    int& qtArgc() { return qtArgc_; }
    char** qtArgv() { return qtArgv_.data(); }

    // Once Qt has taken its options: what is left of the command line.
    [[nodiscard]] CommandLine afterQt() const;
    // An option left over is reported on standard error; the exit status, or nothing.
    [[nodiscard]] std::optional<int> rejectUnknownOption() const;

private:
    std::vector<char*> qtArgv_;
    int qtArgc_ = 0;
    std::vector<char*> fileTail_;
    int argc_;
    char** argv_;
};

} // namespace tunelet
