// Pictures, latches, proportional text and the fizzle dissolve, with chunks put into memory
// by the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ks_ca.h"
#include "ks_in.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "support/process.h"

namespace {

uint8_t Pixel(SDL_Surface* s, int x, int y)
{
    return static_cast<uint8_t*>(s->pixels)[y * s->pitch + x];
}

uint8_t* CopyToHeap(const std::vector<uint8_t>& bytes)
{
    uint8_t* p = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// A row-major picture munged into the planar layout of the archive.
std::vector<uint8_t> Planar(int w, int h, uint8_t (*pixel)(int x, int y))
{
    std::vector<uint8_t> pic(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pic[y * w + x] = pixel(x, y);
    VL_MungePic(pic.data(), w, h);
    return pic;
}

// A font chunk: height, 256 glyph offsets, 256 widths, then glyph rows ('#' is ink).
struct GlyphDef {
    uint8_t ch;
    std::vector<std::string> rows;  // empty rows: width 0
};

std::vector<uint8_t> MakeFont(int height, const std::vector<GlyphDef>& glyphs)
{
    std::vector<uint8_t> f(770, 0);
    f[0] = static_cast<uint8_t>(height);
    f[1] = static_cast<uint8_t>(height >> 8);
    for (const GlyphDef& g : glyphs) {
        const size_t at = f.size();
        f[2 + 2 * g.ch] = static_cast<uint8_t>(at);
        f[3 + 2 * g.ch] = static_cast<uint8_t>(at >> 8);
        const int width = g.rows.empty() ? 0 : static_cast<int>(g.rows[0].size());
        f[514 + g.ch] = static_cast<uint8_t>(width);
        for (const std::string& row : g.rows)
            for (char c : row)
                f.push_back(c == '#' ? 1 : 0);
        if (width == 0)  // ink where a zero-width glyph points, which must never show
            f.insert(f.end(), 16, 1);
    }
    return f;
}

class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        PL_UseVirtualClock();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screenWidth = 640;
        screenHeight = 400;
        fullscreen = false;
        VL_SetVGAPlaneMode();
        std::memset(table_, 0, sizeof table_);
        pictable = table_;
    }
    void TearDown() override
    {
        for (uint8_t*& seg : grsegs) {
            std::free(seg);
            seg = nullptr;
        }
        pictable = nullptr;
        PL_UseRealClock();
        SDL_Quit();
    }

    void SetPicture(int chunk, int w, int h, const std::vector<uint8_t>& planar)
    {
        table_[chunk - 3] = {static_cast<int16_t>(w), static_cast<int16_t>(h)};
        std::free(grsegs[chunk]);
        grsegs[chunk] = CopyToHeap(planar);
    }

    static int Count(SDL_Surface* s, uint8_t color)
    {
        int n = 0;
        for (int y = 0; y < s->h; y++)
            for (int x = 0; x < s->w; x++)
                n += Pixel(s, x, y) == color;
        return n;
    }

    pictabletype table_[125];
};

// ---------------------------------------------------------------------------------------
// Pictures

TEST_F(Pictures, DrawPicRoundsXDownToEightAndScales)
{
    // 8 x 2, pixel (x, y) = 1 + x + 8y.
    SetPicture(10, 8, 2, Planar(8, 2, [](int x, int y) { return uint8_t(1 + x + 8 * y); }));
    struct Case {
        int x, drawnAt;
    };
    const Case cases[] = {{13, 8}, {8, 8}, {15, 8}, {16, 16}, {0, 0}, {7, 0}};
    for (const Case& c : cases) {
        SDL_FillRect(screenBuffer, nullptr, 0);
        VWB_DrawPic(c.x, 30, 10);
        const int sx = 2 * c.drawnAt;
        EXPECT_EQ(Pixel(screenBuffer, sx, 60), 1) << "x = " << c.x;
        EXPECT_EQ(Pixel(screenBuffer, sx + 1, 61), 1) << "x = " << c.x;
        EXPECT_EQ(Pixel(screenBuffer, sx + 15, 63), 16) << "x = " << c.x;
        if (sx > 0) {
            EXPECT_EQ(Pixel(screenBuffer, sx - 1, 60), 0) << "x = " << c.x;
        }
        EXPECT_EQ(Pixel(screenBuffer, sx + 16, 60), 0) << "x = " << c.x;
    }

    // The scaled form places the picture at the exact screen pixel.
    SDL_FillRect(screenBuffer, nullptr, 0);
    VWB_DrawPicScaledCoord(3, 5, 10);
    EXPECT_EQ(Pixel(screenBuffer, 3, 5), 1);
    EXPECT_EQ(Pixel(screenBuffer, 2, 5), 0);
    EXPECT_EQ(Pixel(screenBuffer, 3 + 2 * 5, 5 + 2), 1 + 5 + 8);
}

// ---------------------------------------------------------------------------------------
// Latches

TEST_F(Pictures, LatchesHoldTilesAndPicturesAndFreeTheirChunks)
{
    // Tile t is filled with colour t + 1 except its top-left pixel, which is 200.
    std::vector<uint8_t> tiles(72 * 64);
    for (int t = 0; t < 72; t++)
        for (int i = 0; i < 64; i++)
            tiles[t * 64 + i] = i == 0 ? 200 : static_cast<uint8_t>(t + 1);
    grsegs[GR_TILES8] = CopyToHeap(tiles);
    // Picture c is 8 x 4 (16 x 2 for the last) with pixel (x, y) = c + x (planar order matters).
    for (int c = GR_FIRST_LATCHPIC; c <= GR_LAST_LATCHPIC; c++) {
        const int w = c == GR_LAST_LATCHPIC ? 16 : 8, h = c == GR_LAST_LATCHPIC ? 2 : 4;
        std::vector<uint8_t> pic(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                pic[y * w + x] = static_cast<uint8_t>(c + x);
        VL_MungePic(pic.data(), w, h);
        SetPicture(c, w, h, pic);
    }

    LoadLatchMem();

    ASSERT_NE(latchpics[0], nullptr);
    EXPECT_EQ(latchpics[0]->w, 64);
    EXPECT_EQ(latchpics[0]->h, 72);
    EXPECT_EQ(Pixel(latchpics[0], 5 * 8, 8 * 8), 200);        // tile 69's corner
    EXPECT_EQ(Pixel(latchpics[0], 5 * 8 + 7, 8 * 8 + 7), 70);
    EXPECT_EQ(Pixel(latchpics[0], 8, 0), 200);                 // tile 1
    EXPECT_EQ(grsegs[GR_TILES8], nullptr);
    for (int c = GR_FIRST_LATCHPIC; c <= GR_LAST_LATCHPIC; c++) {
        SDL_Surface* s = latchpics[2 + c - GR_FIRST_LATCHPIC];
        ASSERT_NE(s, nullptr) << c;
        EXPECT_EQ(s->w, table_[c - 3].width);
        EXPECT_EQ(Pixel(s, 5, 1), c + 5) << c;
        EXPECT_TRUE(s->format->palette && s->format->palette->colors[77].r == gamepal[77].r);
        EXPECT_EQ(grsegs[c], nullptr) << c;
    }

    // Tile 13 at virtual (4, 6): its corner is screen (8, 12), the rest 2 x 2 blocks.
    LatchDrawChar(4, 6, 13);
    EXPECT_EQ(Pixel(screenBuffer, 8, 12), 200);
    EXPECT_EQ(Pixel(screenBuffer, 9, 13), 200);
    EXPECT_EQ(Pixel(screenBuffer, 10, 12), 14);
    EXPECT_EQ(Pixel(screenBuffer, 23, 27), 14);
    EXPECT_EQ(Pixel(screenBuffer, 24, 12), 0);

    // Picture 127 at column 3 (virtual x 24), y 50.
    LatchDrawPic(3, 50, GR_LAST_LATCHPIC);
    EXPECT_EQ(Pixel(screenBuffer, 48, 100), GR_LAST_LATCHPIC);
    EXPECT_EQ(Pixel(screenBuffer, 48 + 2 * 15, 103), GR_LAST_LATCHPIC + 15);
    EXPECT_EQ(Pixel(screenBuffer, 47, 100), 0);

    // Screen column 5 is pixel 40.
    LatchDrawPicScaledCoord(5, 300, 90);
    EXPECT_EQ(Pixel(screenBuffer, 40, 300), 90);
    EXPECT_EQ(Pixel(screenBuffer, 41, 300), 90);
    EXPECT_EQ(Pixel(screenBuffer, 42, 300), 91);
    EXPECT_EQ(Pixel(screenBuffer, 39, 300), 0);
}

// ---------------------------------------------------------------------------------------
// Proportional text

class Text : public Pictures {
protected:
    void SetUp() override
    {
        Pictures::SetUp();
        // 'A' is 3 wide and lopsided so a mix-up of rows and columns shows; 'Z' is empty.
        grsegs[GR_FONT0] = CopyToHeap(MakeFont(3, {
            {'A', {"##.", "..#", "#.."}},
            {'B', {"#.", "##", ".#"}},
            {'Z', {}},
            {200, {"#", "#", "#"}},
        }));
        grsegs[GR_FONT1] = CopyToHeap(MakeFont(2, {{'A', {"#####", "....#"}}}));
        fontnumber = 0;
        SDL_FillRect(screenBuffer, nullptr, 5);
    }
};

TEST_F(Text, GlyphsDrawInkOnlyAsScaledBlocksAndAdvanceThePen)
{
    px = 10;
    py = 20;
    SETFONTCOLOR(9, 15);
    VWB_DrawPropString("AZB\xC8");
    EXPECT_EQ(px, 10 + 3 + 0 + 2 + 1);

    // Expected ink in virtual pixels, from (10, 20): A at columns 0..2, B at 3..4, char 200
    // at 5.
    const char* expected[3] = {"##.#.#", "..####", "#...##"};
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 6; col++) {
            const uint8_t want = expected[row][col] == '#' ? 9 : 5;  // background untouched
            for (int b = 0; b < 4; b++)
                ASSERT_EQ(Pixel(screenBuffer, 2 * (10 + col) + b % 2, 2 * (20 + row) + b / 2),
                          want)
                    << "column " << col << " row " << row;
        }
    // Nothing outside the 6 x 3 virtual area.
    EXPECT_EQ(Count(screenBuffer, 9), 4 * 11);
}

TEST_F(Text, ZeroWidthGlyphDrawsNothingAndKeepsThePen)
{
    px = 100;
    py = 100;
    fontcolor = 9;
    VWB_DrawPropString("ZZZ");
    EXPECT_EQ(px, 100);
    EXPECT_EQ(Count(screenBuffer, 9), 0);

    uint16_t w = 1, h = 0;
    VW_MeasurePropString("ZZZ", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 3);
}

TEST_F(Text, MeasuredWidthIsThePenAdvance)
{
    const char* strings[] = {"A", "AB", "BAZAB\xC8", "", "A\xC8Z\xC8"};
    for (int font = 0; font < 2; font++)
        for (const char* s : strings) {
            fontnumber = font;
            uint16_t w = 0, h = 0;
            VW_MeasurePropString(s, &w, &h);
            px = 0;
            py = 0;
            VWB_DrawPropString(s);
            EXPECT_EQ(w, px) << "font " << font << " \"" << s << "\"";
            EXPECT_EQ(h, font == 0 ? 3 : 2);
        }

    // The width is a 16-bit sum: 300 glyphs of 255 pixels wrap round.
    std::vector<uint8_t> wide = MakeFont(1, {});
    wide[514 + 'W'] = 255;
    std::free(grsegs[GR_FONT0]);
    grsegs[GR_FONT0] = CopyToHeap(wide);
    fontnumber = 0;
    uint16_t w = 0, h = 0;
    VW_MeasurePropString(std::string(300, 'W').c_str(), &w, &h);
    EXPECT_EQ(w, (300 * 255) % 65536);
}

TEST_F(Text, TextPastTheRightEdgeIsCutNotWrapped)
{
    // At virtual x 318 'A' covers 318..320: its last column lies off the 640-pixel row and
    // must not land at the start of the next rows.
    px = 318;
    py = 0;
    fontcolor = 9;
    VWB_DrawPropString("AAA");
    EXPECT_EQ(Pixel(screenBuffer, 636, 0), 9);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(Pixel(screenBuffer, x, y), 5) << x << "," << y;
}

// ---------------------------------------------------------------------------------------
// Fizzle

class Fizzle : public Pictures {
protected:
    void SetUp() override
    {
        Pictures::SetUp();
        hookFrames = 0;
        revealed.clear();
        source = SDL_CreateRGBSurface(SDL_SWSURFACE, 1100, 1040, 8, 0, 0, 0, 0);
        dest = SDL_CreateRGBSurface(SDL_SWSURFACE, 1100, 1040, 8, 0, 0, 0, 0);
        ASSERT_TRUE(source && dest);
        // Every source pixel differs from the empty destination.
        for (int y = 0; y < source->h; y++)
            for (int x = 0; x < source->w; x++)
                static_cast<uint8_t*>(source->pixels)[y * source->pitch + x] =
                    static_cast<uint8_t>(1 + (x * 7 + y * 3) % 250);
        SDL_FillRect(dest, nullptr, 0);
        current = this;
    }
    void TearDown() override
    {
        PL_SetClockHook(nullptr);
        SDL_FreeSurface(source);
        SDL_FreeSurface(dest);
        current = nullptr;
        Pictures::TearDown();
    }

    // Pixels of the rectangle on dest that hold the source's colour.
    int Revealed(int x1, int y1, int w, int h) const
    {
        int n = 0;
        for (int y = y1; y < y1 + h; y++)
            for (int x = x1; x < x1 + w; x++)
                n += Pixel(dest, x, y) == Pixel(source, x, y);
        return n;
    }

    static void CountAtEachFrame(uint32_t)
    {
        current->hookFrames++;
        current->revealed.push_back(current->Revealed(current->rx, current->ry, current->rw,
                                                      current->rh));
    }

    static Fizzle* current;
    SDL_Surface* source = nullptr;
    SDL_Surface* dest = nullptr;
    int hookFrames = 0;
    std::vector<int> revealed;
    int rx = 0, ry = 0, rw = 0, rh = 0;
};

Fizzle* Fizzle::current = nullptr;

TEST_F(Fizzle, CopiesEachPixelOnceAtAFixedRatePerFrame)
{
    rx = 10, ry = 20, rw = 320, rh = 200;
    PL_SetClockHook(CountAtEachFrame);
    const uint32_t start = GetTimeCount();
    EXPECT_FALSE(FizzleFade(source, dest, rx, ry, rw, rh, 20, false));

    // 3200 counted pixels per frame, none copied twice: after frame k exactly 3200 k show.
    ASSERT_GE(revealed.size(), 19u);
    for (size_t k = 0; k < 19; k++)
        EXPECT_EQ(revealed[k], static_cast<int>(3200 * (k + 1))) << "frame " << k + 1;
    EXPECT_EQ(Revealed(rx, ry, rw, rh), 320 * 200);
    // About one tic per frame.
    EXPECT_GE(GetTimeCount() - start, 19u);
    EXPECT_LE(GetTimeCount() - start, 22u);
    // Nothing outside the rectangle.
    EXPECT_EQ(Pixel(dest, rx - 1, ry), 0);
    EXPECT_EQ(Pixel(dest, rx + rw, ry), 0);
    EXPECT_EQ(Pixel(dest, rx, ry + rh), 0);
}

TEST_F(Fizzle, FullSizedRegionMissesOnlyTheNamedPixel)
{
    // 1024 x 1024 in 16 frames of 65536: the generator's 2^20 - 1 values fill 15 frames and
    // all but one pixel of the 16th, then it is back at 0.
    rx = 0, ry = 0, rw = 1024, rh = 1024;
    PL_SetClockHook(CountAtEachFrame);
    EXPECT_FALSE(FizzleFade(source, dest, 0, 0, 1024, 1024, 16, false));
    EXPECT_EQ(hookFrames, 15);
    EXPECT_EQ(revealed.back(), 15 * 65536);
    EXPECT_EQ(Revealed(0, 0, 1024, 1024), 1024 * 1024 - 1);
    EXPECT_EQ(Pixel(dest, 896, 0), 0);
    EXPECT_EQ(Pixel(dest, 895, 0), Pixel(source, 895, 0));
}

TEST_F(Fizzle, RegionsBeyond1024AreRevealedCompletely)
{
    struct Case {
        int w, h;
    };
    const Case cases[] = {{1100, 30}, {40, 1040}, {1100, 1040}};
    for (const Case& c : cases) {
        SDL_FillRect(dest, nullptr, 0);
        EXPECT_FALSE(FizzleFade(source, dest, 0, 0, c.w, c.h, 30, false));
        EXPECT_EQ(Revealed(0, 0, c.w, c.h), c.w * c.h) << c.w << "x" << c.h;
        if (c.w < dest->w) {
            EXPECT_EQ(Pixel(dest, c.w, 0), 0);
        }
    }
}

TEST_F(Fizzle, FewerPixelsThanFramesStillFinishes)
{
    // 2 x 2 over 70 frames would copy nothing per frame; it copies one instead.
    ProcessResult r = RunInChild(
        [&] {
            const bool aborted = FizzleFade(source, dest, 5, 5, 2, 2, 70, false);
            std::exit(!aborted && Revealed(5, 5, 2, 2) == 4 ? 0 : 3);
        },
        20000);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
}

bool keyPushed = false;  // by the test's first wait; each test starts with none

void PressKeyOnFirstWait(uint32_t)
{
    if (keyPushed)
        return;
    keyPushed = true;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_SPACE;
    e.key.keysym.scancode = 57;
    SDL_PushEvent(&e);
}

TEST_F(Fizzle, AbortShowsTheWholeNewImage)
{
    IN_Startup();
    // The new frame is in screenBuffer; the display still shows the old one.
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            static_cast<uint8_t*>(screenBuffer->pixels)[y * bufferPitch + x] =
                static_cast<uint8_t>(1 + (x + y) % 200);
    SDL_FillRect(displaySurface, nullptr, 0);

    keyPushed = false;
    PL_SetClockHook(PressKeyOnFirstWait);
    EXPECT_TRUE(FizzleFade(screenBuffer, displaySurface, 0, 0, 640, 400, 70, true));
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(Pixel(displaySurface, x, y), Pixel(screenBuffer, x, y)) << x << "," << y;
}

}  // namespace
