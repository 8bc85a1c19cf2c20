#include "ks_vl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamepal.h"
#include "ks_exit.h"
#include "le_bytes.h"
#include "pl_clock.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The 32-bit conversion has an AVX2 form where the compiler can build one; it runs where the
// processor has AVX2.
#if defined(__SSE2__) && defined(__GNUC__)
#define KS_VL_AVX2_CONVERSION 1
#include <immintrin.h>
#endif

// ---------------------------------------------------------------------------------------
// State

bool fullscreen = true;
uint32_t screenWidth = 640;
uint32_t screenHeight = 400;

SDL_Surface* displaySurface = nullptr;
SDL_Surface* screenBuffer = nullptr;
const int defaultDisplayDepthOverride = 0;
int displayDepthOverride = defaultDisplayDepthOverride;
SDL_Surface* curSurface = nullptr;
unsigned screenPitch = 0, bufferPitch = 0, curPitch = 0;
unsigned scaleFactor = 1;

namespace {

struct PaletteTable {
    SDL_Color colors[256];
};

constexpr uint8_t SixToEight(uint8_t v)
{
    return static_cast<uint8_t>(v * 255 / 63);
}

constexpr PaletteTable MakeGamePalette()
{
    PaletteTable t{};
    for (int i = 0; i < 256; i++) {
        t.colors[i].r = SixToEight(kGamePalette6[i * 3]);
        t.colors[i].g = SixToEight(kGamePalette6[i * 3 + 1]);
        t.colors[i].b = SixToEight(kGamePalette6[i * 3 + 2]);
        t.colors[i].unused = 0;
    }
    return t;
}

constexpr PaletteTable kGamePal = MakeGamePalette();
static_assert(kGamePal.colors[15].r == 255 && kGamePal.colors[1].b == 170);

}  // namespace

const SDL_Color (&gamepal)[256] = kGamePal.colors;
SDL_Color currentPalette[256];
bool screenfaded = false;

int16_t* columnFineOffset = nullptr;
int32_t* columnWallHeight = nullptr;

void VL_AssertFailed(const char* text, const char* file, int line)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%i: Assertion failed: %s\n", file, line, text);
    std::fflush(stderr);
    std::abort();
}

namespace {

// pos..pos+len lies inside 0..limit; negative or overflowing values never fit.
bool Fits(int pos, int len, unsigned limit)
{
    return pos >= 0 && len >= 0 &&
           static_cast<int64_t>(pos) + len <= static_cast<int64_t>(limit);
}

int SW()
{
    return static_cast<int>(screenWidth);
}

int SH()
{
    return static_cast<int>(screenHeight);
}

// Byte of pixel (x, y) in a four-plane picture of width w and height h.
inline size_t PlanarIndex(int x, int y, int w, int h)
{
    return static_cast<size_t>(x & 3) * (w >> 2) * h + static_cast<size_t>(y) * (w >> 2) +
           (x >> 2);
}

// ---------------------------------------------------------------------------------------
// Presentation on a display that is not 8-bit
//
// The window's own surface (videoSurface) is in the display's format; displaySurface is then
// an 8-bit surface of ours holding the indices on show, so palette effects and the fizzle
// work on indices exactly as on an 8-bit display. Each index is turned into the display's
// pixel through a table of the physical palette: a palette change rebuilds the table and
// converts the shown indices again.

SDL_Surface* videoSurface = nullptr;  // null while the display itself is 8-bit
uint32_t displayPixel[256];
// A palette change not on the window yet: the next update shows it with its frame, and a
// wait or the end of a fade shows it on the frame already there.
bool paletteUnshown = false;

bool Converting()
{
    return videoSurface != nullptr && displaySurface != videoSurface;
}

void BuildDisplayPixels()
{
    for (int i = 0; i < 256; i++)
        displayPixel[i] = SDL_MapRGB(videoSurface->format, currentPalette[i].r,
                                     currentPalette[i].g, currentPalette[i].b);
}

template <typename Pixel>
inline void ConvertRow(const uint8_t* from, Pixel* to, int width)
{
    for (int x = 0; x < width; x++)
        to[x] = static_cast<Pixel>(displayPixel[from[x]]);
}

// The pixels x..width-1 of a 32-bit row, one at a time.
inline void ConvertRest(const uint8_t* from, uint32_t* to, uint8_t* shown, int x, int width)
{
    for (; x < width; x++) {
        if (shown)
            shown[x] = from[x];
        to[x] = displayPixel[from[x]];
    }
}

#if defined(__SSE2__)
// The sixteen indices of the group at x of a row, stored in the shown row on the way
// (streamed where that is aligned); `repeats` tells whether they are those of the row above.
inline __m128i LoadGroup(const uint8_t* from, const uint8_t* above, uint8_t* shown,
                         bool shownAligned, int x, bool& repeats)
{
    const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    if (shownAligned)
        _mm_stream_si128(reinterpret_cast<__m128i*>(shown + x), index);
    else if (shown)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + x), index);
    repeats = above &&
              _mm_movemask_epi8(_mm_cmpeq_epi8(
                  index, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)))) == 0xFFFF;
    return index;
}
#endif

// The 32-bit row of a frame. Most of a frame at a high resolution repeats something: runs of
// one index (ceiling, floor, wide walls) and, where textures are stretched, the row above. So
// sixteen indices at a time: the same sixteen as in the row above copy the pixels converted
// there (`toAbove`, just written, still in our cache), sixteen equal indices take one look-up,
// and only the rest a look-up each. `above` is null for a first row. With `shown` the row's
// indices are stored there on the way, from the same loads.
//
// The window's rows take plain stores, not streaming ones: the X server reads them next, at
// once, and finds them in the cache. The shown indices are read again only by a palette
// effect or the fizzle, so they are streamed past the cache, leaving it to the window's rows.
inline void ConvertRow32(const uint8_t* from, const uint8_t* above, const uint32_t* toAbove,
                         uint32_t* to, uint8_t* shown, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const bool shownAligned = shown && (reinterpret_cast<uintptr_t>(shown) & 15) == 0;
    for (; x + 16 <= width; x += 16) {
        bool repeats;
        const __m128i index = LoadGroup(from, above, shown, shownAligned, x, repeats);
        __m128i* out = reinterpret_cast<__m128i*>(to + x);
        if (repeats) {
            const __m128i* in = reinterpret_cast<const __m128i*>(toAbove + x);
            for (int q = 0; q < 4; q++)
                _mm_storeu_si128(out + q, _mm_loadu_si128(in + q));
            continue;
        }
        __m128i first = _mm_unpacklo_epi8(index, index);
        first = _mm_shuffle_epi32(_mm_unpacklo_epi16(first, first), 0);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(index, first)) == 0xFFFF) {
            const __m128i v = _mm_set1_epi32(static_cast<int>(displayPixel[from[x]]));
            for (int q = 0; q < 4; q++)
                _mm_storeu_si128(out + q, v);
            continue;
        }
        for (int q = 0; q < 4; q++) {
            uint32_t four;
            std::memcpy(&four, from + x + 4 * q, 4);
            if constexpr (SDL_BYTEORDER != SDL_LIL_ENDIAN)
                four = SDL_Swap32(four);
            _mm_storeu_si128(out + q,
                             _mm_set_epi32(static_cast<int>(displayPixel[four >> 24]),
                                           static_cast<int>(displayPixel[(four >> 16) & 255]),
                                           static_cast<int>(displayPixel[(four >> 8) & 255]),
                                           static_cast<int>(displayPixel[four & 255])));
        }
    }
#else
    (void)above;
    (void)toAbove;
#endif
    ConvertRest(from, to, shown, x, width);
}

#if defined(KS_VL_AVX2_CONVERSION)
// ConvertRow32 where the processor has AVX2: a group equal to the row above moves in two
// 32-byte copies, and any other takes its sixteen look-ups as two gathers of eight, which
// costs less than picking out the groups of one index as well (measured on whole frames).
__attribute__((target("avx2"))) void ConvertRow32Avx2(const uint8_t* from, const uint8_t* above,
                                                      const uint32_t* toAbove, uint32_t* to,
                                                      uint8_t* shown, int width)
{
    const int* table = reinterpret_cast<const int*>(displayPixel);
    const bool shownAligned = shown && (reinterpret_cast<uintptr_t>(shown) & 15) == 0;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        bool repeats;
        const __m128i index = LoadGroup(from, above, shown, shownAligned, x, repeats);
        __m256i* out = reinterpret_cast<__m256i*>(to + x);
        if (repeats) {
            const __m256i* in = reinterpret_cast<const __m256i*>(toAbove + x);
            _mm256_storeu_si256(out, _mm256_loadu_si256(in));
            _mm256_storeu_si256(out + 1, _mm256_loadu_si256(in + 1));
            continue;
        }
        const __m256i low = _mm256_cvtepu8_epi32(index);
        const __m256i high = _mm256_cvtepu8_epi32(_mm_srli_si128(index, 8));
        _mm256_storeu_si256(out, _mm256_i32gather_epi32(table, low, 4));
        _mm256_storeu_si256(out + 1, _mm256_i32gather_epi32(table, high, 4));
    }
    ConvertRest(from, to, shown, x, width);
}

bool HasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
bool HasAvx2()
{
    return false;
}
#endif

inline void ConvertRow3(const uint8_t* from, uint8_t* to, int width)
{
    for (int x = 0; x < width; x++, to += 3) {
        const uint32_t v = displayPixel[from[x]];
        if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
            LE_Write24(to, v);
        } else {
            to[0] = static_cast<uint8_t>(v >> 16);
            to[1] = static_cast<uint8_t>(v >> 8);
            to[2] = static_cast<uint8_t>(v);
        }
    }
}

// Converts the rows of `from` (8-bit, the size of the screen) to the window and shows them,
// in one pass: with `shown` (displaySurface) the indices are copied there row by row on the
// way, so the frame is read once while it is in the cache.
void ConvertAndShow(const SDL_Surface* from, SDL_Surface* shown)
{
    if (SDL_MUSTLOCK(videoSurface) && SDL_LockSurface(videoSurface) < 0)
        return;
    const int width = std::min(from->w, videoSurface->w);
    const int height = std::min(from->h, videoSurface->h);
    const int bytes = videoSurface->format->BytesPerPixel;
#if defined(KS_VL_AVX2_CONVERSION)
    const auto convertRow32 = wideConversion ? ConvertRow32Avx2 : ConvertRow32;
#else
    const auto convertRow32 = ConvertRow32;
#endif
    for (int y = 0; y < height; y++) {
        const uint8_t* row = static_cast<const uint8_t*>(from->pixels) + y * from->pitch;
        uint8_t* shownRow = shown ? static_cast<uint8_t*>(shown->pixels) + y * shown->pitch : nullptr;
        uint8_t* to = static_cast<uint8_t*>(videoSurface->pixels) + y * videoSurface->pitch;
        if (shownRow && bytes != 4)
            std::memcpy(shownRow, row, static_cast<size_t>(width));
        switch (bytes) {
        case 4:
            if (y == 0)
                convertRow32(row, nullptr, nullptr, reinterpret_cast<uint32_t*>(to), shownRow,
                             width);
            else
                convertRow32(row, row - from->pitch,
                             reinterpret_cast<const uint32_t*>(to - videoSurface->pitch),
                             reinterpret_cast<uint32_t*>(to), shownRow, width);
            break;
        case 3:
            ConvertRow3(row, to, width);
            break;
        case 2:
            ConvertRow(row, reinterpret_cast<uint16_t*>(to), width);
            break;
        default:
            ConvertRow(row, to, width);
            break;
        }
    }
#if defined(__SSE2__)
    _mm_sfence();  // the streamed indices are in place before anything else runs
#endif
    if (SDL_MUSTLOCK(videoSurface))
        SDL_UnlockSurface(videoSurface);
    SDL_UpdateRect(videoSurface, 0, 0, 0, 0);
    paletteUnshown = false;
}

void ShowPalette()
{
    if (paletteUnshown && Converting())
        ConvertAndShow(displaySurface, nullptr);
}

// Fills a scaleFactor square whose top-left is (x, y) on a locked surface.
inline void FillBlock(uint8_t* pixels, unsigned pitch, int x, int y, uint8_t color)
{
    uint8_t* row = pixels + static_cast<size_t>(y) * pitch + x;
    for (unsigned i = 0; i < scaleFactor; i++, row += pitch)
        std::memset(row, color, scaleFactor);
}

}  // namespace

const bool defaultWideConversion = HasAvx2();
bool wideConversion = defaultWideConversion;

// ---------------------------------------------------------------------------------------
// Set-up and update

void VL_SetVGAPlaneMode()
{
    SDL_WM_SetCaption("Halvard", nullptr);

    // An 8-bit display is used as it is. On any other the window takes the display's own
    // format, and we convert to it ourselves (SDL would otherwise keep a shadow surface and
    // convert the whole frame through its own copy on every update and palette change).
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    int depth = displayDepthOverride;
    if (depth == 0)
        depth = info && info->vfmt ? info->vfmt->BitsPerPixel : 8;
    if (displaySurface && displaySurface != videoSurface)
        SDL_FreeSurface(displaySurface);
    displaySurface = nullptr;
    videoSurface = nullptr;

    const Uint32 fullscreenFlag = fullscreen ? SDL_FULLSCREEN : 0;
    if (depth != 8) {
        videoSurface = SDL_SetVideoMode(SW(), SH(), depth, SDL_SWSURFACE | fullscreenFlag);
        if (videoSurface && videoSurface->format->BytesPerPixel > 1)
            displaySurface = SDL_CreateRGBSurface(SDL_SWSURFACE, SW(), SH(), 8, 0, 0, 0, 0);
        else
            videoSurface = nullptr;  // not what was asked for: take the 8-bit path after all
    }
    if (!displaySurface) {
        displaySurface = SDL_SetVideoMode(SW(), SH(), 8, SDL_HWPALETTE | fullscreenFlag);
        videoSurface = displaySurface;
    }
    if (!displaySurface) {
        ExitProgram("Unable to set %ix%ix8 video mode: %s", SW(), SH(), SDL_GetError());
    }
    SDL_ShowCursor(SDL_DISABLE);

    SDL_SetColors(displaySurface, const_cast<SDL_Color*>(gamepal), 0, 256);
    std::memcpy(currentPalette, gamepal, sizeof currentPalette);
    if (Converting()) {
        BuildDisplayPixels();
        SDL_FillRect(displaySurface, nullptr, 0);
    }

    // Setting the mode again (a restarted start-up) replaces what the last one made.
    if (screenBuffer)
        SDL_FreeSurface(screenBuffer);
    screenBuffer = SDL_CreateRGBSurface(SDL_SWSURFACE, SW(), SH(), 8, 0, 0, 0, 0);
    if (!screenBuffer) {
        ExitProgram("Unable to create screen buffer surface: %s", SDL_GetError());
    }
    SDL_SetColors(screenBuffer, const_cast<SDL_Color*>(gamepal), 0, 256);

    screenPitch = displaySurface->pitch;
    bufferPitch = screenBuffer->pitch;
    curSurface = screenBuffer;
    curPitch = bufferPitch;

    scaleFactor = screenWidth / 320;
    if (screenHeight / 200 < scaleFactor)
        scaleFactor = screenHeight / 200;

    std::free(columnFineOffset);
    std::free(columnWallHeight);
    columnFineOffset = static_cast<int16_t*>(std::malloc(screenWidth * sizeof(int16_t)));
    CHECKMALLOCRESULT(columnFineOffset);
    columnWallHeight = static_cast<int32_t*>(std::malloc(screenWidth * sizeof(int32_t)));
    CHECKMALLOCRESULT(columnWallHeight);
}

// Frees what the mode set-up made and forgets the mode, so the next set-up starts as the
// first did. The window itself is SDL's, closed with the video subsystem.
void VL_Shutdown()
{
    if (displaySurface && displaySurface != videoSurface)
        SDL_FreeSurface(displaySurface);
    if (screenBuffer)
        SDL_FreeSurface(screenBuffer);
    displaySurface = screenBuffer = curSurface = videoSurface = nullptr;
    screenPitch = bufferPitch = curPitch = 0;
    scaleFactor = 1;
    std::free(columnFineOffset);
    std::free(columnWallHeight);
    columnFineOffset = nullptr;
    columnWallHeight = nullptr;
    std::memset(currentPalette, 0, sizeof currentPalette);
    screenfaded = false;
    paletteUnshown = false;
}

void VH_UpdateScreen()
{
    if (Converting()) {
        ConvertAndShow(screenBuffer, displaySurface);
        return;
    }
    // Both surfaces hold indices into the same palette, so the frame is copied as bytes. The C
    // library's copy keeps a frame that fits the cache in it (SDL's 8-bit blit streams it past
    // the cache, which costs more than the copy itself at small sizes).
    if (SDL_MUSTLOCK(displaySurface) && SDL_LockSurface(displaySurface) < 0)
        return;
    const int width = std::min(screenBuffer->w, displaySurface->w);
    const int height = std::min(screenBuffer->h, displaySurface->h);
    const auto* from = static_cast<const uint8_t*>(screenBuffer->pixels);
    auto* to = static_cast<uint8_t*>(displaySurface->pixels);
    if (screenBuffer->pitch == displaySurface->pitch && width == screenBuffer->w)
        std::memcpy(to, from, static_cast<size_t>(screenBuffer->pitch) * height);
    else
        for (int y = 0; y < height; y++)
            std::memcpy(to + y * displaySurface->pitch, from + y * screenBuffer->pitch,
                        static_cast<size_t>(width));
    if (SDL_MUSTLOCK(displaySurface))
        SDL_UnlockSurface(displaySurface);
    SDL_UpdateRect(displaySurface, 0, 0, 0, 0);
}

void VL_ShowSurface(SDL_Surface* surface)
{
    if (surface == displaySurface && Converting())
        ConvertAndShow(displaySurface, nullptr);
    else
        SDL_UpdateRect(surface, 0, 0, 0, 0);
}

bool VL_DisplayConverts()
{
    return Converting();
}

SDL_Surface* VL_WindowSurface()
{
    return videoSurface ? videoSurface : displaySurface;
}

uint8_t* VL_LockSurface(SDL_Surface* surface)
{
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) < 0)
        return nullptr;
    return static_cast<uint8_t*>(surface->pixels);
}

void VL_UnlockSurface(SDL_Surface* surface)
{
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

void VL_WaitVBL(int vbls)
{
    ShowPalette();
    PL_Delay(static_cast<uint32_t>(vbls) * 8);
}

void VL_MungePic(uint8_t* source, unsigned width, unsigned height)
{
    if (width % 4 != 0)
        ExitProgram("VL_MungePic: Not divisable by 4!");

    const size_t size = static_cast<size_t>(width) * height;
    uint8_t* temp = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    CHECKMALLOCRESULT(temp);
    std::memcpy(temp, source, size);

    uint8_t* dest = source;
    const unsigned quarter = width / 4;
    for (unsigned plane = 0; plane < 4; plane++)
        for (unsigned y = 0; y < height; y++)
            for (unsigned x = 0; x < quarter; x++)
                *dest++ = temp[y * width + x * 4 + plane];

    std::free(temp);
}

// ---------------------------------------------------------------------------------------
// Palette

void VL_ConvertPalette(const uint8_t* srcpal, SDL_Color* destpal, int numColors)
{
    for (int i = 0; i < numColors; i++) {
        destpal[i].r = SixToEight(srcpal[i * 3]);
        destpal[i].g = SixToEight(srcpal[i * 3 + 1]);
        destpal[i].b = SixToEight(srcpal[i * 3 + 2]);
        destpal[i].unused = 0;
    }
}

void VL_FillPalette(int red, int green, int blue)
{
    SDL_Color pal[256];
    for (SDL_Color& c : pal)
        c = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue), 0};
    VL_SetPalette(pal);
}

void VL_SetPalette(const SDL_Color* palette)
{
    if (palette != currentPalette)
        std::memcpy(currentPalette, palette, sizeof currentPalette);
    if (Converting()) {
        BuildDisplayPixels();
        paletteUnshown = true;
        return;
    }
    // Only the physical palette: the logical one stays gamepal so blits keep pixel indices.
    if (displaySurface)
        SDL_SetPalette(displaySurface, SDL_PHYSPAL, currentPalette, 0, 256);
}

void VL_GetPalette(SDL_Color* palette)
{
    std::memcpy(palette, currentPalette, sizeof currentPalette);
}

namespace {

// One channel of fade step i: the source moved i/steps of the way, truncated toward zero.
inline uint8_t FadeChannel(int source, int target, int i, int steps)
{
    return static_cast<uint8_t>(source + i * (target - source) / steps);
}

// Steps colours start..end from the palette in effect towards `target`, one step per 8 ms.
void FadeSteps(int start, int end, const SDL_Color* target, int steps)
{
    VL_WaitVBL(1);
    SDL_Color source[256], working[256];
    VL_GetPalette(source);
    VL_GetPalette(working);

    for (int i = 0; i < steps; i++) {
        for (int j = start; j <= end; j++) {
            working[j].r = FadeChannel(source[j].r, target[j].r, i, steps);
            working[j].g = FadeChannel(source[j].g, target[j].g, i, steps);
            working[j].b = FadeChannel(source[j].b, target[j].b, i, steps);
        }
        VL_WaitVBL(1);
        VL_SetPalette(working);
        ShowPalette();
    }
}

}  // namespace

void VL_FadeOut(int start, int end, int red, int green, int blue, int steps)
{
    const SDL_Color color = {SixToEight(static_cast<uint8_t>(red)),
                             SixToEight(static_cast<uint8_t>(green)),
                             SixToEight(static_cast<uint8_t>(blue)), 0};
    SDL_Color target[256];
    for (SDL_Color& c : target)
        c = color;
    FadeSteps(start, end, target, steps);
    VL_FillPalette(color.r, color.g, color.b);
    ShowPalette();
    screenfaded = true;
}

void VL_FadeIn(int start, int end, const SDL_Color* palette, int steps)
{
    FadeSteps(start, end, palette, steps);
    VL_SetPalette(palette);
    ShowPalette();
    screenfaded = false;
}

// ---------------------------------------------------------------------------------------
// Primitives in real screen coordinates

void VL_Hlin(int x, int y, int width, int color)
{
    VL_ASSERT(Fits(x, width, screenWidth) && y >= 0 && y < SH(),
              "VL_Hlin: Destination rectangle out of bounds!");
    uint8_t* pixels = VL_LockSurface(curSurface);
    if (!pixels)
        return;
    std::memset(pixels + static_cast<size_t>(y) * curPitch + x, color, width);
    VL_UnlockSurface(curSurface);
}

void VL_Vlin(int x, int y, int height, int color)
{
    VL_ASSERT(x >= 0 && x < SW() && Fits(y, height, screenHeight),
              "VL_Vlin: Destination rectangle out of bounds!");
    uint8_t* pixels = VL_LockSurface(curSurface);
    if (!pixels)
        return;
    uint8_t* dest = pixels + static_cast<size_t>(y) * curPitch + x;
    for (int i = 0; i < height; i++, dest += curPitch)
        *dest = static_cast<uint8_t>(color);
    VL_UnlockSurface(curSurface);
}

void VL_BarScaledCoord(int scx, int scy, int scwidth, int scheight, int color)
{
    VL_ASSERT(Fits(scx, scwidth, screenWidth) && Fits(scy, scheight, screenHeight),
              "VL_BarScaledCoord: Destination rectangle out of bounds!");
    uint8_t* pixels = VL_LockSurface(curSurface);
    if (!pixels)
        return;
    uint8_t* dest = pixels + static_cast<size_t>(scy) * curPitch + scx;
    for (int i = 0; i < scheight; i++, dest += curPitch)
        std::memset(dest, color, scwidth);
    VL_UnlockSurface(curSurface);
}

void VL_MemToLatch(const uint8_t* source, int width, int height, SDL_Surface* destSurface, int x,
                   int y)
{
    // Checked against the screen as callers expect, and against the surface written to.
    VL_ASSERT(Fits(x, width, screenWidth) && Fits(y, height, screenHeight) &&
                  Fits(x, width, destSurface->w) && Fits(y, height, destSurface->h),
              "VL_MemToLatch: Destination rectangle out of bounds!");
    uint8_t* pixels = VL_LockSurface(destSurface);
    if (!pixels)
        return;
    const unsigned pitch = destSurface->pitch;
    for (int ysrc = 0; ysrc < height; ysrc++)
        for (int xsrc = 0; xsrc < width; xsrc++)
            pixels[static_cast<size_t>(y + ysrc) * pitch + x + xsrc] =
                source[PlanarIndex(xsrc, ysrc, width, height)];
    VL_UnlockSurface(destSurface);
}

void VL_MemToScreenScaledCoord(const uint8_t* source, int width, int height, int destx, int desty)
{
    VL_ASSERT(Fits(destx, width * static_cast<int>(scaleFactor), screenWidth) &&
                  Fits(desty, height * static_cast<int>(scaleFactor), screenHeight),
              "VL_MemToScreenScaledCoord: Destination rectangle out of bounds!");
    uint8_t* pixels = VL_LockSurface(curSurface);
    if (!pixels)
        return;
    for (int i = 0; i < height; i++)
        for (int j = 0; j < width; j++)
            FillBlock(pixels, curPitch, destx + j * scaleFactor, desty + i * scaleFactor,
                      source[PlanarIndex(j, i, width, height)]);
    VL_UnlockSurface(curSurface);
}

void VL_MemToScreenScaledCoord(const uint8_t* source, int origwidth, int origheight, int srcx,
                               int srcy, int destx, int desty, int width, int height)
{
    VL_ASSERT(Fits(destx, width * static_cast<int>(scaleFactor), screenWidth) &&
                  Fits(desty, height * static_cast<int>(scaleFactor), screenHeight),
              "VL_MemToScreenScaledCoord: Destination rectangle out of bounds!");
    uint8_t* pixels = VL_LockSurface(curSurface);
    if (!pixels)
        return;
    for (int i = 0; i < height; i++)
        for (int j = 0; j < width; j++)
            FillBlock(pixels, curPitch, destx + j * scaleFactor, desty + i * scaleFactor,
                      source[PlanarIndex(srcx + j, srcy + i, origwidth, origheight)]);
    VL_UnlockSurface(curSurface);
}

void VL_LatchToScreenScaledCoord(SDL_Surface* source, int xsrc, int ysrc, int width, int height,
                                 int scxdest, int scydest)
{
    VL_ASSERT(Fits(scxdest, width * static_cast<int>(scaleFactor), screenWidth) &&
                  Fits(scydest, height * static_cast<int>(scaleFactor), screenHeight),
              "VL_LatchToScreenScaledCoord: Destination rectangle out of bounds!");

    if (scaleFactor == 1) {
        SDL_Rect src = {static_cast<Sint16>(xsrc), static_cast<Sint16>(ysrc),
                        static_cast<Uint16>(width), static_cast<Uint16>(height)};
        SDL_Rect dest = {static_cast<Sint16>(scxdest), static_cast<Sint16>(scydest), 0, 0};
        SDL_BlitSurface(source, &src, curSurface, &dest);
        return;
    }

    uint8_t* srcPixels = VL_LockSurface(source);
    if (!srcPixels)
        return;
    uint8_t* destPixels = VL_LockSurface(curSurface);
    if (!destPixels) {
        VL_UnlockSurface(source);
        return;
    }
    const unsigned srcPitch = source->pitch;
    for (int i = 0; i < height; i++)
        for (int j = 0; j < width; j++)
            FillBlock(destPixels, curPitch, scxdest + j * scaleFactor, scydest + i * scaleFactor,
                      srcPixels[static_cast<size_t>(ysrc + i) * srcPitch + xsrc + j]);
    VL_UnlockSurface(curSurface);
    VL_UnlockSurface(source);
}

void VL_LatchToScreenScaledCoord(SDL_Surface* source, int scx, int scy)
{
    VL_LatchToScreenScaledCoord(source, 0, 0, source->w, source->h, scx, scy);
}

// ---------------------------------------------------------------------------------------
// Primitives in virtual coordinates

void VL_Bar(int x, int y, int width, int height, int color)
{
    const int s = static_cast<int>(scaleFactor);
    VL_BarScaledCoord(x * s, y * s, width * s, height * s, color);
}

void VL_MemToScreen(const uint8_t* source, int width, int height, int x, int y)
{
    const int s = static_cast<int>(scaleFactor);
    VL_MemToScreenScaledCoord(source, width, height, x * s, y * s);
}

void VL_LatchToScreen(SDL_Surface* source, int xsrc, int ysrc, int width, int height, int xdest,
                      int ydest)
{
    const int s = static_cast<int>(scaleFactor);
    VL_LatchToScreenScaledCoord(source, xsrc, ysrc, width, height, xdest * s, ydest * s);
}

void VL_LatchToScreen(SDL_Surface* source, int x, int y)
{
    const int s = static_cast<int>(scaleFactor);
    VL_LatchToScreenScaledCoord(source, x * s, y * s);
}

void VWB_Bar(int x, int y, int width, int height, int color)
{
    VL_Bar(x, y, width, height, color);
}

void VWB_Hlin(int x1, int x2, int y, int color)
{
    if (scaleFactor == 1)
        VL_Hlin(x1, y, x2 - x1 + 1, color);
    else
        VL_Bar(x1, y, x2 - x1 + 1, 1, color);
}

void VWB_Vlin(int y1, int y2, int x, int color)
{
    if (scaleFactor == 1)
        VL_Vlin(x, y1, y2 - y1 + 1, color);
    else
        VL_Bar(x, y1, 1, y2 - y1 + 1, color);
}
