#pragma once

// Writing a whole buffer to a descriptor, through interrupted and partial writes.

#include <cstddef>

namespace tunelet {

// True when every byte was written; false with errno set otherwise (EIO when the file took
// nothing without saying why).
bool WriteAll(int fd, const void* data, std::size_t size);

} // namespace tunelet
