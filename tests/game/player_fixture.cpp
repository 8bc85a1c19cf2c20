/*
 * Runs the player's code on a small level, with the calls it makes for sounds, damage and sight
 * replaced by recorders and preset answers. SetUp opens a 640 x 400 screen and installs those
 * calls; Load then puts a map in place and clears the records and controls. BarChunk and BarNumber
 * read the status bar back from the screen's pixels.
 */
#include "player_fixture.h"

#include <SDL.h>

#include <cstring>

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_trig.h"
#include "br_view.h"
#include "ks_ca.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"

std::vector<int> PlayerTest::sounds;
std::vector<Hit> PlayerTest::hits;
uint16_t PlayerTest::soundnow = 0;
bool PlayerTest::lineclear = true;

namespace {

int RecordSound(int sound)
{
    PlayerTest::sounds.push_back(sound);
    return 1;
}

}  // namespace

void PlayerTest::SetUp()
{
    PL_UseVirtualClock();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    screenWidth = 640;
    screenHeight = 400;
    fullscreen = false;
    VL_SetVGAPlaneMode();
    InitTrigTables();
    ChangeViewSize(19);

    // Every latch picture is an 8 x 8 square in the colour of its chunk number, so the
    // screen shows which chunk went where.
    for (int c = GR_FIRST_LATCHPIC; c <= GR_LAST_LATCHPIC; c++) {
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 8, 0, 0, 0, 0);
        ASSERT_NE(s, nullptr);
        // The surface has 8 bits a pixel, so the value read back equals the chunk number as long
        // as that is below 256. The first latch picture goes into slot 2.
        SDL_FillRect(s, nullptr, static_cast<Uint32>(c));
        latchpics[2 + c - GR_FIRST_LATCHPIC] = s;
    }

    sounds.clear();
    hits.clear();
    soundnow = 0;
    lineclear = true;
    // The lambdas capture nothing and work through static members, so a test sets soundnow or
    // lineclear to choose the answers.
    agentGuard->playsound = RecordSound;
    agentGuard->soundplaying = [] { return soundnow; };
    agentGuard->damageactor = [](objstruct* a, int d) { hits.push_back({a, d}); };
    agentGuard->checkline = [](objstruct*) { return lineclear; };
    frametics = 1;
}

void PlayerTest::TearDown()
{
    PL_UseRealClock();
}

void PlayerTest::Load(const TestMap& map, int skill)
{
    LoadTestMap(map, skill);
    SDL_FillRect(screenBuffer, nullptr, 0);
    immortality = 0;
    ResetProgress(skill, 0);
    newgamerequested = false;
    exitreason = EXIT_NONE;
    std::memset(buttondown, 0, sizeof buttondown);
    std::memset(buttonprev, 0, sizeof buttonprev);
    steerx = steery = 0;
    anglefrac = 0;
    // Cleared last, so nothing recorded while loading counts for the test.
    sounds.clear();
    hits.clear();
}

objstruct* PlayerTest::AddEnemy(int32_t posx, int32_t posy, uint32_t flags)
{
    GetNewActor();
    objstruct* a = freshactor;
    a->kind = guardobj;
    a->activity = ac_yes;
    a->objflags = flags;
    a->posx = posx;
    a->posy = posy;
    a->tilex = static_cast<uint16_t>(posx >> TILESHIFT);
    a->tiley = static_cast<uint16_t>(posy >> TILESHIFT);
    tileowner[a->tilex][a->tiley] = ActorOwner(a);
    return a;
}

int PlayerTest::BarChunk(int x, int y)
{
    // Here x counts columns of 8 pixels and y pixel rows within the 40-row bar. On a 640 x 400
    // screen with a scaleFactor of 2, x 6 and y 16 give px (0 + 12) * 8 = 96 and py 400 - 2 * 24 =
    // 352.
    const int px = static_cast<int>(((screenWidth - scaleFactor * 320) >> 4) + x * scaleFactor) * 8;
    const int py = static_cast<int>(screenHeight - scaleFactor * (40 - y));
    return static_cast<uint8_t*>(screenBuffer->pixels)[py * screenBuffer->pitch + px];
}

std::string PlayerTest::BarNumber(int x, int width)
{
    std::string text;
    for (int i = 0; i < width; i++) {
        const int c = BarChunk(x + i, 16);
        if (c == GR_DIGIT_BLANK)
            text += ' ';
        else if (c >= GR_DIGIT_0 && c <= GR_DIGIT_0 + 9)
            text += static_cast<char>('0' + c - GR_DIGIT_0);
        else
            text += '?';
    }
    return text;
}

TestMap RoomMap(int playerdir)
{
    TestMap map;
    // The room covers tiles 8 to 12 each way, so the object at (10, 10) stands in its middle.
    map.Draw(8, 8, {"11111", "11111", "11111", "11111", "11111"});
    map.Object(10, 10, static_cast<uint16_t>(19 + playerdir));
    return map;
}
