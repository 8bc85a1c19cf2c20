// The modder's round trip: extract a data set into a source tree, edit it, build it back.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/archive_fixture.h"
#include "export.h"
#include "import.h"
#include "readers.h"
#include "support/process.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;

// Runs the toolkit's real program in a child process, with HLVKIT_BIN put in front of the given
// arguments. The tests therefore see what a modder sees: the files, the exit status and the output
// text.
ProcessResult Hlvkit(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{HLVKIT_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, "", {}, 120000);
}

// Compares the data set files one by one. EXPECT_TRUE around == keeps a failure short, as
// EXPECT_EQ would print both binary files. A file outside kDataSetFiles is not looked at.
void ExpectSameFiles(const std::string& a, const std::string& b)
{
    for (const char* f : hlv::kDataSetFiles)
        EXPECT_TRUE(ReadFileText(a + "/" + f) == ReadFileText(b + "/" + f)) << f << " differs";
}

// Writes a whole text file. The ASSERT ends only this helper, not the test that called it, so the
// caller goes on after a failed write with the failure recorded.
void WriteText(const std::string& path, const std::string& text)
{
    std::string error;
    ASSERT_TRUE(hlv::WriteFileAtomic(path, hlv::Bytes(text.begin(), text.end()), &error)) << error;
}

// Replaces the first occurrence of `from` in a file.
void Edit(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = ReadFileText(path);
    const size_t at = text.find(from);
    // Stops before the replace, because std::string::replace throws when its position is npos. It
    // also keeps a case from running on a file in which nothing changed.
    ASSERT_NE(at, std::string::npos) << from << " not in " << path;
    WriteText(path, text.replace(at, from.size(), to));
}

// The small data set with the edge cases a tree must carry: absent picture chunks (all but
// 3, 6 and 76), an empty sprite page, a song of one command, a demo with a byte after its
// frames, a level whose cells the map format cannot hold, wall texels of colours the palette
// holds twice.
hlv::DataSet EdgeDataSet()
{
    hlv::DataSet d = SmallDataSet();
    hlv::Image empty(64, 64, 0);
    // An image without a mask counts as fully opaque, so an empty sprite needs a mask of 64 * 64
    // zeros, not merely zero pixels.
    empty.opaque.assign(64 * 64, 0);
    d.sprites.push_back(empty);
    // The first word, low byte first, is the length of what follows: 4 bytes, one event. That
    // event is register 0xB0, value 0x31 and a delay of 70 + 256 * 0, written as `0xB0 0x31 70` in
    // song_000.txt.
    d.audioChunks[243] = {4, 0, 0xB0, 0x31, 70, 0};
    d.demo.push_back(9);
    // Row 0 alternates 7, 21, 7, 21. Matching by colour alone would turn both into one index, and
    // the file comparison after the build would fail.
    for (int x = 0; x < 64; x++)
        d.walls[0].at(x, 0) = uint8_t(x % 2 ? 21 : 7);  // the same colour at two indices
    return d;
}

TEST(HlvkitModding, HalvardRoundTripIsExact)
{
    TempDir work("hlvkit-roundtrip");
    const std::string tree = work.path() + "/tree", again = work.path() + "/again";
    const ProcessResult x = Hlvkit({"extract", BRAKMOR_DATA_DIR, tree});
    ASSERT_EQ(x.exitStatus, 0) << x.output;
    for (const char* f : {"walls/wall_000.png", "sprites/sprite_001.png", "sounds/sound_000.wav",
                          "pictures/chunk_003.png", "pictures/tiles8.png",
                          "pictures/title_palette.txt", "fonts/font_1.txt", "maps/level0.map",
                          "maps/level1.map", "audio/fm_081.txt", "audio/song_000.txt",
                          "demo/demo0.txt"})
        EXPECT_TRUE(fs::exists(tree + "/" + f)) << f;
    const ProcessResult b = Hlvkit({"build", tree, again});
    ASSERT_EQ(b.exitStatus, 0) << b.output;
    // An untouched tree must build in silence: a note here would mean that something was
    // converted, left out or matched to another colour on the way.
    EXPECT_EQ(b.output, "");
    ExpectSameFiles(BRAKMOR_DATA_DIR, again);
}

TEST(HlvkitModding, EdgeCaseRoundTripIsExact)
{
    ArchiveDir dir("hlvkit-edge");
    dir.WriteDataSet(EdgeDataSet());
    const std::string tree = dir.path() + "/tree", again = dir.path() + "/again";
    const ProcessResult x = Hlvkit({"extract", dir.path(), tree});
    ASSERT_EQ(x.exitStatus, 0) << x.output;
    // Level 5 has more distinct cells than the map format has characters.
    EXPECT_TRUE(fs::exists(tree + "/maps/level5.planes.txt"));
    // An absent chunk has no file in the tree, and the build must take the missing file as an
    // absent chunk again, not as an error.
    EXPECT_FALSE(fs::exists(tree + "/pictures/chunk_004.png"));
    // 4 5 6 is the last whole frame of three values. The byte 9 that EdgeDataSet adds cannot form
    // a frame and gets a line of its own.
    EXPECT_NE(ReadFileText(tree + "/demo/demo0.txt").find("\n4 5 6\ntail 09\n"), std::string::npos);
    const ProcessResult b = Hlvkit({"build", tree, again});
    ASSERT_EQ(b.exitStatus, 0) << b.output;
    ExpectSameFiles(dir.path(), again);

    // A second extract into the same folder would write over a modder's edits.
    Edit(tree + "/demo/demo0.txt", "\n1 2 3\n", "\n1 2 4\n");
    const ProcessResult twice = Hlvkit({"extract", dir.path(), tree});
    EXPECT_EQ(twice.exitStatus, 1);
    EXPECT_NE(twice.output.find(tree + " already holds a source tree"), std::string::npos) << twice.output;
    EXPECT_NE(ReadFileText(tree + "/demo/demo0.txt").find("\n1 2 4\n"), std::string::npos);
}

TEST(HlvkitModding, EditedMapCellAndPictureReachTheBuiltDataSet)
{
    TempDir work("hlvkit-edit");
    const std::string tree = work.path() + "/tree", out = work.path() + "/out";
    ASSERT_EQ(Hlvkit({"extract", BRAKMOR_DATA_DIR, tree}).exitStatus, 0);

    // One wall cell of level 0 becomes wall code 5 (the legend's `)`), in row 1 column 1,
    // which is inside the solid border; and the status bar gets a red stripe as an image
    // editor would save it (RGBA) in a colour of the palette.
    const std::string map = tree + "/maps/level0.map";
    std::string text = ReadFileText(map);
    const size_t grid = text.find("map:\n") + 5;
    // A row takes 65 characters, 64 cells and a line break, so grid + 65 + 1 is row 1, column 1.
    // Finding a wall there confirms the offset before the text is changed.
    ASSERT_EQ(text[grid + 65 + 1], '#');
    text[grid + 65 + 1] = ')';
    WriteText(map, text);
    hlv::Image bar;
    hlv::Messages errors, notes;
    ASSERT_TRUE(hlv::ReadImagePng(tree + "/pictures/chunk_076.png", false, {}, &bar, &errors, &notes));
    const std::vector<uint8_t> paint = hlv::ImageRgba(hlv::Image(1, 1, 40));
    // If the bar already had this colour, the edit would change nothing and the colour checks at
    // the end would pass without proving anything.
    ASSERT_NE(hlv::ImageRgba(hlv::Image(1, 1, bar.at(0, 0))), paint);
    std::vector<uint8_t> rgba = hlv::ImageRgba(bar);
    for (int x = 0; x < bar.width; x++)
        std::copy(paint.begin(), paint.end(), rgba.begin() + 4 * x);
    std::string error;
    ASSERT_TRUE(hlv::WritePng(tree + "/pictures/chunk_076.png", bar.width, bar.height, rgba, &error));

    const ProcessResult b = Hlvkit({"build", tree, out});
    ASSERT_EQ(b.exitStatus, 0) << b.output;
    const ProcessResult check = Hlvkit({"check", out});
    EXPECT_EQ(check.exitStatus, 0) << check.output;

    hlv::DataSet built;
    hlv::Problems problems;
    ASSERT_TRUE(hlv::ReadDataSet(out, &built, &problems));
    // The plane has no line breaks, so row 1, column 1 is at 64 + 1 here, against 65 + 1 in the
    // map text.
    EXPECT_EQ(built.levels[0]->planes[0][64 + 1], 5);
    const hlv::Image& newBar = *built.pictures[76];
    // Compared as colours, not as indices: the palette holds some colours twice, so the build may
    // rightly choose an index other than 40.
    EXPECT_EQ(hlv::ImageRgba(hlv::Image(1, 1, newBar.at(0, 0))), paint);
    EXPECT_EQ(hlv::ImageRgba(hlv::Image(1, 1, newBar.at(bar.width - 1, 0))), paint);
    EXPECT_EQ(newBar.at(5, 1), bar.at(5, 1));  // the rest as it was
}

// Mistakes a modder makes in a tree and what build says. Each case edits a fresh tree of
// the small data set; `status` 0 means the build goes on and says what it changed.
TEST(HlvkitModding, ModderMistakesAreNamedWithFileAndPlace)
{
    // Makes a writer of a one-colour picture. The inner lambda captures by value because it is
    // called after the arguments given here are gone.
    auto png = [](int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return [=](const std::string& path) {
            std::vector<uint8_t> rgba;
            for (int i = 0; i < w * h; i++)
                rgba.insert(rgba.end(), {r, g, b, a});
            std::string error;
            ASSERT_TRUE(hlv::WritePng(path, w, h, rgba, &error)) << error;
        };
    };
    // The same scheme for sounds, with the header written by hand so that a case can set channels,
    // rate, bits and format freely, even to a format that build refuses.
    auto wav = [](int channels, int rate, int bits, uint16_t format = 1) {
        return [=](const std::string& path) {
            // The product comes before the division, so samples smaller than a byte work too: 2205
            // * 1 * 4 / 8 gives 1102, while 16-bit stereo gives 2205 * 2 * 16 / 8 = 8820.
            const uint32_t frames = 2205, bytes = frames * channels * bits / 8;
            hlv::Bytes b;
            for (const char* t : {"RIFF"})
                b.insert(b.end(), t, t + 4);
            // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk
            // and 8 for the data chunk's header make 36, plus the samples.
            hlv::Put32(b, 36 + bytes);
            b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
            hlv::Put32(b, 16);
            hlv::Put16(b, format);
            hlv::Put16(b, uint32_t(channels));
            hlv::Put32(b, uint32_t(rate));
            hlv::Put32(b, uint32_t(rate * channels * bits / 8));
            hlv::Put16(b, uint32_t(channels * bits / 8));
            hlv::Put16(b, uint32_t(bits));
            b.insert(b.end(), {'d', 'a', 't', 'a'});
            hlv::Put32(b, bytes);
            for (uint32_t i = 0; i < bytes; i++)
                b.push_back(uint8_t(i * 7));
            std::string error;
            ASSERT_TRUE(hlv::WriteFileAtomic(path, b, &error)) << error;
        };
    };
    auto edit = [](const std::string& file, const std::string& from, const std::string& to) {
        return [=](const std::string& tree) { Edit(tree + "/" + file, from, to); };
    };
    auto writeTo = [](const std::string& file, std::function<void(const std::string&)> make) {
        return [=](const std::string& tree) { make(tree + "/" + file); };
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> mistake;
        bool strict;
        int status;
        // Must begin with the file's path inside the tree, since the loop looks for it directly
        // after the tree's own path.
        const char* message;
        const char* detail = "";  // where the line number sits between the two
    };
    const Case cases[] = {
        {"picture of the wrong size", writeTo("walls/wall_001.png", png(32, 64, 0, 0, 0, 255)), false, 1,
         "walls/wall_001.png: the picture is 32x64 pixels; it must be 64x64"},
        {"colour outside the palette, taken", writeTo("pictures/chunk_003.png", png(8, 4, 1, 254, 3, 255)),
         false, 0,
         "pictures/chunk_003.png: 32 pixels have colours outside the game palette, the first at (0, 0): "
         "#01fe03; the nearest palette colours were taken"},
        {"colour outside the palette, refused", writeTo("pictures/chunk_003.png", png(8, 4, 1, 254, 3, 255)),
         true, 1,
         "pictures/chunk_003.png: 32 pixels have colours outside the game palette, the first at (0, 0): "
         "#01fe03 (refused: --strict)"},
        {"transparency in an opaque picture", writeTo("walls/wall_000.png", png(64, 64, 0, 0, 0, 0)), false,
         1, "walls/wall_000.png: pixel (0, 0) is transparent, but this picture is drawn opaque"},
        {"picture width not a multiple of 4", writeTo("pictures/chunk_006.png", png(30, 20, 0, 0, 0, 255)),
         false, 1, "pictures/chunk_006.png: the picture is 30 pixels wide; picture widths must be a multiple of 4"},
        {"a gap in the numbering", writeTo("sprites/sprite_009.png", png(64, 64, 0, 0, 0, 0)), false, 1,
         "sprites/sprite_004.png: missing; the files must be numbered from 000 without a gap up to sprite_009.png"},
        {"map row of the wrong length", edit("maps/level0.map", "\nmap:\n", "\nmap:\n#"), false, 1,
         "maps/level0.map:", ": map row 0 has 65 cells, it needs 64"},
        {"unknown legend character",
         [](const std::string& tree) {
             const std::string map = tree + "/maps/level0.map";
             std::string text = ReadFileText(map);
             // The case needs a character that has no legend line. If `~` had one, the map would
             // be valid and the case would test nothing.
             ASSERT_EQ(text.find("\n  ~ "), std::string::npos);
             text[text.find("\nmap:\n") + 6] = '~';
             WriteText(map, text);
         },
         false, 1, "maps/level0.map:", ": cell character '~' at (0, 0) is not in the legend"},
        {"WAV in another format, converted", writeTo("sounds/sound_002.wav", wav(2, 22050, 16)), false, 0,
         "sounds/sound_002.wav: converted from 16-bit stereo at 22050 Hz to 8-bit mono at 7042 Hz"},
        {"WAV in another format, refused", writeTo("sounds/sound_002.wav", wav(1, 44100, 8)), true, 1,
         "sounds/sound_002.wav: the sound is 8-bit mono at 44100 Hz; the game plays 8-bit mono at 7042 Hz "
         "(refused: --strict)"},
        {"compressed WAV", writeTo("sounds/sound_000.wav", wav(1, 7042, 4, 17)), false, 1,
         "sounds/sound_000.wav: is compressed (format 17); only PCM can be read"},
        {"song event with a word missing", edit("audio/song_000.txt", "0xB0 0x31 70", "0xB0 70"), false, 1,
         "audio/song_000.txt:5: a song event is `register value delay`, three numbers"},
        {"FM effect value out of range", edit("audio/fm_081.txt", "priority 0", "priority 70000"), false, 1,
         "audio/fm_081.txt:3: `70000` is not a priority (0..65535)"},
        {"font row of the wrong width", edit("fonts/font_0.txt", "glyph 65 4\n", "glyph 65 5\n"), false, 1,
         "fonts/font_0.txt:5: the row is 4 pixels long; glyph 65 is 5 wide"},
        {"a misnamed file",
         [](const std::string& tree) { fs::rename(tree + "/audio/song_000.txt", tree + "/audio/song_0.txt"); },
         false, 0, "audio/song_0.txt: not a file of the source tree; left out"},
        {"demo frame that is not a number", edit("demo/demo0.txt", "\n1 2 3\n", "\n1 two 3\n"), false, 1,
         "demo/demo0.txt:6: `two` is not a steering value (-128..127)"},
    };
    ArchiveDir dir("hlvkit-mistakes");
    dir.WriteDataSet(EdgeDataSet());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tree = dir.path() + "/tree", out = dir.path() + "/out";
        // Extract refuses a folder that already holds a tree, and an old output folder would let
        // the last check of the loop see files of the case before.
        fs::remove_all(tree);
        fs::remove_all(out);
        ASSERT_EQ(Hlvkit({"extract", dir.path(), tree}).exitStatus, 0);
        c.mistake(tree);
        std::vector<std::string> args{"build"};
        if (c.strict)
            args.push_back("--strict");
        args.insert(args.end(), {tree, out});
        const ProcessResult r = Hlvkit(args);
        EXPECT_EQ(r.exitStatus, c.status) << r.output;
        // The position found here marks where the message begins, so that the detail is looked for
        // only from there on. If the message is missing, the position is npos and the detail
        // search fails too, even for an empty detail.
        const size_t at = r.output.find(tree + "/" + c.message);
        EXPECT_NE(at, std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.detail, at), std::string::npos) << r.output;
        // A refused build must leave no vswap.hlv behind, while a build that only gives notes must
        // still write it.
        EXPECT_EQ(fs::exists(out + "/vswap.hlv"), c.status == 0);
    }
}

}  // namespace
