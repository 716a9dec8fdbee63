#pragma once

// The performance: plays one segment at a time and owns the two clocks. The reference clock is
// the count of frames heard (rendered, for an output that holds nothing ahead); the music clock
// follows the tempo map of what plays, and 120 beats per minute while nothing does. Without an
// audio output it renders only when asked, into memory, on the caller's thread.

#include "engine/AudioOutput.h"
#include "engine/EngineApi.h"
#include "engine/Sequencer.h"
#include "engine/Synthesizer.h"

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tunelet::engine {

class Segment;

enum class OutputMode { Driver, Offline };

class Performance final : public IPerformance {
public:
    Performance(std::unique_ptr<Synthesizer> synthesizer, OutputMode mode, OutputOptions output);
    ~Performance() override;

    EngineResult addDefaultPort() override;
    std::shared_ptr<ISegmentState> playSegment(ISegment& segment) override;
    std::shared_ptr<ISegmentState> playSegmentAfter(ISegment& next) override;
    void cancelSegmentAfter() override;
    bool joinsSegments() const override { return true; }
    ReferenceTime musicToReferenceTime(MusicTime time) override;
    EngineResult stop() override;
    EngineResult getTime(ReferenceTime* referenceNow, MusicTime* musicNow) override;
    bool isPlaying(const ISegment& segment) override;
    EngineResult closeDown() override;
    EngineResult setVolume(double decibels) override;
    std::shared_ptr<ISoundFont> readSoundFont(const std::string& path,
                                              std::string& problem) override;
    EngineResult useSoundFont(const std::shared_ptr<ISoundFont>& soundFont,
                              std::string& problem) override;
    // Any thread, also while addDefaultPort runs.
    std::string failureDetail() const override { return portAttempts_.text(); }

    Synthesizer& synthesizer() { return *synthesizer_; }
    int sampleRate() const { return synthesizer_->sampleRate(); }

    // Offline only: renders the frames on the calling thread, which takes the audio thread's
    // part (any one thread, beside the one that makes the other calls). Either span may be
    // empty to discard the audio; otherwise each must hold the frames.
    void render(std::size_t frames, std::span<float> left = {}, std::span<float> right = {});

    ReferenceTime referenceTimeOfFrames(std::int64_t frames) const;

    // The output in use; null offline and before addDefaultPort.
    AudioOutput* audioOutput() const { return output_.get(); }
    // Both clocks at the frame rendered last, which may be ahead of the one heard.
    ClockReading renderedClock() const { return sequencer_.clock(); }

private:
    struct Play {
        const Segment* segment;
        std::shared_ptr<const Song> song;
        double startTick;
        std::int64_t startFrame;
        MusicTime startMusic;
        std::int64_t endFrame;
        MusicTime startPoint; // the segment's, when the play began
    };
    struct Retired {
        std::uint64_t untilApplied;
        std::shared_ptr<const Song> song;
        std::unique_ptr<LoadedSoundFont> soundFont;
    };

    // The play of a segment from its start point, beginning at the frame and music time.
    Play playFrom(Segment& segment, std::int64_t startFrame, MusicTime startMusic) const;
    // The play that waits for the end of the one under way takes over once that end is heard.
    void takeUpNext();
    bool resumes(const Segment& segment) const;
    void retire(std::uint64_t postNumber);
    void dropRetired();
    // Lets the output sound until the frame (and the command) are reached.
    void soundUntil(std::int64_t frame, std::uint64_t post);
    // Both clocks at the frame being heard, which an output holding sound ahead keeps behind
    // the frame rendered.
    ClockReading heardClock() const;

    std::unique_ptr<Synthesizer> synthesizer_;
    Sequencer sequencer_;
    OutputMode mode_;
    OutputOptions outputOptions_;
    std::unique_ptr<AudioOutput> output_;
    OutputAttempts portAttempts_;
    std::optional<Play> play_;
    std::optional<Play> next_; // starts where play_ ends
    std::uint64_t nextPost_ = 0;
    std::optional<ClockReading> heardAtStop_;
    // A stop the output holds, where it was heard: a play that goes on from there is a resume.
    std::optional<ClockReading> held_;
    std::deque<Retired> retired_;
    std::int64_t soundUntilFrame_ = 0;
};

} // namespace tunelet::engine
