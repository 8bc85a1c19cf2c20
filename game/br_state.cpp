/*
 * Places actors, steers them from tile centre to tile centre, lets them notice the player, and
 * handles their damage and death. StepActor does the walking and calls the chooser it is given
 * when a new heading is needed; the choosers try headings through TryWalk, which takes the next
 * tile or waits at a door. While an actor walks, tilex and tiley already name the tile ahead
 * though posx and posy lie behind, and movedist holds the distance left, or a door number when
 * negative. SightPlayer and DamageActor turn a calm actor into a hunting one through NoticePlayer.
 */
#include "br_state.h"

#include <cstdlib>
#include <utility>

#include "br_agent.h"
#include "br_enemy.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_exit.h"
#include "ks_us.h"

// The new record arrives through freshactor, so nothing may spawn between the first two lines. A
// state with tictime 20 starts with 1 to 20 tics left; one with tictime 0 gets 0, as the remainder
// would divide by zero. The tile must be on the map, and any earlier claim on it is overwritten.
void SpawnActorAt(int tilex, int tiley, statetype* state)
{
    GetNewActor();
    objstruct* actor = freshactor;
    actor->curstate = state;
    // Stagger the first state so that actors placed together do not animate in step.
    if (state->tictime)
        actor->ticsleft = static_cast<int16_t>(US_Random() % state->tictime + 1);
    else
        actor->ticsleft = 0;

    actor->tilex = static_cast<uint16_t>(tilex);
    actor->tiley = static_cast<uint16_t>(tiley);
    actor->posx = (tilex << TILESHIFT) + TILEGLOBAL / 2;
    actor->posy = (tiley << TILESHIFT) + TILEGLOBAL / 2;
    actor->heading = nodir;
    tileowner[tilex][tiley] = ActorOwner(actor);
    // A map value below AREATILE wraps, -1 to 255 for instance, which is why AreaByPlayer tests
    // the range before it indexes.
    actor->areanumber = static_cast<uint8_t>(MapSpot(0, tilex, tiley) - AREATILE);
}

void NewState(objstruct* actor, statetype* state)
{
    actor->curstate = state;
    actor->ticsleft = state->tictime;
}

// ---------------------------------------------------------------------------------------
// Movement and path finding

namespace {

struct step_t {
    int8_t dx, dy;
};
constexpr step_t dirsteps[9] = {{1, 0},  {1, -1}, {0, -1}, {-1, -1}, {-1, 0},
                                {-1, 1}, {0, 1},  {1, 1},  {0, 0}};

// A cell as the diagonal rule sees it: anything solid, any door, or a shootable actor.
bool DiagBlocked(int x, int y)
{
    if (!OnMap(x, y))
        return true;
    const uintptr_t cell = tileowner[x][y];
    if (!cell)
        return false;
    if (!OwnerIsActor(cell))
        return true;
    return (OwnerActor(cell)->objflags & FL_SHOOTABLE) != 0;
}

// Kinds that never open doors and pass orthogonally only where the diagonal rule allows.
bool KeepsOffDoors(classtype kind)
{
    return kind == dogobj || kind == spectreobj || kind == spare9obj || kind == spare15obj;
}

void SetAreaFromMap(objstruct* ob)
{
    ob->areanumber = static_cast<uint8_t>(MapSpot(0, ob->tilex, ob->tiley) - AREATILE);
}

// Sets the heading and claims the tile; true if the actor may go that way.
bool TryHeading(objstruct* ob, dirtype dir)
{
    // A failed try leaves the new heading in place, so callers must go on to another or end with
    // nodir.
    ob->heading = dir;
    return TryWalk(ob);
}

}  // namespace

const dirtype reversedir[9] = {west, southwest, south, southeast, east, northeast, north, northwest, nodir};

// Only a horizontal and a vertical heading combine: north with west gives northwest, in either
// order. Other pairs give nodir.
const dirtype diagcombine[9][9] = {
    // east       northeast north      northwest west       southwest south      southeast nodir
    {nodir, nodir, northeast, nodir, nodir, nodir, southeast, nodir, nodir},  // east
    {nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir},          // northeast
    {northeast, nodir, nodir, nodir, northwest, nodir, nodir, nodir, nodir},  // north
    {nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir},          // northwest
    {nodir, nodir, northwest, nodir, nodir, nodir, southwest, nodir, nodir},  // west
    {nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir},          // southwest
    {southeast, nodir, nodir, nodir, southwest, nodir, nodir, nodir, nodir},  // south
    {nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir},          // southeast
    {nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir, nodir},          // nodir
};

bool AreaByPlayer(const objstruct* ob)
{
    return ob->areanumber < NUMAREAS && areabyplayer[ob->areanumber];
}

// Tries the tile one step along the heading. On success it either moves tilex and tiley there with
// a full tile to go, or, at a door, starts it opening, leaves the tile as it is and stores the
// wait in movedist. On failure tile and movedist are unchanged.
bool TryWalk(objstruct* ob)
{
    if (ob->heading > nodir || ob->heading < east)
        ExitProgram("Walk: Bad dir");
    const step_t step = dirsteps[ob->heading];
    const int x = ob->tilex + step.dx;
    const int y = ob->tiley + step.dy;

    if (ob->kind != inertobj) {
        if (ob->heading == nodir)
            return false;
        if (step.dx && step.dy) {
            // A diagonal step needs the target and both tiles beside the path free, or the actor
            // would cut through a corner.
            if (DiagBlocked(x, y) || DiagBlocked(x, ob->tiley) || DiagBlocked(ob->tilex, y))
                return false;
        } else if (KeepsOffDoors(ob->kind)) {
            if (DiagBlocked(x, y))
                return false;
        } else {
            if (!OnMap(x, y))
                return false;
            const uintptr_t cell = tileowner[x][y];
            if (cell >= 1 && cell < DOORTILEBIT)
                return false;
            if (cell >= DOORTILEBIT && cell < 256) {
                const int door = static_cast<int>(cell - DOORTILEBIT);
                if (door >= MAXDOORS)
                    return false;
                OpenDoor(door);
                // One is added so that door 0 differs from a finished walk: door 5 is kept as -6,
                // and StepActor gets 5 back from 6 - 1.
                ob->movedist = -(door + 1);
                return true;
            }
            if (OwnerIsActor(cell) && (OwnerActor(cell)->objflags & FL_SHOOTABLE))
                return false;
        }
    } else if (!OnMap(x, y)) {
        return false;
    }

    ob->tilex = static_cast<uint16_t>(x);
    ob->tiley = static_cast<uint16_t>(y);
    SetAreaFromMap(ob);
    ob->movedist = TILEGLOBAL;
    return true;
}

// Tries the axis with the greater distance first, then the other, then straight on, then the
// random search, and turns round only when all else fails. With the player 2 tiles east and 5
// north, north is tried before east.
void SelectChaseDir(objstruct* ob)
{
    const dirtype olddir = ob->heading;
    const dirtype turnaround = reversedir[olddir <= nodir ? olddir : nodir];
    const int dx = playeractor->tilex - ob->tilex;
    const int dy = playeractor->tiley - ob->tiley;

    dirtype d1 = dx > 0 ? east : dx < 0 ? west : nodir;
    dirtype d2 = dy < 0 ? north : dy > 0 ? south : nodir;
    if (std::abs(dy) > std::abs(dx))
        std::swap(d1, d2);
    if (d1 == turnaround)
        d1 = nodir;
    if (d2 == turnaround)
        d2 = nodir;

    if (d1 != nodir && TryHeading(ob, d1))
        return;
    if (d2 != nodir && TryHeading(ob, d2))
        return;
    if (olddir != nodir && TryHeading(ob, olddir))
        return;

    // Search in a fixed half of the compass: east and the south never come up here.
    static constexpr dirtype northfirst[3] = {north, northwest, west};
    static constexpr dirtype westfirst[3] = {west, northwest, north};
    const dirtype* order = US_Random() > 128 ? northfirst : westfirst;
    for (int i = 0; i < 3; i++) {
        if (order[i] != turnaround && TryHeading(ob, order[i]))
            return;
    }

    if (turnaround != nodir && TryHeading(ob, turnaround))
        return;
    ob->heading = nodir;
}

// Tries the diagonal towards the player first, then the two straight headings towards him, then
// the two away from him, keeping the turnaround for last.
void SelectDodgeDir(objstruct* ob)
{
    dirtype turnaround;
    if (ob->objflags & FL_FIRSTATTACK) {
        // The first dodge after noticing the player may reverse.
        ob->objflags &= ~FL_FIRSTATTACK;
        turnaround = nodir;
    } else {
        turnaround = reversedir[ob->heading <= nodir ? ob->heading : nodir];
    }

    const int dx = playeractor->tilex - ob->tilex;
    const int dy = playeractor->tiley - ob->tiley;
    dirtype tries[5];
    tries[1] = dx > 0 ? east : west;
    tries[3] = dx > 0 ? west : east;
    tries[2] = dy > 0 ? south : north;
    tries[4] = dy > 0 ? north : south;
    // This puts the axis with the smaller distance first; the random swap may reverse that. Both
    // pairs are swapped together, so slots 1 and 2 stay one horizontal and one vertical and
    // diagcombine finds a diagonal. At dx 3 and dy -1 the order here becomes north, east, south,
    // west, and the diagonal is northeast.
    if (std::abs(dx) > std::abs(dy)) {
        std::swap(tries[1], tries[2]);
        std::swap(tries[3], tries[4]);
    }
    if (US_Random() < 128) {
        std::swap(tries[1], tries[2]);
        std::swap(tries[3], tries[4]);
    }
    tries[0] = diagcombine[tries[1]][tries[2]];

    for (dirtype d : tries) {
        if (d != nodir && d != turnaround && TryHeading(ob, d))
            return;
    }
    if (turnaround != nodir && TryHeading(ob, turnaround))
        return;
    ob->heading = nodir;
}

// Heads away from the player, along the axis with the greater distance first, and may turn round
// at once. In his own column or row, west or north stands for away.
void SelectRunDir(objstruct* ob)
{
    const int dx = playeractor->tilex - ob->tilex;
    const int dy = playeractor->tiley - ob->tiley;
    dirtype d1 = dx < 0 ? east : west;
    dirtype d2 = dy < 0 ? south : north;
    if (std::abs(dy) > std::abs(dx))
        std::swap(d1, d2);

    if (TryHeading(ob, d1) || TryHeading(ob, d2))
        return;

    static constexpr dirtype northfirst[3] = {north, northwest, west};
    static constexpr dirtype westfirst[3] = {west, northwest, north};
    const dirtype* order = US_Random() > 128 ? northfirst : westfirst;
    for (int i = 0; i < 3; i++) {
        if (TryHeading(ob, order[i]))
            return;
    }
    ob->heading = nodir;
}

// Follows the arrow on the current tile, whose code counts from ICONARROWS in dirtype order;
// without one the actor keeps its heading.
void PickPathTurn(objstruct* ob)
{
    const int code = MapSpot(1, ob->tilex, ob->tiley);
    if (code >= ICONARROWS && code < ICONARROWS + 8)
        ob->heading = static_cast<dirtype>(code - ICONARROWS);
    // Set before TryWalk, which replaces it with a door wait if a door is ahead; set afterwards it
    // would wipe that wait out.
    ob->movedist = TILEGLOBAL;
    if (!TryWalk(ob))
        ob->heading = nodir;
}

void MoveObj(objstruct* ob, int32_t move)
{
    if (ob->heading == nodir)
        return;
    if (ob->heading < east || ob->heading > nodir)
        ExitProgram("MoveObj: bad dir!");
    const step_t step = dirsteps[ob->heading];
    ob->posx += step.dx * move;
    ob->posy += step.dy * move;

    // Keep off the player while he is in sight; an actor that cannot see him may walk onto
    // his spot until it does.
    const objstruct* pl = playeractor;
    if (AreaByPlayer(ob) && ob->aux3 == 0 && std::abs(ob->posx - pl->posx) <= MINACTORDIST &&
        std::abs(ob->posy - pl->posy) <= MINACTORDIST) {
        if (ob->kind == spectreobj || ob->kind == spare15obj)
            TakeDamage(frametics * 2, ob);
        // The step is undone and movedist left alone, so position and distance still agree and the
        // walk can resume once the player moves off.
        ob->posx -= step.dx * move;
        ob->posy -= step.dy * move;
        return;
    }
    ob->movedist -= move;
}

// Spends this frame's distance, speed times tics, on as many tiles as it covers. choose is called
// when the actor has no heading, atcentre on reaching a tile centre. atcentre has to leave a new
// distance or nodir, because with movedist still at 0 the loop would never end.
void StepActor(objstruct* ob, void (*choose)(objstruct*), void (*atcentre)(objstruct*),
               bool patrol)
{
    if (ob->heading == nodir) {
        choose(ob);
        if (ob->heading == nodir)
            return;
    }

    int32_t move = ob->movespeed * frametics;
    while (move) {
        if (ob->movedist < 0) {
            // Waiting for a door: keep it opening and go on once it stands open.
            const int door = -ob->movedist - 1;
            if (door >= MAXDOORS) {
                ob->movedist = 0;
            } else {
                OpenDoor(door);
                if (doorobjlist[door].phase != ds_open)
                    return;
                // During the wait tilex and tiley still name the tile before the door, so TryWalk
                // has to run again to take the doorway.
                ob->movedist = TILEGLOBAL;
                TryWalk(ob);
            }
        }

        if (move < ob->movedist) {
            MoveObj(ob, move);
            return;
        }

        if (patrol && (ob->tilex >= MAPSIZE || ob->tiley >= MAPSIZE))
            ExitProgram("T_Path hit a wall at %u,%u, dir %u", ob->tilex, ob->tiley,
                        static_cast<unsigned>(ob->heading));
        // Snapping to the centre keeps the position exact, and the rest carries over: with 3000 to
        // move and 1000 left to the centre, 2000 goes into the next tile.
        ob->posx = (ob->tilex << TILESHIFT) + TILEGLOBAL / 2;
        ob->posy = (ob->tiley << TILESHIFT) + TILEGLOBAL / 2;
        move -= ob->movedist;
        atcentre(ob);
        if (ob->heading == nodir)
            return;
    }
}

// ---------------------------------------------------------------------------------------
// Sight

namespace {

// One of the two scans of CheckLine: steps across the grid lines of one axis. `a` is the
// stepped axis and `b` the other, both in 1/256 tile; cells are looked up as (a, b) or (b, a).
bool ScanClear(int32_t a1, int32_t b1, int32_t a2, int32_t b2, int at1, int at2, bool across)
{
    if (at1 == at2)
        return true;
    int step, partial;
    // partial is the distance to the first grid line in the direction of travel: from a fraction
    // of 64 it is 192 going up and 64 going down.
    if (at2 > at1) {
        step = 1;
        partial = 256 - (a1 & 0xff);
    } else {
        step = -1;
        partial = a1 & 0xff;
    }
    int32_t span = std::abs(a2 - a1);
    if (span == 0)
        span = 1;
    // Change of b per whole tile of a: 128 over a span of 512 gives 64, a quarter of a tile. The
    // limits tame steep lines with a tiny span.
    int32_t bstep = (b2 - b1) * 256 / span;
    if (bstep > 32767)
        bstep = 32767;
    else if (bstep < -32767)
        bstep = -32767;
    int32_t bfrac = b1 + ((bstep * partial) >> 8);

    for (int a = at1 + step;; a += step) {
        const int b = bfrac >> 8;
        bfrac += bstep;
        const int x = across ? b : a;
        const int y = across ? a : b;
        if (!OnMap(x, y))
            return false;
        const uint8_t value = tilegrid[x][y];
        if (value) {
            if (value < DOORTILEBIT)
                return false;
            // A door hides what lies beyond the part of it that is still closed.
            const int door = value & ~DOORTILEBIT;
            if (door >= MAXDOORS)
                return false;
            // bfrac has already moved on a full step, so half a step back is where the line passes
            // the middle of the door's tile.
            const int32_t intercept = bfrac - bstep / 2;
            if (static_cast<uint32_t>(intercept) > doorposition[door])
                return false;
        }
        if (a == at2)
            break;
    }
    return true;
}

}  // namespace

// Shifting by 8 brings a position to 1/256 tile, and by 8 more to the tile. Each scan sees only
// the tiles entered across its own grid lines, so both must be clear.
bool CheckLine(objstruct* ob)
{
    const int32_t x1 = ob->posx >> 8, y1 = ob->posy >> 8;
    const int32_t x2 = plux, y2 = pluy;
    const int xt1 = x1 >> 8, yt1 = y1 >> 8;
    const int xt2 = playeractor->tilex, yt2 = playeractor->tiley;

    return ScanClear(x1, y1, x2, y2, xt1, xt2, false) && ScanClear(y1, x1, y2, x2, yt1, yt2, true);
}

// The line trace comes last, after the cheaper tests of area, closeness and facing. A player
// within NEARSIGHT on both axes is seen whichever way the actor faces.
bool CheckSight(objstruct* ob)
{
    if (!AreaByPlayer(ob))
        return false;
    const int32_t dx = playeractor->posx - ob->posx;
    const int32_t dy = playeractor->posy - ob->posy;
    if (dx > -NEARSIGHT && dx < NEARSIGHT && dy > -NEARSIGHT && dy < NEARSIGHT)
        return true;

    // Asks on which side of a line through the actor, square to its heading, the player stands.
    // Facing northeast, dx 2 and dy -1 is in front, as -1 <= 2; dx -3 and dy 1 is behind. With
    // nodir the actor sees all round.
    bool infront = true;
    switch (ob->heading) {
    case east: infront = dx >= 0; break;
    case north: infront = dy <= 0; break;
    case west: infront = dx <= 0; break;
    case south: infront = dy >= 0; break;
    case northeast: infront = dy <= dx; break;
    case northwest: infront = dy <= -dx; break;
    case southwest: infront = dx <= dy; break;
    case southeast: infront = -dx <= dy; break;
    default: break;
    }
    if (!infront)
        return false;
    return CheckLine(ob);
}

// Works in two stages. The first sighting or noise only loads the delay aux2 and returns false;
// later calls count it down without looking again, and the one that uses it up calls NoticePlayer
// and returns true.
bool SightPlayer(objstruct* ob)
{
    if (ob->objflags & FL_ATTACKMODE)
        ExitProgram("An actor in ATTACKMODE called SightPlayer!");

    if (ob->aux2) {
        ob->aux2 = static_cast<int16_t>(ob->aux2 - frametics);
        if (ob->aux2 > 0)
            return false;
        ob->aux2 = 0;
        NoticePlayer(ob);
        return true;
    }

    if (!AreaByPlayer(ob))
        return false;

    if (ob->objflags & FL_AMBUSH) {
        if (!CheckSight(ob))
            return false;
        ob->objflags &= ~FL_AMBUSH;
    } else if (!noisemade && !CheckSight(ob)) {
        return false;
    }

    // React after a moment that depends on the kind.
    switch (ob->kind) {
    // The added 1 matters, as an aux2 of 0 means that no delay is running. A draw of 200 gives a
    // guard 1 + 50 = 51 tics.
    case guardobj: ob->aux2 = static_cast<int16_t>(1 + US_Random() / 4); break;
    case officerobj: ob->aux2 = 2; break;
    case ssobj:
    case mutantobj: ob->aux2 = static_cast<int16_t>(1 + US_Random() / 6); break;
    case dogobj: ob->aux2 = static_cast<int16_t>(1 + US_Random() / 8); break;
    default: ob->aux2 = 1; break;
    }
    return false;
}

// A factor multiplies the current speed, so a second call would speed the actor up again; both
// callers here test FL_ATTACKMODE, set at the end, to prevent that. Kinds missing from the table
// keep their state and speed and get only the flags.
void NoticePlayer(objstruct* ob)
{
    struct notice_t {
        classtype kind;
        int sound;  // -1 none
        bool positional;
        statetype* state;
        int32_t factor;  // hunting speed: current speed times this, or `speed` when 0
        int32_t speed;
    };
    const notice_t notices[] = {
        {guardobj, GUARDALERTSND, true, &s_grdhunt1, 3, 0},
        {officerobj, OFFICERALERTSND, true, &s_ofchunt1, 5, 0},
        {ssobj, SSALERTSND, true, &s_sshunt1, 4, 0},
        {dogobj, DOGBARKSND, true, &s_doghunt1, 2, 0},
        {mutantobj, -1, false, &s_muthunt1, 3, 0},
        {spectreobj, SPECTREWAKESSND, false, &s_spectrehunt1, 0, 800},
        {finalbossobj, FINALBOSSWAKESSND, false, &s_finbhunt1, 0, 1536},
        {gunbossobj, GUNBOSSWAKESSND, false, &s_gunbhunt1, 0, 1536},
        {meleebossobj, -1, false, &s_melbhunt1, 0, 3000},
        {rocketbossobj, ROCKETBOSSWAKESSND, false, &s_rockbhunt1, 0, 2048},
        {volleybossobj, VOLLEYBOSSWAKESSND, false, &s_volbhunt1, 0, 2048},
    };
    for (const notice_t& n : notices) {
        if (n.kind != ob->kind)
            continue;
        if (n.sound >= 0)
            GameSound(n.sound, n.positional, ob->posx, ob->posy);
        NewState(ob, n.state);
        ob->movespeed = n.factor ? ob->movespeed * n.factor : n.speed;
        break;
    }

    if (ob->movedist < 0)
        ob->movedist = 0;  // stop waiting at a door and re-plan from this tile
    ob->objflags |= FL_ATTACKMODE | FL_FIRSTATTACK;
}

// ---------------------------------------------------------------------------------------
// Damage and death

void DamageActor(objstruct* ob, int damage)
{
    // Actors that run later in this frame can hear the hit through SightPlayer; RunPlayLoop clears
    // the flag in the next one.
    noisemade = true;
    const bool surprised = !(ob->objflags & FL_ATTACKMODE);
    if (surprised)
        damage *= 2;

    ob->health = static_cast<int16_t>(ob->health - damage);
    if (ob->health <= 0) {
        KillActor(ob);
        return;
    }
    // Must come before the pain states: NoticePlayer sets the hunting state, which would otherwise
    // overwrite the pain. Kinds without a pain state below simply stay in the state they have.
    if (surprised)
        NoticePlayer(ob);

    const bool odd = ob->health & 1;
    switch (ob->kind) {
    case guardobj: NewState(ob, odd ? &s_grdpain : &s_grdpain1); break;
    case officerobj: NewState(ob, odd ? &s_ofcpain : &s_ofcpain1); break;
    case ssobj: NewState(ob, odd ? &s_sspain : &s_sspain1); break;
    case mutantobj: NewState(ob, odd ? &s_mutpain : &s_mutpain1); break;
    default: break;
    }
}

void KillActor(objstruct* ob)
{
    // The claim on the tile it was walking into goes too, or a stale claim would keep a door
    // from ever closing on it.
    if (OnMap(ob->tilex, ob->tiley) && tileowner[ob->tilex][ob->tiley] == ActorOwner(ob))
        tileowner[ob->tilex][ob->tiley] = 0;
    // The drop and the body belong where the actor stands, which may be a tile behind the one it
    // was walking into.
    ob->tilex = static_cast<uint16_t>(ob->posx >> TILESHIFT);
    ob->tiley = static_cast<uint16_t>(ob->posy >> TILESHIFT);
    const int x = ob->tilex, y = ob->tiley;

    switch (ob->kind) {
    case guardobj:
        GivePoints(100);
        NewState(ob, &s_grdfall1);
        PlaceItemType(bo_clip2, x, y);
        break;
    case officerobj:
        GivePoints(400);
        NewState(ob, &s_ofcfall1);
        PlaceItemType(bo_clip2, x, y);
        break;
    case mutantobj:
        GivePoints(700);
        NewState(ob, &s_mutfall1);
        PlaceItemType(bo_clip2, x, y);
        break;
    case ssobj:
        GivePoints(500);
        NewState(ob, &s_ssfall1);
        PlaceItemType(progress.bestgun < 2 ? bo_machinegun : bo_clip2, x, y);
        break;
    case dogobj:
        GivePoints(200);
        NewState(ob, &s_dogfall1);
        break;
    case spectreobj:
        // Clearing FL_BONUS limits the points to the first kill of this actor.
        if (ob->objflags & FL_BONUS) {
            GivePoints(200);
            ob->objflags &= ~FL_BONUS;
        }
        NewState(ob, &s_spectrefall1);
        break;
    case finalbossobj:
        GivePoints(5000);
        NewState(ob, &s_finbfall1);
        break;
    case gunbossobj:
        GivePoints(5000);
        NewState(ob, &s_gunbfall1);
        PlaceItemType(bo_key1, x, y);
        break;
    case meleebossobj:
        GivePoints(5000);
        NewState(ob, &s_melbfall1);
        PlaceItemType(bo_key1, x, y);
        break;
    case rocketbossobj:
        GivePoints(5000);
        NewState(ob, &s_rockbfall2);
        PlaceItemType(bo_key1, x, y);
        break;
    case volleybossobj:
        GivePoints(5000);
        NewState(ob, &s_volbfall2);
        PlaceItemType(bo_key1, x, y);
        break;
    default:
        break;
    }

    progress.killsmade++;
    // Without this flag TryWalk and DiagBlocked no longer treat the body as an obstacle.
    ob->objflags &= ~FL_SHOOTABLE;
    if (OnMap(x, y))
        tileowner[x][y] = 0;
    ob->objflags |= FL_NONMARK;
}

void A_DeathScream(objstruct* ob)
{
    const bool soldier = ob->kind == guardobj || ob->kind == officerobj || ob->kind == ssobj ||
                         ob->kind == dogobj || ob->kind == mutantobj;
    // On these two maps US_Random is drawn for every kind, because soldier is tested last; another
    // order would change the numbers that later code draws.
    if ((mapon == 18 || mapon == 19) && US_Random() == 0 && soldier) {
        GameSound(SPECIALDEATHSND, true, ob->posx, ob->posy);
        return;
    }

    static constexpr int guardscreams[8] = {
        GUARDDEATH1SND, GUARDDEATH2SND, GUARDDEATH3SND, GUARDDEATH4SND,
        GUARDDEATH5SND, GUARDDEATH6SND, GUARDDEATH7SND, GUARDDEATH8SND,
    };
    switch (ob->kind) {
    case guardobj: GameSound(guardscreams[US_Random() % 8], true, ob->posx, ob->posy); break;
    case officerobj: GameSound(OFFICERDEATHSND, true, ob->posx, ob->posy); break;
    case ssobj: GameSound(SSDEATHSND, true, ob->posx, ob->posy); break;
    case dogobj: GameSound(DOGDEATHSND, true, ob->posx, ob->posy); break;
    case mutantobj: GameSound(MUTANTDEATHSND, true, ob->posx, ob->posy); break;
    case spectreobj: GameSound(SPECTREDEATHSND, false, 0, 0); break;
    case finalbossobj: GameSound(FINALBOSSDEATHSND, false, 0, 0); break;
    case gunbossobj: GameSound(GUNBOSSDEATHSND, false, 0, 0); break;
    case meleebossobj: GameSound(MELEEBOSSDEATHSND, false, 0, 0); break;
    case rocketbossobj: GameSound(ROCKETBOSSDEATHSND, false, 0, 0); break;
    case volleybossobj: GameSound(VOLLEYBOSSDEATHSND, false, 0, 0); break;
    default: break;
    }
}
