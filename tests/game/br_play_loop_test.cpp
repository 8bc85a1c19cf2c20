// The play loop: control polling from pushed events on the virtual clock, demo frames, the
// palette flashes, and whole frames of a level played from scripted input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "br_agent.h"
#include "br_draw.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_view.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_pm.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "player_fixture.h"
#include "writers.h"
#include "support/events.h"
#include "pl_calls.h"

namespace {

// Only queues the event. The key state changes when the events are next processed, by PollInput or
// IN_ProcessEvents, so tests can queue several keys for one poll.
void Key(ScanCode key, bool down)
{
    SDL_Event e = KeyEvent(key, down);
    SDL_PushEvent(&e);
}

class Controls : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        PL_UseVirtualClock(1000);
        IN_Startup();
        Load(RoomMap(1));
        usemouse = usejoystick = false;
        recordingdemo = playingdemo = false;
        // Frame tics are counted from this value. Setting it to the present makes the first poll
        // see just the tics the test lets pass.
        lasttickcount = static_cast<int32_t>(GetTimeCount());
    }

    // One poll after `tics` tics have passed since the last frame.
    void PollAfter(int tics)
    {
        // A tic is 1000 / 70, about 14.3 ms, so the clock is moved a millisecond at a time until
        // the count has risen by exactly `tics`; a fixed step in milliseconds could land a tic
        // off.
        const uint32_t start = GetTimeCount();
        while (GetTimeCount() < start + static_cast<uint32_t>(tics))
            PL_AdvanceVirtualClock(1);
        PollInput();
    }
};

// Walking steers 35 per tic and running 70, so Up with Shift for 3 tics gives -70 * 3 = -210. With
// Alt held the sideways value still goes to steerx, and only BTN_STRAFE tells the difference.
TEST_F(Controls, HeldKeysGiveButtonsAndSteeringForTheFrameTics)
{
    const struct {
        std::vector<ScanCode> keys;
        int tics;
        int32_t sx, sy;
        std::vector<int> buttons;
    } cases[] = {
        {{sc_UpArrow}, 1, 0, -35, {}},
        {{sc_UpArrow, sc_LShift}, 3, 0, -210, {BTN_RUN}},
        {{sc_LeftArrow, sc_DownArrow}, 2, -70, 70, {}},
        {{sc_Control, sc_Space, sc_3}, 1, 0, 0, {BTN_FIRE, BTN_USE, BTN_WEAPON3}},
        {{sc_RightArrow, sc_Alt}, 4, 140, 0, {BTN_STRAFE}},
    };
    for (const auto& c : cases) {
        IN_ClearKeysDown();
        for (ScanCode k : c.keys)
            Key(k, true);
        PollAfter(c.tics);
        EXPECT_EQ(frametics, c.tics);
        EXPECT_EQ(steerx, c.sx);
        EXPECT_EQ(steery, c.sy);
        // Goes through the whole button array, so a button that is down without its key fails as
        // well.
        for (int b = 0; b < NUMBUTTONS; b++)
            EXPECT_EQ(buttondown[b], std::find(c.buttons.begin(), c.buttons.end(), b) !=
                                         c.buttons.end())
                << "button " << b;
        // The releases stay queued until the next poll, where they come ahead of the next case's
        // presses.
        for (ScanCode k : c.keys)
            Key(k, false);
    }

    // The previous frame's buttons are kept for press detection.
    Key(sc_Space, true);
    PollAfter(1);
    PollAfter(1);
    EXPECT_TRUE(buttonprev[BTN_USE]);
    EXPECT_TRUE(buttondown[BTN_USE]);
}

TEST_F(Controls, ALongFrameCountsTenTics)
{
    // 200 ms are 14 tics, but a frame counts at most 10, so the steering is -35 * 10 and not -35 *
    // 14.
    PL_AdvanceVirtualClock(200);
    Key(sc_UpArrow, true);
    PollInput();
    EXPECT_EQ(frametics, 10);
    EXPECT_EQ(steery, -350);
}

TEST_F(Controls, TheMouseTurnsAndIsClampedToAHundredPerTic)
{
    usemouse = true;
    inputGrabbed = true;
    mousesens = 5;
    // The screen centre here is (320, 200). At sensitivity 5 x is scaled by 10 / 8 and y by 20 /
    // 8: -6 gives -7.5, cut to -7, and 4 gives 10. The limit grows with the frame, so 2 tics allow
    // 200 and 3 tics allow 300, which leaves -250 as it is.
    const struct {
        int dx, dy, tics;
        int32_t sx, sy;
    } cases[] = {
        {300, 0, 2, 200, 0},     // 300 * 10 / 8 = 375, clamped
        {-6, 4, 1, -7, 10},      // truncation toward zero
        {0, -100, 3, 0, -250},
    };
    for (const auto& c : cases) {
        // Handles what is still queued from the previous case before the mouse is moved for this
        // one.
        IN_ProcessEvents();
        SDL_WarpMouse(static_cast<Uint16>(320 + c.dx), static_cast<Uint16>(200 + c.dy));
        PollAfter(c.tics);
        EXPECT_EQ(steerx, c.sx) << c.dx;
        EXPECT_EQ(steery, c.sy) << c.dy;
        int mx, my;
        SDL_GetMouseState(&mx, &my);
        EXPECT_EQ(mx, 320) << "the mouse goes back to the centre";
        EXPECT_EQ(my, 200);
    }
}

TEST_F(Controls, RecordingStoresSteeringPerTicAndStopsNearTheEnd)
{
    usemouse = true;
    inputGrabbed = true;
    // A frame takes 3 bytes: buttons, x, y. Recording stops once the cursor reaches the last 8
    // bytes, here offset 14 - 8 = 6, so the first frame (offset 3) goes on and the second (offset
    // 6) ends the level.
    uint8_t buffer[14] = {};
    democursor = buffer;
    demolimit = buffer + sizeof buffer;
    recordingdemo = true;

    Key(sc_Control, true);
    IN_ProcessEvents();
    SDL_WarpMouse(320 - 6, 200);  // steerx -7
    PollInput();
    EXPECT_EQ(frametics, DEMOTICS);
    EXPECT_EQ(buffer[0], 0x01);
    // Steering is stored per tic as a signed byte: -7 / 4 is cut to -1, and play continues with -1
    // * 4 = -4. Without that the recorded run and its playback would drift apart.
    EXPECT_EQ(static_cast<int8_t>(buffer[1]), -1);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(steerx, -4) << "play goes on with what the demo will give back";
    EXPECT_EQ(exitreason, EXIT_NONE);

    // The second frame reaches the last 8 bytes: the level ends, values stay divided.
    Key(sc_Control, false);
    Key(sc_UpArrow, true);
    PollInput();
    EXPECT_EQ(democursor, buffer + 6);
    // Up gives -35 * 4 = -140 for the frame, stored as -35.
    EXPECT_EQ(static_cast<int8_t>(buffer[5]), -35);
    EXPECT_EQ(steery, -35);
    EXPECT_EQ(exitreason, EXIT_LEVELDONE);
    // The buffer is local, so recording must be off before it goes out of scope.
    recordingdemo = false;
}

TEST_F(Controls, PlaybackDecodesFramesAndEndsWithTheDemo)
{
    // Two frames. 0x05 has bits 0 and 2 set, which are BTN_FIRE and BTN_RUN; 0xFD is -3 and
    // becomes -12 over 4 tics. The second frame uses up the data, so it is still applied but also
    // ends the level.
    uint8_t demo[] = {0x05, 0xFD, 0x02, 0xFF, 0x00, 0x80};
    democursor = demo;
    demolimit = demo + sizeof demo;
    playingdemo = true;
    Key(sc_UpArrow, true);  // live input is not read

    PollInput();
    EXPECT_EQ(frametics, DEMOTICS);
    EXPECT_TRUE(buttondown[BTN_FIRE]);
    EXPECT_TRUE(buttondown[BTN_RUN]);
    EXPECT_FALSE(buttondown[BTN_STRAFE]);
    EXPECT_EQ(steerx, -12);
    EXPECT_EQ(steery, 8);
    EXPECT_EQ(exitreason, EXIT_NONE);

    PollInput();
    for (int b = 0; b < 8; b++)
        EXPECT_TRUE(buttondown[b]);
    // One byte holds eight buttons, so those from 8 upwards cannot come from a demo and must read
    // as up.
    for (int b = 8; b < NUMBUTTONS; b++)
        EXPECT_FALSE(buttondown[b]);
    EXPECT_EQ(steery, -128 * 4);
    EXPECT_EQ(exitreason, EXIT_LEVELDONE);

    // A demo cut inside a frame ends without reading past its end.
    uint8_t cut[] = {0x01, 0x02};
    democursor = cut;
    demolimit = cut + sizeof cut;
    exitreason = EXIT_NONE;
    PollInput();
    EXPECT_EQ(exitreason, EXIT_LEVELDONE);
    EXPECT_EQ(democursor, cut);
    playingdemo = false;
}

// ---------------------------------------------------------------------------------------
// Palette flashes

using Flashes = PlayerTest;

// Names the palette now set: 0 for the normal one, 11 to 16 for the reds, 21 to 23 for the whites
// and -1 for anything else. The whole palette is compared, so a partly changed one gives -1.
int ShownPalette()
{
    for (int i = 0; i < 6; i++)
        if (std::memcmp(currentPalette, redpalettes[i], sizeof currentPalette) == 0)
            return 10 + i + 1;
    for (int i = 0; i < 3; i++)
        if (std::memcmp(currentPalette, whitepalettes[i], sizeof currentPalette) == 0)
            return 20 + i + 1;
    if (std::memcmp(currentPalette, gamepal, sizeof currentPalette) == 0)
        return 0;
    return -1;
}

TEST_F(Flashes, TheShiftedPalettesMixTowardsRedAndWhite)
{
    BuildFlashPalettes();
    for (int c : {0, 15, 100, 255}) {
        const int r = gamepal[c].r, g = gamepal[c].g, b = gamepal[c].b;
        // Red step i goes (i + 1) / 8 of the way to (256, 0, 0) and white step i goes (i + 1) / 20
        // of the way to (256, 248, 0). Integer division keeps red in a byte: from 255 the last red
        // step adds 1 * 6 / 8 = 0.
        EXPECT_EQ(redpalettes[5][c].r, r + (256 - r) * 6 / 8);
        EXPECT_EQ(redpalettes[5][c].g, g - g * 6 / 8);
        EXPECT_EQ(redpalettes[0][c].b, b - b / 8);
        EXPECT_EQ(whitepalettes[2][c].r, r + (256 - r) * 3 / 20);
        EXPECT_EQ(whitepalettes[2][c].g, g + (248 - g) * 3 / 20);
        EXPECT_EQ(whitepalettes[0][c].b, b - b / 20);
    }
    EXPECT_EQ(redpalettes[5][0].r, 192) << "black, six eighths of the way to red";
}

TEST_F(Flashes, ABonusFadesThroughThreeWhitesAndDamageShowsRedFirst)
{
    BuildFlashPalettes();
    ResetFlashes();
    VL_SetPalette(gamepal);
    // One tic per frame, so that the number of frames a palette shows is its length in tics.
    frametics = 1;
    FlashBonus();
    std::vector<int> shown;
    for (int frame = 0; frame < 20; frame++) {
        StepFlashes();
        shown.push_back(ShownPalette());
    }
    std::vector<int> expected;
    // The lengths fit a count of 18 that falls by one a tic, with 6 tics to a palette: 18 to 12
    // show the third, 11 to 6 the second, 5 to 1 the first, and 0 the normal one.
    expected.insert(expected.end(), 7, 23);
    expected.insert(expected.end(), 6, 22);
    expected.insert(expected.end(), 5, 21);
    expected.insert(expected.end(), 2, 0);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(paletteshifted);

    // Both flashes are started before the step, so this shows which one wins.
    FlashBonus();
    FlashDamage(20);
    StepFlashes();
    EXPECT_EQ(ShownPalette(), 13) << "20 points of damage: red palette 3, over the white";
    EndFlashes();
    EXPECT_EQ(ShownPalette(), 0);
}

// ---------------------------------------------------------------------------------------
// Whole frames

// A page file with walls for the codes up to the pressed switch, the door pages and the
// pistol's sprites.
hlv::Bytes LoopPageFile()
{
    // Two pages for each wall code from 1 to ELEVATORTILE + 1, then 8 for the doors. The pressed
    // switch is included because using the switch raises its code by one.
    constexpr int firstSprite = 2 * (ELEVATORTILE + 1) + 8;
    std::vector<hlv::Bytes> pages;
    for (int p = 0; p < firstSprite; p++) {
        hlv::Image wall(64, 64);
        // Four vertical bands of 16 columns, with a base colour that moves on by 8 from page to
        // page.
        for (int i = 0; i < 64 * 64; i++)
            wall.pixels[i] = static_cast<uint8_t>(32 + p * 8 + (i % 64) / 16);
        pages.push_back(hlv::EncodeWall(wall));
    }
    for (int s = 0; s < 421; s++) {
        if (s < SPR_PISTOLREADY || s >= SPR_PISTOLREADY + 5) {
            // An empty page keeps the numbering, so the pistol's pages stay at their sprite
            // numbers.
            pages.push_back({});
            continue;
        }
        hlv::Image gun(64, 64);
        gun.opaque.assign(64 * 64, 0);
        for (int y = 40; y < 64; y++)
            for (int x = 28; x < 36; x++) {
                gun.opaque[y * 64 + x] = 1;
                gun.at(x, y) = 8;
            }
        pages.push_back(hlv::EncodeSprite(gun));
    }
    // The last page is the directory of an empty sound set. Its index is firstSprite + 421, the
    // value given below as the start of the sounds.
    pages.push_back(hlv::SplitSounds({}).directory);
    return hlv::BuildPageFile(pages, firstSprite, firstSprite + 421);
}

class Frames : public PlayerTest {
protected:
    // The tests replace the key checks; the default comes back when a test ends.
    PL_CallsGuard<void (*)()> playKeysGuard{checkplaykeys, defaultcheckplaykeys};
    void SetUp() override
    {
        PlayerTest::SetUp();
        PL_UseVirtualClock(1000);
        IN_Startup();
        TestMap map;
        // Twenty open tiles, x from 4 to 23, so the tile at x = 24 is the wall that closes the
        // corridor.
        map.Draw(4, 10, {"11111111111111111111"});  // a corridor east from (4, 10)
        map.Object(4, 10, 20);
        Load(map);
        // The level's folder is the current one: put a page file with walls there.
        const hlv::Bytes file = LoopPageFile();
        // The stream is a temporary and is closed at the end of this statement, so the file is
        // complete before PM_Open reads it.
        std::ofstream("vswap.hlv", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        std::strcpy(extension, "hlv");
        PM_Open();
        BuildWallPageTables();
        BuildFlashPalettes();
        ChangeViewSize(19);
        usemouse = usejoystick = false;
        fizzlenext = false;
    }
};

TEST_F(Frames, ADemoWalksTheScriptedDistanceAndEndsTheLevel)
{
    // Five frames of steery -35 per tic: 4 tics x 35 x 150 = 21000 units a frame.
    uint8_t demo[15];
    for (int f = 0; f < 5; f++) {
        demo[f * 3] = 0;
        demo[f * 3 + 1] = 0;
        demo[f * 3 + 2] = static_cast<uint8_t>(-35);
    }
    democursor = demo;
    demolimit = demo + sizeof demo;
    playingdemo = true;
    const int32_t start = playeractor->posx;
    RunPlayLoop();
    playingdemo = false;
    EXPECT_EQ(exitreason, EXIT_LEVELDONE);
    // The fifth poll already sets the exit reason, yet that frame's movement still counts: five
    // full frames, not four.
    EXPECT_EQ(playeractor->posx - start, 5 * 21000);
    EXPECT_EQ(int32_t{progress.leveltics}, 5 * DEMOTICS);
}

TEST_F(Frames, RunningToTheSwitchAndPressingUseEndsTheLevel)
{
    tilegrid[24][10] = ELEVATORTILE;
    tileowner[24][10] = ELEVATORTILE;
    Key(sc_UpArrow, true);
    Key(sc_LShift, true);
    Key(sc_Space, true);  // held from the start: no press yet
    // Static because checkplaykeys is a plain function pointer and its lambda can capture nothing.
    static int frames, pressedAt;
    frames = 0;
    pressedAt = -1;
    checkplaykeys = [] {
        frames++;
        // Keys pushed here are read by the next frame's poll. If the release goes in at frame 100,
        // frame 101 sees it and pushes the press, and frame 102 sees that and ends the level. Both
        // in one frame would leave no poll with the button up, and so no new press.
        if (playeractor->tilex == 23 && pressedAt < 0) {
            Key(sc_Space, false);
            pressedAt = frames;
        } else if (pressedAt >= 0 && frames == pressedAt + 1) {
            Key(sc_Space, true);
        }
        if (frames > 2000)
            exitreason = EXIT_ABORT;  // a fault would otherwise loop for ever
    };
    const int32_t start = playeractor->posx;
    RunPlayLoop();
    EXPECT_EQ(exitreason, EXIT_LEVELDONE);
    EXPECT_EQ(frames, pressedAt + 2) << "the level ends in the frame of the new press";
    EXPECT_EQ(playeractor->tilex, 23);
    // This exact distance also shows that the player was not held back by the wall before the
    // level ended.
    EXPECT_EQ(playeractor->posx - start, 10500 * progress.leveltics) << "running: 10500 a tic";
    EXPECT_EQ(tilegrid[24][10], ELEVATORTILE + 1);
    EXPECT_GT(int32_t{progress.leveltics}, 0);
    // Each frame sleeps 8 ms and waits for a tic, so frames are one or two tics long.
    EXPECT_LE(frametics, 2);
}

TEST_F(Frames, AfterThirtySecondsStandingStillAnIdleFaceShows)
{
    static int faceAtReset;
    static int32_t ticsAtReset;
    static int32_t lastIdle;
    faceAtReset = -1;
    lastIdle = 0;
    checkplaykeys = [] {
        // idletics falling below its last value marks the reset, and only the first one is
        // recorded. The face is read back from the status bar in the same frame.
        if (idletics < lastIdle && faceAtReset < 0) {
            faceAtReset = BarChunk(17, 4);
            ticsAtReset = progress.leveltics;
            EXPECT_EQ(facecount, 0);
        }
        lastIdle = idletics;
        // Nothing else ends this level. If no reset comes by 2200 tics, faceAtReset is still -1
        // and the check below fails.
        if (progress.leveltics > 2200)
            exitreason = EXIT_ABORT;
    };
    RunPlayLoop();
    EXPECT_TRUE(faceAtReset == GR_FACE_IDLE_FIRST || faceAtReset == GR_FACE_IDLE_FIRST + 1)
        << faceAtReset;
    // 30 seconds are 2100 tics. A frame lasts at most two tics, so the reset is seen at 2101 or
    // 2102.
    EXPECT_GT(ticsAtReset, 2100);
    EXPECT_LE(ticsAtReset, 2102) << "shown as soon as 2100 tics have passed";
}

}  // namespace
