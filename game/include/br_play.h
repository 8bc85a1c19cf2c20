// Play: the actor list and the per-frame step of one actor through its state machine
// (br_play.cpp); the play loop, control polling, level music, palette flashes and the pause and
// menu keys of a frame (br_play_loop.cpp).
#pragma once
#include <cstdint>

#include "br_def.h"
#include "ks_vl.h"  // the colour record of the flash palettes

// Tics the world advances this frame (1 to 10; 4 in demos), measured by the frame timing.
extern int32_t frametics;

// The pool of actors. Live actors form a list in play order from playeractor along nextactor;
// free ones a stack through prevactor.
extern objstruct objlist[MAXACTORS];
extern objstruct* playeractor;  // always objlist[0] after a reset
extern objstruct* freshactor;   // the record handed out by the latest GetNewActor
extern objstruct* freeactors;
extern objstruct* tailactor;
extern int32_t actorcount;

void ResetActorList();
void GetNewActor();
void RemoveObj(objstruct* actor);
void RunActor(objstruct* actor);

// Runs every live actor one step, re-reading the link after each so that an actor removed
// during its step is passed cleanly and actors spawned this frame run in it too.
void RunActors();

// The saved form of one actor record (73 bytes, little-endian). curstate is written as
// `stateref` (the saved-game code converts states to distances) and the two links as zeros;
// LoadActorRecord fills everything before the links and returns the stored state reference,
// leaving curstate and the links alone.
void SaveActorRecord(const objstruct& actor, int32_t stateref, uint8_t out[ACTORRECORDSIZE]);
int32_t LoadActorRecord(const uint8_t in[ACTORRECORDSIZE], objstruct& actor);

// ---------------------------------------------------------------------------------------
// The play loop, control polling and palette flashes

enum : int32_t {
    BTN_NONE = -1,
    BTN_FIRE = 0,
    BTN_STRAFE = 1,
    BTN_RUN = 2,
    BTN_USE = 3,
    BTN_WEAPON1 = 4,
    BTN_WEAPON2 = 5,
    BTN_WEAPON3 = 6,
    BTN_WEAPON4 = 7,
    BTN_NEXTWEAPON = 8,
    BTN_PREVWEAPON = 9,
    BTN_MENU = 10,
    BTN_PAUSE = 11,
    BTN_STRAFELEFT = 12,
    BTN_STRAFERIGHT = 13,
    BTN_FORWARD = 14,
    BTN_BACKWARD = 15,
    BTN_TURNLEFT = 16,
    BTN_TURNRIGHT = 17,
    NUMBUTTONS = 18,
};
constexpr int32_t DEMOTICS = 4;

extern bool buttondown[NUMBUTTONS];
extern bool buttonprev[NUMBUTTONS];
extern int32_t steerx, steery;

// Input maps and settings (kept in the configuration file).
extern int32_t keyfordir[4];  // forward, right, backward, left
extern int32_t keyforbutton[NUMBUTTONS];
extern int32_t mousebuttonmap[4];
extern int32_t joybuttonmap[32];
extern bool usemouse;
extern bool usejoystick;
extern int32_t mousesens;

extern int32_t idletics;
extern bool noisemade;
extern int32_t debugstep;
extern int32_t framedelay;

// Demo frames: three bytes each, read or written at democursor up to demolimit.
extern uint8_t* democursor;
extern uint8_t* demolimit;

extern SDL_Color redpalettes[6][256];
extern SDL_Color whitepalettes[3][256];
extern int32_t damageflash;
extern int32_t bonusflash;
extern bool paletteshifted;

extern const int32_t levelsongs[21];
extern int32_t currentsong;
extern int32_t lastsongpos;

// The keys checked once a frame: pause, the menu keys and F7..F10 (and the cheat and debug
// keys of the debug module, which CheckPlayKeys calls). Nothing while the screen is faded
// out or a demo plays. The play loop calls it through checkplaykeys, which tests replace.
void CheckPlayKeys();
extern void (*checkplaykeys)();
extern void (*const defaultcheckplaykeys)();  // CheckPlayKeys

void RunPlayLoop();
void PollInput();
void BeginLevelMusic();
void ResumeLevelMusic(int32_t position);
int32_t EndLevelMusic();
void BuildFlashPalettes();
void ResetFlashes();
void FlashBonus();
void FlashDamage(int amount);
void StepFlashes();
void EndFlashes();
void OpenPlayWindow(int width, int height);
// The whole of an answer typed at a prompt as a number from 0 up; -1 when it is empty or holds
// a non-digit, so that a stray letter never stands for an answer.
int TypedNumber(const char* text);

// Back to the start state: the actor list; the controls, flashes and songs of the play loop.
void ResetActors();
void ResetPlayLoop();
