#pragma once

// The process's arguments, shared between Qt and Tunelet. Qt's own options (-platform NAME,
// -style NAME...) are told apart here, before any display is opened, so that a later start
// can hand its request over without one and a wrong option is answered without one. The
// application object is given only Qt's options, so it can never take a file name for one of
// them; the rest is Tunelet's, names kept as the exact bytes the shell passed
// (files/PathBytes).

#include "desktop/CommandLine.h"

#include <QByteArray>
#include <optional>
#include <string_view>
#include <vector>

namespace tunelet {

class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    // --help and --version are answered on standard output, an unknown option on standard
    // error, before anything needs a display; the exit status, or nothing when the program is
    // to start.
    [[nodiscard]] std::optional<int> answerBeforeStart() const;

    // The program's name and Qt's options, for the application object, which may remove its
    // options from them; both must outlive it.
    int& qtArgc() { return qtArgc_; }
    char** qtArgv() { return qtArgv_.data(); }

    // The value of one of Qt's options ("platform", "display"), the last one given.
    [[nodiscard]] std::optional<QByteArray> qtOptionValue(std::string_view name) const;

    // What the command line asks of Tunelet itself, its files made absolute from the working
    // folder. Every file named is to be played, in its order.
    [[nodiscard]] CommandLine commandLine() const;

private:
    std::vector<char*> qtArgv_;
    int qtArgc_ = 0;
    std::vector<char*> tunelets_;
};

} // namespace tunelet
