#pragma once

// Standard error in the program's one voice: every message the program writes there, from any
// layer, begins with its command's name, "tunelet: ".

#include <string_view>

namespace tunelet {

// Writes the name, the message and a line break (unless the message ends with one) in one
// write, so the messages of two threads never mix. The lines after a message's first are its
// detail and are written as they are.
void SayOnStandardError(std::string_view message);

} // namespace tunelet
