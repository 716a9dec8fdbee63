#pragma once

// An open file descriptor with one owner, closed when the owner goes: moved, never copied.

#include <utility>

namespace tunelet {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The caller owns the descriptor from then on.
    int release() { return std::exchange(fd_, -1); }
    // Closes the one held, if any, and holds fd instead.
    void reset(int fd = -1);
    // Closes now: 0, or the errno of a failed close (some file systems report a write only there).
    int close();

private:
    int fd_ = -1;
};

} // namespace tunelet
