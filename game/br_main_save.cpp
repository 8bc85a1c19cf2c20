// Saved games: the file layout, the writer, and a reader that checks the whole file before it
// changes anything in the running game.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "br_agent.h"
#include "br_enemy.h"
#include "br_game.h"
#include "br_inter.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_save.h"
#include "br_trig.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "le_bytes.h"
#include "pl_startstate.h"

// Set to 1 when SetupSaveGames finds a regular file of a plausible size with a complete
// description in the slot, otherwise to 0.
int32_t saveused[NUMSAVESLOTS];
// SaveGameToSlot takes the description for the file from here, so the new text must be in place
// before it is called.
char savedesc[NUMSAVESLOTS][SAVEDESCSIZE];

// Messages, writes, syncs and the rename go through the savecalls table, so another table put
// there takes over these four steps. Opening, reading and closing a file call the system directly.
const savecalls_t defaultsavecalls = {SaveGameMessage, ::write, ::fsync, std::rename};
savecalls_t savecalls = defaultsavecalls;

namespace {

// ---------------------------------------------------------------------------------------
// Layout

// Offsets in the file before the actor records.
constexpr int kProgressAt = SAVEDESCSIZE;
// 71 is the width in bytes of the values in BR_PROGRESS_FIELDS. A field added or widened there
// must change this number and the one StageGame passes to SaveChecksum.
constexpr int kRatiosAt = kProgressAt + 71;
constexpr int kGridAt = kRatiosAt + LRpack * 16;
constexpr int kOwnerAt = kGridAt + MAPSIZE * MAPSIZE;
// An owner takes two bytes a tile where the grid takes one, because an owner word can also name an
// actor.
constexpr int kConnectAt = kOwnerAt + 2 * MAPSIZE * MAPSIZE;
constexpr int kByPlayerAt = kConnectAt + NUMAREAS * NUMAREAS;
static_assert(kByPlayerAt + NUMAREAS == SAVEACTORSAT, "the actor records follow the area tables");

// Offsets after the end record, from its end (A in the layout).
constexpr int kStatsOff = 2;
constexpr int kDoorPosOff = kStatsOff + MAXSTATS * STATICRECORDSIZE;
constexpr int kDoorsOff = kDoorPosOff + 2 * MAXDOORS;
constexpr int kPwallOff = kDoorsOff + MAXDOORS * 10;
constexpr int kChecksumOff = kPwallOff + 10;
constexpr int kSongOff = kChecksumOff + 4;
constexpr int kTailBytes = kSongOff + 4;
static_assert(SAVEACTORSAT + kTailBytes == SAVEFIXEDBYTES, "the file ends after the music position");

constexpr int kHeadBytes = SAVEACTORSAT - SAVEDESCSIZE;  // after the description
// The longest file: the player, every other actor of the pool and the end record.
constexpr int kMaxFileBytes = SAVEFIXEDBYTES + ACTORRECORDSIZE * (MAXACTORS + 1);
// Two records are the least a file can hold: the player and the end record.
constexpr int kMinFileBytes = SAVEFIXEDBYTES + ACTORRECORDSIZE * 2;

// Fills the first four bytes of a record of the usual size. StageGame stops at four 0xFF bytes, so
// an actor's record must not begin with them.
constexpr uint32_t kEndRecord = 0xFFFFFFFF;
// Marks an owner word that names an actor; the other bits are its record number. 0x8000 is the
// player and 0x8003 the fourth record, while a word without the bit is a plain tile code.
constexpr uint16_t kOwnerActorBit = 0x8000;

// The order here is the order in the file. WriteSaveGame and StageGame both expand this list, so
// they stay in step, but moving an entry makes earlier files read wrongly.
#define BR_PROGRESS_FIELDS(X)                                                                  \
    X(skill) X(levelnum) X(startscore) X(points) X(extralifeat) X(livesleft) X(hitpoints)      \
    X(rounds) X(keys) X(bestgun) X(gun) X(pickedgun) X(faceindex) X(firestage) X(firetics)     \
    X(gunframe) X(episodenum) X(secretcount) X(treasurefound) X(killsmade) X(secretsum)        \
    X(treasuretotal) X(killsum) X(leveltics) X(spareword1) X(spareword2) X(victoryflag)
#define BR_DOOR_FIELDS(X) X(tilex) X(tiley) X(vertical) X(lock) X(phase) X(heldtics)

// Appends little-endian values; sums whole blocks into the checksum.
struct Out {
    std::vector<uint8_t> bytes;
    uint32_t sum = 0;
    size_t mark = 0;

    // The type of the argument decides how many bytes go out, so changing the type of a saved
    // variable changes the file layout. Other sizes than 1, 2 and 4 do not compile.
    template <class T>
    void put(T value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
        const auto u = static_cast<uint32_t>(value);
        if constexpr (sizeof(T) == 1)
            bytes.push_back(static_cast<uint8_t>(u));
        else if constexpr (sizeof(T) == 2)
            LE_Append16(bytes, u);
        else
            LE_Append32(bytes, u);
    }
    void raw(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    void begin() { mark = bytes.size(); }
    // Adds the bytes since begin() as one block. The checksum pairs neighbouring bytes, so where a
    // block starts and ends changes the result, and the reader has to cut its blocks at the same
    // places.
    void summed() { sum = SaveChecksum(bytes.data() + mark, static_cast<int>(bytes.size() - mark), sum); }
};

// Reads little-endian values from a range whose length the caller has checked.
struct In {
    // Moves on with each get() and knows no end, so StageGame compares the remaining length before
    // it reads a section.
    const uint8_t* p;

    // The counterpart of Out::put: T gives the width, and the cast restores the sign, so the bytes
    // FF FF read as int16_t give -1.
    template <class T>
    T get()
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
        uint32_t u;
        if constexpr (sizeof(T) == 1)
            u = *p;
        else if constexpr (sizeof(T) == 2)
            u = LE_Read16(p);
        else
            u = LE_Read32(p);
        p += sizeof(T);
        return static_cast<T>(u);
    }
};

// ---------------------------------------------------------------------------------------
// The checked copy of a file

struct StagedActor {
    objstruct record;  // the fields before the links
    statetype* state;
};

struct StagedGame {
    progressstruct progress;
    LRstruct ratios[LRpack];
    uint8_t grid[MAPSIZE][MAPSIZE];
    uint16_t owner[MAPSIZE][MAPSIZE];
    uint8_t connect[NUMAREAS][NUMAREAS];
    uint8_t byplayer[NUMAREAS];
    int actors;  // records before the end record, the player's first
    StagedActor actor[MAXACTORS];
    uint16_t statcount;
    uint8_t stats[MAXSTATS][STATICRECORDSIZE];
    uint16_t doorpos[MAXDOORS];
    doorrecord doors[MAXDOORS];
    uint16_t pwallstate, pwallx, pwally, pwallpos;
    uint8_t pwalltile, pwalldir;
    // StageGame only records the two sums. InstallGame compares them, because a mismatch costs the
    // player points and weapons but does not stop the load.
    uint32_t storedsum, computedsum;
    int32_t songpos;
    bool damaged;  // a value of the game state was out of range and brought back
};

// The first fixed-point position past the edge of the map; valid positions run from 0 to one less.
constexpr int32_t kMapExtent = MAPSIZE << TILESHIFT;

// The parameters are unsigned so that one comparison covers both ends: a coordinate of -1 arrives
// as 4294967295 and fails like one that is too large.
bool OnGrid(uint32_t x, uint32_t y) { return x < MAPSIZE && y < MAPSIZE; }
bool OnMapPosition(int32_t v) { return v >= 0 && v < kMapExtent; }

// A grid cell: floor, a wall (with the jamb or moving-wall bit) or a door of the pool.
bool GridCodeKnown(uint32_t code) { return code < DOORTILEBIT + MAXDOORS; }

// The last step of a weapon's attack, where an attack in progress can stand.
int LastAttackStep(int gun)
{
    // The result is the index of the entry whose action is -1, not the one before it: with the
    // actions 0, 1, 2, -1 the loop stops at step 3 and returns 3. A script without that mark gives
    // 13, its last entry.
    int step = 0;
    while (step + 1 < 14 && attackScript[gun][step].action != -1)
        step++;
    return step;
}

int LargestGunFrame()
{
    // Looks at the entries after a script's -1 mark as well, so the limit can be higher than the
    // frames an attack really shows.
    int largest = 0;
    for (const auto& script : attackScript)
        for (const attackstep_t& s : script)
            largest = s.frame > largest ? s.frame : largest;
    return largest;
}

// Values of the game state that index the game's tables are brought back into range; the
// file then counts as damaged and takes the penalty, as for a checksum that does not match.
template <class T>
void Restrain(T& value, int lo, int hi, int fallback, bool& damaged)
{
    if (value < lo || value > hi) {
        value = static_cast<T>(fallback);
        damaged = true;
    }
}

// Works on a staged copy, so the running game is untouched. A skill of 7 becomes 3 and one of -2
// becomes 0; a weapon outside 0 to 3 becomes 1.
void RestrainProgress(StagedGame& s)
{
    progressstruct& p = s.progress;
    bool damaged = false;
    int16_t skill = p.skill;
    Restrain(skill, 0, 3, skill < 0 ? 0 : 3, damaged);
    p.skill = skill;
    int32_t gun = p.gun, bestgun = p.bestgun, pickedgun = p.pickedgun;
    // The weapon has to be in range before LastAttackStep(gun) below uses it as an index into
    // attackScript.
    Restrain(gun, 0, 3, 1, damaged);
    Restrain(bestgun, 0, 3, 1, damaged);
    Restrain(pickedgun, 0, 3, 1, damaged);
    p.gun = gun;
    p.bestgun = bestgun;
    p.pickedgun = pickedgun;
    int16_t faceindex = p.faceindex, hitpoints = p.hitpoints;
    Restrain(faceindex, 0, 2, 0, damaged);
    Restrain(hitpoints, 0, 100, hitpoints < 0 ? 0 : 100, damaged);
    p.faceindex = faceindex;
    p.hitpoints = hitpoints;
    // The attack goes on with the pistol when the penalty takes the weapon: its steps must do.
    const int lastStep = LastAttackStep(gun) < LastAttackStep(1) ? LastAttackStep(gun)
                                                                  : LastAttackStep(1);
    // A step past the shorter of the two scripts starts over at 0. If the saved weapon's script
    // ends at step 5 and that of weapon 1 at step 4, a saved step of 5 becomes 0 and the file
    // counts as damaged.
    int16_t firestage = p.firestage, gunframe = p.gunframe;
    Restrain(firestage, 0, lastStep, 0, damaged);
    Restrain(gunframe, 0, LargestGunFrame(), 0, damaged);
    p.firestage = firestage;
    p.gunframe = gunframe;
    s.damaged = damaged;
}

bool LevelExists(const progressstruct& p)
{
    // Ten map numbers belong to an episode, so level 3 of episode 2 is map 23. The range tests
    // stand before mapheaders[map] because they keep that index inside the table.
    const int map = p.levelnum + 10 * p.episodenum;
    return p.levelnum >= 0 && p.levelnum < static_cast<int>(std::size(levelsongs)) &&
           p.episodenum >= 0 && map < NUMMAPS && mapheaders[map];
}

// Idle and patrolling enemies look for the player, which one already attacking must not do:
// the first routine the state or the states after it run tells.
bool LooksOutForThePlayer(const statetype* state)
{
    // The step limit ends the walk when the states form a loop in which none has a think routine;
    // without it such a loop would run for ever.
    for (int step = 0; state && step < NUMENEMYSTATES; step++, state = state->next)
        if (state->think)
            return state->think == T_Idle || state->think == T_Path;
    return false;
}

// The kinds that leave their watch for the hunt when they notice the player.
bool CanNotice(classtype kind)
{
    for (classtype k : {guardobj, officerobj, ssobj, dogobj, mutantobj, spectreobj, finalbossobj,
                        gunbossobj, meleebossobj, rocketbossobj, volleybossobj})
        if (k == kind)
            return true;
    return false;
}

// Returns the text that Refuse shows, or null when the actor can be used. The texts have no final
// full stop because Refuse adds it.
const char* CheckActor(const StagedActor& a, bool player)
{
    const objstruct& r = a.record;
    // The player's states never time out: a count running down would leave him without one.
    if (!a.state || (player && r.ticsleft != 0))
        return "an actor is in a state\nthis game does not know";
    if (!OnGrid(r.tilex, r.tiley) || !OnMapPosition(r.posx) || !OnMapPosition(r.posy))
        return "an actor stands off the map";
    if (r.heading < east || r.heading > nodir || r.facing < 0 || r.facing >= ANGLES)
        return "an actor faces no direction";
    if (LooksOutForThePlayer(a.state) && ((r.objflags & FL_ATTACKMODE) || !CanNotice(r.kind)))
        return "an actor looks out for you\nin a way it cannot";
    // No actor moves more than a tile a tic; beyond that the distances of a frame overflow.
    if (r.movespeed < 0 || r.movespeed > TILEGLOBAL)
        return "an actor moves faster\nthan anything can";
    // A negative distance is a door being waited for.
    if (r.movedist < -MAXDOORS)
        return "an actor waits for a door\nthat does not exist";
    return nullptr;
}

bool StaticSpriteKnown(int sprite)
{
    // -1 is accepted without a page of its own. Other numbers count from firstSpritePage and must
    // stay below the first sound page, or a sound would be drawn as a picture.
    return sprite == -1 || (sprite >= 0 && firstSpritePage + sprite < firstSoundPage);
}

const char* CheckStatics(const StagedGame& s)
{
    // InstallGame sets laststatobj to statobjlist plus this count, so a larger one would point
    // past the end of the list.
    if (s.statcount > MAXSTATS)
        return "it holds more than 400 objects";
    for (int i = 0; i < s.statcount; i++) {
        // In a record, bytes 0 and 1 are the tile, 2 and 3 the signed picture number, and 4 to 7
        // an index into a plane of MAPSIZE * MAPSIZE cells.
        const uint8_t* r = s.stats[i];
        const uint32_t spot = LE_Read32(r + 4);
        if (!OnGrid(r[0], r[1]) || spot >= MAPSIZE * MAPSIZE)
            return "an object lies off the map";
        if (!StaticSpriteKnown(LE_ReadS16(r + 2)))
            return "an object has a picture\nthis game does not have";
    }
    return nullptr;
}

const char* CheckGrids(const StagedGame& s)
{
    for (int x = 0; x < MAPSIZE; x++) {
        for (int y = 0; y < MAPSIZE; y++) {
            if (!GridCodeKnown(s.grid[x][y]))
                return "a tile holds a wall or door\nthis game does not know";
            const uint16_t owner = s.owner[x][y];
            if (owner & kOwnerActorBit) {
                // InstallGame turns this number into an address in objlist, so it must belong to a
                // record that was read. With five actors the highest word accepted is 0x8004.
                if ((owner & ~kOwnerActorBit) >= s.actors)
                    return "a tile names an actor\nthe file does not hold";
            } else if (owner >= 256 || !GridCodeKnown(owner)) {
                return "a tile holds a wall or door\nthis game does not know";
            }
        }
    }
    return nullptr;
}

const char* CheckDoorsAndPushWall(const StagedGame& s)
{
    for (const doorrecord& d : s.doors) {
        if (!OnGrid(d.tilex, d.tiley))
            return "a door lies off the map";
        if (d.lock > dr_elevator || d.phase < ds_open || d.phase > ds_closing)
            return "a door has a lock or state\nthis game does not know";
    }
    // An open door has left its tile: one still marked there would hold a walker at it for ever.
    for (int x = 0; x < MAPSIZE; x++)
        for (int y = 0; y < MAPSIZE; y++) {
            const uint16_t owner = s.owner[x][y];
            // The index stays inside s.doors because CheckGrids has already refused codes from
            // DOORTILEBIT + MAXDOORS upwards; this check must therefore run after it.
            if (owner >= DOORTILEBIT && owner < 256 && s.doors[owner - DOORTILEBIT].phase == ds_open)
                return "a door is open and\nin the way at once";
        }
    // The direction is tested here, before the next condition uses it as an index into dirs.
    if (!OnGrid(s.pwallx, s.pwally) || s.pwalldir > di_west || s.pwallpos >= 64 ||
        s.pwalltile >= DOORSIDEBIT)
        return "the moving wall is out of place";
    // A wall on its way rests after two tiles and always has the next one on the map ahead.
    if (s.pwallstate && (s.pwallstate >= 256 ||
                         !OnGrid(s.pwallx + dirs[s.pwalldir].dx, s.pwally + dirs[s.pwalldir].dy)))
        return "the moving wall is out of place";
    return nullptr;
}

// Reads the body of a file (after the description) into `s`; the reason it cannot be loaded,
// or null.
const char* StageGame(const uint8_t* body, size_t size, StagedGame& s)
{
    // This one test covers the reads up to the first actor record, since everything before it has
    // a fixed size.
    if (size < static_cast<size_t>(kHeadBytes))
        return "the file ends too soon";
    In in{body};
    uint32_t sum = 0;

    const uint8_t* block = in.p;
#define BR_GET(name) s.progress.name = in.get<decltype(s.progress.name)>();
    BR_PROGRESS_FIELDS(BR_GET)
#undef BR_GET
    sum = SaveChecksum(block, 71, sum);
    // Checked as soon as the progress values are read, because InstallGame hands them to the game
    // before it calls BuildLevel.
    if (!LevelExists(s.progress))
        return "it is a game of a level\nthis game does not have";
    block = in.p;
    for (LRstruct& r : s.ratios) {
        r.kill = in.get<int32_t>();
        r.secret = in.get<int32_t>();
        r.treasure = in.get<int32_t>();
        r.time = in.get<int32_t>();
    }
    sum = SaveChecksum(block, LRpack * 16, sum);
    std::memcpy(s.grid, in.p, sizeof s.grid);
    sum = SaveChecksum(in.p, sizeof s.grid, sum);
    in.p += sizeof s.grid;
    for (int x = 0; x < MAPSIZE; x++)
        for (int y = 0; y < MAPSIZE; y++) {
            // Each owner word is a block of its own and adds a single pair, its low byte XOR its
            // high byte: 0x8003 adds 0x03 ^ 0x80 = 131. Summing the table in one go would add
            // pairs across words and no longer match the writer.
            sum = SaveChecksum(in.p, 2, sum);
            s.owner[x][y] = in.get<uint16_t>();
        }
    // The two area tables and the actor records do not enter the checksum; WriteSaveGame leaves
    // them out as well, and both sides must agree.
    std::memcpy(s.connect, in.p, sizeof s.connect);
    in.p += sizeof s.connect;
    std::memcpy(s.byplayer, in.p, sizeof s.byplayer);
    in.p += sizeof s.byplayer;

    s.actors = 0;
    for (;;) {
        // The number of actors is not stored, so the length is tested again before each record,
        // the end record included.
        if (body + size - in.p < ACTORRECORDSIZE)
            return "the file ends too soon";
        if (in.p[0] == 0xFF && in.p[1] == 0xFF && in.p[2] == 0xFF && in.p[3] == 0xFF) {
            if (s.actors == 0)
                return "the file holds no player";
            in.p += ACTORRECORDSIZE;
            break;
        }
        // Comes after the test for the end record, so a file with exactly MAXACTORS actors still
        // loads and one more is refused before it is written past the array.
        if (s.actors == MAXACTORS)
            return "it holds more actors\nthan a level can";
        StagedActor& a = s.actor[s.actors];
        // Clears the links and the other members that LoadActorRecord may not fill, so no value
        // from outside the file reaches the game.
        std::memset(static_cast<void*>(&a.record), 0, sizeof a.record);
        const int32_t distance = LoadActorRecord(in.p, a.record);
        // The first record is the player's and its state is looked up separately from those of the
        // other actors. A null state is refused by CheckActor.
        a.state = s.actors == 0 ? PlayerStateFromSavedDistance(distance)
                                : StateFromSavedDistance(distance);
        in.p += ACTORRECORDSIZE;
        if (const char* fault = CheckActor(a, s.actors == 0))
            return fault;
        s.actors++;
    }

    // What follows the end record has a fixed size, so this single test covers the rest of the
    // reads.
    if (body + size - in.p < kTailBytes)
        return "the file ends too soon";
    block = in.p;
    s.statcount = in.get<uint16_t>();
    sum = SaveChecksum(block, 2, sum);
    // The file holds MAXSTATS records whatever the count says, and each is summed as its own
    // block, as the writer does.
    for (auto& record : s.stats) {
        std::memcpy(record, in.p, STATICRECORDSIZE);
        sum = SaveChecksum(in.p, STATICRECORDSIZE, sum);
        in.p += STATICRECORDSIZE;
    }
    block = in.p;
    for (uint16_t& position : s.doorpos)
        position = in.get<uint16_t>();
    sum = SaveChecksum(block, 2 * MAXDOORS, sum);
    block = in.p;
    for (doorrecord& d : s.doors) {
#define BR_GET(name) d.name = in.get<decltype(d.name)>();
        BR_DOOR_FIELDS(BR_GET)
#undef BR_GET
    }
    sum = SaveChecksum(block, 10 * MAXDOORS, sum);
    block = in.p;
    s.pwallstate = in.get<uint16_t>();
    s.pwalltile = in.get<uint8_t>();
    s.pwallx = in.get<uint16_t>();
    s.pwally = in.get<uint16_t>();
    s.pwalldir = in.get<uint8_t>();
    s.pwallpos = in.get<uint16_t>();
    // The sizes are those of the six moving-wall values in file order, each a block by itself. The
    // one-byte values have no neighbour to pair with and add nothing to the sum.
    for (int size : {2, 1, 2, 2, 1, 2}) {
        sum = SaveChecksum(block, size, sum);
        block += size;
    }
    s.storedsum = in.get<uint32_t>();
    s.songpos = in.get<int32_t>();
    s.computedsum = sum;

    // The order matters: CheckGrids needs the number of actors found above, and
    // CheckDoorsAndPushWall relies on the owner codes CheckGrids has accepted.
    if (const char* fault = CheckGrids(s))
        return fault;
    if (const char* fault = CheckStatics(s))
        return fault;
    if (const char* fault = CheckDoorsAndPushWall(s))
        return fault;
    RestrainProgress(s);
    return nullptr;
}

// Floor for the tiles a push-wall has left: the level's map shows the wall there again.
void RepairPushWallFloor()
{
    static constexpr int8_t around[4][2] = {{1, 0}, {0, -1}, {0, 1}, {-1, 0}};
    for (int y = 0; y < MAPSIZE; y++) {
        for (int x = 0; x < MAPSIZE; x++) {
            const uint16_t floor = MapSpot(0, x, y);
            // Three kinds of tile are left alone: those not marked as pushable, those where a wall
            // still stands, and those whose floor code is already one of the 60 from AREATILE.
            if (MapSpot(1, x, y) != PUSHABLETILE || tilegrid[x][y] != 0 ||
                (floor >= AREATILE && floor < AREATILE + 60))
                continue;
            uint16_t code = floor;
            // The last neighbour with a floor code wins, so the tile to the left goes before the
            // others: AREATILE + 2 on the right and AREATILE + 5 on the left give AREATILE + 5.
            // Without such a neighbour the code stays as it was.
            for (const auto& step : around) {
                const int nx = x + step[0], ny = y + step[1];
                if (OnMap(nx, ny) && MapSpot(0, nx, ny) >= AREATILE)
                    code = MapSpot(0, nx, ny);
            }
            MapSpot(0, x, y) = code;
            MapSpot(1, x, y) = 0;
        }
    }
}

void CopyActor(const StagedActor& from, objstruct& to)
{
    // The staged record holds zeroed links. The target is already in the actor list, so its own
    // links are put back after the copy, or the list would break off at this actor.
    objstruct* const next = to.nextactor;
    objstruct* const prev = to.prevactor;
    to = from.record;
    to.curstate = from.state;
    to.nextactor = next;
    to.prevactor = prev;
}

// Puts a checked file into the running game.
void InstallGame(const StagedGame& s, int x, int y)
{
    // Nothing from here on can refuse the file, so the checks in StageGame must have passed before
    // the first global is changed.
    progress = s.progress;
    std::memcpy(LevelRatios, s.ratios, sizeof LevelRatios);

    SaveProgressTick(x, y);
    // Has to run before the copying below, so that the saved map, actors and doors replace
    // whatever it sets up and not the other way round.
    BuildLevel();

    SaveProgressTick(x, y);
    std::memcpy(tilegrid, s.grid, sizeof tilegrid);
    SaveProgressTick(x, y);
    for (int tx = 0; tx < MAPSIZE; tx++)
        for (int ty = 0; ty < MAPSIZE; ty++) {
            const uint16_t owner = s.owner[tx][ty];
            // An actor's record number is also its index in objlist: 0x8003 becomes the owner
            // value for &objlist[3]. The addresses can be used before the actors are filled in
            // because objlist does not move.
            tileowner[tx][ty] = owner & kOwnerActorBit
                                    ? ActorOwner(&objlist[owner & ~kOwnerActorBit])
                                    : owner;
        }
    std::memcpy(areaconnect, s.connect, sizeof areaconnect);
    // Turned into true or false one by one, since a byte in the file may hold something other than
    // 0 or 1.
    for (int i = 0; i < NUMAREAS; i++)
        areabyplayer[i] = s.byplayer[i] != 0;

    SaveProgressTick(x, y);
    ResetActorList();
    CopyActor(s.actor[0], *playeractor);
    SaveProgressTick(x, y);
    // The actors are taken from the pool in file order. The owner words set above depend on this:
    // record i has to land in objlist[i].
    for (int i = 1; i < s.actors; i++) {
        GetNewActor();
        CopyActor(s.actor[i], *freshactor);
    }
    SaveProgressTick(x, y);

    SaveProgressTick(x, y);
    // One past the last object in use, the reverse of the count the writer gets by subtraction.
    laststatobj = statobjlist + s.statcount;
    SaveProgressTick(x, y);
    for (int i = 0; i < MAXSTATS; i++)
        LoadStaticRecord(s.stats[i], statobjlist[i]);

    SaveProgressTick(x, y);
    std::memcpy(doorposition, s.doorpos, sizeof doorposition);
    SaveProgressTick(x, y);
    std::memcpy(doorobjlist, s.doors, sizeof doorobjlist);
    pwallstate = s.pwallstate;
    pwalltile = s.pwalltile;
    pwallx = s.pwallx;
    pwally = s.pwally;
    pwalldir = s.pwalldir;
    pwallpos = s.pwallpos;

    if (progress.secretcount != 0)
        RepairPushWallFloor();
    Thrust(0, 0);

    lastsongpos = s.songpos < 0 ? 0 : s.songpos;

    // The game is fully installed by now and stays loaded; the player only loses score, lives and
    // weapons. A value that RestrainProgress had to change leads here even when the sums agree.
    if (s.storedsum != s.computedsum || s.damaged) {
        savecalls.message("Your Save Game file is,\nshall we say, \"corrupted\".\n"
                          "But I'll let you go on and\nplay anyway....");
        progress.points = 0;
        progress.startscore = 0;
        progress.livesleft = 1;
        progress.gun = progress.bestgun = progress.pickedgun = 1;
        progress.rounds = 8;
    }
}

// Writes all of `data`, going on after a short write; false (errno set) on a failure.
bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    // A short write moves on by what was taken: if 60 of 100 bytes go out, the next call gets the
    // remaining 40. An interrupted call is repeated with nothing moved.
    while (size > 0) {
        const ssize_t done = savecalls.write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A write that takes nothing sets no errno, so one is chosen here; the caller builds
            // its message from it.
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Opens a file for reading only when it is a regular file, never waiting on it.
int OpenRegular(const char* name, struct stat* st)
{
    // Without O_NONBLOCK, opening a named pipe would wait until something opens it for writing,
    // and the game would hang.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Asks about the opened descriptor and not the name, so the answer and the size in `st` belong
    // to the very file that is read next.
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads up to `size` bytes; the count read.
size_t ReadUpTo(int fd, uint8_t* out, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the file and a read error both stop the loop. The caller sees only a smaller
        // count and must judge by that.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

void Refuse(const char* reason)
{
    char text[200];
    std::snprintf(text, sizeof text, "This saved game cannot\nbe loaded:\n%s.", reason);
    savecalls.message(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------

uint32_t SaveChecksum(const uint8_t* bytes, int length, uint32_t sum)
{
    // Adds the XOR of each byte with the next: 1, 3, 2 adds 2 + 1 = 3. A block of n bytes gives n
    // - 1 pairs, so a single byte adds nothing; the sum simply wraps at 32 bits.
    for (int i = 0; i + 1 < length; i++)
        sum += bytes[i] ^ bytes[i + 1];
    return sum;
}

void SaveProgressTick(int x, int y)
{
    static int frame = 0;
    // The position 0, 0 means that no disk picture is wanted; the frame does not change either.
    if (x == 0 && y == 0)
        return;
    const int chunk = GR_DISK_A + frame;
    if (grsegs[chunk]) {  // the menus load the disk pictures
        VWB_DrawPic(x, y, chunk);
        VH_UpdateScreen();
    }
    // Switches between the two disk pictures, so repeated calls make it move. The frame is kept
    // from one save or load to the next.
    frame ^= 1;
}

void SaveSlotName(int slot, char name[13])
{
    // 13 bytes are a name of eight characters, a dot, three more and the closing zero.
    std::memcpy(name, savename, 13);
    // The slot becomes a single digit, slot 3 giving '3', so slots must lie between 0 and 9.
    name[7] = static_cast<char>('0' + slot);
}

void SetupSaveGames()
{
    for (int slot = 0; slot < NUMSAVESLOTS; slot++) {
        saveused[slot] = 0;
        savedesc[slot][0] = '\0';
        char name[13];
        SaveSlotName(slot, name);
        struct stat st;
        const int fd = OpenRegular(name, &st);
        if (fd < 0)
            continue;
        char desc[SAVEDESCSIZE];
        // Whatever is shorter or longer than any saved game is some other file.
        if (st.st_size >= kMinFileBytes && st.st_size <= kMaxFileBytes &&
            ReadUpTo(fd, reinterpret_cast<uint8_t*>(desc), sizeof desc) == sizeof desc) {
            saveused[slot] = 1;
            // The description is copied only after it was read whole, and its last byte is forced
            // to zero, so a file without one cannot make the text run on.
            std::memcpy(savedesc[slot], desc, SAVEDESCSIZE - 1);
            savedesc[slot][SAVEDESCSIZE - 1] = '\0';
        }
        close(fd);
    }
    // The menus can load and save from here on.
    savegamemenus = {MenuLoadGame, MenuSaveGame, QuickSlotDescription};
    MainMenu[MI_LOADGAME].avail = 1;
}

// Appends everything after the description, which the caller must have written to `file` already.
// The data is collected in memory and written in one go at the end, in the order StageGame reads
// it.
bool WriteSaveGame(int file, int x, int y)
{
    Out o;
    o.bytes.reserve(kMaxFileBytes);

    SaveProgressTick(x, y);
    o.begin();
#define BR_PUT(name) o.put(progress.name);
    BR_PROGRESS_FIELDS(BR_PUT)
#undef BR_PUT
    o.summed();

    SaveProgressTick(x, y);
    o.begin();
    for (const LRstruct& r : LevelRatios) {
        o.put(r.kill);
        o.put(r.secret);
        o.put(r.treasure);
        o.put(r.time);
    }
    o.summed();

    SaveProgressTick(x, y);
    o.begin();
    o.raw(&tilegrid[0][0], sizeof tilegrid);
    o.summed();

    // Actors are named by their place in the saved list, which is the record each one gets
    // when the file is loaded.
    int16_t place[MAXACTORS];
    std::fill(std::begin(place), std::end(place), -1);
    int16_t count = 0;
    // Walking the list from the player gives him number 0 and the others the numbers of their
    // records. The records below are written in the same walk, so the list must not change in
    // between.
    for (objstruct* a = playeractor; a; a = a->nextactor)
        place[a - objlist] = count++;

    SaveProgressTick(x, y);
    for (int tx = 0; tx < MAPSIZE; tx++)
        for (int ty = 0; ty < MAPSIZE; ty++) {
            const uintptr_t cell = tileowner[tx][ty];
            uint16_t word = static_cast<uint16_t>(cell);
            if (OwnerIsActor(cell)) {
                const objstruct* a = OwnerActor(cell);
                // An owner that has left the actor list has no record to name, so its tile is
                // saved as free; StageGame would refuse a number without a record.
                const bool live = a >= objlist && a < objlist + MAXACTORS && place[a - objlist] >= 0;
                word = live ? static_cast<uint16_t>(kOwnerActorBit | place[a - objlist]) : 0;
            }
            o.begin();
            o.put(word);
            o.summed();
        }

    o.raw(&areaconnect[0][0], sizeof areaconnect);
    for (bool reached : areabyplayer)
        o.put(static_cast<uint8_t>(reached ? 1 : 0));

    uint8_t record[ACTORRECORDSIZE];
    SaveProgressTick(x, y);
    SaveActorRecord(*playeractor, SavedPlayerStateDistance(playeractor->curstate), record);
    o.raw(record, sizeof record);
    SaveProgressTick(x, y);
    for (objstruct* a = playeractor->nextactor; a; a = a->nextactor) {
        SaveActorRecord(*a, SavedStateDistance(a->curstate), record);
        o.raw(record, sizeof record);
    }
    SaveProgressTick(x, y);
    std::memset(record, 0, sizeof record);
    // The four bytes are equal, so the byte order of the machine makes no difference here.
    std::memcpy(record, &kEndRecord, 4);
    o.raw(record, sizeof record);

    SaveProgressTick(x, y);
    o.begin();
    o.put(static_cast<uint16_t>(laststatobj - statobjlist));
    o.summed();

    SaveProgressTick(x, y);
    // Records beyond the count are written too, which keeps the offsets of what follows fixed.
    for (const statobj_t& stat : statobjlist) {
        uint8_t out[STATICRECORDSIZE];
        SaveStaticRecord(stat, out);
        o.begin();
        o.raw(out, sizeof out);
        o.summed();
    }

    SaveProgressTick(x, y);
    o.begin();
    for (uint16_t position : doorposition)
        o.put(position);
    o.summed();

    SaveProgressTick(x, y);
    o.begin();
    for (const doorrecord& d : doorobjlist) {
#define BR_PUT(name) o.put(d.name);
        BR_DOOR_FIELDS(BR_PUT)
#undef BR_PUT
    }
    o.summed();

    // One block per value, matching the list of sizes in StageGame. The width comes from the type
    // of the variable, so the types must stay 2, 1, 2, 2, 1 and 2 bytes wide.
    const auto field = [&o](auto value) {
        o.begin();
        o.put(value);
        o.summed();
    };
    field(pwallstate);
    field(pwalltile);
    field(pwallx);
    field(pwally);
    field(pwalldir);
    field(pwallpos);

    // The checksum is complete at this point; neither it nor the music position after it is
    // summed.
    o.put(o.sum);
    o.put(lastsongpos);
    return WriteAll(file, o.bytes.data(), o.bytes.size());
}

bool ReadSaveGame(int file, int x, int y)
{
    // The caller has already moved past the description, so its bytes are taken off the longest
    // file size.
    const size_t most = kMaxFileBytes - SAVEDESCSIZE;
    std::vector<uint8_t> body(most);
    SaveProgressTick(x, y);
    const size_t got = ReadUpTo(file, body.data(), most);

    // Kept on the heap because it holds whole map tables and a full actor pool, a lot for the
    // stack.
    auto staged = std::make_unique<StagedGame>();
    if (const char* reason = StageGame(body.data(), got, *staged)) {
        Refuse(reason);
        return false;
    }
    InstallGame(*staged, x, y);
    return true;
}

bool SaveGameToSlot(int slot, int x, int y)
{
    char name[13];
    SaveSlotName(slot, name);
    // sizeof name already counts the closing zero, so four more bytes are just enough for ".tmp".
    char temp[sizeof name + 4];
    std::snprintf(temp, sizeof temp, "%s.tmp", name);

    uint8_t desc[SAVEDESCSIZE] = {};
    // At most SAVEDESCSIZE - 1 characters are copied into a zeroed buffer, so the description in
    // the file ends with a zero.
    std::memcpy(desc, savedesc[slot], strnlen(savedesc[slot], SAVEDESCSIZE - 1));

    int error = 0;
    const int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
    } else {
        // Cleared so that a failure which sets no errno shows up as 0 and is reported as EIO;
        // otherwise an old value could be named, or the failure missed.
        errno = 0;
        if (!WriteAll(fd, desc, sizeof desc) || !WriteSaveGame(fd, x, y) ||
            savecalls.fsync(fd) != 0)
            error = errno ? errno : EIO;
        if (close(fd) != 0 && !error)
            error = errno;
        // The new file takes the slot's name only after its data is synced and closed. Until then
        // the earlier save stays under that name, which is what the message below promises.
        if (!error && savecalls.rename(temp, name) != 0)
            error = errno;
    }
    if (error) {
        unlink(temp);
        char text[200];
        std::snprintf(text, sizeof text,
                      "The game could not be saved:\n%s.\nAn earlier save in this\nslot is kept.",
                      std::strerror(error));
        savecalls.message(text);
        return false;
    }
    // The rename is only lasting once the folder is written out too.
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // The result is not looked at: the rename has already succeeded and the new save is in
        // place.
        savecalls.fsync(folder);
        close(folder);
    }
    return true;
}

bool LoadGameFromSlot(int slot, int x, int y)
{
    char name[13];
    SaveSlotName(slot, name);
    struct stat st;
    const int fd = OpenRegular(name, &st);
    // ReadSaveGame expects the file to stand after the description, so the seek is done here.
    if (fd < 0 || lseek(fd, SAVEDESCSIZE, SEEK_SET) != SAVEDESCSIZE) {
        if (fd >= 0)
            close(fd);
        savecalls.message("The saved game could\nnot be opened.");
        return false;
    }
    // The flag is up while the level is built and stays up after a successful load. A refused file
    // has changed nothing, so the old value comes back.
    const bool wasResuming = resumingsave;
    resumingsave = true;
    const bool loaded = ReadSaveGame(fd, x, y);
    close(fd);
    if (!loaded)
        resumingsave = wasResuming;
    return loaded;
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// Stands below the three variables in the same file, so they already hold their start values when
// it is constructed.
const PL_StartState startState(saveused, savedesc, savecalls);
}  // namespace

void ResetSaveSlots()
{
    startState.Restore();
}
