// A small writer of standard MIDI files: tracks of timed events, serialised as type 1.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tunelet::demo {

using Bytes = std::vector<std::uint8_t>;

// The variable-length quantity of delta times and meta lengths, at most 0x0FFFFFFF.
Bytes VariableLength(std::uint32_t value);

class MidiTrack {
public:
    void name(std::string_view text);
    void text(std::uint32_t tick, std::string_view text);
    void tempo(std::uint32_t tick, double beatsPerMinute);
    void timeSignature(std::uint32_t tick, int numerator, int denominatorPower);
    void keySignature(std::uint32_t tick, int sharps, bool minor);
    void program(std::uint32_t tick, int channel, int program);
    void controller(std::uint32_t tick, int channel, int number, int value);
    void note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);
    void end(std::uint32_t tick);

    // The MTrk chunk: events in time order, a note's end before any other event of its tick.
    Bytes chunk() const;

private:
    enum class Order { NoteOff, Other, NoteOn };
    struct Event {
        std::uint32_t tick;
        Order order;
        Bytes data;
    };
    void add(std::uint32_t tick, Order order, Bytes data);
    void meta(std::uint32_t tick, std::uint8_t type, const Bytes& payload);

    std::vector<Event> events_;
    std::uint32_t endTick_ = 0;
};

// A type 1 file of the given tracks at the given ticks per quarter note.
Bytes StandardMidiFile(const std::vector<MidiTrack>& tracks, std::uint16_t ticksPerQuarter);

} // namespace tunelet::demo
