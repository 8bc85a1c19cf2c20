// Program start-up and shell: options, the data-set check, the start-up and shut-down
// sequences, the single exit path and the new-game reset.
#pragma once
#include <cstdint>

#include "br_def.h"

// Option settings, written by ParseOptions before start-up and read-only afterwards
// (except optNoWait, which a start level forces on).
extern bool optDebugMode;
extern int32_t optSkill;
extern bool optNoWait;
extern int32_t optStartLevel;
extern bool fullscreen;
extern uint32_t screenWidth;
extern uint32_t screenHeight;
extern int32_t optJoystick;
extern int32_t optJoystickHat;
extern int32_t optSampleRate;
extern int32_t optAudioBuffer;
extern int32_t optMission;

// Data-file extension and the derived names of the files the game writes.
extern char extension[5];
extern char graphext[5];
extern char audioext[5];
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
void ResetProgress(int skill, int episode);

[[noreturn]] void ExitProgram(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Module name of a source path: the file name without folder and extension.
struct ModuleName {
    const char* text;
    int length;
};
ModuleName ModuleNameOf(const char* path);

#define CHECKMALLOCRESULT(x)                                                                   \
    do {                                                                                       \
        if (!(x)) {                                                                            \
            ModuleName br_module_ = ModuleNameOf(__FILE__);                                    \
            ExitProgram("Out of memory at %.*s:%i", br_module_.length, br_module_.text,        \
                        __LINE__);                                                             \
        }                                                                                      \
    } while (0)
