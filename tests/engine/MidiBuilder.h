/*
 * Assembles MIDI files byte by byte in vectors. A TrackBuilder collects the delta times and events
 * of one track, and its calls chain because they return the builder itself; Smf then wraps the
 * tracks in chunks behind a header, and Rmid puts the result in a RIFF form. Nothing is checked on
 * the way, so a test can leave out the end of track or claim a wrong size and get those very
 * bytes.
 */
#pragma once

// Builds standard MIDI files in memory, so each test shows the bytes it is about.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tunelet::testing {

using Bytes = std::vector<std::uint8_t>;

class TrackBuilder {
public:
    // Writes a variable-length quantity: seven bits a byte, high group first, the top bit set on
    // all bytes but the last. 192 splits into 0x40 and 1 and comes out as 0x81 0x40. Four groups
    // hold 28 bits; bits above those are dropped.
    TrackBuilder& delta(std::uint32_t ticks) {
        std::uint8_t groups[4];
        int count = 0;
        do {
            groups[count++] = ticks & 0x7Fu;
            ticks >>= 7;
        } while (ticks != 0 && count < 4);
        while (count-- > 0) {
            bytes_.push_back(static_cast<std::uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
        }
        return *this;
    }
    TrackBuilder& event(std::uint32_t ticks, std::initializer_list<std::uint8_t> data) {
        delta(ticks);
        bytes_.insert(bytes_.end(), data);
        return *this;
    }
    TrackBuilder& raw(std::initializer_list<std::uint8_t> data) {
        bytes_.insert(bytes_.end(), data);
        return *this;
    }
    // The channel is ORed into the status byte, so it has to be 0 to 15. Velocity 0 ends the note,
    // by MIDI convention.
    TrackBuilder& note(std::uint32_t ticks, int channel, int key, int velocity) {
        return event(ticks, {static_cast<std::uint8_t>(0x90 | channel),
                             static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)});
    }
    TrackBuilder& tempo(std::uint32_t ticks, std::uint32_t microsPerQuarter) {
        return event(ticks, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsPerQuarter >> 16),
                             static_cast<std::uint8_t>(microsPerQuarter >> 8),
                             static_cast<std::uint8_t>(microsPerQuarter)});
    }
    // The length goes out as one byte, so the text has to stay under 128 bytes; a longer one would
    // set the top bit and read as a longer quantity.
    TrackBuilder& text(std::uint32_t ticks, std::uint8_t type, const std::string& text) {
        delta(ticks);
        bytes_.insert(bytes_.end(), {0xFF, type, static_cast<std::uint8_t>(text.size())});
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    TrackBuilder& end(std::uint32_t ticks = 0) { return event(ticks, {0xFF, 0x2F, 0x00}); }

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

inline void appendBigEndian(Bytes& out, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The claimed length is written as given, whatever the size of the body; id needs at least four
// characters.
inline void appendChunk(Bytes& out, const char* id, const Bytes& body, std::uint32_t claimed) {
    out.insert(out.end(), id, id + 4);
    appendBigEndian(out, claimed, 4);
    out.insert(out.end(), body.begin(), body.end());
}

inline Bytes Header(int format, int tracks, std::uint16_t division) {
    Bytes out;
    Bytes body;
    appendBigEndian(body, static_cast<std::uint32_t>(format), 2);
    appendBigEndian(body, static_cast<std::uint32_t>(tracks), 2);
    appendBigEndian(body, division, 2);
    appendChunk(out, "MThd", body, 6);
    return out;
}

// A file with the tracks as built; the header names as many tracks as there are.
inline Bytes Smf(int format, std::uint16_t division, const std::vector<TrackBuilder>& tracks) {
    Bytes out = Header(format, static_cast<int>(tracks.size()), division);
    for (const TrackBuilder& track : tracks) {
        appendChunk(out, "MTrk", track.bytes(), static_cast<std::uint32_t>(track.bytes().size()));
    }
    return out;
}

// The file inside a RIFF "RMID" form; the sizes may be given wrong on purpose.
inline Bytes Rmid(const Bytes& smf, std::uint32_t riffSize, std::uint32_t dataSize) {
    auto littleEndian = [](Bytes& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    Bytes out{'R', 'I', 'F', 'F'};
    littleEndian(out, riffSize);
    out.insert(out.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
    littleEndian(out, dataSize);
    out.insert(out.end(), smf.begin(), smf.end());
    return out;
}

inline Bytes Rmid(const Bytes& smf) {
    const auto size = static_cast<std::uint32_t>(smf.size());
    // The 12 bytes added are the form type, the data chunk's name and its size field, four each.
    return Rmid(smf, size + 12, size);
}

} // namespace tunelet::testing
