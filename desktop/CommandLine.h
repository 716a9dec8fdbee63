#pragma once

// What the command line asks of Tunelet. Options come first; "--" ends them, so every later
// argument is a file name, even one that begins with "-". Qt's own options (-platform NAME,
// -style NAME...) are set apart before (desktop/ProgramArguments).

#include "files/OutsidePath.h"

#include <QString>
#include <QStringList>

namespace tunelet {

enum class CommandLineRequest { Play, ShowHelp, ShowVersion, RejectOption };

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::Play;
    // The file names in their order (Play only).
    QStringList files;
    // The first argument that looked like an option and is none of Tunelet's (RejectOption).
    QString unknownOption;
    // Files left out because no process could open them by the name given: a relative one
    // whose working folder can't be named, or one whose full name is over the system's limit.
    QList<RefusedPath> unnamable;
};

// --help (or -h) anywhere before "--" wins over --version, which wins over an unknown option.
// "-" alone is a file name.
[[nodiscard]] CommandLine ParseCommandLine(const QStringList& arguments);

// The standard-output answers to --help and --version, and the standard-error one to an
// unknown option (after the program's name, which standard error's messages begin with); each
// ends with a line break.
[[nodiscard]] QString HelpText();
[[nodiscard]] QString VersionText();
[[nodiscard]] QString UnknownOptionText(const QString& option);

inline constexpr int kUnknownOptionStatus = 2;
// Every file named was left out (CommandLine::unnamable): nothing to hand over or play.
inline constexpr int kNoFileNamedStatus = 1;

} // namespace tunelet
