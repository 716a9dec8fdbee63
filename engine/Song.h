#pragma once

// A MIDI file made ready to play: the events of all its tracks on one timeline, each with its
// time in seconds, the tempo map, the song's length and the instruments it uses.

#include "engine/EngineApi.h"
#include "engine/MidiFile.h"
#include "engine/SongWords.h"
#include "engine/TempoMap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tunelet::engine {

// Twelve bytes each: the time in seconds comes from the tempo map (Song::secondsOf), and a sysex
// message's bytes through the song's payload list (Song::payloadOf).
struct SongEvent {
    PackedTick tick; // the file's own ticks, from the song's beginning
    EventKind kind = EventKind::Channel;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    bool isNoteOn() const { return (status & 0xF0u) == 0x90 && data2 > 0; }
    // Notes and key pressure belong to the moment; everything else sets up state that lasts.
    bool setsLastingState() const;
};
static_assert(sizeof(SongEvent) == 12);

struct PresetRef {
    int bank = 0;
    int program = 0;
    auto operator<=>(const PresetRef&) const = default;
};

inline constexpr int kDrumBank = 128;
inline constexpr int kDrumChannel = 9;

// A GS "use for rhythm part" message (40 1x 15): the channel it names, and whether that
// channel plays drums from now on. FluidSynth 2.3 ignores the message, so the engine acts on it.
struct DrumPartChange {
    int channel;
    bool drums;
};
std::optional<DrumPartChange> GsDrumPartChange(std::span<const std::uint8_t> sysex);

struct SongStats {
    std::size_t tracks = 0;
    std::size_t events = 0; // every event of every track, meta events included
    std::size_t notes = 0;
};

class Song {
public:
    // Type 2 files play their tracks one after the other; the others play them together.
    explicit Song(const MidiFile& file);

    std::span<const SongEvent> events() const { return events_; }
    // The event is one of events().
    std::span<const std::uint8_t> payloadOf(const SongEvent& event) const;
    double secondsOf(const SongEvent& event) const {
        return tempo_.secondsAt(static_cast<double>(event.tick));
    }
    const TempoMap& tempo() const { return tempo_; }

    // The time of the last event of the longest track, end-of-track included.
    MusicTime length() const { return length_; }
    double durationSeconds() const { return tempo_.secondsAt(endTick_); }

    double tickOfMusicTime(double musicTime) const;
    double musicTimeOfTick(double tick) const;
    // Index of the first event at or after the tick.
    std::size_t firstEventFrom(double tick) const;

    // Presets the song selects, with the ones the synthesizer falls back to when one is missing.
    const std::vector<PresetRef>& presets() const { return presets_; }
    const SongStats& stats() const { return stats_; }
    // In UTF-8, read as the words are (engine/TextEncoding.h).
    const SongTexts& texts() const { return texts_; }
    const SongWords& words() const { return words_; }

private:
    static SongEvent songEventOf(std::uint64_t tick, const MidiEvent& event);
    void addEvent(const SongEvent& event, std::span<const std::uint8_t> sysex);
    void collectPresets();
    void readTexts(const MidiFile& file);

    TempoMap tempo_;
    std::vector<SongEvent> events_;
    std::vector<std::uint8_t> payload_;
    std::vector<IndexedPayload> payloads_;
    double endTick_ = 0;
    MusicTime length_ = 0;
    std::vector<PresetRef> presets_;
    SongStats stats_;
    SongTexts texts_;
    SongWords words_;
};

} // namespace tunelet::engine
