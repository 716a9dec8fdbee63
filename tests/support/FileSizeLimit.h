#pragma once

// Holds writes to a few bytes per file, as a full disk would, also for root. The file-size
// signal is ignored as the programs ignore it, so a write past the limit fails the way it
// does for them.

#include "files/RegularFile.h"

#include <sys/resource.h>

namespace tunelet::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        IgnoreFileSizeSignal();
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

} // namespace tunelet::testing
