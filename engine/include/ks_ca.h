// Archives: the graphics archive (Huffman-coded chunks), the map archive (back-reference and
// run-length coded planes), the audio archive (raw chunks), and general file loading.
// Every reader rejects a malformed file by ending the program with a message that names the
// file and the fault.
#pragma once
#include <cstdint>
#include <cstdio>

// Data-file extensions: `extension` for the map, page and other data files, `graphext` for
// the graphics files and `audioext` for the audio files. The game's data-set check fills all
// three before the archives open.
extern char extension[5];
extern char graphext[5];
extern char audioext[5];

// ---------------------------------------------------------------------------------------
// Graphics archive

// Graphics chunk numbers of the data set.
enum : int {
    GR_PICTABLE = 0,
    GR_FONT0 = 1,
    GR_FONT1 = 2,
    GR_MENU_BACKDROP = 3,
    GR_MENU_KEYSTRIP = 4,
    GR_MENU_CURSOR_A = 5,
    GR_MENU_CURSOR_B = 6,
    GR_MENU_OPTION_OFF = 7,
    GR_MENU_OPTION_ON = 8,
    GR_CUSTOMIZE_TITLE = 9,
    GR_CUSTOMIZE_HEAD_A = 12,
    GR_CUSTOMIZE_HEAD_B = 13,
    GR_CUSTOMIZE_HEAD_C = 14,
    GR_CONTROLS_TITLE = 15,
    GR_MAINMENU_TITLE = 16,
    GR_SOUND_HEAD_A = 17,
    GR_SOUND_HEAD_B = 18,
    GR_SOUND_HEAD_C = 19,
    GR_DIFFICULTY_TITLE = 20,
    GR_DIFFICULTY_FACE0 = 21,
    GR_DISK_A = 25,
    GR_DISK_B = 26,
    GR_LOAD_TITLE = 27,
    GR_SAVE_TITLE = 28,
    GR_SCORES_TITLE = 29,
    GR_SCORES_HEAD = 30,
    GR_TALLY_FIRST = 31,
    GR_TITLE_TOP = 74,
    GR_TITLE_BOTTOM = 75,
    GR_STATUSBAR = 76,
    GR_RATING_PIC = 77,
    GR_CREDITS_SCREEN = 78,
    GR_FIRST_LATCHPIC = 79,
    GR_DIGIT_BLANK = 86,
    GR_DIGIT_0 = 87,
    GR_PAUSED_PIC = 126,
    GR_GETREADY_PIC = 127,
    GR_LAST_LATCHPIC = 127,
    GR_TILES8 = 128,
    GR_TITLE_PALETTE = 131,
    GR_DEMO0 = 132,
    GR_CHUNKCOUNT = 133,
};
constexpr int GR_PICTURES = 125;          // picture table entries, for chunks 3..127
constexpr int GR_TILES8_BYTES = 72 * 64;  // chunk 128 expands to this without a size field
constexpr int GR_SCREEN_BYTES = 64000;    // a 320 x 200 full-screen picture

// Width and height of a picture chunk, from chunk 0 of the graphics archive.
struct pictabletype {
    int16_t width;
    int16_t height;
};
static_assert(sizeof(pictabletype) == 4, "picture table entries are 4 bytes");

// A Huffman tree node: the value followed for a 0 bit, then for a 1 bit. A value below 256
// is a decoded byte; v >= 256 continues at node v - 256. Node 254 is the root.
struct huffnode {
    uint16_t bit0;
    uint16_t bit1;
};
static_assert(sizeof(huffnode) == 4, "tree nodes are two words");

// Null until the graphics archive has been opened; ExitProgram tells early faults by it.
extern pictabletype* pictable;
extern int32_t grstarts[GR_CHUNKCOUNT + 1];  // -1: chunk absent
extern uint8_t* grsegs[GR_CHUNKCOUNT];       // null: not loaded
extern huffnode grTree[255];
extern std::FILE* graphfile;

void CA_CacheGrChunk(int chunk);
void UNCACHEGRCHUNK(int chunk);
// Expands a 320 x 200 planar picture and draws it on screenBuffer, scaled; caches nothing.
void CA_CacheScreen(int chunk);
int32_t CA_ChunkOffset(int chunk);
// The expanded size a graphics chunk declares (its leading size field, unchecked; the fixed
// size of chunk 128), without loading it; -1 when the chunk is absent or cannot be read.
int32_t CA_GrChunkSize(int chunk);
// Expands `length` bytes from `sourceLength` bytes of Huffman code (least significant bit
// first). Returns null, or what is wrong with the stream: it runs out, or the tree leads
// outside itself. A zero length or null destination ends the program.
const char* CA_HuffmanExpand(const uint8_t* source, uint8_t* dest, int32_t length,
                             const huffnode* tree, int32_t sourceLength);

// ---------------------------------------------------------------------------------------
// Map archive

constexpr int NUMMAPS = 60;
constexpr int MAPPLANES = 2;
constexpr int MAPPLANEBYTES = 64 * 64 * 2;  // a 64 x 64 plane of words
constexpr uint8_t BACKREF_NEAR = 0xA7;
constexpr uint8_t BACKREF_FAR = 0xA8;

// A level's header record in the map file (38 bytes there; read field by field).
struct maptype {
    int32_t planestart[3];
    uint16_t planelength[3];
    uint16_t width, height;  // not used by the game
    char name[16];           // not used by the game
};

extern maptype* mapheaders[NUMMAPS];  // null: no level in that slot
extern uint16_t* mapsegs[MAPPLANES];  // 64 x 64 words each, tile (x, y) at y * 64 + x
extern int32_t mapon;                 // level in mapsegs, -1 before the first
extern uint16_t mapRlewTag;
extern std::FILE* mapfile;

// Shared by the three archives for compressed data of at most 4096 bytes; nothing may keep
// data in it across calls.
extern uint8_t smallChunkBuffer[4096];

void CA_Startup();
void CA_Shutdown();
void CA_CacheMap(int mapnum);
// Both expanders read little-endian words byte by byte from `sourceLength` bytes and fill
// `length` bytes of dest. They return null, or what is wrong with the stream (it runs out,
// a copy reaches outside the output, a run passes the end); a copy longer than the words
// still to come stops the expansion at once.
const char* CA_RLEWexpand(const uint8_t* source, uint16_t* dest, int32_t length,
                          uint16_t rlewtag, int32_t sourceLength);
const char* CA_BackrefExpand(const uint8_t* source, uint16_t* dest, int32_t length,
                             int32_t sourceLength);

// Opens a file for reading only when it is a regular file, and never blocks doing so (a FIFO
// or a device is refused, not waited on). Null otherwise, with errno: ENOENT and the like from
// the system, or EINVAL for something that is not a regular file.
std::FILE* CA_OpenRegularFile(const char* filename);
// Reads a whole regular file into a new block the caller frees; false when it cannot be
// opened or reads nothing. `size` (optional) receives its length.
bool CA_LoadFile(const char* filename, void** ptr, int32_t* size = nullptr);
// The one way files are written: `length` bytes become the whole file. They go to
// filename + ".tmp" in the same folder (a stale one is removed first), are fsynced and
// renamed into place, and the folder is fsynced, so a crash, a kill or a full disk leaves
// either the old file or the new one. False, with errno, when anything fails; the old file
// is then untouched and the temporary file removed.
bool CA_WriteFileAtomic(const char* filename, const void* data, size_t length);
// Writes `length` bytes at the start of the file, creating it; the rest of a longer file is
// kept. Replaces the file through CA_WriteFileAtomic.
bool CA_WriteFile(const char* filename, const void* ptr, int32_t length);
// Ends the program: "Can't open NAME!", with the reason when the file exists.
[[noreturn]] void CA_CannotOpen(const char* filename);

// ---------------------------------------------------------------------------------------
// Audio archive

constexpr int NUMSOUNDCHUNKS = 267;
constexpr int STARTPCSOUNDS = 0;      // speaker effects, one per sound number
constexpr int STARTADLIBSOUNDS = 81;  // FM effects, sound number + 81
constexpr int STARTDIGISOUNDS = 162;  // unused digitized slots
constexpr int STARTMUSIC = 243;       // songs 0..23
constexpr int NUMSOUNDS = 81;
constexpr int FMEFFECT_HEAD = 23;     // length, priority, instrument, block

extern int32_t* audiostarts;
extern int32_t audiostartcount;  // offsets in audiostarts
extern uint8_t* audiosegs[NUMSOUNDCHUNKS];
extern std::FILE* audiofile;
extern int32_t loadedFxMode;

int32_t CA_CacheAudioChunk(int chunk);
// Loads an FM effect as laid out in the file: 23-byte head, then `length` data bytes.
void CA_CacheFmEffect(int chunk);
// Loads the effect set of the current FM effect device (and releases the previous set, after
// stopping the FM effect that may be playing from it).
void CA_LoadAllSounds();
void UNCACHEAUDIOCHUNK(int chunk);
