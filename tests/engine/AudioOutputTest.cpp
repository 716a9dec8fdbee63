// The audio outputs on a machine without a sound card: ALSA's null device stands in for a card
// behind a render-callback driver, SDL's dummy and disk drivers for the sdl2 output. The failures
// come first: ALSA keeps the configuration it has read for the rest of the process.

#include "engine/FluidEngine.h"
#include "engine/Performance.h"
#include "engine/Segment.h"
#include "tests/engine/EngineTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tunelet::testing {
namespace {

constexpr ReferenceTime kSecond = std::chrono::seconds{1};

engine::EngineSettings outputSettings(const std::string& driver, const std::string& file = "",
                                      const std::string& soundFont = "") {
    engine::EngineSettings settings;
    settings.audioDriver = driver;
    settings.audioFile = file;
    settings.soundFont = soundFont;
    return settings;
}

// Variables that keep every driver from a sound server or a card the machine has: no PulseAudio
// server, no ALSA configuration (so no default device, not even the pulse plugin's), a JACK
// server of a name no one runs and never started on demand, no SDL driver. Restored at the end.
class NoSoundServerReachable {
public:
    NoSoundServerReachable() {
        for (const auto& [name, value] : kUnreachable) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old == nullptr ? std::nullopt : std::optional(old));
            setenv(name, value, 1);
        }
    }
    ~NoSoundServerReachable() {
        for (const auto& [name, old] : saved_) {
            if (old) {
                setenv(name, old->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }
    NoSoundServerReachable(const NoSoundServerReachable&) = delete;
    NoSoundServerReachable& operator=(const NoSoundServerReachable&) = delete;

private:
    static constexpr std::pair<const char*, const char*> kUnreachable[] = {
        {"PULSE_SERVER", "unix:/nonexistent/pulse"},
        {"ALSA_CONFIG_PATH", "/nonexistent/asound.conf"},
        {"JACK_DEFAULT_SERVER", "tunelet-test-no-such-server"},
        {"JACK_NO_START_SERVER", "1"},
        {"SDL_AUDIODRIVER", "no-such-sdl-driver"},
    };
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(AudioOutputFailureTest, DefaultPortFailsWhenNoDriverStarts) {
    const NoSoundServerReachable nothingAnswers;
    for (const char* driver : {"alsa", "jack", "oss", "no-such-driver"}) {
        auto factory = engine::CreateEngineFactory(outputSettings(driver));
        auto performance = factory->createPerformance();
        ASSERT_NE(performance, nullptr);
        EXPECT_EQ(performance->addDefaultPort(), EngineResult::Failed) << driver;
        EXPECT_EQ(performance->closeDown(), EngineResult::Ok);
    }
}

TEST(AudioOutputFailureTest, TheFailureTellsEachDriverTriedAndItsReason) {
    auto factory = engine::CreateEngineFactory(outputSettings("no-such-driver"));
    auto performance = factory->createPerformance();
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(performance->addDefaultPort(), EngineResult::Failed);
    EXPECT_EQ(performance->failureDetail(),
              "Audio driver no-such-driver: Couldn't find the requested audio driver "
              "'no-such-driver'.\n");
    // Without a sound server or card each usual driver fails, each with FluidSynth's reason.
    const NoSoundServerReachable nothingAnswers;
    auto usual = engine::CreateEngineFactory(outputSettings(""))->createPerformance();
    ASSERT_NE(usual, nullptr);
    EXPECT_EQ(usual->addDefaultPort(), EngineResult::Failed);
    const std::string detail = usual->failureDetail();
    for (const std::string& driver : engine::DefaultAudioDrivers()) {
        const std::string head = "Audio driver " + driver + ": ";
        const auto at = detail.find(head);
        ASSERT_NE(at, std::string::npos) << detail;
        EXPECT_NE(detail[at + head.size()], '\n') << detail;
    }
}

TEST(AudioOutputFailureTest, FileDriverFailsWhenTheFileCannotBeWritten) {
    auto factory =
        engine::CreateEngineFactory(outputSettings("file", "/nonexistent/folder/out.wav"));
    auto performance = factory->createPerformance();
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(performance->addDefaultPort(), EngineResult::Failed);
    // The detail has to name the path, so that a user can tell which file could not be opened.
    EXPECT_NE(performance->failureDetail().find("/nonexistent/folder/out.wav"), std::string::npos)
        << performance->failureDetail();
}

// Both factories answer null rather than a performance without sounds, so callers must check the
// pointer before they add a port.
TEST(AudioOutputFailureTest, NoSoundFontThatLoadsMeansNoPerformance) {
    engine::OfflineEngineFactory offline({"/nonexistent/none.sf2"});
    EXPECT_EQ(offline.createPerformance(), nullptr);
    auto real =
        engine::CreateEngineFactory(outputSettings("file", "/dev/null", "/nonexistent/none.sf2"));
    EXPECT_EQ(real->createPerformance(), nullptr);
}

class AudioOutputTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test writes to a path
    // without a folder.
    void SetUp() override { ASSERT_TRUE(folder_.valid()); }

    // Writes the song into the folder and loads it into the performance.
    void load(IEngineFactory& factory, IPerformance& performance, const std::string& name,
              const Bytes& song, std::shared_ptr<ISegment>& segment) {
        const std::string path = (folder_ / name).string();
        WriteBytes(path, song);
        // A fatal assertion leaves just this function, not the calling test. Callers therefore
        // wrap load in ASSERT_NO_FATAL_FAILURE, or they would go on with a null segment.
        ASSERT_EQ(factory.createLoader()->getObject(path, segment), EngineResult::Ok);
        segment->download(performance);
    }

    // Silent for the quarters at 120 beats a minute, then a chord struck: a seek's place.
    void loadLateChord(IEngineFactory& factory, IPerformance& performance, int quarters,
                       std::shared_ptr<ISegment>& segment) {
        TrackBuilder track;
        track.note(96 * quarters, 0, 60, 127).note(0, 0, 67, 127);
        track.note(192, 0, 60, 0).note(0, 0, 67, 0);
        load(factory, performance, "late.mid", Smf(0, 96, {track.end()}), segment);
    }

    // Plays a one-second song through the driver and waits, at most a few seconds, for its end.
    void playsThrough(const std::string& driver, const std::string& wave = "") {
        auto factory = engine::CreateEngineFactory(outputSettings(driver, wave));
        auto performance = factory->createPerformance();
        ASSERT_NE(performance, nullptr);
        ASSERT_EQ(performance->addDefaultPort(), EngineResult::Ok) << driver;
        TrackBuilder track;
        track.note(0, 0, 60, 100).note(96, 0, 64, 100).note(96, 0, 60, 0).end();
        std::shared_ptr<ISegment> segment;
        ASSERT_NO_FATAL_FAILURE(
            load(*factory, *performance, "song.mid", Smf(0, 96, {track}), segment));
        auto state = performance->playSegment(*segment);
        ASSERT_NE(state, nullptr);
        const ReferenceTime start = performance->musicToReferenceTime(state->startTime());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (performance->isPlaying(*segment) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(performance->isPlaying(*segment)) << driver;
        ReferenceTime now{0};
        performance->getTime(&now, nullptr);
        EXPECT_GE(now - start, kSecond) << driver;
        performance->stop();
        segment->unload(*performance);
        performance->closeDown();
    }

    TemporaryFolder folder_;
};

TEST_F(AudioOutputTest, RenderCallbackDriverPlaysTheSong) {
    setenv("ALSA_CONFIG_PATH", TUNELET_FIXTURES_DIR "/engine/asound-null.conf", 1);
    playsThrough("alsa");
    unsetenv("ALSA_CONFIG_PATH");
}

ReferenceTime framesNow(IPerformance& performance) {
    ReferenceTime now{0};
    performance.getTime(&now, nullptr);
    return now;
}

// Resting, the output renders nothing, so the reference clock stands still.
bool restsWithin(IPerformance& performance, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Two equal readings 150 ms apart count as rest. The limit is checked before each round,
        // so 1000 ms allows at most seven rounds and the last may end a little past the limit.
        const ReferenceTime before = framesNow(performance);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (framesNow(performance) == before) {
            return true;
        }
    }
    return false;
}

TEST_F(AudioOutputTest, RenderCallbackDriverRestsWhileNothingSoundsAndWakesForAPlay) {
    setenv("ALSA_CONFIG_PATH", TUNELET_FIXTURES_DIR "/engine/asound-null.conf", 1);
    auto factory = engine::CreateEngineFactory(outputSettings("alsa"));
    auto performance = factory->createPerformance();
    ASSERT_NE(performance, nullptr);
    ASSERT_EQ(performance->addDefaultPort(), EngineResult::Ok);
    // An open port with nothing to play must come to rest by itself, before any song has been
    // loaded.
    EXPECT_TRUE(restsWithin(*performance, std::chrono::milliseconds(1000)));

    TrackBuilder track;
    // The key is held for 960 ticks, ten quarters or five seconds of song time, so the song is
    // much longer than the wait that follows.
    track.note(0, 0, 60, 100).note(960, 0, 60, 0).end();
    std::shared_ptr<ISegment> segment;
    ASSERT_NO_FATAL_FAILURE(load(*factory, *performance, "long.mid", Smf(0, 96, {track}), segment));
    // Taken while the clock stands still, so any advance measured from here comes from the play.
    const ReferenceTime restedAt = framesNow(*performance);
    ASSERT_NE(performance->playSegment(*segment), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // ALSA's null device takes the audio as fast as it comes, so the clock can run ahead.
    EXPECT_GT(framesNow(*performance) - restedAt, kSecond / 10);

    // A stop lets it rest again, after a few periods of silence.
    performance->stop();
    EXPECT_TRUE(restsWithin(*performance, std::chrono::milliseconds(1000)));
    EXPECT_FALSE(performance->isPlaying(*segment));
    performance->closeDown();
    unsetenv("ALSA_CONFIG_PATH");
}

// One tick per quarter at the slowest tempo and 50,000 of the largest deltas: the song lasts
// longer than the frame counter holds, so its end and the tail after it wait at the limit.
TEST_F(AudioOutputTest, ASongLongerThanTheFrameClockKeepsTheOutputAwake) {
    setenv("ALSA_CONFIG_PATH", TUNELET_FIXTURES_DIR "/engine/asound-null.conf", 1);
    auto factory = engine::CreateEngineFactory(outputSettings("alsa"));
    auto performance = factory->createPerformance();
    ASSERT_NE(performance, nullptr);
    ASSERT_EQ(performance->addDefaultPort(), EngineResult::Ok);
    TrackBuilder track;
    // The tempo 0xFFFFFF is about 16.8 seconds per quarter, and here a quarter is one tick. A
    // delta of 0x0FFFFFFF ticks is then about 4.5e9 seconds, and 50,000 of them 2.25e14 seconds.
    // At 44,100 frames a second that is 9.9e18 frames, above the 9.2e18 a signed 64-bit count can
    // hold.
    track.tempo(0, 0xFFFFFF).note(0, 0, 60, 100);
    for (int i = 0; i < 50'000; ++i) {
        // Controller 1 set to 0 makes no sound of its own; these events are here to carry the
        // deltas.
        track.event(0x0FFFFFFF, {0xB0, 1, 0});
    }
    std::shared_ptr<ISegment> segment;
    ASSERT_NO_FATAL_FAILURE(
        load(*factory, *performance, "endless.mid", Smf(0, 1, {track.end()}), segment));
    ASSERT_NE(performance->playSegment(*segment), nullptr);
    // At most four rounds fit in 600 ms, and the clock must move in each of them. A song end that
    // wrapped round to an early time could let the output rest here.
    EXPECT_FALSE(restsWithin(*performance, std::chrono::milliseconds(600)));
    EXPECT_TRUE(performance->isPlaying(*segment));
    performance->closeDown();
    unsetenv("ALSA_CONFIG_PATH");
}

TEST_F(AudioOutputTest, Sdl2DriverPlaysTheSong) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    playsThrough("sdl2");
}

// SDL's disk driver writes what the device would play into a file.
TEST_F(AudioOutputTest, Sdl2DriverRunsTheLimiterLikeEveryOtherPath) {
    const std::string raw = (folder_ / "sdl.raw").string();
    // SDL reads both variables when its audio starts, so they must be set before the port is
    // added.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    auto factory = engine::CreateEngineFactory(outputSettings("sdl2"));
    auto performance = factory->createPerformance();
    ASSERT_NE(performance, nullptr);
    ASSERT_EQ(performance->addDefaultPort(), EngineResult::Ok) << performance->failureDetail();
    // Eight brass sections in full chords: far past full scale at the engine's level.
    TrackBuilder track;
    // Eight channels with six keys each give 48 notes at full velocity, all at tick 0, so their
    // peaks add up. Program 61, counted from zero, is the brass section of General MIDI.
    for (int channel = 0; channel < 8; ++channel) {
        track.event(0, {static_cast<std::uint8_t>(0xC0 | channel), 61});
        for (int key : {48, 52, 55, 60, 64, 67}) {
            track.note(0, channel, key, 127);
        }
    }
    // The end comes 192 ticks later, which holds the chords for one second; the wait of 1.5
    // seconds below covers it.
    track.end(192);
    const Bytes bytes = Smf(0, 96, {track});
    const std::string path = (folder_ / "loud.mid").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the loader opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::shared_ptr<ISegment> segment;
    ASSERT_EQ(factory->createLoader()->getObject(path, segment), EngineResult::Ok);
    segment->download(*performance);
    ASSERT_NE(performance->playSegment(*segment), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The port is closed before the file is read, so that the driver is no longer writing to it.
    performance->closeDown();
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_AUDIODRIVER");

    std::ifstream in(raw, std::ios::binary);
    // The file is raw floats with no header, so its size alone gives the number of samples, left
    // and right together.
    std::vector<float> samples(std::filesystem::file_size(raw) / sizeof(float));
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
    // At two samples a frame this is 44,100 samples, half a second of sound.
    ASSERT_GT(samples.size(), 2u * 44100u / 2);
    // The lower bound gives the next check its meaning: a silent file would also stay under the
    // ceiling.
    EXPECT_GT(Peak(samples), 0.5f) << "the chords are loud";
    EXPECT_LE(Peak(samples), engine::PeakLimiter::kCeiling + 1e-4f);
}

TEST_F(AudioOutputTest, FileDriverWritesTheWaveInRealTime) {
    const std::string wave = (folder_ / "out.wav").string();
    const auto begin = std::chrono::steady_clock::now();
    playsThrough("file", wave);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The song lasts one second; the bound is a little lower to leave room for timing.
    EXPECT_GT(wall, 0.9); // paced, not as fast as it can
    // A header of 44 bytes and 4 bytes for each stereo frame of 16-bit samples: one second makes
    // 176,444 bytes.
    EXPECT_GT(std::filesystem::file_size(wave), 44u + 4u * 44100u);
    std::ifstream in(wave, std::ios::binary);
    char riff[4];
    in.read(riff, 4);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
}

// Reads the size of the data chunk, the little-endian number at byte 40 of a 44-byte wave header.
// The buffer starts as zeros, so a missing or empty file gives 0, which the polling loop below
// takes as not yet written.
std::uint32_t waveDataBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[44] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
    // not fit a signed int.
    return header[40] | header[41] << 8 | header[42] << 16 | std::uint32_t(header[43]) << 24;
}

TEST_F(AudioOutputTest, TheWaveHeaderKeepsUpWhileTheFileIsWritten) {
    const std::string wave = (folder_ / "out.wav").string();
    auto factory = engine::CreateEngineFactory(outputSettings("file", wave));
    auto performance = factory->createPerformance();
    ASSERT_NE(performance, nullptr);
    ASSERT_EQ(performance->addDefaultPort(), EngineResult::Ok);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls while the port is still open, because closing it could complete the header and hide
    // one that is not updated on the way.
    while (waveDataBytes(wave) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Killed now, the program would leave a file that says how much sound it holds.
    EXPECT_GE(waveDataBytes(wave), 4u * 44100u);
    // The header may lag behind the file but must not claim more sound than the file holds.
    EXPECT_LE(waveDataBytes(wave) + 44u, std::filesystem::file_size(wave));
    performance->closeDown();
}

// Bounded, the file holds the latest stretch of sound and never more: once full it starts over.
TEST_F(AudioOutputTest, ABoundedWaveFileStartsOverOnceItIsFull) {
    const std::string wave = (folder_ / "out.wav").string();
    engine::EngineSettings settings = outputSettings("file", wave);
    // One second is 176,400 bytes of sound, so the file may grow to 176,444 bytes with its header.
    settings.audioFileSeconds = 1;
    auto performance = engine::CreateEngineFactory(settings)->createPerformance();
    ASSERT_NE(performance, nullptr);
    ASSERT_EQ(performance->addDefaultPort(), EngineResult::Ok);
    std::uintmax_t largest = 0;
    bool startedOver = false;
    // In 2.6 seconds a file of one second has time to fill up more than once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2600);
    while (std::chrono::steady_clock::now() < end) {
        const std::uintmax_t size = std::filesystem::file_size(wave);
        // The size must be compared before largest is updated: a file smaller than one seen
        // earlier has started over.
        startedOver = startedOver || size < largest;
        largest = std::max(largest, size);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    performance->closeDown();
    EXPECT_TRUE(startedOver);
    // At least half a second must have been seen in the file, so one that keeps restarting almost
    // empty does not pass.
    EXPECT_GT(largest, 44u + 2u * 44100u);
    EXPECT_LE(largest, 44u + 4u * 44100u);
    // Once closed, header and file must agree exactly, also after the file has started over.
    EXPECT_EQ(waveDataBytes(wave) + 44u, std::filesystem::file_size(wave));
}

std::vector<std::int16_t> waveSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    // Skips the header and takes the first two bytes of each 4-byte frame. The bytes FF FF become
    // -1 through the cast. The bound leaves out a sample cut off at the end of the file.
    for (std::size_t at = 44; at + 1 < wave.size(); at += 4) {
        samples.push_back(static_cast<std::int16_t>(wave[at] | wave[at + 1] << 8)); // left
    }
    return samples;
}

// Whether the output renders past the frame within a few seconds.
bool renderedPast(const engine::Performance& performance, std::int64_t frame) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (performance.renderedClock().frames <= frame) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
    }
    return true;
}

// The file is heard as a sound card would take it, a period at a time at its pace from the
// moment the output began. A seek made just after a period was written, the worst moment, sounds
// the new place from the next period on, and the clock never runs ahead of the file's pace.
TEST_F(AudioOutputTest, ASeekWhileTheFileIsWrittenSoundsWithinOnePeriod) {
    constexpr std::int64_t kPeriod = 512;
    constexpr int kRate = 44100;
    const std::string wave = (folder_ / "out.wav").string();
    auto factory = engine::CreateEngineFactory(outputSettings("file", wave));
    auto performance = factory->createPerformance();
    ASSERT_NE(performance, nullptr);
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(performance->addDefaultPort(), EngineResult::Ok);
    std::shared_ptr<ISegment> segment;
    ASSERT_NO_FATAL_FAILURE(loadLateChord(*factory, *performance, 6, segment));
    const auto* ours = dynamic_cast<engine::Performance*>(performance.get());
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(performance->playSegment(*segment), nullptr);
    ASSERT_TRUE(renderedPast(*ours, kRate / 4));
    ASSERT_TRUE(renderedPast(*ours, ours->renderedClock().frames));
    const auto called = std::chrono::steady_clock::now();
    const std::int64_t pacedAtCall =
        std::chrono::duration_cast<std::chrono::microseconds>(called - begun).count() * kRate /
        1'000'000;
    const ReferenceTime heardAtCall = framesNow(*performance);
    ASSERT_EQ(segment->setStartPoint(3 * 2 * kTicksPerQuarter), EngineResult::Ok);
    ASSERT_NE(performance->playSegment(*segment), nullptr);
    ASSERT_TRUE(renderedPast(*ours, pacedAtCall + kRate / 10));
    performance->closeDown();

    EXPECT_LE(heardAtCall * kRate / kSecond, pacedAtCall + engine::kBlockFrames)
        << "the clock runs ahead of what the file was given";
    const std::vector<std::int16_t> left = waveSamples(wave);
    const auto sound =
        std::find_if(left.begin(), left.end(), [](std::int16_t s) { return std::abs(s) > 33; });
    ASSERT_NE(sound, left.end()) << "the new place never sounded";
    EXPECT_LE(sound - left.begin(), pacedAtCall + kPeriod + engine::kBlockFrames)
        << "the new place sounded " << sound - left.begin() - pacedAtCall
        << " frames after the frame of the call";
}

// ALSA's file plugin keeps every frame the output wrote, in front of a null device that takes
// them as fast as they come. Ten silent minutes, then a chord: a seek to it while the silence
// is written sounds the chord within a few periods of the call, not where the old play had it.
TEST_F(AudioOutputTest, ASeekOnTheAlsaOutputSoundsTheNewPlaceAtOnce) {
    constexpr std::int64_t kPeriod = 512;
    const std::string raw = (folder_ / "alsa.raw").string();
    const std::string config = (folder_ / "asound.conf").string();
    std::ofstream(config) << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \""
                          << raw << "\"\n  format \"raw\"\n}\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    auto factory = engine::CreateEngineFactory(outputSettings("alsa"));
    auto performance = factory->createPerformance();
    ASSERT_NE(performance, nullptr);
    ASSERT_EQ(performance->addDefaultPort(), EngineResult::Ok);
    std::shared_ptr<ISegment> segment;
    ASSERT_NO_FATAL_FAILURE(loadLateChord(*factory, *performance, 1200, segment));
    const auto* ours = dynamic_cast<engine::Performance*>(performance.get());
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(performance->playSegment(*segment), nullptr);
    ASSERT_TRUE(renderedPast(*ours, kPeriod * 4));
    const std::int64_t renderedAtCall = ours->renderedClock().frames;
    ASSERT_EQ(segment->setStartPoint(1200 * kTicksPerQuarter), EngineResult::Ok);
    ASSERT_NE(performance->playSegment(*segment), nullptr);
    ASSERT_TRUE(renderedPast(*ours, renderedAtCall + 20 * kPeriod));
    performance->closeDown();
    unsetenv("ALSA_CONFIG_PATH");

    // Interleaved stereo floats: the left channel.
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> left;
    for (float frame[2]; in.read(reinterpret_cast<char*>(frame), sizeof frame);) {
        left.push_back(frame[0]);
    }
    const auto sound =
        std::find_if(left.begin(), left.end(), [](float s) { return std::abs(s) > 0.001f; });
    ASSERT_NE(sound, left.end()) << "the new place never sounded in " << left.size() << " frames";
    // The null device takes periods while the call is made, and the file plugin loses what a
    // drop leaves unwritten: the bound is loose, but far short of the old play's chord.
    EXPECT_LE(sound - left.begin(), renderedAtCall + 8 * kPeriod)
        << "the new place sounded " << sound - left.begin() - renderedAtCall
        << " frames after the frame of the call";
}

// A note every 100 ms, and after a second the other SoundFont read and taken over while the
// file is written in real time: the sound changes and never stops for more than 200 ms.
TEST_F(AudioOutputTest, ASoundFontChangeDuringPlayLeavesNoLongSilence) {
    const std::string other = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(other)) {
        GTEST_SKIP() << other << " is not installed";
    }
    const std::string wave = (folder_ / "out.wav").string();
    auto factory = engine::CreateEngineFactory(outputSettings("file", wave));
    auto performance = factory->createPerformance();
    ASSERT_NE(performance, nullptr);
    ASSERT_EQ(performance->addDefaultPort(), EngineResult::Ok);
    TrackBuilder track;
    track.event(0, {0xC0, 0});
    // Forty notes of 19 ticks make 760 ticks, just under four seconds. The two waits below add up
    // to 2.5 seconds, so notes go on past the change as long as reading the SoundFont is quick.
    for (int i = 0; i < 40; ++i) {
        track.note(0, 0, 60 + i % 5, 100).note(19, 0, 60 + i % 5, 0); // 19 ticks: 0.1 s
    }
    std::shared_ptr<ISegment> segment;
    ASSERT_NO_FATAL_FAILURE(
        load(*factory, *performance, "steady.mid", Smf(0, 96, {track.end()}), segment));
    ASSERT_NE(performance->playSegment(*segment), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::string problem;
    std::shared_ptr<ISoundFont> read;
    // The file is read on a thread of its own while the song plays on. The join comes before read
    // and problem are looked at, so the two threads never use them at once.
    std::thread([&] { read = performance->readSoundFont(other, problem); }).join();
    ASSERT_NE(read, nullptr) << problem;
    // Marks the change on the reference clock; below it is turned into a position in the
    // recording.
    const ReferenceTime changedAt = framesNow(*performance);
    ASSERT_EQ(performance->useSoundFont(read, problem), EngineResult::Ok) << problem;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    performance->closeDown();

    const std::vector<std::int16_t> left = waveSamples(wave);
    // Counting starts at the first sample that is not zero, so the silence before the song is not
    // taken for a gap.
    const auto first = std::find_if(left.begin(), left.end(), [](auto s) { return s != 0; });
    ASSERT_NE(first, left.end());
    std::size_t quiet = 0;
    std::size_t longestQuiet = 0;
    for (auto it = first; it != left.end() - 4410; ++it) { // the last 100 ms may be cut short
        // Values below 33 out of 32,768, about a thousandth of full scale, count as quiet. One
        // louder sample sets the run back to zero.
        quiet = std::abs(*it) < 33 ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    // The bound is 8,820 samples, or 200 ms at 44,100 a second.
    EXPECT_LT(longestQuiet, 44100u / 5) << longestQuiet * 1000 / 44100 << " ms of silence";
    // Half a second of either SoundFont, each after its first note.
    const auto at = [&](ReferenceTime time) {
        // Multiplied before it is divided, so that parts of a second are kept: half a second gives
        // sample 22,050. This takes the start of the clock as the first frame of the file.
        return static_cast<std::size_t>(time * 44100 / kSecond);
    };
    const std::vector<float> before(left.begin() + at(changedAt) - 22050,
                                    left.begin() + at(changedAt));
    // Starts 11,025 samples, a quarter of a second, after the change, so that notes begun with the
    // earlier SoundFont have mostly given way. Like the stretch before, it is 22,050 samples long.
    const std::vector<float> after(left.begin() + at(changedAt) + 11025,
                                   left.begin() + at(changedAt) + 33075);
    // Each envelope has 30 windows of 10 ms and starts at the first loud sample, which lines the
    // notes up. The largest difference must be over a tenth of the earlier sound's peak.
    EXPECT_GT(EnvelopeDifference(Envelope(before, 44100, 0.3), Envelope(after, 44100, 0.3)), 0.1)
        << "the sound did not change";
}

TEST(EngineSettingsTest, ComeFromTheEnvironment) {
    setenv("TUNELET_AUDIO_DRIVER", "sdl2", 1);
    setenv("TUNELET_AUDIO_FILE", "/tmp/x.wav", 1);
    setenv("TUNELET_SOUNDFONT", "/tmp/y.sf2", 1);
    // The settings are a copy of the environment at the time of the call, so the variables are set
    // first and a later change needs a new call.
    const engine::EngineSettings settings = engine::EngineSettings::FromEnvironment();
    EXPECT_EQ(settings.audioDriver, "sdl2");
    EXPECT_EQ(settings.audioFile, "/tmp/x.wav");
    EXPECT_EQ(settings.soundFont, "/tmp/y.sf2");
    unsetenv("TUNELET_SOUNDFONT");
    EXPECT_EQ(engine::EngineSettings::FromEnvironment().soundFont, "");
    // Text that is not a whole number above zero gives 0: "10 minutes" is not read as 10, and
    // 99999999999 does not fit a 32-bit int. The first row spells out std::pair because the type
    // of the list is taken from it.
    for (const auto& [text, seconds] : {std::pair{"600", 600},
                                        {"", 0},
                                        {"0", 0},
                                        {"-5", 0},
                                        {"10 minutes", 0},
                                        {"99999999999", 0}}) {
        setenv("TUNELET_AUDIO_FILE_SECONDS", text, 1);
        EXPECT_EQ(engine::EngineSettings::FromEnvironment().audioFileSeconds, seconds) << text;
    }
    unsetenv("TUNELET_AUDIO_FILE_SECONDS");
}

} // namespace
} // namespace tunelet::testing
