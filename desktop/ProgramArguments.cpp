#include "desktop/ProgramArguments.h"

#include "files/OutsidePath.h"
#include "files/PathBytes.h"
#include "program/StandardError.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace tunelet {

namespace {

// Qt 6's own options, each also taken with two leading dashes, as Qt does. The window
// system's (-display, -geometry...) are taken by the xcb platform only; given to another one
// they change nothing.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "session",
    "style",
    "stylesheet",
    "qmljsdebugger",
    "display",
    "geometry",
    "title",
    "icon",
    "name",
    "visual",
};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "testability",
                                         "qdevel",  "nograb",      "dograb"};
// Taken as -NAME=VALUE too.
constexpr std::string_view kQtOptionsWithJoinedValue[] = {"style", "stylesheet", "qmljsdebugger"};

template <std::size_t N> bool Among(std::string_view name, const std::string_view (&names)[N]) {
    return std::ranges::find(names, name) != std::end(names);
}

// The option's name without its dashes, or nothing when the argument is no option.
std::optional<std::string_view> OptionName(std::string_view argument) {
    if (argument.size() < 2 || argument[0] != '-' || argument == "--") {
        return std::nullopt;
    }
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument;
}

// How many arguments from `at` are one of Qt's options: 0, 1, or 2 with its value.
int QtOptionLength(char* const* arguments, int at, int count) {
    const auto name = OptionName(arguments[at]);
    if (!name) {
        return 0;
    }
    if (Among(*name, kQtFlags)) {
        return 1;
    }
    if (const auto equals = name->find('='); equals != std::string_view::npos) {
        return Among(name->substr(0, equals), kQtOptionsWithJoinedValue) ? 1 : 0;
    }
    // Without its value it is none of Qt's: reported as unknown.
    return Among(*name, kQtOptionsWithValue) && at + 1 < count ? 2 : 0;
}

QStringList Decode(const std::vector<char*>& arguments) {
    QStringList decoded;
    for (const char* argument : arguments) {
        decoded << DecodePathBytes(argument);
    }
    return decoded;
}

void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = EncodePathBytes(text);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Why no process could open the file by its full name, or an empty text when one can.
QString UnnamableReason(const QString& absolute) {
    if (!absolute.startsWith(QLatin1Char('/'))) {
        return QStringLiteral("the working folder can't be named (was it removed?), so the file "
                              "can't be found by this name; give its full name");
    }
    if (EncodePathBytes(absolute).size() >= PATH_MAX) {
        return QStringLiteral("its full name is longer than the system's limit of %1 bytes, so no "
                              "program can open it by that name; give it from a shallower folder")
            .arg(PATH_MAX - 1);
    }
    return {};
}

} // namespace

ProgramArguments::ProgramArguments(int argc, char** argv) {
    qtArgv_.push_back(argv[0]);
    int at = 1;
    for (; at < argc && std::strcmp(argv[at], "--") != 0;) {
        const int length = QtOptionLength(argv, at, argc);
        if (length == 0) {
            tunelets_.push_back(argv[at++]);
        }
        for (int i = 0; i < length; ++i) {
            qtArgv_.push_back(argv[at++]);
        }
    }
    tunelets_.insert(tunelets_.end(), argv + at, argv + argc);
    qtArgc_ = static_cast<int>(qtArgv_.size());
    // Qt's argv ends with a null pointer, as the process's own does.
    qtArgv_.push_back(nullptr);
}

std::optional<int> ProgramArguments::answerBeforeStart() const {
    const CommandLine line = commandLine();
    for (const RefusedPath& file : line.unnamable) {
        SayOnStandardError(
            EncodePathBytes(QStringLiteral("%1: %2; it is left out").arg(file.shown, file.reason))
                .toStdString());
    }
    if (line.request == CommandLineRequest::Play && line.files.isEmpty() &&
        !line.unnamable.isEmpty()) {
        return kNoFileNamedStatus;
    }
    switch (line.request) {
    case CommandLineRequest::ShowHelp:
        Print(stdout, HelpText());
        return 0;
    case CommandLineRequest::ShowVersion:
        Print(stdout, VersionText());
        return 0;
    case CommandLineRequest::RejectOption:
        SayOnStandardError(EncodePathBytes(UnknownOptionText(line.unknownOption)).toStdString());
        return kUnknownOptionStatus;
    case CommandLineRequest::Play:
        break;
    }
    return std::nullopt;
}

std::optional<QByteArray> ProgramArguments::qtOptionValue(std::string_view name) const {
    std::optional<QByteArray> value;
    for (int at = 1; at < qtArgc_; at += QtOptionLength(qtArgv_.data(), at, qtArgc_)) {
        if (OptionName(qtArgv_[at]) == name) {
            value = qtArgv_[at + 1];
        }
    }
    return value;
}

CommandLine ProgramArguments::commandLine() const {
    CommandLine line = ParseCommandLine(Decode(tunelets_));
    // Here, where the working folder is the user's: a later start hands its files to a
    // Tunelet that runs elsewhere, and the list outlives any folder.
    const QByteArray folder = WorkingFolderBytes();
    QStringList named;
    for (const QString& file : std::as_const(line.files)) {
        const QString absolute = AbsolutePath(file, folder);
        if (const QString reason = UnnamableReason(absolute); !reason.isEmpty()) {
            line.unnamable.append({ShownPath(file), reason});
        } else {
            named.append(absolute);
        }
    }
    line.files = named;
    return line;
}

} // namespace tunelet
