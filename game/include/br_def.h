// Records, limits and codes shared by the game modules.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------------------
// Game state

constexpr int32_t EXTRAPOINTS = 40000;  // score step between extra lives

// Why the play loop ended.
enum : int32_t {
    EXIT_NONE = 0,
    EXIT_LEVELDONE = 1,
    EXIT_DIED = 2,
    EXIT_WARPED = 3,
    EXIT_VICTORY = 6,
    EXIT_ABORT = 7,
    EXIT_SECRETLEVEL = 9,
};

// The game in progress. Saved games store it byte for byte, so the layout is packed and fixed.
#pragma pack(push, 1)
struct progressstruct {
    int16_t skill;
    int16_t levelnum;
    int32_t startscore;
    int32_t points;
    int32_t extralifeat;
    int16_t livesleft;
    int16_t hitpoints;
    int16_t rounds;
    int16_t keys;
    int32_t bestgun;
    int32_t gun;
    int32_t pickedgun;
    int16_t faceindex;
    int16_t firestage;
    int16_t firetics;
    int16_t gunframe;
    int16_t episodenum;
    int16_t secretcount;
    int16_t treasurefound;
    int16_t killsmade;
    int16_t secretsum;
    int16_t treasuretotal;
    int16_t killsum;
    int32_t leveltics;
    int32_t spareword1;
    int32_t spareword2;
    uint8_t victoryflag;
};
#pragma pack(pop)
static_assert(sizeof(progressstruct) == 71, "the saved game-state record is 71 bytes");

// ---------------------------------------------------------------------------------------
// Map grids and tile codes

constexpr int MAPSIZE = 64;             // every grid is MAPSIZE x MAPSIZE tiles
constexpr int32_t maparea = MAPSIZE * MAPSIZE;
constexpr int32_t TILESHIFT = 16;
constexpr int32_t TILEGLOBAL = 1 << TILESHIFT;  // one tile in 16.16 fixed point
constexpr int32_t MINDIST = 0x5800;     // the player's clearance: half the side of its square

constexpr int AMBUSHTILE = 106;         // plane-0 floor whose enemies start in ambush
constexpr int AREATILE = 107;           // plane-0 codes from here up are floor of area code-107
constexpr int NUMAREAS = 37;            // area numbers 0..36; anything above is "no area"
constexpr int PUSHABLETILE = 98;        // plane-1 marker of a push-wall
constexpr int EXITTILE = 99;            // plane-1 marker of the tile that wins the game

// tileowner values below the actor pointers: a solid static blocks like a wall.
constexpr uintptr_t BLOCKINGSTATIC = 64;
constexpr uint8_t DOORTILEBIT = 0x80;   // tilegrid/tileowner: door number | 0x80
constexpr uint8_t DOORSIDEBIT = 0x40;   // tilegrid: wall beside a door; also the moving push-wall

// ---------------------------------------------------------------------------------------
// Actors

constexpr int MAXACTORS = 150;

enum activetype : int32_t { ac_no = 0, ac_yes = 1 };

enum classtype : int32_t {
    nothing = 0,
    playerobj = 1,
    inertobj = 2,
    guardobj = 3,
    officerobj = 4,
    ssobj = 5,
    dogobj = 6,
    // Kinds this data set never spawns (7-10, 12-19); the aim, movement and touch rules still
    // name these three.
    spare7obj = 7,
    spare9obj = 9,
    mutantobj = 11,
    spare15obj = 15,
    rocketobj = 20,
    spectreobj = 21,
    finalbossobj = 22,
    gunbossobj = 23,
    meleebossobj = 24,
    rocketbossobj = 25,
    volleybossobj = 26,
    volleyrocketobj = 27,
    sparkobj = 28,
};

// Movement directions; y grows southwards.
enum dirtype : int32_t {
    east = 0,
    northeast = 1,
    north = 2,
    northwest = 3,
    west = 4,
    southwest = 5,
    south = 6,
    southeast = 7,
    nodir = 8,
};

// Actor flag bits (objflags).
constexpr uint32_t FL_SHOOTABLE = 0x01;
constexpr uint32_t FL_BONUS = 0x02;
constexpr uint32_t FL_NEVERMARK = 0x04;
constexpr uint32_t FL_VISABLE = 0x08;
constexpr uint32_t FL_ATTACKMODE = 0x10;
constexpr uint32_t FL_FIRSTATTACK = 0x20;
constexpr uint32_t FL_AMBUSH = 0x40;
constexpr uint32_t FL_NONMARK = 0x80;
constexpr uint32_t FL_FULLBRIGHT = 0x100;  // statics only

// Enemy kinds: the column of the hit-point table.
enum enemy_t : int32_t {
    en_guard = 0,
    en_officer = 1,
    en_ss = 2,
    en_dog = 3,
    en_mutant = 8,
    en_spectre = 16,
    en_finalboss = 17,
    en_gunboss = 18,
    en_meleeboss = 19,
    en_rocketboss = 20,
    en_volleyboss = 21,
    NUMENEMIES = 22,
};

struct objstruct;
using statefunc = void (*)(objstruct*);

// One state of an actor's state machine. The tables live in the enemy and player modules;
// they are not const because some death states are lengthened when digitized sound is on.
struct statetype {
    uint8_t rotate;     // 0 one view, 1 eight views, 2 one view (pain)
    int16_t spritenum;  // 0 nothing drawn, -1 take the sprite from aux1
    int16_t tictime;    // 0: the state never times out
    statefunc think;    // every frame while in the state
    statefunc endfunc;  // once when the time runs out, before the change
    statetype* next;    // null removes the actor
};
using statestruct = statetype;

// An actor. Pointers are native in memory; the saved form is the fixed 73-byte record written
// by SaveActorRecord (br_play.h).
struct objstruct {
    activetype activity;
    int16_t ticsleft;
    classtype kind;
    statetype* curstate;
    uint32_t objflags;
    int32_t movedist;
    dirtype heading;
    int32_t posx, posy;
    uint16_t tilex, tiley;
    uint8_t areanumber;
    int16_t projx;
    uint16_t projheight;
    int32_t relx, rely;
    int16_t facing;
    int16_t health;
    int32_t movespeed;
    int16_t aux1, aux2, aux3;
    objstruct* nextactor;
    objstruct* prevactor;  // in a free record: the next free record
};
constexpr int ACTORRECORDSIZE = 73;   // bytes of one saved actor record
constexpr int ACTORLINKSOFFSET = 65;  // saved offset of nextactor; the links carry nothing

// ---------------------------------------------------------------------------------------
// Static objects

constexpr int MAXSTATS = 400;

enum br_stat_t : int32_t {
    none = 0,
    obstacle = 1,
    bo_gibs = 2,
    bo_alpo = 3,
    bo_firstaid = 4,
    bo_key1 = 5,
    bo_key2 = 6,
    bo_key3 = 7,
    bo_key4 = 8,
    bo_cross = 9,
    bo_chalice = 10,
    bo_bible = 11,
    bo_crown = 12,
    bo_clip = 13,
    bo_clip2 = 14,
    bo_machinegun = 15,
    bo_chaingun = 16,
    bo_food = 17,
    bo_fullheal = 18,
    bo_25clip = 19,
    bo_relic = 20,
};

// A static object. visspot points into spotseen in memory; the saved form (13 bytes, see
// SaveStaticRecord in br_world.h) stores the cell index instead.
struct statobj_t {
    uint8_t tilex, tiley;
    int16_t spritenum;  // -1: a free record (the item was picked up)
    uint8_t* visspot;
    uint32_t statflags;
    uint8_t itemnumber;
};
constexpr int STATICRECORDSIZE = 13;

// ---------------------------------------------------------------------------------------
// Doors and push-walls

constexpr int MAXDOORS = 64;
constexpr int OPENTICS = 300;  // tics a door stands open before it tries to close

enum door_t : uint8_t {
    dr_normal = 0,
    dr_lock1 = 1,
    dr_lock2 = 2,
    dr_lock3 = 3,
    dr_lock4 = 4,
    dr_elevator = 5,
};

enum doorphase_t : int32_t { ds_open = 0, ds_closed = 1, ds_opening = 2, ds_closing = 3 };

// A door. No pointers, so the layout is the saved one.
#pragma pack(push, 1)
struct doorrecord {
    uint8_t tilex, tiley;
    uint8_t vertical;  // 1: the panel runs north-south (passage east-west)
    uint8_t lock;      // door_t
    int32_t phase;     // doorphase_t
    int16_t heldtics;  // tics the door has stood fully open
};
#pragma pack(pop)
static_assert(sizeof(doorrecord) == 10, "the saved door record is 10 bytes");

enum controldir_t : uint8_t { di_north = 0, di_east = 1, di_south = 2, di_west = 3 };
