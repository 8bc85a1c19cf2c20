#include "br_game.h"

#include <cstring>

#include "br_main.h"
#include "br_play.h"
#include "br_world.h"
#include "ks_us.h"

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

// ---------------------------------------------------------------------------------------
// Object plane

namespace {

enum objectaction_t : uint8_t {
    oa_player,
    oa_static,
    oa_pushwall,
    oa_stand,
    oa_patrol,
    oa_deadguard,
    oa_spectre,
    oa_finalboss,
    oa_gunboss,
    oa_meleeboss,
    oa_rocketboss,
    oa_volleyboss,
    oa_skillcopy,  // from `minskill` up, acts as the code `shift` lower
};

struct objectrange_t {
    uint16_t first, last;
    objectaction_t action;
    enemy_t kind;
    int8_t minskill;
    uint8_t shift;
};

// Codes not listed place nothing. Enemy ranges are groups of four map directions.
constexpr objectrange_t objectranges[] = {
    {19, 22, oa_player, en_guard, 0, 0},
    {23, 74, oa_static, en_guard, 0, 0},
    {PUSHABLETILE, PUSHABLETILE, oa_pushwall, en_guard, 0, 0},
    {106, 106, oa_spectre, en_spectre, 0, 0},
    {107, 107, oa_finalboss, en_finalboss, 0, 0},
    {108, 111, oa_stand, en_guard, 0, 0},
    {112, 115, oa_patrol, en_guard, 0, 0},
    {116, 119, oa_stand, en_officer, 0, 0},
    {120, 123, oa_patrol, en_officer, 0, 0},
    {124, 124, oa_deadguard, en_guard, 0, 0},
    {125, 125, oa_gunboss, en_gunboss, 0, 0},
    {126, 129, oa_stand, en_ss, 0, 0},
    {130, 133, oa_patrol, en_ss, 0, 0},
    {134, 137, oa_stand, en_dog, 0, 0},
    {138, 141, oa_patrol, en_dog, 0, 0},
    {142, 142, oa_meleeboss, en_meleeboss, 0, 0},
    {143, 143, oa_rocketboss, en_rocketboss, 0, 0},
    {144, 159, oa_skillcopy, en_guard, 2, 36},
    {161, 161, oa_volleyboss, en_volleyboss, 0, 0},
    {162, 177, oa_skillcopy, en_guard, 2, 36},
    {180, 195, oa_skillcopy, en_guard, 3, 72},
    {198, 213, oa_skillcopy, en_guard, 3, 72},
    {216, 219, oa_stand, en_mutant, 0, 0},
    {220, 223, oa_patrol, en_mutant, 0, 0},
    {234, 241, oa_skillcopy, en_guard, 2, 18},
    {252, 259, oa_skillcopy, en_guard, 3, 36},
};

const objectrange_t* FindObjectRange(int code)
{
    for (const objectrange_t& r : objectranges) {
        if (code >= r.first && code <= r.last)
            return &r;
    }
    return nullptr;
}

void PlaceObject(int code, int x, int y)
{
    const objectrange_t* r = FindObjectRange(code);
    if (!r)
        return;
    const int dir = code - r->first;
    switch (r->action) {
    case oa_player:
        objectspawns.player(x, y, dir);
        break;
    case oa_static:
        SpawnStatic(x, y, dir);
        break;
    case oa_pushwall:
        if (!resumingsave)
            progress.secretsum++;
        break;
    case oa_stand:
        objectspawns.stand(r->kind, x, y, dir);
        break;
    case oa_patrol:
        objectspawns.patrol(r->kind, x, y, dir);
        break;
    case oa_deadguard:
        objectspawns.deadguard(x, y);
        break;
    case oa_spectre:
        objectspawns.spectre(x, y);
        break;
    case oa_finalboss:
        objectspawns.finalboss(x, y);
        break;
    case oa_gunboss:
        objectspawns.gunboss(x, y);
        break;
    case oa_meleeboss:
        objectspawns.meleeboss(x, y);
        break;
    case oa_rocketboss:
        objectspawns.rocketboss(x, y);
        break;
    case oa_volleyboss:
        objectspawns.volleyboss(x, y);
        break;
    case oa_skillcopy:
        if (progress.skill >= r->minskill)
            PlaceObject(code - r->shift, x, y);
        break;
    }
}

}  // namespace

void ScanObjectPlane()
{
    // Row by row: the order of the actor list is the order of the map.
    for (int y = 0; y < MAPSIZE; y++) {
        for (int x = 0; x < MAPSIZE; x++)
            PlaceObject(MapSpot(1, x, y), x, y);
    }
}

// ---------------------------------------------------------------------------------------
// Level set-up

namespace {

constexpr int FIRSTDOORCODE = 90;
constexpr int LASTDOORCODE = 101;

// Ambush floor takes the area of a floor neighbour: east, north, south, west, the last one
// that is floor winning. Neighbours off the map are not looked at, so an ambush tile whose
// only floor would lie outside keeps its code (no area).
void ResolveAmbushTile(int x, int y)
{
    static constexpr int8_t around[4][2] = {{1, 0}, {0, -1}, {0, 1}, {-1, 0}};
    uint16_t code = AMBUSHTILE;
    for (const auto& step : around) {
        const int nx = x + step[0];
        const int ny = y + step[1];
        if (OnMap(nx, ny) && MapSpot(0, nx, ny) >= AREATILE)
            code = MapSpot(0, nx, ny);
    }
    MapSpot(0, x, y) = code;
}

}  // namespace

void BuildLevel()
{
    if (!resumingsave) {
        progress.leveltics = 0;
        progress.secretsum = 0;
        progress.killsum = 0;
        progress.treasuretotal = 0;
        progress.secretcount = 0;
        progress.killsmade = 0;
        progress.treasurefound = 0;
        pwallstate = 0;
        pwallpos = 0;
        killeractor = nullptr;
    }

    US_SeedRandom(!(playingdemo || recordingdemo));

    CA_CacheMap(progress.levelnum + 10 * progress.episodenum);
    mapon -= 10 * progress.episodenum;

    std::memset(tilegrid, 0, sizeof tilegrid);
    std::memset(tileowner, 0, sizeof tileowner);

    for (int y = 0; y < MAPSIZE; y++) {
        for (int x = 0; x < MAPSIZE; x++) {
            const uint16_t code = MapSpot(0, x, y);
            const uint8_t wall = code < AREATILE ? static_cast<uint8_t>(code) : 0;
            tilegrid[x][y] = wall;
            tileowner[x][y] = wall;
        }
    }

    ResetActorList();
    InitDoorList();
    InitStaticList();

    for (int y = 0; y < MAPSIZE; y++) {
        for (int x = 0; x < MAPSIZE; x++) {
            const int code = MapSpot(0, x, y);
            if (code < FIRSTDOORCODE || code > LASTDOORCODE)
                continue;
            if (code % 2 == 0)
                SpawnDoor(x, y, true, (code - FIRSTDOORCODE) / 2);
            else
                SpawnDoor(x, y, false, (code - FIRSTDOORCODE - 1) / 2);
        }
    }

    ScanObjectPlane();

    for (int y = 0; y < MAPSIZE; y++) {
        for (int x = 0; x < MAPSIZE; x++) {
            if (MapSpot(0, x, y) != AMBUSHTILE)
                continue;
            tilegrid[x][y] = 0;
            if (tileowner[x][y] == AMBUSHTILE)
                tileowner[x][y] = 0;
            ResolveAmbushTile(x, y);
        }
    }

    CA_LoadAllSounds();
}
