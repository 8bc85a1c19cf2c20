// The per-frame play loop, control polling, the palette flashes and the level music.
#include <algorithm>
#include <cstring>

#include "br_agent.h"
#include "br_debug.h"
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
#include "pl_clock.h"
#include "pl_startstate.h"

// Held this frame and the frame before. PollInput copies the first into the second before it
// polls, so a fresh press is set here and clear in buttonprev.
bool buttondown[NUMBUTTONS];
bool buttonprev[NUMBUTTONS];
int32_t steerx = 0, steery = 0;

int32_t keyfordir[4] = {sc_UpArrow, sc_RightArrow, sc_DownArrow, sc_LeftArrow};
int32_t keyforbutton[NUMBUTTONS] = {sc_Control, sc_Alt, sc_LShift, sc_Space, sc_1, sc_2, sc_3,
                                    sc_4};
int32_t mousebuttonmap[4] = {BTN_FIRE, BTN_STRAFE, BTN_USE, BTN_NONE};
int32_t joybuttonmap[32] = {BTN_FIRE, BTN_STRAFE, BTN_USE, BTN_RUN, BTN_STRAFELEFT,
                            BTN_STRAFERIGHT, BTN_MENU, BTN_PAUSE, BTN_PREVWEAPON, BTN_NEXTWEAPON,
                            BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE,
                            BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE,
                            BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE,
                            BTN_NONE, BTN_NONE, BTN_NONE, BTN_NONE};
bool usemouse = false;
bool usejoystick = false;
int32_t mousesens = 5;

int32_t idletics = 0;
bool noisemade = false;
int32_t debugstep = 0;
int32_t framedelay = 1;

uint8_t* democursor = nullptr;
uint8_t* demolimit = nullptr;

SDL_Color redpalettes[6][256];
SDL_Color whitepalettes[3][256];
int32_t damageflash = 0;
int32_t bonusflash = 0;
bool paletteshifted = false;

const int32_t levelsongs[21] = {4, 0, 2, 22, 15, 1, 5, 9, 10, 15, 8,
                                3, 12, 11, 13, 15, 21, 15, 18, 0, 17};
int32_t currentsong = 0;
int32_t lastsongpos = 0;

namespace {
constexpr int FIRSTSONGCHUNK = 243;
}  // namespace

void (*checkplaykeys)() = CheckPlayKeys;
void (*const defaultcheckplaykeys)() = CheckPlayKeys;

// ---------------------------------------------------------------------------------------
// Controls

namespace {

void PressButton(int32_t button)
{
    if (button >= 0 && button < NUMBUTTONS)
        buttondown[button] = true;
}

// Key 0 counts as unbound and is never held; the range test also keeps a bad binding from indexing
// past Keyboard.
bool KeyHeld(int32_t key) { return key > 0 && key < NUMCODES && Keyboard[key]; }

int32_t Clamp(int32_t v, int32_t m) { return std::max(-m, std::min(v, m)); }

// Takes a button byte and two signed steer bytes. Steer values are stored per tic, so a 35 becomes
// 140 in a frame of 4 tics. Using up the last byte sets exitreason, but this frame still plays to
// its end.
void ReadDemoFrame()
{
    // A demo that ends inside a frame ends the level before the partial frame is read.
    if (demolimit - democursor < 3) {
        exitreason = EXIT_LEVELDONE;
        return;
    }
    const uint8_t b = *democursor++;
    for (int i = 0; i < 8; i++)
        buttondown[i] = (b >> i) & 1;
    steerx = static_cast<int8_t>(*democursor++);
    steery = static_cast<int8_t>(*democursor++);
    if (democursor >= demolimit)
        exitreason = EXIT_LEVELDONE;
    steerx *= frametics;
    steery *= frametics;
}

// Adds keys, mouse and joystick to buttondown, steerx and steery, so PollInput has to clear them
// first. Buttons come before movement because BTN_RUN, from whichever device, sets the speed.
void ReadLiveControls()
{
    for (int i = 0; i < NUMBUTTONS; i++)
        if (KeyHeld(keyforbutton[i]))
            buttondown[i] = true;

    const bool mouse = usemouse && IN_IsInputGrabbed();
    if (mouse) {
        const int b = IN_MouseButtons();
        for (int i = 0; i < 3; i++)
            if (b & (1 << i))
                PressButton(mousebuttonmap[i]);
    }
    if (usejoystick) {
        const int b = IN_JoyButtons();
        for (int j = 0; j < JoyNumButtons && j < 32; j++)
            if (b & (1 << j))
                PressButton(joybuttonmap[j]);
    }

    // The rate is per tic, so speed does not depend on the frame rate: 4 tics give 140, or 280
    // when running.
    const int32_t d = frametics * (buttondown[BTN_RUN] ? 70 : 35);
    if (KeyHeld(keyfordir[0]))
        steery -= d;
    if (KeyHeld(keyfordir[2]))
        steery += d;
    if (KeyHeld(keyfordir[3]))
        steerx -= d;
    if (KeyHeld(keyfordir[1]))
        steerx += d;

    // The pointer's distance from the screen centre is the movement since the last poll, so it is
    // put back right after reading. With mousesens 5 the divisor is 8, and 16 pixels add 20 to
    // steerx or 40 to steery; mousesens has to stay below 13.
    if (mouse) {
        int mx = 0, my = 0;
        IN_GetMousePosition(&mx, &my);
        IN_CenterMouse();
        steerx += (mx - static_cast<int>(screenWidth / 2)) * 10 / (13 - mousesens);
        steery += (my - static_cast<int>(screenHeight / 2)) * 20 / (13 - mousesens);
    }

    if (usejoystick) {
        int jx = 0, jy = 0;
        IN_GetJoyDelta(&jx, &jy);
        if (jx > 64 || buttondown[BTN_TURNRIGHT])
            steerx += d;
        else if (jx < -64 || buttondown[BTN_TURNLEFT])
            steerx -= d;
        if (jy > 64 || buttondown[BTN_BACKWARD])
            steery += d;
        else if (jy < -64 || buttondown[BTN_FORWARD])
            steery -= d;
    }

    // At most 100 per tic, so that the value divided by frametics fits the signed byte of a demo
    // frame.
    const int32_t m = frametics * 100;
    steerx = Clamp(steerx, m);
    steery = Clamp(steery, m);
}

void RecordDemoFrame()
{
    // The demo keeps whole per-tic values, and play goes on with the same rounded ones, or
    // playback would drift from the recording: 150 in 4 tics is stored as 37 and played as 148.
    steerx /= frametics;
    steery /= frametics;
    uint8_t b = 0;
    for (int i = 0; i < 8; i++)
        if (buttondown[i])
            b = static_cast<uint8_t>(b | (1 << i));
    // Never write past the buffer, whatever its size.
    if (demolimit - democursor >= 3) {
        *democursor++ = b;
        *democursor++ = static_cast<uint8_t>(static_cast<int8_t>(steerx));
        *democursor++ = static_cast<uint8_t>(static_cast<int8_t>(steery));
    }
    // Ends the level while up to 8 bytes are still free, so recording stops before the buffer runs
    // out.
    if (democursor >= demolimit - 8) {
        exitreason = EXIT_LEVELDONE;
        return;
    }
    steerx *= frametics;
    steery *= frametics;
}

}  // namespace

// Sets frametics before the controls, because the steer values are scaled by it. Demo playback
// returns before the live controls are read.
void PollInput()
{
    IN_ProcessEvents();

    if (playingdemo || recordingdemo) {
        // A demo frame counts as DEMOTICS tics whatever the machine: a fast one waits out the
        // rest, a slow one still advances no further.
        const int32_t wait = lasttickcount + DEMOTICS - static_cast<int32_t>(GetTimeCount());
        if (wait > 0)
            Delay(wait);
        lasttickcount = static_cast<int32_t>(GetTimeCount());
        frametics = DEMOTICS;
    } else {
        MeasureFrameTics();
    }

    steerx = steery = 0;
    std::memcpy(buttonprev, buttondown, sizeof buttonprev);
    std::memset(buttondown, 0, sizeof buttondown);

    if (playingdemo) {
        ReadDemoFrame();
        return;
    }
    ReadLiveControls();
    if (recordingdemo)
        RecordDemoFrame();
}

// ---------------------------------------------------------------------------------------
// The loop

void RunPlayLoop()
{
    // The loop ends as soon as exitreason is set, so it has to be cleared here; the fresh tick
    // count keeps loading time out of the first frame.
    exitreason = EXIT_NONE;
    lasttickcount = static_cast<int32_t>(GetTimeCount());
    anglefrac = 0;
    facecount = 0;
    idletics = 0;
    std::memset(buttondown, 0, sizeof buttondown);
    ResetFlashes();

    if (MousePresent && IN_IsInputGrabbed())
        IN_CenterMouse();
    if (playingdemo)
        IN_StartAck();

    // noisemade is cleared before the actors run, so a noise made by one of them reaches those
    // that run after it in the same frame. Drawing follows all movement.
    do {
        PollInput();
        noisemade = false;
        MoveDoors();
        MovePWalls();
        RunActors();
        StepFlashes();
        RenderFrame();

        idletics += frametics;
        if (idletics > 2100) {
            idletics = 0;
            if (!ViewFillsScreen())
                StatusDrawFace(GR_FACE_IDLE_FIRST + (US_Random() & 1));
            facecount = 0;
        }
        progress.leveltics += frametics;
        RefreshSoundPositions();
        if (screenfaded)
            VL_FadeIn(0, 255, gamepal, 30);
        checkplaykeys();

        // The tick count is taken anew so that the debug pause does not count as play time.
        if (debugstep != 0) {
            PL_Delay(static_cast<uint32_t>(debugstep) * 8);
            lasttickcount = static_cast<int32_t>(GetTimeCount());
        }
        if (framedelay != 0)
            PL_Delay(static_cast<uint32_t>(framedelay) * 8);

        if (playingdemo && IN_CheckAck()) {
            IN_ClearKeysDown();
            exitreason = EXIT_ABORT;
        }
    } while (exitreason == EXIT_NONE && !newgamerequested);

    // After a death the flash palette is left on screen; any other exit puts the normal one back.
    if (exitreason != EXIT_DIED)
        EndFlashes();
}

// ---------------------------------------------------------------------------------------
// The pause and menu keys

namespace {

void CenterMouseInPlay()
{
    if (MousePresent && IN_IsInputGrabbed())
        IN_CenterMouse();
}

}  // namespace

// Handles at most one action a frame, in this order: cheat keys, pause, the F7 to F10 panels, the
// full menu, then the debug keys. Each branch that waits for the player restores what play needs
// before it returns.
void CheckPlayKeys()
{
    if (screenfaded || playingdemo)
        return;

    if (CheckCheatKeys())
        return;

    if (buttondown[BTN_PAUSE])
        Paused = true;
    if (Paused) {
        const int32_t position = EndLevelMusic();
        LatchDrawPic(16, 64, GR_PAUSED_PIC);
        VH_UpdateScreen();
        IN_Ack();
        Paused = false;
        ResumeLevelMusic(position);
        CenterMouseInPlay();
        lasttickcount = static_cast<int32_t>(GetTimeCount());
        return;
    }

    if (LastScan >= sc_F7 && LastScan <= sc_F10) {
        SD_StopDigitized();
        SetTallyWindow();
        US_ControlPanel(LastScan);
        RefreshViewSides();
        SETFONTCOLOR(0, 15);
        IN_ClearKeysDown();
        return;
    }

    if ((LastScan >= sc_F1 && LastScan <= sc_F6) || LastScan == sc_Escape ||
        buttondown[BTN_MENU]) {
        const ScanCode key = buttondown[BTN_MENU] ? sc_Escape : LastScan;
        const int32_t position = EndLevelMusic();
        SD_StopDigitized();
        VW_FadeOut();
        US_ControlPanel(key);
        SETFONTCOLOR(0, 15);
        IN_ClearKeysDown();
        VW_FadeOut();
        if (!ViewFillsScreen())
            DrawPlayFrame();
        // With a new or loaded game on the way this level is being left, so its song stays off. A
        // load ends the loop through exitreason, a new game through newgamerequested.
        if (!newgamerequested && !resumingsave)
            ResumeLevelMusic(position);
        if (resumingsave)
            exitreason = EXIT_ABORT;
        lasttickcount = static_cast<int32_t>(GetTimeCount());
        CenterMouseInPlay();
        return;
    }

    CheckDebugKeys();
}

// Centres the window on a grid of 40 by 20 cells: 20 by 10 starts at 10, 5.
void OpenPlayWindow(int width, int height)
{
    US_OpenWindow((40 - width) / 2, (20 - height) / 2, width, height);
}

// Returns -1 for empty text or any character that is not a digit, a minus sign included. The
// number has to fit an int.
int TypedNumber(const char* text)
{
    if (!*text)
        return -1;
    int n = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9')
            return -1;
        n = n * 10 + (*c - '0');
    }
    return n;
}

// ---------------------------------------------------------------------------------------
// Music

namespace {

// Also sets currentsong, by which EndLevelMusic finds the chunk to free. An episodenum of 1 and a
// levelnum of 3 give index 13, song 11 and chunk 254.
int SongChunk()
{
    const int index = progress.levelnum + 10 * progress.episodenum;
    if (index < 0 || index >= 21)
        ExitProgram("BeginLevelMusic: no song for level %i", index);
    currentsong = levelsongs[index];
    return FIRSTSONGCHUNK + currentsong;
}

}  // namespace

void BeginLevelMusic()
{
    SD_MusicOff();
    SD_StartMusic(SongChunk());
}

void ResumeLevelMusic(int32_t position)
{
    SD_MusicOff();
    SD_ContinueMusic(SongChunk(), position);
}

int32_t EndLevelMusic()
{
    const int32_t position = SD_MusicOff();
    if (audiosegs[FIRSTSONGCHUNK + currentsong])
        UNCACHEAUDIOCHUNK(FIRSTSONGCHUNK + currentsong);
    return position;
}

// ---------------------------------------------------------------------------------------
// Palette flashes

void BuildFlashPalettes()
{
    // Each step moves red an eighth of the way to 256 and takes an eighth off green and blue.
    // Aiming at 256 does not overflow: step 6 turns 255 into 255 + 6 / 8, still 255.
    for (int i = 1; i <= 6; i++) {
        for (int c = 0; c < 256; c++) {
            const int r = gamepal[c].r, g = gamepal[c].g, b = gamepal[c].b;
            SDL_Color& out = redpalettes[i - 1][c];
            out.r = static_cast<uint8_t>(r + (256 - r) * i / 8);
            out.g = static_cast<uint8_t>(g - g * i / 8);
            out.b = static_cast<uint8_t>(b - b * i / 8);
            out.unused = 0;
        }
    }
    for (int i = 1; i <= 3; i++) {
        for (int c = 0; c < 256; c++) {
            const int r = gamepal[c].r, g = gamepal[c].g, b = gamepal[c].b;
            SDL_Color& out = whitepalettes[i - 1][c];
            out.r = static_cast<uint8_t>(r + (256 - r) * i / 20);
            out.g = static_cast<uint8_t>(g + (248 - g) * i / 20);
            out.b = static_cast<uint8_t>(b - b * i / 20);
            out.unused = 0;
        }
    }
}

void ResetFlashes()
{
    damageflash = 0;
    bonusflash = 0;
    paletteshifted = false;
}

// Set, not added, so several pickups do not lengthen the flash, while FlashDamage adds up and
// deepens the red.
void FlashBonus() { bonusflash = 18; }

void FlashDamage(int amount) { damageflash += amount; }

// Picks the shade from the tics left before taking off this frame's: 18 bonus tics give 18 / 6 + 1
// = 4, held to 3, and 25 of damage give red 3. Both counters run down even while red hides white.
void StepFlashes()
{
    int white = 0, red = 0;
    if (bonusflash > 0) {
        white = std::min(bonusflash / 6 + 1, 3);
        bonusflash = std::max(bonusflash - frametics, 0);
    }
    if (damageflash > 0) {
        red = std::min(damageflash / 10 + 1, 6);
        damageflash = std::max(damageflash - frametics, 0);
    }
    if (red > 0) {
        VL_SetPalette(redpalettes[red - 1]);
        paletteshifted = true;
    } else if (white > 0) {
        VL_SetPalette(whitepalettes[white - 1]);
        paletteshifted = true;
    } else if (paletteshifted) {
        VL_SetPalette(gamepal);
        paletteshifted = false;
    }
}

void EndFlashes()
{
    if (paletteshifted) {
        paletteshifted = false;
        VL_SetPalette(gamepal);
    }
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// Has to come after the variables it lists, so that they hold their initial values when it is
// built. A new variable that should be reset with them belongs in this list too.
const PL_StartState startState(
    buttondown, buttonprev, steerx, steery, keyfordir, keyforbutton, mousebuttonmap,
    joybuttonmap, usemouse, usejoystick, mousesens, idletics, noisemade, debugstep, framedelay,
    democursor, demolimit, redpalettes, whitepalettes, damageflash, bonusflash, paletteshifted,
    currentsong, lastsongpos, checkplaykeys);
}  // namespace

void ResetPlayLoop()
{
    startState.Restore();
}
