#include "program/StandardError.h"

#include "files/WriteAll.h"

#include <string>
#include <unistd.h>

namespace tunelet {

void SayOnStandardError(std::string_view message) {
    // The command's name, from the program's name in the top CMakeLists.txt.
    std::string line = TUNELET_COMMAND_NAME ": ";
    line += message;
    if (line.back() != '\n') {
        line += '\n';
    }
    // Nothing is left to tell of a standard error that can't be written.
    static_cast<void>(WriteAll(STDERR_FILENO, line.data(), line.size()));
}

} // namespace tunelet
