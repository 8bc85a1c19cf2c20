// hlvkit as a user runs it: build is deterministic, list shows ratios, extract writes PNG,
// WAV and text, check tells a sound data set from a damaged one.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/archive_fixture.h"
#include "support/process.h"
#include "writers.h"

namespace {

// Starts the built hlvkit program as a child process, placing its path ahead of the given
// arguments, so the tests see what a user would: an exit status and printed output, with no call
// into the tool's own code.
ProcessResult Hlvkit(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{HLVKIT_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, "", {}, 120000);
}

TEST(HlvkitCommand, BuildIsDeterministicAndPassesItsOwnStructuralCheck)
{
    // Separate output directories keep the second build from overwriting the first, so the two
    // results can be compared file by file.
    TempDir a("hlvkit-build-a"), b("hlvkit-build-b");
    const std::string assets = std::string(BRAKMOR_SOURCE_DIR) + "/assets";
    ASSERT_EQ(Hlvkit({"build", assets, a.path()}).exitStatus, 0);
    ASSERT_EQ(Hlvkit({"build", assets, b.path()}).exitStatus, 0);
    for (const char* f : hlv::kDataSetFiles)
        EXPECT_EQ(ReadFileText(a.file(f)), ReadFileText(b.file(f))) << f;
    // Only the message is asserted here; the exit status of check is left untested.
    const ProcessResult check = Hlvkit({"check", a.path()});
    EXPECT_NE(check.output.find("every file parses and every reference lands inside its file"),
              std::string::npos)
        << check.output;
}

TEST(HlvkitCommand, ListShowsEachFilesCompressionRatio)
{
    ArchiveDir dir("hlvkit-list");
    dir.WriteDataSet(SmallDataSet());
    struct Case {
        const char* file;
        const char* line;
    };
    // Each text is a fragment of the listing. It stops before figures that depend on compression,
    // so a change in the packer does not break the case.
    const Case cases[] = {
        {"vswap.hlv", "content "},
        {"gamemaps.hlv", "planes 73728 bytes, stored "},
        {"vgagraph.hlv", "chunks "},
        {"audiot.hlv", "chunks "},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Hlvkit({"list", dir.path() + "/" + c.file});
        EXPECT_EQ(r.exitStatus, 0) << c.file << ": " << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << c.file << ": " << r.output;
        EXPECT_NE(r.output.find(": ratio "), std::string::npos) << c.file;
    }
    // The header file is listed apart from the table because no ratio is expected of it.
    const ProcessResult g = Hlvkit({"list", dir.path() + "/vgahead.hlv"});
    EXPECT_NE(g.output.find("demo: level 0, 2 frames"), std::string::npos) << g.output;
    EXPECT_NE(g.output.find("picture 320x200"), std::string::npos);
}

TEST(HlvkitCommand, ExtractWritesPicturesSoundsMapsAndText)
{
    ArchiveDir dir("hlvkit-extract");
    dir.WriteDataSet(SmallDataSet());
    const std::string out = dir.path() + "/out";
    // All four extractions share one output directory, so the checks below can look for every
    // result under a single root.
    for (const char* f : {"vswap.hlv", "gamemaps.hlv", "vgagraph.hlv", "audiot.hlv"}) {
        const ProcessResult r = Hlvkit({"extract", dir.path() + "/" + f, out});
        EXPECT_EQ(r.exitStatus, 0) << f << ": " << r.output;
    }
    const char* expected[] = {"walls/wall_001.png", "sprites/sprite_002.png",
                              "sounds/sound_003.wav", "pictures/chunk_006.png",
                              "pictures/tiles8.png", "fonts/font_1.png", "audio/fm_081.txt",
                              "audio/song_023.txt", "demo/demo0.txt"};
    for (const char* e : expected)
        EXPECT_TRUE(std::filesystem::exists(out + "/" + e)) << e;
    // The 70001-byte sound: a 44-byte header, the samples and one pad byte.
    EXPECT_EQ(std::filesystem::file_size(out + "/sounds/sound_003.wav"), 44u + 70001u + 1u);
    // A PNG file begins with one non-text byte, so the letters are found at offset 1.
    EXPECT_EQ(ReadFileText(out + "/pictures/tiles8.png").substr(1, 3), "PNG");
    const std::string fm = ReadFileText(out + "/audio/fm_081.txt");
    EXPECT_NE(fm.find("length 1\npriority 0\n"), std::string::npos) << fm;
    bool anyMap = false;
    // The extension is left open. Searching from position 0 accepts only names that begin with
    // "level5.", and the dot keeps out a name such as "level50.png".
    for (const auto& e : std::filesystem::directory_iterator(out + "/maps"))
        anyMap |= e.path().filename().string().rfind("level5.", 0) == 0;
    EXPECT_TRUE(anyMap);
}

TEST(HlvkitCommand, CheckReportsStructuralFaults)
{
    ArchiveDir dir("hlvkit-check");
    dir.WriteDataSet(SmallDataSet());
    hlv::Bytes head = dir.Read("audiohed.hlv");
    // Offsets are four bytes each, so chunk 50 has its entry at byte 200. The new value,
    // 1073741824, lies far beyond the end of the audio file.
    hlv::Set32(head, 4 * 50, 1u << 30);
    dir.Write("audiohed.hlv", head);
    hlv::Bytes graph = dir.Read("vgagraph.hlv");
    // Shortening the graphics file while leaving its header alone makes stored offsets point past
    // the new end.
    graph.resize(graph.size() - 100);
    dir.Write("vgagraph.hlv", graph);
    const ProcessResult r = Hlvkit({"check", dir.path()});
    // Both damaged files must be named by this one run, so check has to carry on after its first
    // fault.
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.output.find("error: audiohed.hlv: the offset of chunk 50"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("is out of order or past the end of vgagraph.hlv"), std::string::npos) << r.output;
}

}  // namespace
