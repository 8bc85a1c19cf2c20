/*
 * Paints on a canvas of floating-point colours with an alpha plane and converts the result to
 * palette images. Soft shapes go through Cover, which measures how much of each pixel is inside
 * and hands that to Canvas::put as a blend strength; lettering reads its dots from GlyphRows and
 * ends in the same put. ToImage then picks palette entries with Match, whose cache is the one
 * piece of changing state shared between the threads RunParallel starts. Noise depends on nothing
 * but its arguments, so it repeats exactly from run to run. PNG reading and writing work on plain
 * 8-bit RGBA buffers.
 */
#include "art_draw.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <cmath>
#include <cstdio>
#include <memory>

#include "gamepal.h"

namespace hlv::art {

// Linear blend: t of 0 gives a, 1 gives b. t is not clamped, so callers keep it in range
// themselves.
Col Mix(Col a, Col b, float t)
{
    return Col{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Every drawing routine except Shade ends here, so clipping is done in one place and shapes may
// hang over the edges of the canvas.
void Canvas::put(int x, int y, Col c, float k)
{
    if (!in(x, y) || k <= 0)
        return;
    k = std::min(k, 1.0f);
    Col& d = at(x, y);
    float& da = al(x, y);
    // The first paint on a fully transparent pixel takes the new colour whole, however weak k is;
    // otherwise the meaningless colour beneath would bleed into soft edges. The weakness is kept
    // in the alpha instead.
    d = Mix(d, c, da <= 0 ? 1.0f : k);
    // Coverage builds up towards 1 and cannot pass it: two strokes of 0.5 give 0.5 and then 0.75.
    da = da + (1 - da) * k;
}

// ---- palette ----

Col PaletteColour(int index)
{
    // Stretches a 6-bit level to 8 bits in whole numbers, so 63 becomes 255 and 32 becomes 129.
    auto ch = [](uint8_t v) { return float(v * 255 / 63); };
    return Col{ch(kGamePalette6[index * 3]), ch(kGamePalette6[index * 3 + 1]),
               ch(kGamePalette6[index * 3 + 2])};
}

namespace {
// Nearest colours, looked up through a 6-bit-per-channel cache filled on demand.
struct MatchCache {
    // Holds a palette index, or -1 while the colour is still unknown. The entries are atomic
    // because drawing threads read and fill them at the same time.
    std::array<std::atomic<int16_t>, 64 * 64 * 64> slot;
    std::array<Col, 256> pal;
    MatchCache()
    {
        for (auto& s : slot)
            s.store(-1, std::memory_order_relaxed);
        for (int i = 0; i < 256; i++)
            pal[i] = PaletteColour(i);
    }
};
MatchCache& Cache()
{
    // Built on the first call. The language runs the constructor once even if several threads
    // arrive together.
    static MatchCache cache;
    return cache;
}
}  // namespace

// Finds the palette index for a colour, rounding and clamping it first so that dithered values
// outside 0 to 255 are accepted. The key drops the two low bits of each channel: (200, 100, 50)
// becomes 50 * 4096 + 25 * 64 + 12 = 206412.
uint8_t Match(Col c)
{
    auto clamp = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
    int r = clamp(c.r), g = clamp(c.g), b = clamp(c.b);
    MatchCache& mc = Cache();
    int key = (r >> 2) * 4096 + (g >> 2) * 64 + (b >> 2);
    // Relaxed order is enough: a slot carries nothing but its own number, and two threads that
    // both miss compute and store the same answer.
    int16_t known = mc.slot[key].load(std::memory_order_relaxed);
    if (known >= 0)
        return uint8_t(known);
    // Weighted distance ("red mean"): closer to what the eye sees than plain RGB distance.
    float cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
    // The search uses the middle of the 4-wide cell, not the exact colour, for example (202, 102,
    // 50) for (200, 100, 50). Using the exact colour would make the cached answer depend on which
    // colour of the cell came first, and so on thread timing.
    int best = 0;
    float bestD = 1e30f;
    for (int i = 0; i < 256; i++) {
        const Col& p = mc.pal[i];
        float rm = (cr + p.r) / 2, dr = cr - p.r, dg = cg - p.g, db = cb - p.b;
        float d = (2 + rm / 256) * dr * dr + 4 * dg * dg + (2 + (255 - rm) / 256) * db * db;
        // The strict comparison gives ties to the lowest index.
        if (d < bestD)
            bestD = d, best = i;
    }
    mc.slot[key].store(int16_t(best), std::memory_order_relaxed);
    return uint8_t(best);
}

Image ToImage(const Canvas& cv, bool masked, bool dither)
{
    static constexpr int kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Image im(cv.w, cv.h);
    if (masked)
        im.opaque.assign(size_t(cv.w) * cv.h, 0);
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++) {
            size_t i = size_t(y) * cv.w + x;
            Col c = cv.px[i];
            if (dither) {
                // Shifts all three channels equally by -12 to +12 in a repeating 4x4 pattern. The
                // offsets average zero, so overall brightness holds while flat areas break up
                // between neighbouring palette colours.
                float d = (kBayer[y & 3][x & 3] - 7.5f) * 1.6f;
                c = c + Col{d, d, d};
            }
            im.pixels[i] = Match(c);
            // The image mask is on or off, so soft edges are cut at half coverage.
            if (masked)
                im.opaque[i] = cv.a[i] >= 0.5f ? 1 : 0;
        }
    return im;
}

// The way back from ToImage, for painting over a finished image. Colours return as palette colours
// and alpha only as 0 or 1, so earlier soft edges are not recovered.
Canvas FromImage(const Image& im)
{
    Canvas cv(im.width, im.height);
    for (int y = 0; y < im.height; y++)
        for (int x = 0; x < im.width; x++) {
            cv.at(x, y) = PaletteColour(im.at(x, y));
            cv.al(x, y) = im.isOpaque(x, y) ? 1.0f : 0.0f;
        }
    return cv;
}

// Starts one thread per job and waits for all of them, so jobs may refer to the caller's locals.
// They run in no fixed order and must not write to the same data or throw.
void RunParallel(const std::vector<std::function<void()>>& jobs)
{
    std::vector<std::thread> threads;
    threads.reserve(jobs.size());
    for (const auto& job : jobs)
        threads.emplace_back(job);
    for (std::thread& t : threads)
        t.join();
}

// ---- noise ----

float Hash(int x, int y, int seed)
{
    // Unsigned arithmetic wraps by definition, which makes negative coordinates usable and the
    // result repeatable. The low 24 bits fit a float exactly and are scaled to 0 to 1, both ends
    // included.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

static float Smooth(float t)
{
    return t * t * (3 - 2 * t);
}

// Blends the hashes of the four lattice points around (x, y), with smoothed weights so that no
// creases show at cell borders. A positive period wraps the lattice in x only; 0 means no
// wrapping.
static float NoiseP(float x, float y, int period, int seed)
{
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = Smooth(x - x0), fy = Smooth(y - y0);
    auto h = [&](int xi, int yi) {
        if (period > 0)
            xi = ((xi % period) + period) % period;
        return Hash(xi, yi, seed);
    };
    float a = h(x0, y0), b = h(x0 + 1, y0), c = h(x0, y0 + 1), d = h(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

float Noise(float x, float y, int seed)
{
    return NoiseP(x, y, 0, seed);
}

// Adds octaves of doubled frequency and halved weight, each with its own seed so that they do not
// line up. Dividing by the weight sum keeps the result in 0 to 1: three octaves weigh 1 + 0.5 +
// 0.25 = 1.75. At least one octave is needed, or that sum is zero.
float Fbm(float x, float y, int seed, int octaves)
{
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; o++) {
        sum += amp * Noise(x, y, seed + o * 101);
        norm += amp;
        x *= 2, y *= 2, amp *= 0.5f;
    }
    return sum / norm;
}

float TileNoise(float x, float y, int period, int seed)
{
    float sum = 0, amp = 1, norm = 0;
    float scale = 1;
    for (int o = 0; o < 3; o++) {
        // The period grows with the scale so that all octaves repeat over the same distance: a
        // period of 4 wraps at 4, 8 and 16 cells, each spanning 4 units of x.
        sum += amp * NoiseP(x * scale, y * scale, int(period * scale), seed + o * 101);
        norm += amp;
        scale *= 2, amp *= 0.5f;
    }
    return sum / norm;
}

// ---- shapes ----

void Rect(Canvas& cv, int x, int y, int w, int h, Col c, float k)
{
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            cv.put(i, j, c, k);
}

// The sides are drawn after the top and bottom and so lie over them at the corners: the
// bottom-left one ends light and the top-right one dark.
void Frame(Canvas& cv, int x, int y, int w, int h, Col light, Col dark)
{
    for (int i = x; i < x + w; i++)
        cv.put(i, y, light), cv.put(i, y + h - 1, dark);
    for (int j = y; j < y + h; j++)
        cv.put(x, j, light), cv.put(x + w - 1, j, dark);
}

// Coverage by 4x4 sub-samples for the soft shapes.
template <typename Inside>
static void Cover(Canvas& cv, float x0, float y0, float x1, float y1, Col c, float k, Inside inside)
{
    // Clipping the bounds first keeps a large shape that lies mostly outside from testing pixels
    // put would reject anyway.
    int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    int ix1 = std::min(cv.w - 1, int(std::ceil(x1))), iy1 = std::min(cv.h - 1, int(std::ceil(y1)));
    for (int y = iy0; y <= iy1; y++)
        for (int x = ix0; x <= ix1; x++) {
            int n = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                    if (inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4))
                        n++;
            // Half of the 16 samples inside gives 0.5 * k, which on an empty pixel at full k is
            // just enough for ToImage to count it as opaque.
            if (n)
                cv.put(x, y, c, k * n / 16.0f);
        }
}

void Disc(Canvas& cv, float cx, float cy, float r, Col c, float k)
{
    Ellipse(cv, cx, cy, r, r, c, k);
}

void Ellipse(Canvas& cv, float cx, float cy, float rx, float ry, Col c, float k)
{
    if (rx <= 0 || ry <= 0)
        return;
    Cover(cv, cx - rx, cy - ry, cx + rx, cy + ry, c, k, [&](float x, float y) {
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    });
}

void Line(Canvas& cv, float x0, float y0, float x1, float y1, float width, Col c, float k)
{
    float hw = width / 2;
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    Cover(cv, std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw,
          std::max(y0, y1) + hw, c, k, [&](float x, float y) {
              // Projects the sample onto the line and clamps to its ends, so what is measured is
              // the distance to the segment. This gives round caps, and a line of zero length
              // becomes a dot of the given width.
              float t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f)
                                 : 0;
              float px = x0 + t * dx - x, py = y0 + t * dy - y;
              return px * px + py * py <= hw * hw;
          });
}

// Takes x, y pairs; the outline closes itself and fewer than three points draw nothing. Filling is
// even-odd, so where an outline overlaps itself twice the area stays empty.
void Poly(Canvas& cv, const std::vector<float>& xy, Col c, float k)
{
    size_t n = xy.size() / 2;
    if (n < 3)
        return;
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    for (size_t i = 0; i < n; i++) {
        minx = std::min(minx, xy[2 * i]), maxx = std::max(maxx, xy[2 * i]);
        miny = std::min(miny, xy[2 * i + 1]), maxy = std::max(maxy, xy[2 * i + 1]);
    }
    Cover(cv, minx, miny, maxx, maxy, c, k, [&](float x, float y) {
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // The first test passes only for edges whose ends lie on different sides of y, so the
            // division is never reached for a horizontal edge.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    });
}

// Scales colours in place and leaves alpha alone, so the outline of a shape does not change. It
// clips for itself because it does not go through put.
void Shade(Canvas& cv, int x, int y, int w, int h, float k)
{
    for (int j = std::max(0, y); j < std::min(cv.h, y + h); j++)
        for (int i = std::max(0, x); i < std::min(cv.w, x + w); i++)
            cv.at(i, j) = cv.at(i, j) * k;
}

// ---- lettering ----

namespace {
struct GlyphDef {
    char ch;
    const char* rows;
};
constexpr GlyphDef kGlyphs[] = {
#include "glyphs.inc"
};
}  // namespace

// Decodes a glyph into nine rows of bits and returns its width, or 0 for a character without a
// glyph. Rows are separated by '/', and 0x10 is the leftmost of five columns: "#.#" becomes 0x10 |
// 0x04 = 0x14 with width 3. Blank columns count towards the width too.
int GlyphRows(unsigned char ch, uint8_t bits[9])
{
    for (int r = 0; r < 9; r++)
        bits[r] = 0;
    for (const GlyphDef& g : kGlyphs) {
        if (static_cast<unsigned char>(g.ch) != ch)
            continue;
        int row = 0, col = 0, width = 0;
        for (const char* p = g.rows; *p; p++) {
            if (*p == '/') {
                row++, col = 0;
                continue;
            }
            if (row < 9 && *p == '#')
                bits[row] |= uint8_t(0x10 >> col);
            col++;
            width = std::max(width, col);
        }
        return width;
    }
    return 0;
}

int TextWidth(const std::string& s, int scale, bool bold)
{
    int w = 0;
    uint8_t bits[9];
    for (unsigned char ch : s) {
        int gw = GlyphRows(ch, bits);
        if (gw)
            w += (gw + 1) * scale + (bold ? 1 : 0);
    }
    // Drops the gap after the last glyph: two glyphs 5 wide at scale 2 take 12 each, less 2, so
    // 22. DrawText returns the full advance, 24 here, so that more text can follow on.
    return w > 0 ? w - scale : 0;
}

int DrawText(Canvas& cv, int x, int y, const std::string& s, Col c, int scale, bool bold)
{
    int x0 = x;
    uint8_t bits[9];
    for (unsigned char ch : s) {
        int gw = GlyphRows(ch, bits);
        if (!gw)
            continue;
        for (int r = 0; r < 9; r++)
            for (int col = 0; col < gw; col++)
                if (bits[r] & (0x10 >> col))
                    for (int dy = 0; dy < scale; dy++)
                        for (int dx = 0; dx < scale + (bold ? 1 : 0); dx++)
                            cv.put(x + col * scale + dx, y + r * scale + dy, c);
        x += (gw + 1) * scale + (bold ? 1 : 0);
    }
    return x - x0;
}

// Redraws the dot pattern as round strokes and returns their coverage, taken from the canvas's
// alpha, with the size in `w` and `h`. A glyph 5 wide at spacing 2 and thickness 2.5 needs 4 * 2 +
// 2.5 = 10.5, so 11 pixels. `w` is 0 for an unknown character.
std::vector<float> SmoothGlyph(unsigned char ch, float sx, float sy, float thick, int& w, int& h)
{
    uint8_t bits[9];
    int gw = GlyphRows(ch, bits);
    // Dot centres sit half a stroke in from the edge, so that the round ends are not cut off.
    float pad = thick / 2;
    w = gw ? int(std::ceil((gw - 1) * sx + thick)) : 0;
    h = int(std::ceil(8 * sy + thick));
    Canvas cv(std::max(w, 1), h, Col{}, 0.0f);
    auto ink = [&](int c, int r) {
        return c >= 0 && c < gw && r >= 0 && r < 9 && (bits[r] & (0x10 >> c));
    };
    Col white{255, 255, 255};
    for (int r = 0; r < 9; r++)
        for (int c = 0; c < gw; c++) {
            if (!ink(c, r))
                continue;
            float px = pad + c * sx, py = pad + r * sy;
            Disc(cv, px, py, thick / 2, white);
            // Orthogonal neighbours always join; diagonal ones only where no corner path exists.
            if (ink(c + 1, r))
                Line(cv, px, py, px + sx, py, thick, white);
            if (ink(c, r + 1))
                Line(cv, px, py, px, py + sy, thick, white);
            if (ink(c + 1, r + 1) && !ink(c + 1, r) && !ink(c, r + 1))
                Line(cv, px, py, px + sx, py + sy, thick, white);
            if (ink(c - 1, r + 1) && !ink(c - 1, r) && !ink(c, r + 1))
                Line(cv, px, py, px - sx, py + sy, thick, white);
        }
    return cv.a;
}

int TitleWidth(const std::string& s, int scale)
{
    int w = 0;
    for (unsigned char ch : s) {
        int gw, gh;
        SmoothGlyph(ch, float(scale), float(scale), scale * 1.25f, gw, gh);
        // A space advances 3 * scale plus the usual gap, the same 4 * scale that DrawTitle uses;
        // the two have to stay equal.
        if (ch == ' ')
            gw = scale * 3;
        if (gw)
            w += gw + scale;
    }
    return w > 0 ? w - scale : 0;
}

int DrawTitle(Canvas& cv, int x, int y, const std::string& s, Col top, Col bottom, int scale)
{
    int x0 = x;
    for (unsigned char ch : s) {
        int gw, gh;
        std::vector<float> cov = SmoothGlyph(ch, float(scale), float(scale), scale * 1.25f, gw, gh);
        if (ch == ' ') {
            x += scale * 4;
            continue;
        }
        if (!gw)
            continue;
        int sh = std::max(1, scale / 2);
        // The whole shadow goes down before the face, as the other order would darken parts of the
        // letter itself.
        for (int j = 0; j < gh; j++)
            for (int i = 0; i < gw; i++) {
                float k = cov[size_t(j) * gw + i];
                if (k > 0.35f)
                    cv.put(x + i + sh, y + j + sh, C(10, 6, 4), 0.85f);
            }
        // Height of the top seven dot rows including the stroke, 14.5 at scale 2. The colour runs
        // from `top` to `bottom` over it, and anything hanging lower keeps the bottom colour.
        float capH = 6 * scale + scale * 1.25f;
        for (int j = 0; j < gh; j++)
            for (int i = 0; i < gw; i++) {
                float k = cov[size_t(j) * gw + i];
                if (k <= 0.35f)
                    continue;
                Col c = Mix(top, bottom, std::clamp(j / capH, 0.0f, 1.0f));
                cv.put(x + i, y + j, c, 1.0f);
            }
        x += gw + scale;
    }
    return x - x0 - scale;
}

// ---- PNG ----

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba,
              std::string* error)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero, so
    // failures in the calls below end in this branch as well.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error)
            *error = "PNG encoder failed for " + path;
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * w * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba,
             std::string* error)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    uint8_t sig[8];
    // Checking the signature first gives a file of another type its own message instead of calling
    // it damaged.
    if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8)) {
        if (error)
            *error = path + " is not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error)
            *error = path + " is a damaged PNG file";
        return false;
    }
    png_init_io(png, f.get());
    // The signature has already been read from the file, so libpng must be told not to expect it
    // again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 pw = png_get_image_width(png, info), ph = png_get_image_height(png, info);
    // The limit is applied before the pixel buffer is allocated, so a header claiming a huge size
    // cannot ask for more than 16384 * 16384 * 4 bytes.
    if (pw == 0 || ph == 0 || pw > 16384 || ph > 16384) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error)
            *error = path + " has an unusable size";
        return false;
    }
    // Whatever the stored format, read 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // A file without alpha gets 255 throughout, so LoadOverride sees it as fully opaque.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Has to come after the conversions are chosen: it works out the row size they lead to, which
    // the next test compares with four bytes per pixel.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != pw * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error)
            *error = path + " has an unsupported pixel format";
        return false;
    }
    w = int(pw), h = int(ph);
    rgba.assign(size_t(w) * h * 4, 0);
    // The row pointers lead straight into `rgba`, so the buffer must not be resized until the
    // image has been read.
    std::vector<png_bytep> rows(h);
    for (int y = 0; y < h; y++)
        rows[y] = rgba.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace hlv::art
