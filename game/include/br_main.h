// Program start-up and shell: the game's options, the data-set check, the start-up and
// shut-down sequences, the single exit path (ExitProgram, declared in ks_exit.h), the
// configuration file, the attract loop and the new-game reset.
#pragma once
#include <cstdint>

#include "br_def.h"

// Option settings, written by ParseOptions before start-up and read-only afterwards
// (except optNoWait, which a start level forces on). The options the engine reads are kept
// by the module that reads them: the screen size and `fullscreen` (ks_vl.h), the joystick
// (ks_in.h), the sample rate and audio buffer (ks_sd.h) and the data-file extensions (ks_ca.h).
extern bool optDebugMode;
extern int32_t optSkill;
extern bool optNoWait;
extern int32_t optStartLevel;
extern int32_t optMission;

// Names of the files the game writes, completed by the data-set extension.
extern char configname[13];  // "config.hlv"
extern char savename[13];    // "savegam?.hlv"; '?' is replaced by the slot digit
extern char demoname[13];    // "DEMO?.hlv"

// The game in progress and the flags through which play, game loop and menus talk.
struct objstruct;
extern progressstruct progress;
extern int32_t exitreason;
extern bool resumingsave;
extern bool newgamerequested;
extern bool inlevel;
extern bool fizzlenext;
extern bool relictaken;
extern int32_t relicx, relicy;
extern int32_t relicangle;
extern objstruct* killeractor;

void ParseOptions(int argc, char* argv[]);
void CheckForEpisodes();
void StartupAll();
void ShutdownAll();
void AttractLoop();
void ShowRatingScreen();
void ResetProgress(int skill, int episode);

// The configuration file: high scores, sound devices, input settings and key maps, view size
// and mouse sensitivity. Loading always leaves every setting valid (defaults for a missing or
// foreign file) and hands the sound devices to the sound layer; saving replaces the file
// whole or, on any failure, leaves the old one.
constexpr int CONFIGFILESIZE = 724;
void LoadSettings();
void SaveSettings();

// How the process ends once ExitProgram or the option parser is done (std::exit by default).
// The fuzz targets install an end that throws back to them, so the functions it leaves
// destroy their locals and nothing leaks from one input to the next. An end that returns
// is followed by std::exit.
struct exitcalls_t {
    void (*end)(int status);
};
extern exitcalls_t exitcalls;
extern const exitcalls_t defaultexitcalls;

// Back to the start state (for a program that starts the game again in the same process, such
// as the test suite): the options, file names, game record and flags.
void ResetOptions();
