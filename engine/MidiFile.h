#pragma once

// Standard MIDI files (types 0, 1 and 2, also inside a RIFF "RMID" form) read from bytes in
// memory. Every length and offset is checked against what is really there: a file broken only
// in part keeps what could be read and says so.

#include "engine/EngineApi.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tunelet::engine {

enum class ReadStatus {
    Ok,
    Partial, // something was cut short or malformed; what came before it was kept
    Failed,  // not a MIDI file, or nothing in it can be played
};

enum class EventKind : std::uint8_t {
    Channel, // status, data1, data2
    SysEx,   // payload without the leading F0 and the trailing F7
    Meta,    // meta type (in data1) and payload
};

inline constexpr std::uint8_t kMetaTempo = 0x51;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaCopyright = 0x02;
inline constexpr std::uint8_t kMetaTrackName = 0x03;

// Where an event's sysex or meta bytes lie in a payload buffer.
struct PayloadRef {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// A 64-bit tick kept as two halves, so that the events holding it need only 4-byte alignment.
class PackedTick {
public:
    PackedTick() = default;
    PackedTick(std::uint64_t tick)
        : low_(static_cast<std::uint32_t>(tick)), high_(static_cast<std::uint32_t>(tick >> 32)) {}
    operator std::uint64_t() const { return std::uint64_t{high_} << 32 | low_; }

private:
    std::uint32_t low_ = 0;
    std::uint32_t high_ = 0;
};

// Twelve bytes each: a file of nothing but two-byte events holds six of them per byte read.
// The few events with bytes of their own find them through their track's payload list.
struct MidiEvent {
    PackedTick tick; // absolute, in the file's own ticks, from the track's start
    EventKind kind = EventKind::Channel;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0; // meta events: the meta type
    std::uint8_t data2 = 0;

    std::uint8_t metaType() const { return data1; }
};
static_assert(sizeof(MidiEvent) == 12);

// The bytes of the event at this index of a list of events.
struct IndexedPayload {
    std::uint32_t event = 0;
    PayloadRef bytes;
};

struct MidiTrack {
    std::vector<MidiEvent> events;
    std::vector<IndexedPayload> payloads; // of its sysex and meta events, in their order
    std::uint64_t endTick = 0; // the end-of-track event's tick, or the last event's when missing
};

struct Division {
    bool smpte = false;
    std::uint16_t ticksPerQuarter = 0; // when not SMPTE
    std::uint8_t framesPerSecond = 0;  // SMPTE: 24, 25, 29 (meaning 29.97) or 30
    std::uint8_t ticksPerFrame = 0;    // SMPTE
};

struct MidiFile {
    std::uint16_t format = 0;
    Division division;
    std::vector<MidiTrack> tracks;
    std::vector<std::uint8_t> payload; // sysex and meta bytes of all events

    // The event's sysex or meta bytes; the event is one of the track's.
    std::span<const std::uint8_t> payloadOf(const MidiTrack& track, const MidiEvent& event) const;
};

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    MidiFile file;
    std::string problem; // what was wrong, when status is not Ok
};

ReadResult ReadMidi(std::span<const std::uint8_t> bytes);

// The payload of the event at the index, in a list sorted by event index; empty when it has none.
std::span<const std::uint8_t> FindPayload(std::span<const IndexedPayload> payloads,
                                          std::uint32_t event, std::span<const std::uint8_t> bytes);

ReadResult ReadMidiFile(const std::string& path);

} // namespace tunelet::engine
