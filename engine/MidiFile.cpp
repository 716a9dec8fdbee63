/*
 * Parses a standard MIDI file, bare or wrapped in a RIFF form, into tracks of timed events.
 * ReadMidiFile fetches the bytes, ReadMidi unwraps them, and readStandardMidi checks the header
 * and hands each track chunk to a TrackReader of its own. Payloads of meta and SysEx events from
 * all tracks share one byte vector in the MidiFile; each track keeps an index into it by event
 * number, which FindPayload searches. Damage within a track keeps the events read before it and
 * makes the result Partial, while an unusable header makes it Failed.
 */
#include "engine/MidiFile.h"

#include "files/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tunelet::engine {
namespace {

using Bytes = std::span<const std::uint8_t>;

// A cursor over bytes it does not own. pos_ never passes the end, so remaining() can't wrap below
// zero, and a read that does not fit gives nullopt.
class ByteReader {
public:
    explicit ByteReader(Bytes bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    std::size_t position() const { return pos_; }

    std::optional<std::uint8_t> byte() {
        if (atEnd()) {
            return std::nullopt;
        }
        return bytes_[pos_++];
    }
    std::optional<std::uint8_t> peek() const {
        if (atEnd()) {
            return std::nullopt;
        }
        return bytes_[pos_];
    }
    std::optional<Bytes> take(std::size_t count) {
        // Compared with what remains, not as pos_ + count, which could overflow for a huge count.
        if (count > remaining()) {
            return std::nullopt;
        }
        Bytes taken = bytes_.subspan(pos_, count);
        pos_ += count;
        return taken;
    }
    // For sizes up to 4; with more, the first bytes would be shifted out. The bytes 01 E0 give 1 *
    // 256 + 224 = 480.
    std::optional<std::uint32_t> bigEndian(int size) {
        auto taken = take(static_cast<std::size_t>(size));
        if (!taken) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::uint8_t b : *taken) {
            value = (value << 8) | b;
        }
        return value;
    }
    std::optional<std::uint32_t> littleEndian32() {
        auto taken = take(4);
        if (!taken) {
            return std::nullopt;
        }
        return std::uint32_t((*taken)[0]) | std::uint32_t((*taken)[1]) << 8 |
               std::uint32_t((*taken)[2]) << 16 | std::uint32_t((*taken)[3]) << 24;
    }
    // A variable-length number of at most four bytes, as standard MIDI files allow.
    std::optional<std::uint32_t> variableLength() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            auto b = byte();
            if (!b) {
                return std::nullopt;
            }
            // Seven bits from each byte, the highest group first: 81 48 gives 1, then 1 * 128 + 72
            // = 200.
            value = (value << 7) | (*b & 0x7Fu);
            if ((*b & 0x80u) == 0) {
                return value;
            }
        }
        // The fourth byte still announced another. The largest value that gets through is
        // therefore 2^28 - 1.
        return std::nullopt;
    }

private:
    Bytes bytes_;
    std::size_t pos_ = 0;
};

// The size is tested first because memcmp reads four bytes whatever the span holds.
bool hasId(Bytes bytes, const char* id) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), id, 4) == 0;
}

// Data bytes of a channel message, by the high nibble of its status.
int channelDataBytes(std::uint8_t status) {
    // The low nibble is the channel: C5 becomes C0, a program change, which has one data byte; D0
    // is channel pressure, with one too.
    const std::uint8_t kind = status & 0xF0u;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// System common and real-time messages have no place in a file; skipped with their wire size.
int systemMessageDataBytes(std::uint8_t status) {
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

// Reads one track and is then used up: tick, running status and an open SysEx message must not
// carry over into the next track. The MidiFile has to outlive it, as payloads are appended there.
class TrackReader {
public:
    TrackReader(Bytes chunk, MidiFile& file) : reader_(chunk), file_(file) {}

    // Reads events up to the end-of-track; false when the track ended some other way.
    bool read(MidiTrack& track) {
        // An event takes at least two bytes: reserving for that many keeps the events from
        // being copied while they grow, and the pages never written cost no memory.
        track.events.reserve(reader_.remaining() / 2);
        return readEvents(track);
    }

    // Means something only after read() gave false. It points at string literals, so it stays
    // valid after the reader is gone.
    const char* problem() const { return problem_; }

private:
    bool readEvents(MidiTrack& track) {
        while (!reader_.atEnd()) {
            auto delta = reader_.variableLength();
            if (!delta) {
                problem_ = "bad delta time";
                return false;
            }
            // Deltas add up to an absolute tick. Each can be almost 2^28, so seventeen of them
            // could already pass 32 bits.
            tick_ += *delta;
            // Set before the event is read, so a track that breaks off here still counts the time
            // up to the broken event.
            track.endTick = tick_;
            if (!readEvent(track)) {
                return false;
            }
            // Bytes of the chunk behind the end-of-track event are ignored.
            if (endOfTrack_) {
                return true;
            }
        }
        problem_ = "track without end-of-track";
        return false;
    }

    bool readEvent(MidiTrack& track) {
        auto first = reader_.peek();
        if (!first) {
            problem_ = "event cut short";
            return false;
        }
        // Must come before the test for system messages below, which FF would also pass.
        if (*first == 0xFF) {
            reader_.byte();
            return readMeta(track);
        }
        if (*first == 0xF0 || *first == 0xF7) {
            reader_.byte();
            return readSysEx(track, *first);
        }
        if (*first > 0xF0) {
            reader_.byte();
            return skip(systemMessageDataBytes(*first));
        }
        // What is left is a channel status or, under running status, a first data byte. It stays
        // unread, since only readChannel can tell which of the two to consume.
        return readChannel(track);
    }

    bool readChannel(MidiTrack& track) {
        // Never empty here: readEvent has already peeked at this byte.
        std::uint8_t status = *reader_.peek();
        if (status & 0x80u) {
            reader_.byte();
            runningStatus_ = status;
        } else if (runningStatus_ != 0) {
            // Running status: after 90 3C 40, an event of just 3E 40 is read as 90 3E 40. The byte
            // peeked at is data, so it is left for dataByte.
            status = runningStatus_;
        } else {
            problem_ = "data byte without a status";
            return false;
        }
        MidiEvent event;
        event.tick = tick_;
        event.status = status;
        if (!dataByte(event.data1)) {
            return false;
        }
        if (channelDataBytes(status) == 2 && !dataByte(event.data2)) {
            return false;
        }
        track.events.push_back(event);
        return true;
    }

    bool dataByte(std::uint8_t& value) {
        auto b = reader_.byte();
        // A set high bit marks a status byte where data was due; the track ends here, as the
        // reader does not search for the next event.
        if (!b || (*b & 0x80u)) {
            problem_ = "channel message cut short";
            return false;
        }
        value = *b;
        return true;
    }

    bool skip(int count) {
        if (!reader_.take(static_cast<std::size_t>(count))) {
            problem_ = "event cut short";
            return false;
        }
        return true;
    }

    std::optional<Bytes> sizedPayload() {
        auto length = reader_.variableLength();
        if (!length) {
            problem_ = "bad event length";
            return std::nullopt;
        }
        // The length comes from the file and is checked against the rest of the chunk before
        // anything is copied.
        auto data = reader_.take(*length);
        if (!data) {
            problem_ = "event longer than its track";
        }
        return data;
    }

    bool readMeta(MidiTrack& track) {
        auto type = reader_.byte();
        if (!type) {
            problem_ = "meta event cut short";
            return false;
        }
        auto data = sizedPayload();
        if (!data) {
            return false;
        }
        MidiEvent event;
        event.tick = tick_;
        event.kind = EventKind::Meta;
        event.status = 0xFF;
        event.data1 = *type;
        // Has to precede the push, because addPayload takes the present event count as the index
        // of the event to come.
        addPayload(track, *type == kMetaEndOfTrack ? Bytes{} : *data);
        track.events.push_back(event);
        endOfTrack_ = *type == kMetaEndOfTrack;
        return true;
    }

    // F0 packets start a message; F7 packets continue one that has not ended yet, or else carry
    // raw bytes ("escapes"), of which only a whole message is worth keeping.
    bool readSysEx(MidiTrack& track, std::uint8_t status) {
        auto data = sizedPayload();
        if (!data) {
            return false;
        }
        if (status == 0xF0) {
            // A new F0 packet replaces a message still waiting for its end; the unfinished one is
            // dropped.
            pendingSysEx_.assign(data->begin(), data->end());
            sysExOpen_ = true;
        } else if (sysExOpen_) {
            // For example F0 with 43 12, then F7 with 00 F7, becomes the one message 43 12 00.
            pendingSysEx_.insert(pendingSysEx_.end(), data->begin(), data->end());
        } else if (data->size() >= 2 && data->front() == 0xF0) {
            // Skips the F0 among the raw bytes, so the payload begins after it, just as with an
            // ordinary F0 packet.
            pendingSysEx_.assign(data->begin() + 1, data->end());
            sysExOpen_ = true;
        } else {
            return true;
        }
        // A closing F7 completes the message and is not stored. Without one the message stays open
        // for later F7 packets, and if the track ends first it is never emitted.
        if (!pendingSysEx_.empty() && pendingSysEx_.back() == 0xF7) {
            pendingSysEx_.pop_back();
            emitSysEx(track);
        }
        return true;
    }

    void emitSysEx(MidiTrack& track) {
        sysExOpen_ = false;
        MidiEvent event;
        // The time of the packet that completed the message, not of the one that began it.
        event.tick = tick_;
        event.kind = EventKind::SysEx;
        event.status = 0xF0;
        addPayload(track, pendingSysEx_);
        track.events.push_back(event);
        pendingSysEx_.clear();
    }

    // For the event about to be added to the track.
    void addPayload(MidiTrack& track, Bytes data) {
        // Offsets rather than pointers, because the shared vector moves its bytes as it grows.
        // Entries are added in rising event order, which FindPayload's binary search depends on.
        track.payloads.push_back({static_cast<std::uint32_t>(track.events.size()),
                                  {static_cast<std::uint32_t>(file_.payload.size()),
                                   static_cast<std::uint32_t>(data.size())}});
        file_.payload.insert(file_.payload.end(), data.begin(), data.end());
    }

    ByteReader reader_;
    MidiFile& file_;
    std::uint64_t tick_ = 0;
    std::uint8_t runningStatus_ = 0;
    bool endOfTrack_ = false;
    bool sysExOpen_ = false;
    std::vector<std::uint8_t> pendingSysEx_;
    const char* problem_ = "";
};

ReadResult failure(const char* problem) {
    ReadResult result;
    result.status = ReadStatus::Failed;
    result.problem = problem;
    return result;
}

std::optional<Division> parseDivision(std::uint16_t raw) {
    Division division;
    if (raw & 0x8000u) {
        // The high byte is the frame rate negated: E7 28 gives -25, so 25 frames a second, with 28
        // hex, or 40, ticks in each.
        const auto fps = static_cast<std::uint8_t>(-static_cast<std::int8_t>(raw >> 8));
        division.smpte = true;
        division.framesPerSecond = fps;
        division.ticksPerFrame = static_cast<std::uint8_t>(raw & 0xFFu);
        const bool knownRate = fps == 24 || fps == 25 || fps == 29 || fps == 30;
        if (!knownRate || division.ticksPerFrame == 0) {
            return std::nullopt;
        }
        return division;
    }
    // With zero ticks to a quarter note a tick would have no length.
    if (raw == 0) {
        return std::nullopt;
    }
    division.ticksPerQuarter = raw;
    return division;
}

// The "data" chunk of a RIFF "RMID" form. The sizes in the form are often wrong; the chunk
// itself is cut to what the file holds.
std::optional<Bytes> riffMidiData(Bytes bytes, bool& cutShort) {
    // Past "RIFF", the form's size and "RMID". The caller has checked that twelve bytes are there.
    ByteReader reader(bytes.subspan(12));
    while (reader.remaining() >= 8) {
        auto id = reader.take(4);
        auto size = reader.littleEndian32();
        if (hasId(*id, "data")) {
            const std::size_t available = std::min<std::size_t>(*size, reader.remaining());
            cutShort = available < *size;
            return reader.take(available);
        }
        // A chunk other than "data" that claims more than is left can have nothing behind it.
        if (*size > reader.remaining()) {
            return std::nullopt;
        }
        // RIFF chunks are padded to an even size, so one of 5 bytes takes up 6; the last may lack
        // its pad byte, hence the min below.
        const std::size_t padded = std::size_t{*size} + (*size & 1u);
        reader.take(std::min(padded, reader.remaining()));
    }
    return std::nullopt;
}

ReadResult readStandardMidi(Bytes bytes) {
    ByteReader reader(bytes);
    auto id = reader.take(4);
    auto headerLength = reader.bigEndian(4);
    if (!id || !hasId(*id, "MThd") || !headerLength || *headerLength < 6) {
        return failure("not a standard MIDI file");
    }
    auto header = reader.take(*headerLength);
    if (!header) {
        return failure("header cut short");
    }
    // A reader of its own, so a header longer than six bytes is skipped whole. The length test
    // above is what lets the three reads be dereferenced unchecked.
    ByteReader headerReader(*header);
    const auto format = *headerReader.bigEndian(2);
    const auto trackCount = *headerReader.bigEndian(2);
    const auto division = parseDivision(static_cast<std::uint16_t>(*headerReader.bigEndian(2)));
    if (format > 2) {
        return failure("unknown MIDI file format");
    }
    if (trackCount == 0) {
        return failure("no tracks");
    }
    if (!division) {
        return failure("bad time division");
    }

    ReadResult result;
    result.status = ReadStatus::Ok;
    result.file.format = static_cast<std::uint16_t>(format);
    result.file.division = *division;
    // The eight bytes cover a chunk's id and length, so both reads in the loop succeed. Chunks of
    // other kinds don't count towards trackCount.
    while (result.file.tracks.size() < trackCount && reader.remaining() >= 8) {
        auto chunkId = *reader.take(4);
        const auto chunkLength = *reader.bigEndian(4);
        const std::size_t available = std::min<std::size_t>(chunkLength, reader.remaining());
        const Bytes chunk = *reader.take(available);
        if (!hasId(chunkId, "MTrk")) {
            continue;
        }
        MidiTrack track;
        TrackReader trackReader(chunk, result.file);
        const bool complete = trackReader.read(track);
        // Kept even when incomplete: the events before the damage remain.
        result.file.tracks.push_back(std::move(track));
        if (!complete || available < chunkLength) {
            result.status = ReadStatus::Partial;
            // A chunk cut by the end of the data is named first, since the reader's own complaint
            // usually just follows from it. With several damaged tracks, the last one's problem is
            // reported.
            result.problem = available < chunkLength ? "track cut short" : trackReader.problem();
        }
    }
    if (result.file.tracks.empty()) {
        return failure("no track could be read");
    }
    // Only while the status is Ok, so that a problem found within a track is not overwritten.
    if (result.file.tracks.size() < trackCount && result.status == ReadStatus::Ok) {
        result.status = ReadStatus::Partial;
        result.problem = "fewer tracks than the header names";
    }
    return result;
}

} // namespace

ReadResult ReadMidi(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 12 && hasId(bytes, "RIFF") && hasId(bytes.subspan(8), "RMID")) {
        bool cutShort = false;
        auto data = riffMidiData(bytes, cutShort);
        if (!data) {
            return failure("RIFF MIDI file without a data chunk");
        }
        ReadResult result = readStandardMidi(*data);
        // A problem found while parsing says more than the cut, so it stays.
        if (cutShort && result.status == ReadStatus::Ok) {
            result.status = ReadStatus::Partial;
            result.problem = "data chunk cut short";
        }
        return result;
    }
    return readStandardMidi(bytes);
}

std::span<const std::uint8_t> FindPayload(std::span<const IndexedPayload> payloads,
                                          std::uint32_t event,
                                          std::span<const std::uint8_t> bytes) {
    const auto found = std::lower_bound(
        payloads.begin(), payloads.end(), event,
        [](const IndexedPayload& payload, std::uint32_t index) { return payload.event < index; });
    // lower_bound gives the first entry at or after the event: with entries for events 2 and 5,
    // asking for 3 finds 5, so the event has no payload and gets an empty span.
    if (found == payloads.end() || found->event != event) {
        return {};
    }
    return bytes.subspan(found->bytes.offset, found->bytes.size);
}

std::span<const std::uint8_t> MidiFile::payloadOf(const MidiTrack& track,
                                                  const MidiEvent& event) const {
    // The index comes from the event's address, so it must be the element within track.events
    // itself; a copy would give a meaningless index.
    const auto index = static_cast<std::uint32_t>(&event - track.events.data());
    return FindPayload(track.payloads, index, payload);
}

ReadResult ReadMidiFile(const std::string& path) {
    const FileRead read = ReadRegularFile(path, kMaxMidiFileBytes);
    if (!read.ok()) {
        ReadResult refused;
        refused.problem = "can't read the file: " + read.problem;
        return refused;
    }
    return ReadMidi(read.bytes);
}

} // namespace tunelet::engine
