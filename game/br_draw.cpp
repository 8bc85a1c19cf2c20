// The renderer: ray-cast walls, scaled sprites, the weapon and the frame.
#include "br_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>  // used only where the processor has it
#endif

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_trig.h"
#include "br_view.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_exit.h"
#include "ks_in.h"
#include "ks_pm.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "le_bytes.h"
#include "pl_clock.h"
#include "pl_startstate.h"

uint8_t* viewPixels;
int32_t viewPitch;

uint16_t horizWallPage[MAXWALLTILES];
uint16_t vertWallPage[MAXWALLTILES];

visobj_t visibleSprites[MAX_VISIBLE_SPRITES];
const int16_t weaponReadySprite[4] = {SPR_KNIFEREADY, SPR_PISTOLREADY, SPR_MACHINEGUNREADY,
                                      SPR_CHAINREADY};
const int32_t headingDegrees[9] = {0, 45, 90, 135, 180, 225, 270, 315, 360};

int32_t lasttickcount;
bool fpsVisible;
int32_t fpsValue;
int32_t fpsFrames;
int32_t fpsTics;
const uint8_t ceilingColour[21] = {111, 79,  29,  222, 223, 46,  127, 158, 174, 127, 29,
                                   222, 223, 222, 223, 222, 225, 220, 46,  29,  220};

namespace {

// The frames-per-second counter over the frame's top-left corner.
void DrawFrameCounter()
{
    fontnumber = 0;
    SETFONTCOLOR(7, 127);
    VWB_Bar(0, 0, 50, 10, bordercolor);
    textX = 4;
    textY = 1;
    US_PrintSignedNum(fpsValue);
    US_PrintText(" fps");
}

// The ceiling colour of the level being played. The table covers maps 0..20; other map
// numbers (none loaded yet, or a data set with more maps) get colour 127 instead of a read
// past the table.
uint8_t CeilingColour()
{
    const int index = progress.episodenum * 10 + mapon;
    return index >= 0 && index < static_cast<int>(std::size(ceilingColour)) ? ceilingColour[index]
                                                                             : 127;
}

// ---------------------------------------------------------------------------------------
// Casting and drawing the walls

// Door pages below the first sprite page, by lock: [lock][0 horizontal line, 1 vertical].
constexpr int kDoorPage[6][2] = {{-8, -7}, {-2, -1}, {-2, -1}, {-2, -1}, {-2, -1}, {-4, -3}};
constexpr int kFrameHorizPage = -6;
constexpr int kFrameVertPage = -5;

enum { SLICE_NONE = -1, SLICE_HORIZ = 0, SLICE_VERT = 1, SLICE_DOOR = 2 };

inline uint8_t& TileAt(int cell) { return (&tilegrid[0][0])[cell]; }
inline uint8_t& SpotAt(int cell) { return (&spotseen[0][0])[cell]; }

// slope * count / 64 for a push-wall offset; the product needs more than 32 bits for steep
// rays.
inline int32_t SlopePart(int32_t slope, int32_t count)
{
    return static_cast<int32_t>((static_cast<int64_t>(slope) * count) >> 6);
}

// `width` (at least 1) bytes of one colour on a row. The spans here are mostly a few bytes
// wide, where a call to memset costs more than the stores.
inline void FillSpan(uint8_t* p, uint8_t colour, int32_t width)
{
    if (width >= 32) {
        std::memset(p, colour, static_cast<size_t>(width));
    } else if (width >= 8) {
        const uint64_t v = 0x0101010101010101ull * colour;
        for (int32_t i = 0; i + 8 < width; i += 8)
            std::memcpy(p + i, &v, 8);
        std::memcpy(p + width - 8, &v, 8);
    } else if (width >= 4) {
        const uint32_t v = 0x01010101u * colour;
        std::memcpy(p, &v, 4);
        std::memcpy(p + width - 4, &v, 4);
    } else {
        p[0] = colour;
        p[width >> 1] = colour;
        p[width - 1] = colour;
    }
}

// `n` (at least 1) bytes of one colour down a strip column (or along a row of a strip), and a
// copy of `n` bytes from one strip column to another. There are a few of each per column or
// row, mostly of tens of bytes, where a call costs as much as the stores.
#if defined(__SSE2__)
inline void FillColumn(uint8_t* p, uint8_t colour, int32_t n)
{
    if (n < 16) {
        FillSpan(p, colour, n);
        return;
    }
    const __m128i v = _mm_set1_epi8(static_cast<char>(colour));
    for (int32_t i = 0; i + 16 < n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), v);
}

inline void CopyColumn(uint8_t* to, const uint8_t* from, int32_t n)
{
    if (n < 16) {
        std::memcpy(to, from, static_cast<size_t>(n));
        return;
    }
    for (int32_t i = 0; i + 16 < n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16)));
}
#else
inline void FillColumn(uint8_t* p, uint8_t colour, int32_t n)
{
    std::memset(p, colour, static_cast<size_t>(n));
}

inline void CopyColumn(uint8_t* to, const uint8_t* from, int32_t n)
{
    std::memcpy(to, from, static_cast<size_t>(n));
}
#endif

// A wall page must hold a whole 64 x 64 texture: the slices read any of its texels. A short
// page in a damaged page file would otherwise be read past its end.
const uint8_t* WallPageTexels(int page)
{
    const int size = PM_GetPageSize(page);
    if (size < 64 * 64)
        ExitProgram("vswap.%s: wall page %i holds %i bytes, not 4096", extension, page, size);
    return static_cast<const uint8_t*>(PM_GetPage(page));
}

// A sprite ready to be drawn: its page, and where its picture of 64 x 64 texels falls on
// the view.
struct SpriteDraw {
    const uint8_t* page;
    int32_t left, top;  // the picture's first view column and row
    int32_t step;       // 64 times the view columns (and rows) of one texel
    int32_t scale;      // half the picture's height: it covers the rows half - scale.. half + scale
    int32_t clipHeight;  // with `clipped`, columns whose wall is taller than this hide it
    bool clipped;
    int32_t xBegin, xEnd;  // the view columns its texel columns cover
};

// The walls are drawn after the cast, a strip of kStrip columns at a time: each column goes
// into a buffer that holds it as consecutive bytes, and the finished strip is turned into the
// view's rows at once, while it is still in the cache. Stores down a column of the view itself
// would each touch another cache line. The sprites and the weapon are drawn into the strip
// over its walls, farthest first, so each part of the view is written once. Only the rows
// some wall or sprite of the strip reaches go through the strip; the rows above and below
// them are plain ceiling and floor in every column of the strip, and are filled as row spans
// straight into the view. A strip is as wide as a cache line.
constexpr int32_t kStrip = 64;

struct WallStrips {
    std::vector<uint8_t> bytes;    // kStrip columns of `stride` bytes
    int32_t stride = 0;            // bytes per column: the view's height
    uint8_t ceiling = 0;
    // What each view column shows, recorded by the cast: its texel column and its height.
    std::vector<const uint8_t*> texels;
    std::vector<int32_t> heights;
    // The frame's sprites farthest first, drawn into each strip over its walls.
    std::vector<SpriteDraw> sprites;
};
WallStrips walls;

inline uint8_t* StripColumn(int32_t slot)
{
    return walls.bytes.data() + static_cast<size_t>(slot) * walls.stride;
}

// Walls up to this height give at most eight rows a texel; they are drawn a row at a time
// through a table of which texel each row shows.
constexpr int32_t kRowWiseHeight = 256;

// For each wall height h below kRowWiseHeight, the texel each of the wall's 2h rows shows,
// counted from its top row. Row k counted up from the wall's bottom row shows texel
// 63 - 32 k / h.
struct WallRowTexels {
    std::vector<uint8_t> texel;
    int32_t offset[kRowWiseHeight] = {};  // where height h starts in `texel`
    WallRowTexels()
    {
        for (int32_t h = 1; h < kRowWiseHeight; h++) {
            offset[h] = static_cast<int32_t>(texel.size());
            for (int32_t q = 0; q < 2 * h; q++)
                texel.push_back(static_cast<uint8_t>(63 - 32 * (2 * h - 1 - q) / h));
        }
    }
};

const uint8_t* RowTexels(int32_t h)
{
    static const WallRowTexels table;
    return table.texel.data() + table.offset[h];
}

// For each sprite scale s below kRowWiseHeight, the texel row each of the picture's 2s rows
// shows: texel row j covers the rows from j s / 32 up to (j + 1) s / 32.
struct SpriteRowTexels {
    std::vector<uint8_t> texel;
    int32_t offset[kRowWiseHeight] = {};  // where scale s starts in `texel`
    SpriteRowTexels()
    {
        for (int32_t s = 1; s < kRowWiseHeight; s++) {
            offset[s] = static_cast<int32_t>(texel.size());
            texel.resize(texel.size() + static_cast<size_t>(2 * s));
            for (int32_t j = 0; j < 64; j++)
                for (int32_t y = j * s / 32; y < (j + 1) * s / 32; y++)
                    texel[static_cast<size_t>(offset[s] + y)] = static_cast<uint8_t>(j);
        }
    }
};

const uint8_t* SpriteRows(int32_t scale)
{
    static const SpriteRowTexels table;
    return table.texel.data() + table.offset[scale];
}

// out[i] = texels[index[i]] for i < n, every index below 64.
void LookUpTexels(const uint8_t* texels, const uint8_t* index, uint8_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        out[i] = texels[index[i]];
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// 16 bytes of the lookup: each quarter of the 64 texels is one byte shuffle, which takes the
// indices of its quarter (made 0..15) and gives 0 for the others (made 0x80 and more).
__attribute__((target("ssse3"))) inline __m128i LookUp16(const __m128i q[4], const uint8_t* at)
{
    const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_set1_epi8(0x70);
    const __m128i a = _mm_shuffle_epi8(q[0], _mm_add_epi8(i, high));
    const __m128i b =
        _mm_shuffle_epi8(q[1], _mm_add_epi8(_mm_xor_si128(i, _mm_set1_epi8(0x10)), high));
    const __m128i c =
        _mm_shuffle_epi8(q[2], _mm_add_epi8(_mm_xor_si128(i, _mm_set1_epi8(0x20)), high));
    const __m128i d =
        _mm_shuffle_epi8(q[3], _mm_add_epi8(_mm_xor_si128(i, _mm_set1_epi8(0x30)), high));
    return _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
}

// LookUpTexels 16 bytes at a time.
__attribute__((target("ssse3"))) void LookUpTexelsSsse3(const uint8_t* texels,
                                                         const uint8_t* index, uint8_t* out,
                                                         int32_t n)
{
    if (n < 16) {
        LookUpTexels(texels, index, out, n);
        return;
    }
    __m128i q[4];
    for (int k = 0; k < 4; k++)
        q[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 16 * k));
    int32_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), LookUp16(q, index + i));
    if (i < n)  // the last 16, again in part
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), LookUp16(q, index + n - 16));
}

// Chosen once, while the program starts.
const auto lookUpTexels = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") ? LookUpTexelsSsse3 : LookUpTexels;
}();
#else
const auto lookUpTexels = LookUpTexels;
#endif

// Rows a..b-1 of a column show the ceiling above the middle row and the floor from it on;
// only the rows of the band lo..hi-1 are written.
inline void FillBackground(uint8_t* column, int32_t a, int32_t b, int32_t lo, int32_t hi)
{
    a = std::max(a, lo);
    b = std::min(b, hi);
    if (a >= b)
        return;
    const int32_t half = viewPixHeight / 2;
    const int32_t split = std::clamp(half, a, b);
    if (a < split)
        FillColumn(column + a, walls.ceiling, split - a);
    if (split < b)
        FillColumn(column + split, FLOORCOLOUR, b - split);
}

// One texel column drawn from the bottom up into rows lo..hi-1 of a column, a band that
// holds every row the wall covers. Each screen row consumes 32 units and each texel supplies
// h, so the 64 texels cover 2h rows; walls taller than the view lose rows at both ends. The
// rows the wall leaves show the ceiling and the floor.
void DrawWallColumn(const uint8_t* texels, int32_t h, uint8_t* column, int32_t lo, int32_t hi)
{
    const int32_t half = viewPixHeight / 2;
    if (h > 0 && h < kRowWiseHeight) {
        const int32_t wallTop = half - h;
        const int32_t first = std::min(half + h - 1, viewPixHeight - 1);
        const int32_t last = std::max(wallTop, 0);
        if (first < last) {
            FillBackground(column, lo, hi, lo, hi);
            return;
        }
        lookUpTexels(texels, RowTexels(h) + (last - wallTop), column + last, first - last + 1);
        FillBackground(column, lo, last, lo, hi);
        FillBackground(column, first + 1, hi, lo, hi);
        return;
    }

    const int32_t s = h > 0 ? h : 100;
    int32_t n = h;
    int32_t j = 63;
    const int32_t topRow = std::max(half - h, 0);
    int32_t row = half + h - 1;

    if (row >= viewPixHeight) {
        // Rows below the view consume texels without drawing.
        n -= 32 * (row - viewPixHeight + 1);
        if (n <= 0) {
            const int32_t d = -n / s + 1;
            n += d * s;
            j -= d;
        }
        row = viewPixHeight - 1;
    }
    if (j < 0 || row < topRow) {
        FillBackground(column, lo, hi, lo, hi);
        return;
    }
    FillBackground(column, row + 1, hi, lo, hi);

    int32_t left = row - topRow + 1;  // rows still to draw
    for (;;) {
        int32_t count = (n + 31) >> 5;  // rows this texel covers (n > 0 here)
        if (count > left)
            count = left;
        left -= count;
        n -= count * 32;
        row -= count;
        // Far walls give a row or two per texel, where a call to memset costs most.
        const uint8_t colour = texels[j];
        if (count <= 8) {
            for (int32_t k = 1; k <= count; k++)
                column[row + k] = colour;
        } else {
            FillColumn(column + row + 1, colour, count);
        }
        if (left == 0)
            break;
        // n is now in (-32, 0]: a texel of 32 units or more is always passed in one step;
        // narrower ones are skipped until one reaches into the next row (a few steps cost
        // less than a division).
        if (s >= 32) {
            n += s;
            j--;
        } else if (s >= 4) {
            do {
                n += s;
                j--;
            } while (n <= 0);
        } else {
            const int32_t d = -n / s + 1;
            n += d * s;
            j -= d;
        }
        if (j < 0)
            break;
    }
    FillBackground(column, lo, row + 1, lo, hi);
}

#if defined(__SSE2__)
// 16 columns of 16 bytes become 16 rows: four perfect shuffles of the 256 bytes move byte
// (column i, row k) to row k, column i.
inline void Transpose16(const uint8_t* from, size_t stride, uint8_t* to, intptr_t pitch)
{
    __m128i a[16], b[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; i++)
        a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * stride));
#pragma GCC unroll 4
    for (int round = 0; round < 4; round++) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; i++) {
            b[2 * i] = _mm_unpacklo_epi8(a[i], a[i + 8]);
            b[2 * i + 1] = _mm_unpackhi_epi8(a[i], a[i + 8]);
        }
#pragma GCC unroll 16
        for (int i = 0; i < 16; i++)
            a[i] = b[i];
    }
#pragma GCC unroll 16
    for (int k = 0; k < 16; k++)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k * pitch), a[k]);
}
#endif

// Rows lo..hi-1 of the strip's first `width` columns become those rows of the view's columns
// x0..x0+width-1. A block of 16 rows is done across the whole strip before the next, so each
// line of the view is written whole while it is in the cache.
void StripToView(int32_t x0, int32_t width, int32_t lo, int32_t hi)
{
    const intptr_t pitch = viewPitch;
    const size_t stride = static_cast<size_t>(walls.stride);
    const uint8_t* src = walls.bytes.data();
    int32_t y0 = lo;
#if defined(__SSE2__)
    if (width >= 16) {
        // A strip whose width is no multiple of 16 gets its last 16 columns once more.
        for (; y0 + 16 <= hi; y0 += 16) {
            for (int32_t i0 = 0; i0 + 16 <= width; i0 += 16)
                Transpose16(src + i0 * stride + y0, stride, viewPixels + y0 * pitch + x0 + i0,
                            pitch);
            if (width % 16 != 0)
                Transpose16(src + (width - 16) * stride + y0, stride,
                            viewPixels + y0 * pitch + x0 + width - 16, pitch);
        }
    }
#endif
    for (int32_t y = y0; y < hi; y++)
        for (int32_t i = 0; i < width; i++)
            viewPixels[y * pitch + x0 + i] = src[i * stride + y];
}

// The posts of one texel column of a sprite page drawn into `count` strip columns from
// `slot` on: into the first texel by texel, then copied to the others post by post (a post
// is opaque throughout).
void SpritePostsToStrip(const uint8_t* page, const uint8_t* postList, int32_t slot,
                        int32_t count, int32_t top, int32_t step)
{
    const int32_t scale = step / SPRITESCALEFACTOR;
    const uint8_t* rows = scale < kRowWiseHeight ? SpriteRows(scale) : nullptr;
    uint8_t* first = StripColumn(slot);
    const int32_t bottom = viewPixHeight;
    for (const uint8_t* post = postList;; post += 6) {
        const int32_t end = LE_Read16(post) >> 1;
        if (end == 0)
            return;
        const int16_t base = static_cast<int16_t>(LE_Read16(post + 2));
        const int32_t start = LE_Read16(post + 4) >> 1;
        const int32_t postTop = std::max(((start * step) >> 6) + top, 0);
        const int32_t postEnd = std::min(((end * step) >> 6) + top, bottom);
        if (postTop >= postEnd)
            continue;
        if (rows) {
            // Row by row through the table of the texel rows of this scale, from a copy of
            // the post's texels (the lookup reads all 64).
            uint8_t texels[64] = {};
            std::memcpy(texels + start, page + base + start, static_cast<size_t>(end - start));
            lookUpTexels(texels, rows + (postTop - top), first + postTop, postEnd - postTop);
            for (int32_t k = 1; k < count; k++)
                CopyColumn(StripColumn(slot + k) + postTop, first + postTop, postEnd - postTop);
            continue;
        }
        int32_t t = start * step;
        for (int32_t j = start; j < end; j++, t += step) {
            const int32_t r0 = std::max((t >> 6) + top, 0);
            const int32_t r1 = std::min(((t + step) >> 6) + top, postEnd);
            const uint8_t colour = page[base + j];
            // Eight bytes from the texel's first row on where the post goes on that far: the
            // rows past the texel's own are the next texels', written after it.
            if (r1 - r0 <= 8 && r0 + 8 <= postEnd) {
                const uint64_t v = 0x0101010101010101ull * colour;
                std::memcpy(first + r0, &v, 8);
            } else if (r1 > r0) {
                FillColumn(first + r0, colour, r1 - r0);
            }
            if (r1 >= postEnd)
                break;
        }
        for (int32_t k = 1; k < count; k++)
            CopyColumn(StripColumn(slot + k) + postTop, first + postTop, postEnd - postTop);
    }
}

// The part of a sprite in the view columns x0..x1-1 (one strip), over what the strip holds.
// Each run of columns not hidden by a nearer wall gets its texel column at once.
void DrawSpriteInStrip(const SpriteDraw& d, int32_t x0, int32_t x1)
{
    const uint8_t* page = d.page;
    const int32_t firstColumn = LE_Read16(page);
    const int32_t lastColumn = LE_Read16(page + 2);
    int32_t c = firstColumn * d.step;
    int32_t r = (c >> 6) + d.left;
    for (int32_t i = firstColumn; i <= lastColumn; i++) {
        int32_t l = r;
        if (l >= x1)
            return;
        c += d.step;
        r = (c >> 6) + d.left;
        if (l == r || r <= x0)
            continue;
        l = std::max(l, x0);
        const int32_t e1 = std::min(r, x1);
        const uint8_t* postList = page + LE_Read16(page + 4 + 2 * (i - firstColumn));
        for (int32_t x = l; x < e1;) {
            if (d.clipped && columnWallHeight[x] > d.clipHeight) {
                x++;
                continue;
            }
            int32_t e = x + 1;
            while (e < e1 && (!d.clipped || columnWallHeight[e] <= d.clipHeight))
                e++;
            SpritePostsToStrip(page, postList, x - x0, e - x, d.top, d.step);
            x = e;
        }
    }
}

// The view's columns x0..x0+width-1 (one strip) from what the cast recorded for them, with
// the parts of the frame's sprites that fall in them.
void DrawWallStrip(int32_t x0, int32_t width)
{
    const int32_t height = viewPixHeight;
    const int32_t half = height / 2;
    int32_t tallest = 0;
    for (int32_t x = x0; x < x0 + width; x++)
        tallest = std::max(tallest, walls.heights[x]);
    for (const SpriteDraw& d : walls.sprites)
        if (d.xBegin < x0 + width && d.xEnd > x0)
            tallest = std::max(tallest, d.scale);
    // The band of rows some wall or sprite of the strip reaches, grown to whole 16-row blocks.
    int32_t lo = std::max(half - tallest, 0);
    int32_t hi = std::min(half + tallest, height);
    if (hi <= lo)
        hi = lo = half;
    const int32_t blocks = (hi - lo + 15) / 16 * 16;
    hi = std::min(lo + blocks, height);
    lo = std::max(hi - blocks, 0);

    uint8_t* view = viewPixels + x0;
    auto fillRows = [&](int32_t from, int32_t to) {
        for (int32_t y = from; y < to; y++) {
            uint8_t* row = view + y * viewPitch;
            const uint8_t colour = y < half ? walls.ceiling : FLOORCOLOUR;
            FillColumn(row, colour, width);  // a few stores, not a call
        }
    };
    fillRows(0, lo);
    fillRows(hi, height);
    if (lo == hi)
        return;

    for (int32_t i = 0; i < width; i++) {
        const int32_t x = x0 + i;
        uint8_t* column = StripColumn(i);
        const uint8_t* texels = walls.texels[x];
        // A column that repeats the one before (most of them on wide screens) is copied.
        if (i > 0 && texels == walls.texels[x - 1] && walls.heights[x] == walls.heights[x - 1])
            CopyColumn(column + lo, StripColumn(i - 1) + lo, hi - lo);
        else if (texels)
            DrawWallColumn(texels, walls.heights[x], column, lo, hi);
        else
            FillBackground(column, lo, hi, lo, hi);
    }
    for (const SpriteDraw& d : walls.sprites)
        if (d.xBegin < x0 + width && d.xEnd > x0)
            DrawSpriteInStrip(d, x0, x0 + width);
    StripToView(x0, width, lo, hi);
}

// The wall pass: the state of one ray and of the pending slice, local to one frame's cast.
struct WallPass {
    int32_t rayColumn = 0;
    int16_t rayStepX = 0, rayStepY = 0;
    int32_t rayCrossY = 0, rayCrossX = 0;
    int16_t rayTileX = 0, rayTileY = 0;
    uint16_t rayHitCode = 0;
    int32_t pushTexShift = 0;
    int32_t slopeX = 0, slopeY = 0;

    int32_t eyeToWest = 0, eyeToEast = 0, eyeToNorth = 0, eyeToSouth = 0;

    int32_t sliceKind = SLICE_NONE;  // -1 none yet, 0 horizontal face, 1 vertical face, 2 door
    int32_t sliceLine = 0;
    uint16_t sliceCode = 0;
    int32_t sliceTexOffset = 0;
    const uint8_t* sliceTexels = nullptr;
    int32_t sliceColumn = 0;

    int32_t WallHeightAt() const
    {
        int32_t z = FixedMul(rayCrossX - eyeX, eyeCos) - FixedMul(rayCrossY - eyeY, eyeSin);
        if (z < MINDIST)
            z = MINDIST;
        return heightDividend / (z >> 8);
    }

    // The pending column is complete: what it shows is recorded for the strips.
    void DrawWallSlice()
    {
        walls.texels[sliceColumn] = sliceTexels;
        walls.heights[sliceColumn] = columnWallHeight[sliceColumn] >> 3;
    }

    // Common end of every hit: continue the pending slice or start a new one.
    void UpdateSlice(int32_t kind, int32_t line, int32_t tex, int page)
    {
        const int32_t x = rayColumn;
        bool continues;
        if (kind == SLICE_DOOR)
            continues = sliceKind == SLICE_DOOR && sliceCode == rayHitCode;
        else
            continues = sliceKind == kind && sliceLine == line && sliceCode == rayHitCode &&
                        !(sliceCode & DOORSIDEBIT);

        if (continues && (x & 3) != 0 && tex == sliceTexOffset) {
            DrawWallSlice();
            sliceColumn = x;
            columnWallHeight[x] = columnWallHeight[x - 1];
        } else if (continues) {
            DrawWallSlice();
            columnWallHeight[x] = WallHeightAt();
            sliceTexels += tex - sliceTexOffset;
            sliceColumn = x;
            sliceTexOffset = tex;
        } else {
            if (sliceKind != SLICE_NONE)
                DrawWallSlice();
            sliceKind = kind;
            if (kind != SLICE_DOOR)
                sliceLine = line;
            sliceCode = rayHitCode;
            sliceTexOffset = tex;
            columnWallHeight[x] = WallHeightAt();
            sliceColumn = x;
            sliceTexels = WallPageTexels(page) + tex;
        }
    }

    void OnVertWallHit()
    {
        int32_t tex = ((rayCrossY + pushTexShift) >> TEXTUREFROMFIXEDSHIFT) & TEXTUREMASK;
        if (rayStepX == -1) {
            tex = TEXTUREMASK - tex;
            rayCrossX += TILEGLOBAL;
        }
        int page;
        if (rayHitCode & DOORSIDEBIT) {
            rayTileY = static_cast<int16_t>(rayCrossY >> 16);
            if (tilegrid[rayTileX - rayStepX][rayTileY] & DOORTILEBIT)
                page = firstSpritePage + kFrameVertPage;
            else
                page = vertWallPage[rayHitCode & ~DOORSIDEBIT];
        } else {
            page = vertWallPage[rayHitCode];
        }
        UpdateSlice(SLICE_VERT, rayTileX, tex, page);
    }

    void OnHorizWallHit()
    {
        int32_t tex = ((rayCrossX + pushTexShift) >> TEXTUREFROMFIXEDSHIFT) & TEXTUREMASK;
        if (rayStepY == -1)
            rayCrossY += TILEGLOBAL;
        else
            tex = TEXTUREMASK - tex;
        int page;
        if (rayHitCode & DOORSIDEBIT) {
            rayTileX = static_cast<int16_t>(rayCrossX >> 16);
            if (tilegrid[rayTileX][rayTileY - rayStepY] & DOORTILEBIT)
                page = firstSpritePage + kFrameHorizPage;
            else
                page = horizWallPage[rayHitCode & ~DOORSIDEBIT];
        } else {
            page = horizWallPage[rayHitCode];
        }
        UpdateSlice(SLICE_HORIZ, rayTileY, tex, page);
    }

    void OnVertDoorHit()
    {
        const int door = rayHitCode & 0x7F;
        const int32_t tex = ((rayCrossY - doorposition[door]) >> TEXTUREFROMFIXEDSHIFT) & TEXTUREMASK;
        UpdateSlice(SLICE_DOOR, 0, tex, firstSpritePage + kDoorPage[doorobjlist[door].lock][1]);
    }

    void OnHorizDoorHit()
    {
        const int door = rayHitCode & 0x7F;
        const int32_t tex = ((rayCrossX - doorposition[door]) >> TEXTUREFROMFIXEDSHIFT) & TEXTUREMASK;
        UpdateSlice(SLICE_DOOR, 0, tex, firstSpritePage + kDoorPage[doorobjlist[door].lock][0]);
    }

    // The moving push-wall met at a vertical grid line. Returns true on a hit.
    bool PushWallAtVertLine()
    {
        const int32_t P = pwallpos;
        const bool inLeaving = rayTileX == pwallx && (rayCrossY >> 16) == pwally;
        if (pwalldir == di_east || pwalldir == di_west) {
            const int32_t l = pwalldir == di_east ? P : 64 - P;
            const int32_t m = 64 - l;
            const bool nearSide = (pwalldir == di_east) == inLeaving;
            const int32_t y = rayCrossY + SlopePart(slopeY, nearSide ? l : m);
            if ((y >> 16) != (rayCrossY >> 16))
                return false;
            rayCrossX = (rayTileX << 16) + (nearSide ? 0x10000 : 0) - (m << 10);
            rayCrossY = y;
            rayHitCode = pwalltile;
            OnVertWallHit();
            return true;
        }
        const bool south = pwalldir == di_south;
        const int32_t t = (south ? P : 64 - P) << 10;
        const int32_t f = rayCrossY & 0xFFFF;
        const bool shortOfEdge = south ? f < t : f > t;
        if (shortOfEdge == inLeaving) {
            const int32_t ahead = f + slopeY;
            if (inLeaving) {
                // The empty part behind the block: its back face, if the ray gets there.
                if (south ? ahead < t : ahead > t)
                    return false;
                rayCrossY = (rayCrossY & static_cast<int32_t>(0xFFFF0000)) + t - (south ? 0 : 0x10000);
                rayCrossX -= SlopePart(slopeX, 64 - P);
            } else {
                // The empty part in front of the block: its front face.
                if (south ? ahead > t : ahead < t)
                    return false;
                rayCrossY = (rayCrossY & static_cast<int32_t>(0xFFFF0000)) +
                            (south ? -((64 - P) << 10) : ((64 - P) << 10));
                rayCrossX -= SlopePart(slopeX, P);
            }
            rayHitCode = pwalltile;
            OnHorizWallHit();
            return true;
        }
        // The covered part: the block's side face, its texture moving with the block.
        pushTexShift = -t;
        rayCrossX = rayTileX << 16;
        rayHitCode = pwalltile;
        OnVertWallHit();
        return true;
    }

    // The moving push-wall met at a horizontal grid line: the mirror image.
    bool PushWallAtHorizLine()
    {
        const int32_t P = pwallpos;
        const bool inLeaving = (rayCrossX >> 16) == pwallx && rayTileY == pwally;
        if (pwalldir == di_south || pwalldir == di_north) {
            const int32_t l = pwalldir == di_south ? P : 64 - P;
            const int32_t m = 64 - l;
            const bool nearSide = (pwalldir == di_south) == inLeaving;
            const int32_t x = rayCrossX + SlopePart(slopeX, nearSide ? l : m);
            if ((x >> 16) != (rayCrossX >> 16))
                return false;
            rayCrossY = (rayTileY << 16) + (nearSide ? 0x10000 : 0) - (m << 10);
            rayCrossX = x;
            rayHitCode = pwalltile;
            OnHorizWallHit();
            return true;
        }
        const bool east = pwalldir == di_east;
        const int32_t t = (east ? P : 64 - P) << 10;
        const int32_t f = rayCrossX & 0xFFFF;
        const bool shortOfEdge = east ? f < t : f > t;
        if (shortOfEdge == inLeaving) {
            const int32_t ahead = f + slopeX;
            if (inLeaving) {
                if (east ? ahead < t : ahead > t)
                    return false;
                rayCrossX = (rayCrossX & static_cast<int32_t>(0xFFFF0000)) + t - (east ? 0 : 0x10000);
                rayCrossY -= SlopePart(slopeY, 64 - P);
            } else {
                if (east ? ahead > t : ahead < t)
                    return false;
                rayCrossX = (rayCrossX & static_cast<int32_t>(0xFFFF0000)) +
                            (east ? -((64 - P) << 10) : ((64 - P) << 10));
                rayCrossY -= SlopePart(slopeY, P);
            }
            rayHitCode = pwalltile;
            OnVertWallHit();
            return true;
        }
        pushTexShift = -t;
        rayCrossY = rayTileY << 16;
        rayHitCode = pwalltile;
        OnHorizWallHit();
        return true;
    }

    // The eye stands in a tile of the moving push-wall: a ray looking the way the block moves
    // meets its trailing face inside the eye's own tile. Returns true when it did.
    bool HitPushWallAroundEye()
    {
        const int32_t P = pwallpos;
        if ((pwalldir == di_east && rayStepX == 1) || (pwalldir == di_west && rayStepX == -1)) {
            const int32_t y = rayCrossY - SlopePart(slopeY, 64 - P);
            if ((y >> 16) != eyeTileY)
                return false;
            rayCrossX = pwalldir == di_east ? (eyeTileX << 16) + (P << 10)
                                            : (eyeTileX << 16) + ((64 - P) << 10) - 0x10000;
            rayCrossY = y;
            rayHitCode = pwalltile;
            OnVertWallHit();
            return true;
        }
        if ((pwalldir == di_south && rayStepY == 1) || (pwalldir == di_north && rayStepY == -1)) {
            const int32_t x = rayCrossX - SlopePart(slopeX, 64 - P);
            if ((x >> 16) != eyeTileX)
                return false;
            rayCrossX = x;
            rayCrossY = pwalldir == di_south ? (eyeTileY << 16) + (P << 10)
                                             : (eyeTileY << 16) + ((64 - P) << 10) - 0x10000;
            rayHitCode = pwalltile;
            OnHorizWallHit();
            return true;
        }
        return false;
    }

    void CastRays()
    {
        // In a map without a closed border the eye can stand outside the grid; it is then in no
        // push-wall tile (and every ray ends at the map's edge).
        const bool eyeOnMap = static_cast<uint16_t>(eyeTileX) < MAPSIZE &&
                              static_cast<uint16_t>(eyeTileY) < MAPSIZE;
        const bool eyeInPushWall = eyeOnMap && tilegrid[eyeTileX][eyeTileY] == DOORSIDEBIT;

        for (rayColumn = 0; rayColumn < viewPixWidth; rayColumn++) {
            int32_t a = eyeFine + columnFineOffset[rayColumn];
            if (a < 0)
                a += FINEANGLES;
            if (a >= FINEANGLES)
                a -= FINEANGLES;

            int32_t xdist, ydist;
            if (a < ANG90) {
                rayStepX = 1;
                rayStepY = -1;
                slopeX = tanByFine[ANG90 - 1 - a];
                slopeY = -tanByFine[a];
                xdist = eyeToEast;
                ydist = eyeToNorth;
            } else if (a < ANG180) {
                rayStepX = -1;
                rayStepY = -1;
                slopeX = -tanByFine[a - ANG90];
                slopeY = -tanByFine[ANG180 - 1 - a];
                xdist = eyeToWest;
                ydist = eyeToNorth;
            } else if (a < ANG270) {
                rayStepX = -1;
                rayStepY = 1;
                slopeX = -tanByFine[ANG270 - 1 - a];
                slopeY = tanByFine[a - ANG180];
                xdist = eyeToWest;
                ydist = eyeToSouth;
            } else {
                rayStepX = 1;
                rayStepY = 1;
                slopeX = tanByFine[a - ANG270];
                slopeY = tanByFine[ANG360 - 1 - a];
                xdist = eyeToEast;
                ydist = eyeToSouth;
            }

            rayCrossY = FixedMul(slopeY, xdist) + eyeY;
            rayTileX = static_cast<int16_t>(eyeTileX + rayStepX);
            rayCrossX = FixedMul(slopeX, ydist) + eyeX;
            rayTileY = static_cast<int16_t>(eyeTileY + rayStepY);
            pushTexShift = 0;

            if (eyeInPushWall && HitPushWallAroundEye())
                continue;
            Step();
        }
    }

    // One ray from its first crossings on, until it ends on a hit. The ray's state is kept
    // in locals while it steps: the marks stored into spotseen would otherwise make the
    // compiler read every member back after each of them. The members are set from them
    // before a hit is looked at.
    void Step()
    {
        const int16_t stepX = rayStepX, stepY = rayStepY;
        const int32_t sx = slopeX, sy = slopeY;
        int32_t crossX = rayCrossX, crossY = rayCrossY;
        int16_t tileX = rayTileX, tileY = rayTileY;
        uint8_t* const tiles = &tilegrid[0][0];
        uint8_t* const seen = &spotseen[0][0];
        // The cells at the next crossings; the crossing's integer part is taken unsigned, and
        // an off-map crossing is caught before its cell is read.
        auto cellV = [&] {
            return static_cast<uint16_t>(tileX * 64 + (static_cast<uint32_t>(crossY) >> 16));
        };
        auto cellH = [&] {
            return static_cast<uint16_t>((static_cast<uint32_t>(crossX) >> 16) * 64 + tileY);
        };
        auto publish = [&] {
            rayCrossX = crossX;
            rayCrossY = crossY;
            rayTileX = tileX;
            rayTileY = tileY;
        };

        for (;;) {
        vertCheck:
            // Is the next horizontal line met first?
            if ((stepY == -1 && (crossY >> 16) <= tileY) || (stepY == 1 && (crossY >> 16) >= tileY))
                goto horizEntry;
        vertEntry:
            if (static_cast<uint32_t>(crossY) > 0x3FFFFF || static_cast<uint16_t>(tileX) >= MAPSIZE) {
                // Left the map: end the ray on the map's edge.
                publish();
                if (rayTileX < 0)
                    rayCrossX = 0;
                else if (rayTileX >= MAPSIZE)
                    rayCrossX = MAPSIZE << 16;
                rayCrossY = std::clamp(rayCrossY, 0, MAPSIZE << 16);
                rayHitCode = 0;
                OnHorizWallHit();
                return;
            }
            {
                const uint16_t cell = cellV();
                const uint8_t c = tiles[cell];
                if (c != 0) {
                    if (c & DOORTILEBIT) {
                        const int32_t y2 = crossY + (sy >> 1);
                        if ((y2 >> 16) == (crossY >> 16) && (y2 & 0xFFFF) >= doorposition[c & 0x7F]) {
                            publish();
                            rayCrossY = y2;
                            rayCrossX = (tileX << 16) + 0x8000;
                            rayHitCode = c;
                            OnVertDoorHit();
                            return;
                        }
                    } else if (c == DOORSIDEBIT) {
                        publish();
                        if (PushWallAtVertLine())
                            return;
                    } else {
                        publish();
                        rayCrossX = tileX << 16;
                        rayHitCode = c;
                        OnVertWallHit();
                        return;
                    }
                }
                seen[cell] = 1;
            }
            tileX = static_cast<int16_t>(tileX + stepX);
            crossY += sy;
            goto vertCheck;

        horizCheck:
            // Is the next vertical line met first?
            if ((stepX == -1 && (crossX >> 16) <= tileX) || (stepX == 1 && (crossX >> 16) >= tileX))
                goto vertEntry;
        horizEntry:
            if (static_cast<uint32_t>(crossX) > 0x3FFFFF || static_cast<uint16_t>(tileY) >= MAPSIZE) {
                publish();
                if (rayTileY < 0)
                    rayCrossY = 0;
                else if (rayTileY >= MAPSIZE)
                    rayCrossY = MAPSIZE << 16;
                rayCrossX = std::clamp(rayCrossX, 0, MAPSIZE << 16);
                rayHitCode = 0;
                OnVertWallHit();
                return;
            }
            {
                const uint16_t cell = cellH();
                const uint8_t c = tiles[cell];
                if (c != 0) {
                    if (c & DOORTILEBIT) {
                        const int32_t x2 = crossX + (sx >> 1);
                        if ((x2 >> 16) == (crossX >> 16) && (x2 & 0xFFFF) >= doorposition[c & 0x7F]) {
                            publish();
                            rayCrossX = x2;
                            rayCrossY = (tileY << 16) + 0x8000;
                            rayHitCode = c;
                            OnHorizDoorHit();
                            return;
                        }
                    } else if (c == DOORSIDEBIT) {
                        publish();
                        if (PushWallAtHorizLine())
                            return;
                    } else {
                        publish();
                        rayCrossY = tileY << 16;
                        rayHitCode = c;
                        OnHorizWallHit();
                        return;
                    }
                }
                seen[cell] = 1;
            }
            tileY = static_cast<int16_t>(tileY + stepY);
            crossX += sx;
            goto horizCheck;
        }
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Walls

void BuildWallPageTables()
{
    horizWallPage[0] = 0;
    vertWallPage[0] = 0;
    for (int i = 1; i < MAXWALLTILES; i++) {
        horizWallPage[i] = static_cast<uint16_t>(2 * i - 2);
        vertWallPage[i] = static_cast<uint16_t>(2 * i - 1);
    }
}

namespace {

// The cast: what every view column shows, into the strips' records and columnWallHeight, and
// the tiles the rays pass into spotseen.
void CastWalls()
{
    walls.stride = viewPixHeight;
    walls.bytes.resize(static_cast<size_t>(kStrip) * viewPixHeight);
    walls.ceiling = CeilingColour();
    walls.texels.assign(static_cast<size_t>(viewPixWidth), nullptr);
    walls.heights.assign(static_cast<size_t>(viewPixWidth), 0);
    WallPass pass;
    pass.eyeToWest = eyeX & 0xFFFF;
    pass.eyeToEast = 0x10000 - pass.eyeToWest;
    pass.eyeToNorth = eyeY & 0xFFFF;
    pass.eyeToSouth = 0x10000 - pass.eyeToNorth;
    pass.CastRays();
    if (pass.sliceKind != SLICE_NONE)
        pass.DrawWallSlice();
}

// The view from the cast's records and the sprites in walls.sprites, strip by strip.
void DrawStrips()
{
    // Strips start on cache lines of the view (the first one may be narrower), so no line is
    // shared by two strips and written twice.
    const int32_t misaligned = static_cast<int32_t>(reinterpret_cast<uintptr_t>(viewPixels) % kStrip);
    int32_t x0 = 0;
    if (misaligned != 0) {
        x0 = std::min(kStrip - misaligned, viewPixWidth);
        DrawWallStrip(0, x0);
    }
    for (; x0 < viewPixWidth; x0 += kStrip)
        DrawWallStrip(x0, std::min(kStrip, viewPixWidth - x0));
}

}  // namespace

void DrawWalls()
{
    CastWalls();
    walls.sprites.clear();
    DrawStrips();
}

// ---------------------------------------------------------------------------------------
// Sprites

namespace {

// Draws the posts of one texel column of a sprite page into the `width` screen columns from
// x on, row by row.
void DrawSpriteColumns(const uint8_t* page, const uint8_t* postList, int32_t x, int32_t width,
                       int32_t top, int32_t step)
{
    uint8_t* column = viewPixels + x;
    const intptr_t pitch = viewPitch;
    const int32_t bottom = viewPixHeight;
    for (const uint8_t* post = postList;; post += 6) {
        const int32_t end = LE_Read16(post) >> 1;
        if (end == 0)
            return;
        const int16_t base = static_cast<int16_t>(LE_Read16(post + 2));
        const int32_t start = LE_Read16(post + 4) >> 1;
        int32_t t = start * step;
        for (int32_t j = start; j < end; j++, t += step) {
            int32_t r0 = (t >> 6) + top;
            int32_t r1 = ((t + step) >> 6) + top;
            const bool cut = r1 >= bottom;
            if (cut)
                r1 = bottom;
            if (r0 < 0)
                r0 = 0;
            const uint8_t colour = page[base + j];
            uint8_t* p = column + r0 * pitch;
            if (width == 1) {
                for (; r0 < r1; r0++, p += pitch)
                    *p = colour;
            } else {
                for (; r0 < r1; r0++, p += pitch)
                    FillSpan(p, colour, width);
            }
            if (cut)
                break;
        }
    }
}

// Sprite `sprite` at `scale` (half its drawn height) centred on view column centrex, ready to
// draw; false when its page is empty. A page the renderer cannot draw safely ends the program.
bool PrepareSprite(int centrex, int sprite, uint32_t scale, int clipHeight, bool clipped,
                   SpriteDraw& d)
{
    const int pageNumber = firstSpritePage + sprite;
    const auto* page = static_cast<const uint8_t*>(PM_GetPage(pageNumber));
    const int size = PM_GetPageSize(pageNumber);
    if (size < 4)
        return false;  // an empty page: a sprite with nothing to draw
    if (!PM_SpritePageIsSound(pageNumber))
        ExitProgram("vswap.%s: sprite %i (page %i) is malformed", extension, sprite, pageNumber);
    d.page = page;
    d.step = static_cast<int32_t>(scale) * SPRITESCALEFACTOR;
    d.left = centrex - static_cast<int32_t>(scale);
    d.top = viewPixHeight / 2 - static_cast<int32_t>(scale);
    d.scale = static_cast<int32_t>(scale);
    d.clipHeight = clipHeight;
    d.clipped = clipped;
    const int32_t firstColumn = LE_Read16(page);
    const int32_t lastColumn = LE_Read16(page + 2);
    d.xBegin = std::max(((firstColumn * d.step) >> 6) + d.left, 0);
    d.xEnd = std::min((((lastColumn + 1) * d.step) >> 6) + d.left, viewPixWidth);
    return true;
}

// A prepared sprite drawn straight into the view.
void DrawSpriteInView(const SpriteDraw& d)
{
    const uint8_t* page = d.page;
    const int32_t step = d.step;
    const int32_t firstColumn = LE_Read16(page);
    const int32_t lastColumn = LE_Read16(page + 2);

    int32_t c = firstColumn * step;
    int32_t r = (c >> 6) + d.left;
    for (int32_t i = firstColumn; i <= lastColumn; i++) {
        int32_t l = r;
        if (l >= viewPixWidth)
            return;
        c += step;
        r = (c >> 6) + d.left;
        if (l == r || r <= 0)
            continue;
        if (l < 0)
            l = 0;
        bool lastOne = false;
        if (r > viewPixWidth) {
            r = viewPixWidth;
            lastOne = true;
        }
        const uint8_t* postList = page + LE_Read16(page + 4 + 2 * (i - firstColumn));
        // Each run of columns not hidden by a nearer wall gets the texel column at once.
        for (int32_t x = l; x < r;) {
            if (d.clipped && columnWallHeight[x] > d.clipHeight) {
                x++;
                continue;
            }
            int32_t e = x + 1;
            while (e < r && (!d.clipped || columnWallHeight[e] <= d.clipHeight))
                e++;
            DrawSpriteColumns(page, postList, x, e - x, d.top, step);
            x = e;
        }
        if (lastOne)
            return;
    }
}

void DrawSprite(int centrex, int sprite, uint32_t scale, int clipHeight, bool clipped)
{
    SpriteDraw d;
    if (PrepareSprite(centrex, sprite, scale, clipHeight, clipped, d))
        DrawSpriteInView(d);
}

// Position of a point relative to the eye: depth along the view, side to its right.
struct ViewPoint {
    int32_t depth, side;
};

ViewPoint ToView(int32_t x, int32_t y, int32_t nearer)
{
    const int32_t gx = x - eyeX;
    const int32_t gy = y - eyeY;
    return {FixedMul(gx, eyeCos) - FixedMul(gy, eyeSin) - nearer,
            FixedMul(gy, eyeCos) + FixedMul(gx, eyeSin)};
}

int16_t ScreenColumnOf(const ViewPoint& v)
{
    return static_cast<int16_t>(viewMidX + static_cast<int64_t>(v.side) * projScale / v.depth);
}

// An actor may be visible when its own tile was passed by a ray, or an open neighbour was.
bool ActorTileSeen(const objstruct* ob)
{
    const int tx = ob->tilex, ty = ob->tiley;
    if (spotseen[tx][ty])
        return true;
    for (int x = tx - 1; x <= tx + 1; x++)
        for (int y = ty - 1; y <= ty + 1; y++)
            if (x >= 0 && x < MAPSIZE && y >= 0 && y < MAPSIZE && spotseen[x][y] &&
                tilegrid[x][y] == 0)
                return true;
    return false;
}

}  // namespace

void ProjectActor(objstruct* ob)
{
    const ViewPoint v = ToView(ob->posx, ob->posy, 0x4000);
    ob->relx = v.depth;
    ob->rely = v.side;
    if (v.depth < MINDIST) {
        ob->projheight = 0;
        return;
    }
    ob->projx = ScreenColumnOf(v);
    ob->projheight = static_cast<uint16_t>(heightDividend / (v.depth >> 8));
}

bool ProjectStatic(int tilex, int tiley, int16_t* screenx, int16_t* scaledheight)
{
    const ViewPoint v = ToView((tilex << 16) + 0x8000, (tiley << 16) + 0x8000, 0x2000);
    if (v.depth < MINDIST) {
        *scaledheight = 0;
    } else {
        *screenx = ScreenColumnOf(v);
        *scaledheight = static_cast<int16_t>(heightDividend / (v.depth >> 8));
    }
    return v.depth < 0x10000 && v.side > -0x8000 && v.side < 0x8000;
}

int ViewRotationFrame(const objstruct* ob)
{
    const int32_t v = playeractor->facing + (viewMidX - ob->projx) / 8;
    int32_t a;
    if (ob->kind == rocketobj || ob->kind == volleyrocketobj)
        a = v - 180 - ob->facing;
    else
        a = v - 180 - headingDegrees[ob->heading];
    a += 22;
    while (a < 0)
        a += ANGLES;
    while (a >= ANGLES)
        a -= ANGLES;
    if (ob->curstate->rotate == 2)
        return 0;
    return a / 45;
}

void DrawScaledSprite(int centrex, int sprite, int height)
{
    const uint32_t scale = static_cast<uint32_t>(height) >> 3;
    if (scale == 0)
        return;
    DrawSprite(centrex, sprite, scale, height, true);
}

void DrawSpriteUnclipped(int centrex, int sprite, int pixelheight)
{
    DrawSprite(centrex, sprite, static_cast<uint32_t>(pixelheight) >> 1, 0, false);
}

namespace {

// The sprites of the frame: each visible static and actor is recorded in visibleSprites (a
// bonus within reach is picked up, an actor seen is woken and flagged), then prepared into
// `draws` farthest first.
void CollectSprites(std::vector<SpriteDraw>& draws)
{
    draws.clear();
    visobj_t* vis = visibleSprites;
    visobj_t* const lastRecord = &visibleSprites[MAX_VISIBLE_SPRITES - 1];

    for (statobj_t* stat = statobjlist; stat != laststatobj; stat++) {
        vis->sprite = stat->spritenum;
        if (vis->sprite == -1 || *stat->visspot == 0)
            continue;
        if (ProjectStatic(stat->tilex, stat->tiley, &vis->screenx, &vis->scaledheight) &&
            (stat->statflags & FL_BONUS)) {
            GetBonus(stat);
            if (stat->spritenum == -1)
                continue;
        }
        if (vis->scaledheight == 0)
            continue;
        if (vis < lastRecord)
            vis++;
    }

    for (objstruct* ob = playeractor->nextactor; ob; ob = ob->nextactor) {
        vis->sprite = ob->curstate->spritenum;
        if (vis->sprite == 0)
            continue;
        if (!ActorTileSeen(ob)) {
            ob->objflags &= ~FL_VISABLE;
            continue;
        }
        ob->activity = ac_yes;
        ProjectActor(ob);
        if (ob->projheight == 0)
            continue;
        vis->screenx = ob->projx;
        vis->scaledheight = static_cast<int16_t>(ob->projheight);
        if (vis->sprite == -1)
            vis->sprite = ob->aux1;
        if (ob->curstate->rotate)
            vis->sprite = static_cast<int16_t>(vis->sprite + ViewRotationFrame(ob));
        if (vis < lastRecord)
            vis++;
        ob->objflags |= FL_VISABLE;
    }

    // Farthest first, the earlier record first of two as far; records of height 32000 or
    // more are not drawn. Each drawn record is left at 32000.
    std::pair<int16_t, int16_t> order[MAX_VISIBLE_SPRITES];
    int count = 0;
    for (visobj_t* v = visibleSprites; v != vis; v++)
        if (v->scaledheight < 32000)
            order[count++] = {v->scaledheight, static_cast<int16_t>(v - visibleSprites)};
    std::sort(order, order + count);
    for (int i = 0; i < count; i++) {
        visobj_t* farthest = &visibleSprites[order[i].second];
        const uint32_t scale = static_cast<uint32_t>(farthest->scaledheight) >> 3;
        SpriteDraw d;
        if (scale != 0 && PrepareSprite(farthest->screenx, farthest->sprite, scale,
                                        farthest->scaledheight, true, d))
            draws.push_back(d);
        farthest->scaledheight = 32000;
    }
}

// The weapon and the demo marker, drawn over everything at the view's full height.
void CollectWeaponSprites(std::vector<SpriteDraw>& draws)
{
    const uint32_t scale = static_cast<uint32_t>(viewPixHeight + 1) >> 1;
    SpriteDraw d;
    if (progress.gun != -1 &&
        PrepareSprite(viewPixWidth / 2, weaponReadySprite[progress.gun] + progress.gunframe,
                      scale, 0, false, d))
        draws.push_back(d);
    if ((recordingdemo || playingdemo) &&
        PrepareSprite(viewPixWidth / 2, SPR_DEMO, scale, 0, false, d))
        draws.push_back(d);
}

}  // namespace

void DrawSprites()
{
    std::vector<SpriteDraw> draws;
    CollectSprites(draws);
    for (const SpriteDraw& d : draws)
        DrawSpriteInView(d);
}

void DrawWeaponSprite()
{
    std::vector<SpriteDraw> draws;
    CollectWeaponSprites(draws);
    for (const SpriteDraw& d : draws)
        DrawSpriteInView(d);
}

// ---------------------------------------------------------------------------------------
// The frame

void PaintFloorCeiling()
{
    const uint8_t ceiling = CeilingColour();
    const int32_t half = viewPixHeight / 2;
    for (int32_t row = 0; row < viewPixHeight; row++)
        std::memset(viewPixels + row * viewPitch, row < half ? ceiling : FLOORCOLOUR,
                    static_cast<size_t>(viewPixWidth));
}

void RenderFrame()
{
    std::memset(spotseen, 0, sizeof spotseen);
    spotseen[playeractor->tilex][playeractor->tiley] = 1;

    uint8_t* pixels = VL_LockSurface(screenBuffer);
    viewPixels = pixels + viewBufOffset;
    viewPitch = static_cast<int32_t>(bufferPitch);

    PlaceEye();
    // Every pixel of the view, floor and ceiling too, the sprites and the weapon over them:
    // each strip of the view is written once.
    CastWalls();
    CollectSprites(walls.sprites);
    CollectWeaponSprites(walls.sprites);
    DrawStrips();

    if (Keyboard[sc_Tab] && ViewFillsScreen() && progress.gun != -1)
        RedrawStatusInView();

    VL_UnlockSurface(screenBuffer);
    viewPixels = nullptr;

    if (fizzlenext) {
        FizzleFade(screenBuffer, displaySurface, 0, 0, screenWidth, screenHeight, 20, false);
        fizzlenext = false;
        lasttickcount = static_cast<int32_t>(GetTimeCount());
    } else {
        if (fpsVisible)
            DrawFrameCounter();
        VH_UpdateScreen();
    }

    if (fpsVisible) {
        fpsFrames++;
        fpsTics += frametics;
        if (fpsTics > 35) {
            fpsTics -= 35;
            fpsValue = fpsFrames * 2;
            fpsFrames = 0;
        }
    }
}

void MeasureFrameTics()
{
    if (lasttickcount > static_cast<int32_t>(GetTimeCount()))
        lasttickcount = static_cast<int32_t>(GetTimeCount());
    int32_t now;
    for (;;) {
        now = static_cast<int32_t>(GetTimeCount());
        frametics = now - lasttickcount;
        if (frametics != 0)
            break;
        PL_Delay(1);
    }
    lasttickcount = now;
    if (static_cast<uint32_t>(frametics) > static_cast<uint32_t>(MAXTICS))
        frametics = MAXTICS;
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
const PL_StartState startState(
    viewPixels, viewPitch, horizWallPage, vertWallPage, visibleSprites, lasttickcount,
    fpsVisible, fpsValue, fpsFrames, fpsTics);
}  // namespace

void ResetRenderer()
{
    startState.Restore();
    walls = WallStrips{};
}
