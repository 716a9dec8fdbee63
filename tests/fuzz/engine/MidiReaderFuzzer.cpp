// libFuzzer harness over the MIDI reader and what the engine builds from what it read.

#include "engine/MidiFile.h"
#include "engine/Song.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tunelet::engine;
    const ReadResult read = ReadMidi({data, size});
    if (read.status == ReadStatus::Failed) {
        return 0;
    }
    const Song song(read.file);
    volatile double sink = song.durationSeconds();
    for (const SongEvent& event : song.events()) {
        sink = sink + song.secondsOf(event) + static_cast<double>(song.payloadOf(event).size());
    }
    const double middle = song.tickOfMusicTime(song.length() / 2.0);
    sink = sink + static_cast<double>(song.firstEventFrom(middle)) +
           song.tempo().tickAt(song.tempo().secondsAt(middle));
    return 0;
}
