#pragma once

// Replacing a file's contents so that a crash, a full disk or a killed program leaves the old
// file or the new one whole: the bytes go to a file of a name of its own beside it
// ("NAME.XXXXXX.tmp", so that two programs replacing one file never meet), are flushed to disk
// and renamed over the file. The temporary file is locked while it is written, so that a
// clean-up of leftovers by another program can tell it from one a crash left.

#include <optional>
#include <string>
#include <string_view>

namespace tunelet {

struct FileWriteFailure {
    enum class Step { Create, Write };

    Step step = Step::Write;
    std::string file; // what the failing step was on: the path, the file a link at it leads
                      // to, the link itself or the temporary file beside it
    std::string problem;
};

// Replaces the contents of the file at path. A link of the user's own is followed to a regular
// file; a link of someone else's, a link leading nowhere and anything that is not a regular
// file are never written through or replaced, and neither is a file whose permission bits let
// the user write none of it (root included: a file made read-only stays as it is). Where the
// folder takes no new file but the file may be written, it is written in place, its space
// reserved first and the bytes flushed to disk. The file keeps its permissions, and its owner
// and group where the user may give them; a new one gets 0666 less the umask. Creates no
// folder.
std::optional<FileWriteFailure> ReplaceFile(const std::string& path, std::string_view bytes);

// The failure's problem, after the name of the file it was on when that is not path itself.
std::string FailureReason(const std::string& path, const FileWriteFailure& failure);

// Deletes what replacements of path that were killed midway left beside the file (and the
// fixed "NAME.tmp" of earlier versions): plain files of the user's own that no replacement
// is writing now.
void RemoveReplacementLeftovers(const std::string& path);

} // namespace tunelet
