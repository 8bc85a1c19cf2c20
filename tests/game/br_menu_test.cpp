// The menu framework on the Halvard data set and the virtual clock: navigation, the cursor's
// timing, message boxes, confirmation and the combined control reading, driven by pushed
// key and mouse events. Also the menu music.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "menu_fixture.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"

namespace {

// The SDL audio callback is paused here, so a song moves on only by the blocks a test mixes itself
// and the positions do not depend on real time.
class MenuMusic : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        SDL_PauseAudio(1);
    }

    // Mixes `ms` milliseconds of music into a throwaway buffer, which moves the song position on.
    // The size allows 4 bytes per sample: at 44100 Hz, 3000 ms need 44100 * 4 * 3000 / 1000 =
    // 529200 bytes.
    static void Mix(int ms)
    {
        std::vector<uint8_t> block(static_cast<size_t>(optSampleRate) * 4 * ms / 1000);
        SD_MixFmOutput(nullptr, block.data(), static_cast<int>(block.size()));
    }
};

TEST_F(MenuMusic, StartsTheSongFromItsBeginningAndReturnsWhereThePreviousMusicStopped)
{
    if (!adlibAvailable)
        GTEST_SKIP() << "no FM chip: the music device stays off";
    ASSERT_EQ(musicDevice, MUSIC_ADLIB) << "the defaults choose FM music when it is there";

    progress.levelnum = 0;
    BeginLevelMusic();
    Mix(3000);
    // The return value belongs to the music being replaced, here the level song, and not to the
    // song being started.
    const int played = StartCPMusic(INTROSONG);
    EXPECT_GT(played, 0) << "three seconds of the level song were played";
    EXPECT_EQ(menusong, INTROSONG);
    EXPECT_TRUE(SD_MusicPlaying());
    EXPECT_NE(audiosegs[STARTMUSIC + INTROSONG], nullptr);

    // Nothing of the intro song has been mixed yet: stopping it reports its start.
    EXPECT_EQ(StartCPMusic(MENUSONG), 0);
    EXPECT_EQ(menusong, MENUSONG);
    Mix(1000);
    // A second of the menu song was mixed since it started, so replacing it reports a position
    // past the start, unlike the swap before it with no mixing in between.
    EXPECT_GT(StartCPMusic(INTROSONG), 0);
}

// ---------------------------------------------------------------------------------------
// Navigation

// Apple, (Banana), Berry, Cherry, (Blue): the bracketed items are disabled.
CP_iteminfo testinfo;
CP_itemtype testitems[5];
std::vector<std::pair<uint32_t, int>> moves;  // (tic, item) whenever the cursor's item changes

// Called with the current item again and again while HandleMenu runs, so repeats are dropped. The
// first entry is the item the menu opened on: two presses of Down from item 0 leave the entries 0,
// 1, 2.
void RecordMove(int which)
{
    if (moves.empty() || moves.back().second != which)
        moves.push_back({GetTimeCount(), which});
}

class MenuNavigation : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        SetupControlPanel();
        // Left 76, top 55, five items, cursor on item 0, indent 24. The item texts therefore start
        // at x = 76 + 24 = 100, which the highlight check of the blinking test relies on.
        testinfo = {76, 55, 5, 0, 24};
        const CP_itemtype items[5] = {{1, "Apple", nullptr}, {0, "Banana", nullptr},
                                      {1, "Berry", nullptr}, {1, "Cherry", nullptr},
                                      {0, "Blue", nullptr}};
        // The items are global and one test enables all of them, so the disabled ones must be put
        // back before each test.
        std::copy(std::begin(items), std::end(items), testitems);
        moves.clear();
        ClearMScreen();
        DrawMenu(&testinfo, testitems);
    }
};

TEST_F(MenuNavigation, MovesSkipDisabledItemsWrapAtBothEndsAndLettersJumpForwardWrapping)
{
    struct Case {
        const char* what;
        int start;
        std::vector<int> keys;
        int chosen;
    };
    // Each case starts on an active item. For the wrapping search, 'b' from Cherry (3) passes the
    // disabled Blue (4), then Apple (0) and the disabled Banana (1), and stops on Berry (2).
    const Case cases[] = {
        {"up from the first wraps to the last active", 0, {SDLK_UP}, 3},
        {"down from the last active wraps to the first", 3, {SDLK_DOWN}, 0},
        {"down skips the disabled item", 0, {SDLK_DOWN}, 2},
        {"up skips the disabled item", 2, {SDLK_UP}, 0},
        {"a letter jumps to the next active item with it", 0, {'b'}, 2},
        {"a letter search wraps past disabled items", 3, {'b'}, 2},
        {"a letter matches upper and lower case", 2, {'a'}, 0},
        {"a letter nothing starts with leaves the cursor", 2, {'z'}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testinfo.curpos = static_cast<int16_t>(c.start);
        uint32_t at = 100;
        // 600 ms are 42 tics, more than the 20 tics between repeated moves, so a move is over
        // before Return arrives.
        for (int key : c.keys) {
            script.Key(at, key);
            at += 600;
        }
        script.Key(at, SDLK_RETURN);
        EXPECT_EQ(HandleMenu(&testinfo, testitems, nullptr), c.chosen);
        EXPECT_EQ(testinfo.curpos, c.chosen);
        EXPECT_EQ(lastchoice, c.chosen);
    }
    // Escape is told apart from a choice by -1, as 0 is a valid item.
    script.Key(100, SDLK_ESCAPE);
    EXPECT_EQ(HandleMenu(&testinfo, testitems, nullptr), -1) << "Escape";
}

TEST_F(MenuNavigation, AHeldDirectionMovesOneItemPer20TicsAndSoonerWhenReleased)
{
    // With every item active a step is exactly one item, so the recorded moves count the steps.
    for (CP_itemtype& item : testitems)
        item.avail = 1;

    // Held for 1.5 s: the first move at once, then one per 20 tics and the half step.
    testinfo.curpos = 0;
    script.Hold(100, SDLK_DOWN, 1500);
    script.Key(2500, SDLK_RETURN);
    HandleMenu(&testinfo, testitems, RecordMove);
    ASSERT_GE(moves.size(), 4u);
    // Starts at 2 because the gap before moves[1] is only the wait for the key. The upper limit is
    // 20 tics plus 8 for the half step (114 ms), with two to spare.
    for (size_t i = 2; i < moves.size(); i++) {
        const uint32_t gap = moves[i].first - moves[i - 1].first;
        EXPECT_GE(gap, 20u) << "move " << i;
        EXPECT_LE(gap, 30u) << "move " << i;
    }
    // 1.5 s is 105 tics: four or five steps of 20 tics plus the 114 ms half step.
    EXPECT_GE(moves.size() - 1, 3u);
    // With 28 tics a step, moves fall at about 0, 28, 56 and 84 of the 105 tics held, so four fit.
    // Without the half step there would be six.
    EXPECT_LE(moves.size() - 1, 4u);

    // Released and pressed again, the next move does not wait out the 20 tics.
    moves.clear();
    testinfo.curpos = 0;
    script.Key(100, SDLK_DOWN, 30);
    // The second press comes 200 ms, or 14 tics, after the first, which is why a gap below 20 tics
    // shows that releasing the key cut the wait short.
    script.Key(300, SDLK_DOWN, 30);
    script.Key(1200, SDLK_RETURN);
    HandleMenu(&testinfo, testitems, RecordMove);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[2].second, 2);
    EXPECT_LT(moves[2].first - moves[1].first, 20u);
}

TEST_F(MenuNavigation, TheCursorBlinksAndLeavingOnAnotherItemBlanksIt)
{
    testinfo.curpos = 0;
    lastchoice = 0;
    // The cursor's column is rounded down to a multiple of 8: left 76 gives x = 72, and top 55
    // gives y = 53.
    const int x = testinfo.left & ~7, y = testinfo.top - 2;
    // Picture A first, B after 8 tics for 8 tics, then A for 70.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> looks;
    // The callback is a lambda without captures, so what it needs is passed through statics, set
    // again on each run.
    static std::vector<std::pair<uint32_t, std::vector<uint8_t>>>* out;
    out = &looks;
    static int cx, cy;
    cx = x;
    cy = y;
    script.Key(2000, SDLK_DOWN);
    script.Key(3000, SDLK_RETURN);
    HandleMenu(&testinfo, testitems, [](int) {
        std::vector<uint8_t> area;
        for (int j = 0; j < 16; j++)
            for (int i = 0; i < 24; i++)
                area.push_back(ScreenPixel(cx + i, cy + j));
        // Only a changed picture is stored, with the tic it first appeared, so the differences
        // between entries are the times each picture stayed up.
        if (out->empty() || out->back().second != area)
            out->push_back({GetTimeCount(), area});
    });
    ASSERT_GE(looks.size(), 3u);
    EXPECT_NE(looks[0].second, looks[1].second);
    EXPECT_EQ(looks[0].second, looks[2].second) << "A, B, A";
    // One tic more than the 8 waited is expected, with one of tolerance: 8 to 10 tics pass.
    EXPECT_NEAR(static_cast<int>(looks[1].first - looks[0].first), 9, 1);
    EXPECT_NEAR(static_cast<int>(looks[2].first - looks[1].first), 9, 1);
    if (looks.size() > 3) {
        EXPECT_NEAR(static_cast<int>(looks[3].first - looks[2].first), 71, 1);
    }

    // Chosen on another item than last time: no cursor left behind, the item stays lit.
    EXPECT_EQ(testinfo.curpos, 2);
    EXPECT_TRUE(cursorredraw);
    // Items are 13 pixels apart, so the cursor of item 2 sits at 53 + 26 = 79. The check below
    // also takes in the pixel column just left of it.
    const int cursorY = y + 13 * 2;
    for (int j = 0; j < 16; j++)
        for (int i = -1; i < 24; i++)
            ASSERT_EQ(ScreenPixel(x + i, cursorY + j), BKGDCOLOR) << i << "," << j;
    EXPECT_TRUE(AreaHasColour(100, 55 + 26, 60, 10, HIGHLIGHT));
}

// ---------------------------------------------------------------------------------------
// Message boxes

TEST_F(MenuNavigation, AThreeLineMessageIsCentredWithAFrameFivePixelsAroundTheText)
{
    // A background in a colour the box does not use makes anything drawn outside the frame show
    // up.
    VWB_Bar(0, 0, 320, 200, 50);
    winX = 0;
    winHeight = 200;
    const char* text = "First line\nThe second, longest line\nEnd";
    Message(text);

    uint16_t w1, w2, w3, h;
    VW_MeasurePropString("First line", &w1, &h);
    VW_MeasurePropString("The second, longest line", &w2, &h);
    VW_MeasurePropString("End", &w3, &h);
    // The last line counts with 10 extra pixels, so a box whose last line is the widest comes out
    // wider than its text. Here the second line decides.
    const int width = std::max({int(w1), int(w2), int(w3) + 10});
    const int height = 3 * h;
    const int x = 160 - width / 2, y = 100 - height / 2;
    const int left = x - 5, top = y - 5, right = x + width + 5, bottom = y + height + 5;

    // The top and left edges are HIGHLIGHT and the bottom and right ones 0. The corner at (right,
    // bottom) belongs to the dark edges, so the frame covers width + 11 by height + 11 pixels.
    EXPECT_EQ(ScreenPixel(left, top), HIGHLIGHT);
    EXPECT_EQ(ScreenPixel(right - 1, top), HIGHLIGHT);
    EXPECT_EQ(ScreenPixel(left, bottom - 1), HIGHLIGHT);
    EXPECT_EQ(ScreenPixel(right, bottom), 0);
    EXPECT_EQ(ScreenPixel(right, top + 1), 0);
    EXPECT_EQ(ScreenPixel(left + 1, bottom), 0);
    EXPECT_EQ(ScreenPixel(left - 1, top), 50) << "nothing outside the frame";
    EXPECT_EQ(ScreenPixel(right + 1, bottom), 50);
    EXPECT_EQ(ScreenPixel(left + 1, top + 1), TEXTCOLOR);

    // The text (colour 0 on TEXTCOLOR) fills the rows of three lines and starts at x.
    EXPECT_FALSE(AreaHasColour(left + 1, top + 1, x - left - 1, bottom - top - 1, 0));
    for (int line = 0; line < 3; line++)
        EXPECT_TRUE(AreaHasColour(x, y + line * h, width, h, 0)) << "line " << line;
    EXPECT_FALSE(AreaHasColour(x, top + 1, width, y - top - 1, 0));
    // These rows end just above the bottom edge, which has the same colour 0 as the text and would
    // otherwise be found.
    EXPECT_FALSE(AreaHasColour(x, y + height, width, bottom - y - height, 0));
}

TEST_F(MenuNavigation, ConfirmAnswersYesForYAndTheFirstButtonAndNoOtherwise)
{
    // Both flags are needed for the mouse cases, since the mouse is read only when it is enabled
    // and grabbed.
    usemouse = true;
    inputGrabbed = true;
    struct Case {
        const char* what;
        int key;    // 0: a mouse button instead
        int mouse;  // SDL button
        bool yes;
    };
    const Case cases[] = {
        {"Y", 'y', 0, true},
        {"N", 'n', 0, false},
        {"Escape", SDLK_ESCAPE, 0, false},
        {"Ctrl, the first button", SDLK_LCTRL, 0, true},
        {"Alt, the second button", SDLK_LALT, 0, false},
        {"the left mouse button", 0, SDL_BUTTON_LEFT, true},
        {"the right mouse button", 0, SDL_BUTTON_RIGHT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the centre so that an offset left by an earlier case cannot count as a
        // direction.
        SDL_WarpMouse(160, 100);
        if (c.key)
            script.Key(300, c.key);
        else
            script.Mouse(300, c.mouse);
        EXPECT_EQ(Confirm("Are you sure?"), c.yes);
    }
}

// ---------------------------------------------------------------------------------------
// The combined control reading

TEST_F(MenuNavigation, TheMouseGivesADirectionBeyond60PixelsAndIsCentredAgain)
{
    usemouse = true;
    inputGrabbed = true;
    struct Case {
        int x, y;
        Direction dir;
    };
    // The centre is (160, 100) and the offset must exceed 60: y = 39 is 61 away and gives north, y
    // = 40 is exactly 60 and gives nothing. When both axes exceed it, as at (230, 30), the
    // horizontal one wins.
    const Case cases[] = {
        {160, 39, dir_North}, {160, 40, dir_None},  {160, 161, dir_South},
        {160, 160, dir_None}, {221, 100, dir_East}, {99, 100, dir_West},
        {220, 100, dir_None}, {230, 30, dir_East},  {90, 170, dir_West},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        SDL_WarpMouse(static_cast<Uint16>(c.x), static_cast<Uint16>(c.y));
        ControlReading ci;
        ReadAnyControl(&ci);
        EXPECT_EQ(ci.dir, c.dir);
        int mx, my;
        SDL_GetMouseState(&mx, &my);
        if (c.dir != dir_None) {
            EXPECT_EQ(mx, 160);
            EXPECT_EQ(my, 100);
        } else {
            EXPECT_EQ(mx, c.x) << "a small offset stays for the next reading";
        }
    }

    // The right button is button 1 and the middle one button 2.
    SDL_WarpMouse(160, 100);
    // SDL numbers the middle button 2 and the right one 3, so the mapping swaps their order.
    for (auto [sdl, button] : {std::pair{SDL_BUTTON_LEFT, 0}, std::pair{SDL_BUTTON_RIGHT, 1},
                               std::pair{SDL_BUTTON_MIDDLE, 2}}) {
        SDL_Event e = MouseEvent(sdl, true);
        SDL_PushEvent(&e);
        ControlReading ci;
        ReadAnyControl(&ci);
        EXPECT_EQ(ci.button0, button == 0) << "SDL button " << sdl;
        EXPECT_EQ(ci.button1 != 0, button == 1) << "SDL button " << sdl;
        EXPECT_EQ(ci.button2 != 0, button == 2) << "SDL button " << sdl;
        // The release must be processed before the next round, or this button would still be down
        // when the next one is read.
        e = MouseEvent(sdl, false);
        SDL_PushEvent(&e);
        IN_ProcessEvents();
    }

    // Switched off, or without the grab, the mouse is not read.
    for (auto [mouse, grabbed] : {std::pair{false, true}, std::pair{true, false}}) {
        usemouse = mouse;
        inputGrabbed = grabbed;
        // 90 pixels above the centre would give north if the mouse were read, so no direction
        // proves that it was ignored.
        SDL_WarpMouse(160, 10);
        ControlReading ci;
        ReadAnyControl(&ci);
        EXPECT_EQ(ci.dir, dir_None);
    }
}

}  // namespace
