// Enemy kinds, spawning and state tables, and the behaviours that drive them, on small levels;
// and the first Halvard level played from a scripted input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "br_agent.h"
#include "br_draw.h"
#include "br_enemy.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_state.h"
#include "br_world.h"
#include "enemy_fixture.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "support/process.h"
#include "play_layers.h"

namespace {

constexpr uint16_t PLAYERCODE = 19;

// Draws 13 by 13 floor tiles of area 1 from (4, 4), so the floor runs from 4 to 16 both ways and
// the east wall begins at tile 17. The missile tests rely on that edge, and the gunshot test on
// the area number. The default start (10, 10) is the centre.
TestMap OpenRoom(int playerx = 10, int playery = 10)
{
    TestMap map;
    map.Draw(4, 4, std::vector<std::string>(13, std::string(13, '1')));
    map.Object(playerx, playery, PLAYERCODE);
    return map;
}

// The byte `ahead` draws after the next one, without moving the table.
int PeekRandom(int ahead)
{
    // The index is put back after ahead + 1 draws, so the code under test gets the very bytes seen
    // here: 0 gives its next byte, 1 the one after. Tests call this before the action, since the
    // action itself uses up bytes.
    const int32_t saved = randomIndex;
    int r = 0;
    for (int i = 0; i <= ahead; i++)
        r = US_Random();
    randomIndex = saved;
    return r;
}

// Relies on the fire states of a kind lying side by side in the state array: first counts as
// inside, first + count does not.
bool InFireStates(const objstruct* ob, statetype* first, int count)
{
    return ob->curstate >= first && ob->curstate < first + count;
}

using EnemyKinds = EnemyTest;
using EnemyBehaviour = EnemyTest;

// ---------------------------------------------------------------------------------------
// State tables

TEST(EnemyStates, SavedDistancesComeFromThePlaceInTheArray)
{
    // Distances count from s_grdidle in steps of 24 for each state. The 16 places in front of it
    // come out negative, so entry 0 is -384, and entry 261 is (261 - 16) * 24 = 5880.
    EXPECT_EQ(&s_rktfly, &enemystates[0]);
    EXPECT_EQ(&s_grdidle, &enemystates[16]);
    EXPECT_EQ(&s_spectrerise, &enemystates[261]);
    EXPECT_EQ(SavedStateDistance(&s_grdidle), 0);
    EXPECT_EQ(SavedStateDistance(&s_rktfly), -16 * 24);
    EXPECT_EQ(SavedStateDistance(&s_grdwalk1), 24);
    EXPECT_EQ(SavedStateDistance(&s_spectrerise), 245 * 24);
    for (int i = 0; i < NUMENEMYSTATES; i++)
        ASSERT_EQ(StateFromSavedDistance(SavedStateDistance(&enemystates[i])), &enemystates[i]);
    // -17 * 24 is one place before entry 0 and 246 * 24 one past entry 261. 25 and -1 fall between
    // two states, and the extremes try the arithmetic at its ends. Each must give null, not a
    // pointer outside the array.
    for (int32_t bad : {-17 * 24, 246 * 24, 25, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(StateFromSavedDistance(bad), nullptr) << bad;

    // Player states have their own scale, counted from playerReadyState. There are two of them, so
    // 48, the third place, is refused.
    EXPECT_EQ(SavedPlayerStateDistance(&playerReadyState), 0);
    EXPECT_EQ(SavedPlayerStateDistance(&playerFireState), 24);
    EXPECT_EQ(PlayerStateFromSavedDistance(24), &playerFireState);
    EXPECT_EQ(PlayerStateFromSavedDistance(0), &playerReadyState);
    EXPECT_EQ(PlayerStateFromSavedDistance(48), nullptr);
}

TEST(EnemyStates, OnlyProjectileEffectsEndAndEveryStateLinksIntoTheArray)
{
    // The states whose next is null. A new state that ends its actor has to be added here, or the
    // loop below fails on it.
    const std::set<const statetype*> ending = {&s_rktpuff4, &s_rktblast3, &s_vrktpuff4,
                                               &s_vrktblast3};
    for (int i = 0; i < NUMENEMYSTATES; i++) {
        const statetype* s = &enemystates[i];
        SCOPED_TRACE(i);
        if (ending.count(s)) {
            EXPECT_EQ(s->next, nullptr);
        } else {
            // The null check stops the test before the range checks. A link that left the array
            // would lead to a state with no place, and so no distance a saved game could hold.
            ASSERT_NE(s->next, nullptr);
            EXPECT_GE(s->next, &enemystates[0]);
            EXPECT_LT(s->next, &enemystates[NUMENEMYSTATES]);
        }
    }
    // Corpses stay for ever.
    for (statetype* corpse : {&s_grdcorpse, &s_dogcorpse, &s_ofccorpse, &s_mutcorpse, &s_sscorpse,
                              &s_gunbcorpse, &s_melbcorpse, &s_rockbcorpse, &s_volbcorpse})
        EXPECT_EQ(corpse->next, corpse);
}

// ---------------------------------------------------------------------------------------
// Spawning

TEST_F(EnemyKinds, MapCodesPlaceTheirKindsWithHealthBySkill)
{
    // One row is one map object placed at one skill, with the actor expected from it. counted says
    // whether it adds to the level's kill total.
    struct Case {
        uint16_t code;
        int skill;
        classtype kind;  // nothing: no actor
        statetype* state;
        int health;
        dirtype heading;
        bool counted;
    };
    // The code carries the heading: 108 is a guard facing east, 111 one facing south. It can also
    // carry a least skill: 144 gives a guard at skill 2 but nothing at skill 1. Health rises with
    // skill for some kinds, such as 45 to 65 for the mutant, and stays at 25 for the guard.
    const Case cases[] = {
        {108, 0, guardobj, &s_grdidle, 25, east, true},
        {111, 1, guardobj, &s_grdidle, 25, south, true},
        {117, 2, officerobj, &s_ofcidle, 50, north, true},
        {128, 3, ssobj, &s_ssidle, 100, west, true},
        {216, 0, mutantobj, &s_mutidle, 45, east, true},
        {216, 3, mutantobj, &s_mutidle, 65, east, true},
        {144, 2, guardobj, &s_grdidle, 25, east, true},
        {144, 1, nothing, nullptr, 0, nodir, false},
        {180, 3, guardobj, &s_grdidle, 25, east, true},
        {125, 0, gunbossobj, &s_gunbidle, 850, nodir, true},
        {125, 3, gunbossobj, &s_gunbidle, 1200, nodir, true},
        {142, 1, meleebossobj, &s_melbidle, 1150, nodir, true},
        {143, 2, rocketbossobj, &s_rockbidle, 1150, nodir, true},
        {161, 3, volleybossobj, &s_volbidle, 1600, nodir, true},
        {107, 0, finalbossobj, &s_finbidle, 1450, nodir, true},
        {106, 2, spectreobj, &s_spectreidle1, 15, nodir, true},
        {124, 2, inertobj, &s_grdcorpse, 0, nodir, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " at skill " + std::to_string(c.skill));
        // The player stands at (14, 14), well clear of the tile under test.
        TestMap map = OpenRoom(14, 14);
        map.Object(8, 8, c.code);
        LoadTestMap(map, c.skill);
        // The player heads the actor list, so the next entry is the one spawned object, or null
        // when the skill leaves it out.
        objstruct* ob = playeractor->nextactor;
        EXPECT_EQ(progress.killsum, c.counted ? 1 : 0);
        if (c.kind == nothing) {
            EXPECT_EQ(ob, nullptr);
            continue;
        }
        ASSERT_NE(ob, nullptr);
        EXPECT_EQ(ob->kind, c.kind);
        EXPECT_EQ(ob->curstate, c.state);
        EXPECT_EQ(ob->health, c.health);
        EXPECT_EQ(ob->heading, c.heading);
        EXPECT_EQ(ob->activity, ac_no);
        EXPECT_EQ(tileowner[8][8], ActorOwner(ob));
        // A range test on the enum: it holds while the spectre and the bosses stay together from
        // spectreobj to volleybossobj. New kinds must not be put between them unless they also
        // start in ambush.
        const bool boss = c.kind >= spectreobj && c.kind <= volleybossobj;
        EXPECT_EQ((ob->objflags & FL_AMBUSH) != 0, boss);
        EXPECT_EQ((ob->objflags & FL_SHOOTABLE) != 0, c.kind != inertobj);
        EXPECT_EQ((ob->objflags & FL_BONUS) != 0, c.kind == spectreobj);
    }

    // A saved game being restored spawns without counting again.
    TestMap map = OpenRoom(14, 14);
    // Progress is zeroed first, so a kill total still at 0 after BuildLevel shows that the spawn
    // added nothing. The flag is global and must be cleared again, or later levels would go
    // uncounted too.
    map.Object(8, 8, 108);
    progress = progressstruct{};
    resumingsave = true;
    InstallTestMap(map);
    BuildLevel();
    resumingsave = false;
    EXPECT_EQ(progress.killsum, 0);
    EXPECT_NE(playeractor->nextactor, nullptr);
}

// A patroller is drawn at the centre of its start tile while its tile numbers and its ownership
// are already one tile on, with a whole tile left in movedist. Guard 112 at (8, 8) faces east, so
// it owns (9, 8) and has let go of (8, 8).
TEST_F(EnemyKinds, PatrolsClaimTheTileAheadAndRunOutOfSight)
{
    struct Case {
        uint16_t code;
        classtype kind;
        int32_t speed;
        int aheadx, aheady;
    };
    // Tile y grows southwards: officer 121 faces north and claims (8, 7), dog 141 faces south and
    // claims (8, 9).
    const Case cases[] = {{112, guardobj, 512, 9, 8},  {121, officerobj, 512, 8, 7},
                          {132, ssobj, 512, 7, 8},     {141, dogobj, 1500, 8, 9},
                          {220, mutantobj, 512, 9, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TestMap map = OpenRoom(14, 14);
        map.Object(8, 8, c.code);
        Load(map);
        objstruct* ob = Find(c.kind);
        ASSERT_NE(ob, nullptr);
        EXPECT_EQ(ob->activity, ac_yes);
        EXPECT_EQ(ob->movespeed, c.speed);
        EXPECT_EQ(ob->movedist, TILEGLOBAL);
        EXPECT_EQ(ob->posx, Centre(8));
        EXPECT_EQ(ob->posy, Centre(8));
        EXPECT_EQ(ob->tilex, c.aheadx);
        EXPECT_EQ(ob->tiley, c.aheady);
        EXPECT_EQ(tileowner[8][8], 0u);
        EXPECT_EQ(tileowner[c.aheadx][c.aheady], ActorOwner(ob));
    }
}

TEST_F(EnemyKinds, AnAmbushTileTakesTheAreaOfItsLastFloorNeighbour)
{
    // Around the ambush tile (10, 10): east area 3, north 4, south 5, west 6.
    TestMap map;
    map.Draw(9, 9, {"#4#", "6*3", "#5#"});
    // A separate floor tile for the player, apart from the cross around the ambush tile so that it
    // does not alter the neighbours.
    map.Draw(4, 14, {"1"});
    map.Object(4, 14, PLAYERCODE);
    map.Object(10, 10, 116);
    Load(map);
    objstruct* o = Find(officerobj);
    EXPECT_TRUE(o->objflags & FL_AMBUSH);
    EXPECT_EQ(o->areanumber, 6);
    // The map itself is rewritten as plain floor of the area found, and the tile grid is left
    // empty, so the ambush tile is no obstacle afterwards.
    EXPECT_EQ(MapSpot(0, 10, 10), AREATILE + 6);
    EXPECT_EQ(tilegrid[10][10], 0);

    // With the west side walled the south one is the last floor neighbour.
    map.Draw(9, 10, {"#"});
    Load(map);
    EXPECT_EQ(Find(officerobj)->areanumber, 5);
}

// Spawning a boss writes tictime into the state record, which every actor in that state shares, so
// the change outlasts the spawn. That is why the old values are read first and the off case is
// tried before the mixer case.
TEST_F(EnemyKinds, BossFallsWaitForTheScreamWhenDigitizedSoundIsOn)
{
    struct Case {
        void (*spawn)(int, int);
        statetype* state;
        int tics;
    };
    const Case cases[] = {{SpawnGunBoss, &s_gunbfall2, 105},   {SpawnMeleeBoss, &s_melbfall2, 70},
                          {SpawnRocketBoss, &s_rockbfall3, 70}, {SpawnVolleyBoss, &s_volbfall3, 105},
                          {SpawnFinalBoss, &s_finbfall2, 105}};
    Load(OpenRoom(14, 14));
    const int16_t before[5] = {s_gunbfall2.tictime, s_melbfall2.tictime, s_rockbfall3.tictime,
                               s_volbfall3.tictime, s_finbfall2.tictime};
    // Available but switched off must count as no digitized sound; both settings matter to the
    // spawners.
    digiAvailable = true;
    digiDevice = DIGI_OFF;
    for (const Case& c : cases)
        c.spawn(8, 8);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(cases[i].state->tictime, before[i]) << "switched off: unchanged";
    // Fixed values as well as the copies: they would also catch a time that was already altered
    // when the copies were taken.
    EXPECT_EQ(s_gunbfall2.tictime, 1);
    EXPECT_EQ(s_rockbfall3.tictime, 10);

    digiDevice = DIGI_MIXER;
    for (const Case& c : cases) {
        c.spawn(9, 9);
        EXPECT_EQ(c.state->tictime, c.tics);
    }
}

TEST_F(EnemyKinds, AStandingDogStaysOnItsTileUntilItNoticesThePlayer)
{
    // The dog at (5, 10) in a corridor; the player round the corner at (7, 13), out of sight.
    TestMap map;
    map.Draw(4, 10, {"1111"});
    map.Draw(7, 11, {"1", "1", "1"});
    map.Object(7, 13, PLAYERCODE);
    map.Object(5, 10, 134);
    LoadTestMap(map);
    EXPECT_EQ(progress.killsum, 1);
    Load(map);
    objstruct* dog = Find(dogobj);
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->health, 1);
    EXPECT_TRUE(dog->objflags & FL_SHOOTABLE);
    // Each frame is checked, not just the last, so a dog that stepped away and came back would
    // still fail.
    for (int i = 0; i < 100; i++) {
        Frame();
        ASSERT_EQ(dog->posx, Centre(5));
        ASSERT_EQ(dog->posy, Centre(10));
        ASSERT_EQ(dog->tilex, 5);
    }
    EXPECT_FALSE(dog->objflags & FL_ATTACKMODE);

    Frame(true);  // a shot
    // The dog may take some frames to react, so this waits up to 20 and stops at its first step.
    for (int i = 0; i < 20 && dog->posx == Centre(5); i++)
        Frame();
    EXPECT_TRUE(dog->objflags & FL_ATTACKMODE);
    // Twice the patrol speed of 1500: noticing the player doubles it.
    EXPECT_EQ(dog->movespeed, 3000);
    EXPECT_NE(dog->posx, Centre(5)) << "off after the player";
}

// ---------------------------------------------------------------------------------------
// Attacks

TEST_F(EnemyBehaviour, GuardWithinOneAndAQuarterTilesAlwaysFires)
{
    Load(OpenRoom(10, 10));
    SpawnStand(en_guard, 11, 11, 0);
    objstruct* g = freshactor;
    NoticePlayer(g);
    // Trying each of the 256 starting places covers every byte the table can give next, so a fire
    // that depended on chance would show up. The state is set again each time because the last
    // pass left it in the fire state.
    for (int start = 0; start < 256; start++) {
        randomIndex = start;
        NewState(g, &s_grdhunt1);
        T_Hunt(g);
        ASSERT_EQ(g->curstate, &s_grdfire1) << "random start " << start;
    }

    // One tile off by the grid but farther than 1.25 tiles: the usual chance, 4 * 16 / 1.
    g->posx = playeractor->posx + 0x16000;
    g->posy = playeractor->posy;
    g->tilex = static_cast<uint16_t>(g->posx >> 16);
    g->tiley = playeractor->tiley;
    for (int start = 0; start < 256; start++) {
        randomIndex = start;
        // Taken before T_Hunt draws the byte itself. With a chance of 64, bytes 0 to 63 fire and
        // 64 to 255 do not.
        const bool fires = PeekRandom(0) < 64;
        NewState(g, &s_grdhunt1);
        // Without a heading or distance left over from the last pass, each start meets the guard
        // in the same condition.
        g->heading = nodir;
        g->movedist = 0;
        const int32_t x = g->posx;
        T_Hunt(g);
        ASSERT_EQ(g->curstate == &s_grdfire1, fires) << "random start " << start;
        // When he does not fire, T_Hunt may walk him on, so position and tile are both put back;
        // otherwise the distance, and with it the chance, would drift from pass to pass.
        g->posx = x;
        g->posy = playeractor->posy;
        g->tilex = static_cast<uint16_t>(x >> 16);
        g->tiley = playeractor->tiley;
    }
}

TEST_F(EnemyBehaviour, RocketBossesNeverFireWithAFullActorPool)
{
    struct Case {
        void (*spawn)(int, int);
        statetype* hunt;
        statetype* fire;
    };
    const Case cases[] = {{SpawnRocketBoss, &s_rockbhunt1, &s_rockbfire1},
                          {SpawnVolleyBoss, &s_volbhunt1, &s_volbfire1},
                          {SpawnFinalBoss, &s_finbhunt1, &s_finbfire1}};
    for (const Case& c : cases) {
        Load(OpenRoom(10, 10));
        c.spawn(14, 10);
        objstruct* boss = freshactor;
        NoticePlayer(boss);
        // Takes up every remaining actor record, so a missile would have nowhere to go.
        while (actorcount < MAXACTORS) {
            GetNewActor();
            freshactor->kind = inertobj;
        }
        for (int start = 0; start < 256; start++) {
            randomIndex = start;
            NewState(boss, c.hunt);
            T_RangedHunt(boss);
            ASSERT_NE(boss->curstate, c.fire) << "random start " << start;
        }
        // Frees a single record. The second loop shows that the boss held fire for want of a
        // record and not because he could not see or reach the player.
        RemoveObj(tailactor);
        bool fired = false;
        for (int start = 0; start < 256 && !fired; start++) {
            randomIndex = start;
            NewState(boss, c.hunt);
            T_RangedHunt(boss);
            fired = boss->curstate == c.fire;
        }
        EXPECT_TRUE(fired) << "with a free record it does fire";
    }
}

TEST_F(EnemyBehaviour, RocketFliesThroughEnemiesAndExplodesOnTheWall)
{
    Load(OpenRoom(14, 10));
    SpawnRocketBoss(6, 10);
    objstruct* boss = freshactor;
    SpawnStand(en_guard, 9, 10, 0);
    objstruct* guard = freshactor;
    // The state is set directly, without a death, so the guard keeps his 25 health and his flags
    // and is still something a rocket could hit.
    guard->curstate = &s_grdcorpse;  // standing in the way, doing nothing
    guard->activity = ac_yes;

    A_LaunchMissile(boss);
    // Puts the boss to rest, so the one rocket launched by hand is the only one in the room.
    boss->curstate = &s_rockbcorpse;
    objstruct* rocket = Find(rocketobj);
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->facing, 0) << "the player is due east";
    EXPECT_EQ(rocket->curstate, &s_rktfly);
    ASSERT_FALSE(enemysounds.empty());
    EXPECT_EQ(enemysounds.back().sound, 8);

    // Done after the launch: the rocket keeps the direction it was given, and with the player gone
    // it can end on the wall alone.
    PutPlayer(14, 14);  // out of the rocket's way
    bool passed = false;
    for (int i = 0; i < 100 && rocket->curstate == &s_rktfly; i++) {
        Frame();
        // Recorded frame by frame, and only once the rocket is clear of the guard by its own size,
        // so an explosion on him could not pass for flying through.
        passed = passed || rocket->posx > guard->posx + MISSILESIZE;
    }
    EXPECT_TRUE(passed);
    EXPECT_EQ(guard->health, 25);
    EXPECT_EQ(rocket->curstate, &s_rktblast1);
    // Tile 17 is the first wall tile east of the room; the rocket's leading edge, not its centre,
    // has to reach it.
    EXPECT_GE(rocket->posx + MISSILESIZE, 17 << 16) << "stopped at the east wall";
    EXPECT_EQ(enemysounds.back().sound, 1);
    EXPECT_FALSE(All(inertobj).empty()) << "a smoke trail behind it";

    // The blast plays out and the rocket is gone.
    Frames(6);
    EXPECT_EQ(Find(rocketobj), nullptr);
}

TEST_F(EnemyBehaviour, MissilesHurtThePlayerTheyReachAndEnergyBallsVanishOnWalls)
{
    // A rocket straight at the player: one hit of 30 + a random byte / 8, and it is gone.
    Load(OpenRoom(14, 10));
    SpawnRocketBoss(6, 10);
    objstruct* boss = freshactor;
    A_LaunchMissile(boss);
    boss->curstate = &s_rockbcorpse;
    // Read before the flight, which works because nothing else draws a byte until the hit: the
    // boss lies still. A byte of 80 gives 80 / 8 + 30 = 40 and leaves 60 hitpoints; the largest,
    // 255, gives 61.
    const int damage = PeekRandom(0) / 8 + 30;
    for (int i = 0; i < 100 && Find(rocketobj); i++)
        Frame();
    EXPECT_EQ(Find(rocketobj), nullptr);
    EXPECT_EQ(progress.hitpoints, 100 - damage);

    // An energy ball that misses ends on the wall without a blast.
    Load(OpenRoom(14, 10));
    SpawnFinalBoss(6, 10);
    boss = freshactor;
    A_LaunchMissile(boss);
    boss->curstate = &s_finbcorpse;
    // The final boss corpse ends the game when its time is up, after 130 tics. A count of 1000
    // holds that off for all 100 frames of the loop.
    boss->ticsleft = 1000;
    objstruct* ball = Find(sparkobj);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(enemysounds.back().sound, 69);
    PutPlayer(14, 14);
    int32_t lastx = ball->posx;
    for (int i = 0; i < 100 && Find(sparkobj); i++) {
        // Kept before the frame runs, because the ball may be removed during it and its record
        // must not be read afterwards. The loop condition looks it up again for the same reason.
        lastx = ball->posx;
        Frame();
    }
    EXPECT_EQ(Find(sparkobj), nullptr);
    EXPECT_GT(lastx, Centre(15)) << "it flew up to the east wall";
    EXPECT_EQ(progress.hitpoints, 100);
    for (const EnemySoundCall& c : enemysounds)
        EXPECT_NE(c.sound, 1) << "no blast";
}

TEST_F(EnemyBehaviour, VolleyBossFiresTwoRocketsBesideThePlayerEachWithAShot)
{
    Load(OpenRoom(12, 10));
    // The boss also shoots while he launches; this keeps those hits from ending the player's life
    // in the middle of the test.
    immortality = 1;
    SpawnVolleyBoss(6, 10);
    objstruct* boss = freshactor;
    NoticePlayer(boss);
    enemysounds.clear();
    NewState(boss, &s_volbfire1);
    // Only the boss is run, not whole frames, so both rockets are still there to be counted with
    // the direction they left in. The limit of 40 stops a state loop that never leaves the fire
    // states.
    for (int i = 0; i < 40 && InFireStates(boss, &s_volbfire1, 5); i++)
        RunActor(boss);
    EXPECT_EQ(boss->curstate, &s_volbhunt1);

    std::vector<int> facings;
    for (objstruct* r : All(volleyrocketobj))
        facings.push_back(r->facing);
    // The player is due east, at 0 degrees, so the pair leaves 4 degrees to either side; -4 is
    // stored as 356.
    EXPECT_EQ(facings, (std::vector<int>{356, 4}));

    std::vector<int> shots;
    for (const EnemySoundCall& s : enemysounds) {
        if (s.sound == 58 || s.sound == 78)
            shots.push_back(s.sound);
    }
    // The same run, 58, 78, 58, comes twice, once for each rocket. Other sounds are left out by
    // the filter above.
    EXPECT_EQ(shots, (std::vector<int>{58, 78, 58, 58, 78, 58}));
}

TEST_F(EnemyBehaviour, FinalBossFiresAtMostThreeEnergyBallsAVolley)
{
    Load(OpenRoom(12, 10));
    immortality = 1;
    SpawnFinalBoss(6, 10);
    objstruct* boss = freshactor;
    NoticePlayer(boss);
    std::set<int> volleys;
    for (int start = 0; start < 256; start++) {
        // Clears the last volley, so the count below is for this one alone and the balls do not
        // fill up the actor pool over 256 passes.
        for (objstruct* s : All(sparkobj))
            RemoveObj(s);
        randomIndex = start;
        NewState(boss, &s_finbfire1);
        for (int i = 0; i < 100 && InFireStates(boss, &s_finbfire1, 3); i++)
            RunActor(boss);
        const int balls = static_cast<int>(All(sparkobj).size());
        ASSERT_GE(balls, 1);
        ASSERT_LE(balls, 3);
        // A third ball sends him into his rest, while one or two lead straight back to the hunt.
        ASSERT_EQ(boss->curstate, balls == 3 ? &s_finbrest2 : &s_finbhunt1s) << balls;
        volleys.insert(balls);
    }
    // All three sizes must turn up over the 256 starts; a boss who fired the same number each time
    // would pass the limits above but fail here.
    EXPECT_EQ(volleys, (std::set<int>{1, 2, 3}));
}

TEST_F(EnemyBehaviour, GunshotChanceFallsWithDistanceRunningAndBeingSeen)
{
    struct Case {
        const char* what;
        enemy_t which;
        int tiles;  // east of the player
        bool running, visible;
        int byte;   // the hit roll
        bool hits;
        int shift;  // of the damage byte
    };
    // The rows close in on the limits. At 3 tiles, running and on screen, 109 hits and 113 misses,
    // yet the SS still hits with 120. At 5 tiles, 200 misses on screen and hits off it. Damage
    // shrinks with distance: a byte of 160 costs 40 next to him, 20 at 3 tiles and 10 at 5.
    const Case cases[] = {
        {"3 tiles, standing still", en_guard, 3, false, false, 220, true, 3},
        {"3 tiles, running", en_guard, 3, true, false, 140, false, 3},
        {"3 tiles, running, on screen", en_guard, 3, true, true, 109, true, 3},
        {"3 tiles, running, on screen, a miss", en_guard, 3, true, true, 113, false, 3},
        {"the SS aims as from 2 tiles", en_ss, 3, true, true, 120, true, 3},
        {"next to him", en_guard, 1, false, false, 241, true, 2},
        {"5 tiles, on screen", en_guard, 5, false, true, 200, false, 4},
        {"5 tiles", en_guard, 5, false, false, 200, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(OpenRoom(6, 10));
        SpawnStand(c.which, 6 + c.tiles, 10, 0);
        objstruct* ob = freshactor;
        if (c.visible)
            ob->objflags |= FL_VISABLE;
        thrustspeed = c.running ? RUNSPEED : 0;
        // Moves the table on until the next byte is the wanted hit roll. The shot draws that first
        // and the damage second, so the damage is the byte at PeekRandom(1).
        NextRandom([&](int r) { return r == c.byte; });
        const int damage = PeekRandom(1) >> c.shift;
        enemysounds.clear();
        A_GunShot(ob);
        EXPECT_EQ(progress.hitpoints, 100 - (c.hits ? damage : 0));
        // The sound is due once whether the shot hits or misses.
        ASSERT_EQ(enemysounds.size(), 1u);
        EXPECT_EQ(enemysounds[0].sound, c.which == en_ss ? 60 : 58);
    }

    // From an area the player cannot reach there is no shot and no sound.
    Load(OpenRoom(6, 10));
    SpawnStand(en_guard, 8, 10, 0);
    // The whole room is area 1, the digit it was drawn with, so this cuts the guard off without
    // moving anyone.
    areabyplayer[1] = false;
    enemysounds.clear();
    A_GunShot(freshactor);
    EXPECT_TRUE(enemysounds.empty());
    EXPECT_EQ(progress.hitpoints, 100);
}

TEST_F(EnemyBehaviour, DogLeapsWhenCloseAndBitesWithinTwoTiles)
{
    Load(OpenRoom(10, 10));
    // Set because other tests here switch it on, and the bites below must cost hitpoints.
    immortality = 0;
    SpawnPatrol(en_dog, 14, 10, 2);  // heading west, towards the player
    objstruct* dog = freshactor;
    NoticePlayer(dog);
    for (int i = 0; i < 60 && dog->curstate != &s_dogleap1; i++)
        Frame();
    ASSERT_EQ(dog->curstate, &s_dogleap1);
    // The leap is decided while moving, so the gap may exceed a tile by up to one frame's travel,
    // movespeed * frametics.
    EXPECT_LE(std::abs(dog->posx - playeractor->posx), TILEGLOBAL + dog->movespeed * frametics);

    struct Case {
        int32_t dx;
        int byte;
        bool bites;
    };
    // The reach is exactly two tiles, edge included: 0x20000 bites and one unit more does not,
    // even with the lowest roll, 0. At one tile the roll decides: 175 bites, 181 fails.
    const Case cases[] = {{0x20000, 175, true}, {0x20001, 0, false}, {0x10000, 181, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        dog->posx = playeractor->posx + c.dx;
        progress.hitpoints = 100;
        NextRandom([&](int r) { return r == c.byte; });
        const int damage = PeekRandom(1) >> 4;
        enemysounds.clear();
        A_DogBite(dog);
        EXPECT_EQ(progress.hitpoints, 100 - (c.bites ? damage : 0));
        ASSERT_EQ(enemysounds.size(), 1u);
        // The bark comes once each time, even when the bite fails or is out of reach.
        EXPECT_EQ(enemysounds[0].sound, 68);
    }
}

// ---------------------------------------------------------------------------------------
// The spectre and the end of the game

TEST_F(EnemyBehaviour, SpectreRisesOnlyOnceThePlayerHasMovedAwayAndItsSpotIsFree)
{
    Load(OpenRoom(11, 10));
    SpawnSpectre(10, 10);
    objstruct* s = freshactor;
    s->activity = ac_yes;
    DamageActor(s, 100);
    for (int i = 0; i < 150; i++)
        Frame();
    // 150 frames are ample for the fall, so it is the player beside it that keeps the spectre in
    // this state.
    EXPECT_EQ(s->curstate, &s_spectrerise) << "the player stands next to it";
    EXPECT_FALSE(s->objflags & FL_SHOOTABLE);

    // Away from the player, but a shootable guard overlaps its spot.
    PutPlayer(15, 15);
    SpawnStand(en_guard, 10, 10, 0);
    objstruct* g = freshactor;
    // Keeps the guard still while leaving him shootable, which is what blocks the spot; clearing
    // that flag further down is the sole change that lets the spectre up.
    g->curstate = &s_grdcorpse;
    Frames(10);
    EXPECT_EQ(s->curstate, &s_spectrerise);

    g->objflags &= ~FL_SHOOTABLE;
    Frames(3);
    EXPECT_EQ(s->curstate, &s_spectreidle2);
    EXPECT_TRUE(s->objflags & FL_SHOOTABLE);
    // Waiting again (its ambush already broken: it sees the player across the room).
    EXPECT_FALSE(s->objflags & (FL_ATTACKMODE | FL_NONMARK | FL_BONUS));
    EXPECT_EQ(s->heading, nodir);
}

TEST_F(EnemyBehaviour, TheFinalBossCorpseEndsTheGameWithVictory)
{
    Load(OpenRoom(14, 14));
    SpawnFinalBoss(8, 8);
    objstruct* boss = freshactor;
    boss->activity = ac_yes;
    NewState(boss, &s_finbcorpse);
    // With one tic a run, the loop counts tics exactly: 129 runs must leave the game going and the
    // 130th must end it.
    frametics = 1;
    for (int t = 1; t < 130; t++) {
        RunActor(boss);
        ASSERT_EQ(exitreason, EXIT_NONE) << "tic " << t;
    }
    RunActor(boss);
    EXPECT_EQ(exitreason, EXIT_VICTORY);
    EXPECT_EQ(boss->curstate, &s_finbcorpse);
}

TEST_F(EnemyBehaviour, DeathOfTheFinalBossReachesTheCorpseAndWins)
{
    Load(OpenRoom(14, 14));
    SpawnFinalBoss(8, 8);
    objstruct* boss = freshactor;
    boss->activity = ac_yes;
    KillActor(boss);
    // Drops what KillActor itself played, so the list below holds just the sounds made by the
    // falling states.
    enemysounds.clear();
    int frames = 0;
    while (exitreason == EXIT_NONE && frames < 200) {
        Frame();
        frames++;
    }
    EXPECT_EQ(exitreason, EXIT_VICTORY);
    std::vector<int> heard;
    for (const EnemySoundCall& s : enemysounds)
        heard.push_back(s.sound);
    EXPECT_EQ(heard, (std::vector<int>{77, 61})) << "the scream, then the death moment";
    // 1 + 1 + 7 * 10 tics of falling and 130 of the corpse.
    EXPECT_EQ(frames, (2 + 70 + 130 + 3) / 4);
}

TEST_F(EnemyBehaviour, HuntersFreezeAfterVictory)
{
    // The run without victory is the control: the same guard in the same room must move or fire
    // there, or standing still after the win would prove nothing.
    for (bool won : {false, true}) {
        SCOPED_TRACE(won ? "won" : "playing");
        Load(OpenRoom(10, 10));
        SpawnStand(en_guard, 15, 14, 0);
        objstruct* g = freshactor;
        g->activity = ac_yes;
        NoticePlayer(g);
        progress.victoryflag = won;
        const int32_t x = g->posx, y = g->posy;
        bool moved = false, fired = false;
        for (int i = 0; i < 100; i++) {
            Frame();
            moved = moved || g->posx != x || g->posy != y;
            fired = fired || InFireStates(g, &s_grdfire1, 3);
        }
        EXPECT_EQ(moved || fired, !won);
        // Hitpoints are checked just for the won case, since in the other the guard may well hit
        // the player.
        if (won) {
            EXPECT_EQ(progress.hitpoints, 100);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The first Halvard level, played from its start

// A stretch of the script: frames of 4 tics with the same demo input.
struct ScriptStep {
    // The steps of the script add up to 225 frames, and at 4 tics each that makes the 900 level
    // tics expected at the end. Changing a step changes that number as well.
    int frames;
    uint8_t buttons;  // bit 0 fire, 2 run, 3 use
    int8_t steerx, steery;
};

// From the start room north through its door into the pillar hall, shooting the guards who
// come at the noise, then on up the hall.
const ScriptStep levelscript[] = {
    {12, 0, 0, -35},                      // up to the door
    {1, 8, 0, 0},    {12, 0, 0, 0},       // open it and let it slide
    {20, 0, 0, -35},                      // through the doorway and up the corridor
    {1, 1, 0, 0},    {60, 0, 0, 0},       // a shot: the hall hears it; wait for them
    {1, 1, 0, 0},    {6, 0, 0, 0},  {1, 1, 0, 0},  {6, 0, 0, 0},
    {1, 1, 0, 0},    {6, 0, 0, 0},  {1, 1, 0, 0},  {6, 0, 0, 0},
    {1, 1, 0, 0},    {6, 0, 0, 0},  {1, 1, 0, 0},  {6, 0, 0, 0},
    {1, 1, 0, 0},    {6, 0, 0, 0},
    {30, 0, 0, 10},                       // back off down the corridor
    {40, 0, 0, 0},
};

// What two runs are compared by. The defaulted operator== takes in each field, so a field added
// here is compared without further work, but Play and the expected value must fill it.
struct LevelEnd {
    int32_t posx, posy;
    int16_t facing;
    int16_t hitpoints, killsmade, rounds;
    int32_t points, leveltics, exitreason;
    bool operator==(const LevelEnd&) const = default;
};

// Lets a failed comparison print readable values, in the form of the initializer in the test, with
// positions in hex. std::dec must come back before the facing, or the remaining numbers would
// print in hex too.
std::ostream& operator<<(std::ostream& os, const LevelEnd& e)
{
    return os << "{0x" << std::hex << e.posx << ", 0x" << e.posy << std::dec << ", " << e.facing
              << ", " << e.hitpoints << ", " << e.killsmade << ", " << e.rounds << ", " << e.points
              << ", " << e.leveltics << ", " << e.exitreason << "}";
}

// Play turns the script into demo bytes and runs the real play loop on them. SetUp gives it a
// clock that does not depend on the machine, a private copy of the data and no other input, so the
// outcome rests on the script alone.
class HalvardLevel : public ::testing::Test {
protected:
    TempDir dir{"halvard-level"};
    // Remembered when the fixture is built, before SetUp changes directory, so TearDown can return
    // and is not still inside the temporary directory when that goes away.
    std::filesystem::path home = std::filesystem::current_path();

    void SetUp() override
    {
        PL_UseVirtualClock(1000);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screenWidth = 640;
        screenHeight = 400;
        fullscreen = false;
        VL_SetVGAPlaneMode();
        IN_Startup();
        // The copy is made and entered before the play layers start, so relative file names lead
        // to it and not to the directory the test was run from.
        CopyDataSet(dir.path());
        std::filesystem::current_path(dir.path());
        StartPlayLayers();
        // Keeps a mouse or joystick on the machine from adding to the scripted steering.
        usemouse = usejoystick = false;
    }

    void TearDown() override
    {
        // The demo pointers still refer to the vector inside Play, which is gone by now, so demo
        // input must be off before anything reads them.
        playingdemo = false;
        std::filesystem::current_path(home);
    }

    static LevelEnd Play()
    {
        // Three bytes a frame: buttons, then the two steering values. The cast keeps the bits of a
        // negative value, so -35 is stored as 221 and reads as -35 again when taken as signed.
        std::vector<uint8_t> demo;
        for (const ScriptStep& step : levelscript) {
            for (int f = 0; f < step.frames; f++) {
                demo.push_back(step.buttons);
                demo.push_back(static_cast<uint8_t>(step.steerx));
                demo.push_back(static_cast<uint8_t>(step.steery));
            }
        }
        ResetProgress(2, 0);
        newgamerequested = false;
        immortality = 0;
        playingdemo = true;
        BuildLevel();
        // Set after the last push_back, as growing the vector could move its bytes. The limit is
        // one past the end, and the vector has to live until RunPlayLoop returns.
        democursor = demo.data();
        demolimit = demo.data() + demo.size();
        // Brings the last tick up to the present, so time that went by while the level was built
        // is not taken as play time in the first frame.
        lasttickcount = static_cast<int32_t>(GetTimeCount());
        RunPlayLoop();
        const objstruct* pl = playeractor;
        return {pl->posx,          pl->posy,         pl->facing,          progress.hitpoints,
                progress.killsmade, progress.rounds, progress.points,     progress.leveltics,
                exitreason};
    }
};

TEST_F(HalvardLevel, TheScriptedFirstLevelEndsTheSameWayEveryTime)
{
    // Standing at the top of the corridor he kills three of the guards who come at the shot,
    // one at a time round the hall's screens, and is not hit; the script ends the level after
    // 900 tics.
    const LevelEnd expected = {0x1f8000, 0x2f09d8, 90, 100, 3, 0, 300, 900, EXIT_LEVELDONE};
    const LevelEnd first = Play();
    // A second run in the same process would differ if the first left anything behind that play
    // depends on, such as a position in the random table.
    const LevelEnd second = Play();
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

}  // namespace
