#include "ks_vh.h"

#include <cstring>
#include <initializer_list>

#include "ks_ca.h"
#include "ks_exit.h"
#include "ks_in.h"
#include "le_bytes.h"
#include "pl_clock.h"

SDL_Surface* latchpics[NUMLATCHPICS];

int32_t fontnumber = 0;
uint8_t fontcolor = 0, backcolor = 0;
int32_t px = 0, py = 0;

namespace {

// Font chunk layout: int16 glyph height, int16 offset of each character's glyph from the
// chunk start, then one width byte per character; glyphs are rows of width bytes.
constexpr int kFontLocations = 2;
constexpr int kFontWidths = 2 + 2 * 256;

const uint8_t* CurrentFont()
{
    // An absent font chunk is never loaded; drawing must not read through the null.
    const int chunk = GR_FONT0 + (fontnumber == 1 ? 1 : 0);
    if (!grsegs[chunk])
        ExitProgram("vgagraph.%s: font chunk %i is not loaded", graphext, chunk);
    return grsegs[chunk];
}

int FontHeight(const uint8_t* font)
{
    return LE_ReadS16(font);
}

int GlyphWidth(const uint8_t* font, uint8_t ch)
{
    return font[kFontWidths + ch];
}

const uint8_t* GlyphPixels(const uint8_t* font, uint8_t ch)
{
    const uint8_t* at = font + kFontLocations + 2 * ch;
    return font + LE_Read16(at);
}

const pictabletype& PicSize(int chunknum)
{
    if (chunknum < GR_MENU_BACKDROP || chunknum >= GR_MENU_BACKDROP + GR_PICTURES)
        ExitProgram("graphics chunk %i is not a picture", chunknum);
    return pictable[chunknum - GR_MENU_BACKDROP];
}

// The picture's chunk (checked against its size when loaded) and where it goes: a picture the
// data set made too big for its place ends the program naming it, not in a drawing assertion.
const uint8_t* PicToDraw(int chunknum, int scx, int scy)
{
    const pictabletype& size = PicSize(chunknum);
    if (!grsegs[chunknum])
        ExitProgram("vgagraph.%s: picture chunk %i is not loaded", graphext, chunknum);
    const int64_t s = scaleFactor;
    if (scx < 0 || scy < 0 || scx + size.width * s > screenWidth ||
        scy + size.height * s > screenHeight)
        ExitProgram("vgagraph.%s: picture chunk %i (%i x %i) does not fit the screen at (%i, %i)",
                    graphext, chunknum, size.width, size.height, int(scx / s), int(scy / s));
    return grsegs[chunknum];
}

SDL_Surface* NewLatchSurface(int width, int height, const char* failure)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_HWSURFACE, width, height, 8, 0, 0, 0, 0);
    if (!s)
        ExitProgram("%s", failure);
    SDL_SetColors(s, const_cast<SDL_Color*>(gamepal), 0, 256);
    return s;
}

// Chunks the latches are built from must exist; an absent one is a fault of the data set.
const uint8_t* CachedChunk(int chunk)
{
    CA_CacheGrChunk(chunk);
    if (!grsegs[chunk])
        ExitProgram("LoadLatchMem: graphics chunk %i is missing!", chunk);
    return grsegs[chunk];
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Pictures

void VWB_DrawPic(int x, int y, int chunknum)
{
    const int s = static_cast<int>(scaleFactor);
    const uint8_t* pic = PicToDraw(chunknum, (x & ~7) * s, y * s);
    const pictabletype& size = PicSize(chunknum);
    VL_MemToScreen(pic, size.width, size.height, x & ~7, y);
}

void VWB_DrawPicScaledCoord(int scx, int scy, int chunknum)
{
    const uint8_t* pic = PicToDraw(chunknum, scx, scy);
    const pictabletype& size = PicSize(chunknum);
    VL_MemToScreenScaledCoord(pic, size.width, size.height, scx, scy);
}

// ---------------------------------------------------------------------------------------
// Latches

namespace {

void FreeLatches()
{
    for (SDL_Surface*& latch : latchpics) {
        if (latch)
            SDL_FreeSurface(latch);
        latch = nullptr;
    }
}

}  // namespace

void VW_Shutdown()
{
    FreeLatches();
    fontnumber = 0;
    fontcolor = backcolor = 0;
    px = py = 0;
    VL_Shutdown();
}

void LoadLatchMem()
{
    // Loaded again by a restarted start-up: the old latches go first.
    FreeLatches();
    SDL_Surface* tiles = NewLatchSurface(64, 72, "Unable to create surface for tiles!");
    latchpics[0] = tiles;
    const uint8_t* tileData = CachedChunk(GR_TILES8);
    for (int t = 0; t < 72; t++)
        VL_MemToLatch(tileData + 64 * t, 8, 8, tiles, (t % 8) * 8, (t / 8) * 8);
    UNCACHEGRCHUNK(GR_TILES8);

    for (int n = GR_FIRST_LATCHPIC; n <= GR_LAST_LATCHPIC; n++) {
        const int width = PicSize(n).width, height = PicSize(n).height;
        SDL_Surface* pic = NewLatchSurface(width, height, "Unable to create surface for picture!");
        latchpics[2 + n - GR_FIRST_LATCHPIC] = pic;
        VL_MemToLatch(CachedChunk(n), width, height, pic, 0, 0);
        UNCACHEGRCHUNK(n);
    }
}

void LatchDrawChar(int x, int y, int tile)
{
    VL_LatchToScreen(latchpics[0], (tile % 8) * 8, (tile / 8) * 8, 8, 8, x, y);
}

namespace {

// The latch of a picture chunk, refused (naming the chunk) where it would not fit.
SDL_Surface* LatchToDraw(int chunknum, int scx, int scy)
{
    if (chunknum < GR_FIRST_LATCHPIC || chunknum > GR_LAST_LATCHPIC ||
        !latchpics[2 + chunknum - GR_FIRST_LATCHPIC])
        ExitProgram("LatchDrawPic: chunk %i has no latch", chunknum);
    SDL_Surface* latch = latchpics[2 + chunknum - GR_FIRST_LATCHPIC];
    const int64_t s = scaleFactor;
    if (scx < 0 || scy < 0 || scx + latch->w * s > screenWidth || scy + latch->h * s > screenHeight)
        ExitProgram("vgagraph.%s: picture chunk %i (%i x %i) does not fit the screen at (%i, %i)",
                    graphext, chunknum, latch->w, latch->h, int(scx / s), int(scy / s));
    return latch;
}

}  // namespace

void LatchDrawPic(int x, int y, int chunknum)
{
    const int s = static_cast<int>(scaleFactor);
    VL_LatchToScreen(LatchToDraw(chunknum, x * 8 * s, y * s), x * 8, y);
}

void LatchDrawPicScaledCoord(int scx, int scy, int chunknum)
{
    VL_LatchToScreenScaledCoord(LatchToDraw(chunknum, scx * 8, scy), scx * 8, scy);
}

// ---------------------------------------------------------------------------------------
// Proportional text

void VWB_DrawPropString(const char* string)
{
    const uint8_t* font = CurrentFont();
    const int height = FontHeight(font);
    const int s = static_cast<int>(scaleFactor);
    uint8_t* pixels = VL_LockSurface(curSurface);
    if (!pixels)
        return;
    const int surfaceW = curSurface->w, surfaceH = curSurface->h;

    int column = px * s;
    const int top = py * s;
    for (; *string; string++) {
        const uint8_t ch = static_cast<uint8_t>(*string);
        const int width = GlyphWidth(font, ch);
        const uint8_t* glyph = GlyphPixels(font, ch);
        for (int c = 0; c < width; c++, glyph++, column += s, px++) {
            for (int i = 0; i < height; i++) {
                if (!glyph[i * width])
                    continue;
                // Text running off the surface is cut there rather than written past it.
                for (int by = top + i * s; by < top + (i + 1) * s; by++) {
                    if (by < 0 || by >= surfaceH)
                        continue;
                    for (int bx = column; bx < column + s; bx++)
                        if (bx >= 0 && bx < surfaceW)
                            pixels[static_cast<size_t>(by) * curPitch + bx] = fontcolor;
                }
            }
        }
    }
    VL_UnlockSurface(curSurface);
}

void VW_MeasurePropString(const char* string, uint16_t* width, uint16_t* height)
{
    const uint8_t* font = CurrentFont();
    uint16_t w = 0;
    for (; *string; string++)
        w = static_cast<uint16_t>(w + GlyphWidth(font, static_cast<uint8_t>(*string)));
    *width = w;
    *height = static_cast<uint16_t>(FontHeight(font));
}

// ---------------------------------------------------------------------------------------
// Fizzle

namespace {

// Position generators: an n-bit shift register whose high bits are x and low bits y. Up to
// 1024 x 1024 it is the 20-bit one (taps 0x90000); wider or taller regions get more bits.
// Feedback is applied when the low bit is 0, so the register starts at 0 and visits every
// value but one fixed point before it returns to 0.
struct Generator {
    unsigned xbits, ybits;
    uint32_t taps;
};

int BitsFor(unsigned size)
{
    int bits = 10;
    while (bits < 16 && (1u << bits) < size)
        bits++;
    return bits;
}

// Maximal-length taps by register width (20 to 32 bits).
constexpr uint32_t Taps(std::initializer_list<int> positions)
{
    uint32_t mask = 0;
    for (int p : positions)
        mask |= 1u << (p - 1);
    return mask;
}

constexpr uint32_t kTaps[33] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    Taps({20, 17}),          // 0x90000
    Taps({21, 19}),
    Taps({22, 21}),
    Taps({23, 18}),
    Taps({24, 23, 22, 17}),
    Taps({25, 22}),
    Taps({26, 6, 2, 1}),
    Taps({27, 5, 2, 1}),
    Taps({28, 25}),
    Taps({29, 27}),
    Taps({30, 6, 4, 1}),
    Taps({31, 28}),
    Taps({32, 22, 2, 1}),
};
static_assert(kTaps[20] == 0x90000);

Generator GeneratorFor(unsigned width, unsigned height)
{
    Generator g;
    g.xbits = BitsFor(width);
    g.ybits = BitsFor(height);
    g.taps = kTaps[g.xbits + g.ybits];
    return g;
}

void CopyPixel(const uint8_t* src, unsigned srcPitch, uint8_t* dst, unsigned dstPitch, int x, int y)
{
    dst[static_cast<size_t>(y) * dstPitch + x] = src[static_cast<size_t>(y) * srcPitch + x];
}

}  // namespace

bool FizzleFade(SDL_Surface* source, SDL_Surface* dest, int x1, int y1, unsigned width,
                unsigned height, unsigned frames, bool abortable)
{
    // A region smaller than the frame count would copy nothing per frame and never end.
    unsigned pixperframe = width * height / (frames ? frames : 1);
    if (pixperframe == 0)
        pixperframe = 1;

    const Generator gen = GeneratorFor(width, height);
    const uint32_t ymask = (1u << gen.ybits) - 1;
    // The 20-bit register leaves out one position, as it always has; larger ones must not.
    const bool extended = gen.xbits + gen.ybits > 20;

    IN_StartAck();
    uint32_t frame = GetTimeCount();
    uint32_t r = 0;

    uint8_t* srcPixels = VL_LockSurface(source);
    if (!srcPixels)
        return false;
    const unsigned srcPitch = source->pitch;

    for (;;) {
        if (abortable && IN_CheckAck()) {
            VL_UnlockSurface(source);
            VH_UpdateScreen();
            return true;
        }

        uint8_t* dstPixels = VL_LockSurface(dest);
        if (!dstPixels) {
            VL_UnlockSurface(source);
            return false;
        }
        const unsigned dstPitch = dest->pitch;

        for (unsigned p = 0; p < pixperframe;) {
            const uint32_t x = r >> gen.ybits, y = r & ymask;
            r = (r >> 1) ^ ((r & 1) ? 0 : gen.taps);
            if (x < width && y < height) {
                CopyPixel(srcPixels, srcPitch, dstPixels, dstPitch, x1 + x, y1 + y);
                p++;
            }
            if (r == 0) {
                if (extended)
                    for (unsigned yy = 0; yy < height; yy++)
                        std::memcpy(dstPixels + static_cast<size_t>(y1 + yy) * dstPitch + x1,
                                    srcPixels + static_cast<size_t>(y1 + yy) * srcPitch + x1,
                                    width);
                VL_UnlockSurface(source);
                VL_UnlockSurface(dest);
                VL_ShowSurface(dest);
                return false;
            }
        }

        VL_UnlockSurface(dest);
        VL_ShowSurface(dest);

        frame++;
        const int32_t d = static_cast<int32_t>(frame - GetTimeCount());
        if (d > 0)
            PL_Delay(static_cast<uint32_t>(d) * 100 / 7);
    }
}
