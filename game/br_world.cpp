/*
 * Keeps the parts of a level that are not actors: scenery and items, doors with the areas they
 * join, and the single moving push-wall. InitStaticList and InitDoorList must empty the tables
 * before SpawnStatic and SpawnDoor fill them for a map; MoveDoors and MovePWalls then advance the
 * motion by frametics per call. The pieces meet in tileowner, where obstacles, doors and walls
 * mark the tiles they block, and which decides whether a door may close or a wall slide on. Moving
 * doors also count links in areaconnect, from which ConnectAreas rebuilds areabyplayer, the areas
 * open to the player.
 */
#include "br_world.h"

#include <cstring>

#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "ks_exit.h"
#include "ks_sd.h"
#include "le_bytes.h"
#include "pl_startstate.h"

// ---------------------------------------------------------------------------------------
// Static objects

namespace {
constexpr uint32_t BRIGHT = FL_FULLBRIGHT;
}

// Entry i is placed by object code 23 + i; the last one only by enemies dropping ammunition.
const statinfo_t statinfo[NUMSTATINFO + 1] = {
    {2, none, 0},           {3, obstacle, 0},      {4, obstacle, 0},       {5, obstacle, BRIGHT},
    {6, none, BRIGHT},      {7, obstacle, 0},      {8, bo_alpo, 0},        {9, obstacle, 0},
    {10, obstacle, 0},      {11, none, 0},         {12, obstacle, 0},      {13, obstacle, 0},
    {14, obstacle, 0},      {15, obstacle, 0},     {16, none, BRIGHT},     {17, obstacle, 0},
    {18, obstacle, 0},      {19, obstacle, 0},     {20, obstacle, 0},      {21, none, 0},
    {22, bo_key1, 0},       {23, bo_key2, 0},      {24, obstacle, 0},      {25, none, 0},
    {26, bo_food, 0},       {27, bo_firstaid, 0},  {28, bo_clip, 0},       {29, bo_machinegun, 0},
    {30, bo_chaingun, 0},   {31, bo_cross, 0},     {32, bo_chalice, 0},    {33, bo_bible, 0},
    {34, bo_crown, 0},      {35, bo_fullheal, BRIGHT}, {36, bo_gibs, 0},   {37, obstacle, 0},
    {38, obstacle, 0},      {39, obstacle, 0},     {40, bo_gibs, 0},       {41, obstacle, 0},
    {42, none, 0},          {43, none, 0},         {44, none, 0},          {45, none, 0},
    {46, obstacle, 0},      {47, obstacle, 0},     {48, obstacle, 0},      {49, none, 0},
    {50, obstacle, 0},      {51, bo_25clip, 0},    {52, obstacle, 0},      {53, bo_relic, 0},
    {28, bo_clip2, 0},
    {-1, none, 0},
};

// Records from the start up to laststatobj are in use; among them a spritenum of -1 marks a free
// one that PlaceItemType may fill again.
statobj_t statobjlist[MAXSTATS];
statobj_t* laststatobj = statobjlist;

void InitStaticList()
{
    laststatobj = statobjlist;
}

// The type is an index into statinfo, not the map's object code: code 28 arrives as 5 and gives
// sprite 7, an obstacle. It is not range-checked here.
void SpawnStatic(int tilex, int tiley, int type)
{
    const statinfo_t& info = statinfo[type];
    statobj_t* stat = laststatobj;
    stat->spritenum = info.picnum;
    stat->tilex = static_cast<uint8_t>(tilex);
    stat->tiley = static_cast<uint8_t>(tiley);
    stat->visspot = &spotseen[tilex][tiley];

    switch (info.type) {
    case obstacle:
        // Only obstacles mark the tile; items and plain scenery leave tileowner alone, so they
        // stop neither doors nor push-walls.
        tileowner[tilex][tiley] = BLOCKINGSTATIC;
        stat->statflags = 0;
        break;
    case none:
        stat->statflags = 0;
        break;
    case bo_cross:
    case bo_chalice:
    case bo_bible:
    case bo_crown:
    case bo_fullheal:
        // Treasures raise the level's total only when the map is populated afresh, not while a
        // save is resumed. The full heal counts as one of them.
        if (!resumingsave)
            progress.treasuretotal++;
        [[fallthrough]];
    default:
        stat->statflags = FL_BONUS;
        stat->itemnumber = static_cast<uint8_t>(info.type);
        break;
    }
    // Has to follow the switch, whose cases assign statflags outright and would wipe the
    // brightness flag.
    stat->statflags |= info.specialFlags;

    // The last record of the table is never filled: the map that reaches it is too big.
    laststatobj++;
    if (laststatobj == &statobjlist[MAXSTATS])
        ExitProgram("Too many static objects!\n");
}

// Puts an item into the running level, searching statinfo by item type rather than by index.
// bo_clip and bo_clip2 share sprite 28 but are separate entries, so the picked-up item still
// differs. Unlike SpawnStatic it leaves the treasure total unchanged.
void PlaceItemType(br_stat_t itemtype, int tilex, int tiley)
{
    const statinfo_t* info = statinfo;
    while (info->type != itemtype) {
        // The closing entry with picnum -1 ends the search; without it an unknown type would run
        // past the table.
        if (info->picnum == -1)
            ExitProgram("PlaceItemType: couldn't find type!");
        info++;
    }

    statobj_t* spot = nullptr;
    // Reusing freed records first keeps the table from growing as items are taken and dropped.
    for (statobj_t* stat = statobjlist; stat != laststatobj; stat++) {
        if (stat->spritenum == -1) {
            spot = stat;
            break;
        }
    }
    if (!spot) {
        // SpawnStatic stops the program on reaching this point, but here the last record may still
        // be used and only the item after it is dropped.
        if (laststatobj == &statobjlist[MAXSTATS])
            return;  // table full: the item is lost
        spot = laststatobj++;
    }

    spot->spritenum = info->picnum;
    spot->tilex = static_cast<uint8_t>(tilex);
    spot->tiley = static_cast<uint8_t>(tiley);
    spot->visspot = &spotseen[tilex][tiley];
    spot->statflags = info->specialFlags | FL_BONUS;
    spot->itemnumber = static_cast<uint8_t>(info->type);
}

// Writes 13 bytes in little-endian order: tile x and y, sprite (2), visibility cell (4), flags
// (4), item number. The visspot pointer is meaningless in another run, so it is stored as a cell
// index counted from the start of spotseen; a null pointer becomes cell 0.
void SaveStaticRecord(const statobj_t& stat, uint8_t out[STATICRECORDSIZE])
{
    uint32_t spot = stat.visspot ? static_cast<uint32_t>(stat.visspot - &spotseen[0][0]) : 0;
    uint16_t sprite = static_cast<uint16_t>(stat.spritenum);
    out[0] = stat.tilex;
    out[1] = stat.tiley;
    LE_Write16(out + 2, sprite);
    LE_Write32(out + 4, spot);
    LE_Write32(out + 8, stat.statflags);
    out[12] = stat.itemnumber;
}

void LoadStaticRecord(const uint8_t in[STATICRECORDSIZE], statobj_t& stat)
{
    const uint32_t spot = LE_Read32(in + 4);
    stat.tilex = in[0];
    stat.tiley = in[1];
    // Must be read as signed, so that a stored 0xFFFF becomes -1 again and the record stays free.
    stat.spritenum = LE_ReadS16(in + 2);
    // A cell outside the grid (a damaged file) points at the first cell instead.
    stat.visspot = &spotseen[0][0] + (spot < MAPSIZE * MAPSIZE ? spot : 0);
    stat.statflags = LE_Read32(in + 8);
    stat.itemnumber = in[12];
}

// ---------------------------------------------------------------------------------------
// Areas and doors

uint8_t areaconnect[NUMAREAS][NUMAREAS];
// Areas the player's area reaches through doors that are not fully shut. Derived from areaconnect,
// so it is rebuilt rather than edited when a door changes a link.
bool areabyplayer[NUMAREAS];

doorrecord doorobjlist[MAXDOORS];
doorrecord* lastdoorobj = doorobjlist;
int16_t doornum = 0;
// How far each door is open, from 0 (shut) to 0xFFFF (fully open). Zero also means that the door's
// two areas are not joined by it.
uint16_t doorposition[MAXDOORS];

namespace {

// Area of a tile from its plane-0 code, or -1 when it has none (a wall, a door, floor of an
// area beyond the table, or a tile off the map).
int AreaAt(int x, int y)
{
    if (!OnMap(x, y))
        return -1;
    // The subtraction is done in int, so wall and door codes below AREATILE turn negative and are
    // rejected by the range test.
    int area = MapSpot(0, x, y) - AREATILE;
    return area >= 0 && area < NUMAREAS ? area : -1;
}

bool PlayerAreaValid() { return playeractor->areanumber < NUMAREAS; }

// The areas on the two sides of a door's passage: east and west of a vertical door, north
// and south of a horizontal one.
void DoorSides(const doorrecord& d, int* area1, int* area2)
{
    if (d.vertical) {
        *area1 = AreaAt(d.tilex + 1, d.tiley);
        *area2 = AreaAt(d.tilex - 1, d.tiley);
    } else {
        *area1 = AreaAt(d.tilex, d.tiley - 1);
        *area2 = AreaAt(d.tilex, d.tiley + 1);
    }
}

int32_t TileCentre(int tile) { return (tile << TILESHIFT) + TILEGLOBAL / 2; }

int TileOf(int32_t pos) { return pos >> TILESHIFT; }

// The actor standing in a tileowner cell next to a door, or null (off the map, or not an actor).
objstruct* ActorIn(int x, int y)
{
    // Small values in tileowner are codes of walls, doors and obstacles; values from 65536 up are
    // actors.
    if (!OnMap(x, y) || tileowner[x][y] < 65536)
        return nullptr;
    return OwnerActor(tileowner[x][y]);
}

}  // namespace

void InitDoorList()
{
    std::memset(areabyplayer, 0, sizeof areabyplayer);
    std::memset(areaconnect, 0, sizeof areaconnect);
    doornum = 0;
    lastdoorobj = doorobjlist;
}

// Doors are numbered in spawning order, and that number links doorobjlist, doorposition and the
// code in both tile grids. For a vertical door the passage runs east to west and the jambs lie
// north and south.
void SpawnDoor(int tilex, int tiley, bool vertical, int lock)
{
    if (doornum == MAXDOORS)
        ExitProgram("64+ doors on level!");

    doorposition[doornum] = 0;
    lastdoorobj->tilex = static_cast<uint8_t>(tilex);
    lastdoorobj->tiley = static_cast<uint8_t>(tiley);
    lastdoorobj->vertical = vertical;
    lastdoorobj->lock = static_cast<uint8_t>(lock);
    lastdoorobj->phase = ds_closed;
    lastdoorobj->heldtics = 0;

    // Door 3 gets 3 | DOORTILEBIT. CloseDoor writes the same value back to tileowner, and
    // DoorClosing compares against it to notice an intruder.
    const uint8_t code = static_cast<uint8_t>(doornum | DOORTILEBIT);
    tileowner[tilex][tiley] = code;
    tilegrid[tilex][tiley] = code;

    // The door tile takes the area of the floor before it; on the map's edge that tile does
    // not exist and the door keeps its own code (no area).
    const int fromx = vertical ? tilex - 1 : tilex;
    const int fromy = vertical ? tiley : tiley - 1;
    if (OnMap(fromx, fromy))
        MapSpot(0, tilex, tiley) = MapSpot(0, fromx, fromy);

    // The jambs show the door-side texture.
    const int jx = vertical ? 0 : 1;
    const int jy = vertical ? 1 : 0;
    for (int side = -1; side <= 1; side += 2) {
        if (OnMap(tilex + side * jx, tiley + side * jy))
            tilegrid[tilex + side * jx][tiley + side * jy] |= DOORSIDEBIT;
    }

    doornum++;
    lastdoorobj++;
}

// Marks the player's own area alone and follows no links, which is enough while all doors are
// shut; ConnectAreas does the full search.
void InitAreas()
{
    std::memset(areabyplayer, 0, sizeof areabyplayer);
    if (PlayerAreaValid())
        areabyplayer[playeractor->areanumber] = true;
}

// Starts from nothing each time, because closing a door can cut off areas and a search that only
// adds marks would never remove them.
void ConnectAreas()
{
    std::memset(areabyplayer, 0, sizeof areabyplayer);
    if (!PlayerAreaValid())
        return;
    areabyplayer[playeractor->areanumber] = true;
    RecursiveConnect(playeractor->areanumber);
}

// Marks an area before descending into it. Links run both ways, so without the mark two joined
// areas would call each other forever. With links 0-1 and 1-2 and the player in 0, it marks 1,
// then 2 from there.
void RecursiveConnect(int areanumber)
{
    for (int i = 0; i < NUMAREAS; i++) {
        if (areaconnect[areanumber][i] && !areabyplayer[i]) {
            areabyplayer[i] = true;
            RecursiveConnect(i);
        }
    }
}

// A closing door turns round from its present position. Since that is not 0, DoorOpening does not
// count the link a second time.
void OpenDoor(int door)
{
    if (doorobjlist[door].phase == ds_open)
        doorobjlist[door].heldtics = 0;  // stays open longer
    else
        doorobjlist[door].phase = ds_opening;
}

// Starts the closing only if the doorway is free; otherwise it returns with the door unchanged,
// and callers get no notice.
void CloseDoor(int door)
{
    doorrecord& d = doorobjlist[door];
    const int x = d.tilex;
    const int y = d.tiley;
    const objstruct* pl = playeractor;

    // Never close on anything in the doorway or on anyone overlapping it from beside.
    if (tileowner[x][y])
        return;
    // The player's position is tested directly in addition to the tileowner mark.
    if (pl->tilex == x && pl->tiley == y)
        return;
    if (d.vertical) {
        if (pl->tiley == y &&
            (TileOf(pl->posx + MINDIST) == x || TileOf(pl->posx - MINDIST) == x))
            return;
        const objstruct* west = ActorIn(x - 1, y);
        if (west && TileOf(west->posx + MINDIST) == x)
            return;
        const objstruct* eastside = ActorIn(x + 1, y);
        if (eastside && TileOf(eastside->posx - MINDIST) == x)
            return;
    } else {
        if (pl->tilex == x &&
            (TileOf(pl->posy + MINDIST) == y || TileOf(pl->posy - MINDIST) == y))
            return;
        const objstruct* northside = ActorIn(x, y - 1);
        if (northside && TileOf(northside->posy + MINDIST) == y)
            return;
        const objstruct* southside = ActorIn(x, y + 1);
        if (southside && TileOf(southside->posy - MINDIST) == y)
            return;
    }

    // The door tile carries the area of the floor beside it, given by SpawnDoor, so the sound
    // plays only where the player's area connects.
    const int area = AreaAt(x, y);
    if (area >= 0 && areabyplayer[area])
        GameSound(CLOSEDOORSND, true, TileCentre(x), TileCentre(y));

    // The tile is blocked at once, though the door still stands fully open. The areas stay joined
    // until DoorClosing reaches position 0.
    d.phase = ds_closing;
    tileowner[x][y] = static_cast<uintptr_t>(door | DOORTILEBIT);
}

void OperateDoor(int door)
{
    const int lock = doorobjlist[door].lock;
    // Each lock has one bit in progress.keys: dr_lock1 needs bit 0, the next lock bit 1, and so
    // on. The test comes first, so closing a locked door needs the key too.
    if (lock >= dr_lock1 && lock <= dr_lock4 && !(progress.keys & (1 << (lock - dr_lock1)))) {
        GameSound(REFUSESND, false, 0, 0);
        return;
    }

    switch (doorobjlist[door].phase) {
    case ds_open:
    case ds_opening:
        // An opening door still holds its own code in tileowner, so CloseDoor refuses and the door
        // carries on; only a fully open one reacts.
        CloseDoor(door);
        break;
    case ds_closed:
    case ds_closing:
        OpenDoor(door);
        break;
    }
}

void MoveDoors()
{
    if (progress.victoryflag)
        return;
    for (int door = 0; door < doornum; door++) {
        switch (doorobjlist[door].phase) {
        case ds_open:
            DoorOpen(door);
            break;
        case ds_opening:
            DoorOpening(door);
            break;
        case ds_closing:
            DoorClosing(door);
            break;
        case ds_closed:
            break;
        }
    }
}

void DoorOpen(int door)
{
    doorrecord& d = doorobjlist[door];
    d.heldtics = static_cast<int16_t>(d.heldtics + frametics);
    // A refused close leaves heldtics as it is, so the attempt is repeated on a later call as soon
    // as the doorway may be clear.
    if (d.heldtics >= OPENTICS)
        CloseDoor(door);
}

void DoorOpening(int door)
{
    doorrecord& d = doorobjlist[door];
    int32_t position = doorposition[door];

    if (position == 0) {
        // The door starts to move: the areas on its two sides join.
        int area1, area2;
        DoorSides(d, &area1, &area2);
        if (area1 >= 0 && area2 >= 0) {
            // A count, not a flag: with two open doors between the same areas it is 2, and
            // shutting one leaves 1, so the areas stay joined.
            areaconnect[area1][area2]++;
            areaconnect[area2][area1]++;
            // Without a valid player area the old marks are kept, as ConnectAreas would clear them
            // all.
            if (PlayerAreaValid())
                ConnectAreas();
            // One side is enough to test: once the link is counted and followed, the player
            // reaches both areas or neither.
            if (areabyplayer[area1])
                GameSound(OPENDOORSND, true, TileCentre(d.tilex), TileCentre(d.tiley));
        }
    }

    // A full opening takes 64 tics: 63 give 64512, still short, and 64 give 65536, which is cut to
    // 0xFFFF. The sum is kept in 32 bits because it would wrap to 0 in the 16-bit table.
    position += frametics * 1024;
    if (position >= 0xFFFF) {
        position = 0xFFFF;
        d.heldtics = 0;
        d.phase = ds_open;
        // Only the fully open door frees its tile; until then it blocks the way and CloseDoor
        // refuses to act.
        tileowner[d.tilex][d.tiley] = 0;
    }
    doorposition[door] = static_cast<uint16_t>(position);
}

void DoorClosing(int door)
{
    doorrecord& d = doorobjlist[door];
    if (tileowner[d.tilex][d.tiley] != static_cast<uintptr_t>(door | DOORTILEBIT) ||
        (playeractor->tilex == d.tilex && playeractor->tiley == d.tiley)) {
        OpenDoor(door);  // something stepped in: back off
        return;
    }

    int32_t position = doorposition[door] - frametics * 1024;
    if (position <= 0) {
        position = 0;
        d.phase = ds_closed;
        int area1, area2;
        DoorSides(d, &area1, &area2);
        if (area1 >= 0 && area2 >= 0) {
            // Undoes the count made when the door began to open. DoorSides must yield the same
            // pair of areas both times, or the counts would no longer match the doors.
            areaconnect[area1][area2]--;
            areaconnect[area2][area1]--;
            if (PlayerAreaValid())
                ConnectAreas();
        }
    }
    doorposition[door] = static_cast<uint16_t>(position);
}

// ---------------------------------------------------------------------------------------
// Push-wall

uint16_t pwallstate = 0;
// Offset of the moving wall within its present tile, in 1/64 tile. pwallstate is 0 at rest,
// otherwise it runs from 1 with 128 units to a tile; pwallx and pwally name the tile being left.
uint16_t pwallpos = 0;
uint16_t pwallx = 0, pwally = 0;
uint8_t pwalldir = di_north;
uint8_t pwalltile = 0;

// Indexed by direction: north, east, south, west, with y growing southward.
const dirstep_t dirs[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

namespace {

// Whether a tile lies within the player's square.
bool InPlayerBox(int x, int y)
{
    const objstruct* pl = playeractor;
    return x >= TileOf(pl->posx - MINDIST) && x <= TileOf(pl->posx + MINDIST) &&
           y >= TileOf(pl->posy - MINDIST) && y <= TileOf(pl->posy + MINDIST);
}

}  // namespace

// Starts a wall sliding one tile, or two if the way is clear when MovePWalls gets there. Only one
// wall moves at a time; a push during that time or on an empty tile does nothing. The tile must be
// on the map and dir within 0 to 3.
void PushWall(int checkx, int checky, int dir)
{
    if (pwallstate || !tilegrid[checkx][checky])
        return;

    const int dx = dirs[dir].dx;
    const int dy = dirs[dir].dy;
    const int destx = checkx + dx;
    const int desty = checky + dy;
    // Off the map counts as occupied: the wall has nowhere to go.
    if (!OnMap(destx, desty) || tileowner[destx][desty]) {
        GameSound(REFUSESND, false, 0, 0);
        return;
    }

    const uint8_t wall = tilegrid[checkx][checky];
    tilegrid[destx][desty] = wall;
    tileowner[destx][desty] = wall;

    progress.secretcount++;
    pwallx = static_cast<uint16_t>(checkx);
    pwally = static_cast<uint16_t>(checky);
    pwalldir = static_cast<uint8_t>(dir);
    // Starts at 1 because 0 means that no wall is moving.
    pwallstate = 1;
    pwallpos = 0;
    pwalltile = wall;
    // While the wall slides, both tiles hold only this bit and pwalltile keeps the texture.
    // tileowner still blocks both, so nothing can enter either.
    tilegrid[checkx][checky] = DOORSIDEBIT;
    tilegrid[destx][desty] = DOORSIDEBIT;

    // It cannot be pushed again, and the tile it leaves gets the player's area.
    MapSpot(1, checkx, checky) = 0;
    MapSpot(0, checkx, checky) = MapSpot(0, playeractor->tilex, playeractor->tiley);

    GameSound(PUSHWALLSND, false, 0, 0);
}

void MovePWalls()
{
    if (!pwallstate)
        return;

    // The tile boundary is found by comparing quotients, since frametics may step over 128
    // exactly. From 126 with 4 tics the state becomes 130, the quotient goes from 0 to 1, and the
    // first tile is freed.
    const int oldblock = pwallstate / 128;
    pwallstate = static_cast<uint16_t>(pwallstate + frametics);

    if (pwallstate / 128 != oldblock) {
        // The wall has entered the next tile: free the one it leaves.
        const int dx = dirs[pwalldir].dx;
        const int dy = dirs[pwalldir].dy;
        tilegrid[pwallx][pwally] = 0;
        tileowner[pwallx][pwally] = 0;
        // The uncovered floor needs an area code for AreaAt; it takes the player's, as the wall
        // was pushed from there.
        MapSpot(0, pwallx, pwally) = static_cast<uint16_t>(AREATILE + playeractor->areanumber);

        if (pwallstate >= 256) {
            // Two tiles moved: it rests.
            pwallstate = 0;
            // pwallx and pwally name the second tile here, so the resting place is one step
            // further. Its tileowner mark was set when the wall entered the second tile.
            tilegrid[pwallx + dx][pwally + dy] = pwalltile;
            return;
        }

        pwallx = static_cast<uint16_t>(pwallx + dx);
        pwally = static_cast<uint16_t>(pwally + dy);
        const int beyondx = pwallx + dx;
        const int beyondy = pwally + dy;
        // The second step is checked only now, as something may have moved there since the push.
        // If blocked, the wall rests after one tile, which tileowner already marks.
        if (!OnMap(beyondx, beyondy) || tileowner[beyondx][beyondy] ||
            InPlayerBox(beyondx, beyondy)) {
            pwallstate = 0;
            tilegrid[pwallx][pwally] = pwalltile;
            return;
        }
        tileowner[beyondx][beyondy] = pwalltile;
        tilegrid[beyondx][beyondy] = DOORSIDEBIT;
    }

    // Two state units make 1/64 tile, and the mask restarts the offset in each tile: state 130
    // gives 65, hence 1.
    pwallpos = (pwallstate / 2) & 63;
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// Lists this module's changeable globals for ResetWorld; a new one has to be added here to be
// restored with them. The shared grids tileowner, tilegrid and spotseen are not in the list.
const PL_StartState startState(
    statobjlist, laststatobj, areaconnect, areabyplayer, doorobjlist, lastdoorobj, doornum,
    doorposition, pwallstate, pwallpos, pwallx, pwally, pwalldir, pwalltile);
}  // namespace

void ResetWorld()
{
    startState.Restore();
}
