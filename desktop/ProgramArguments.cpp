/*
 * Splits the process's arguments at the first "--" and parses them twice. The first pass, before
 * the application object exists, sees the whole line and acts only on help and version. The second
 * joins what Qt left of its share to the untouched tail, so it gives the final reading only after
 * the application object is made. The vectors hold pointers into the process's argv, not copies.
 */
#include "desktop/ProgramArguments.h"

#include "core/PathBytes.h"

#include <cstdio>
#include <cstring>

namespace tunelet {

namespace {

QStringList Decode(char* const* arguments, int count) {
    QStringList decoded;
    for (int i = 0; i < count; ++i) {
        decoded << DecodePathBytes(arguments[i]);
    }
    return decoded;
}

void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = EncodePathBytes(text);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

ProgramArguments::ProgramArguments(int argc, char** argv) : argc_(argc), argv_(argv) {
    int end = 1;
    while (end < argc && std::strcmp(argv[end], "--") != 0) {
        ++end;
    }
    // For "tunelet -style x -- a.mid", end is 3: Qt gets the first three entries, and the tail
    // keeps "--" and "a.mid".
    qtArgv_.assign(argv, argv + end);
    qtArgc_ = end;
    // Qt's argv ends with a null pointer, as the process's own does.
    qtArgv_.push_back(nullptr);
    fileTail_.assign(argv + end, argv + argc);
}

std::optional<int> ProgramArguments::answerBeforeStart() const {
    const CommandLine line = ParseCommandLine(Decode(argv_ + 1, argc_ - 1));
    switch (line.request) {
    case CommandLineRequest::ShowHelp:
        Print(stdout, HelpText());
        return 0;
    case CommandLineRequest::ShowVersion:
        Print(stdout, VersionText());
        return 0;
    case CommandLineRequest::Play:
    case CommandLineRequest::RejectOption:
        // What looks unknown here may be one of Qt's options; judged once Qt has had them.
        break;
    }
    return std::nullopt;
}

CommandLine ProgramArguments::afterQt() const {
    // Qt lowers qtArgc_ through the reference it was given, so that count, not the vector's size,
    // tells what is left.
    return ParseCommandLine(Decode(qtArgv_.data() + 1, qtArgc_ - 1) +
                            Decode(fileTail_.data(), static_cast<int>(fileTail_.size())));
}

std::optional<int> ProgramArguments::rejectUnknownOption() const {
    const CommandLine line = afterQt();
    if (line.request != CommandLineRequest::RejectOption) {
        return std::nullopt;
    }
    Print(stderr, UnknownOptionText(line.unknownOption));
    return kUnknownOptionStatus;
}

} // namespace tunelet
