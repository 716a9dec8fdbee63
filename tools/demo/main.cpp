// Writes Tunelet's demo song, a standard MIDI file, to the path given.

#include "tools/demo/DemoSong.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.mid\n", argv[0]);
        return 2;
    }
    const tunelet::demo::Bytes song = tunelet::demo::MakeDemoSong();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(song.data()),
              static_cast<std::streamsize>(song.size()));
    // Closing flushes what the stream still buffers and sets its fail bit if that fails, so the
    // one test below covers opening, writing and closing alike.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: can't write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
