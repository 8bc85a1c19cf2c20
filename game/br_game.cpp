#include "br_game.h"

#include "br_main.h"
#include "br_play.h"
#include "br_world.h"

uint8_t tilegrid[MAPSIZE][MAPSIZE];
uintptr_t tileowner[MAPSIZE][MAPSIZE];
uint8_t spotseen[MAPSIZE][MAPSIZE];

bool playingdemo = false;
bool recordingdemo = false;

// ---------------------------------------------------------------------------------------
// Spawn operations of modules that have not landed yet: each does nothing.

namespace {
void SpawnPlayerNotBuilt(int, int, int) {}
void SpawnStandNotBuilt(enemy_t, int, int, int) {}
void SpawnPatrolNotBuilt(enemy_t, int, int, int) {}
void SpawnAtTileNotBuilt(int, int) {}
}  // namespace

const objectspawns_t defaultobjectspawns = {
    SpawnPlayerNotBuilt,  // SpawnPlayer
    SpawnStandNotBuilt,   // SpawnStand
    SpawnPatrolNotBuilt,  // SpawnPatrol
    SpawnAtTileNotBuilt,  // SpawnDeadGuard
    SpawnAtTileNotBuilt,  // SpawnSpectre
    SpawnAtTileNotBuilt,  // SpawnFinalBoss
    SpawnAtTileNotBuilt,  // SpawnGunBoss
    SpawnAtTileNotBuilt,  // SpawnMeleeBoss
    SpawnAtTileNotBuilt,  // SpawnRocketBoss
    SpawnAtTileNotBuilt,  // SpawnVolleyBoss
};
objectspawns_t objectspawns = defaultobjectspawns;
