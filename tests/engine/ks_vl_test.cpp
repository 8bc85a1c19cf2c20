// Screen set-up, palette, fades and the drawing primitives, on SDL's dummy 8-bit display.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <optional>
#include <vector>

#include "ks_in.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_calls.h"
#include "pl_clock.h"
#include "support/process.h"

namespace {

// Setting the mode again replaces the buffer and the column tables of the last one.
void OpenScreen(unsigned width, unsigned height)
{
    screenWidth = width;
    screenHeight = height;
    fullscreen = false;
    VL_SetVGAPlaneMode();
}

uint8_t BufferPixel(int x, int y)
{
    return static_cast<uint8_t*>(screenBuffer->pixels)[y * screenBuffer->pitch + x];
}

bool SameColor(const SDL_Color& a, const SDL_Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class Screen : public ::testing::Test {
protected:
    // The clock calls a test installs go back to the defaults when it ends.
    PL_CallsGuard<PL_ClockCalls> clockGuard{clockcalls, defaultclockcalls};
    void SetUp() override
    {
        PL_UseVirtualClock();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        OpenScreen(640, 400);
    }
    void TearDown() override
    {
        PL_UseRealClock();
        SDL_Quit();
    }

    // Every pixel of the buffer outside the real rectangle (x, y, w, h) still has colour 0
    // and every pixel inside has `color`.
    static void ExpectOnlyRect(int x, int y, int w, int h, uint8_t color)
    {
        int wrong = 0;
        for (int py = 0; py < static_cast<int>(screenHeight); py++)
            for (int px = 0; px < static_cast<int>(screenWidth); px++) {
                const bool inside = px >= x && px < x + w && py >= y && py < y + h;
                if (BufferPixel(px, py) != (inside ? color : 0) && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") = "
                                  << int(BufferPixel(px, py));
            }
        EXPECT_EQ(wrong, 0);
    }

    static void ClearBuffer() { SDL_FillRect(screenBuffer, nullptr, 0); }
};

// ---------------------------------------------------------------------------------------
// Set-up

TEST_F(Screen, ScaleFactorFollowsTheSmallerRatio)
{
    struct Case {
        unsigned w, h, scale;
    };
    const Case cases[] = {
        {640, 400, 2}, {640, 480, 2}, {320, 240, 1}, {1024, 768, 3}, {320, 200, 1},
        {960, 400, 2}, {1920, 1200, 6},
    };
    for (const Case& c : cases) {
        OpenScreen(c.w, c.h);
        EXPECT_EQ(scaleFactor, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(static_cast<unsigned>(screenBuffer->w), c.w);
        EXPECT_EQ(static_cast<unsigned>(screenBuffer->h), c.h);
    }
}

TEST_F(Screen, ModeSetUpGivesPalettizedSurfacesAndCaption)
{
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Halvard");

    EXPECT_EQ(displaySurface->format->BitsPerPixel, 8);
    EXPECT_EQ(screenBuffer->format->BitsPerPixel, 8);
    EXPECT_EQ(curSurface, screenBuffer);
    EXPECT_EQ(bufferPitch, static_cast<unsigned>(screenBuffer->pitch));
    EXPECT_EQ(curPitch, bufferPitch);
    EXPECT_EQ(screenPitch, static_cast<unsigned>(displaySurface->pitch));
    EXPECT_FALSE(screenfaded);
    ASSERT_NE(columnFineOffset, nullptr);
    ASSERT_NE(columnWallHeight, nullptr);

    for (int i = 0; i < 256; i++) {
        EXPECT_TRUE(SameColor(screenBuffer->format->palette->colors[i], gamepal[i])) << i;
        EXPECT_TRUE(SameColor(displaySurface->format->palette->colors[i], gamepal[i])) << i;
        EXPECT_TRUE(SameColor(currentPalette[i], gamepal[i])) << i;
    }
}

TEST(GamePalette, ChannelsAreSixBitValuesTimes255Over63)
{
    struct Case {
        int index;
        uint8_t r, g, b;
    };
    // 0x2a = 42 -> 170, 0x0a = 10 -> 40 (40.5 cut), 0x26 = 38 -> 153, 0x22 = 34 -> 137.
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 0, 0, 170}, {15, 255, 255, 255}, {160, 40, 40, 40},
        {255, 153, 0, 137}, {56, 255, 170, 93}, {57, 255, 153, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gamepal[c.index].r, c.r) << c.index;
        EXPECT_EQ(gamepal[c.index].g, c.g) << c.index;
        EXPECT_EQ(gamepal[c.index].b, c.b) << c.index;
        EXPECT_EQ(gamepal[c.index].unused, 0);
    }

    const uint8_t six[6] = {63, 0, 31, 1, 62, 32};
    SDL_Color out[2];
    VL_ConvertPalette(six, out, 2);
    EXPECT_TRUE(SameColor(out[0], SDL_Color{255, 0, 125, 0}));
    EXPECT_TRUE(SameColor(out[1], SDL_Color{4, 250, 129, 0}));
}

// ---------------------------------------------------------------------------------------
// Planar pictures

TEST_F(Screen, MungePicStoresFourPlanesOfColumnResidues)
{
    // 8 x 2, pixel (x, y) = 10 * y + x.
    uint8_t pic[16];
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 8; x++)
            pic[y * 8 + x] = static_cast<uint8_t>(10 * y + x);
    VL_MungePic(pic, 8, 2);
    const uint8_t expected[16] = {0, 4, 10, 14, 1, 5, 11, 15, 2, 6, 12, 16, 3, 7, 13, 17};
    EXPECT_EQ(std::memcmp(pic, expected, 16), 0);

    // Drawn back at scale 2 every source pixel becomes a 2 x 2 block at (2x, 2y) + (6, 4).
    VL_MemToScreenScaledCoord(pic, 8, 2, 6, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(BufferPixel(6 + x, 4 + y), 10 * (y / 2) + x / 2) << x << "," << y;
    EXPECT_EQ(BufferPixel(5, 4), 0);
    EXPECT_EQ(BufferPixel(22, 4), 0);
}

TEST_F(Screen, PartOfAPlanarPictureAndVirtualPlacement)
{
    // 8 x 4 picture, pixel (x, y) = 1 + x + 8y, row-major then munged.
    uint8_t pic[32];
    for (int i = 0; i < 32; i++)
        pic[i] = static_cast<uint8_t>(1 + i);
    VL_MungePic(pic, 8, 4);

    // The 3 x 2 part at (5, 1), scaled, with its top-left at screen (100, 50).
    VL_MemToScreenScaledCoord(pic, 8, 4, 5, 1, 100, 50, 3, 2);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(BufferPixel(100 + x, 50 + y), 1 + (5 + x / 2) + 8 * (1 + y / 2));
    EXPECT_EQ(BufferPixel(106, 50), 0);
    EXPECT_EQ(BufferPixel(100, 54), 0);

    // Virtual (10, 20) is screen (20, 40) at scale 2.
    ClearBuffer();
    VL_MemToScreen(pic, 8, 4, 10, 20);
    EXPECT_EQ(BufferPixel(20, 40), 1);
    EXPECT_EQ(BufferPixel(19, 40), 0);
    EXPECT_EQ(BufferPixel(20 + 15, 40 + 7), 32);
}

TEST_F(Screen, MungePicRejectsWidthsThatAreNotMultiplesOfFour)
{
    ProcessResult r = RunInChild([] {
        static uint8_t pic[6 * 2];
        VL_MungePic(pic, 6, 2);
    });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "VL_MungePic: Not divisable by 4!\n");
}

// ---------------------------------------------------------------------------------------
// Primitives

TEST_F(Screen, BarsAndLinesCoverExactlyTheirPixels)
{
    VL_Bar(3, 5, 4, 2, 9);  // virtual: screen (6, 10) 8 x 4
    ExpectOnlyRect(6, 10, 8, 4, 9);

    ClearBuffer();
    VWB_Hlin(7, 7, 11, 12);  // one virtual pixel
    ExpectOnlyRect(14, 22, 2, 2, 12);

    ClearBuffer();
    VWB_Vlin(0, 199, 319, 4);  // the whole right virtual column
    ExpectOnlyRect(638, 0, 2, 400, 4);

    ClearBuffer();
    VWB_Hlin(8, 7, 11, 12);  // zero width: nothing
    ExpectOnlyRect(0, 0, 0, 0, 0);

    ClearBuffer();
    VL_Hlin(600, 399, 40, 7);  // ends exactly at the right edge
    ExpectOnlyRect(600, 399, 40, 1, 7);

    ClearBuffer();
    VL_Vlin(0, 1, 3, 200);
    ExpectOnlyRect(0, 1, 1, 3, 200);
}

TEST_F(Screen, SingleScaleLinesUseTheRealPrimitives)
{
    OpenScreen(320, 200);
    VWB_Hlin(10, 19, 3, 5);
    ExpectOnlyRect(10, 3, 10, 1, 5);
    ClearBuffer();
    VWB_Vlin(0, 199, 0, 6);
    ExpectOnlyRect(0, 0, 1, 200, 6);
}

TEST_F(Screen, LatchCopiesKeepIndicesAtEveryScale)
{
    SDL_Surface* latch = SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 8, 8, 0, 0, 0, 0);
    ASSERT_NE(latch, nullptr);
    SDL_SetColors(latch, const_cast<SDL_Color*>(gamepal), 0, 256);
    uint8_t pic[16 * 8];
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            pic[y * 16 + x] = static_cast<uint8_t>(100 + x + 16 * y);
    VL_MungePic(pic, 16, 8);
    VL_MemToLatch(pic, 16, 8, latch, 0, 0);
    auto latchPixel = [&](int x, int y) {
        return static_cast<uint8_t*>(latch->pixels)[y * latch->pitch + x];
    };
    EXPECT_EQ(latchPixel(0, 0), 100);
    EXPECT_EQ(latchPixel(15, 7), 100 + 15 + 16 * 7);
    EXPECT_EQ(latchPixel(5, 2), 100 + 5 + 32);

    // Scale 2: the 4 x 3 part at (2, 1) of the latch at virtual (1, 1).
    VL_LatchToScreen(latch, 2, 1, 4, 3, 1, 1);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(BufferPixel(2 + x, 2 + y), latchPixel(2 + x / 2, 1 + y / 2));
    EXPECT_EQ(BufferPixel(10, 2), 0);

    // Scale 1: a platform blit, still without remapping colours.
    OpenScreen(320, 200);
    VL_LatchToScreen(latch, 300, 190);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(BufferPixel(300 + x, 190 + y), latchPixel(x, y));
    EXPECT_EQ(BufferPixel(299, 190), 0);
    SDL_FreeSurface(latch);
}

struct BoundsCase {
    const char* name;
    std::function<void(SDL_Surface*)> draw;
    const char* message;
};

void PrintTo(const BoundsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrimitiveBounds : public Screen, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(PrimitiveBounds, OutOfRangeStopsWithAssertionText)
{
    SDL_Surface* latch = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 72, 8, 0, 0, 0, 0);
    ASSERT_NE(latch, nullptr);
    const BoundsCase& c = GetParam();
    EXPECT_DEATH(c.draw(latch), std::string("Assertion failed: .*") + c.message);
    SDL_FreeSurface(latch);
}

const uint8_t kPic[64 * 72] = {};

// The screen is 640 x 400 at scale 2.
INSTANTIATE_TEST_SUITE_P(
    Screen, PrimitiveBounds,
    ::testing::Values(
        BoundsCase{"HlinPastRight", [](SDL_Surface*) { VL_Hlin(600, 0, 41, 1); },
                   "VL_Hlin: Destination rectangle out of bounds!"},
        BoundsCase{"HlinBelow", [](SDL_Surface*) { VL_Hlin(0, 400, 1, 1); },
                   "VL_Hlin: Destination rectangle out of bounds!"},
        // A width below zero must not wrap round into a huge run.
        BoundsCase{"VWBHlinBackwards", [](SDL_Surface*) { VWB_Hlin(10, 8, 0, 1); },
                   "VL_BarScaledCoord: Destination rectangle out of bounds!"},
        BoundsCase{"VlinPastBottom", [](SDL_Surface*) { VL_Vlin(0, 399, 2, 1); },
                   "VL_Vlin: Destination rectangle out of bounds!"},
        BoundsCase{"VlinRightOfScreen", [](SDL_Surface*) { VL_Vlin(640, 0, 1, 1); },
                   "VL_Vlin: Destination rectangle out of bounds!"},
        BoundsCase{"BarVirtualPastRight", [](SDL_Surface*) { VL_Bar(310, 0, 11, 1, 1); },
                   "VL_BarScaledCoord: Destination rectangle out of bounds!"},
        BoundsCase{"BarNegativeX", [](SDL_Surface*) { VL_BarScaledCoord(-1, 0, 2, 2, 1); },
                   "VL_BarScaledCoord: Destination rectangle out of bounds!"},
        BoundsCase{"MemToScreenScaled", [](SDL_Surface*) { VL_MemToScreen(kPic, 8, 8, 313, 0); },
                   "VL_MemToScreenScaledCoord: Destination rectangle out of bounds!"},
        BoundsCase{"MemToScreenPart",
                   [](SDL_Surface*) { VL_MemToScreenScaledCoord(kPic, 64, 72, 0, 0, 0, 260, 8, 71); },
                   "VL_MemToScreenScaledCoord: Destination rectangle out of bounds!"},
        BoundsCase{"MemToLatchPastScreen",
                   [](SDL_Surface* s) { VL_MemToLatch(kPic, 8, 8, s, 636, 0); },
                   "VL_MemToLatch: Destination rectangle out of bounds!"},
        BoundsCase{"MemToLatchPastSurface",
                   [](SDL_Surface* s) { VL_MemToLatch(kPic, 8, 8, s, 60, 0); },
                   "VL_MemToLatch: Destination rectangle out of bounds!"},
        BoundsCase{"LatchToScreenScaled",
                   [](SDL_Surface* s) { VL_LatchToScreenScaledCoord(s, 0, 0, 8, 8, 0, 385); },
                   "VL_LatchToScreenScaledCoord: Destination rectangle out of bounds!"},
        BoundsCase{"LatchWholeVirtual", [](SDL_Surface* s) { VL_LatchToScreen(s, 257, 0); },
                   "VL_LatchToScreenScaledCoord: Destination rectangle out of bounds!"}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Palette and fades

std::vector<std::vector<SDL_Color>> g_seen;  // currentPalette at each sleep

void RecordPalette(uint32_t)
{
    g_seen.emplace_back(currentPalette, currentPalette + 256);
}

TEST_F(Screen, MenuFadeOutEndsOnDarkBlueEverywhere)
{
    const uint32_t start = PL_GetTicks();
    MenuFadeOut();
    EXPECT_EQ(PL_GetTicks() - start, 11u * 8);  // (steps + 1) waits of 8 ms
    EXPECT_TRUE(screenfaded);
    for (int i = 0; i < 256; i++)
        ASSERT_TRUE(SameColor(currentPalette[i], SDL_Color{0, 0, 206, 0})) << i;
    SDL_Color out[256];
    VL_GetPalette(out);
    EXPECT_TRUE(SameColor(out[200], SDL_Color{0, 0, 206, 0}));
}

TEST_F(Screen, FadeStepsMoveTruncatingTowardZero)
{
    g_seen.clear();
    clockcalls.advanced = RecordPalette;
    MenuFadeOut();
    clockcalls = defaultclockcalls;

    // One wait before anything is set, then one before each step: the palette seen at wait
    // k >= 2 is step k - 2, and step 0 is the source itself.
    ASSERT_EQ(g_seen.size(), 11u);
    EXPECT_TRUE(SameColor(g_seen[0][15], gamepal[15]));
    EXPECT_TRUE(SameColor(g_seen[2][15], gamepal[15]));
    // Colour 15 (255, 255, 255) towards (0, 0, 206): red = 255 + i * -255 / 10, so step 3
    // is 255 - 76 (truncated toward zero, not down to -77); blue = 255 + i * -49 / 10.
    struct Step {
        int i;
        uint8_t r, b;
    };
    const Step steps[] = {{1, 230, 251}, {3, 179, 241}, {7, 77, 221}, {8, 51, 216}};
    for (const Step& s : steps) {
        const SDL_Color& c = g_seen[s.i + 2][15];
        EXPECT_EQ(c.r, s.r) << "step " << s.i;
        EXPECT_EQ(c.g, s.r) << "step " << s.i;
        EXPECT_EQ(c.b, s.b) << "step " << s.i;
    }
    // Colour 1 (0, 0, 170) climbs: step 8 is 170 + 8 * 36 / 10 = 198.
    EXPECT_EQ(g_seen[10][1].b, 198);
    EXPECT_EQ(currentPalette[1].b, 206);
}

TEST_F(Screen, FadeInEndsExactlyOnThePalette)
{
    MenuFadeOut();
    g_seen.clear();
    clockcalls.advanced = RecordPalette;
    VW_FadeIn();
    clockcalls = defaultclockcalls;
    ASSERT_EQ(g_seen.size(), 31u);
    // Step 28 of 30 from (0, 0, 206) towards white: 28 * 255 / 30 = 238, 206 + 28 * 49 / 30 = 251.
    EXPECT_TRUE(SameColor(g_seen[30][15], SDL_Color{238, 238, 251, 0}));
    for (int i = 0; i < 256; i++)
        ASSERT_TRUE(SameColor(currentPalette[i], gamepal[i])) << i;
    EXPECT_FALSE(screenfaded);
}

TEST_F(Screen, SubRangeFadeStillFillsThePalette)
{
    g_seen.clear();
    clockcalls.advanced = RecordPalette;
    VL_FadeOut(16, 31, 63, 0, 0, 4);
    clockcalls = defaultclockcalls;
    // During the fade colours outside 16..31 keep their values ...
    ASSERT_EQ(g_seen.size(), 5u);
    EXPECT_TRUE(SameColor(g_seen[4][15], gamepal[15]));
    EXPECT_TRUE(SameColor(g_seen[4][32], gamepal[32]));
    EXPECT_FALSE(SameColor(g_seen[4][16], gamepal[16]));
    // ... and at the end all 256 are the target.
    for (int i = 0; i < 256; i++)
        ASSERT_TRUE(SameColor(currentPalette[i], SDL_Color{255, 0, 0, 0})) << i;

    // Fading in a sub-range leaves the others as they were.
    VL_FadeIn(16, 31, gamepal, 4);
    EXPECT_FALSE(screenfaded);
    for (int i = 0; i < 256; i++)
        ASSERT_TRUE(SameColor(currentPalette[i], gamepal[i])) << i;
}

TEST_F(Screen, UpdateAfterAFadeCopiesIndicesUnchanged)
{
    VW_FadeOut();
    for (int i = 0; i < 256; i++)
        VL_Bar(i, 0, 1, 1, i);
    VH_UpdateScreen();
    const uint8_t* shown = static_cast<uint8_t*>(displaySurface->pixels);
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(shown[2 * i], i);
        ASSERT_EQ(shown[screenPitch + 2 * i + 1], i);
    }
    // The fade changed only the physical colours.
    EXPECT_TRUE(SameColor(displaySurface->format->palette->colors[15], gamepal[15]));
    EXPECT_TRUE(SameColor(currentPalette[15], SDL_Color{0, 0, 0, 0}));

    VL_FillPalette(1, 2, 3);
    EXPECT_TRUE(SameColor(currentPalette[77], SDL_Color{1, 2, 3, 0}));
    VL_SetPalette(gamepal);
    EXPECT_TRUE(SameColor(currentPalette[77], gamepal[77]));
}

// ---------------------------------------------------------------------------------------
// A display that is not 8-bit: frames, fades and the fizzle converted to its format

// The colour the window shows at (x, y), read back through the window's own format.
SDL_Color WindowColour(int x, int y)
{
    SDL_Surface* w = VL_WindowSurface();
    const uint8_t* p = static_cast<const uint8_t*>(w->pixels) + y * w->pitch +
                       x * w->format->BytesPerPixel;
    uint32_t v = 0;
    switch (w->format->BytesPerPixel) {
    case 4: std::memcpy(&v, p, 4); break;
    case 2: v = *reinterpret_cast<const uint16_t*>(p); break;
    case 3:
        v = SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16
                                            : p[2] | p[1] << 8 | p[0] << 16;
        break;
    }
    SDL_Color c{};
    SDL_GetRGB(v, w->format, &c.r, &c.g, &c.b);
    return c;
}

// `want` as the window's format can hold it.
SDL_Color AsShown(const SDL_Color& want)
{
    SDL_Color c{};
    SDL_PixelFormat* f = VL_WindowSurface()->format;
    SDL_GetRGB(SDL_MapRGB(f, want.r, want.g, want.b), f, &c.r, &c.g, &c.b);
    return c;
}

class ConvertedScreen : public Screen, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        depthGuard_.emplace(displayDepthOverride, defaultDisplayDepthOverride, GetParam());
        Screen::SetUp();
    }
    void TearDown() override
    {
        // Back to the 8-bit display the other tests expect, before SDL closes this one.
        depthGuard_.reset();
        OpenScreen(640, 400);
        Screen::TearDown();
    }

    // Every window pixel of the 256 bars at the top shows `colourOf(index)`.
    template <typename F>
    void ExpectBars(F colourOf, const char* stage)
    {
        for (int i = 0; i < 256; i++) {
            const SDL_Color want = AsShown(colourOf(i));
            for (int y : {0, 9}) {
                const SDL_Color got = WindowColour(2 * i + 1, y);
                ASSERT_TRUE(SameColor(got, want))
                    << stage << ": index " << i << " shows " << int(got.r) << "," << int(got.g)
                    << "," << int(got.b);
            }
        }
    }

    std::optional<PL_CallsGuard<int>> depthGuard_;
};

TEST_P(ConvertedScreen, FramesAndPaletteEffectsShowTheColoursOfThePaletteInEffect)
{
    ASSERT_TRUE(VL_DisplayConverts());
    EXPECT_EQ(VL_WindowSurface()->format->BitsPerPixel, GetParam());
    EXPECT_EQ(displaySurface->format->BitsPerPixel, 8);
    EXPECT_EQ(screenPitch, static_cast<unsigned>(displaySurface->pitch));

    for (int i = 0; i < 256; i++)
        VL_Bar(i, 0, 1, 5, i);
    VH_UpdateScreen();
    ExpectBars([](int i) { return gamepal[i]; }, "update");
    // The shown indices are kept, as on an 8-bit display.
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(static_cast<uint8_t*>(displaySurface->pixels)[2 * i], i);

    // A fade changes the window without a new update, and only through the palette.
    MenuFadeOut();
    ExpectBars([](int) { return SDL_Color{0, 0, 206, 0}; }, "faded out");
    VL_FadeIn(0, 255, gamepal, 10);
    ExpectBars([](int i) { return gamepal[i]; }, "faded in");

    // A flash reaches the window with the next frame, or with a wait on the frame shown then
    // (not a buffer drawn since).
    VL_Bar(0, 0, 256, 5, 0);
    SDL_Color red[256];
    for (SDL_Color& c : red)
        c = {200, 10, 10, 0};
    red[0] = {1, 2, 3, 0};
    VL_SetPalette(red);
    VL_WaitVBL(1);
    ExpectBars([](int i) { return i == 0 ? SDL_Color{1, 2, 3, 0} : SDL_Color{200, 10, 10, 0}; },
               "flash shown by a wait");
    VL_SetPalette(gamepal);
    VH_UpdateScreen();
    ExpectBars([](int) { return gamepal[0]; }, "flash ended by the next frame");

    // The fizzle writes shown indices directly; the window follows it to the new frame.
    IN_Startup();
    for (int i = 0; i < 256; i++)
        VL_Bar(i, 0, 1, 5, 255 - i);
    FizzleFade(screenBuffer, displaySurface, 0, 0, screenWidth, screenHeight, 20, false);
    ExpectBars([](int i) { return gamepal[255 - i]; }, "fizzle");
    IN_Shutdown();
}

// Every pixel of a whole frame, where runs of one index (taken sixteen at a time) meet mixed
// stretches at every offset of a row, rows repeat the row above but for a few pixels, and the
// rows end in a stretch shorter than sixteen; shown again under another palette, both as a new
// frame and from the shown indices, no pixel keeps a colour of the palette before.
TEST_P(ConvertedScreen, EveryPixelOfAFrameIsConverted)
{
    OpenScreen(648, 400);
    ASSERT_TRUE(VL_DisplayConverts());
    uint8_t* pixels = VL_LockSurface(screenBuffer);
    const unsigned pitch = screenBuffer->pitch;
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < screenHeight; y++) {
        uint8_t run = static_cast<uint8_t>(y);
        for (uint32_t x = 0; x < screenWidth; x++) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 24) < (y % 7 == 3 ? 2u : 40u))  // short runs, and long ones
                run = static_cast<uint8_t>(seed >> 16);
            uint8_t& p = pixels[y * pitch + x];
            switch (y % 7) {
            case 0:
            case 1: p = static_cast<uint8_t>(seed >> 8); break;
            case 2:
            case 3: p = run; break;
            default:  // the row above, one pixel in 32 changed
                p = (seed >> 24) < 8 ? static_cast<uint8_t>(seed >> 8) : pixels[(y - 1) * pitch + x];
                break;
            }
        }
    }
    VL_UnlockSurface(screenBuffer);

    SDL_Color inverse[256];
    for (int i = 0; i < 256; i++)
        inverse[i] = {static_cast<uint8_t>(255 - gamepal[i].r), static_cast<uint8_t>(255 - gamepal[i].g),
                      static_cast<uint8_t>(255 - gamepal[i].b), 0};
    auto expectFrame = [&](const SDL_Color* palette, const char* stage) {
        for (uint32_t y = 0; y < screenHeight; y++)
            for (uint32_t x = 0; x < screenWidth; x++) {
                const uint8_t index = pixels[y * pitch + x];
                ASSERT_EQ(static_cast<uint8_t*>(displaySurface->pixels)[y * displaySurface->pitch + x],
                          index)
                    << stage << " " << x << "," << y;
                ASSERT_TRUE(SameColor(WindowColour(int(x), int(y)), AsShown(palette[index])))
                    << stage << " " << x << "," << y;
            }
    };
    // At 32 bits, each form of the conversion this processor can run, on a window and shown
    // indices that hold nothing of the frame before.
    std::vector<bool> forms{defaultWideConversion};
    if (GetParam() == 32 && defaultWideConversion)
        forms.push_back(false);
    for (const bool wide : forms) {
        SCOPED_TRACE(wide ? "AVX2 conversion" : "SSE2 conversion");
        PL_CallsGuard<bool> form(wideConversion, defaultWideConversion, wide);
        SDL_FillRect(VL_WindowSurface(), nullptr, 0);
        SDL_FillRect(displaySurface, nullptr, 0);
        VH_UpdateScreen();
        expectFrame(gamepal, "frame");
        VL_SetPalette(inverse);
        VH_UpdateScreen();
        expectFrame(inverse, "the frame again, another palette");
        VL_SetPalette(gamepal);
        VL_WaitVBL(1);
        expectFrame(gamepal, "the shown indices, the palette before");
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ConvertedScreen, ::testing::Values(32, 24, 16),
                         [](const auto& info) { return std::to_string(info.param) + "bit"; });

TEST_F(Screen, WaitVblIsEightMillisecondsEach)
{
    const uint32_t start = PL_GetTicks();
    VL_WaitVBL(5);
    EXPECT_EQ(PL_GetTicks() - start, 40u);
}

// ---------------------------------------------------------------------------------------
// Failures of the display set-up

TEST(ScreenSetUp, RefusedModePrintsAndExitsOne)
{
    ProcessResult r = RunInChild([] {
        // No usable video driver: the mode cannot be set.
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        screenWidth = 640;
        screenHeight = 480;
        fullscreen = false;
        VL_SetVGAPlaneMode();
    });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output.rfind("Unable to set 640x480x8 video mode: ", 0), 0u) << r.output;
    EXPECT_EQ(r.output.back(), '\n');
}

TEST(ScreenSetUp, MissingScreenBufferPrintsAndExitsOne)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit below allows";
#endif
    // The display and its shadow take 67 MB each; the address-space limit leaves no room for
    // the buffer. Each is larger than the 64 MiB a thread's malloc arena reserves, and the
    // free top of the heap is given back before the limit is measured, so what earlier tests
    // in this process freed cannot take the buffer either.
    ProcessResult r = RunInChild([] {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        malloc_trim(0);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (160u << 20);
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        screenWidth = 8200;
        screenHeight = 8200;
        fullscreen = false;
        VL_SetVGAPlaneMode();
    });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output.rfind("Unable to create screen buffer surface: ", 0), 0u) << r.output;
}

}  // namespace
