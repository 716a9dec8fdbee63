#pragma once

// Links at a file's name are followed only when they belong to the user, as the kernel's
// protected-symlinks rule would have it in a folder others may write: a link another user
// planted there could otherwise turn the user's own read or write to a file of the user's.

#include "files/RegularFile.h"

#include <cstddef>
#include <string>

namespace tunelet {

inline constexpr char kForeignLinkText[] = "a link that belongs to another user";

struct FollowedPath {
    std::string file; // where the path leads: its last part is no link, or does not exist
    bool throughLink = false;
    std::string problem;  // not empty: no file is to be used there, for this reason
    std::string failedAt; // with a problem: the link it is about
};

FollowedPath FollowOwnLinks(const std::string& path);

// ReadRegularFile on the file the path leads to through links of the user's own; at a link of
// someone else's nothing is read, and problem says why.
FileRead ReadThroughOwnLinks(const std::string& path, std::size_t maxBytes);

// "dir/name" → "dir"; a bare name is in ".".
std::string FolderOf(const std::string& path);

} // namespace tunelet
