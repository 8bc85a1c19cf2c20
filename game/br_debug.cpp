// Cheat and debug keys, the debug windows and screenshots.
#include "br_debug.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "br_agent.h"
#include "br_draw.h"
#include "br_game.h"
#include "br_inter.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_view.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_exit.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_startstate.h"

// Set by the key combination in CheckCheatKeys; CheckDebugKeys does nothing without it.
bool debugKeysOn = false;
// The three digits at positions 5 to 7 are overwritten by SaveScreenshot.
char screenshotName[SCREENSHOTNAMESIZE] = "BSHOT000.BMP";

void ResetDebugKeys()
{
    debugKeysOn = false;
    std::strcpy(screenshotName, "BSHOT000.BMP");
}

namespace {

bool Held(ScanCode key) { return Keyboard[key]; }

void Show()
{
    VH_UpdateScreen();
    IN_Ack();
}

// A window with one centred line, shown until a key is pressed.
void Notice(int width, int height, const char* text)
{
    OpenPlayWindow(width, height);
    US_PrintWindowCentered(text);
    Show();
}

// A prompt in a window over the view; the number typed, or -1 when the line was cancelled or
// is not a number.
int Ask(int width, int height, const char* prompt, int maxChars)
{
    OpenPlayWindow(width, height);
    textY = static_cast<uint16_t>(textY + 6);
    US_PrintText(prompt);
    // Room for three characters and the terminator, so maxChars must not exceed 3.
    char typed[4] = {};
    if (!US_EditLine(textX, textY, typed, nullptr, true, maxChars, 0))
        return -1;
    return TypedNumber(typed);
}

void PrintNumber(uint32_t n) { US_PrintUnsignedNum(n); }

// The format must take exactly one unsigned long long; output beyond 31 characters is cut off.
void PrintHex(const char* format, unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    US_PrintText(text);
}

// Returns true when the caller still has to restore the border, and false after drawing it here in
// the new colour.
bool BorderColour()
{
    const int n = Ask(20, 3, " Border color (0-56): ", 2);
    if (n < 0 || n > 99)
        return true;
    // Maps the typed number to a group of four palette entries and takes the last of it: 0 gives
    // 31 and so 127, 30 gives 4 and so 19. Numbers from 57 to 99 fall back to 31.
    const int c = n < 30 ? n + 31 : n <= 56 ? n - 26 : 31;
    bordercolor = static_cast<uint8_t>(c * 4 + 3);
    // For colour 127 the frame around the status bar is redrawn too.
    if (bordercolor == 127)
        DrawStatusFrame(127);
    DrawViewBorder();
    return false;
}

void PositionReport()
{
    const objstruct* pl = playeractor;
    const int x = pl->tilex, y = pl->tiley;
    // Decides whether the grids may be indexed at all; off the map the fields show 0.
    const bool onMap = OnMap(x, y);
    const uintptr_t owner = onMap ? tileowner[x][y] : 0;
    OpenPlayWindow(14, 7);
    US_PrintText("x:");
    PrintNumber(static_cast<uint32_t>(pl->posx));
    US_PrintText(" (");
    // The part of the position within the tile.
    PrintNumber(static_cast<uint32_t>(pl->posx) % 65536);
    US_PrintText(")\ny:");
    PrintNumber(static_cast<uint32_t>(pl->posy));
    US_PrintText(" (");
    PrintNumber(static_cast<uint32_t>(pl->posy) % 65536);
    US_PrintText(")\nA:");
    PrintNumber(static_cast<uint16_t>(pl->facing));
    US_PrintText(" X:");
    PrintNumber(x);
    US_PrintText(" Y:");
    PrintNumber(y);
    US_PrintText("\n1:");
    PrintNumber(onMap ? tilegrid[x][y] : 0);
    PrintHex(" 2:%.8llX", owner);
    US_PrintText("\nf 1:");
    PrintNumber(pl->areanumber);
    US_PrintText(" 2:");
    PrintNumber(onMap && mapsegs[1] ? MapSpot(1, x, y) : 0);
    US_PrintText(" 3:");
    // The last field has two meanings: the flags of the actor in the tile, or whether the tile has
    // been seen.
    if (OwnerIsActor(owner))
        PrintNumber(OwnerActor(owner)->objflags);
    else
        PrintNumber(onMap ? spotseen[x][y] : 0);
    Show();
}

void GodModeCycle()
{
    // 3 and up come from the toggle combination flipping bit 0 of the "no flash" mode; the
    // cycle takes them back to off rather than counting up for ever with god mode stuck on.
    static const char* const texts[] = {"God mode ON", "God (no flash)", "God mode OFF"};
    // Picks the text for the mode about to begin, not the present one: from 0 it announces mode 1,
    // from 1 the mode without flash, and from anything higher off.
    const int shown = immortality == 0 ? 0 : immortality == 1 ? 1 : 2;
    Notice(12, 2, texts[shown]);
    immortality = shown == 2 ? 0 : immortality + 1;
}

void FreeItems()
{
    OpenPlayWindow(12, 3);
    US_PrintWindowCentered("Free items!");
    // The window goes up before the gifts are handed out, and the key wait follows them.
    VH_UpdateScreen();
    GivePoints(100000);
    HealSelf(99);
    // One weapon better per use, up to number 3. Its 6 rounds come on top of the 50 below, so an
    // empty player ends with 56.
    if (progress.bestgun < 3)
        GiveWeapon(progress.bestgun + 1);
    progress.rounds = static_cast<int16_t>(std::min(progress.rounds + 50, 99));
    DrawAmmo();
    IN_Ack();
}

// Levels count from 1 here and from 0 in the table. The time is in seconds: 125 prints as 2:05,
// with the zero added by hand.
void RatioLine(int level)
{
    const LRstruct& r = LevelRatios[level - 1];
    const uint32_t time = static_cast<uint32_t>(r.time);
    PrintNumber(level);
    US_PrintText(" ");
    PrintNumber(time / 60);
    US_PrintText(":");
    if (time % 60 < 10)
        US_PrintText("0");
    PrintNumber(time % 60);
    US_PrintText(" ");
    PrintNumber(static_cast<uint32_t>(r.kill));
    US_PrintText("% ");
    PrintNumber(static_cast<uint32_t>(r.secret));
    US_PrintText("% ");
    PrintNumber(static_cast<uint32_t>(r.treasure));
    US_PrintText("%\n");
}

void LevelStatistics()
{
    OpenPlayWindow(17, 13);
    for (int level = 1; level <= 10; level++)
        RatioLine(level);
    Show();
    // The second page appears from the eleventh level on, as levelnum counts from 0.
    if (progress.levelnum > 9) {
        OpenPlayWindow(17, 13);
        for (int level = 11; level <= 20; level++)
            RatioLine(level);
        Show();
    }
}

void NoClipping()
{
    ghostwalk = !ghostwalk;
    Notice(18, 3, ghostwalk ? "No clipping ON" : "No clipping OFF");
}

}  // namespace

// Handles the first held key in the order below. True asks the caller to redraw the view's border,
// which a window may have covered; false means nothing needs restoring.
bool HandleDebugKey()
{
    if (Held(sc_B))
        return BorderColour();
    if (Held(sc_C)) {
        ShowObjectCounts();
        return true;
    }
    if (Held(sc_D)) {
        Notice(22, 2, fpsVisible ? "Quillet's FPS Counter OFF" : "Quillet's FPS Counter ON");
        fpsVisible = !fpsVisible;
        return true;
    }
    if (Held(sc_E)) {
        if (optStartLevel != -1)
            ExitProgram(nullptr);
        // No return here: the tests go on, and with no other key held the function ends with
        // false.
        exitreason = EXIT_LEVELDONE;
    }
    if (Held(sc_F)) {
        PositionReport();
        return true;
    }
    if (Held(sc_G)) {
        GodModeCycle();
        return true;
    }
    if (Held(sc_H)) {
        IN_ClearKeysDown();
        // Goes through the normal damage path, so skill and god mode apply; there is no attacker
        // to name.
        TakeDamage(16, nullptr);
        return false;
    }
    if (Held(sc_I)) {
        FreeItems();
        return true;
    }
    if (Held(sc_K)) {
        const int n = Ask(16, 3, "  Give Key (1-4): ", 1);
        // A cancelled prompt gives -1 and fails the range test, here and at the other prompts.
        // Keys are typed from 1 but numbered from 0.
        if (n >= 1 && n <= 4)
            GiveKey(n - 1);
        return true;
    }
    if (Held(sc_L)) {
        LevelStatistics();
        return true;
    }
    if (Held(sc_N)) {
        NoClipping();
        return true;
    }
    if (Held(sc_O)) {
        ShowTileMaps();
        return true;
    }
    if (Held(sc_P)) {
        SaveScreenshot();
        return true;
    }
    if (Held(sc_Q))
        ExitProgram(nullptr);
    if (Held(sc_S)) {
        const int n = Ask(30, 3, " Slow Motion steps (default 14): ", 2);
        if (n >= 0 && n <= 50)
            debugstep = n;
        return true;
    }
    if (Held(sc_V)) {
        const int n = Ask(30, 3, "  Add how many extra VBLs(0-8): ", 1);
        if (n >= 0 && n <= 8)
            framedelay = n;
        return true;
    }
    if (Held(sc_W)) {
        const int n = Ask(26, 3, "  Warp to which level(1-21): ", 2);
        // A level the data set does not hold would end the program as it is built.
        if (n >= 1 && n <= 21 && !mapheaders[n - 1]) {
            std::printf("Warp: there is no level %i in this data set\n", n);
            std::fflush(stdout);
        } else if (n >= 1 && n <= 21) {
            // The typed level counts from 1, levelnum from 0.
            progress.levelnum = static_cast<int16_t>(n - 1);
            exitreason = EXIT_WARPED;
        }
        return true;
    }
    if (Held(sc_X)) {
        Notice(12, 3, "Extra stuff!");
        return true;
    }
    return false;
}

// Counts the statics and actors of the level and shows them in a window.
void ShowObjectCounts()
{
    int inUse = 0;
    for (const statobj_t* s = statobjlist; s < laststatobj; s++)
        inUse += s->spritenum != -1;
    int actors = 0, active = 0;
    // The player heads the list and is left out of the count; without a player the list counts as
    // empty.
    for (const objstruct* a = playeractor ? playeractor->nextactor : nullptr; a; a = a->nextactor) {
        actors++;
        active += a->activity != ac_no;
    }

    OpenPlayWindow(17, 8);
    US_PrintText("Total statics :");
    // All slots handed out so far, including those whose item has been taken; the line for those
    // in use leaves the latter out.
    PrintNumber(static_cast<uint32_t>(laststatobj - statobjlist));
    PrintHex("\nlaststatobj=%.8llX", reinterpret_cast<uintptr_t>(laststatobj));
    US_PrintText("\nIn use statics:");
    PrintNumber(inUse);
    US_PrintText("\nDoors         :");
    PrintNumber(static_cast<uint32_t>(doornum));
    US_PrintText("\nTotal actors  :");
    PrintNumber(actors);
    US_PrintText("\nActive actors :");
    PrintNumber(active);
    Show();
}

// Draws two maps at two pixels per tile: on the left the meaning of each tile in colour, on the
// right the low byte of its owner entry.
void ShowTileMaps()
{
    for (int x = 0; x < MAPSIZE; x++) {
        for (int y = 0; y < MAPSIZE; y++) {
            const uintptr_t c = tileowner[x][y];
            VWB_Bar(160 + 2 * x, 16 + 2 * y, 2, 2, static_cast<uint8_t>(c));

            int colour;
            // The order matters: actors must be sorted out before the numeric comparisons further
            // down, which make sense only for plain values.
            if (OwnerIsActor(c) && (OwnerActor(c)->objflags & FL_SHOOTABLE))
                colour = 72;
            else if (c == 0 || OwnerIsActor(c))
                colour = spotseen[x][y] ? 111 : 0;
            else if (mapsegs[1] && MapSpot(1, x, y) == PUSHABLETILE)
                colour = 171;
            else if (c == BLOCKINGSTATIC)
                colour = 158;
            else if (c < 128)
                colour = 154;
            else
                colour = 146;
            VWB_Bar(32 + 2 * x, 16 + 2 * y, 2, 2, colour);
        }
    }
    // Drawn last so that it lies over the tile's own colour.
    if (playeractor && OnMap(playeractor->tilex, playeractor->tiley))
        VWB_Bar(32 + 2 * playeractor->tilex, 16 + 2 * playeractor->tiley, 2, 2, 15);
    Show();
}

// ---------------------------------------------------------------------------------------
// Screenshots

namespace {

// Uses lstat so that a link pointing nowhere still counts as taken. Any error other than a missing
// entry also counts as taken, so a doubtful name is passed over.
bool NameTaken(const char* name)
{
    struct stat st;
    return lstat(name, &st) == 0 || errno != ENOENT;
}

void SyncFile(const char* name)
{
    const int fd = open(name, O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A new name is an entry in the folder, so the folder itself has to be flushed for it to outlast a
// crash.
void SyncFolder()
{
    const int fd = open(".", O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Writes the screen buffer under `name` through a temporary file, linked into place only if
// nothing has taken the name meanwhile; false (with the reason printed) if any step failed.
bool WriteScreenshot(const char* name)
{
    // The extra 8 bytes leave room for the .tmp ending.
    char temp[SCREENSHOTNAMESIZE + 8];
    std::snprintf(temp, sizeof temp, "%s.tmp", name);
    if (SDL_SaveBMP(curSurface, temp) != 0) {
        std::printf("SaveScreenshot: cannot write %s: %s\n", temp, SDL_GetError());
        unlink(temp);
        return false;
    }
    // The contents go to disk before the final name exists, so that name does not come to stand
    // for a half-written picture.
    SyncFile(temp);
    // link fails if the name exists, whereas rename would replace the file.
    bool placed = link(temp, name) == 0;
    // Saved at once, because the calls that follow may change errno.
    int error = errno;
    // A file system without hard links (FAT, for one) still gets its shot, by a rename that
    // is made only while the name is free.
    if (!placed && error != EEXIST && !NameTaken(name)) {
        placed = std::rename(temp, name) == 0;
        error = errno;
    }
    if (!placed)
        std::printf("SaveScreenshot: cannot create %s: %s\n", name, std::strerror(error));
    // After a link this removes the second name of the same file; after a rename there is nothing
    // left to remove.
    unlink(temp);
    if (placed)
        SyncFolder();
    return placed;
}

}  // namespace

// Searches from 000 on each call, so a gap left by a deleted shot is filled first. With all
// thousand numbers taken nothing is written.
void SaveScreenshot()
{
    bool free = false;
    for (int n = 0; n < 1000 && !free; n++) {
        // Splits the number into digits: 57 becomes 0, 5 and 7.
        screenshotName[5] = static_cast<char>('0' + n / 100);
        screenshotName[6] = static_cast<char>('0' + n / 10 % 10);
        screenshotName[7] = static_cast<char>('0' + n % 10);
        free = !NameTaken(screenshotName);
    }

    const char* result;
    if (!free) {
        std::printf("SaveScreenshot: BSHOT000.BMP to BSHOT999.BMP all exist; nothing written\n");
        result = "No free shot number";
    } else {
        result = WriteScreenshot(screenshotName) ? "Screenshot taken" : "Screenshot failed";
    }
    std::fflush(stdout);
    Notice(18, 2, result);
}

// ---------------------------------------------------------------------------------------
// The frame's key check

namespace {

// Puts the mouse back in the middle after a wait, so the time spent in a window does not
// turn into one big steering step.
void RecentreMouse()
{
    if (MousePresent && IN_IsInputGrabbed())
        IN_CenterMouse();
}

}  // namespace

namespace {

const char* const kFullStatusText =
    "You now have 100% Health,\n99 Ammo and both Keys!\n\nNote that you have basically\n"
    "eliminated your chances of\ngetting a high score!";
const char* const kDebugKeysText = "Debugging keys are\nnow available!";
const char* const kJokeText =
    "Coming soon from the makers\nof Brakmor: Fjordhaven, a\nmaze so big that it comes\n"
    "with a compass and a\npacked lunch!";

bool AllHeld(std::initializer_list<ScanCode> keys)
{
    for (ScanCode k : keys)
        if (!Keyboard[k])
            return false;
    return true;
}

// A message box over the play screen, in the larger font, until a key is pressed.
void CheatMessage(const char* text)
{
    SD_StopDigitized();
    // The larger font is loaded just for this box and released as soon as the text has been drawn.
    CA_CacheGrChunk(GR_FONT1);
    SetTallyWindow();
    Message(text);
    UNCACHEGRCHUNK(GR_FONT1);
    fontnumber = 0;  // the font just released must not be drawn with
    // The combination that opened the box is cleared before the wait for a key begins.
    IN_ClearKeysDown();
    IN_Ack();
}

}  // namespace

// Checks the cheat combinations. True is returned only for the god mode toggle, which leaves the
// others unchecked for that call.
bool CheckCheatKeys()
{
    if (AllHeld({sc_Tab, sc_J, sc_F11})) {
        winHeight = 160;
        if (immortality != 0) {
            Message("God mode OFF");
            SD_PlaySound(TALLYNOTHINGSND);
        } else {
            Message("God mode ON");
            SD_PlaySound(TALLYDONESND);
        }
        IN_Ack();
        immortality ^= 1;
        RefreshViewSides();
        IN_ClearKeysDown();
        return true;
    }

    // Each box clears the keys, so which combinations are held is settled first: held
    // together, each takes effect and shows its box in turn.
    const bool fullStatus = AllHeld({sc_R, sc_U, sc_Y});
    const bool debugSwitch = AllHeld({sc_Insert, sc_Control, sc_Alt}) && optDebugMode;
    const bool joke = AllHeld({sc_Z, sc_A, sc_N});

    if (fullStatus) {
        progress.hitpoints = 100;
        progress.rounds = 99;
        // Bits 0 and 1, the gold and the silver key.
        progress.keys = 3;
        progress.points = 0;
        progress.leveltics += 42000;
        // Comes after the rounds are set; its own 6 rounds are cut off at the limit of 99.
        GiveWeapon(3);
        // GiveWeapon redraws the weapon only when it is better than the best one owned, so it is
        // drawn again here.
        DrawWeapon();
        DrawHealth();
        DrawKeys();
        DrawAmmo();
        DrawScore();
        CheatMessage(kFullStatusText);
        if (viewSizeStep < 17)
            DrawViewBorder();
    }

    if (debugSwitch) {
        CheatMessage(kDebugKeysText);
        RefreshViewSides();
        debugKeysOn = true;
    }

    if (joke) {
        CheatMessage(kJokeText);
        if (viewSizeStep < 18)
            DrawViewBorder();
    }
    return false;
}

// Runs a debug key while Tab is held. The small font and its colours are set up first because the
// windows print with them.
void CheckDebugKeys()
{
    if (!Keyboard[sc_Tab] || !debugKeysOn)
        return;
    CA_CacheGrChunk(GR_FONT0);
    fontnumber = 0;
    SETFONTCOLOR(0, 15);
    // The key is handled whatever the view size; the size only decides whether there is a border
    // to redraw.
    if (HandleDebugKey() && viewSizeStep < 18)
        DrawViewBorder();
    RecentreMouse();
    // Restarts the frame clock, so the time spent in a window is not counted as game time.
    lasttickcount = static_cast<int32_t>(GetTimeCount());
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// Stands after the variables it records, as they must be initialised first.
const PL_StartState startState(debugKeysOn, screenshotName);
}  // namespace

void ResetDebug()
{
    startState.Restore();
}
