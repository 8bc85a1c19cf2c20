// Text layer start-up and the random-number source.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ks_ca.h"
#include "ks_in.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_calls.h"
#include "pl_clock.h"
#include "support/events.h"
#include "support/process.h"

namespace {

// ---------------------------------------------------------------------------------------
// Random numbers

TEST(RandomTest, ResetSequenceStartsAtTheSecondEntryAndWrapsAfter256Calls)
{
    // US_SeedRandom(false) puts the index at 0, and US_Random advances it before reading. The
    // first value is therefore entry 1, and entry 0 only comes out on the 256th call.
    US_SeedRandom(false);
    EXPECT_EQ(US_Random(), 8);
    EXPECT_EQ(US_Random(), 109);
    EXPECT_EQ(US_Random(), 220);

    US_SeedRandom(false);
    // The first lap is recorded so that the second can be compared with it call by call, which
    // checks the period without relying on the table's contents.
    std::vector<int> first;
    for (int i = 0; i < 256; i++)
        first.push_back(US_Random());
    EXPECT_EQ(first.back(), 0) << "entry 0 comes back as the 256th value";
    EXPECT_EQ(randomIndex, 0);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(US_Random(), first[i]) << "second lap differs at call " << i;
}

TEST(RandomTest, RandomSeedTakesTheClockInSixteenthsModulo256)
{
    struct Case {
        uint32_t ms;
        int32_t index;
    };
    // The index is ms / 16, cut to its low eight bits: 15 ms is still 0, 0x1234 / 16 is 0x123 and
    // keeps 0x23, and 4096 / 16 is 256, which wraps to 0.
    const Case cases[] = {{0, 0}, {15, 0}, {16, 1}, {0x1234, 0x23}, {4096, 0}, {4095, 255}};
    for (const Case& c : cases) {
        PL_UseVirtualClock(c.ms);
        US_SeedRandom(true);
        EXPECT_EQ(randomIndex, c.index) << "at " << c.ms << " ms";
        // US_Random steps first, so the value comes from the entry after the seeded index. For
        // 4095 ms the index is 255 and the mask brings the read round to entry 0.
        EXPECT_EQ(US_Random(), randomTable[(c.index + 1) & 0xFF]);
    }
    // The clock choice outlives the test, so it is put back for whatever runs next in this
    // process.
    PL_UseRealClock();
}

// ---------------------------------------------------------------------------------------
// Start-up

TEST(TextLayerTest, SetupSeedsOnceUntilClosed)
{
    PL_UseVirtualClock(16 * 40);
    US_Setup();
    EXPECT_TRUE(textLayerStarted);
    EXPECT_EQ(randomIndex, 40);

    US_Random();
    // The clock moves to a time that would seed index 90. A second seeding would then show as 90,
    // while an untouched sequence shows 41: the seed 40 plus one call.
    PL_UseVirtualClock(16 * 90);
    US_Setup();  // already started: the sequence is left alone
    EXPECT_EQ(randomIndex, 41);

    // Closing clears the started flag, which is what lets the next US_Setup seed again, this time
    // from the later clock.
    US_Close();
    EXPECT_FALSE(textLayerStarted);
    US_Setup();
    EXPECT_EQ(randomIndex, 90);
    US_Close();
    PL_UseRealClock();
}

// ---------------------------------------------------------------------------------------
// Text and windows, drawn on the dummy display with a small made-up font and tile set

constexpr int kFontHeight = 5;
// Paper has the same value as the white that US_WipeWindow fills with, so a test that wants to see
// a wipe must first paint the screen another colour.
constexpr uint8_t kInk = 1, kPaper = 15;

// Space 2 wide and blank, 'W' 6 wide, other printable characters 4 wide, the edit cursor
// (code 128) 1 wide; printable glyphs leave their last column blank so a cursor drawn there
// shows.
int GlyphWidth(int c)
{
    if (c == ' ')
        return 2;
    if (c == 'W')
        return 6;
    if (c > ' ' && c < 127)
        return 4;
    return c == 128 ? 1 : 0;
}

// Builds a font in the layout the drawing code reads: the height in byte 0, 256 little-endian
// 16-bit glyph offsets from byte 2, 256 widths from byte 514, and the glyph pixels from byte 770,
// one byte each, row by row.
std::vector<uint8_t> MakeFont()
{
    std::vector<uint8_t> font(770, 0);
    font[0] = kFontHeight;
    for (int c = 0; c < 256; c++) {
        const int w = GlyphWidth(c);
        // The offset is the size before this glyph's pixels are appended, counted from the start
        // of the font. A glyph of width 0 adds nothing and shares its offset with the next one.
        // The whole font stays under 3000 bytes, so 16 bits are enough.
        const size_t at = font.size();
        font[2 + 2 * c] = static_cast<uint8_t>(at & 0xFF);
        font[3 + 2 * c] = static_cast<uint8_t>(at >> 8);
        font[514 + c] = static_cast<uint8_t>(w);
        for (int row = 0; row < kFontHeight; row++)
            for (int col = 0; col < w; col++)
                font.push_back(c != ' ' && (c == 128 || col < w - 1) ? 1 : 0);
    }
    return font;
}

uint8_t Pixel(SDL_Surface* surface, int x, int y)
{
    // Rows are pitch bytes apart, which SDL may make larger than the width. One byte per pixel is
    // assumed, so this works for 8-bit surfaces only.
    return static_cast<uint8_t*>(surface->pixels)[y * surface->pitch + x];
}

// Copies the pixels row by row without any row padding, so element i is the pixel at x = i % w, y
// = i / w. ExpectScreen relies on that to report coordinates.
std::vector<uint8_t> Snapshot(SDL_Surface* surface)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < surface->h; y++)
        for (int x = 0; x < surface->w; x++)
            pixels.push_back(Pixel(surface, x, y));
    return pixels;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // US_Setup below seeds from the clock, so a fixed time gives each test the same random
        // sequence.
        PL_UseVirtualClock(0);
        // A failed assertion here skips the test body, but GoogleTest still calls TearDown.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        OpenScreen(320, 200);
        // The archive owns its chunks and frees them on shut-down (an exit in a child too).
        const std::vector<uint8_t> font = MakeFont();
        // Allocated with malloc because it is released with free, either by TearDown or by the
        // archive. With fontnumber 0 the text functions take their font from chunk 1.
        grsegs[1] = static_cast<uint8_t*>(std::malloc(font.size()));
        std::memcpy(grsegs[1], font.data(), font.size());
        fontnumber = 0;
        SETFONTCOLOR(kInk, kPaper);
        MakeTiles();
        US_Setup();
    }
    void TearDown() override
    {
        US_Close();
        CloseScreen();
        // The surface is freed before SDL_Quit and the pointer cleared, so nothing later can reach
        // the old tiles. The font chunk below is treated the same way.
        SDL_FreeSurface(latchpics[0]);
        latchpics[0] = nullptr;
        std::free(grsegs[1]);
        grsegs[1] = nullptr;
        PL_UseRealClock();
        SDL_Quit();
    }

    // The screen layer keeps its buffers for the whole run; tests that reopen it free them.
    static void CloseScreen()
    {
        SDL_FreeSurface(screenBuffer);
        // Both pointers are cleared together so that neither is left pointing at the freed buffer.
        // Freeing null is harmless in SDL and the C library, so a second call in a row does
        // nothing.
        screenBuffer = curSurface = nullptr;
        std::free(columnFineOffset);
        std::free(columnWallHeight);
        columnFineOffset = nullptr;
        columnWallHeight = nullptr;
    }

    static void OpenScreen(unsigned w, unsigned h)
    {
        // The old buffers go first because setting the mode makes new ones. The size and the
        // fullscreen flag must be set before VL_SetVGAPlaneMode, which takes them from these
        // globals.
        CloseScreen();
        screenWidth = w;
        screenHeight = h;
        fullscreen = false;
        VL_SetVGAPlaneMode();
        Paper();
    }
    static void Paper() { SDL_FillRect(screenBuffer, nullptr, kPaper); }

    // Tile t is filled with colour 100 + t.
    static void MakeTiles()
    {
        // 64 by 72 pixels holds 72 tiles of 8x8, eight to a row. Tile 10, for example, lies at x =
        // 16, y = 8.
        SDL_Surface* tiles = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 72, 8, 0, 0, 0, 0);
        ASSERT_NE(tiles, nullptr);
        // SDL matches colours through the palettes when it blits between 8-bit surfaces, so the
        // tiles carry the game palette to keep values such as 100 + t unchanged on the screen. The
        // cast is there because SDL_SetColors takes a non-const pointer.
        SDL_SetColors(tiles, const_cast<SDL_Color*>(gamepal), 0, 256);
        for (int t = 0; t < 72; t++) {
            SDL_Rect r = {static_cast<Sint16>(t % 8 * 8), static_cast<Sint16>(t / 8 * 8), 8, 8};
            SDL_FillRect(tiles, &r, 100 + t);
        }
        latchpics[0] = tiles;
    }

    // The screen as the font layer alone draws `text` at (x, y) on clean paper.
    static std::vector<uint8_t> Expected(const std::vector<std::pair<std::string, SDL_Rect>>& texts)
    {
        // The reference is drawn into the real screen buffer, so the picture under test is saved
        // here and put back at the end. Callers can then compare it with the result as if nothing
        // had been drawn.
        std::vector<uint8_t> saved = Snapshot(screenBuffer);
        Paper();
        for (const auto& [text, at] : texts) {
            // VWB_DrawPropString draws at px and py, not at textX and textY, so building a
            // reference leaves the print position under test alone.
            px = at.x;
            py = at.y;
            VWB_DrawPropString(text.c_str());
        }
        std::vector<uint8_t> result = Snapshot(screenBuffer);
        // One copy for all rows is right only while pitch equals the width, because Snapshot
        // leaves out row padding.
        std::memcpy(screenBuffer->pixels, saved.data(), saved.size());
        return result;
    }
    // Compares the whole buffer with `expected`, reporting the first differing pixels.
    static void ExpectScreen(const std::vector<uint8_t>& expected)
    {
        const std::vector<uint8_t> got = Snapshot(screenBuffer);
        ASSERT_EQ(got.size(), expected.size());
        // Counts every differing pixel while only the first three are reported one by one; the
        // final check then shows the total.
        int wrong = 0;
        for (size_t i = 0; i < got.size(); i++)
            if (got[i] != expected[i] && wrong++ < 3)
                ADD_FAILURE() << "pixel (" << i % screenBuffer->w << ", " << i / screenBuffer->w
                              << ") is " << int(got[i]) << ", expected " << int(expected[i]);
        EXPECT_EQ(wrong, 0);
    }
    // Only the position is used; the zero size has no meaning here.
    static SDL_Rect At(int x, int y) { return {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0}; }

    // Sets the window in pixels without drawing anything or moving the print position, unlike
    // US_OpenWindow, which takes 8-pixel units, draws the frame and homes textX and textY.
    static void Window(int x, int y, int w, int h)
    {
        winX = x;
        winY = y;
        winWidth = w;
        winHeight = h;
    }
};

TEST_F(TextTest, PrintTextReturnsToTheWindowEdgeAfterALineFeed)
{
    Window(10, 20, 200, 100);
    // Printing starts 20 pixels inside the window, so the line feed shows that the next line
    // begins at winX (10) and not at the starting column (30).
    textX = 30;
    textY = 40;
    US_PrintText("AB\nW");
    ExpectScreen(Expected({{"AB", At(30, 40)}, {"W", At(10, 45)}}));
    EXPECT_EQ(textX, 10 + 6);
    EXPECT_EQ(textY, 45);

    US_PrintText("A");  // continues on the same line
    EXPECT_EQ(textX, 10 + 6 + 4);
    US_PrintText("\n\n");
    EXPECT_EQ(textX, 10);
    EXPECT_EQ(textY, 45 + 2 * kFontHeight);
}

TEST_F(TextTest, NumbersPrintAsDecimalText)
{
    // A 64-bit value can hold both the largest unsigned and the smallest signed 32-bit number;
    // isSigned chooses the printer and the narrowing cast.
    struct Case {
        bool isSigned;
        int64_t value;
        const char* text;
    };
    const Case cases[] = {{false, 0, "0"}, {false, 4294967295LL, "4294967295"},
                          {true, -12, "-12"}, {true, -2147483647LL - 1, "-2147483648"},
                          {true, 905, "905"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Paper();
        Window(0, 0, 320, 200);
        textX = 7;
        textY = 9;
        if (c.isSigned)
            US_PrintSignedNum(static_cast<int32_t>(c.value));
        else
            US_PrintUnsignedNum(static_cast<uint32_t>(c.value));
        ExpectScreen(Expected({{c.text, At(7, 9)}}));
        // Digits and the minus sign are all 4 wide in this font, so "-12" moves textX from 7 to
        // 19.
        EXPECT_EQ(textX, 7 + 4 * std::strlen(c.text));
    }
}

TEST_F(TextTest, CenteredPrintersPlaceTheTextAndLeaveThePrintPosition)
{
    Window(40, 30, 100, 51);
    // Values that neither text is drawn at, so any change to the print position would show.
    textX = 1;
    textY = 2;
    US_PrintCenteredIn("AW", 0, 0, 31, 20);  // 10 wide: x = (31 - 10) / 2, y = (20 - 5) / 2
    US_PrintWindowCentered("A");             // x = 40 + (100 - 4) / 2, y = 30 + (51 - 5) / 2
    ExpectScreen(Expected({{"AW", At(10, 7)}, {"A", At(88, 53)}}));
    EXPECT_EQ(textX, 1);
    EXPECT_EQ(textY, 2);
}

TEST_F(TextTest, CPrintLinesCentresEachLineAndIgnoresAFinalLineFeed)
{
    Window(20, 10, 41, 100);
    textY = 12;
    US_CPrintLines("WORD\n");
    EXPECT_EQ(textY, 12 + kFontHeight) << "one word and a line feed are one line";
    // Three lines go at 17, 22 and 27, the middle one blank, which leaves textY at 32.
    US_CPrintLines("A\n\nAB");
    EXPECT_EQ(textY, 12 + 4 * kFontHeight) << "an empty line between two counts";
    // WORD is 18 wide: x = 20 + (41 - 18) / 2; A: 20 + 37 / 2; AB: 20 + 33 / 2.
    ExpectScreen(Expected({{"WORD", At(31, 12)},
                                                {"A", At(38, 17)},
                                                {"AB", At(36, 27)}}));
}

TEST_F(TextTest, CPrintLineWiderThanTheWindowIsFatal)
{
    // 12 pixels are exactly three letters of 4, so "AAA" just fits and "AAAB", at 16, does not.
    Window(0, 0, 12, 50);
    textY = 0;
    US_CPrintLine("AAA");  // exactly as wide as the window: fine
    EXPECT_EQ(textY, kFontHeight);
    // The fatal error ends the process, so it runs in a child whose exit status and output can be
    // examined here.
    ProcessResult r = RunInChild([] { US_CPrintLine("AAAB"); });
    EXPECT_EQ(r.exitStatus, 1);
    // (A sanitizer build may append its own report.)
    EXPECT_THAT(r.output, ::testing::StartsWith("US_CPrintLine() - String exceeds width\n"));
}

// The screen size is in pixels, while the window is in 8x8 cells of the 320x200 layout whatever
// the real resolution.
struct FrameCase {
    unsigned screenW, screenH;
    int x, y, w, h;
};

TEST_F(TextTest, OpenWindowWipesAndFramesWithTheEightTiles)
{
    // The 640x400 case checks scaling by 2. The window of size 0 has no edges or inside, so only
    // its four corner tiles remain, touching each other at cells (9, 9) to (10, 10).
    const FrameCase cases[] = {{320, 200, 2, 3, 4, 2}, {320, 200, 1, 1, 1, 1},
                               {640, 400, 5, 2, 3, 4}, {320, 200, 10, 10, 0, 0}};
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y
                                        << " on " << c.screenW);
        OpenScreen(c.screenW, c.screenH);
        textX = textY = 99;
        US_OpenWindow(c.x, c.y, c.w, c.h);
        // Window coordinates stay in 320x200 units on a larger screen too: x = 5 gives winX 40 at
        // 640x400.
        EXPECT_EQ(winX, 8 * c.x);
        EXPECT_EQ(winY, 8 * c.y);
        EXPECT_EQ(winWidth, 8 * c.w);
        EXPECT_EQ(winHeight, 8 * c.h);
        EXPECT_EQ(textX, winX);
        EXPECT_EQ(textY, winY);

        // Expected colour of each 8x8 cell, in cell units: frame column x - 1 and x + w,
        // frame row y - 1 and y + h.
        auto expected = [&](int cx, int cy) -> int {
            const bool left = cx == c.x - 1, right = cx == c.x + c.w;
            const bool top = cy == c.y - 1, bottom = cy == c.y + c.h;
            const bool inX = cx >= c.x && cx < c.x + c.w, inY = cy >= c.y && cy < c.y + c.h;
            if (top && left) return 100 + 0;
            if (top && right) return 100 + 2;
            if (bottom && left) return 100 + 5;
            if (bottom && right) return 100 + 7;
            if (top && inX) return 100 + 1;
            if (bottom && inX) return 100 + 6;
            if (left && inY) return 100 + 3;
            if (right && inY) return 100 + 4;
            if (inX && inY) return 15;
            return kPaper;
        };
        // A cell covers 8 * s real pixels each way, so at 640x400 cell (5, 2) starts at pixel (80,
        // 32). The loops visit all 40 by 25 cells, so drawing outside the frame is caught as well.
        const int s = static_cast<int>(scaleFactor);
        int wrong = 0;
        for (int cy = 0; cy < 25; cy++)
            for (int cx = 0; cx < 40; cx++)
                for (int i = 0; i < 8 * s; i++)
                    for (int j = 0; j < 8 * s; j++) {
                        const int got = Pixel(screenBuffer, cx * 8 * s + j, cy * 8 * s + i);
                        if (got != expected(cx, cy) && wrong++ < 3)
                            ADD_FAILURE() << "cell (" << cx << ", " << cy << ") has " << got
                                          << ", expected " << expected(cx, cy);
                    }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(TextTest, WipeWindowFillsWithWhiteAndHomesThePrintPosition)
{
    // The fixture's paper is already the wipe colour, so the screen is painted 0 first to make the
    // wiped area countable.
    SDL_FillRect(screenBuffer, nullptr, 0);
    Window(16, 8, 24, 10);
    textX = textY = 100;
    US_WipeWindow();
    EXPECT_EQ(textX, 16);
    EXPECT_EQ(textY, 8);
    int white = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            white += Pixel(screenBuffer, x, y) == 15;
    // The count gives the area, and the two opposite corners give the place: 16 + 24 - 1 = 39 and
    // 8 + 10 - 1 = 17.
    EXPECT_EQ(white, 24 * 10);
    EXPECT_EQ(Pixel(screenBuffer, 16, 8), 15);
    EXPECT_EQ(Pixel(screenBuffer, 39, 17), 15);
}

// ---------------------------------------------------------------------------------------
// Line editor, driven by key events pushed from the virtual clock

// An event, or with `mod` set, a change of the keyboard modifiers (SDL keeps those apart
// from pushed events).
struct Timed {
    uint32_t at;
    SDL_Event event;
    // -1 marks an ordinary event. Zero cannot serve for that, because KMOD_NONE is 0 and is itself
    // scheduled to release shift.
    int mod = -1;
};
// Kept at file scope because the clock callback receives only the time. Times are absolute virtual
// milliseconds, so each test case clears the list and resets the clock together.
std::vector<Timed> schedule;

// Delivers each entry that has come due and removes it, so it is sent once even if the clock jumps
// past its time. Entries due in the same call go out in list order, not sorted by time.
void PushDue(uint32_t now)
{
    for (auto it = schedule.begin(); it != schedule.end();) {
        if (it->at <= now) {
            if (it->mod >= 0)
                SDL_SetModState(static_cast<SDLMod>(it->mod));
            else
                SDL_PushEvent(&it->event);
            it = schedule.erase(it);
        } else {
            ++it;
        }
    }
}

// A key script: each key is pressed and released 20 ms later, keys 60 ms apart.
struct Script {
    uint32_t t = 100;
    Script& Tap(ScanCode k)
    {
        schedule.push_back({t, KeyEvent(k, true)});
        schedule.push_back({t + 20, KeyEvent(k, false)});
        t += 60;
        return *this;
    }
    Script& Type(const char* text)
    {
        // A character doubles as its key code, so this reaches only unshifted keys. Capitals and
        // signs such as '!' need a modifier entry around the keys.
        for (const char* c = text; *c; c++)
            Tap(*c);
        return *this;
    }
};

class EditTest : public TextTest {
protected:
    // The clock calls a test installs go back to the defaults when it ends.
    PL_CallsGuard<PL_ClockCalls> clockGuard{clockcalls, defaultclockcalls};
    void SetUp() override
    {
        // The base fixture comes first because it starts SDL and sets the virtual clock; from the
        // hook below onwards, each clock advance feeds the schedule.
        TextTest::SetUp();
        schedule.clear();
        clockcalls.advanced = PushDue;
        IN_Startup();
    }
    void TearDown() override
    {
        // The hook is removed before anything shuts down, so entries left in the schedule are not
        // pushed meanwhile. The guard alone would act too late, when the fixture is destroyed. The
        // rest undoes SetUp in reverse order.
        clockcalls = defaultclockcalls;
        IN_Shutdown();
        TextTest::TearDown();
    }
};

struct EditCase {
    const char* name;
    const char* start;
    std::vector<ScanCode> keys;  // sc_None stands for typing `typed`
    bool allowCancel;
    // 0 means no limit of the caller's own.
    int maxChars, maxWidth;
    bool accepted;
    const char* result;
};

TEST_F(EditTest, KeysEditTheLine)
{
    const ScanCode T = sc_None;
    // Width is tested before a character is added, not after. "hi " is 10 wide, so a limit of 10
    // refuses 'W'. A limit of 11 lets it in, reaching 16, and then refuses '!'. Start text over
    // maxChars is kept whole; only growth is refused.
    const EditCase cases[] = {
        {"typing", "", {T, sc_Return}, true, 0, 0, true, "hi W!"},
        {"keypad enter accepts", "ok", {sc_KeypadEnter}, true, 0, 0, true, "ok"},
        {"backspace before the cursor", "ABCD", {sc_LeftArrow, sc_LeftArrow, sc_BackSpace, sc_Return}, true, 0, 0, true, "ACD"},
        {"delete at the cursor", "ABCD", {sc_Home, sc_Delete, sc_End, sc_BackSpace, sc_Return}, true, 0, 0, true, "BC"},
        {"backspace at 0 and delete at the end do nothing", "AB", {sc_Home, sc_BackSpace, sc_End, sc_Delete, sc_Return}, true, 0, 0, true, "AB"},
        {"insert in the middle", "AC", {sc_LeftArrow, T, sc_Return}, true, 0, 0, true, "Ahi W!C"},
        {"left stops at 0, right at the end", "AB", {sc_LeftArrow, sc_LeftArrow, sc_LeftArrow, T, sc_Return}, true, 0, 0, true, "hi W!AB"},
        {"right at the end adds a space, left takes it back", "AB", {sc_RightArrow, sc_LeftArrow, sc_LeftArrow, sc_RightArrow, sc_Return}, true, 0, 0, true, "AB"},
        {"a space added at the end stays once typed after", "AB", {sc_RightArrow, T, sc_Return}, true, 0, 0, true, "AB hi W!"},
        {"keys without characters type nothing", "A", {sc_Insert, sc_PgUp, sc_PgDn, sc_Tab, sc_F1, sc_Return}, true, 0, 0, true, "A"},
        {"escape cancels", "AB", {T, sc_Escape}, true, 0, 0, false, "untouched"},
        {"escape ignored without cancel", "AB", {sc_Escape, sc_Return}, false, 0, 0, true, "AB"},
        {"max chars", "", {T, sc_Return}, true, 3, 0, true, "hi "},
        {"max chars counts the start text", "ABCD", {T, sc_Return}, true, 3, 0, true, "ABCD"},
        {"max width", "", {T, sc_Return}, true, 0, 10, true, "hi "},   // 4 + 4 + 2 = 10
        {"max width is a lower bound of the last width", "", {T, sc_Return}, true, 0, 11, true, "hi W"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        schedule.clear();
        Paper();
        PL_UseVirtualClock(0);
        Script script;
        for (ScanCode k : c.keys) {
            if (k == sc_None) {
                script.Type("hi ");
                // The shift entry comes 10 ms before the next key press, so the modifier is
                // already set when that key is read. It is dropped again only after the last key
                // has been released.
                schedule.push_back({script.t, {}, KMOD_LSHIFT});
                script.t += 10;
                script.Type("w1");  // shifted: "W!"
                schedule.push_back({script.t, {}, KMOD_NONE});
                script.t += 10;
            } else {
                script.Tap(k);
            }
        }
        // The filler text shows that a cancelled edit leaves the caller's buffer alone.
        char buffer[US_MAXSTRING] = "untouched";
        const bool accepted =
            US_EditLine(40, 60, buffer, c.start, c.allowCancel, c.maxChars, c.maxWidth);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_STREQ(buffer, c.result);
        // After the last Tap, script.t is 60 past that key's press. A lone Enter pressed at 100
        // leaves it at 160, so the editor must return from 100 up to, but not including, 210.
        EXPECT_GE(PL_GetTicks(), script.t - 60) << "the editor ran until the last key";
        EXPECT_LT(PL_GetTicks(), script.t + 50) << "and ended on it";
        if (c.accepted) {
            // The reference holds the text alone, so this also checks that the cursor and any
            // deleted characters are gone from the screen buffer.
            ExpectScreen(Expected({{c.result, At(40, 60)}}));
        }
        // The key that ended the edit must not stay behind as input for whatever reads the
        // keyboard next.
        EXPECT_EQ(LastScan, sc_None);
        EXPECT_FALSE(Keyboard[sc_Return]);
    }
}

TEST_F(EditTest, TextStopsAtTheBufferLimit)
{
    // The longest text that still leaves room for the terminating zero in a buffer of
    // US_MAXSTRING.
    const std::string full(US_MAXSTRING - 1, 'A');
    struct Case {
        const char* name;
        ScanCode key;
        int maxChars;
    };
    // Typing, a new ring character at the end (Up) and a new space at the end (Right).
    const Case cases[] = {{"typing", sc_X, 0}, {"typing, maxChars above the buffer", sc_X, 500},
                          {"up at the end", sc_UpArrow, 0}, {"up, maxChars above the buffer", sc_UpArrow, 500},
                          {"right at the end", sc_RightArrow, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schedule.clear();
        PL_UseVirtualClock(0);
        Script script;
        script.Tap(c.key).Tap(sc_Return);
        // The extra bytes hold '#', so a write just past the limit changes buffer[US_MAXSTRING]
        // instead of going unnoticed.
        char buffer[US_MAXSTRING + 16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_TRUE(US_EditLine(0, 0, buffer, full.c_str(), true, c.maxChars, 0));
        EXPECT_EQ(std::string(buffer), full);
        EXPECT_EQ(buffer[US_MAXSTRING], '#') << "nothing written past the text";
    }

    // One below the limit, one more character fits.
    schedule.clear();
    PL_UseVirtualClock(0);
    Script script;
    script.Type("xy").Tap(sc_Return);
    char buffer[US_MAXSTRING];
    // The start text is one short of full, so 'x' fills the last place and 'y' is refused.
    EXPECT_TRUE(US_EditLine(0, 0, buffer, full.substr(1).c_str(), true, 0, 0));
    EXPECT_EQ(std::string(buffer), full.substr(1) + "x");
}

TEST_F(EditTest, ButtonsCountOnlyAfterTheEditorHasBeenOpenHalfASecond)
{
    // accepted is compared only when ends is true; otherwise Return must end the edit with true.
    struct Case {
        const char* name;
        ScanCode held;
        bool allowCancel;
        bool ends;
        bool accepted;
    };
    const Case cases[] = {{"accept held from the start", sc_Control, true, true, true},
                          {"cancel held from the start", sc_Alt, true, true, false},
                          {"cancel not allowed", sc_Alt, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schedule.clear();
        // A case that ends at 1500 ms never receives its release at 1800, so the button would
        // still count as held in the next case without this.
        IN_ClearKeysDown();
        PL_UseVirtualClock(1000);  // tic 70
        schedule.push_back({1000, KeyEvent(c.held, true)});
        schedule.push_back({1800, KeyEvent(c.held, false)});
        // Return is the way out for the case where the held button must not end the edit.
        schedule.push_back({2000, KeyEvent(sc_Return, true)});
        schedule.push_back({2020, KeyEvent(sc_Return, false)});
        char buffer[US_MAXSTRING] = "";
        const bool accepted = US_EditLine(0, 0, buffer, "OK", c.allowCancel, 0, 0);
        if (c.ends) {
            // More than 34 tics after tic 70: tic 105, at 1500 ms.
            EXPECT_GE(PL_GetTicks(), 1500u);
            EXPECT_LT(PL_GetTicks(), 1510u);
            EXPECT_EQ(accepted, c.accepted);
        } else {
            EXPECT_GE(PL_GetTicks(), 2000u);
            EXPECT_TRUE(accepted) << "only Return ended it";
        }
    }
}

TEST_F(EditTest, HeldDirectionStepsAtOnceAfter18TicsThenEvery9)
{
    // Up held from tic 0 steps the first character through the ring: " ", A, B, ...
    // Steps come at tics 0, 18, 27, 36, ... on the passes, 5 ms apart, that first reach
    // them: 0, 260, 390 and 515 ms. A release is seen on the first pass at or after it.
    struct Case {
        uint32_t releaseMs;
        const char* result;
    };
    // A release at 260 is seen on the same pass as the second step and prevents it, leaving "A";
    // one at 261 is seen on the pass at 265, after "B" has appeared. By 1000 ms steps have come at
    // tics 0, 18, 27, 36, 45, 54 and 63: seven steps, "G".
    const Case cases[] = {{100, "A"}, {260, "A"}, {261, "B"}, {390, "B"}, {391, "C"},
                          {515, "C"}, {516, "D"}, {1000, "G"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.releaseMs);
        schedule.clear();
        IN_ClearKeysDown();
        PL_UseVirtualClock(0);
        schedule.push_back({0, KeyEvent(sc_UpArrow, true)});
        schedule.push_back({c.releaseMs, KeyEvent(sc_UpArrow, false)});
        schedule.push_back({1500, KeyEvent(sc_Return, true)});
        char buffer[US_MAXSTRING] = "";
        // A null start text begins an empty line.
        EXPECT_TRUE(US_EditLine(0, 0, buffer, nullptr, true, 0, 0));
        EXPECT_STREQ(buffer, c.result);
    }
}

TEST_F(EditTest, DirectionsWalkTheRingAndTheCursor)
{
    struct Case {
        const char* name;
        const char* start;
        std::vector<ScanCode> taps;
        int maxChars;
        const char* result;
    };
    // Up or Down at the end adds a character, starting from the space, and leaves the cursor in
    // front of it. Further steps change that same character, and Right is needed to go past it:
    // keypad 8, 6, 2 gives 'A', a move, then '9'. In "AB" with a limit of 2, Left then Up only
    // replaces 'B' with 'C'.
    const Case cases[] = {
        {"down from the end wraps to 9", "", {sc_DownArrow}, 0, "9"},
        {"up then down returns", "Q", {sc_LeftArrow, sc_UpArrow, sc_DownArrow, sc_DownArrow}, 0, "P"},
        {"a character outside the ring counts as the space", "a", {sc_LeftArrow, sc_UpArrow}, 0, "A"},
        {"up from 9 wraps to space", "9", {sc_LeftArrow, sc_UpArrow}, 0, " "},
        {"keypad arrows without num lock", "", {sc_Keypad8, sc_Keypad6, sc_Keypad2}, 0, "A9"},
        {"up at the end respects maxChars", "AB", {sc_UpArrow}, 2, "AB"},
        {"right at the end respects maxChars", "AB", {sc_RightArrow, sc_UpArrow}, 2, "AB"},
        {"up in the middle is no growth", "AB", {sc_LeftArrow, sc_UpArrow}, 2, "AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schedule.clear();
        IN_ClearKeysDown();
        PL_UseVirtualClock(0);
        Script script;
        for (ScanCode k : c.taps)
            script.Tap(k);
        script.Tap(sc_Return);
        char buffer[US_MAXSTRING] = "";
        EXPECT_TRUE(US_EditLine(0, 0, buffer, c.start, true, c.maxChars, 0));
        EXPECT_STREQ(buffer, c.result);
    }
}

TEST_F(EditTest, CursorShowsAtOnceBlinksEvery36TicsAndFollowsTheCursor)
{
    // Sampled on the display, which holds what the last pass showed. Text "AB" at (40, 60):
    // the cursor column is x + width of the text before it - 1.
    struct Sample {
        uint32_t at;
        int column;
        bool ink;
    };
    // Static so that the lambda below can use it without a capture. A sample is taken only when
    // the clock lands exactly on its time, so the times must be multiples of the 5 ms pass.
    static const Sample samples[] = {
        {30, 40 + 8 - 1, true},    // shown from the first pass
        {500, 40 + 8 - 1, true},   // tic 35
        {530, 40 + 8 - 1, false},  // off from tic 36 ...
        {1020, 40 + 8 - 1, false},
        {1040, 40 + 8 - 1, true},  // ... on again from tic 72
        {1230, 40 + 4 - 1, true},  // moved left at 1200: shown at once in the new place
        {1230, 40 + 8 - 1, false},
    };
    static std::vector<std::string> failures;
    // The list is static and would otherwise keep entries from an earlier run of this test in the
    // same process.
    failures.clear();
    clockcalls.advanced = [](uint32_t now) {
        // This hook replaces the fixture's, so it has to feed the schedule itself or no key would
        // ever arrive.
        PushDue(now);
        for (const Sample& s : samples)
            if (s.at == now) {
                // The cursor counts as shown only if all five rows of the column are ink; the
                // glyphs leave that column blank.
                bool ink = true;
                for (int row = 0; row < kFontHeight; row++)
                    ink &= Pixel(displaySurface, s.column, 60 + row) == kInk;
                if (ink != s.ink)
                    failures.push_back(std::to_string(now) + " ms, column " +
                                       std::to_string(s.column));
            }
    };
    PL_UseVirtualClock(0);
    schedule.push_back({1200, KeyEvent(sc_LeftArrow, true)});
    schedule.push_back({1210, KeyEvent(sc_LeftArrow, false)});
    schedule.push_back({1300, KeyEvent(sc_Return, true)});
    char buffer[US_MAXSTRING];
    EXPECT_TRUE(US_EditLine(40, 60, buffer, "AB", true, 0, 0));
    for (const std::string& f : failures)
        ADD_FAILURE() << "cursor wrong at " << f;
    // Checked on the display rather than the buffer, so the editor must also have shown the erased
    // cursor before returning. Column 43 is where the cursor stood after the move left.
    for (int row = 0; row < kFontHeight; row++) {
        EXPECT_EQ(Pixel(displaySurface, 40 + 4 - 1, 60 + row), kPaper) << "cursor left on";
    }
}
}  // namespace
