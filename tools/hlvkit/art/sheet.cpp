// Contact sheets: every picture of a data set laid out with its number, for review.
#include <algorithm>
#include <cstdio>
#include <string>

#include "art.h"
#include "art_draw.h"
#include "readers.h"

namespace hlv {
namespace {

using art::Col;

// An RGBA sheet with a cursor for shelf layout.
struct Sheet {
    // The width is fixed when the sheet is made and only the height grows. Between calls rgba
    // holds exactly w * h * 4 bytes, row after row from the top.
    int w, h = 0;
    std::vector<uint8_t> rgba;
    explicit Sheet(int width) : w(width) {}
    // Makes the sheet taller but never shorter, so callers may ask for any height in any order. As
    // the width stays the same, the old rows keep their place when the vector is extended and only
    // the new ones need the opaque dark grey fill.
    void grow(int height)
    {
        if (height <= h)
            return;
        rgba.resize(size_t(w) * height * 4, 0);
        for (size_t i = size_t(w) * h; i < size_t(w) * height; i++) {
            rgba[i * 4] = 40, rgba[i * 4 + 1] = 40, rgba[i * 4 + 2] = 48, rgba[i * 4 + 3] = 255;
        }
        h = height;
    }
    // Drops pixels outside the sheet without growing it, so whoever draws must call grow first or
    // the lower rows are lost.
    void put(int x, int y, Col c)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        // Lightened colours can go past 255, and turning an out-of-range float into a byte is
        // undefined, so each channel is clamped first.
        p[0] = uint8_t(std::clamp(c.r, 0.0f, 255.0f));
        p[1] = uint8_t(std::clamp(c.g, 0.0f, 255.0f));
        p[2] = uint8_t(std::clamp(c.b, 0.0f, 255.0f));
        p[3] = 255;
    }
    // Transparent texels show as a checker so holes are easy to see.
    void image(const Image& im, int x, int y, int scale = 1)
    {
        // Only the height adapts. Whatever runs past the right edge is clipped by put, so the
        // sheets choose a width that fits their columns.
        grow(y + im.height * scale);
        for (int j = 0; j < im.height * scale; j++)
            for (int i = 0; i < im.width * scale; i++) {
                int sx = i / scale, sy = j / scale;
                // The checker squares are four sheet pixels wide whatever the scale, since they
                // use i and j and not the texel position.
                if (im.isOpaque(sx, sy))
                    put(x + i, y + j, art::PaletteColour(im.at(sx, sy)));
                else
                    put(x + i, y + j,
                        ((i / 4 + j / 4) & 1) ? art::C(96, 64, 96) : art::C(72, 48, 72));
            }
    }
    void text(int x, int y, const std::string& s, Col c = art::C(230, 230, 230))
    {
        grow(y + 10);
        uint8_t bits[9];
        for (unsigned char ch : s) {
            // Bit 4 is the leftmost column, so 0x10 >> col walks to the right. A width of zero
            // draws nothing and leaves x where it was.
            int gw = art::GlyphRows(ch, bits);
            for (int r = 0; r < 9; r++)
                for (int col = 0; col < gw; col++)
                    if (bits[r] & (0x10 >> col))
                        put(x + col, y + r, c);
            if (gw)
                x += gw + 1;
        }
    }
    // Copies the other sheet in at the left edge, starting at row y. A wider sheet loses its right
    // side; a narrower one leaves the background showing beside it.
    void append(const Sheet& o, int y)
    {
        grow(y + o.h);
        for (int j = 0; j < o.h; j++)
            std::copy(o.rgba.begin() + size_t(j) * o.w * 4,
                      o.rgba.begin() + size_t(j) * o.w * 4 + size_t(std::min(o.w, w)) * 4,
                      rgba.begin() + (size_t(y + j) * w) * 4);
    }
};

Sheet WallSheet(const DataSet& ds)
{
    Sheet s(6 * 136 + 8);
    s.grow(20);
    s.text(8, 4, "WALLS: each code lit (horizontal line) and shaded (vertical line)");
    int n = int(ds.walls.size());
    // Pages come in pairs, lit then shaded, and an odd last page is left out. Page 14 gives i = 7,
    // which is column 1 of row 1, at x = 144, y = 100.
    for (int p = 0; p + 1 < n; p += 2) {
        int i = p / 2, x = 8 + (i % 6) * 136, y = 20 + (i / 6) * 80;
        s.image(ds.walls[p], x, y);
        s.image(ds.walls[p + 1], x + 64, y);
        std::string label;
        // The last eight pages are the four door pairs, named by their distance from the end. With
        // 100 pages, page 94 gives (94 - 92) / 2 = 1, the door frame.
        if (p >= n - 8) {
            const char* names[4] = {"door", "door frame", "elevator door", "locked door"};
            label = names[(p - (n - 8)) / 2];
        } else {
            label = "code " + std::to_string(i + 1) + "  pages " + std::to_string(p) + "," +
                    std::to_string(p + 1);
        }
        s.text(x, y + 66, label);
    }
    return s;
}

Sheet SpriteSheet(const DataSet& ds)
{
    Sheet s(16 * 70 + 8);
    s.grow(20);
    s.text(8, 4, "SPRITES by number");
    for (size_t i = 0; i < ds.sprites.size(); i++) {
        int x = 8 + int(i % 16) * 70, y = 20 + int(i / 16) * 78;
        s.image(ds.sprites[i], x, y);
        s.text(x, y + 66, std::to_string(i));
    }
    return s;
}

// Enemies: each rotating state as a row of its eight views, then the single frames.
struct Group {
    // An empty name prints no heading, so the group continues straight below the one before it.
    const char* name;
    int firstRotating;
    int rotatingRows;
    // Shown in the order listed, which need not be numeric: the guard's 98 comes before its 95.
    std::vector<int> singles;
};

Sheet EnemySheet(const DataSet& ds)
{
    // A rotating block covers eight numbers a row. The guard's five rows from 54 take 54..93, so
    // its single frames start at 94; adding a row means moving the singles too.
    const std::vector<Group> groups = {
        {"guard", 54, 5, {94, 98, 100, 101, 102, 95, 96, 97, 99}},
        {"dog", 103, 4, {139, 140, 141, 135, 136, 137, 138}},
        {"warden", 142, 5, {182, 186, 188, 189, 190, 183, 184, 185, 187}},
        {"mutant", 191, 5, {231, 235, 238, 239, 240, 241, 232, 233, 234, 236, 237}},
        {"officer", 242, 5, {282, 286, 289, 290, 291, 283, 284, 285, 287, 288}},
        {"rocket", 292, 1, {300, 301, 302, 303, 304, 305, 306}},
        {"volley rocket", 307, 1, {315, 316, 317, 318, 319, 320, 321}},
        {"energy ball", 0, 0, {322, 323, 324, 325}},
        {"gun boss", 0, 0, {326, 327, 328, 329, 330, 331, 332, 334, 335, 336, 333}},
        {"rocket boss", 0, 0, {337, 338, 339, 340, 341, 342, 343, 344, 345, 346, 347, 348}},
        {"melee boss", 0, 0, {349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361}},
        {"volley boss",
         0,
         0,
         {362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376}},
        {"spectre", 0, 0, {377, 378, 379, 380, 381, 382, 383, 384}},
        {"final boss",
         0,
         0,
         {385, 386, 387, 388, 389, 390, 391, 392, 393, 394, 395, 396, 397, 398, 399, 400}},
        {"weapons", 0, 0, {401, 402, 403, 404, 405, 406, 407, 408, 409, 410}},
        {"", 0, 0, {411, 412, 413, 414, 415, 416, 417, 418, 419, 420}},
    };
    Sheet s(16 * 70 + 8);
    s.grow(20);
    s.text(8, 4,
           "ENEMIES: rotating states as eight views (front, then turning), then single frames");
    int y = 20;
    // A number the data set does not have still gets its label, so the gap is visible and the
    // layout does not shift.
    auto sprite = [&](int n, int x, int yy) {
        if (n >= 0 && n < int(ds.sprites.size()))
            s.image(ds.sprites[n], x, yy);
        s.text(x, yy + 66, std::to_string(n));
    };
    for (const Group& g : groups) {
        if (*g.name)
            s.text(8, y, g.name, art::C(250, 220, 120)), y += 12;
        for (int r = 0; r < g.rotatingRows; r++) {
            for (int v = 0; v < 8; v++)
                sprite(g.firstRotating + r * 8 + v, 8 + v * 70, y);
            y += 78;
        }
        for (size_t i = 0; i < g.singles.size(); i++) {
            // Sixteen frames fill one row exactly, as the final boss does; a seventeenth would
            // start the next. Testing i first avoids an empty row at the start.
            if (i && i % 16 == 0)
                y += 78;
            sprite(g.singles[i], 8 + int(i % 16) * 70, y);
        }
        if (!g.singles.empty())
            y += 78;
    }
    return s;
}

// Shelf layout: pictures go left to right until one does not fit, then a new shelf starts below
// the tallest picture of the last.
Sheet PictureSheet(const DataSet& ds)
{
    Sheet s(1000);
    s.grow(20);
    s.text(8, 4, "PICTURES by chunk (size below each)");
    int x = 8, y = 20, shelf = 0;
    for (int c = 3; c <= 127; c++) {
        if (!ds.pictures[c])
            continue;
        const Image& im = *ds.pictures[c];
        // Narrow pictures still reserve 60 pixels, to give the number and size printed below them
        // some room.
        int bw = std::max(im.width, 60) + 8;
        if (x + bw > s.w)
            x = 8, y += shelf + 14, shelf = 0;
        s.image(im, x, y);
        s.text(
            x, y + im.height + 2,
            std::to_string(c) + " " + std::to_string(im.width) + "x" + std::to_string(im.height));
        x += bw;
        shelf = std::max(shelf, im.height);
    }
    s.grow(y + shelf + 16);
    return s;
}

Sheet FontSheet(const DataSet& ds)
{
    Sheet s(1000);
    s.grow(20);
    s.text(8, 4, "FONTS (drawn from the font chunks, 2x) and the 8x8 tiles (4x)");
    int y = 20;
    const char* lines[] = {" !\"#$%&'()*+,-./0123456789:;<=>?", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
                           "`abcdefghijklmnopqrstuvwxyz{|}~",
                           "New Game  Sound  Load Game  Quit? (Y or N)"};
    for (int f = 0; f < 2; f++) {
        const Font& font = ds.fonts[f];
        s.text(8, y, "font " + std::to_string(f) + ", height " + std::to_string(font.height),
               art::C(250, 220, 120));
        y += 12;
        for (const char* line : lines) {
            s.grow(y + font.height * 2 + 4);
            int x = 8;
            std::string str = line;
            // Compares pointers, not text, which works because line is copied from this same
            // array. Character 128 is added to the last sample only.
            if (line == lines[3])
                str += char(128);
            for (unsigned char ch : str) {
                const Image& g = font.glyphs[ch];
                // Blank glyph pixels are painted blue instead of skipped, so the full cell of each
                // character can be seen, spacing included.
                for (int j = 0; j < g.height * 2; j++)
                    for (int i = 0; i < g.width * 2; i++)
                        s.put(x + i, y + j,
                              g.pixels[size_t(j / 2) * g.width + i / 2] ? art::C(240, 240, 240)
                                                                        : art::C(20, 40, 90));
                x += g.width * 2;
            }
            y += font.height * 2 + 4;
        }
        y += 8;
    }
    for (size_t t = 0; t < ds.tiles8.size(); t++)
        s.image(ds.tiles8[t], 8 + int(t % 18) * 40, y + int(t / 18) * 40, 4);
    // Rounds the number of rows up: 72 tiles need (72 + 17) / 18 = 4 rows, 73 need 5.
    s.grow(y + int((ds.tiles8.size() + 17) / 18) * 40 + 8);
    return s;
}

}  // namespace

// Writes five separate sheets and then one with all of them stacked. It stops at the first failed
// write, and sheets written before that stay on disk.
bool WriteContactSheets(const DataSet& ds, const std::string& outPng, std::string* error)
{
    std::string stem = outPng;
    // "out.png" becomes "out", giving "out-walls.png" and so on. A name without the ending is used
    // whole.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0)
        stem.resize(stem.size() - 4);
    Sheet walls = WallSheet(ds), sprites = SpriteSheet(ds), enemies = EnemySheet(ds),
          pictures = PictureSheet(ds), fonts = FontSheet(ds);
    const std::pair<const char*, const Sheet*> parts[] = {{"-walls.png", &walls},
                                                          {"-sprites.png", &sprites},
                                                          {"-enemies.png", &enemies},
                                                          {"-pictures.png", &pictures},
                                                          {"-fonts.png", &fonts}};
    // As wide as the sprite and enemy sheets, 16 * 70 + 8, which are the widest, so append cuts
    // nothing off.
    Sheet all(1128);
    int y = 0;
    for (auto& [suffix, sheet] : parts) {
        if (!art::WritePng(stem + suffix, sheet->w, sheet->h, sheet->rgba, error))
            return false;
        all.append(*sheet, y);
        y += sheet->h + 8;
        all.grow(y);
    }
    return art::WritePng(outPng, all.w, all.h, all.rgba, error);
}

int CmdSheet(const std::string& dir, const std::string& outPng)
{
    DataSet data;
    Problems problems;
    bool ok = ReadDataSet(dir, &data, &problems);
    // Printed even when reading succeeded, so problems that did not stop it are still seen.
    for (const std::string& p : problems)
        std::fprintf(stderr, "hlvkit sheet: %s\n", p.c_str());
    if (!ok)
        return 1;
    std::string error;
    if (!WriteContactSheets(data, outPng, &error)) {
        std::fprintf(stderr, "hlvkit sheet: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: contact sheets written\n", outPng.c_str());
    return 0;
}

}  // namespace hlv
