/*
 * Collects MIDI events track by track and writes them as a format 1 Standard MIDI File. The
 * MidiTrack calls encode their event at once and store it with an absolute tick, so they may come
 * in any time order. Only chunk() sorts the events and turns ticks into the delta times the format
 * wants. StandardMidiFile() puts the header in front of the finished track chunks. Values that do
 * not fit a data byte, a channel or a variable-length number throw std::out_of_range.
 */
#include "tools/demo/StandardMidiFile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tunelet::demo {

namespace {

// 28 bits, the most that four bytes of seven bits can hold.
constexpr std::uint32_t kLargestVariableLength = 0x0FFFFFFF;

void append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void appendBigEndian(Bytes& to, std::uint32_t value, int byteCount) {
    // Highest byte first: 480 in two bytes becomes 01 E0. Bits above byteCount bytes are dropped.
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8) {
        to.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

Bytes chunk(std::string_view type, const Bytes& body) {
    Bytes bytes(type.begin(), type.end());
    // The length counts the body only, without the type and the length field itself.
    appendBigEndian(bytes, static_cast<std::uint32_t>(body.size()), 4);
    append(bytes, body);
    return bytes;
}

std::uint8_t dataByte(int value) {
    if (value < 0 || value > 127) {
        throw std::out_of_range("MIDI data byte out of range");
    }
    return static_cast<std::uint8_t>(value);
}

std::uint8_t status(int kind, int channel) {
    if (channel < 0 || channel > 15) {
        throw std::out_of_range("MIDI channel out of range");
    }
    // The kind fills the upper four bits and the channel the lower four: 0x90 and 9 give 0x99.
    return static_cast<std::uint8_t>(kind | channel);
}

} // namespace

Bytes VariableLength(std::uint32_t value) {
    if (value > kLargestVariableLength) {
        throw std::out_of_range("variable-length quantity too large");
    }
    // The last byte has its top bit clear, and those put in front of it have it set. 240 becomes
    // 81 70, and 0 still gives one byte.
    Bytes bytes{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) {
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    }
    return bytes;
}

void MidiTrack::add(std::uint32_t tick, Order order, Bytes data) {
    // Keeps endTick_ at or after every event, which chunk() relies on.
    endTick_ = std::max(endTick_, tick);
    events_.push_back({tick, order, std::move(data)});
}

void MidiTrack::meta(std::uint32_t tick, std::uint8_t type, const Bytes& payload) {
    Bytes data{0xFF, type};
    append(data, VariableLength(static_cast<std::uint32_t>(payload.size())));
    append(data, payload);
    add(tick, Order::Other, std::move(data));
}

void MidiTrack::name(std::string_view text) {
    meta(0, 0x03, Bytes(text.begin(), text.end()));
}

void MidiTrack::text(std::uint32_t tick, std::string_view text) {
    meta(tick, 0x01, Bytes(text.begin(), text.end()));
}

void MidiTrack::tempo(std::uint32_t tick, double beatsPerMinute) {
    // At 112 beats this is 535714, stored as 08 2C A2. The value must fit those three bytes.
    const auto microsecondsPerQuarter =
        static_cast<std::uint32_t>(std::lround(6e7 / beatsPerMinute));
    Bytes payload;
    appendBigEndian(payload, microsecondsPerQuarter, 3);
    meta(tick, 0x51, payload);
}

void MidiTrack::timeSignature(std::uint32_t tick, int numerator, int denominatorPower) {
    constexpr std::uint8_t kClocksPerClick = 24;
    constexpr std::uint8_t kThirtySecondsPerQuarter = 8;
    meta(tick, 0x58,
         {dataByte(numerator), dataByte(denominatorPower), kClocksPerClick,
          kThirtySecondsPerQuarter});
}

void MidiTrack::keySignature(std::uint32_t tick, int sharps, bool minor) {
    meta(tick, 0x59,
         {static_cast<std::uint8_t>(static_cast<std::int8_t>(sharps)),
          static_cast<std::uint8_t>(minor ? 1 : 0)});
}

void MidiTrack::program(std::uint32_t tick, int channel, int program) {
    add(tick, Order::Other, {status(0xC0, channel), dataByte(program)});
}

void MidiTrack::controller(std::uint32_t tick, int channel, int number, int value) {
    add(tick, Order::Other, {status(0xB0, channel), dataByte(number), dataByte(value)});
}

void MidiTrack::note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
    add(tick, Order::NoteOn, {status(0x90, channel), dataByte(key), dataByte(velocity)});
    // A note is two separate events, so notes may overlap freely in the list.
    add(tick + length, Order::NoteOff, {status(0x80, channel), dataByte(key), 0x40});
}

void MidiTrack::end(std::uint32_t tick) {
    // Can only move the end later, never cut off events.
    endTick_ = std::max(endTick_, tick);
}

Bytes MidiTrack::chunk() const {
    std::vector<Event> sorted = events_;
    // At equal ticks Order decides; the stable sort keeps the order of calls for what is still
    // equal.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    Bytes body;
    std::uint32_t now = 0;
    for (const Event& event : sorted) {
        // Sorting makes each tick at least now, so the unsigned difference cannot wrap.
        append(body, VariableLength(event.tick - now));
        append(body, event.data);
        now = event.tick;
    }
    append(body, VariableLength(endTick_ - now));
    append(body, {0xFF, 0x2F, 0x00});
    // Qualified because the member chunk() hides the free function.
    return demo::chunk("MTrk", body);
}

Bytes StandardMidiFile(const std::vector<MidiTrack>& tracks, std::uint16_t ticksPerQuarter) {
    Bytes header;
    appendBigEndian(header, 1, 2);
    appendBigEndian(header, static_cast<std::uint32_t>(tracks.size()), 2);
    appendBigEndian(header, ticksPerQuarter, 2);
    Bytes file = chunk("MThd", header);
    for (const MidiTrack& track : tracks) {
        append(file, track.chunk());
    }
    return file;
}

} // namespace tunelet::demo
