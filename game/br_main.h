// Program start-up and shell: options, the data-set check, the start-up and shut-down
// sequences, the single exit path and the new-game reset.
#pragma once
#include <sys/types.h>

#include <cstddef>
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

// ---------------------------------------------------------------------------------------
// Saved games: "savegam?." with the slot digit for '?'. A file is the 32-byte description,
// then the game state, the level ratios, the grids, the actor records up to an end record,
// the statics, doors and push-wall, a checksum and the music position: SAVEFIXEDBYTES plus
// ACTORRECORDSIZE for each actor record (the player's, the others', the end record).

constexpr int NUMSAVESLOTS = 10;
constexpr int SAVEDESCSIZE = 32;  // description bytes in a file; at most 31 characters
constexpr int SAVEACTORSAT = 14117;  // offset of the first actor record
constexpr int SAVEFIXEDBYTES = SAVEACTORSAT + 5988;

extern int32_t saveused[NUMSAVESLOTS];  // 1: the slot holds a game
extern char savedesc[NUMSAVESLOTS][SAVEDESCSIZE];

// What the saved-game code does to the outside world goes through this table, so that tests
// can watch the messages and make a write fail halfway; SaveCallsGuard in the tests restores it.
struct savecalls_t {
    void (*message)(const char* text);  // shown to the player, who acknowledges it
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
extern savecalls_t savecalls;
extern const savecalls_t defaultsavecalls;

// Lists the slots present: regular files of a saved game's size, with their descriptions.
void SetupSaveGames();
// Unless x and y are both 0, draws the next frame of the disk picture at (x, y).
void SaveProgressTick(int x, int y);
// sum plus the XOR of every pair of neighbouring bytes.
uint32_t SaveChecksum(const uint8_t* bytes, int length, uint32_t sum);
// Writes everything after the description to the file descriptor; false when a write fails.
bool WriteSaveGame(int file, int x, int y);
// Reads a game written by WriteSaveGame from the descriptor (positioned after the
// description) into the running game; the caller has set resumingsave. The whole file is
// checked before anything changes: a file that cannot be loaded safely is refused with a
// message, the running game untouched, and false returned. A file whose checksum does not
// match, or whose game state had to be brought back into range, loads with a penalty.
bool ReadSaveGame(int file, int x, int y);
// The file name of a slot.
void SaveSlotName(int slot, char name[13]);
// Writes savedesc[slot] and the game to the slot's file through a temporary file renamed over
// it, so that a failed save leaves the slot's previous file whole; a failure is reported with
// a message and false.
bool SaveGameToSlot(int slot, int x, int y);
// Opens the slot's file and reads it (ReadSaveGame). Sets resumingsave when a game was loaded;
// a file that cannot be opened or is refused leaves everything as it was and gives false.
bool LoadGameFromSlot(int slot, int x, int y);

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
// The view covers the whole screen, status bar included (view size 21).
bool ViewFillsScreen();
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
