#pragma once

// Reading a whole file that must be a plain one of bounded size. A FIFO, a device or a folder
// given where a file is expected would block the open, never end or fill the memory; each is
// refused with its reason instead. Needs nothing but the standard library and POSIX.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tunelet {

struct FileRead {
    std::vector<std::uint8_t> bytes;
    std::string problem;  // empty when the whole file was read
    bool opened = false;  // false: the open failed (the path form only)
    bool missing = false; // the file does not exist (problem says so too)

    bool ok() const { return problem.empty(); }
};

// Opens path without blocking and without letting the descriptor leak into children; a link
// is followed.
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes);

// The same on a descriptor opened by the caller, who keeps and closes it.
FileRead ReadRegularFile(int fd, std::size_t maxBytes);

// "larger than 16 MB", the words used when a file is over maxBytes.
std::string TooLargeText(std::size_t maxBytes);

inline constexpr char kNotRegularFileText[] = "not a regular file";

// A write past the file-size limit (ulimit -f) then fails with EFBIG and is reported as a full
// disk is, instead of killing the program and leaving a file cut short.
void IgnoreFileSizeSignal();

} // namespace tunelet
