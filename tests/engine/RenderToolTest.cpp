// tunelet-render as a script uses it: its line of JSON names what went wrong, and the WAV file's
// header describes exactly the frames written.

#include "tests/engine/EngineTestSupport.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace tunelet::testing {
namespace {

struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string(TUNELET_RENDER_TOOL) + " " + arguments + " 2>/dev/null";
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        run.output += buffer;
    }
    run.status = WEXITSTATUS(pclose(pipe));
    return run;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t littleEndian32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

TEST(RenderToolTest, InfoNamesTheProblemOfAFileItCannotReadInFull) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    TrackBuilder track;
    track.note(0, 0, 60, 100).note(96, 0, 60, 0).end();
    Bytes cut = Smf(0, 96, {track});
    cut.resize(cut.size() - 2);
    struct Case {
        Bytes bytes;
        int status;
        std::string expected;
    };
    for (const Case& c :
         {Case{{'n', 'o', 't'}, 1, R"("result":"failed","problem":"not a standard MIDI file")"},
          Case{cut, 0, R"("result":"partial","problem":"track cut short")"},
          Case{Smf(0, 96, {track}), 0, R"({"result":"ok","music_length":768,)"}}) {
        writeFile(folder / "song.mid", c.bytes);
        const ToolRun run = runTool("--info " + (folder / "song.mid").string());
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    }
    const ToolRun missing = runTool("--info " + (folder / "missing.mid").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find(R"("problem":)"), std::string::npos) << missing.output;
}

TEST(RenderToolTest, WaveHeaderCountsTheSongAndItsSecondOfTail) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    TrackBuilder track;
    track.note(0, 0, 60, 100).note(96, 0, 60, 0).end(); // half a second at 120 BPM
    writeFile(folder / "song.mid", Smf(0, 96, {track}));
    const ToolRun run = runTool((folder / "song.mid").string() + " " +
                                (folder / "song.wav").string() + " --rate 8000");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(R"("result":"ok")"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(R"("reason")"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(R"("frames":12000,)"), std::string::npos) << run.output;
    std::ifstream in(folder / "song.wav", std::ios::binary);
    const Bytes wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(wave.size(), 44u + 12000u * 4u);
    EXPECT_EQ(littleEndian32(wave, 4), wave.size() - 8);
    EXPECT_EQ(littleEndian32(wave, 40), 12000u * 4u);
}

} // namespace
} // namespace tunelet::testing
