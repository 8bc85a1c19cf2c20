// The toolkit's readers give back what its writers wrote, and find what a damaged file lacks.
#include <gtest/gtest.h>

#include <random>

#include "engine/archive_fixture.h"
#include "export.h"
#include "readers.h"
#include "writers.h"

namespace {

// Texels outside a sprite's mask are not stored: compare only what is drawn.
bool SameSprite(const hlv::Image& a, const hlv::Image& b)
{
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // The masks are compared first, in both directions: a texel drawn on one side only is
            // a difference, whatever its colour.
            if (a.isOpaque(x, y) != b.isOpaque(x, y))
                return false;
            if (a.isOpaque(x, y) && a.at(x, y) != b.at(x, y))
                return false;
        }
    return true;
}

TEST(Readers, GiveBackWhatTheWritersWrote)
{
    ArchiveDir dir("readers");
    const hlv::DataSet in = SmallDataSet();
    dir.WriteDataSet(in);
    hlv::DataSet out;
    hlv::Problems problems;
    ASSERT_TRUE(hlv::ReadDataSet(dir.path(), &out, &problems));
    // front() is reached only when the check fails, since gtest evaluates the streamed text only
    // then; on an empty list the call would be undefined.
    EXPECT_TRUE(problems.empty()) << problems.front();

    ASSERT_EQ(out.walls.size(), in.walls.size());
    for (size_t i = 0; i < in.walls.size(); i++)
        EXPECT_EQ(out.walls[i].pixels, in.walls[i].pixels) << i;
    ASSERT_EQ(out.sprites.size(), in.sprites.size());
    for (size_t i = 0; i < in.sprites.size(); i++)
        EXPECT_TRUE(SameSprite(out.sprites[i], in.sprites[i])) << i;
    EXPECT_EQ(out.digiSounds, in.digiSounds);
    for (int s = 0; s < hlv::kMapSlots; s++) {
        // An empty slot must come back as empty, not as a blank level. The ASSERT also guards the
        // dereference of the result below.
        ASSERT_EQ(out.levels[s].has_value(), in.levels[s].has_value()) << s;
        if (in.levels[s]) {
            EXPECT_EQ(out.levels[s]->name, in.levels[s]->name);
            EXPECT_EQ(out.levels[s]->planes[0], in.levels[s]->planes[0]);
            EXPECT_EQ(out.levels[s]->planes[1], in.levels[s]->planes[1]);
        }
    }
    for (int c = 0; c < hlv::kGraphicsChunks; c++) {
        ASSERT_EQ(out.pictures[c].has_value(), in.pictures[c].has_value()) << c;
        if (in.pictures[c]) {
            EXPECT_EQ(out.pictures[c]->pixels, in.pictures[c]->pixels) << c;
        }
    }
    for (int f = 0; f < 2; f++) {
        EXPECT_EQ(out.fonts[f].height, in.fonts[f].height);
        for (int g = 0; g < 256; g++)
            EXPECT_EQ(out.fonts[f].glyphs[g].pixels, in.fonts[f].glyphs[g].pixels) << f << " " << g;
    }
    ASSERT_EQ(out.tiles8.size(), in.tiles8.size());
    for (size_t t = 0; t < in.tiles8.size(); t++)
        EXPECT_EQ(out.tiles8[t].pixels, in.tiles8[t].pixels) << t;
    EXPECT_EQ(out.titlePalette, in.titlePalette);
    EXPECT_EQ(out.demo, in.demo);
    EXPECT_EQ(out.audioChunks, in.audioChunks);
}

TEST(Readers, PlanarLayoutAndPaletteMatching)
{
    hlv::Image img(8, 2);
    for (int i = 0; i < 16; i++)
        img.pixels[size_t(i)] = uint8_t(i);
    // Plane p holds columns p, p + 4 of each row: rows 0 and 1 of plane 0 are 0 4 | 8 12.
    const hlv::Bytes planar = hlv::ToPlanar(img);
    EXPECT_EQ(planar, (hlv::Bytes{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
    EXPECT_EQ(hlv::FromPlanar(planar.data(), 8, 2).pixels, img.pixels);

    // Exact palette colours match themselves; a colour just off one finds it.
    EXPECT_EQ(hlv::MatchPalette(0, 0, 0), 0);
    EXPECT_EQ(hlv::MatchPalette(255, 255, 255), 15);
    EXPECT_EQ(hlv::MatchPalette(0, 0, 0xAA), 1);
    EXPECT_EQ(hlv::MatchPalette(1, 1, 0xA9), 1);

    // A picture through its RGBA form comes back as the same indices and mask.
    hlv::Image sprite(4, 2);
    sprite.pixels = {0, 1, 15, 4, 7, 9, 200, 3};
    sprite.opaque = {1, 1, 0, 1, 1, 1, 1, 0};
    const hlv::Image back = hlv::FromRgba(hlv::ImageRgba(sprite), 4, 2);
    EXPECT_EQ(back.opaque, sprite.opaque);
    for (int i = 0; i < 8; i++) {
        // The mask hides pixels 2 and 7, so their indices 15 and 3 need not survive the trip; only
        // the mask itself must match there.
        if (sprite.opaque[size_t(i)]) {
            EXPECT_EQ(back.pixels[size_t(i)], sprite.pixels[size_t(i)]) << i;
        }
    }
    // A fully opaque picture comes back with no mask at all, not with one full of ones; an empty
    // mask is the sign for opaque.
    EXPECT_TRUE(hlv::FromRgba(hlv::ImageRgba(hlv::Image(2, 2, 5)), 2, 2).opaque.empty());
}

TEST(Readers, ReportDamagedSpritesAndSounds)
{
    const hlv::Bytes good = hlv::EncodeSprite(SmallDataSet().sprites[0]);
    struct Case {
        const char* name;
        std::function<void(hlv::Bytes&)> damage;
        const char* why;
    };
    // The words at bytes 0 and 2 hold the first and last column, and the word at 4 says where the
    // first column's post list starts. Each case spoils one thing in a good page and expects
    // DecodeSprite to give the matching reason.
    const std::vector<Case> cases = {
        {"columns reversed", [](hlv::Bytes& b) { hlv::Set16(b, 0, 50), hlv::Set16(b, 2, 10); },
         "columns 50..10"},
        {"column offset outside", [](hlv::Bytes& b) { hlv::Set16(b, 4, 60000); }, "post list runs past"},
        {"texel outside", [](hlv::Bytes& b) {
             // Follows the offset to the first post list and spoils its second word, which leads
             // to the texels; 0x7000 is 28672, beyond the end of the page.
             const size_t at = hlv::Get16(b.data() + 4);
             hlv::Set16(b, at + 2, 0x7000);
         }, "lies outside the page"},
    };
    for (const Case& c : cases) {
        hlv::Bytes b = good;
        c.damage(b);
        hlv::Image img;
        std::string why;
        EXPECT_FALSE(hlv::DecodeSprite(b, &img, &why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }

    // A directory entry whose length word disagrees with its pages.
    hlv::SoundPages sp = hlv::SplitSounds({std::vector<uint8_t>(5000, 1)});
    // The entry now claims 4000 bytes for a sound whose pages hold 5000.
    hlv::Set16(sp.directory, 2, 4000);
    std::vector<hlv::Bytes> pages = sp.pages;
    pages.push_back(sp.directory);
    hlv::PageFile pf;
    hlv::Problems problems;
    ASSERT_TRUE(hlv::ParsePageFile(hlv::BuildPageFile(pages, 0, 0), &pf, &problems));
    hlv::SoundsOf(pf, &problems);
    // Asserted, so that problems[0] exists for the next check.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("5000 bytes but its length word says 4000"), std::string::npos);
}

TEST(Readers, SurviveCorruptedFiles)
{
    // The toolkit reads foreign files too (list, extract, check): damage must give problems,
    // never a crash or a read outside a buffer (this runs under the sanitizer builds too).
    ArchiveDir dir("readers-corrupt");
    dir.WriteDataSet(SmallDataSet());
    // A fixed seed gives the same damage on each run, so a failing file and trial number can be
    // repeated.
    std::mt19937 rng(5);
    int reported = 0;
    for (const char* file : hlv::kDataSetFiles) {
        const hlv::Bytes good = dir.Read(file);
        for (int trial = 0; trial < 25; trial++) {
            hlv::Bytes b = good;
            // Trials 0, 5, 10, 15 and 20 cut the file to a random length. The others flip 1 +
            // trial % 6 bits, so trial 7 flips two. Odd trials flip within the first 512 bytes,
            // even ones anywhere in the file.
            if (trial % 5 == 0)
                b.resize(rng() % (b.size() + 1));
            else
                for (int k = 0; k < 1 + trial % 6; k++)
                    b[rng() % std::min<size_t>(b.size(), trial % 2 ? 512 : b.size())] ^=
                        uint8_t(1u << (rng() % 8));
            dir.Write(file, b);
            hlv::DataSet out;
            hlv::Problems problems;
            const bool ok = hlv::ReadDataSet(dir.path(), &out, &problems);
            // A flip may land where no reader can notice it, in a texel for instance, so success
            // is allowed; the return value and the problem list only have to agree.
            EXPECT_EQ(ok, problems.empty()) << file << " " << trial;
            reported += !ok;
        }
        // Puts the whole file back, so that the next file's trials run with one damaged file at a
        // time.
        dir.Write(file, good);
    }
    EXPECT_GT(reported, 40);  // every truncation at least
}

}  // namespace
