// The game: level set-up (the grids built from the two map planes, br_game.cpp), the game
// loop across levels and the play screen around the 3D view (br_game.cpp), positional sound
// (br_game_sound.cpp) and demo recording and playback (br_game_demo.cpp).
#pragma once
#include <atomic>
#include <cstdint>

#include "br_def.h"
#include "ks_ca.h"

// Grids indexed [x][y].
extern uint8_t tilegrid[MAPSIZE][MAPSIZE];     // 0 floor, wall code, door | 0x80, jamb bit 0x40
extern uintptr_t tileowner[MAPSIZE][MAPSIZE];  // 0, wall code, door | 0x80, 64, or an actor
extern uint8_t spotseen[MAPSIZE][MAPSIZE];     // tiles the view rays passed this frame

// tileowner cells hold small codes or actor pointers; actors are the values from 256 up.
inline bool OwnerIsActor(uintptr_t cell) { return cell >= 256; }
inline objstruct* OwnerActor(uintptr_t cell) { return reinterpret_cast<objstruct*>(cell); }
inline uintptr_t ActorOwner(objstruct* actor) { return reinterpret_cast<uintptr_t>(actor); }

// The word of a map plane (0 walls and floor, 1 objects) at a tile of the current level.
inline uint16_t& MapSpot(int plane, int x, int y) { return mapsegs[plane][y * MAPSIZE + x]; }
inline bool OnMap(int x, int y) { return x >= 0 && x < MAPSIZE && y >= 0 && y < MAPSIZE; }

// Demo flags read by the level set-up (the random table is not randomized in demos).
extern bool playingdemo;
extern bool recordingdemo;

void BuildLevel();
void ScanObjectPlane();

// The spawn operations the object-plane scan dispatches to (dir: map direction 0..3). They
// belong to the enemy and player modules. Tests may install their own to watch the scan.
struct objectspawns_t {
    void (*player)(int tilex, int tiley, int dir);
    void (*stand)(enemy_t which, int tilex, int tiley, int dir);
    void (*patrol)(enemy_t which, int tilex, int tiley, int dir);
    void (*deadguard)(int tilex, int tiley);
    void (*spectre)(int tilex, int tiley);
    void (*finalboss)(int tilex, int tiley);
    void (*gunboss)(int tilex, int tiley);
    void (*meleeboss)(int tilex, int tiley);
    void (*rocketboss)(int tilex, int tiley);
    void (*volleyboss)(int tilex, int tiley);
};
extern objectspawns_t objectspawns;
extern const objectspawns_t defaultobjectspawns;

// ---------------------------------------------------------------------------------------
// Positional sound: digitized sounds that follow their map position across the stereo field.

// One record per mixer channel. `active` is cleared by the sound layer's channel-finished
// notification on the audio thread, so it is read and written whole.
struct soundspot_t {
    std::atomic<int32_t> active;
    int32_t spotx, spoty;  // 16.16 map position
};
static_assert(sizeof(std::atomic<int32_t>) == 4, "the active flag is one 32-bit value");
extern soundspot_t soundspots[8];

// Attenuation of the last position computed: 0 loudest to 8 silent.
extern int32_t leftattn, rightattn;

// The one place where the world (doors, push-walls) and the enemies make their sounds:
// positional ones at (x, y) in 16.16 map units, the others plainly. Every request is told to
// gamesoundcalls.heard first; tests install their own there to hear them.
void GameSound(int sound, bool positional, int32_t x, int32_t y);
struct gamesoundcalls_t {
    void (*heard)(int sound, bool positional, int32_t x, int32_t y);  // default: nothing
};
extern gamesoundcalls_t gamesoundcalls;
extern const gamesoundcalls_t defaultgamesoundcalls;
// Indexed [distance ahead or behind in tiles][sideways offset in tiles + 15].
extern const uint8_t leftattntable[15][30];
extern const uint8_t rightattntable[15][30];

void ComputeStereoPosition(int32_t x, int32_t y);
void PlaySoundAt(int sound, int32_t x, int32_t y);
void RefreshSoundPositions();

// ---------------------------------------------------------------------------------------
// The game loop and the play screen around the 3D view

extern int32_t bordercolor;  // colour of the border round the view; 127 at start

// Runs the game from the level in progress; returns when the game has ended.
void RunGame();
// The death sequence: the view turns toward the killer, reddens, and a life is taken.
void PlayerDeath();
void DrawPlayFrame();
// Every field of the status bar: face, health, lives, level, ammunition, keys, weapon, score.
void DrawStatusFields();
void DrawViewBorder();
void DrawStatusFrame(int colour);
void RefreshViewSides();
void RedrawStatusInView();

// ---------------------------------------------------------------------------------------
// Demos: the recorded input of one level from its start, at DEMOTICS tics a frame.
// Buffer: level (int8), uint16 total length with this 4-byte header, 0, then per frame the
// buttons 0..7 as bits, steerx and steery per tic as int8.

constexpr int32_t DEMOBUFFERSIZE = 8192;
constexpr int32_t DEMOHEADERSIZE = 4;

extern uint8_t* demostore;  // the recording buffer, null when not recording

// Asks for a level (1-21), plays it at hard while recording and offers to save the result.
void RecordDemoRun();
// A new game of `level` at `skill` with the recorder running, built and ready for the play loop.
void StartDemoRecording(int level, int skill);
void BeginDemoBuffer(int level);
// Ends the recording, asks for a demo number and writes "DEMO?." with that digit.
void SaveRecordedDemo();
// Plays demo n (graphics chunk GR_DEMO0 + n; Halvard has demo 0 only) at hard.
void PlayDemoRun(int n);

// Back to the start state: the level grids and demo flags; the demo buffer (freed); the
// positional sound records and calls.
void ResetLevel();
void ResetDemos();
void ResetPositionalSound();
