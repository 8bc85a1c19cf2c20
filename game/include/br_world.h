// The world: static objects and items, doors, areas, the push-wall and their sounds.
#pragma once
#include <cstdint>

#include "br_def.h"
#include "ks_sd.h"  // the sound names

// ---------------------------------------------------------------------------------------
// Static objects

struct statinfo_t {
    int16_t picnum;        // sprite; -1 ends the table
    br_stat_t type;
    uint32_t specialFlags;  // OR-ed into the record's statflags
};
constexpr int NUMSTATINFO = 53;
extern const statinfo_t statinfo[NUMSTATINFO + 1];  // plus the terminator

extern statobj_t statobjlist[MAXSTATS];
extern statobj_t* laststatobj;  // first record after the used part

void InitStaticList();
void SpawnStatic(int tilex, int tiley, int type);
void PlaceItemType(br_stat_t itemtype, int tilex, int tiley);

// The saved form of one static (13 bytes): visspot as its index x*64+y in spotseen.
void SaveStaticRecord(const statobj_t& stat, uint8_t out[STATICRECORDSIZE]);
void LoadStaticRecord(const uint8_t in[STATICRECORDSIZE], statobj_t& stat);

// ---------------------------------------------------------------------------------------
// Areas and doors

extern uint8_t areaconnect[NUMAREAS][NUMAREAS];  // open doors joining two areas
extern bool areabyplayer[NUMAREAS];              // reachable from the player's area

extern doorrecord doorobjlist[MAXDOORS];
extern doorrecord* lastdoorobj;
extern int16_t doornum;
extern uint16_t doorposition[MAXDOORS];  // 0 closed .. 0xffff fully open

void InitDoorList();
void SpawnDoor(int tilex, int tiley, bool vertical, int lock);
void InitAreas();
void ConnectAreas();
void RecursiveConnect(int areanumber);
void OpenDoor(int door);
void CloseDoor(int door);
void OperateDoor(int door);
void MoveDoors();
void DoorOpen(int door);
void DoorOpening(int door);
void DoorClosing(int door);

// ---------------------------------------------------------------------------------------
// Push-wall (one moves at a time)

extern uint16_t pwallstate;  // 0 idle, else tics since the push plus 1
extern uint16_t pwallpos;    // how far into its tile, 0..63
extern uint16_t pwallx, pwally;
extern uint8_t pwalldir;     // controldir_t
extern uint8_t pwalltile;    // wall code of the moving wall

struct dirstep_t {
    int8_t dx, dy;
};
extern const dirstep_t dirs[4];  // controldir_t steps

void PushWall(int checkx, int checky, int dir);
void MovePWalls();

// ---------------------------------------------------------------------------------------
// Sounds of doors and push-walls

// Doors and push-walls make their sounds through GameSound (br_game.h).

// Back to the start state: statics, doors, areas and the push-wall.
void ResetWorld();
