/*
 * Sorts the arguments into files and options and supplies the texts for the answers. A request for
 * help wins over one for the version, that over an unknown option, and only without these are the
 * files returned. The arguments must come without the program's name, which would count as a file.
 */
#include "desktop/CommandLine.h"

#include "program/ProgramIdentity.h"

namespace tunelet {

namespace {

const QString kEndOfOptions = QStringLiteral("--");

// A lone "-" and an empty argument are not options, so they end up among the files.
bool IsOption(const QString& argument) {
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
}

bool AsksForHelp(const QString& option) {
    return option == QLatin1String("--help") || option == QLatin1String("-h");
}

bool AsksForVersion(const QString& option) {
    return option == QLatin1String("--version");
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool versionAsked = false;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (optionsEnded || !IsOption(argument)) {
            // After "--" even "--help" lands here as a file name.
            line.files << argument;
        } else if (argument == kEndOfOptions) {
            optionsEnded = true;
        } else if (AsksForHelp(argument)) {
            return {CommandLineRequest::ShowHelp, {}, {}, {}};
        } else if (AsksForVersion(argument)) {
            // Only noted, because a later "--help" still wins: "--version -h" shows the help.
            versionAsked = true;
        } else if (line.unknownOption.isEmpty()) {
            // The first unknown option is the one reported; later ones are dropped.
            line.unknownOption = argument;
        }
    }
    if (versionAsked) {
        return {CommandLineRequest::ShowVersion, {}, {}, {}};
    }
    if (!line.unknownOption.isEmpty()) {
        return {CommandLineRequest::RejectOption, {}, line.unknownOption, {}};
    }
    return line;
}

QString HelpText() {
    return QStringLiteral(
        "Usage: tunelet [OPTION]... [--] [FILE]...\n"
        "Plays the MIDI file FILE (.mid, .rmi, .kar) at once; several FILEs go into the track\n"
        "list in their order and the first plays. With no FILE nothing is loaded at the start.\n"
        "When Tunelet already runs for this user, the FILEs are handed to it and go in after\n"
        "its current track, the first playing; with no FILE the running Tunelet is shown.\n"
        "\n"
        "  -h, --help     print this help and exit\n"
        "      --version  print the version and exit\n"
        "  --             end of the options: every later argument is a file name, also one\n"
        "                 that begins with '-'\n"
        "\n"
        "Qt's own options, such as -platform NAME, are accepted before '--'.\n");
}

QString VersionText() {
    return QStringLiteral(TUNELET_PROGRAM_NAME " " TUNELET_VERSION "\n");
}

QString UnknownOptionText(const QString& option) {
    // One arg call fills both places, so "-a.mid" is named in the message and again in the
    // suggested command.
    return QStringLiteral("unknown option '%1'\n"
                          "A file whose name begins with '-' goes after '--': tunelet -- %1\n"
                          "Try 'tunelet --help' for more information.\n")
        .arg(option);
}

} // namespace tunelet
