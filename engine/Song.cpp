#include "engine/Song.h"

#include "engine/Lengths.h"
#include "engine/TextEncoding.h"
#include "engine/WordsReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>
#include <set>

namespace tunelet::engine {
namespace {

double ticksPerQuarterOf(const Division& division) {
    if (!division.smpte) {
        return division.ticksPerQuarter;
    }
    // SMPTE time ignores tempo: at the fixed 120 beats per minute a quarter lasts half a second.
    const double framesPerSecond =
        division.framesPerSecond == 29 ? 30000.0 / 1001.0 : division.framesPerSecond;
    return framesPerSecond * division.ticksPerFrame / 2.0;
}

std::string_view TextOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::uint32_t tempoOf(std::span<const std::uint8_t> data) {
    if (data.size() < 3) {
        return 0;
    }
    return std::uint32_t{data[0]} << 16 | std::uint32_t{data[1]} << 8 | data[2];
}

// Where each track begins on the song's timeline.
std::vector<std::uint64_t> trackOffsets(const MidiFile& file) {
    std::vector<std::uint64_t> offsets;
    std::uint64_t next = 0;
    for (const MidiTrack& track : file.tracks) {
        offsets.push_back(file.format == 2 ? next : 0);
        next += track.endTick;
    }
    return offsets;
}

// Visits the events of all tracks in time order: at the same tick the earlier track's first, and
// each track's in its own order, as a stable sort of the tracks one after the other would give,
// without a copy of the events.
template <typename Visit> void forEachInTimeOrder(const MidiFile& file, Visit visit) {
    struct Cursor {
        std::uint64_t tick;
        std::size_t track;
        std::size_t next;
    };
    auto later = [](const Cursor& a, const Cursor& b) {
        return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
    };
    const std::vector<std::uint64_t> offsets = trackOffsets(file);
    std::priority_queue<Cursor, std::vector<Cursor>, decltype(later)> heads(later);
    for (std::size_t t = 0; t < file.tracks.size(); ++t) {
        if (!file.tracks[t].events.empty()) {
            heads.push({file.tracks[t].events.front().tick + offsets[t], t, 0});
        }
    }
    while (!heads.empty()) {
        Cursor cursor = heads.top();
        heads.pop();
        const std::vector<MidiEvent>& events = file.tracks[cursor.track].events;
        visit(cursor.tick, file.tracks[cursor.track], events[cursor.next]);
        if (++cursor.next < events.size()) {
            cursor.tick = events[cursor.next].tick + offsets[cursor.track];
            heads.push(cursor);
        }
    }
}

// The first meta event of that type in the first track, where the song's own texts stand.
std::string_view FirstTrackText(const MidiFile& file, std::uint8_t type) {
    if (file.tracks.empty()) {
        return {};
    }
    const MidiTrack& first = file.tracks.front();
    for (const MidiEvent& event : first.events) {
        if (event.kind == EventKind::Meta && event.metaType() == type) {
            return TextOf(file.payloadOf(first, event));
        }
    }
    return {};
}

// Meta events 01 to 0F hold text.
bool IsTextEvent(const MidiEvent& event) {
    return event.kind == EventKind::Meta && event.metaType() >= 0x01 && event.metaType() <= 0x0F;
}
// Strikes of one key of one channel at one tick are one strike: the loudest of them, released
// when the last of them is a release. A file that piles millions of notes on one instant then
// costs what its distinct notes cost, and every note that can be heard still sounds, a drum's
// zero-length one included. Anything else the channel gets between two strikes keeps them apart.
class StrikeMerger {
public:
    StrikeMerger(std::vector<SongEvent>& events, std::vector<IndexedPayload>& payloads)
        : events_(events), payloads_(payloads) {}

    void beginEventAt(std::uint64_t tick) {
        if (tick != tick_ || events_.empty()) {
            closeTick();
            tick_ = tick;
            tickStart_ = events_.size();
        }
    }
    void addNote(const SongEvent& note) {
        const int channel = note.status & 0x0F;
        Slot& slot = slots_[channel][note.data1];
        if (slot.untouched()) {
            touched_[channel].push_back(note.data1);
        }
        if (note.isNoteOn()) {
            strike(slot, note);
        } else {
            release(slot, note);
        }
    }
    // Something other than a note on the channel, or on every channel (-1).
    void separate(int channel) {
        for (int c = 0; c < kChannels; ++c) {
            if (channel < 0 || c == channel) {
                forget(c);
            }
        }
    }
    // Drops the events merged away from the tick's part of the list.
    void closeTick() {
        separate(-1);
        if (dropped_ == 0) {
            return;
        }
        auto payload = std::lower_bound(
            payloads_.begin(), payloads_.end(), tickStart_,
            [](const IndexedPayload& p, std::size_t index) { return p.event < index; });
        std::size_t kept = tickStart_;
        for (std::size_t i = tickStart_; i < events_.size(); ++i) {
            if (events_[i].kind == kDropped) {
                continue;
            }
            if (payload != payloads_.end() && payload->event == i) {
                payload++->event = static_cast<std::uint32_t>(kept);
            }
            events_[kept++] = events_[i];
        }
        events_.resize(kept);
        dropped_ = 0;
    }

private:
    static constexpr int kChannels = 16;
    // A song holds no meta events, so the kind marks a merged event until the tick closes.
    static constexpr EventKind kDropped = EventKind::Meta;

    struct Slot {
        std::int64_t on = -1;    // the tick's strike of the key
        std::int64_t off = -1;   // its release, when it is the key's last event so far
        std::int64_t spare = -1; // a release undone by a later strike, to be reused
        bool untouched() const { return on < 0 && off < 0 && spare < 0; }
    };

    void strike(Slot& slot, const SongEvent& note) {
        if (slot.on < 0) {
            slot.on = append(note);
        } else {
            events_[slot.on].data2 = std::max(events_[slot.on].data2, note.data2);
        }
        if (slot.off > slot.on) {
            events_[slot.off].kind = kDropped;
            ++dropped_;
            slot.spare = slot.off;
            slot.off = -1;
        }
    }
    void release(Slot& slot, const SongEvent& note) {
        if (slot.off > slot.on) {
            return;
        }
        if (slot.spare > slot.on) {
            events_[slot.spare] = note;
            --dropped_;
            slot.off = slot.spare;
            slot.spare = -1;
        } else {
            slot.off = append(note);
        }
    }
    std::int64_t append(const SongEvent& note) {
        events_.push_back(note);
        return static_cast<std::int64_t>(events_.size() - 1);
    }
    void forget(int channel) {
        for (const std::uint8_t key : touched_[channel]) {
            slots_[channel][key] = Slot{};
        }
        touched_[channel].clear();
    }

    std::vector<SongEvent>& events_;
    std::vector<IndexedPayload>& payloads_;
    std::uint64_t tick_ = 0;
    std::size_t tickStart_ = 0;
    std::size_t dropped_ = 0;
    std::array<std::array<Slot, 128>, kChannels> slots_{};
    std::array<std::vector<std::uint8_t>, kChannels> touched_;
};

std::size_t playableEventCount(const MidiFile& file) {
    std::size_t count = 0;
    for (const MidiTrack& track : file.tracks) {
        count += static_cast<std::size_t>(
            std::count_if(track.events.begin(), track.events.end(),
                          [](const MidiEvent& event) { return event.kind != EventKind::Meta; }));
    }
    return count;
}

bool isNoteEvent(const MidiEvent& event) {
    const std::uint8_t type = event.status & 0xF0u;
    return event.kind == EventKind::Channel && (type == 0x80 || type == 0x90);
}

} // namespace

std::optional<DrumPartChange> GsDrumPartChange(std::span<const std::uint8_t> sysex) {
    if (sysex.size() != 9 || sysex[0] != 0x41 || sysex[2] != 0x42 || sysex[3] != 0x12 ||
        sysex[4] != 0x40 || (sysex[5] & 0xF0u) != 0x10 || sysex[6] != 0x15) {
        return std::nullopt;
    }
    // Blocks count the parts 10, 1 to 9, then 11 to 16.
    const int block = sysex[5] & 0x0F;
    const int channel = block == 0 ? kDrumChannel : block <= 9 ? block - 1 : block;
    return DrumPartChange{channel, sysex[7] != 0};
}

bool SongEvent::setsLastingState() const {
    if (kind == EventKind::SysEx) {
        return true;
    }
    const std::uint8_t type = status & 0xF0u;
    return type == 0xB0 || type == 0xC0 || type == 0xD0 || type == 0xE0;
}

Song::Song(const MidiFile& file) : tempo_(ticksPerQuarterOf(file.division)) {
    if (!file.division.smpte) {
        forEachInTimeOrder(file, [&](std::uint64_t tick, const MidiTrack& track,
                                     const MidiEvent& event) {
            if (event.kind == EventKind::Meta && event.metaType() == kMetaTempo) {
                tempo_.addTempo(static_cast<double>(tick), tempoOf(file.payloadOf(track, event)));
            }
        });
    }
    // Reserved pages that the merge leaves untouched cost no memory, and shrink_to_fit returns
    // them.
    events_.reserve(playableEventCount(file));
    StrikeMerger merger(events_, payloads_);
    forEachInTimeOrder(
        file, [&](std::uint64_t tick, const MidiTrack& track, const MidiEvent& event) {
            ++stats_.events;
            if (event.kind == EventKind::Meta) {
                return;
            }
            merger.beginEventAt(tick);
            const SongEvent songEvent = songEventOf(tick, event);
            stats_.notes += songEvent.isNoteOn() ? 1 : 0;
            if (isNoteEvent(event)) {
                merger.addNote(songEvent);
            } else {
                merger.separate(event.kind == EventKind::SysEx ? -1 : event.status & 0x0F);
                addEvent(songEvent, file.payloadOf(track, event));
            }
        });
    merger.closeTick();
    events_.shrink_to_fit();
    const std::vector<std::uint64_t> offsets = trackOffsets(file);
    for (std::size_t t = 0; t < file.tracks.size(); ++t) {
        endTick_ = std::max(endTick_, static_cast<double>(offsets[t] + file.tracks[t].endTick));
    }
    length_ = MusicTimeOfLength(musicTimeOfTick(endTick_));
    stats_.tracks = file.tracks.size();
    readTexts(file);
    collectPresets();
}

// The texts' 8-bit code page is chosen from all of them, so the title reads as the words do.
void Song::readTexts(const MidiFile& file) {
    std::vector<std::string_view> all;
    std::vector<TimedText> timed;
    forEachInTimeOrder(
        file, [&](std::uint64_t tick, const MidiTrack& track, const MidiEvent& event) {
            if (!IsTextEvent(event)) {
                return;
            }
            const std::string_view bytes = TextOf(file.payloadOf(track, event));
            all.push_back(bytes);
            if (event.metaType() == kMetaText || event.metaType() == kMetaLyric ||
                event.metaType() == kMetaTrackName) {
                timed.push_back({tick, static_cast<std::uint32_t>(&track - file.tracks.data()),
                                 event.metaType(), bytes});
            }
        });
    const CodePage page = ChooseCodePage(all);
    texts_ = {ToUtf8(FirstTrackText(file, kMetaTrackName), page),
              ToUtf8(FirstTrackText(file, kMetaCopyright), page)};
    words_ = ReadSongWords(timed, page, tempo_);
}

SongEvent Song::songEventOf(std::uint64_t tick, const MidiEvent& event) {
    SongEvent songEvent;
    songEvent.tick = tick;
    songEvent.kind = event.kind;
    songEvent.status = event.status;
    songEvent.data1 = event.data1;
    songEvent.data2 = event.data2;
    return songEvent;
}

void Song::addEvent(const SongEvent& event, std::span<const std::uint8_t> sysex) {
    if (event.kind == EventKind::SysEx) {
        payloads_.push_back({static_cast<std::uint32_t>(events_.size()),
                             {static_cast<std::uint32_t>(payload_.size()),
                              static_cast<std::uint32_t>(sysex.size())}});
        payload_.insert(payload_.end(), sysex.begin(), sysex.end());
    }
    events_.push_back(event);
}

std::span<const std::uint8_t> Song::payloadOf(const SongEvent& event) const {
    if (event.kind != EventKind::SysEx) {
        return {};
    }
    return FindPayload(payloads_, static_cast<std::uint32_t>(&event - events_.data()), payload_);
}

double Song::tickOfMusicTime(double musicTime) const {
    return musicTime * tempo_.ticksPerQuarter() / kTicksPerQuarter;
}

double Song::musicTimeOfTick(double tick) const {
    return tick * kTicksPerQuarter / tempo_.ticksPerQuarter();
}

std::size_t Song::firstEventFrom(double tick) const {
    auto it =
        std::lower_bound(events_.begin(), events_.end(), tick, [](const SongEvent& e, double t) {
            return static_cast<double>(e.tick) < t;
        });
    return static_cast<std::size_t>(it - events_.begin());
}

void Song::collectPresets() {
    std::array<int, 16> bank{};
    std::array<int, 16> program{};
    std::array<bool, 16> drums{};
    drums[kDrumChannel] = true;
    std::set<PresetRef> used;
    auto use = [&](int channel) {
        if (drums[channel]) {
            used.insert({kDrumBank, program[channel]});
            used.insert({kDrumBank, 0});
        } else {
            used.insert({bank[channel], program[channel]});
            used.insert({0, program[channel]});
        }
    };
    for (const SongEvent& event : events_) {
        if (event.kind == EventKind::SysEx) {
            if (const auto change = GsDrumPartChange(payloadOf(event))) {
                drums[change->channel] = change->drums;
            }
            continue;
        }
        const int channel = event.status & 0x0F;
        const std::uint8_t type = event.status & 0xF0u;
        if (type == 0xB0 && event.data1 == 0) {
            bank[channel] = event.data2;
        } else if (type == 0xC0) {
            program[channel] = event.data1;
            use(channel);
        } else if (event.isNoteOn()) {
            use(channel);
        }
    }
    presets_.assign(used.begin(), used.end());
}

} // namespace tunelet::engine
