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
void ShowRatingScreen();
void ResetProgress(int skill, int episode);

// The configuration file: high scores, sound devices, input settings and key maps, view size
// and mouse sensitivity. Loading always leaves every setting valid (defaults for a missing or
// foreign file) and hands the sound devices to the sound layer; saving replaces the file
// whole or, on any failure, leaves the old one.
constexpr int CONFIGFILESIZE = 724;
void LoadSettings();
void SaveSettings();

[[noreturn]] void ExitProgram(const char* format, ...) __attribute__((format(printf, 1, 2)));

// How the process ends once ExitProgram or the option parser is done (std::exit by default).
// The fuzz targets install a hook that throws back to them, so the functions it leaves
// destroy their locals and nothing leaks from one input to the next. A hook that returns
// is followed by std::exit.
using ExitHook = void (*)(int status);
void SetExitHook(ExitHook hook);  // null: the default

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

// ---------------------------------------------------------------------------------------
// View geometry, projection and trigonometric tables

// Units: positions are 16.16 fixed point in tiles; angles in degrees (actors) and tenths
// of a degree (rays), counter-clockwise from east.
constexpr int32_t GLOBAL1 = 1 << 16;
constexpr int32_t PLAYERSIZE = MINDIST;
constexpr int32_t EYE_SETBACK = 0x5700;
constexpr int32_t ANGLES = 360;
constexpr int32_t ANGLEQUAD = ANGLES / 4;
constexpr int32_t FINEANGLES = 3600;
constexpr int32_t ANG90 = FINEANGLES / 4;
constexpr int32_t ANG180 = ANG90 * 2;
constexpr int32_t ANG270 = ANG90 * 3;
constexpr int32_t ANG360 = ANG90 * 4;
constexpr int32_t maparea = MAPSIZE * MAPSIZE;
constexpr int32_t STATUSLINES = 40;
constexpr double HEIGHTRATIO = 0.50;

extern int32_t sinByDegree[ANGLES + ANGLEQUAD];  // degrees 0..449
extern int32_t* const cosByDegree;                // sinByDegree + 90
extern int32_t tanByFine[ANG90];

extern int32_t viewSizeStep;  // 4..21; 20 = full width over the status bar, 21 = whole screen
extern int32_t viewPixWidth;
extern int32_t viewPixHeight;
extern int16_t viewMidX;
extern int32_t aimSlack;
extern int32_t eyeSetback;
extern int32_t projScale;
extern int32_t heightDividend;
extern int32_t viewLeft;
extern int32_t viewTop;
extern int32_t viewBufOffset;

// The eye, placed at the start of every frame; positional sound reads it between frames.
extern int16_t eyeAngle;
extern int16_t eyeFine;
extern int32_t eyeSin;
extern int32_t eyeCos;
extern int32_t eyeX;
extern int32_t eyeY;
extern int16_t eyeTileX;
extern int16_t eyeTileY;

inline int32_t FixedMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b + 0x8000) >> 16);
}

void InitTrigTables();
void InitProjection(int32_t setback);
bool ApplyViewSize(uint32_t width, uint32_t height);
void ChangeViewSize(int32_t step);
void PreviewViewSize(int32_t step);
void PlaceEye();
