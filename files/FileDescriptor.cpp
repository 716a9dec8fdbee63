#include "files/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace tunelet {

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

int FileDescriptor::close() {
    if (fd_ < 0) {
        return 0;
    }
    // Linux frees the descriptor even when close fails, so it is never closed twice.
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
}

} // namespace tunelet
