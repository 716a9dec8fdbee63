// tunelet-render as a script uses it: its line of JSON names what went wrong, and the WAV file's
// header describes exactly the frames written.

#include "engine/FluidEngine.h"
#include "tests/engine/EngineTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace tunelet::testing {
namespace {

// Runs the render tool through the shell as a script would and checks its exit status, its JSON
// and the WAV file it leaves. The tests write small MIDI songs into a temporary folder, pass the
// paths to the tool and search its output for pieces of text. Sizes and samples are then read from
// the WAV file at fixed offsets. The last test also plays a song through the engine's file driver
// and compares the two recordings from their first loud sample on. A status of -1 means the tool
// could not be started, and no test expects it.
struct ToolRun {
    int status = -1;
    std::string output;
};

// The shell splits the arguments at spaces, so a path given here must not contain one. Only
// standard output is collected.
ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string(TUNELET_RENDER_TOOL) + " " + arguments + " 2>/dev/null";
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[512];
    // A line longer than the buffer arrives in pieces of at most 511 characters, which the
    // appending joins again. Reading to the end before pclose lets the tool finish its writing.
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        run.output += buffer;
    }
    // pclose gives a wait status, not the exit code itself: on Linux an exit with 2 arrives as
    // 512.
    run.status = WEXITSTATUS(pclose(pipe));
    return run;
}

// Each byte is widened before its shift, so a high top byte does not run into a sign bit. The
// bytes 80 BB 00 00 give 0xBB80, which is 48000. The caller makes sure that four bytes exist at
// the offset.
std::uint32_t littleEndian32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// One note, half a second at 120 BPM.
Bytes HalfSecondSong() {
    TrackBuilder track;
    track.note(0, 0, 60, 100).note(96, 0, 60, 0).end();
    return Smf(0, 96, {track});
}

TEST(RenderToolTest, InfoNamesTheProblemOfAFileItCannotReadInFull) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    Bytes cut = HalfSecondSong();
    // The missing two bytes leave the track shorter than its header says, while its note can still
    // be read.
    cut.resize(cut.size() - 2);
    struct Case {
        Bytes bytes;
        int status;
        std::string expected;
    };
    // A file that is only partly readable still exits with 0; the result field alone tells it from
    // a whole one. The whole song is one quarter note, 768 in the engine's music time.
    for (const Case& c :
         {Case{{'n', 'o', 't'}, 1, R"("result":"failed","problem":"not a standard MIDI file")"},
          Case{cut, 0, R"("result":"partial","problem":"track cut short")"},
          Case{HalfSecondSong(), 0, R"({"result":"ok","music_length":768,)"}}) {
        WriteBytes(folder / "song.mid", c.bytes);
        const ToolRun run = runTool("--info " + (folder / "song.mid").string());
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    }
    // Only the presence of a problem is checked here, not its wording.
    const ToolRun missing = runTool("--info " + (folder / "missing.mid").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find(R"("problem":)"), std::string::npos) << missing.output;
}

// The words with their lines and times, decoded from the file's Windows-1251, headers apart.
TEST(RenderToolTest, InfoListsTheWordsWithTheirTimes) {
    const ToolRun run =
        runTool("--info " + std::string(TUNELET_FIXTURES_DIR) + "/lyrics/russian-1251.kar");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* expected :
         {R"("title":"В лесу родилась ёлочка","performer":"Раиса Кудашева")",
          R"("words":[{"line":0,"paragraph":false,"time_s":0.500000,"text":"В ле"},)",
          R"({"line":2,"paragraph":true,"time_s":5.500000,"text":"Зи"})",
          R"({"line":3,"paragraph":false,"time_s":10.500000,"text":"ла."}]})"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
    // Karaoke files begin their header texts with this sign, so its absence shows that none was
    // listed as a word or kept its mark in the title.
    EXPECT_EQ(run.output.find('@'), std::string::npos) << run.output;
}

// At 8000 frames a second the half second of song gives 4000 frames and the tail 8000, 12000
// together. A frame is two channels of 16 bits, four bytes, after a header of 44.
TEST(RenderToolTest, WaveHeaderCountsTheSongAndItsSecondOfTail) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    WriteBytes(folder / "song.mid", HalfSecondSong());
    const ToolRun run = runTool((folder / "song.mid").string() + " " +
                                (folder / "song.wav").string() + " --rate 8000");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(R"("result":"ok")"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(R"("reason")"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(R"("frames":12000,)"), std::string::npos) << run.output;
    std::ifstream in(folder / "song.wav", std::ios::binary);
    const Bytes wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(wave.size(), 44u + 12000u * 4u);
    // The size at offset 4 leaves out the first eight bytes of the file, so it is 48036 of 48044;
    // the one at offset 40 counts the sample data alone.
    EXPECT_EQ(littleEndian32(wave, 4), wave.size() - 8);
    EXPECT_EQ(littleEndian32(wave, 40), 12000u * 4u);
}

TEST(RenderToolTest, ARenderFromAPlaceCoversTheRestOfTheSong) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    WriteBytes(folder / "song.mid", HalfSecondSong());
    const std::string files =
        (folder / "song.mid").string() + " " + (folder / "song.wav").string() + " --rate 8000";
    // A quarter second of song is left, 2000 frames, and the tail adds 8000. A start past the end
    // leaves the tail alone.
    const ToolRun run = runTool(files + " --start 0.25");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(R"("frames":10000,)"), std::string::npos) << run.output;
    const ToolRun past = runTool(files + " --start 5");
    EXPECT_NE(past.output.find(R"("frames":8000,)"), std::string::npos) << past.output;
    // A bad argument exits with 2, apart from the 1 of a failed run. The C library's parsers
    // accept "nan" as a number, so it has to be refused separately.
    for (const char* bad : {"-1", "x", "nan"}) {
        EXPECT_EQ(runTool(files + " --start " + bad).status, 2) << bad;
    }
}

TEST(RenderToolTest, TheSoundFontComesFromTheEnvironmentUnlessOneIsNamed) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    WriteBytes(folder / "song.mid", HalfSecondSong());
    const std::string files =
        (folder / "song.mid").string() + " " + (folder / "song.wav").string() + " --rate 8000";
    // The tool inherits this process's environment through popen, so the variable reaches it
    // without being on the command line.
    setenv("TUNELET_SOUNDFONT", "/nonexistent/chosen.sf2", 1);
    const ToolRun chosen = runTool(files);
    EXPECT_EQ(chosen.status, 1) << chosen.output;
    EXPECT_NE(chosen.output.find(R"("problem":"no SoundFont loads")"), std::string::npos)
        << chosen.output;
    // The variable still names the file that does not exist, so success shows that the option wins
    // over it.
    const ToolRun named = runTool(files + " --soundfont /usr/share/sounds/sf2/default-GM.sf2");
    EXPECT_EQ(named.status, 0) << named.output;
    unsetenv("TUNELET_SOUNDFONT");
}

// Left and right samples alternate in the result, two entries to a frame. The low byte comes
// first, and the cast restores the sign: FF FF becomes -1. A file that is absent or has no more
// than its header gives an empty list.
std::vector<std::int16_t> waveSamples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < wave.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(wave[at] | wave[at + 1] << 8));
    }
    return samples;
}

// The player's sound: the engine the program makes, with the file driver, for the song's
// second and a second more.
std::vector<std::int16_t> playedThroughFileDriver(const std::filesystem::path& song,
                                                  const std::filesystem::path& wave,
                                                  const std::string& soundFont) {
    engine::EngineSettings settings;
    settings.audioDriver = "file";
    settings.audioFile = wave.string();
    settings.soundFont = soundFont;
    auto factory = engine::CreateEngineFactory(settings);
    auto performance = factory->createPerformance();
    if (!performance || performance->addDefaultPort() != EngineResult::Ok) {
        ADD_FAILURE() << "the file driver did not start";
        return {};
    }
    std::shared_ptr<ISegment> segment;
    EXPECT_EQ(factory->createLoader()->getObject(song.string(), segment), EngineResult::Ok);
    segment->download(*performance);
    performance->playSegment(*segment);
    // The driver writes while this thread sleeps, so the sleep decides how much is recorded; it
    // leaves 300 ms over for the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    // The engine is closed before the file is read back, so that nothing is still being written to
    // it.
    performance->closeDown();
    return waveSamples(wave);
}

// Gives the index of the first sample louder than 64, rounded down to the left channel: a hit at
// 8821 gives 8820, so both recordings are compared channel by channel. Without a loud sample it
// gives the size, which the caller's checks reject, as they do for an empty recording.
std::size_t onset(const std::vector<std::int16_t>& samples) {
    const auto loud = std::find_if(samples.begin(), samples.end(),
                                   [](std::int16_t s) { return std::abs(s) > 64; });
    return static_cast<std::size_t>(loud - samples.begin()) & ~std::size_t{1};
}

// A side stick on TimGM6mb, whose short drum samples are not padded with silence: loaded on
// demand they click some 160 ms after the stroke, loaded whole they do not.
TEST(RenderToolTest, TheRenderSoundsAsThePlayerPlays) {
    const std::string soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(soundFont)) {
        GTEST_SKIP() << soundFont << " is not installed";
    }
    TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    TrackBuilder track = DrySetup(9);
    track.note(0, 9, 37, 110).note(0, 9, 37, 0).end(192);
    WriteBytes(folder / "stick.mid", Smf(0, 96, {track}));
    const ToolRun run = runTool((folder / "stick.mid").string() + " " +
                                (folder / "render.wav").string() + " --soundfont " + soundFont);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::int16_t> rendered = waveSamples(folder / "render.wav");
    const std::vector<std::int16_t> played =
        playedThroughFileDriver(folder / "stick.mid", folder / "played.wav", soundFont);
    const std::size_t renderedOnset = onset(rendered);
    const std::size_t playedOnset = onset(played);
    ASSERT_LT(renderedOnset, rendered.size());
    ASSERT_LT(playedOnset, played.size());
    // The recordings start and end at different moments, so only the stretch both have after the
    // stroke is compared.
    const std::size_t length =
        std::min(rendered.size() - renderedOnset, played.size() - playedOnset);
    ASSERT_GT(length, 2u * 44100u / 2u); // half a second at least, both channels
    int peak = 0;
    int worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < length; ++i) {
        peak = std::max<int>(peak, std::abs(rendered[renderedOnset + i]));
        // The operands widen to int, so the difference of two 16-bit samples cannot overflow.
        const int difference = std::abs(rendered[renderedOnset + i] - played[playedOnset + i]);
        if (difference > worst) {
            worst = difference;
            // Two samples make one frame, so sample 8820 is frame 4410, 100 ms after the stroke at
            // 44100 Hz.
            worstAt = i / 2;
        }
    }
    // Sample for sample but for the reverb's slow modulation, which runs on from the moment the
    // synthesizer first rendered: the player renders a few blocks before the song starts.
    EXPECT_LT(worst, peak / 100) << "at " << worstAt * 1000.0 / 44100 << " ms after the stroke";
}

} // namespace
} // namespace tunelet::testing
