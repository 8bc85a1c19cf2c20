// Puts the generated art into a data set, applies the PNG overrides, and checks that every
// picture the game draws is present and sized for the place it is drawn.
#include "art.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "art_parts.h"
#include "gamepal.h"
#include "halvard.h"

namespace hlv {
namespace {

using art::Col;

// Pads with leading zeros to make override file names: Num(7, 3) gives "007". A number wider than
// `width` is not cut, so Num(1234, 3) gives "1234".
std::string Num(int n, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, n);
    return buf;
}

// Reads an override: palette-matched, transparent where alpha < 128 when `masked`.
std::optional<Image> LoadOverride(const std::string& path, bool masked)
{
    // No file is the normal case and not an error: the empty result tells the caller to keep the
    // generated picture. A file that exists but cannot be read throws instead, so a broken
    // override is not silently passed over.
    if (!std::filesystem::exists(path))
        return std::nullopt;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    if (!art::ReadPng(path, w, h, rgba, &error))
        throw std::runtime_error("art override: " + error);
    Image im(w, h);
    bool anyClear = false;
    // The mask starts fully opaque and the loop below only clears entries. An unmasked picture
    // keeps an empty mask, which CheckImage accepts as having no transparent pixels.
    if (masked)
        im.opaque.assign(size_t(w) * h, 1);
    for (size_t i = 0; i < size_t(w) * h; i++) {
        const uint8_t* p = &rgba[i * 4];
        // The colour is matched for clear pixels too, so every entry of `pixels` holds a palette
        // index whatever the mask says.
        im.pixels[i] = art::Match(Col{float(p[0]), float(p[1]), float(p[2])});
        // The cut is hard, since the result has no partial transparency: alpha 127 is clear, alpha
        // 128 is opaque.
        if (p[3] < 128) {
            anyClear = true;
            if (masked)
                im.opaque[i] = 0;
        }
    }
    // Pictures drawn without a mask would show the hidden colour under a clear pixel, so a single
    // one is enough to refuse the file.
    if (!masked && anyClear)
        throw std::runtime_error("art override: " + path +
                                 " has transparent pixels, but this picture must be opaque");
    return im;
}

// Moves a loaded override into its slot. An empty `found` leaves the generated image alone, and
// `needW` of 0 switches off the size test for both dimensions. The size is tested before the slot
// is touched, so a throw leaves the old image in place.
void Override(std::optional<Image> found, Image& slot, const std::string& path, int needW,
              int needH)
{
    if (!found)
        return;
    if (needW && (found->width != needW || found->height != needH))
        throw std::runtime_error("art override: " + path + " is " + std::to_string(found->width) +
                                 "x" + std::to_string(found->height) + ", expected " +
                                 std::to_string(needW) + "x" + std::to_string(needH));
    slot = std::move(*found);
}

// Goes through the slots by number and asks for each one's file, rather than listing the folders,
// so a file whose name fits no slot is not looked at. Walls, sprites and tiles are bounded by the
// current table sizes, which means the tables must already be filled when this runs.
void ApplyOverrides(DataSet& ds, const std::string& assetsDir)
{
    const std::string root = assetsDir + "/halvard/art/";
    // Without the art folder the generated set stands as it is.
    if (!std::filesystem::is_directory(root))
        return;
    for (size_t i = 0; i < ds.walls.size(); i++) {
        std::string p = root + "walls/" + Num(int(i), 3) + ".png";
        Override(LoadOverride(p, false), ds.walls[i], p, 64, 64);
    }
    for (size_t i = 0; i < ds.sprites.size(); i++) {
        std::string p = root + "sprites/" + Num(int(i), 3) + ".png";
        Override(LoadOverride(p, true), ds.sprites[i], p, 64, 64);
    }
    // Pictures differ in size, so only the width rule is enforced here; whether one fits its place
    // on the screen is left to kPicRules and CheckArt.
    for (int c = 3; c <= 127; c++) {
        std::string p = root + "pictures/" + Num(c, 3) + ".png";
        std::optional<Image> im = LoadOverride(p, false);
        if (!im)
            continue;
        if (im->width % 4)
            throw std::runtime_error("art override: " + p + " is " + std::to_string(im->width) +
                                     " pixels wide; picture widths must be multiples of 4");
        ds.pictures[c] = std::move(*im);
    }
    for (size_t t = 0; t < ds.tiles8.size(); t++) {
        std::string p = root + "tiles/" + Num(int(t), 2) + ".png";
        Override(LoadOverride(p, false), ds.tiles8[t], p, 8, 8);
    }
}

// Where each picture is drawn (top-left in the 320x200 screen) or the exact size it must have.
struct PicRule {
    // Both ends are included, so a rule for one picture repeats its number.
    int first, last;
    int w, h;        // exact size when nonzero
    int x, y;        // otherwise: drawn at (x, y) and must fit the screen from there
    int maxW, maxH;  // and at most this big (0: only the screen limits)
    const char* what;
};

// The ranges together cover 3 to 127, each number once, though 72 stands out of order beside 31.
// CheckArt finds pictures only through this table, so a number dropped from it would no longer be
// checked at all. A row such as {5, 6, 0, 0, 72, 53, 24, 16} reads: pictures 5 and 6, no exact
// size, drawn at (72, 53), at most 24x16.
constexpr PicRule kPicRules[] = {
    {3, 3, 320, 200, 0, 0, 0, 0, "menu backdrop"},
    {4, 4, 0, 0, 112, 184, 0, 0, "menu key strip"},
    {5, 6, 0, 0, 72, 53, 24, 16, "menu cursor"},
    {7, 8, 0, 0, 72, 22, 16, 13, "option marker"},
    {9, 9, 0, 0, 80, 0, 0, 48, "customize title"},
    {10, 11, 0, 0, 0, 0, 0, 0, "spare heading"},
    {12, 12, 0, 0, 128, 48, 0, 12, "customize heading"},
    {13, 13, 0, 0, 40, 88, 0, 12, "customize heading"},
    {14, 14, 0, 0, 112, 120, 0, 12, "customize heading"},
    {15, 15, 0, 0, 80, 0, 0, 48, "controls title"},
    {16, 16, 0, 0, 84, 0, 0, 48, "main menu title"},
    {17, 19, 0, 0, 100, 0, 0, 17, "sound heading"},
    {20, 20, 0, 0, 70, 68, 0, 22, "difficulty heading"},
    {21, 24, 0, 0, 235, 107, 0, 0, "difficulty face"},
    {25, 26, 0, 0, 104, 85, 36, 32, "disk picture"},
    {27, 28, 0, 0, 60, 0, 0, 48, "load and save title"},
    {29, 29, 0, 0, 0, 0, 0, 76, "high-score title"},
    {30, 30, 0, 0, 200, 60, 40, 16, "finished-game mark"},
    {31, 31, 0, 0, 0, 16, 104, 96, "tally player picture"},
    {72, 72, 0, 0, 0, 16, 104, 96, "tally player picture"},
    {32, 32, 8, 16, 0, 0, 0, 0, "tally colon"},
    {33, 69, 16, 16, 0, 0, 0, 0, "tally digit or letter"},
    {70, 71, 8, 16, 0, 0, 0, 0, "tally punctuation"},
    {73, 73, 0, 0, 0, 0, 0, 0, "tally spare picture"},
    {74, 74, 320, 80, 0, 0, 0, 0, "title top"},
    {75, 75, 320, 120, 0, 0, 0, 0, "title bottom"},
    {76, 76, 320, 40, 0, 0, 0, 0, "status bar"},
    {77, 77, 0, 0, 216, 110, 0, 0, "rating picture"},
    {78, 78, 320, 200, 0, 0, 0, 0, "credits screen"},
    {79, 82, 48, 24, 0, 0, 0, 0, "status-bar weapon"},
    {83, 85, 8, 16, 0, 0, 0, 0, "status-bar key"},
    {86, 96, 8, 16, 0, 0, 0, 0, "status-bar digit"},
    {97, 125, 24, 32, 0, 0, 0, 0, "status-bar face"},
    {126, 126, 0, 0, 128, 64, 64, 0, "pause picture"},
    {127, 127, 224, 48, 0, 0, 0, 0, "get-ready picture"},
};

// Appends a message to `out` for each fault and never throws, so one run can report many items.
// `masked` says whether transparent pixels are allowed.
void CheckImage(std::vector<std::string>& out, const std::string& name, const Image& im, int w,
                int h, bool masked)
{
    if (im.width != w || im.height != h) {
        out.push_back(name + ": " + std::to_string(im.width) + "x" + std::to_string(im.height) +
                      ", expected " + std::to_string(w) + "x" + std::to_string(h));
        // The remaining tests count against w * h, so they mean nothing once the dimensions are
        // wrong.
        return;
    }
    if (im.pixels.size() != size_t(w) * h)
        out.push_back(name + ": pixel data does not match its size");
    if (!im.opaque.empty() && im.opaque.size() != size_t(w) * h)
        out.push_back(name + ": mask does not match its size");
    // A mask on an opaque picture is tolerated as long as no entry is zero; the first zero is
    // reported and the rest are skipped, giving one message per picture.
    if (!masked && !im.opaque.empty()) {
        for (uint8_t o : im.opaque)
            if (!o) {
                out.push_back(name + ": has transparent pixels but is drawn opaque");
                break;
            }
    }
}

// The build step: a bad override ends the build with its message, like the other steps.
void AddArtStep(DataSet& ds, const std::string& assetsDir)
{
    // AddArt reports a bad override by throwing. It is caught here so that the user sees the plain
    // message and the process ends with status 1.
    try {
        AddArt(ds, assetsDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
}

// Runs first among the content steps: the pictures depend on nothing else.
const ContentStep kArtStep("art", 10, &AddArtStep);
const ContentCheck kArtCheck("art", &CheckArt);

}  // namespace

// Generates everything first and replaces single pictures afterwards. The parallel jobs write
// through references into `ds`, which works because RunParallel does not return until all of them
// have finished.
void AddArt(DataSet& ds, const std::string& assetsDir)
{
    // The table gets its full size before the threads start, because the job for statics and
    // weapons and the job for enemies write into it at the same time. Each must keep to its own
    // slots and none may resize it.
    ds.sprites.assign(kArtSpriteCount, Image());
    // The groups are independent; the enemies split their own work further.
    art::RunParallel({
        [&] { ds.walls = art::MakeWalls(); },
        [&] { art::MakeStatics(ds.sprites), art::MakeWeapons(ds.sprites); },
        [&] { art::MakeEnemies(ds.sprites); },
        [&] {
            ds.fonts = art::MakeFonts(), ds.tiles8 = art::MakeTiles(),
            art::MakePictures(ds.pictures);
        },
    });
    // The title is drawn in the game's own colours.
    ds.titlePalette.assign(kGamePalette6, kGamePalette6 + 256 * 3);
    // This has to follow the generators, or they would overwrite the artist's pictures. It also
    // runs on the calling thread, where AddArtStep can catch its exceptions; one escaping from a
    // std::thread would end the program without the message.
    ApplyOverrides(ds, assetsDir);
}

// Collects messages instead of stopping at the first, and only reads the data set. A wrong table
// size is reported and the entries that do exist are still checked.
std::vector<std::string> CheckArt(const DataSet& ds)
{
    std::vector<std::string> out;
    if (ds.walls.size() != size_t(kArtWallPages))
        out.push_back("walls: " + std::to_string(ds.walls.size()) + " pages, expected " +
                      std::to_string(kArtWallPages) +
                      " (63 wall codes in two faces and 8 door pages)");
    for (size_t i = 0; i < ds.walls.size(); i++)
        CheckImage(out, "wall page " + std::to_string(i), ds.walls[i], 64, 64, false);

    if (ds.sprites.size() != size_t(kArtSpriteCount))
        out.push_back("sprites: " + std::to_string(ds.sprites.size()) + ", expected " +
                      std::to_string(kArtSpriteCount) + " (0..420)");
    for (size_t i = 0; i < ds.sprites.size(); i++) {
        const Image& im = ds.sprites[i];
        std::string name = "sprite " + std::to_string(i);
        // A 0x0 image is a slot that was never filled. Skipping it here avoids a second message
        // about its size.
        if (im.width == 0 && im.height == 0) {
            if (i != 1)
                out.push_back(name + ": missing");  // sprite 1 is an unused page
            continue;
        }
        CheckImage(out, name, im, 64, 64, true);
        bool any = false;
        // The size test in the loop condition means texels are looked at only when the pixel data
        // matches the dimensions. The scan ends at the first opaque texel.
        for (int y = 0; y < im.height && !any && im.pixels.size() == size_t(im.width) * im.height;
             y++)
            for (int x = 0; x < im.width && !any; x++)
                any = im.isOpaque(x, y);
        if (!any && i != 1)
            out.push_back(name + ": nothing is drawn (every texel is transparent)");
    }

    for (const PicRule& r : kPicRules)
        for (int c = r.first; c <= r.last; c++) {
            std::string name = "picture " + std::to_string(c) + " (" + r.what + ")";
            if (!ds.pictures[c]) {
                out.push_back(name + ": missing");
                continue;
            }
            const Image& im = *ds.pictures[c];
            if (im.width <= 0 || im.height <= 0) {
                out.push_back(name + ": empty");
                continue;
            }
            if (im.width % 4)
                out.push_back(name + ": width " + std::to_string(im.width) +
                              " is not a multiple of 4");
            // An exact size settles everything, so the position and maximum are not consulted for
            // these pictures.
            if (r.w) {
                CheckImage(out, name, im, r.w, r.h, false);
                continue;
            }
            // The picture's own size is passed as the expected one, so that test always passes and
            // only the pixel count and the mask are really checked.
            CheckImage(out, name, im, im.width, im.height, false);
            // The free space depends on the position: a difficulty face at (235, 107) may be at
            // most 93 high and 85 wide, which the multiple-of-4 rule brings down to 84.
            if (r.x + im.width > 320 || r.y + im.height > 200)
                out.push_back(name + ": " + std::to_string(im.width) + "x" +
                              std::to_string(im.height) + " drawn at (" + std::to_string(r.x) +
                              ", " + std::to_string(r.y) + ") runs off the 320x200 screen");
            // A limit of 0 is skipped, and the message then shows the screen size in its stead: a
            // maximum of 0 by 48 is printed as 320x48.
            if ((r.maxW && im.width > r.maxW) || (r.maxH && im.height > r.maxH))
                out.push_back(name + ": " + std::to_string(im.width) + "x" +
                              std::to_string(im.height) + " is larger than its place (" +
                              std::to_string(r.maxW ? r.maxW : 320) + "x" +
                              std::to_string(r.maxH ? r.maxH : 200) + ")");
        }

    const char* fontName[2] = {"font 0", "font 1"};
    for (int f = 0; f < 2; f++) {
        const Font& font = ds.fonts[f];
        if (font.height <= 0 || font.height > 32) {
            out.push_back(std::string(fontName[f]) + ": height " + std::to_string(font.height) +
                          " is not usable");
            // Glyph heights are compared with the font height, so without a usable one the glyphs
            // would only add noise.
            continue;
        }
        // Codes 32 to 128 without 127 make 96 required glyphs. Widths may vary, but each glyph
        // must be exactly as tall as its font.
        for (int ch = 32; ch <= 128; ch++) {
            if (ch == 127)
                continue;
            const Image& g = font.glyphs[ch];
            std::string name = std::string(fontName[f]) + " glyph " + std::to_string(ch);
            if (g.width <= 0) {
                out.push_back(name + ": missing");
                continue;
            }
            if (g.height != font.height || g.pixels.size() != size_t(g.width) * g.height)
                out.push_back(name + ": " + std::to_string(g.width) + "x" +
                              std::to_string(g.height) + " does not match the font height " +
                              std::to_string(font.height));
        }
    }

    if (ds.tiles8.size() != size_t(kArtTileCount))
        out.push_back("tiles: " + std::to_string(ds.tiles8.size()) + ", expected " +
                      std::to_string(kArtTileCount));
    for (size_t t = 0; t < ds.tiles8.size(); t++)
        CheckImage(out, "tile " + std::to_string(t), ds.tiles8[t], 8, 8, false);

    // 256 colours of three bytes make 768. Each byte is a 6-bit level, so 63 is the brightest;
    // byte 700 belongs to colour 700 / 3 = 233.
    if (ds.titlePalette.size() != 768) {
        out.push_back("title palette: " + std::to_string(ds.titlePalette.size()) +
                      " bytes, expected 768");
    } else {
        for (size_t i = 0; i < 768; i++)
            if (ds.titlePalette[i] > 63) {
                out.push_back("title palette: colour " + std::to_string(i / 3) +
                              " has a value above 63");
                break;
            }
    }
    return out;
}

}  // namespace hlv
