// Saved games (br_main_save.cpp): "savegam?." with the slot digit for '?'. A file is the
// 32-byte description, then the game state, the level ratios, the grids, the actor records up
// to an end record, the statics, doors and push-wall, a checksum and the music position:
// SAVEFIXEDBYTES plus ACTORRECORDSIZE for each actor record (the player's, the others', the
// end record).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

constexpr int NUMSAVESLOTS = 10;
constexpr int SAVEDESCSIZE = 32;  // description bytes in a file; at most 31 characters
constexpr int SAVEACTORSAT = 14117;  // offset of the first actor record
constexpr int SAVEFIXEDBYTES = SAVEACTORSAT + 5988;

extern int32_t saveused[NUMSAVESLOTS];  // 1: the slot holds a game
extern char savedesc[NUMSAVESLOTS][SAVEDESCSIZE];

// What the saved-game code does to the outside world goes through this table, so that tests
// can watch the messages and make a write fail halfway (through a PL_CallsGuard, pl_calls.h).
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

// Back to the start state: no slot listed, the default calls.
void ResetSaveSlots();
