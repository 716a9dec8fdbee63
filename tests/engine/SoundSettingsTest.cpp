// The engine's sound choices: how loud it plays and how the volume changes it, which SoundFont
// it takes and how it loads the samples, and what it tells when no SoundFont loads.

#include "engine/FluidEngine.h"
#include "engine/Performance.h"
#include "engine/Segment.h"
#include "engine/Synthesizer.h"
#include "tests/engine/EngineTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tunelet::testing {
namespace {

constexpr const char* kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Dynamic loading needs both FluidSynth 2.4.4 or later and a SoundFont of at least
// kSmallSoundFontBytes. Version fields are compared in order of weight: 1.9.9 is older despite its
// larger minor and micro numbers, and 3.0.0 is newer despite its smaller ones.
TEST(SampleLoadingTest, FullWhereFluidSynthHasTheFaultOrTheSoundFontIsSmall) {
    constexpr std::uintmax_t kBig = 148u << 20;
    constexpr std::uintmax_t kSmall = 6u << 20;
    struct Case {
        engine::FluidSynthVersion fluidSynth;
        std::uintmax_t bytes;
        engine::SampleLoading expected;
    };
    const Case cases[] = {
        {{2, 3, 1}, kBig, engine::SampleLoading::Full}, // Debian 12
        {{2, 3, 1}, kSmall, engine::SampleLoading::Full},
        {{2, 4, 3}, kBig, engine::SampleLoading::Full},
        {{2, 4, 4}, kBig, engine::SampleLoading::Dynamic},
        {{2, 4, 4}, kSmall, engine::SampleLoading::Full},
        {{2, 4, 4}, engine::kSmallSoundFontBytes, engine::SampleLoading::Dynamic},
        {{2, 4, 4}, engine::kSmallSoundFontBytes - 1, engine::SampleLoading::Full},
        {{3, 0, 0}, kBig, engine::SampleLoading::Dynamic},
        {{1, 9, 9}, kBig, engine::SampleLoading::Full},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::ChooseSampleLoading(c.fluidSynth, c.bytes), c.expected)
            << c.fluidSynth.major << '.' << c.fluidSynth.minor << '.' << c.fluidSynth.micro << ", "
            << c.bytes << " bytes";
    }
}

TEST(SampleLoadingTest, AutomaticLoadingReadsASmallSoundFontWhole) {
    if (!std::filesystem::exists(kSmallSoundFont)) {
        GTEST_SKIP() << kSmallSoundFont << " is not installed";
    }
    engine::SynthesizerOptions options;
    options.soundFont = kSmallSoundFont;
    // sampleLoading is left at its default here, so Create makes the choice. The explicit Dynamic
    // further down holds even for this small file.
    auto synthesizer = engine::Synthesizer::Create(options);
    ASSERT_NE(synthesizer, nullptr);
    EXPECT_EQ(synthesizer->sampleLoading(), engine::SampleLoading::Full);
    options.sampleLoading = engine::SampleLoading::Dynamic;
    EXPECT_EQ(engine::Synthesizer::Create(options)->sampleLoading(),
              engine::SampleLoading::Dynamic);
}

TEST(SoundFontChoiceTest, TheUsersChoiceComesFirstAndTheEnvironmentOverrulesIt) {
    engine::SynthesizerOptions options;
    options.preferredSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    const auto candidates = engine::SoundFontCandidates(options);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front(), options.preferredSoundFont);
    // The preferred SoundFont is one of the defaults too. It moves to the front instead of being
    // added, so it appears once and the list keeps its length.
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), options.preferredSoundFont), 1);
    EXPECT_EQ(candidates.size(), engine::DefaultSoundFonts().size());
    options.soundFont = "/tmp/only.sf2";
    EXPECT_EQ(engine::SoundFontCandidates(options), std::vector<std::string>{"/tmp/only.sf2"});

    // The variable fills soundFont and leaves preferredSoundFont as given. The last argument makes
    // setenv replace a value already present in the environment.
    setenv("TUNELET_SOUNDFONT", "/tmp/y.sf2", 1);
    auto settings = engine::EngineSettings::FromEnvironment("/home/user/mine.sf2", -6.0);
    EXPECT_EQ(settings.soundFont, "/tmp/y.sf2");
    EXPECT_EQ(settings.preferredSoundFont, "/home/user/mine.sf2");
    EXPECT_EQ(settings.volumeDecibels, -6.0);
    // The variable belongs to the whole process and would leak into later tests. The checks above
    // are EXPECTs, which do not return early, so this line is reached even when one fails.
    unsetenv("TUNELET_SOUNDFONT");
    settings = engine::EngineSettings::FromEnvironment("/home/user/mine.sf2");
    EXPECT_EQ(settings.soundFont, "");
    EXPECT_EQ(settings.preferredSoundFont, "/home/user/mine.sf2");
}

// FluidSynth's file driver writes to /dev/null, so these tests need no sound device and leave no
// audio behind.
engine::EngineSettings fileOutput(const std::string& soundFont, const std::string& preferred) {
    engine::EngineSettings settings;
    settings.audioDriver = "file";
    settings.audioFile = "/dev/null";
    settings.soundFont = soundFont;
    settings.preferredSoundFont = preferred;
    return settings;
}

TEST(SoundFontChoiceTest, AChosenSoundFontThatIsGoneGivesWayToDebians) {
    auto factory = engine::CreateEngineFactory(fileOutput("", "/nonexistent/mine.sf2"));
    auto performance = std::dynamic_pointer_cast<engine::Performance>(factory->createPerformance());
    ASSERT_NE(performance, nullptr) << factory->failureDetail();
    EXPECT_NE(performance->synthesizer().soundFontPath(), "/nonexistent/mine.sf2");
    EXPECT_EQ(factory->failureDetail(), "");
}

TEST(SoundFontFailureTest, EachPathTriedComesWithItsReason) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::string notSoundFont = (folder / "notes.sf2").string();
    const std::string subfolder = (folder / "fonts").string();
    std::filesystem::create_directory(subfolder);
    // The temporary stream closes at the end of this statement, so the text is written out before
    // a factory tries the file.
    std::ofstream(notSoundFont) << "these are not samples\n";
    struct Case {
        std::string path;
        std::string reason; // empty: FluidSynth's own, whatever it says
    };
    const Case cases[] = {
        {"/nonexistent/none.sf2", "not found"},
        {subfolder, "not a file"},
        {notSoundFont, ""},
    };
    for (const Case& c : cases) {
        auto factory = engine::CreateEngineFactory(fileOutput(c.path, ""));
        EXPECT_EQ(factory->createPerformance(), nullptr) << c.path;
        const std::string detail = factory->failureDetail();
        const std::string head = "SoundFont " + c.path + ": ";
        // rfind from position 0 can match at the start and nowhere else, so this is a prefix test.
        // It has to end the test on failure, because the lengths below assume the head is there;
        // the 1 they take off is the closing newline.
        ASSERT_EQ(detail.rfind(head, 0), 0u) << detail;
        const std::string reason = detail.substr(head.size(), detail.size() - head.size() - 1);
        if (c.reason.empty()) {
            EXPECT_FALSE(reason.empty());
            EXPECT_NE(reason, "not found");
        } else {
            EXPECT_EQ(reason, c.reason);
        }
        EXPECT_EQ(detail.back(), '\n');
    }
    // The environment's SoundFont is the only one tried: the preferred one is not a way out.
    auto factory =
        engine::CreateEngineFactory(fileOutput("/nonexistent/none.sf2", kSmallSoundFont));
    EXPECT_EQ(factory->createPerformance(), nullptr);
    // Where the preferred SoundFont is not installed, a null performance would prove nothing; the
    // lone line does show that it was not tried.
    EXPECT_EQ(factory->failureDetail(), "SoundFont /nonexistent/none.sf2: not found\n");
}

TEST(SoundFontFailureTest, TheOfflineFactoryTellsTheSameReasons) {
    engine::OfflineEngineFactory offline({"/nonexistent/none.sf2"});
    EXPECT_EQ(offline.createPerformance(), nullptr);
    EXPECT_EQ(offline.failureDetail(), "SoundFont /nonexistent/none.sf2: not found\n");
}

class VolumeTest : public OfflineEngineTest {
protected:
    // A held square-wave lead note, steady in level, well under full scale.
    std::shared_ptr<engine::Segment> organ() {
        // The note lasts 1920 / 96 = 20 beats, 10 s at MIDI's default tempo, while a test plays it
        // for less than 2 s, so its release stays out of the measurements.
        TrackBuilder track = DrySetup();
        track.event(0, {0xC0, 80}).note(0, 0, 60, 80).note(1920, 0, 60, 0);
        return loadBytes("organ.mid", Smf(0, 96, {track.end()}));
    }
    // The root turns energy into amplitude, which is what decibels / 20 works on. A call also
    // moves the song on by half a second, and levels compare because they are taken over equal
    // spans.
    double steadyLevel() { return std::sqrt(Energy(render(0.5).left)); }
};

TEST_F(VolumeTest, TheVolumeScalesTheOutputWithinItsLimits) {
    auto segment = organ();
    // The same moment of the same note, played afresh at each volume.
    auto levelAt = [&](double decibels) {
        // A volume beyond the limits is accepted and clamped, so Ok is expected for +10 and -100
        // too.
        EXPECT_EQ(performance_->setVolume(decibels), EngineResult::Ok);
        performance_->playSegment(*segment);
        // The first half second, with the note's attack, is left out of the level.
        render(0.5);
        const double level = steadyLevel();
        performance_->stop();
        return level;
    };
    // FluidSynth's plays of one note differ by up to some 1.5 dB, so the cases lie far apart.
    const double normal = levelAt(0.0);
    ASSERT_GT(normal, 0.0);
    struct Case {
        double set;
        double heard;
    };
    for (const Case c :
         {Case{-12.0, -12.0}, Case{+10.0, 0.0}, Case{-100.0, kMinVolumeDecibels}, Case{-24, -24}}) {
        // For -12 dB the factor is 10^(-0.6), about 0.25; for +10 it is 1, as the volume stops at
        // 0 dB. The 20 % tolerance is roughly -1.9 to +1.6 dB, just wide enough for the spread
        // between plays.
        const double expected = normal * std::pow(10.0, c.heard / 20.0);
        EXPECT_NEAR(levelAt(c.set), expected, 0.2 * expected) << c.set << " dB";
    }
}

TEST_F(VolumeTest, AChangeWhileASongPlaysReachesTheSoundingNotes) {
    auto segment = organ();
    performance_->playSegment(*segment);
    render(0.5);
    const double before = steadyLevel();
    performance_->setVolume(-20.0);
    // The change gets a tenth of a second to take hold before the level is measured. -20 dB alone
    // means 0.1 of the former level, so the limit of 0.2 leaves room.
    render(0.1);
    EXPECT_LT(steadyLevel(), 0.2 * before); // at least 14 dB down
}

// The limiter carries its state between calls, so the order matters: quiet before anything loud,
// then loud, then a second of silence, then quiet again.
TEST(PeakLimiterTest, LoudSoundStaysUnderTheCeilingAndQuietSoundPassesUntouched) {
    constexpr int kRate = 44100;
    engine::PeakLimiter limiter(kRate);
    auto sine = [](float amplitude, int frames) {
        std::vector<float> samples(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            samples[static_cast<std::size_t>(i)] = amplitude * std::sin(i * 0.05f);
        }
        return samples;
    };
    auto process = [&limiter](std::vector<float> left) {
        std::vector<float> right = left;
        limiter.process(left.data(), right.data(), static_cast<int>(left.size()));
        return left;
    };
    const std::vector<float> quiet = sine(0.5f, kRate / 2);
    // Exact equality requires a gain of exactly 1 and no delay through the limiter.
    EXPECT_EQ(process(quiet), quiet);
    const std::vector<float> loud = process(sine(3.0f, kRate / 2));
    // The output is judged from its first sample, so an overshoot before the gain falls would fail
    // here. The lower bound catches a limiter that turns down too far.
    EXPECT_LE(Peak(loud), engine::PeakLimiter::kCeiling + 1e-6f);
    EXPECT_GT(Peak(loud), 0.8f * engine::PeakLimiter::kCeiling);
    // A second later the gain is back.
    process(std::vector<float>(kRate, 0.0f));
    const std::vector<float> after = process(quiet);
    // Recovery is checked to 1 %, 0.005 of 0.5, and not sample by sample.
    EXPECT_NEAR(Peak(after), 0.5f, 0.005f);
}

} // namespace
} // namespace tunelet::testing
