// Any bytes parse; every entry is an absolute path that the writer can write, and writing the
// entries and parsing that again gives the same entries and refuses nothing.
#include "playlist/PlaylistFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

bool Writable(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && tunelet::PathRefusalReason(path).isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tunelet::AdmittedPaths read = tunelet::ParsePlaylist(bytes, "/playlists");
    if (!std::all_of(read.paths.begin(), read.paths.end(), Writable)) {
        std::abort();
    }
    const tunelet::AdmittedPaths again =
        tunelet::ParsePlaylist(tunelet::SerializePlaylist(read.paths), "/elsewhere");
    if (again.paths != read.paths || !again.refused.isEmpty()) {
        std::abort();
    }
    return 0;
}
