#pragma once

// Standard MIDI files (types 0, 1 and 2, also inside a RIFF "RMID" form) read from bytes in
// memory. Every length and offset is checked against what is really there: a file broken only
// in part keeps what could be read and says so.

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

// Where an event's sysex or meta bytes lie in a payload buffer.
struct PayloadRef {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Sixteen bytes each: a file of nothing but two-byte events holds eight of them per byte read.
struct MidiEvent {
    std::uint64_t tick = 0; // absolute, in the file's own ticks, from the track's start
    EventKind kind = EventKind::Channel;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0; // meta events: the meta type
    std::uint8_t data2 = 0;
    std::uint32_t payload = 0; // sysex and meta events: index into MidiFile::payloads

    std::uint8_t metaType() const { return data1; }
};
static_assert(sizeof(MidiEvent) == 16);

struct MidiTrack {
    std::vector<MidiEvent> events;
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
    std::vector<PayloadRef> payloads;

    std::span<const std::uint8_t> payloadOf(const MidiEvent& event) const {
        if (event.kind == EventKind::Channel) {
            return {};
        }
        const PayloadRef ref = payloads[event.payload];
        return {payload.data() + ref.offset, ref.size};
    }
};

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    MidiFile file;
    std::string problem; // what was wrong, when status is not Ok
};

ReadResult ReadMidi(std::span<const std::uint8_t> bytes);

// Files larger than this are refused unread: no MIDI file comes near it.
inline constexpr std::size_t kMaxMidiFileBytes = 16u * 1024u * 1024u;

ReadResult ReadMidiFile(const std::string& path);

} // namespace tunelet::engine
