#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "art/art.h"
#include "art/art_draw.h"
#include "art/model.h"
#include "support/process.h"

namespace {

const hlv::DataSet& Art() {
    static const hlv::DataSet ds = [] {
        hlv::DataSet d;
        hlv::AddArt(d, BRAKMOR_SOURCE_DIR "/assets");
        return d;
    }();
    return ds;
}

bool SameImage(const hlv::Image& a, const hlv::Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.opaque == b.opaque;
}

// Opaque rows and columns of a sprite: the box its drawing occupies.
struct Box {
    int left = 64, right = -1, top = 64, bottom = -1;
};
Box OpaqueBox(const hlv::Image& im) {
    Box b;
    for (int y = 0; y < im.height; y++)
        for (int x = 0; x < im.width; x++)
            if (im.isOpaque(x, y))
                b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y),
                b.bottom = std::max(b.bottom, y);
    return b;
}

float MeanLight(const hlv::Image& im) {
    double sum = 0;
    for (uint8_t p : im.pixels) {
        hlv::art::Col c = hlv::art::PaletteColour(p);
        sum += c.r * 0.3 + c.g * 0.59 + c.b * 0.11;
    }
    return float(sum / im.pixels.size());
}

TEST(HlvArt, GeneratedArtIsCompleteAndPassesItsCheck) {
    const hlv::DataSet& ds = Art();
    std::vector<std::string> problems = hlv::CheckArt(ds);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    EXPECT_EQ(ds.walls.size(), 134u);
    EXPECT_EQ(ds.sprites.size(), 421u);
    EXPECT_EQ(ds.tiles8.size(), 72u);
    for (int c = 3; c <= 127; c++) EXPECT_TRUE(ds.pictures[c].has_value()) << "picture " << c;
    EXPECT_FALSE(ds.pictures[0] || ds.pictures[1] || ds.pictures[2] || ds.pictures[128]);
}

TEST(HlvArt, GenerationIsDeterministic) {
    hlv::DataSet again;
    hlv::AddArt(again, BRAKMOR_SOURCE_DIR "/assets");
    const hlv::DataSet& ds = Art();
    for (size_t i = 0; i < ds.walls.size(); i++) EXPECT_TRUE(SameImage(ds.walls[i], again.walls[i])) << "wall " << i;
    for (size_t i = 0; i < ds.sprites.size(); i++) EXPECT_TRUE(SameImage(ds.sprites[i], again.sprites[i])) << "sprite " << i;
    for (int c = 3; c <= 127; c++) EXPECT_TRUE(SameImage(*ds.pictures[c], *again.pictures[c])) << "picture " << c;
    for (int f = 0; f < 2; f++)
        for (int ch = 0; ch < 256; ch++) EXPECT_TRUE(SameImage(ds.fonts[f].glyphs[ch], again.fonts[f].glyphs[ch]));
}

// The check names each fault it finds; one damaged copy per row.
TEST(HlvArt, CheckReportsEachMissingOrMalformedItem) {
    struct Case {
        const char* expect;
        std::function<void(hlv::DataSet&)> damage;
    };
    const Case cases[] = {
        {"walls: 133 pages", [](hlv::DataSet& d) { d.walls.pop_back(); }},
        {"wall page 7: 32x64", [](hlv::DataSet& d) { d.walls[7] = hlv::Image(32, 64); }},
        {"wall page 3: has transparent pixels", [](hlv::DataSet& d) { d.walls[3].opaque.assign(4096, 0); }},
        {"sprite 60: nothing is drawn", [](hlv::DataSet& d) { d.sprites[60].opaque.assign(4096, 0); }},
        {"sprite 420: missing", [](hlv::DataSet& d) { d.sprites[420] = hlv::Image(); }},
        {"sprites: 400", [](hlv::DataSet& d) { d.sprites.resize(400); }},
        {"picture 76 (status bar): missing", [](hlv::DataSet& d) { d.pictures[76].reset(); }},
        {"picture 90 (status-bar digit): 8x15, expected 8x16", [](hlv::DataSet& d) { d.pictures[90] = hlv::Image(8, 15); }},
        {"picture 77 (rating picture): width 102 is not a multiple of 4",
         [](hlv::DataSet& d) { d.pictures[77] = hlv::Image(102, 40); }},
        {"picture 77 (rating picture): 120x40 drawn at (216, 110) runs off",
         [](hlv::DataSet& d) { d.pictures[77] = hlv::Image(120, 40); }},
        {"picture 5 (menu cursor): 32x16 is larger than its place",
         [](hlv::DataSet& d) { d.pictures[5] = hlv::Image(32, 16); }},
        {"font 1 glyph 65: missing", [](hlv::DataSet& d) { d.fonts[1].glyphs['A'] = hlv::Image(); }},
        {"font 0 glyph 128: missing", [](hlv::DataSet& d) { d.fonts[0].glyphs[128] = hlv::Image(); }},
        {"does not match the font height", [](hlv::DataSet& d) { d.fonts[0].glyphs['x'] = hlv::Image(4, 3); }},
        {"tiles: 8, expected 72", [](hlv::DataSet& d) { d.tiles8.resize(8); }},
        {"title palette: colour 2 has a value above 63", [](hlv::DataSet& d) { d.titlePalette[7] = 64; }},
        {"title palette: 0 bytes", [](hlv::DataSet& d) { d.titlePalette.clear(); }},
    };
    for (const Case& c : cases) {
        hlv::DataSet d = Art();
        c.damage(d);
        std::vector<std::string> found = hlv::CheckArt(d);
        bool named = std::any_of(found.begin(), found.end(), [&](const std::string& m) { return m.find(c.expect) != std::string::npos; });
        EXPECT_TRUE(named) << "expected a message containing \"" << c.expect << "\"";
        EXPECT_LE(found.size(), 2u) << c.expect;  // one fault, not a cascade of unrelated ones
    }
}

TEST(HlvArt, EightViewsOfEveryRotatingPoseDiffer) {
    const hlv::DataSet& ds = Art();
    // First sprite of each group of eight views: soldiers, dog, rockets.
    std::vector<int> groups;
    for (int base : {54, 142, 191, 242})
        for (int f = 0; f < 5; f++) groups.push_back(base + 8 * f);
    for (int f = 0; f < 4; f++) groups.push_back(103 + 8 * f);
    groups.push_back(292), groups.push_back(307);
    for (int g : groups)
        for (int a = 0; a < 8; a++)
            for (int b = a + 1; b < 8; b++)
                EXPECT_FALSE(SameImage(ds.sprites[g + a], ds.sprites[g + b])) << "sprites " << g + a << " and " << g + b;
    // The walking frames of a view differ from the standing pose and from each other.
    for (int base : {54, 142, 191, 242})
        for (int a = 0; a < 5; a++)
            for (int b = a + 1; b < 5; b++)
                EXPECT_FALSE(SameImage(ds.sprites[base + 8 * a], ds.sprites[base + 8 * b])) << base << " poses " << a << "," << b;
}

TEST(HlvArt, FiguresStandOnTheFloorAndHangingThingsFromTheCeiling) {
    const hlv::DataSet& ds = Art();
    std::vector<int> standing = {3, 4, 5, 9, 10, 12, 13, 14, 15, 18, 19, 20, 24, 37, 38, 39, 41, 46, 47, 48, 50, 52};
    for (int s = 54; s <= 290; s++)
        if (!(s >= 95 && s <= 99) && !(s >= 135 && s <= 141) && !(s >= 183 && s <= 187) && !(s >= 232 && s <= 237) &&
            !(s >= 283 && s <= 288))
            standing.push_back(s);  // every soldier and dog frame but the falls and corpses
    for (int s : standing) EXPECT_GE(OpaqueBox(ds.sprites[s]).bottom, 60) << "sprite " << s << " floats above the floor";
    for (int s : {6, 7, 16, 17, 45}) EXPECT_LE(OpaqueBox(ds.sprites[s]).top, 2) << "sprite " << s << " hangs free of the ceiling";
    // Corpses lie low.
    for (int s : {99, 138, 187, 237, 288, 333, 348, 361, 376, 400}) EXPECT_GE(OpaqueBox(ds.sprites[s]).top, 36) << "corpse " << s;
}

TEST(HlvArt, NoFigureFrameTouchesTheSidesOrTopOfItsCell) {
    // A figure cut by its cell shows as a shape sliced off in play (a fallen body tipped out of
    // its cell left only its legs). Figures stand on the bottom row; nothing else may reach an
    // edge. The blasts and puffs (300..306, 315..321) are clouds and stay clear by design too.
    const hlv::DataSet& ds = Art();
    for (int s = 54; s <= 400; s++) {
        const hlv::Image& im = ds.sprites[s];
        Box b = OpaqueBox(im);
        EXPECT_GT(b.left, 0) << "sprite " << s << " touches the left edge";
        EXPECT_LT(b.right, 63) << "sprite " << s << " touches the right edge";
        EXPECT_GT(b.top, 0) << "sprite " << s << " touches the top";
    }
    // Each death frame and corpse is a whole body: about as much drawing as the figure standing,
    // not a pair of legs. Rows: standing frame, then the death frames and the corpse.
    const std::vector<std::vector<int>> deaths = {
        {54, 95, 96, 97, 99},         {142, 183, 184, 185, 187},    {191, 232, 233, 234, 236, 237},
        {242, 283, 284, 285, 287, 288}, {326, 333, 334, 335, 336},  {337, 345, 346, 347, 348},
        {349, 357, 358, 359, 360, 361}, {362, 370, 371, 372, 373, 374, 375, 376},
        {385, 393, 394, 395, 396, 397, 398, 399, 400},
    };
    auto area = [](const hlv::Image& im) { return std::count(im.opaque.begin(), im.opaque.end(), uint8_t(1)); };
    for (const auto& row : deaths) {
        long standing = area(ds.sprites[row[0]]);
        for (size_t i = 1; i < row.size(); i++) {
            long a = area(ds.sprites[row[i]]);
            EXPECT_GE(a, standing / 2) << "sprite " << row[i] << ": " << a << " texels against " << standing << " standing";
            Box b = OpaqueBox(ds.sprites[row[i]]);
            EXPECT_EQ(b.bottom, 63) << "sprite " << row[i] << " does not reach the floor";
        }
        Box corpse = OpaqueBox(ds.sprites[row.back()]);
        EXPECT_GE(corpse.right - corpse.left, 30) << "corpse " << row.back() << " is not lying across the floor";
    }
}

TEST(HlvArt, LitAndShadedWallFacesAreTheSameMaterial) {
    // The shaded face of a wall is its lit face darker, texel by texel, keeping each colour's
    // hue: a face that changed hue makes every corner look like two materials meeting.
    const hlv::DataSet& ds = Art();
    auto lum = [](hlv::art::Col c) { return c.r * 0.3f + c.g * 0.59f + c.b * 0.11f; };
    auto hueTurn = [](hlv::art::Col a, hlv::art::Col b) {
        auto angle = [](hlv::art::Col c) { return std::atan2(std::sqrt(3.0f) * (c.g - c.b), 2 * c.r - c.g - c.b); };
        float d = std::fabs(angle(a) - angle(b));
        return std::min(d, 6.2831853f - d);
    };
    auto saturation = [](hlv::art::Col c) {
        float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        return hi > 0 ? (hi - lo) / hi : 0.0f;
    };
    for (size_t p = 0; p + 1 < ds.walls.size(); p += 2) {
        const hlv::Image& lit = ds.walls[p];
        const hlv::Image& shaded = ds.walls[p + 1];
        double litSum = 0, shadedSum = 0;
        double turnSum = 0;
        int coloured = 0, turned = 0, greyed = 0;
        for (size_t i = 0; i < lit.pixels.size(); i++) {
            hlv::art::Col a = hlv::art::PaletteColour(lit.pixels[i]), b = hlv::art::PaletteColour(shaded.pixels[i]);
            litSum += lum(a), shadedSum += lum(b);
            if (lum(a) < 40 || saturation(a) < 0.25f) continue;  // too dark or too grey to carry a hue
            coloured++, turnSum += hueTurn(a, b);
            turned += hueTurn(a, b) > 0.35f;  // about 20 degrees round the colour wheel
            greyed += saturation(b) < saturation(a) * 0.5f;
        }
        const std::string pages = "pages " + std::to_string(p) + "/" + std::to_string(p + 1);
        double ratio = shadedSum / litSum;
        EXPECT_GT(ratio, 0.62) << pages << ": shaded face barely lit";
        EXPECT_LT(ratio, 0.82) << pages << ": shaded face hardly darker";
        // The material as a whole keeps its colour; single texels of a small ornament whose ramp
        // has no darker step may move to a neighbour, but not a tenth of the face.
        if (coloured > 0) {
            EXPECT_LT(turnSum / coloured, 0.16) << pages << ": hue turns on average";
        }
        EXPECT_LE(turned, 400) << pages << ": texels whose hue turns";
        EXPECT_LE(greyed, 400) << pages << ": texels that turn grey";
    }
}

TEST(HlvArt, ColouredStoneIsCalmAndToldApartFromGrey) {
    // Blue and purple stone once filled whole faces with one strong ramp colour and read as
    // cyan and magenta walls. Seen from a distance a face is its average colour: that must be
    // a muted colour, clearly tinted against grey stone and of its own hue.
    const hlv::DataSet& ds = Art();
    struct Mean {
        float sat, hue;
    };
    auto mean = [&](int code) {
        double r = 0, g = 0, b = 0;
        for (uint8_t p : ds.walls[size_t(code) * 2 - 2].pixels) {
            hlv::art::Col c = hlv::art::PaletteColour(p);
            r += c.r, g += c.g, b += c.b;
        }
        float hi = float(std::max({r, g, b})), lo = float(std::min({r, g, b}));
        float hue = std::atan2(std::sqrt(3.0f) * float(g - b), float(2 * r - g - b)) * 57.29578f;
        return Mean{hi > 0 ? (hi - lo) / hi : 0, hue};
    };
    // The faces without a large ornament; grey and dark stone may carry a faint warm cast.
    for (int code : {1, 20, 48}) EXPECT_LT(mean(code).sat, 0.2f) << "grey stone " << code;
    for (int code : {7, 9, 49, 25, 54}) {
        Mean m = mean(code);
        EXPECT_GT(m.sat, 0.25f) << "stone " << code << " reads as grey";
        EXPECT_LT(m.sat, 0.65f) << "stone " << code << " reads as a strong colour";
    }
    float apart = std::fabs(mean(7).hue - mean(25).hue);
    EXPECT_GT(std::min(apart, 360 - apart), 60.0f) << "blue and purple stone look alike";
}

TEST(HlvArt, WeaponsSitAtTheBottomCentre) {
    const hlv::DataSet& ds = Art();
    for (int s = 401; s <= 420; s++) {
        Box b = OpaqueBox(ds.sprites[s]);
        EXPECT_EQ(b.bottom, 63) << "sprite " << s;
        EXPECT_NEAR((b.left + b.right) / 2.0, 32.0, 12.0) << "sprite " << s;
        EXPECT_GE(b.top, 8) << "sprite " << s << " reaches the top of the view";
    }
    // Attack frames move: none of a weapon's five pictures repeats another.
    for (int w = 0; w < 4; w++)
        for (int a = 0; a < 5; a++)
            for (int b = a + 1; b < 5; b++)
                EXPECT_FALSE(SameImage(ds.sprites[401 + 5 * w + a], ds.sprites[401 + 5 * w + b])) << w << ": " << a << "," << b;
}

TEST(HlvArt, GunsFlashOnTheFrameThatFiresAndNotWhenReady) {
    // The attack shows frame 2 while the shot is fired: that frame must carry the muzzle flash,
    // and the ready picture (shown all the time) none, or the gun would seem to fire constantly.
    const hlv::DataSet& ds = Art();
    auto flame = [&](int sprite) {
        const hlv::Image& im = ds.sprites[sprite];
        int n = 0;
        for (int y = 0; y < im.height; y++)
            for (int x = 0; x < im.width; x++) {
                if (!im.isOpaque(x, y)) continue;
                hlv::art::Col c = hlv::art::PaletteColour(im.at(x, y));
                n += c.r > 230 && c.g > 190 && c.b < 120;  // flame yellow, not skin
            }
        return n;
    };
    for (int gun = 1; gun <= 3; gun++) {
        int ready = 401 + gun * 5;
        EXPECT_EQ(flame(ready), 0) << "ready picture of weapon " << gun;
        EXPECT_GE(flame(ready + 2), 12) << "firing picture of weapon " << gun;
    }
}

TEST(HlvArt, WallFacesDifferInShadeAndTheSwitchShowsWhenPressed) {
    const hlv::DataSet& ds = Art();
    for (size_t p = 0; p + 1 < ds.walls.size(); p += 2)
        EXPECT_LT(MeanLight(ds.walls[p + 1]), MeanLight(ds.walls[p]) * 0.9f) << "pages " << p << " and " << p + 1;
    // Code 21 is pages 40/41, its pressed form 22 pages 42/43.
    EXPECT_FALSE(SameImage(ds.walls[40], ds.walls[42]));
    EXPECT_FALSE(SameImage(ds.walls[41], ds.walls[43]));
    // No two wall codes share a texture.
    for (size_t a = 0; a < 126; a += 2)
        for (size_t b = a + 2; b < 126; b += 2) EXPECT_FALSE(SameImage(ds.walls[a], ds.walls[b])) << "pages " << a << " and " << b;
}

TEST(HlvArt, StatusBarLabelsStayClearOfSeparatorsAndFields) {
    // The labels are the only light ink on the bar; a label running into a separator, a picture
    // slot or its own field box shows as light pixels where only metal should be.
    const hlv::Image& bar = *Art().pictures[76];
    auto light = [&](int x, int y) {
        hlv::art::Col c = hlv::art::PaletteColour(bar.at(x, y));
        return c.r * 0.3f + c.g * 0.59f + c.b * 0.11f > 150;
    };
    for (int sep : {42, 100, 132, 161, 204, 236})
        for (int x = sep - 1; x <= sep + 2; x++)
            for (int y = 2; y < 16; y++) EXPECT_FALSE(light(x, y)) << "label ink beside the separator at " << sep << ", " << x << "," << y;
    for (int x = 2; x < 318; x++) EXPECT_FALSE(light(x, 14)) << "label ink touching the fields at column " << x;
    // Each group between separators carries its label.
    const int groups[][2] = {{3, 41}, {44, 99}, {102, 131}, {163, 203}, {206, 235}};
    for (const auto& g : groups) {
        int ink = 0;
        for (int x = g[0]; x <= g[1]; x++)
            for (int y = 3; y < 14; y++) ink += light(x, y);
        EXPECT_GT(ink, 20) << "no label between columns " << g[0] << " and " << g[1];
    }
}

TEST(HlvArt, StatusBarDigitsShareTheFieldBackground) {
    // Digits are drawn into the bar's fields: the blank digit must be the field's own colour,
    // or every number would sit in a visible box.
    const hlv::DataSet& ds = Art();
    const hlv::Image& bar = *ds.pictures[76];
    const hlv::Image& blank = *ds.pictures[86];
    for (int field : {2, 6, 14, 21, 27}) EXPECT_EQ(bar.at(field * 8 + 3, 20), blank.at(3, 3)) << "field at column " << field;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(blank.at(x, y), blank.at(0, 0));
}

TEST(HlvArt, PngOverridesReplacePicturesAndRejectBadFiles) {
    TempDir dir("art-overrides");
    const std::string art = dir.path() + "/halvard/art";
    for (const char* sub : {"/walls", "/sprites", "/pictures", "/tiles"}) std::filesystem::create_directories(art + sub);
    auto png = [](const std::string& path, int w, int h, uint8_t alphaCorner) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < size_t(w) * h; i++) rgba[i * 4] = 255, rgba[i * 4 + 3] = 255;  // pure red
        rgba[3] = alphaCorner;
        std::string err;
        ASSERT_TRUE(hlv::art::WritePng(path, w, h, rgba, &err)) << err;
    };
    png(art + "/walls/005.png", 64, 64, 255);
    png(art + "/sprites/054.png", 64, 64, 0);
    png(art + "/pictures/077.png", 48, 20, 255);
    hlv::DataSet ds;
    hlv::AddArt(ds, dir.path());
    const uint8_t red = hlv::art::Match(hlv::art::C(255, 0, 0));
    EXPECT_EQ(ds.walls[5].at(10, 10), red);
    EXPECT_TRUE(ds.walls[5].opaque.empty());
    EXPECT_EQ(ds.sprites[54].at(10, 10), red);
    EXPECT_FALSE(ds.sprites[54].isOpaque(0, 0));
    EXPECT_TRUE(ds.sprites[54].isOpaque(1, 0));
    EXPECT_EQ(ds.pictures[77]->width, 48);
    EXPECT_TRUE(hlv::CheckArt(ds).empty());

    struct Bad {
        const char* file;
        int w, h;
        uint8_t alpha;
        const char* expect;
    };
    const Bad bad[] = {
        {"/sprites/100.png", 32, 64, 255, "is 32x64, expected 64x64"},
        {"/walls/000.png", 64, 64, 0, "has transparent pixels"},
        {"/pictures/030.png", 18, 12, 255, "multiples of 4"},
        {"/tiles/03.png", 8, 9, 255, "expected 8x8"},
    };
    for (const Bad& b : bad) {
        TempDir one("art-bad");
        std::filesystem::create_directories(std::filesystem::path(one.path() + "/halvard/art" + b.file).parent_path());
        png(one.path() + "/halvard/art" + b.file, b.w, b.h, b.alpha);
        hlv::DataSet d;
        try {
            hlv::AddArt(d, one.path());
            ADD_FAILURE() << b.file << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(b.expect), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(b.file), std::string::npos) << e.what();
        }
    }
}

TEST(HlvArt, ContactSheetsAreWritten) {
    TempDir dir("art-sheets");
    std::string err;
    ASSERT_TRUE(hlv::WriteContactSheets(Art(), dir.file("review.png"), &err)) << err;
    for (const char* f : {"review.png", "review-walls.png", "review-sprites.png", "review-enemies.png",
                          "review-pictures.png", "review-fonts.png"}) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(hlv::art::ReadPng(dir.file(f), w, h, rgba, &err)) << f << ": " << err;
        EXPECT_GT(w * h, 64 * 64) << f;
    }
    EXPECT_FALSE(hlv::WriteContactSheets(Art(), dir.path() + "/no/such/folder/x.png", &err));
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
}

}  // namespace

#ifdef HLVKIT_BIN
namespace {

TEST(HlvArtCommand, SheetReadsABuiltDataSetAndWritesTheSheets) {
    TempDir dir("art-sheet-cmd");
    ProcessResult r = RunProcess({HLVKIT_BIN, "sheet", BRAKMOR_DATA_DIR, dir.file("halvard.png")});
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    for (const char* f : {"halvard.png", "halvard-walls.png", "halvard-enemies.png", "halvard-fonts.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(f))) << f;
    ProcessResult bad = RunProcess({HLVKIT_BIN, "sheet", dir.path() + "/nothing-here", dir.file("x.png")});
    EXPECT_EQ(bad.exitStatus, 1) << bad.output;
    EXPECT_NE(bad.output.find("hlvkit sheet:"), std::string::npos) << bad.output;
}

}  // namespace
#endif

TEST(HlvArtModel, PerspectiveShrinksWhatIsFartherAndOrthographicDoesNot) {
    // The weapons in hand rely on this: a barrel recedes, the near hand looms. Two equal
    // boxes side by side, one far behind the other, drawn both ways.
    using namespace hlv::art;
    auto widths = [](float eye) {
        Model m;
        m.box({-10, 20, 0}, {4, 4, 4}, C(200, 200, 200));
        m.box({10, 20, -30}, {4, 4, 4}, C(200, 200, 200));
        View v;
        v.scale = 1, v.groundY = 64, v.elevation = 0, v.eye = eye, v.horizonY = 40;
        Canvas cv = SpriteCanvas();
        Render(cv, m, v);
        int nearW = 0, farW = 0;
        for (int x = 0; x < 64; x++)
            for (int y = 0; y < 64; y++)
                if (cv.al(x, y) >= 0.5f) {
                    (x < 32 ? nearW : farW)++;
                    break;
                }
        return std::pair{nearW, farW};
    };
    auto [orthoNear, orthoFar] = widths(0);
    EXPECT_EQ(orthoNear, orthoFar);
    EXPECT_NEAR(orthoNear, 8, 1);
    auto [near, far] = widths(40);
    EXPECT_GT(near, orthoNear);  // in front of the picture plane: larger
    EXPECT_LT(far, orthoFar);    // behind it: smaller
    EXPECT_GT(far, 0);
}
