/*
 * Builds a level from the map planes, draws the play screen around the 3D view and carries a game
 * from level to level until it ends. BuildLevel fills tilegrid and tileowner, which spawning,
 * movement and missiles share, then adds doors, objects and ambush floor in that order. RunGame
 * alternates between building, RunPlayLoop and a branch on exitreason, which play sets to say why
 * a level ended. resumingsave and newgamerequested decide whether a level is built or kept and
 * whether the whole start sequence runs again.
 */
#include "br_game.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "br_agent.h"
#include "br_draw.h"
#include "br_enemy.h"
#include "br_inter.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_view.h"
#include "br_world.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_startstate.h"

// Both grids are indexed [x][y]. This one holds wall codes, with 0 for open floor.
uint8_t tilegrid[MAPSIZE][MAPSIZE];
// Holds 0 for a free tile, a small number for something solid, or a value made by ActorOwner;
// OwnerIsActor tells the last two apart. Hence the pointer-sized integer.
uintptr_t tileowner[MAPSIZE][MAPSIZE];
uint8_t spotseen[MAPSIZE][MAPSIZE];

bool playingdemo = false;
bool recordingdemo = false;

const objectspawns_t defaultobjectspawns = {
    SpawnPlayer,     SpawnStand,     SpawnPatrol,     SpawnDeadGuard,  SpawnSpectre,
    SpawnFinalBoss,  SpawnGunBoss,   SpawnMeleeBoss,  SpawnRocketBoss, SpawnVolleyBoss,
};
// PlaceObject spawns through this table rather than calling the functions directly, so the
// spawners can be swapped; ResetLevel brings back the defaults.
objectspawns_t objectspawns = defaultobjectspawns;

// ---------------------------------------------------------------------------------------
// Object plane

namespace {

enum objectaction_t : uint8_t {
    oa_player,
    oa_static,
    oa_pushwall,
    oa_stand,
    oa_patrol,
    oa_deadguard,
    oa_spectre,
    oa_finalboss,
    oa_gunboss,
    oa_meleeboss,
    oa_rocketboss,
    oa_volleyboss,
    oa_skillcopy,  // from `minskill` up, acts as the code `shift` lower
};

// Both ends are inclusive. kind is read only for standing and patrolling enemies, minskill and
// shift only for skill copies; other rows carry fillers there.
struct objectrange_t {
    uint16_t first, last;
    objectaction_t action;
    enemy_t kind;
    int8_t minskill;
    uint8_t shift;
};

// Codes not listed place nothing. Enemy ranges are groups of four map directions.
constexpr objectrange_t objectranges[] = {
    {19, 22, oa_player, en_guard, 0, 0},
    {23, 74, oa_static, en_guard, 0, 0},
    {PUSHABLETILE, PUSHABLETILE, oa_pushwall, en_guard, 0, 0},
    {106, 106, oa_spectre, en_spectre, 0, 0},
    {107, 107, oa_finalboss, en_finalboss, 0, 0},
    {108, 111, oa_stand, en_guard, 0, 0},
    {112, 115, oa_patrol, en_guard, 0, 0},
    {116, 119, oa_stand, en_officer, 0, 0},
    {120, 123, oa_patrol, en_officer, 0, 0},
    {124, 124, oa_deadguard, en_guard, 0, 0},
    {125, 125, oa_gunboss, en_gunboss, 0, 0},
    {126, 129, oa_stand, en_ss, 0, 0},
    {130, 133, oa_patrol, en_ss, 0, 0},
    {134, 137, oa_stand, en_dog, 0, 0},
    {138, 141, oa_patrol, en_dog, 0, 0},
    {142, 142, oa_meleeboss, en_meleeboss, 0, 0},
    {143, 143, oa_rocketboss, en_rocketboss, 0, 0},
    {144, 159, oa_skillcopy, en_guard, 2, 36},
    {161, 161, oa_volleyboss, en_volleyboss, 0, 0},
    {162, 177, oa_skillcopy, en_guard, 2, 36},
    {180, 195, oa_skillcopy, en_guard, 3, 72},
    {198, 213, oa_skillcopy, en_guard, 3, 72},
    {216, 219, oa_stand, en_mutant, 0, 0},
    {220, 223, oa_patrol, en_mutant, 0, 0},
    {234, 241, oa_skillcopy, en_guard, 2, 18},
    {252, 259, oa_skillcopy, en_guard, 3, 36},
};

// The first matching range wins. Null means the code places nothing, as with an empty spot.
const objectrange_t* FindObjectRange(int code)
{
    for (const objectrange_t& r : objectranges) {
        if (code >= r.first && code <= r.last)
            return &r;
    }
    return nullptr;
}

void PlaceObject(int code, int x, int y)
{
    const objectrange_t* r = FindObjectRange(code);
    if (!r)
        return;
    // The offset in the range is a direction for the player and ordinary enemies, but the item
    // number for statics. Code 110 is thus a standing guard with dir 2.
    const int dir = code - r->first;
    switch (r->action) {
    case oa_player:
        objectspawns.player(x, y, dir);
        break;
    case oa_static:
        SpawnStatic(x, y, dir);
        break;
    case oa_pushwall:
        // Only the total is counted here, and a resumed save keeps the one it has.
        if (!resumingsave)
            progress.secretsum++;
        break;
    case oa_stand:
        objectspawns.stand(r->kind, x, y, dir);
        break;
    case oa_patrol:
        objectspawns.patrol(r->kind, x, y, dir);
        break;
    case oa_deadguard:
        objectspawns.deadguard(x, y);
        break;
    case oa_spectre:
        objectspawns.spectre(x, y);
        break;
    case oa_finalboss:
        objectspawns.finalboss(x, y);
        break;
    case oa_gunboss:
        objectspawns.gunboss(x, y);
        break;
    case oa_meleeboss:
        objectspawns.meleeboss(x, y);
        break;
    case oa_rocketboss:
        objectspawns.rocketboss(x, y);
        break;
    case oa_volleyboss:
        objectspawns.volleyboss(x, y);
        break;
    case oa_skillcopy:
        // At skill 3, code 182 becomes 182 - 72 = 110, a standing guard; at lower skills it places
        // nothing. Each shifted range lands on plain stand and patrol codes, so the call goes just
        // one level deep.
        if (progress.skill >= r->minskill)
            PlaceObject(code - r->shift, x, y);
        break;
    }
}

}  // namespace

void ScanObjectPlane()
{
    // Row by row: the order of the actor list is the order of the map.
    for (int y = 0; y < MAPSIZE; y++) {
        for (int x = 0; x < MAPSIZE; x++)
            PlaceObject(MapSpot(1, x, y), x, y);
    }
}

// ---------------------------------------------------------------------------------------
// Level set-up

namespace {

constexpr int FIRSTDOORCODE = 90;
constexpr int LASTDOORCODE = 101;

// Ambush floor takes the area of a floor neighbour: east, north, south, west, the last one
// that is floor winning. Neighbours off the map are not looked at, so an ambush tile whose
// only floor would lie outside keeps its code (no area).
void ResolveAmbushTile(int x, int y)
{
    static constexpr int8_t around[4][2] = {{1, 0}, {0, -1}, {0, 1}, {-1, 0}};
    uint16_t code = AMBUSHTILE;
    for (const auto& step : around) {
        const int nx = x + step[0];
        const int ny = y + step[1];
        if (OnMap(nx, ny) && MapSpot(0, nx, ny) >= AREATILE)
            code = MapSpot(0, nx, ny);
    }
    MapSpot(0, x, y) = code;
}

}  // namespace

// The order matters: grids first, then empty lists, doors, objects and last the ambush floor,
// since each step reads or adds to what the earlier ones left. With resumingsave set, the counters
// and push-wall state stay as they are.
void BuildLevel()
{
    if (!resumingsave) {
        progress.leveltics = 0;
        progress.secretsum = 0;
        progress.killsum = 0;
        progress.treasuretotal = 0;
        progress.secretcount = 0;
        progress.killsmade = 0;
        progress.treasurefound = 0;
        pwallstate = 0;
        pwallpos = 0;
        killeractor = nullptr;
    }

    // Demos need the same random sequence on every run, so the argument is false while one is
    // played or recorded.
    US_SeedRandom(!(playingdemo || recordingdemo));

    // Before anything spawns: the player's first move may bump into a guard or a wall and
    // play a sound.
    CA_LoadAllSounds();

    // Maps are numbered ten to an episode: level 3 of episode 2 is map 23, and mapon is then
    // brought back to 3.
    CA_CacheMap(progress.levelnum + 10 * progress.episodenum);
    mapon -= 10 * progress.episodenum;

    std::memset(tilegrid, 0, sizeof tilegrid);
    std::memset(tileowner, 0, sizeof tileowner);

    for (int y = 0; y < MAPSIZE; y++) {
        for (int x = 0; x < MAPSIZE; x++) {
            const uint16_t code = MapSpot(0, x, y);
            // Every code below AREATILE starts as a wall in both grids, door and ambush codes
            // included; the passes below give those their real meaning.
            const uint8_t wall = code < AREATILE ? static_cast<uint8_t>(code) : 0;
            tilegrid[x][y] = wall;
            tileowner[x][y] = wall;
        }
    }

    // The lists must be emptied before doors, statics and actors are added to them.
    ResetActorList();
    InitDoorList();
    InitStaticList();

    for (int y = 0; y < MAPSIZE; y++) {
        for (int x = 0; x < MAPSIZE; x++) {
            const int code = MapSpot(0, x, y);
            if (code < FIRSTDOORCODE || code > LASTDOORCODE)
                continue;
            // Even codes pass true and odd codes false, and each pair shares a lock number: 90 and
            // 91 give 0, 100 and 101 give 5.
            if (code % 2 == 0)
                SpawnDoor(x, y, true, (code - FIRSTDOORCODE) / 2);
            else
                SpawnDoor(x, y, false, (code - FIRSTDOORCODE - 1) / 2);
        }
    }

    ScanObjectPlane();

    // Runs after the objects, because enemies recognise an ambush spot by its map code while
    // spawning. Doing this first would lose their ambush flag.
    for (int y = 0; y < MAPSIZE; y++) {
        for (int x = 0; x < MAPSIZE; x++) {
            if (MapSpot(0, x, y) != AMBUSHTILE)
                continue;
            tilegrid[x][y] = 0;
            // Cleared only if the wall value from the first pass is still there; an actor or solid
            // object placed on the tile keeps it.
            if (tileowner[x][y] == AMBUSHTILE)
                tileowner[x][y] = 0;
            ResolveAmbushTile(x, y);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The play screen around the 3D view

int32_t bordercolor = 127;

namespace {

int Scale() { return static_cast<int>(scaleFactor); }
int ScreenW() { return static_cast<int>(screenWidth); }
int ScreenH() { return static_cast<int>(screenHeight); }
// The status bar is 320 units wide and centred: on a 1920 pixel screen at scale 5 this leaves
// (1920 - 1600) / 2 = 160 pixels on each side.
int BarMargin() { return (ScreenW() - 320 * Scale()) / 2; }

void Fill(int x, int y, int w, int h, int colour)
{
    VL_BarScaledCoord(x, y, w, h, colour);
}

// The lines round the view: dark at top and left, lighter at bottom and right.
void DrawViewLines(int x0, int y0)
{
    const int s = Scale(), vw = viewPixWidth, vh = viewPixHeight, k = bordercolor;
    // The lines lie one scaled pixel outside the view. A view as wide as the screen has no room at
    // its sides and gets only the line beneath.
    if (x0 != 0) {
        Fill(x0 - s, y0 - s, vw + s, s, 0);
        Fill(x0, y0 + vh, vw + s, s, k - 2);
        Fill(x0 - s, y0 - s, s, vh + s, 0);
        Fill(x0 + vw, y0 - s, s, vh + 2 * s, k - 2);
        Fill(x0 - s, y0 + vh, s, s, k - 3);
    } else {
        Fill(0, y0 + vh, vw, s, k - 2);
    }
}


}  // namespace

void DrawStatusFields()
{
    DrawFace();
    DrawHealth();
    DrawLives();
    DrawLevel();
    DrawAmmo();
    DrawKeys();
    DrawWeapon();
    DrawScore();
}

void DrawPlayFrame()
{
    const int s = Scale();
    VWB_DrawPicScaledCoord(BarMargin(), ScreenH() - 40 * s, GR_STATUSBAR);
    // The border covers the outer 8 units of the bar picture, so it has to come after the picture,
    // and the fields after both.
    DrawViewBorder();
    DrawStatusFields();
}

void DrawViewBorder()
{
    const int s = Scale(), sw = ScreenW(), sh = ScreenH(), k = bordercolor;
    const int b = BarMargin();
    // 127 is the starting colour and needs just plain strips beside the bar; other colours get the
    // shaded frame.
    if (k != 127) {
        DrawStatusFrame(k);
    } else {
        Fill(0, sh - 40 * s, b + 8 * s, 40 * s, k);
        Fill(sw - b - 8 * s, sh - 40 * s, b + 8 * s, 40 * s, k);
    }
    // A view of full height leaves nothing around it to paint.
    if (viewPixHeight == sh)
        return;
    Fill(0, 0, sw, sh - 40 * s, k);
    // The view is centred in the area above the 40 unit bar. At 320 by 200 and scale 1, a 256 by
    // 144 view starts at x 32 and y (200 - 40 - 144) / 2 = 8.
    const int x0 = sw / 2 - viewPixWidth / 2;
    const int y0 = (sh - 40 * s - viewPixHeight) / 2;
    Fill(x0, y0, viewPixWidth, viewPixHeight, 0);
    DrawViewLines(x0, y0);
}

void DrawStatusFrame(int k)
{
    const int s = Scale(), sw = ScreenW(), sh = ScreenH(), b = BarMargin();
    Fill(0, 0, sw, sh - 37 * s, k);
    Fill(0, sh - 37 * s, b + 8 * s, 36 * s, k);
    Fill(0, sh - 2 * s, sw, 2 * s, k);
    Fill(sw - b - 8 * s, sh - 37 * s, b + 8 * s, 36 * s, k);
    // The three pieces of the bottom line join up: 9 + 97 = 106, 106 + 161 = 267, 267 + 44 = 311,
    // which is 9 units short of the bar's right end. Their shades step down from k - 1 to k - 3.
    Fill(b + 9 * s, sh - 3 * s, 97 * s, s, k - 1);
    Fill(b + 106 * s, sh - 3 * s, 161 * s, s, k - 2);
    Fill(b + 267 * s, sh - 3 * s, 44 * s, s, k - 3);
    Fill(sw - b - 9 * s, sh - 36 * s, s, 20 * s, k - 2);
    Fill(sw - b - 9 * s, sh - 16 * s, s, 14 * s, k - 3);
}

// Paints only the strips around the view and its lines, leaving the picture inside alone, whereas
// DrawViewBorder blacks it out.
void RefreshViewSides()
{
    if (ViewFillsScreen())
        return;
    const int s = Scale(), sw = ScreenW(), k = bordercolor;
    const int h = ScreenH() - 40 * s;
    const int vw = viewPixWidth, vh = viewPixHeight;
    const int x0 = sw / 2 - vw / 2;
    const int y0 = (h - vh) / 2;
    // With no margin the strip widths would turn negative, so each pair is skipped when its offset
    // is 0.
    if (x0 != 0) {
        Fill(0, 0, x0 - s, h, k);
        Fill(x0 + vw + s, 0, x0 - 2 * s, h, k);
    }
    if (y0 != 0) {
        Fill(0, 0, sw, y0 - s, k);
        Fill(0, y0 + vh + s, sw, y0 - s, k);
    }
    DrawViewLines(x0, y0);
}

void RedrawStatusInView()
{
    const int s = Scale();
    const int w = pictable[GR_STATUSBAR - GR_MENU_BACKDROP].width;
    const int h = pictable[GR_STATUSBAR - GR_MENU_BACKDROP].height;
    // Copies the inside of the bar picture, without 9 columns at either side, 4 rows at the top
    // and 3 at the bottom, so the surrounding frame is left as it is.
    VL_MemToScreenScaledCoord(grsegs[GR_STATUSBAR], w, h, 9, 4, BarMargin() + 9 * s,
                              ScreenH() - (h - 4) * s, w - 18, h - 7);
    // inlevel is off just while the fields are drawn. It is set to true afterwards whatever it was
    // before, so this belongs inside a running level.
    inlevel = false;
    DrawStatusFields();
    inlevel = true;
}

// ---------------------------------------------------------------------------------------
// The game loop

namespace {

// While a game runs the main menu's view-scores entry reads "End Game"; at its end the
// entry shows the high scores again.
void RestoreViewScoresMenuItem()
{
    MainMenu[MI_VIEWSCORES].routine = MenuViewScores;
    std::snprintf(MainMenu[MI_VIEWSCORES].label, sizeof MainMenu[MI_VIEWSCORES].label,
                  "View Scores");
}

// Test seam of the real-window tests: with BRAKMOR_TEST_LEVELEND_TICS=n in the environment
// every level counts as completed once it has run n tics, so a test reaches the tally and
// the next level without a route through the map. Unset (as for every player) it does nothing.
int32_t testlevelendtics = 0;
void (*playkeysbeforeseam)() = nullptr;

void CheckPlayKeysAndTestLevelEnd()
{
    // The normal key check runs first, and an exit reason it sets is kept.
    playkeysbeforeseam();
    if (exitreason == EXIT_NONE && progress.leveltics >= testlevelendtics)
        exitreason = EXIT_LEVELDONE;
}

void InstallTestLevelEnd()
{
    const char* value = std::getenv("BRAKMOR_TEST_LEVELEND_TICS");
    // RunGame installs this on every game. A second installation would store the seam as its own
    // predecessor, and it would then call itself without end.
    if (!value || checkplaykeys == CheckPlayKeysAndTestLevelEnd)
        return;
    char* end = nullptr;
    const long tics = std::strtol(value, &end, 10);
    // The whole text must be a number from 1 to 1000000; "70x", "0" and an empty value leave the
    // hook out.
    if (end == value || *end != '\0' || tics < 1 || tics > 1000000)
        return;
    testlevelendtics = static_cast<int32_t>(tics);
    playkeysbeforeseam = checkplaykeys;
    checkplaykeys = CheckPlayKeysAndTestLevelEnd;
}

// Where the game goes after a completed level; the secret exits lead to the hidden levels.
int NextLevel(int level, int32_t reason)
{
    // Levels count from 0. Level 3 leads to 18 and level 11 to 19; a secret exit from another
    // level repeats that level.
    if (reason == EXIT_SECRETLEVEL) {
        if (level == 3)
            return 18;
        if (level == 11)
            return 19;
        return level;
    }
    // The hidden levels return to the level after the one they were entered from: 3 to 18 to 4,
    // and 11 to 19 to 12.
    if (level == 18)
        return 4;
    if (level == 19)
        return 12;
    return level + 1;
}

void EndOfGame()
{
    EnterHighScore(progress.points, progress.levelnum + 1);
    RestoreViewScoresMenuItem();
}

constexpr double TWOPI = 6.283185314;

// The angle (degrees) the dying player turns to: toward the killer, else straight back.
int DeathTurnTarget()
{
    const int32_t angle = playeractor->facing;
    // With no killer known, a player facing 270 turns to 450 - 360 = 90.
    if (!killeractor) {
        const int t = angle + 180;
        return t >= 360 ? t - 360 : t;
    }
    const int32_t dx = killeractor->posx - playeractor->posx;
    // Subtracted the other way round from x because map y grows downwards; a killer straight up
    // the map gives 90.
    const int32_t dy = playeractor->posy - killeractor->posy;
    float f = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    if (f < 0)
        f = static_cast<float>(f + TWOPI);
    return static_cast<int>(f / TWOPI * 360.0);
}

// Turns the player the shorter way, drawing a frame per step. From 350 to 10, up is 20 and down is
// 340, so it turns upwards; a tie turns downwards.
void TurnToward(int target)
{
    const int a = playeractor->facing;
    int up, down;
    if (a > target) {
        down = a - target;
        up = 360 - a + target;
    } else {
        up = target - a;
        down = a + 360 - target;
    }
    const bool upwards = up < down;
    int w = a;
    // w is an unwrapped copy of the angle, so the target can be approached without a jump at 0. In
    // the example it starts at -10 and climbs to 10.
    if (upwards && w > target)
        w -= 360;
    if (!upwards && w < target)
        w += 360;
    while (w != target) {
        // Two degrees per tic, cut on the last step so that w meets the target exactly; stepping
        // past it would keep the loop running.
        int change = 2 * frametics;
        if (upwards) {
            if (w + change > target)
                change = target - w;
        } else {
            change = -change;
            if (w + change < target)
                change = target - w;
        }
        w += change;
        int facing = playeractor->facing + change;
        // The remainder can be negative in C++, so a full turn is added before the second one: -4
        // becomes 356.
        facing = ((facing % 360) + 360) % 360;
        playeractor->facing = static_cast<int16_t>(facing);
        RenderFrame();
        // Measured after each frame, so the turn takes the same time at any frame rate.
        MeasureFrameTics();
    }
}

}  // namespace

void PlayerDeath()
{
    // The death can come while the screen is still dark, and the turn has to be visible.
    if (screenfaded) {
        RenderFrame();
        VW_FadeIn();
    }
    progress.gun = -1;
    SD_PlaySound(PLAYERDEATHSND);
    TurnToward(DeathTurnTarget());
    EndFlashes();

    // The view is filled in the buffer first, and FizzleFade then brings that fill to the display
    // bit by bit.
    VL_BarScaledCoord(viewLeft, viewTop, viewPixWidth, viewPixHeight, 4);
    IN_ClearKeysDown();
    FizzleFade(screenBuffer, displaySurface, viewLeft, viewTop, viewPixWidth, viewPixHeight, 70,
               false);

    IN_UserInput(100);
    SD_WaitSoundDone();
    SD_StopDigitized();

    progress.livesleft--;
    // Starting from 0 lives the count becomes -1 and the game is over; RunGame tests the same
    // value and ends it. Nothing is refitted in that case.
    if (progress.livesleft < 0)
        return;
    progress.hitpoints = 100;
    // A new life starts with weapon 1, 8 rounds and no keys, whatever was carried before.
    progress.gun = progress.bestgun = progress.pickedgun = 1;
    progress.rounds = 8;
    progress.keys = 0;
    pwallstate = pwallpos = 0;
    progress.firestage = progress.firetics = progress.gunframe = 0;
    if (!ViewFillsScreen()) {
        DrawKeys();
        DrawWeapon();
        DrawAmmo();
        DrawHealth();
        DrawFace();
        DrawLives();
    }
}

// Three nested loops: the outer one sets up the screen for a new or loaded game, the middle one
// runs once per level attempt, and the inner one repeats play when a relic moves the player to
// level 20. Returns when the game is over or finished.
void RunGame()
{
    InstallTestLevelEnd();
    for (;;) {
        // Game start, and every restart after a new game or a load from the menu.
        SD_StopDigitized();
        SETFONTCOLOR(0, 15);
        VW_FadeOut();
        DrawPlayFrame();
        bool died = false;
        bool restart = false;

        while (!restart) {
            // Level start.
            if (!resumingsave)
                progress.points = progress.startscore;
            if (!(died && ViewFillsScreen()))
                DrawScore();
            // Cleared before play, so finding it set after the play loop means it was raised
            // during this level.
            newgamerequested = false;
            // A resumed save already has its level in place; building it would overwrite that
            // state.
            if (!resumingsave)
                BuildLevel();
            if (progress.levelnum == 20) {
                progress.keys |= 1;
                DrawKeys();
            }
            inlevel = true;
            if (resumingsave) {
                ResumeLevelMusic(lastsongpos);
                // Cleared only now, because the steps above still have to tell a resumed level
                // from a new one.
                resumingsave = false;
            } else {
                BeginLevelMusic();
            }
            if (!died)
                ShowLevelEntryScreen();
            else
                died = false;
            fizzlenext = true;
            DrawLevel();

            for (;;) {
                RunPlayLoop();
                // Without a relic the level has ended in the ordinary way, and exitreason says
                // how.
                if (!relictaken)
                    break;
                SD_StopSound();
                SD_PlaySound(TELEPORTSND);
                if (digiDevice != DIGI_OFF)
                    Delay(150);
                else
                    SD_WaitSoundDone();
                SD_StopDigitized();
                // Makes the score so far the one a replay of level 20 starts from.
                progress.startscore = progress.points;
                progress.levelnum = 20;
                BuildLevel();
                BeginLevelMusic();
                // BuildLevel has put the player at the new map's own start, so the relic's
                // position and angle are applied after it.
                playeractor->posx = relicx;
                playeractor->posy = relicy;
                playeractor->facing = static_cast<int16_t>(relicangle);
                relictaken = false;
                Thrust(0, 0);
            }

            EndLevelMusic();
            inlevel = false;

            if (recordingdemo && exitreason != EXIT_WARPED)
                SaveRecordedDemo();

            // Checked before exitreason, since the level just left no longer matters; the outer
            // loop then sets up the screen again.
            if (newgamerequested || resumingsave) {
                restart = true;
                continue;
            }

            switch (exitreason) {
            case EXIT_LEVELDONE:
            case EXIT_SECRETLEVEL:
                if (ViewFillsScreen())
                    DrawPlayFrame();
                progress.keys = 0;
                DrawKeys();
                VW_FadeOut();
                SD_StopDigitized();
                ShowLevelTally();
                if (ViewFillsScreen())
                    DrawPlayFrame();
                if (progress.levelnum == 1) {
                    // Halvard ends after its second level.
                    VW_FadeOut();
                    SD_StopDigitized();
                    EndOfGame();
                    return;
                }
                // Banks the points, so dying in the next level cannot take them away.
                progress.startscore = progress.points;
                progress.levelnum = static_cast<int16_t>(NextLevel(progress.levelnum, exitreason));
                break;

            case EXIT_DIED:
                PlayerDeath();
                died = true;
                // With lives left, the middle loop builds the same level again.
                if (progress.livesleft >= 0)
                    break;
                VW_FadeOut();
                // On heights that are not a multiple of 200 the whole screen is blacked out as
                // well.
                if (screenHeight % 200 != 0)
                    VL_BarScaledCoord(0, 0, ScreenW(), ScreenH(), 0);
                SD_StopDigitized();
                EndOfGame();
                return;

            case EXIT_VICTORY:
                if (ViewFillsScreen())
                    DrawPlayFrame();
                VL_FadeOut(0, 255, 0, 17, 17, 300);
                SD_StopDigitized();
                EndOfGame();
                return;

            default:
                // A warp has already changed the level; an abort replays the level.
                if (ViewFillsScreen())
                    DrawPlayFrame();
                SD_StopDigitized();
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// A global of this file that changes during play has to be listed here, or ResetLevel will leave
// its last value behind.
const PL_StartState startState(
    tilegrid, tileowner, spotseen, playingdemo, recordingdemo, objectspawns, bordercolor,
    testlevelendtics, playkeysbeforeseam);
}  // namespace

void ResetLevel()
{
    startState.Restore();
}
