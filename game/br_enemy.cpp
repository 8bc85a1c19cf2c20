/*
 * Gives enemies and bosses their states, spawning and per-tic behaviour. A spawn function takes a
 * fresh actor, starts it in an entry of enemystates and sets its kind, health and flags; from then
 * on the functions named in the state records drive it. The hunts check for a clear line to the
 * player, then either enter a fire state through NewState or pick a heading and walk. Fire states
 * deal damage directly or launch missile actors, which fly, burst and disappear on their own.
 * progress.skill has to be set before anything spawns, because health is looked up at that moment.
 */
#include "br_enemy.h"

#include <cmath>
#include <cstdlib>

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_state.h"
#include "br_trig.h"
#include "br_world.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "pl_startstate.h"

// ---------------------------------------------------------------------------------------
// Kinds

// Columns 4-7 and 9-15 belong to kinds this data set never places.
constexpr int16_t basehealth[4][NUMENEMIES] = {
    {25, 50, 100, 1, 850, 850, 200, 800, 45, 25, 25, 25, 25, 850, 850, 850, 5, 1450, 850, 1050, 950, 1250},
    {25, 50, 100, 1, 950, 950, 300, 950, 55, 25, 25, 25, 25, 950, 950, 950, 10, 1550, 950, 1150, 1050, 1350},
    {25, 50, 100, 1, 1050, 1550, 400, 1050, 55, 25, 25, 25, 25, 1050, 1050, 1050, 15, 1650, 1050, 1250, 1150, 1450},
    {25, 50, 100, 1, 1200, 2400, 500, 1200, 65, 25, 25, 25, 25, 1200, 1200, 1200, 25, 2000, 1200, 1400, 1300, 1600},
};

// ---------------------------------------------------------------------------------------
// State tables

namespace {
// Only takes the address of an element, so the table can point into itself while it is still being
// defined. A negative index stands for no following state and gives null.
constexpr statetype* StateLink(int index) { return index < 0 ? nullptr : &enemystates[index]; }
}  // namespace

// Links are made by index, so a record's position must equal the st_ constant of the same name;
// inserting a state in one place only would shift every later link. The table is writable because
// the boss spawners change tic times in it.
statetype enemystates[NUMENEMYSTATES] = {
#define BR_STATE_RECORD(name, rotate, sprite, tics, think, endfunc, next) \
    {rotate, sprite, tics, think, endfunc, StateLink(st_##next)},
    BR_ENEMY_STATES(BR_STATE_RECORD)
#undef BR_STATE_RECORD
};

// The pointer difference counts records, and each record is worth SAVEDSTATESIZE, so the saved
// number does not depend on the size of statetype in memory. Two records after s_grdidle gives 2 *
// SAVEDSTATESIZE; records before it give negative distances. The state must lie in enemystates.
int32_t SavedStateDistance(const statetype* state)
{
    return SAVEDSTATESIZE * static_cast<int32_t>(state - &s_grdidle);
}

// Inverse of SavedStateDistance. Returns null for a distance that matches no record, so the caller
// has to check the result before using it.
statetype* StateFromSavedDistance(int32_t distance)
{
    if (distance % SAVEDSTATESIZE)
        return nullptr;
    // The sum is made in 64 bits so that an extreme distance cannot overflow before the range
    // check below.
    const int64_t index = st_grdidle + static_cast<int64_t>(distance / SAVEDSTATESIZE);
    if (index < 0 || index >= NUMENEMYSTATES)
        return nullptr;
    return &enemystates[index];
}

// The player has two states here: the fire state is saved as one record's distance, and whatever
// else is passed counts as ready and gives 0.
int32_t SavedPlayerStateDistance(const statetype* state)
{
    return state == &playerFireState ? SAVEDSTATESIZE : 0;
}

statetype* PlayerStateFromSavedDistance(int32_t distance)
{
    if (distance == 0)
        return &playerReadyState;
    if (distance == SAVEDSTATESIZE)
        return &playerFireState;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Spawning

namespace {

// Indexed by enemy_t in the same order as the columns of basehealth; the two must stay in step.
constexpr classtype enemyclass[NUMENEMIES] = {
    guardobj, officerobj, ssobj,       dogobj,      nothing,       nothing,      nothing,  nothing,
    mutantobj, nothing,   nothing,     nothing,     nothing,       nothing,      nothing,  nothing,
    spectreobj, finalbossobj, gunbossobj, meleebossobj, rocketbossobj, volleybossobj,
};

int16_t HealthOf(enemy_t which)
{
    // Skills outside 0 to 3 are pulled to the nearest row, so -1 reads row 0 and 7 reads row 3.
    // Column 18, for example, rises from 850 in row 0 to 1200 in row 3.
    int skill = progress.skill;
    if (skill < 0 || skill > 3)
        skill = skill < 0 ? 0 : 3;
    return basehealth[skill][which];
}

void CountKill()
{
    // A resumed save keeps its kill total, so its enemies are not added a second time.
    if (!resumingsave)
        progress.killsum++;
}

// An enemy placed on an ambush tile waits there in ambush; the tile takes the area of its
// floor neighbours (east, north, south, west: the last floor one wins).
void TakeAmbushTile(objstruct* ob, int tilex, int tiley)
{
    if (MapSpot(0, tilex, tiley) != AMBUSHTILE)
        return;
    // BuildLevel has entered the ambush code in the grid like a wall; clearing it opens the tile.
    tilegrid[tilex][tiley] = 0;
    static constexpr int8_t around[4][2] = {{1, 0}, {0, -1}, {0, 1}, {-1, 0}};
    uint16_t code = AMBUSHTILE;
    for (const auto& d : around) {
        const int x = tilex + d[0], y = tiley + d[1];
        if (OnMap(x, y) && MapSpot(0, x, y) >= AREATILE)
            code = MapSpot(0, x, y);
    }
    // With a floor code in the map, the later ambush pass in BuildLevel no longer finds this tile.
    // If east is AREATILE + 3 and west AREATILE + 5, west is looked at last and the actor gets
    // area 5.
    MapSpot(0, tilex, tiley) = code;
    ob->areanumber = static_cast<uint8_t>(code - AREATILE);
    ob->objflags |= FL_AMBUSH;
}

// When digitized sound is on, a boss's fall waits for its scream.
void LengthenBossFall(statetype& state, int16_t tics)
{
    // The time is written into the shared table, so it holds for every actor that reaches this
    // state until ResetEnemies puts the table back.
    if (digiAvailable && digiDevice != DIGI_OFF)
        state.tictime = tics;
}

void SpawnBoss(enemy_t which, statetype& idle, int tilex, int tiley)
{
    SpawnActorAt(tilex, tiley, &idle);
    // SpawnActorAt leaves the new actor in freshactor, which the next spawn overwrites, so it is
    // picked up at once.
    objstruct* ob = freshactor;
    ob->kind = enemyclass[which];
    ob->health = HealthOf(which);
    ob->objflags |= FL_SHOOTABLE | FL_AMBUSH;
    CountKill();
}

}  // namespace

void SpawnStand(enemy_t which, int tilex, int tiley, int dir)
{
    statetype* state;
    switch (which) {
    case en_guard: state = &s_grdidle; break;
    case en_officer: state = &s_ofcidle; break;
    case en_ss: state = &s_ssidle; break;
    case en_mutant: state = &s_mutidle; break;
    // Dogs have no idle state: a standing dog is a patrol without a heading, so it stays on
    // its tile (looking every way) until it notices the player.
    case en_dog: state = &s_dogwalk1; break;
    default: return;
    }
    SpawnActorAt(tilex, tiley, state);
    objstruct* ob = freshactor;
    ob->movespeed = which == en_dog ? SPDDOG : SPDPATROL;
    CountKill();
    // Has to follow SpawnActorAt, since it replaces the area number and adds a flag on the
    // finished actor.
    TakeAmbushTile(ob, tilex, tiley);
    ob->kind = enemyclass[which];
    ob->health = HealthOf(which);
    // Headings count in eighths of a turn, map directions in quarters, hence the doubling: dir 3
    // becomes heading 6.
    ob->heading = which == en_dog ? nodir : static_cast<dirtype>(2 * (dir & 3));
    // Added with |= so that an FL_AMBUSH set by TakeAmbushTile survives.
    ob->objflags |= FL_SHOOTABLE;
}

void SpawnPatrol(enemy_t which, int tilex, int tiley, int dir)
{
    statetype* state;
    switch (which) {
    case en_guard: state = &s_grdwalk1; break;
    case en_officer: state = &s_ofcwalk1; break;
    case en_ss: state = &s_sswalk1; break;
    case en_dog: state = &s_dogwalk1; break;
    case en_mutant: state = &s_mutwalk1; break;
    default: return;
    }
    SpawnActorAt(tilex, tiley, state);
    objstruct* ob = freshactor;
    ob->movespeed = which == en_dog ? SPDDOG : SPDPATROL;
    CountKill();
    ob->kind = enemyclass[which];
    ob->heading = static_cast<dirtype>(2 * (dir & 3));
    ob->health = HealthOf(which);
    ob->movedist = TILEGLOBAL;
    ob->objflags |= FL_SHOOTABLE;
    ob->activity = ac_yes;

    // Claim the tile ahead: the first step carries the patrol there.
    static constexpr int8_t mapsteps[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    // dir runs east, north, west, south, with y growing southwards.
    const int x = tilex + mapsteps[dir & 3][0];
    const int y = tiley + mapsteps[dir & 3][1];
    if (!OnMap(x, y))
        return;
    // From here tilex and tiley name the tile being walked to, while posx and posy still lie in
    // the starting tile. Ownership moves along, so another actor cannot claim the destination. At
    // the map edge the return above leaves the patrol owning its own tile.
    tileowner[tilex][tiley] = 0;
    ob->tilex = static_cast<uint16_t>(x);
    ob->tiley = static_cast<uint16_t>(y);
    tileowner[x][y] = ActorOwner(ob);
}

// A corpse is scenery: it gets no health, is not made shootable and does not count as a kill.
void SpawnDeadGuard(int tilex, int tiley)
{
    SpawnActorAt(tilex, tiley, &s_grdcorpse);
    freshactor->objflags |= FL_NONMARK;
    freshactor->kind = inertobj;
}

void SpawnGunBoss(int tilex, int tiley)
{
    // The boss spawners differ only in the fall state they lengthen, its new time and the idle
    // state they start in.
    LengthenBossFall(s_gunbfall2, 105);
    SpawnBoss(en_gunboss, s_gunbidle, tilex, tiley);
}

void SpawnMeleeBoss(int tilex, int tiley)
{
    LengthenBossFall(s_melbfall2, 70);
    SpawnBoss(en_meleeboss, s_melbidle, tilex, tiley);
}

void SpawnRocketBoss(int tilex, int tiley)
{
    LengthenBossFall(s_rockbfall3, 70);
    SpawnBoss(en_rocketboss, s_rockbidle, tilex, tiley);
}

void SpawnVolleyBoss(int tilex, int tiley)
{
    LengthenBossFall(s_volbfall3, 105);
    SpawnBoss(en_volleyboss, s_volbidle, tilex, tiley);
}

void SpawnFinalBoss(int tilex, int tiley)
{
    LengthenBossFall(s_finbfall2, 105);
    SpawnBoss(en_finalboss, s_finbidle, tilex, tiley);
}

void SpawnSpectre(int tilex, int tiley)
{
    SpawnActorAt(tilex, tiley, &s_spectreidle1);
    objstruct* ob = freshactor;
    ob->kind = spectreobj;
    ob->health = HealthOf(en_spectre);
    ob->objflags |= FL_SHOOTABLE | FL_BONUS | FL_AMBUSH;
    CountKill();
}

// ---------------------------------------------------------------------------------------
// Behaviours

namespace {

int TileDistance(const objstruct* ob)
{
    const int dx = std::abs(playeractor->tilex - ob->tilex);
    const int dy = std::abs(playeractor->tiley - ob->tiley);
    // The larger of the two offsets, so a diagonal neighbour is at distance 1 and a player 3
    // across and 1 down is at distance 3.
    return dx > dy ? dx : dy;
}

// Null means the kind has no fire state here; the hunts then carry on walking.
statetype* FirstFireState(classtype kind)
{
    switch (kind) {
    case guardobj: return &s_grdfire1;
    case officerobj: return &s_ofcfire1;
    case ssobj: return &s_ssfire1;
    case mutantobj: return &s_mutfire1;
    case gunbossobj: return &s_gunbfire1;
    case meleebossobj: return &s_melbfire1;
    case rocketbossobj: return &s_rockbfire1;
    case volleybossobj: return &s_volbfire1;
    case finalbossobj: return &s_finbfire1;
    default: return nullptr;
    }
}

int WrapDegrees(int a)
{
    while (a < 0)
        a += ANGLES;
    while (a >= ANGLES)
        a -= ANGLES;
    return a;
}

}  // namespace

void T_Idle(objstruct* ob) { SightPlayer(ob); }

void T_Path(objstruct* ob)
{
    // A patrol that has just noticed the player does not also take a patrol step in this call.
    if (SightPlayer(ob))
        return;
    StepActor(ob, PickPathTurn, PickPathTurn, true);
}

void T_Hunt(objstruct* ob)
{
    if (progress.victoryflag)
        return;

    void (*choose)(objstruct*);
    if (CheckLine(ob)) {
        ob->aux3 = 0;
        const int dist = TileDistance(ob);
        // The chance grows with elapsed tics and shrinks with distance: 2 tics at 4 tiles gives 32
        // / 4 = 8, and the roll must be below that. Distance 0 would divide by zero, so it takes
        // 300 directly, as does a player close on both axes.
        int chance = dist ? frametics * 16 / dist : 300;
        if (dist == 1 && std::abs(ob->posx - playeractor->posx) < 0x14000 &&
            std::abs(ob->posy - playeractor->posy) < 0x14000)
            chance = 300;
        if (US_Random() < chance) {
            if (statetype* fire = FirstFireState(ob->kind)) {
                NewState(ob, fire);
                return;
            }
        }
        choose = SelectDodgeDir;
    } else {
        ob->aux3 = 1;
        choose = SelectChaseDir;
    }
    StepActor(ob, choose, choose, false);
}

void T_RangedHunt(objstruct* ob)
{
    const int dist = TileDistance(ob);
    void (*choose)(objstruct*);
    if (CheckLine(ob)) {
        ob->aux3 = 0;
        // Unlike T_Hunt, distance plays no part: 2 tics always give a chance of 16. A free actor
        // slot is required because these attacks launch a missile that needs one.
        if (US_Random() < frametics * 8 && freeactors) {
            if (statetype* fire = FirstFireState(ob->kind)) {
                NewState(ob, fire);
                return;
            }
        }
        choose = SelectDodgeDir;
    } else {
        ob->aux3 = 1;
        choose = SelectChaseDir;
    }
    // These bosses keep their distance once the player comes close.
    StepActor(ob, choose, dist <= 3 ? SelectRunDir : choose, false);
}

namespace {

// The walk of dogs and spectres: no door waiting; a dog leaps once the player is in reach.
void RunAfterPlayer(objstruct* ob, void (*choose)(objstruct*), bool leaps)
{
    // Without a heading there is no tile to walk to; if choose finds none either, the actor stays
    // put for this call.
    if (ob->heading == nodir) {
        choose(ob);
        if (ob->heading == nodir)
            return;
    }
    int32_t move = ob->movespeed * frametics;
    while (move) {
        // The distance this call can still cover is taken off first, so a player one tile plus
        // 1000 units away is in reach when 1000 units of movement remain. The leap starts from the
        // current spot.
        if (leaps && std::abs(playeractor->posx - ob->posx) - move <= TILEGLOBAL &&
            std::abs(playeractor->posy - ob->posy) - move <= TILEGLOBAL) {
            NewState(ob, &s_dogleap1);
            return;
        }
        if (move < ob->movedist) {
            MoveObj(ob, move);
            return;
        }
        // Reaching the tile puts the actor exactly on its centre, so small errors do not add up.
        // With 5000 units to move and 3000 left to the centre, 2000 carry over to the next
        // heading. choose must set a new movedist or leave nodir, otherwise move would stop
        // shrinking.
        ob->posx = (ob->tilex << TILESHIFT) + TILEGLOBAL / 2;
        ob->posy = (ob->tiley << TILESHIFT) + TILEGLOBAL / 2;
        move -= ob->movedist;
        choose(ob);
        if (ob->heading == nodir)
            return;
    }
}

}  // namespace

void T_DogHunt(objstruct* ob) { RunAfterPlayer(ob, SelectDodgeDir, true); }

void T_SpectreHunt(objstruct* ob) { RunAfterPlayer(ob, SelectChaseDir, false); }

void A_GunShot(objstruct* ob)
{
    // With the player in an unconnected area there is neither a shot nor its sound. Past this
    // point the sound plays even when the shot misses or the line is blocked.
    if (!AreaByPlayer(ob))
        return;

    if (CheckLine(ob)) {
        int dist = TileDistance(ob);
        if (ob->kind == ssobj || ob->kind == spare7obj)
            dist = dist * 2 / 3;  // the SS aim better
        const int base = thrustspeed >= RUNSPEED ? 160 : 256;
        // At 4 tiles with FL_VISABLE set, a running player is hit on a roll below 160 - 64 = 96, a
        // slower one below 192. Without the flag each tile costs half as much.
        const int chance = base - dist * ((ob->objflags & FL_VISABLE) ? 16 : 8);
        if (US_Random() < chance) {
            const int r = US_Random();
            // Uses the distance already shortened for the SS. A roll of 200 does 50 damage below 2
            // tiles, 25 below 4 and 12 beyond.
            const int damage = dist < 2 ? r >> 2 : dist < 4 ? r >> 3 : r >> 4;
            TakeDamage(damage, ob);
        }
    }
    GameSound(ob->kind == ssobj ? SSSHOTSND : ENEMYSHOTSND, true, ob->posx, ob->posy);
}

void A_MeleeBossShot(objstruct* ob)
{
    A_GunShot(ob);
    // These 10 points come on top of the shot and do not depend on its rolls.
    if (TileDistance(ob) <= 1)
        TakeDamage(10, ob);
}

void A_DogBite(objstruct* ob)
{
    GameSound(DOGBITESND, true, ob->posx, ob->posy);
    // The bite is heard in any case, but hurts only if the player is still near on both axes and
    // the roll is below 180.
    if (std::abs(playeractor->posx - ob->posx) <= 0x20000 &&
        std::abs(playeractor->posy - ob->posy) <= 0x20000 && US_Random() < 180)
        TakeDamage(US_Random() >> 4, ob);
}

void A_LaunchMissile(objstruct* ob)
{
    const double dx = static_cast<double>(playeractor->posx) - ob->posx;
    // Map y grows downwards while angles grow counterclockwise, so y is subtracted the other way
    // round. A player straight up the map gives 90 degrees.
    const double dy = static_cast<double>(ob->posy) - playeractor->posy;
    double radians = std::atan2(dy, dx);
    if (radians < 0)
        radians += 2 * M_PI;
    int angle = static_cast<int>(radians * 180 / M_PI);
    if (angle >= ANGLES)
        angle -= ANGLES;

    if (ob->kind == volleybossobj) {
        A_GunShot(ob);  // each rocket goes with a hitscan shot
        // The two fire states aim 4 degrees to either side of the player. An angle of 2 becomes -2
        // and is wrapped to 358, which keeps it a valid index for the tables in T_Missile.
        angle = WrapDegrees(ob->curstate == &s_volbfire2 ? angle - 4 : angle + 4);
    }

    statetype* state;
    classtype kind;
    int sound;
    switch (ob->kind) {
    case rocketbossobj: state = &s_rktfly; kind = rocketobj; sound = ROCKETLAUNCHSND; break;
    case volleybossobj: state = &s_vrktfly; kind = volleyrocketobj; sound = VOLLEYLAUNCHSND; break;
    case finalbossobj: state = &s_energy1; kind = sparkobj; sound = ENERGYBALLSND; break;
    // Other kinds leave before an actor is taken from the list.
    default: return;
    }

    GetNewActor();
    objstruct* m = freshactor;
    m->posx = ob->posx;
    m->posy = ob->posy;
    m->tilex = ob->tilex;
    m->tiley = ob->tiley;
    m->curstate = state;
    m->ticsleft = 1;
    m->heading = nodir;
    m->facing = static_cast<int16_t>(angle);
    m->movespeed = MISSILESPEED;
    m->objflags = FL_NEVERMARK;
    m->activity = ac_yes;
    m->kind = kind;
    GameSound(sound, true, m->posx, m->posy);
}

// Tests each tile touched by a square reaching MISSILESIZE to every side of the missile. A spot
// off the map counts as blocked, which also keeps the tileowner lookup in range.
bool MissileClear(objstruct* ob)
{
    const int xl = (ob->posx - MISSILESIZE) >> TILESHIFT;
    const int xh = (ob->posx + MISSILESIZE) >> TILESHIFT;
    const int yl = (ob->posy - MISSILESIZE) >> TILESHIFT;
    const int yh = (ob->posy + MISSILESIZE) >> TILESHIFT;
    for (int x = xl; x <= xh; x++) {
        for (int y = yl; y <= yh; y++) {
            if (!OnMap(x, y))
                return false;
            const uintptr_t cell = tileowner[x][y];
            if (cell && !OwnerIsActor(cell))
                return false;  // walls, doors, solid objects; actors let missiles through
        }
    }
    return true;
}

void T_Missile(objstruct* ob)
{
    const int32_t step = ob->movespeed * frametics;
    int32_t dx = FixedMul(step, cosByDegree[ob->facing]);
    int32_t dy = -FixedMul(step, sinByDegree[ob->facing]);
    if (dx > TILEGLOBAL)
        dx = TILEGLOBAL;
    if (dy > TILEGLOBAL)
        dy = TILEGLOBAL;
    ob->posx += dx;
    ob->posy += dy;

    // The missile has already moved, and walls are tested before the player, so one that has
    // struck something solid does no damage. Rockets turn into their blast states; other missiles
    // end by losing their state.
    if (!MissileClear(ob)) {
        if (ob->kind == rocketobj || ob->kind == volleyrocketobj) {
            GameSound(EXPLOSIONSND, true, ob->posx, ob->posy);
            NewState(ob, ob->kind == volleyrocketobj ? &s_vrktblast1 : &s_rktblast1);
        } else {
            ob->curstate = nullptr;
        }
        return;
    }

    if (std::abs(playeractor->posx - ob->posx) < MISSILEHITDIST &&
        std::abs(playeractor->posy - ob->posy) < MISSILEHITDIST) {
        // A roll of 80 does 10 + 30 = 40; the damage is never below 30 for a roll of 0 or more.
        TakeDamage(US_Random() / 8 + 30, ob);
        ob->curstate = nullptr;
        return;
    }

    // Only the coordinates follow the flight; the missile does not enter itself in tileowner.
    // Smoke puffs copy these tiles.
    ob->tilex = static_cast<uint16_t>(ob->posx >> TILESHIFT);
    ob->tiley = static_cast<uint16_t>(ob->posy >> TILESHIFT);
}

void A_SmokeTrail(objstruct* ob)
{
    GetNewActor();
    objstruct* puff = freshactor;
    puff->curstate = ob->kind == volleyrocketobj ? &s_vrktpuff1 : &s_rktpuff1;
    puff->ticsleft = 6;
    puff->posx = ob->posx;
    puff->posy = ob->posy;
    puff->tilex = ob->tilex;
    puff->tiley = ob->tiley;
    puff->kind = inertobj;
    puff->activity = ac_yes;
    puff->objflags = FL_NEVERMARK;
}

void A_ResetVolley(objstruct* ob) { ob->aux1 = 0; }

// Counts attacks in aux1 since A_ResetVolley. The third leads to the rest state; before that an
// odd roll returns to the hunt, and an even one changes nothing, leaving the state's own successor
// to follow.
void A_VolleyCheck(objstruct* ob)
{
    ob->aux1++;
    if (ob->aux1 == 3)
        NewState(ob, &s_finbrest1);
    else if (US_Random() & 1)
        NewState(ob, &s_finbhunt1);
}

void A_RestSound(objstruct*) { GameSound(FINALBOSSBREATHESSND, false, 0, 0); }

void A_FinalDeathSound(objstruct*) { GameSound(GIBSSND, false, 0, 0); }

void A_GameWon(objstruct*) { exitreason = EXIT_VICTORY; }

void A_SpectreRevive(objstruct* ob)
{
    // Stays down while the player is within a tile on both axes.
    if (std::abs(playeractor->posx - ob->posx) <= TILEGLOBAL &&
        std::abs(playeractor->posy - ob->posy) <= TILEGLOBAL)
        return;

    const int xl = (ob->posx - MINDIST) >> TILESHIFT;
    const int xh = (ob->posx + MINDIST) >> TILESHIFT;
    const int yl = (ob->posy - MINDIST) >> TILESHIFT;
    const int yh = (ob->posy + MINDIST) >> TILESHIFT;
    for (int x = xl; x <= xh; x++) {
        for (int y = yl; y <= yh; y++) {
            if (!OnMap(x, y))
                return;
            const uintptr_t cell = tileowner[x][y];
            if (!cell)
                continue;
            // Walls, doors and shootable actors block the revival; actors that cannot be shot, its
            // own body among them, do not.
            if (!OwnerIsActor(cell) || (OwnerActor(cell)->objflags & FL_SHOOTABLE))
                return;
        }
    }

    ob->objflags |= FL_SHOOTABLE | FL_AMBUSH;
    // Dropping attack mode lets it wait for the player afresh, and nodir makes RunAfterPlayer
    // choose a new heading when the hunt resumes.
    ob->objflags &= ~(FL_ATTACKMODE | FL_NONMARK);
    ob->heading = nodir;
    NewState(ob, &s_spectreidle1);
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// Defined below the table so that enemystates already has its contents when the start state is
// taken.
const PL_StartState startState(enemystates);
}  // namespace

void ResetEnemies()
{
    startState.Restore();
}
