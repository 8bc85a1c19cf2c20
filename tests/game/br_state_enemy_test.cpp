// Enemy movement and path finding, sight, damage and death, on small levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "br_agent.h"
#include "br_enemy.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_state.h"
#include "br_world.h"
#include "enemy_fixture.h"
#include "ks_ca.h"
#include "ks_us.h"
#include "support/process.h"

namespace {

constexpr uint16_t PLAYERCODE = 19;  // the player, facing north

// An east-west corridor y = 10: area 1 from x = 4 to 7, a door at x = 8, area 2 from 9 to 13.
TestMap DoorCorridor()
{
    TestMap map;
    // The first character lands at x = 4, so the '|' at index 4 becomes the door at x = 8.
    map.Draw(4, 10, {"1111|22222"});
    map.Object(12, 10, PLAYERCODE);
    return map;
}

// An open room of area 1 from (4, 4) to (16, 16).
TestMap OpenRoom(int playerx = 10, int playery = 10)
{
    TestMap map;
    // Thirteen rows of thirteen cells, drawn from (4, 4), reach as far as (16, 16).
    std::vector<std::string> rows(13, std::string(13, '1'));
    map.Draw(4, 4, rows);
    map.Object(playerx, playery, PLAYERCODE);
    return map;
}

// Skips sighting and the reaction delay: the actor is awake and already in attack mode. It must
// not be passed to SightPlayer afterwards, which is fatal for a hunter.
objstruct* Hunter(objstruct* ob)
{
    ob->activity = ac_yes;
    NoticePlayer(ob);
    return ob;
}

// Any kind at a tile, the way the level scan places it (dogs as patrols, facing east).
objstruct* SpawnKind(enemy_t which, int x, int y)
{
    switch (which) {
    case en_spectre: SpawnSpectre(x, y); break;
    case en_finalboss: SpawnFinalBoss(x, y); break;
    case en_gunboss: SpawnGunBoss(x, y); break;
    case en_meleeboss: SpawnMeleeBoss(x, y); break;
    case en_rocketboss: SpawnRocketBoss(x, y); break;
    case en_volleyboss: SpawnVolleyBoss(x, y); break;
    // A patrol claims the tile ahead when it is spawned. Starting one tile to the west and facing
    // east, the dog ends up owning (x, y) like the other kinds.
    case en_dog: SpawnPatrol(en_dog, x - 1, y, 0); break;  // claims (x, y)
    default: SpawnStand(which, x, y, 0); break;
    }
    // The spawn functions leave their actor in freshactor, so this has to be read before anything
    // else is spawned.
    return freshactor;
}

using EnemyMovement = EnemyTest;
using EnemySight = EnemyTest;
using EnemyDamage = EnemyTest;

// ---------------------------------------------------------------------------------------
// Doors

TEST_F(EnemyMovement, GuardOpensAClosedDoorWaitsAndThenEntersTheDoorway)
{
    TestMap map = DoorCorridor();
    map.Object(7, 10, 108);  // a guard facing east, next to the door
    Load(map);
    objstruct* guard = Hunter(Find(guardobj));
    // Kept to prove that the guard really stands still while it waits, and moves only afterwards.
    const int32_t startx = guard->posx;

    Frame();
    EXPECT_EQ(guard->tilex, 7);
    // A negative movedist means waiting for a door, not a distance. Door 0 has to be -1, since 0
    // could not be told from a finished step.
    EXPECT_EQ(guard->movedist, -1) << "waiting for door 0";
    EXPECT_EQ(doorobjlist[0].phase, static_cast<int32_t>(ds_opening));

    int frames = 1;
    // The frame limit turns a door that never opens into a failed assertion below instead of an
    // endless loop.
    while (doorobjlist[0].phase != ds_open && frames < 100) {
        EXPECT_EQ(guard->posx, startx) << "the guard stands still while the door opens";
        EXPECT_EQ(guard->movedist, -1);
        Frame();
        frames++;
    }
    ASSERT_EQ(doorobjlist[0].phase, static_cast<int32_t>(ds_open));
    Frames(2);
    // tilex changes as soon as the tile is claimed, while posx follows gradually; that is why the
    // position is only required to have grown.
    EXPECT_EQ(guard->tilex, 8) << "in the doorway once the door stands open";
    EXPECT_GT(guard->posx, startx);
}

TEST_F(EnemyMovement, OnlyKindsThatOpenDoorsClaimADoorTile)
{
    struct Case {
        enemy_t which;
        bool stand;
        bool opens;
    };
    const Case cases[] = {
        {en_guard, true, true},     {en_officer, true, true}, {en_ss, false, true},
        {en_mutant, false, true},   {en_dog, false, false},   {en_spectre, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        // Loaded anew for each case, so that a door set moving by the last kind is closed again.
        Load(DoorCorridor());
        if (c.which == en_spectre)
            SpawnSpectre(7, 10);
        else if (c.stand)
            SpawnStand(c.which, 7, 10, 0);
        else
            SpawnPatrol(c.which, 6, 10, 0);  // claims (7, 10)
        objstruct* ob = freshactor;
        // Set by hand so that TryWalk meets the door directly, with no direction search in
        // between.
        ob->heading = east;
        // A kind that opens doors gets true although its tile stays 7: the step is granted but has
        // to wait for the door.
        EXPECT_EQ(TryWalk(ob), c.opens);
        EXPECT_EQ(ob->tilex, 7);
        EXPECT_EQ(doorobjlist[0].phase, static_cast<int32_t>(c.opens ? ds_opening : ds_closed));
        if (c.opens) {
            EXPECT_EQ(ob->movedist, -1);
        }
    }
}

TEST_F(EnemyMovement, HuntingDogNeverOpensTheDoor)
{
    TestMap map = DoorCorridor();
    map.Object(6, 10, 138);  // a dog patrolling east
    Load(map);
    objstruct* dog = Hunter(Find(dogobj));
    for (int i = 0; i < 100; i++) {
        Frame();
        // Checked in every frame, because a door that opened and closed again would go unnoticed
        // at the end.
        ASSERT_EQ(doorobjlist[0].phase, static_cast<int32_t>(ds_closed));
        ASSERT_LT(dog->tilex, 8);
    }
}

// ---------------------------------------------------------------------------------------
// Direction choice

TEST_F(EnemyMovement, DiagonalStepNeedsBothCornersFree)
{
    // The step leads from (10, 10) to (11, 9), as y grows to the south. The corners are (11, 10)
    // and (10, 9); one wall at a time is placed on each of the three tiles.
    struct Case {
        const char* what;
        int blockx, blocky;  // a wall placed here (0, 0: none)
        bool corpse;         // a dead body there instead of a wall
        bool goes;
    };
    const Case cases[] = {
        {"all free", 0, 0, false, true},
        {"destination walled", 11, 9, false, false},
        {"east corner walled", 11, 10, false, false},
        {"north corner walled", 10, 9, false, false},
        {"a dead body on the corner", 11, 10, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(OpenRoom(14, 14));
        if (c.blockx && !c.corpse)
            tileowner[c.blockx][c.blocky] = 1;
        if (c.corpse) {
            // The body is spawned before the guard, since freshactor must be the guard when it is
            // read below.
            SpawnDeadGuard(c.blockx, c.blocky);
        }
        SpawnStand(en_guard, 10, 10, 0);
        objstruct* g = freshactor;
        g->heading = northeast;
        EXPECT_EQ(TryWalk(g), c.goes);
        // A granted step moves tilex and tiley to the target at once, before the actor itself has
        // moved.
        EXPECT_EQ(g->tilex, c.goes ? 11 : 10);
        EXPECT_EQ(g->tiley, c.goes ? 9 : 10);
    }
}

TEST_F(EnemyMovement, ChaseWithThePlayerDueEastAndEastBlockedNeverTriesSouth)
{
    // The guard at (10, 10) heads east; the player is two tiles east; (11, 10) is walled.
    struct Case {
        const char* what;
        dirtype old;
        std::vector<std::pair<int, int>> walls;
        bool randomhigh;
        dirtype result;
    };
    // East, north and north-west are closed. Of the directions the search goes through, only west
    // is left, and that is the way back.
    const std::vector<std::pair<int, int>> northside = {{11, 10}, {10, 9}, {9, 9}};
    // In the third case west comes first but is held back as the reverse of east, so the next one,
    // north-west to (9, 9), is taken. Its corners (10, 9) and (9, 10) are free. The last two cases
    // show that the order of search makes no difference once only the reverse is left.
    const Case cases[] = {
        {"the old heading comes before the search", north, {{11, 10}}, false, north},
        {"north first", east, {{11, 10}}, true, north},
        {"west first, but west is the way back", east, {{11, 10}}, false, northwest},
        {"north side walled: reverse, not south", east, northside, true, west},
        {"north side walled: reverse, not south", east, northside, false, west},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(OpenRoom(12, 10));
        for (auto [x, y] : c.walls)
            tileowner[x][y] = 1;
        SpawnStand(en_guard, 10, 10, 0);
        objstruct* g = freshactor;
        g->heading = c.old;
        // Sets the generator so that the next byte fits the condition. A byte above 128 starts the
        // search at north, any other at west.
        NextRandom([&](int r) { return (r > 128) == c.randomhigh; });
        SelectChaseDir(g);
        EXPECT_EQ(g->heading, c.result);
    }

    // With every way but south closed the guard gives up rather than turn south.
    Load(OpenRoom(12, 10));
    // Compared with the cases above, west is closed as well, which takes away the reverse as a
    // last resort.
    for (auto [x, y] : {std::pair{11, 10}, {10, 9}, {9, 9}, {9, 10}})
        tileowner[x][y] = 1;
    SpawnStand(en_guard, 10, 10, 0);
    freshactor->heading = east;
    SelectChaseDir(freshactor);
    EXPECT_EQ(freshactor->heading, nodir);
    // The tile is unchanged too: giving up must not claim anything.
    EXPECT_EQ(freshactor->tiley, 10);
}

TEST_F(EnemyMovement, FirstDodgeMayReverseLaterOnlyAsALastResort)
{
    // Heading east, the player to the south-west; south-west, south and east are walled,
    // west (the way back) and north are open.
    for (bool randomhigh : {false, true}) {
        // Both byte ranges are tried because the byte can swap the order of the preferred axes.
        // The result must not depend on it: south is walled, so west is the only preferred
        // direction left, open to a first dodge and barred to a later one.
        for (bool first : {true, false}) {
            SCOPED_TRACE(std::string(first ? "first" : "later") + (randomhigh ? " high" : " low"));
            Load(OpenRoom(8, 11));
            for (auto [x, y] : {std::pair{9, 11}, {10, 11}, {11, 10}})
                tileowner[x][y] = 1;
            SpawnStand(en_guard, 10, 10, 0);
            objstruct* g = freshactor;
            g->heading = east;
            // This flag lifts the ban on turning back, for one choice only.
            if (first)
                g->objflags |= FL_FIRSTATTACK;
            NextRandom([&](int r) { return (r >= 128) == randomhigh; });
            SelectDodgeDir(g);
            EXPECT_EQ(g->heading, first ? west : north);
            // Must be clear after either kind of dodge; left set, it would let every later dodge
            // reverse as well.
            EXPECT_FALSE(g->objflags & FL_FIRSTATTACK);
        }
    }

    // Boxed in but for the way back: the later dodge reverses too.
    Load(OpenRoom(8, 11));
    // Seven of the eight neighbours are walled; only (9, 10), straight behind the guard, stays
    // open.
    for (auto [x, y] : {std::pair{9, 11}, {10, 11}, {11, 10}, {10, 9}, {11, 11}, {11, 9}, {9, 9}})
        tileowner[x][y] = 1;
    SpawnStand(en_guard, 10, 10, 0);
    freshactor->heading = east;
    SelectDodgeDir(freshactor);
    EXPECT_EQ(freshactor->heading, west);
}

TEST_F(EnemyMovement, RunDirectionLeadsAwayFromThePlayer)
{
    Load(OpenRoom(8, 10));
    SpawnStand(en_guard, 10, 10, 0);
    objstruct* g = freshactor;
    // The player is two tiles to the west in the same row, so the direction away is east, and the
    // step to x = 11 is claimed at once.
    SelectRunDir(g);
    EXPECT_EQ(g->heading, east);
    EXPECT_EQ(g->tilex, 11);
}

TEST_F(EnemyMovement, PatrolFollowsTheArrows)
{
    TestMap map = OpenRoom(15, 15);
    map.Object(6, 6, 112);                 // guard patrolling east from (6, 6)
    // The arrow's direction is added to the base code, so the enum value decides which way a
    // patrol turns on this tile.
    map.Object(9, 6, ICONARROWS + south);  // turn south at (9, 6)
    map.Object(9, 9, ICONARROWS + west);
    Load(map);
    areabyplayer[1] = false;  // out of the player's reach: it only patrols
    objstruct* g = Find(guardobj);
    EXPECT_EQ(g->tilex, 7) << "a patrol claims the tile ahead";
    // The guard still stands in the middle of tile 6 with a whole tile to go, though it owns tile
    // 7 already. Code that needs the real place has to use posx and posy.
    EXPECT_EQ(g->posx, Centre(6));
    EXPECT_EQ(g->movedist, TILEGLOBAL);
    EXPECT_EQ(g->activity, ac_yes);

    std::vector<std::pair<int, int>> visited;
    for (int i = 0; i < 400 && visited.size() < 8; i++) {
        Frame();
        // An actor spends many frames on one tile, so a tile is noted only when it differs from
        // the last one.
        if (visited.empty() || visited.back() != std::pair<int, int>{g->tilex, g->tiley})
            visited.push_back({g->tilex, g->tiley});
    }
    // The arrow tiles themselves are entered before the turn: (9, 6) is followed by (9, 7), and
    // (9, 9) by (8, 9).
    const std::vector<std::pair<int, int>> expected = {{7, 6}, {8, 6}, {9, 6}, {9, 7},
                                                       {9, 8}, {9, 9}, {8, 9}, {7, 9}};
    EXPECT_EQ(visited, expected);
}

// ---------------------------------------------------------------------------------------
// Keeping off the player

TEST_F(EnemyMovement, HunterWithSightStopsOneTileShortOfThePlayer)
{
    Load(OpenRoom(10, 10));
    // The officer attacks for up to 300 frames, and the player has to outlast them for the
    // distance to mean anything.
    immortality = 1;
    SpawnStand(en_officer, 14, 13, 0);
    objstruct* o = Hunter(freshactor);
    // Larger than any distance on the map, so the first frame always replaces it.
    int closest = 1 << 30;
    for (int i = 0; i < 300; i++) {
        Frame();
        const int dx = std::abs(o->posx - playeractor->posx);
        const int dy = std::abs(o->posy - playeractor->posy);
        // The larger of the two distances counts: being under a tile away on one axis is allowed
        // as long as the other is a full tile or more.
        ASSERT_GE(std::max(dx, dy), TILEGLOBAL) << "never closer than a tile on both axes";
        closest = std::min(closest, std::max(dx, dy));
    }
    // Without this an officer that never moved from (14, 13) would pass as well.
    EXPECT_LT(closest, 2 * TILEGLOBAL) << "it did come up to the player";
}

TEST_F(EnemyMovement, SpectreHurtsByTouchAndStepsBack)
{
    Load(OpenRoom(10, 10));
    SpawnSpectre(11, 10);
    objstruct* s = freshactor;
    // The spectre stands exactly one tile east of the player, so any step west brings it too
    // close.
    s->heading = west;
    s->movedist = TILEGLOBAL;
    const int32_t x = s->posx;
    const int before = progress.hitpoints;
    frametics = 3;
    // The step is taken back, position and remaining distance alike, and the touch costs 6 hit
    // points for the 3 tics of the frame.
    MoveObj(s, 0x100);
    EXPECT_EQ(s->posx, x);
    EXPECT_EQ(s->movedist, TILEGLOBAL);
    EXPECT_EQ(progress.hitpoints, before - 6);

    s->aux3 = 1;  // out of sight: it may walk onto the player
    MoveObj(s, 0x100);
    EXPECT_EQ(s->posx, x - 0x100);
    // Still the loss from the first touch: this second move adds no damage.
    EXPECT_EQ(progress.hitpoints, before - 6);
}

TEST_F(EnemyMovement, CorruptHeadingsAndPatrolTilesAreFatal)
{
    Load(OpenRoom());
    SpawnStand(en_guard, 12, 12, 0);
    objstruct* g = freshactor;
    // Each fatal call gets a child of its own. What it does to the guard stays in that child, so
    // the next one starts from the undamaged record.
    ProcessResult walk = RunInChild([g] {
        g->heading = static_cast<dirtype>(9);
        TryWalk(g);
    });
    EXPECT_EQ(walk.exitStatus, 1);
    EXPECT_EQ(walk.output, "Walk: Bad dir\n");
    ProcessResult move = RunInChild([g] {
        g->heading = static_cast<dirtype>(12);
        MoveObj(g, 10);
    });
    EXPECT_EQ(move.exitStatus, 1);
    EXPECT_EQ(move.output, "MoveObj: bad dir!\n");
    ProcessResult path = RunInChild([g] {
        g->curstate = &s_grdwalk1;
        g->heading = east;
        g->tilex = 70;  // off the map, as only a corrupted record could be
        // With no distance left the guard counts as having arrived, which brings T_Path to its
        // check of the tile.
        g->movedist = 0;
        T_Path(g);
    });
    EXPECT_EQ(path.exitStatus, 1);
    EXPECT_EQ(path.output, "T_Path hit a wall at 70,12, dir 0\n");
}

// ---------------------------------------------------------------------------------------
// Sight

TEST_F(EnemySight, FieldOfViewNearSightAndNoise)
{
    // Near sight needs both axes to be close. A player at (9, 11) is one tile off on each and is
    // noticed from behind; one at (7, 10) is level in y but three tiles off in x and is not.
    struct Case {
        const char* what;
        int px, py;  // the player's tile; the guard stands at (10, 10) facing east
        bool noise;
        bool notices;
    };
    const Case cases[] = {
        {"in front", 14, 10, false, true},
        {"behind", 6, 10, false, false},
        {"behind but close on both axes", 9, 11, false, true},
        {"behind, close on one axis only", 7, 10, false, false},
        {"behind, with a shot fired", 6, 10, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMap map = OpenRoom(c.px, c.py);
        map.Object(10, 10, 108);
        Load(map);
        objstruct* g = Find(guardobj);
        bool hunting = false;
        // Noticing is followed by a reaction delay, so one frame would not be enough; 30 give it
        // time to run out.
        for (int i = 0; i < 30 && !hunting; i++) {
            Frame(c.noise);
            hunting = (g->objflags & FL_ATTACKMODE) != 0;
        }
        EXPECT_EQ(hunting, c.notices);
        // The state is checked along with the flag: an unaware guard must still be in its idle
        // state.
        EXPECT_EQ(g->curstate == &s_grdidle, !c.notices);
    }
}

TEST_F(EnemySight, AmbusherIgnoresNoiseButNotSight)
{
    TestMap map = OpenRoom(6, 10);
    // This code on the guard's own tile is what gives it FL_AMBUSH when the level is loaded.
    map.Wall(10, 10, AMBUSHTILE);
    map.Object(10, 10, 108);  // facing east, the player behind it
    Load(map);
    objstruct* g = Find(guardobj);
    ASSERT_TRUE(g->objflags & FL_AMBUSH);
    for (int i = 0; i < 30; i++)
        Frame(true);
    EXPECT_EQ(g->curstate, &s_grdidle);
    // A zero here shows that no reaction delay has been started, so the noise was not merely
    // answered late.
    EXPECT_EQ(g->aux2, 0);

    // The same guard now has the player in front of it, which proves that it was ignoring the
    // noise and not everything.
    PutPlayer(14, 10);
    for (int i = 0; i < 30 && !(g->objflags & FL_ATTACKMODE); i++)
        Frame();
    EXPECT_TRUE(g->objflags & FL_ATTACKMODE);
    // Noticing the player ends the ambush, so from here on it behaves like any other hunter.
    EXPECT_FALSE(g->objflags & FL_AMBUSH);
}

TEST_F(EnemySight, ReactionDelayDependsOnTheKind)
{
    struct Case {
        enemy_t which;
        int delay;  // with the random byte 200
    };
    // With integer division the byte 200 gives 51 for the guard, 34 for the SS and the mutant, and
    // 26 for the dog. The officer's delay of 2 does not depend on the byte.
    const Case cases[] = {{en_guard, 1 + 200 / 4}, {en_officer, 2}, {en_ss, 1 + 200 / 6},
                          {en_mutant, 1 + 200 / 6}, {en_dog, 1 + 200 / 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        Load(OpenRoom(14, 10));
        SpawnStand(c.which, 10, 10, 0);
        objstruct* ob = freshactor;
        NextRandom([](int r) { return r == 200; });
        frametics = 1;
        // The first call only starts the delay and returns false, even with the player in plain
        // view.
        EXPECT_FALSE(SightPlayer(ob));
        EXPECT_EQ(ob->aux2, c.delay);
        // Each call takes one tic off. For the guard that makes 50 more false results after the
        // first call, and the next call returns true.
        for (int t = 1; t < c.delay; t++)
            EXPECT_FALSE(SightPlayer(ob));
        EXPECT_TRUE(SightPlayer(ob));
        EXPECT_TRUE(ob->objflags & FL_ATTACKMODE);
    }
}

TEST_F(EnemySight, SightPlayerWhileHuntingIsFatal)
{
    Load(OpenRoom());
    SpawnStand(en_guard, 12, 12, 0);
    objstruct* g = Hunter(freshactor);
    // The function may only be called for actors that have not noticed the player yet; calling it
    // for a hunter ends the program.
    ProcessResult r = RunInChild([g] { SightPlayer(g); });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "An actor in ATTACKMODE called SightPlayer!\n");
}

TEST_F(EnemySight, PartlyOpenDoorHidesWhatLiesBeyondItsOpening)
{
    // The line runs along y = 10.5 tiles, so it meets the door at 10 * 256 + 128.
    struct Case {
        uint16_t position;
        bool clear;
    };
    // The crossing lies at 10 * 256 + 128 = 2688. A door at 2687 still covers it, while one at
    // 2688 has just cleared it.
    const Case cases[] = {{0, false}, {2687, false}, {2688, true}, {65535, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Load(DoorCorridor());
        SpawnStand(en_guard, 5, 10, 0);
        doorposition[0] = c.position;
        EXPECT_EQ(CheckLine(freshactor), c.clear);
    }

    // Off the centre line the crossing point moves with the line.
    Load(DoorCorridor());
    SpawnStand(en_guard, 5, 10, 0);
    // The door is about three of the seven tiles along the line. In units of 1/256 the line climbs
    // from 32 to 128, so there it has risen by about 96 * 3 / 7 = 41, to about 73. The test
    // expects 71, just under that.
    freshactor->posy = (10 << 16) + 0x2000;  // 10 + 1/8 at the guard, 10 + 1/2 at the player
    doorposition[0] = (10 << 8) + 71;
    EXPECT_TRUE(CheckLine(freshactor)) << "crosses the door at 10 * 256 + 71";
    doorposition[0] = (10 << 8) + 70;
    EXPECT_FALSE(CheckLine(freshactor));
}

TEST_F(EnemySight, WallsBlockTheLineOnEitherAxis)
{
    Load(OpenRoom(10, 10));
    SpawnStand(en_guard, 13, 12, 0);
    objstruct* g = freshactor;
    EXPECT_TRUE(CheckLine(g));
    // Sight reads tilegrid, unlike the walking tests, which block tiles in tileowner. The line
    // drops two tiles over three, so it passes through (12, 11) and (11, 11) but not through (11,
    // 12).
    tilegrid[12][11] = 1;  // on the way from (13.5, 12.5) to (10.5, 10.5)
    EXPECT_FALSE(CheckLine(g));
    // Each wall is taken away before the next one is placed, so that every check tests a single
    // tile.
    tilegrid[12][11] = 0;
    tilegrid[11][11] = 1;
    EXPECT_FALSE(CheckLine(g));
    tilegrid[11][11] = 0;
    tilegrid[11][12] = 1;  // beside the line
    EXPECT_TRUE(CheckLine(g));
}

// ---------------------------------------------------------------------------------------
// Damage and death

TEST_F(EnemyDamage, SurpriseDoublesDamageAndPainDependsOnOddHealth)
{
    struct Case {
        enemy_t which;
        bool hunting;
        int damage;
        int health;  // left afterwards
        statetype* state;
    };
    // A surprised guard hit for 10 loses 20 of its 25 points and has 5 left; a hunting one loses
    // 10 and has 15. An odd remainder gives the first pain state, an even one such as 20 the one
    // ending in 1.
    const Case cases[] = {
        {en_guard, false, 10, 5, &s_grdpain},    {en_guard, false, 6, 13, &s_grdpain},
        {en_guard, true, 10, 15, &s_grdpain},    {en_guard, true, 5, 20, &s_grdpain1},
        {en_officer, false, 5, 40, &s_ofcpain1}, {en_officer, true, 7, 43, &s_ofcpain},
        {en_ss, false, 1, 98, &s_sspain1},       {en_mutant, true, 4, 51, &s_mutpain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.which) + (c.hunting ? " hunting" : " surprised"));
        Load(OpenRoom(14, 10));
        SpawnStand(c.which, 6, 10, 0);  // facing east, no reaction pending
        objstruct* ob = freshactor;
        if (c.hunting)
            NoticePlayer(ob);
        // Read after NoticePlayer, which already raises the speed. A hunter must keep this value
        // when hit, while a surprised actor gets its increase from DamageActor.
        const int32_t speed = ob->movespeed;
        // Cleared so that the check below can only be met by the hit itself.
        noisemade = false;
        DamageActor(ob, c.damage);
        EXPECT_TRUE(noisemade);
        EXPECT_EQ(ob->health, c.health);
        EXPECT_EQ(ob->curstate, c.state);
        EXPECT_TRUE(ob->objflags & FL_ATTACKMODE) << "noticed at once";
        EXPECT_EQ(ob->aux2, 0) << "no reaction delay";
        if (!c.hunting) {
            EXPECT_GT(ob->movespeed, speed);
        } else {
            EXPECT_EQ(ob->movespeed, speed);
        }
    }
}

TEST_F(EnemyDamage, KillGivesPointsDyingStateDropAndCount)
{
    struct Case {
        enemy_t which;
        int points;
        statetype* dying;
        int drop;  // -1 none
    };
    const Case cases[] = {
        {en_guard, 100, &s_grdfall1, bo_clip2},   {en_officer, 400, &s_ofcfall1, bo_clip2},
        {en_mutant, 700, &s_mutfall1, bo_clip2},  {en_ss, 500, &s_ssfall1, bo_machinegun},
        {en_dog, 200, &s_dogfall1, -1},           {en_spectre, 200, &s_spectrefall1, -1},
        {en_finalboss, 5000, &s_finbfall1, -1},   {en_gunboss, 5000, &s_gunbfall1, bo_key1},
        {en_meleeboss, 5000, &s_melbfall1, bo_key1},
        {en_rocketboss, 5000, &s_rockbfall2, bo_key1},
        {en_volleyboss, 5000, &s_volbfall2, bo_key1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        Load(OpenRoom(14, 14));
        objstruct* ob = SpawnKind(c.which, 8, 8);
        // Centre(7) + 0x4000 is three quarters into tile 7, while the actor already owns tile 8.
        // Death has to go by the position, set tilex back to 7 and clear the marks of both tiles.
        ob->posx = Centre(7) + 0x4000;  // still on its way: the body falls where it is
        ob->posy = Centre(8);
        // laststatobj points one past the last object in use. A drop therefore lands exactly here
        // and moves the pointer on by one, which gives the test both the item and the proof that
        // there was only one.
        statobj_t* const statsbefore = laststatobj;
        KillActor(ob);
        EXPECT_EQ(progress.points, c.points);
        EXPECT_EQ(progress.killsmade, 1);
        EXPECT_EQ(ob->curstate, c.dying);
        EXPECT_EQ(ob->tilex, 7);
        EXPECT_FALSE(ob->objflags & FL_SHOOTABLE);
        // The body may still mark its tile, but only when no live actor owns it.
        EXPECT_TRUE(ob->objflags & FL_NONMARK);
        EXPECT_EQ(tileowner[7][8], 0u);
        EXPECT_EQ(tileowner[8][8], 0u) << "the claim ahead goes too";
        if (c.drop < 0) {
            // Kinds without a drop must not use up an object slot.
            EXPECT_EQ(laststatobj, statsbefore);
        } else {
            ASSERT_EQ(laststatobj, statsbefore + 1);
            EXPECT_EQ(statsbefore->itemnumber, c.drop);
            EXPECT_EQ(statsbefore->tilex, 7);
        }
    }

    // An SS drops a clip once the player has the machine gun.
    Load(OpenRoom(14, 14));
    progress.bestgun = 2;
    SpawnStand(en_ss, 8, 8, 0);
    statobj_t* const before = laststatobj;
    KillActor(freshactor);
    EXPECT_EQ(before->itemnumber, bo_clip2);
}

TEST_F(EnemyDamage, DeathScreamsByKindAndTheRareScreamOnTheLastMaps)
{
    struct Case {
        enemy_t which;
        int sound;
        bool positional;
    };
    const Case cases[] = {{en_officer, 67, true},    {en_ss, 56, true},        {en_dog, 10, true},
                          {en_mutant, 52, true},     {en_spectre, 62, false},  {en_finalboss, 77, false},
                          {en_gunboss, 71, false},   {en_meleeboss, 74, false}, {en_rocketboss, 73, false},
                          {en_volleyboss, 76, false}};
    // Loaded once for all kinds: the scream depends on the kind and the map number, so it does not
    // matter that the actors pile up on one tile.
    Load(OpenRoom(14, 14));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        objstruct* ob = SpawnKind(c.which, 8, 8);
        // Emptied after the spawn and before the call, so that the count of one covers the scream
        // alone.
        enemysounds.clear();
        A_DeathScream(ob);
        ASSERT_EQ(enemysounds.size(), 1u);
        EXPECT_EQ(enemysounds[0].sound, c.sound);
        EXPECT_EQ(enemysounds[0].positional, c.positional);
    }

    // A guard picks one of eight screams by the next random byte.
    SpawnStand(en_guard, 9, 9, 0);
    objstruct* g = freshactor;
    const int screams[8] = {29, 22, 25, 50, 53, 54, 55, 63};
    // Any byte with remainder 5 will do, and the scream must then be entry 5 of the table, sound
    // 54.
    NextRandom([](int r) { return r % 8 == 5; });
    enemysounds.clear();
    A_DeathScream(g);
    EXPECT_EQ(enemysounds.at(0).sound, screams[5]);

    // On maps 18 and 19 a zero byte gives soldiers the rare scream; elsewhere no byte is
    // taken for it.
    mapon = 18;
    NextRandom([](int r) { return r == 0; });
    enemysounds.clear();
    A_DeathScream(g);
    EXPECT_EQ(enemysounds.at(0).sound, 57);
    mapon = 3;
    // Back to a known start of the sequence. The byte 8 has remainder 0 and picks entry 0; had a
    // byte been used up for the rare scream, the choice would rest on the one after it.
    randomIndex = 0;
    enemysounds.clear();
    A_DeathScream(g);
    EXPECT_EQ(enemysounds.at(0).sound, screams[0]) << "the first byte, 8, picks the scream";
}

TEST_F(EnemyDamage, SpectreCountsEveryKillButScoresOnlyTheFirst)
{
    Load(OpenRoom(14, 14));
    SpawnSpectre(6, 6);
    objstruct* s = freshactor;
    // Awake, so that the frames below run its states wherever the player is.
    s->activity = ac_yes;
    DamageActor(s, 100);
    EXPECT_EQ(progress.points, 200);
    EXPECT_EQ(progress.killsmade, 1);

    // The fallen spectre goes through its states by itself until it rises; the limit keeps a stuck
    // one from hanging the test.
    for (int i = 0; i < 200 && s->curstate != &s_spectreidle2; i++)
        Frame();
    ASSERT_EQ(s->curstate, &s_spectreidle2) << "risen";
    EXPECT_TRUE(s->objflags & FL_SHOOTABLE);
    // A single point is enough to bring the risen spectre down again. The kill is counted a second
    // time, but the points stay at 200.
    DamageActor(s, 1);
    EXPECT_EQ(s->curstate, &s_spectrefall1);
    EXPECT_EQ(progress.points, 200);
    EXPECT_EQ(progress.killsmade, 2);
}

}  // namespace
