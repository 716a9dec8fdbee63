// Any bytes parse; writing the entries and parsing that again gives the same entries, and the
// written file holds the original bytes line for line (only the line ends become CR LF).
#include "playlist/PlaylistFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The input as the writer should give it back: cut at the first NUL, every line end as LF,
// and a last line without one ended.
QByteArray NormalisedLines(QByteArray bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        bytes.append('\n');
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList entries = tunelet::ParsePlaylist(bytes);
    QByteArray written = tunelet::SerializePlaylist(entries);
    if (tunelet::ParsePlaylist(written) != entries) {
        std::abort();
    }
    if (written.replace("\r\n", "\n") != NormalisedLines(bytes)) {
        std::abort();
    }
    return 0;
}
