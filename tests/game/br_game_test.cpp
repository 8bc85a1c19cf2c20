// Level set-up: the grids from the two planes, the object-plane scan and its gates, the
// ambush pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_us.h"
#include "pl_clock.h"
#include "engine/archive_fixture.h"
#include "world_maps.h"
#include "writers.h"
#include "pl_calls.h"

namespace {

// What the scan asked the spawn operations to do, in order.
std::vector<std::string> spawned;

// The leading space lets the result follow a name directly: At(5, 7) is " 5,7", which turns
// "spectre" into "spectre 5,7".
std::string At(int x, int y) { return " " + std::to_string(x) + "," + std::to_string(y); }
// Besides logging, this replacement really places the player, because several tests read
// playeractor after the build. The other replacements in this fixture only log, so no actor comes
// from them.
void Player(int x, int y, int dir)
{
    spawned.push_back("player" + At(x, y) + " dir " + std::to_string(dir));
    PlaceTestPlayer(x, y, dir);
}
void Stand(enemy_t k, int x, int y, int dir)
{
    spawned.push_back("stand " + std::to_string(k) + At(x, y) + " dir " + std::to_string(dir));
}
void Patrol(enemy_t k, int x, int y, int dir)
{
    spawned.push_back("patrol " + std::to_string(k) + At(x, y) + " dir " + std::to_string(dir));
}
// The name is a template argument so that each instance is a separate plain function taking (int,
// int), which a table of function pointers can hold; a capturing lambda could not go there.
template <const char* name>
void Single(int x, int y)
{
    spawned.push_back(name + At(x, y));
}
// Named arrays at namespace scope are needed here, since a string literal cannot be a template
// argument of Single.
constexpr char kDeadGuard[] = "deadguard", kSpectre[] = "spectre", kFinal[] = "finalboss",
               kGun[] = "gunboss", kMelee[] = "meleeboss", kRocket[] = "rocketboss",
               kVolley[] = "volleyboss";

class Level : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ticks then move only when a test advances them, which the random index test needs for an
        // exact comparison.
        PL_UseVirtualClock();
        spawned.clear();
    }
    // The list is positional, so these functions must stay in the order of the members of
    // objectspawns_t. Two swapped entries of the same signature would still compile and log the
    // wrong name.
    PL_CallsGuard<objectspawns_t> spawnGuard{
        objectspawns, defaultobjectspawns,
        {Player, Stand, Patrol, Single<kDeadGuard>, Single<kSpectre>, Single<kFinal>, Single<kGun>,
         Single<kMelee>, Single<kRocket>, Single<kVolley>}};

    // What one object code places on floor at (5, 7) at a skill (statics and push-wall
    // markers show as the records and counters they leave).
    static std::string Placed(uint16_t code, int skill)
    {
        // Each call builds its own one-tile map, so a table can call this repeatedly. The result
        // joins the logged calls with "; " and is empty when the code places nothing.
        TestMap map;
        map.Draw(5, 7, {"0"});
        map.Object(5, 7, code);
        // The log also has to be emptied here, because SetUp runs once per test while a test calls
        // this for many codes.
        spawned.clear();
        LoadTestMap(map, skill);
        std::string out;
        for (const std::string& s : spawned)
            out += (out.empty() ? "" : "; ") + s;
        // laststatobj points one past the last static in use, so a difference from the start of
        // the list means that one was added. With a single object on the map it must be entry 0.
        if (laststatobj != statobjlist)
            out += "static sprite " + std::to_string(statobjlist[0].spritenum);
        if (progress.secretsum)
            out += "secret";
        return out;
    }
};

TEST_F(Level, EveryCodeRangeOfTheObjectPlane)
{
    struct Case {
        uint16_t code;
        std::string placed;  // at skill 3, where every gate is open
    };
    const std::string s = " 5,7 dir ";
    // The table takes the ends of each range and the codes just outside. Static sprites follow
    // code - 21, so 23 gives 2 and 74 gives 53. An enemy has eight codes, four standing and then
    // four patrolling, with the direction counting up from 0: 108 to 111 stand, 112 to 115 patrol.
    // The first two enemy blocks recur 36 and 72 higher, as 108, 144 and 180. 0xFFFF checks that
    // the largest code places nothing.
    const std::vector<Case> cases = {
        {0, ""},
        {18, ""},
        {19, "player" + s + "0"},
        {22, "player" + s + "3"},
        {23, "static sprite 2"},
        {74, "static sprite 53"},
        {75, ""},
        {97, ""},
        {98, "secret"},
        {99, ""},
        {105, ""},
        {106, "spectre 5,7"},
        {107, "finalboss 5,7"},
        {108, "stand 0" + s + "0"},
        {111, "stand 0" + s + "3"},
        {112, "patrol 0" + s + "0"},
        {116, "stand 1" + s + "0"},
        {123, "patrol 1" + s + "3"},
        {124, "deadguard 5,7"},
        {125, "gunboss 5,7"},
        {126, "stand 2" + s + "0"},
        {133, "patrol 2" + s + "3"},
        {134, "stand 3" + s + "0"},
        {141, "patrol 3" + s + "3"},
        {142, "meleeboss 5,7"},
        {143, "rocketboss 5,7"},
        {144, "stand 0" + s + "0"},
        {159, "patrol 1" + s + "3"},
        {160, ""},
        {161, "volleyboss 5,7"},
        {162, "stand 2" + s + "0"},
        {177, "patrol 3" + s + "3"},
        {178, ""},
        {179, ""},
        {180, "stand 0" + s + "0"},
        {195, "patrol 1" + s + "3"},
        {196, ""},
        {197, ""},
        {198, "stand 2" + s + "0"},
        {206, "stand 3" + s + "0"},
        {213, "patrol 3" + s + "3"},
        {214, ""},
        {215, ""},
        {216, "stand 8" + s + "0"},
        {223, "patrol 8" + s + "3"},
        {224, ""},
        {233, ""},
        {234, "stand 8" + s + "0"},
        {241, "patrol 8" + s + "3"},
        {242, ""},
        {251, ""},
        {252, "stand 8" + s + "0"},
        {259, "patrol 8" + s + "3"},
        {260, ""},
        {0xFFFF, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Placed(c.code, 3), c.placed) << "code " << c.code;
}

TEST_F(Level, SkillGates)
{
    struct Case {
        uint16_t code;
        int fromSkill;  // the lowest skill at which it is placed
    };
    // Both ends of a gated range are listed, so a gate that covers only part of its range fails.
    // The codes from 108 and 216 have no gate and appear at skill 0 already.
    const std::vector<Case> cases = {
        {108, 0}, {216, 0}, {144, 2}, {159, 2}, {162, 2}, {177, 2}, {234, 2}, {241, 2},
        {180, 3}, {195, 3}, {198, 3}, {213, 3}, {252, 3}, {259, 3},
    };
    for (const Case& c : cases) {
        for (int skill = 0; skill <= 3; skill++) {
            // Both sides are booleans, so one comparison tests presence and absence. For code 144
            // the expected results at skills 0 to 3 are false, false, true, true.
            EXPECT_EQ(!Placed(c.code, skill).empty(), skill >= c.fromSkill)
                << "code " << c.code << " skill " << skill;
        }
    }
}

TEST_F(Level, OnlyAPlayerStartGivesOneActorAndNoCounts)
{
    TestMap map;
    map.Draw(1, 1, {"000", "000"});
    map.Object(2, 2, 21);
    // A left-over value makes the zero total below meaningful: it has to have been cleared on the
    // way to the finished level.
    progress.treasuretotal = 5;
    LoadTestMap(map);
    EXPECT_EQ(actorcount, 1);
    EXPECT_EQ(playeractor->tilex, 2);
    EXPECT_EQ(playeractor->tiley, 2);
    // Code 21 is direction 2, as 19 is direction 0, and direction 2 is stored as 270 degrees. The
    // next test has direction 1 as 0 degrees.
    EXPECT_EQ(playeractor->facing, 270);
    EXPECT_EQ(laststatobj, statobjlist);
    EXPECT_EQ(doornum, 0);
    EXPECT_EQ(+progress.secretsum + progress.killsum + progress.treasuretotal +
                  progress.secretcount + progress.killsmade + progress.treasurefound,
              0);
    // The unary plus makes a promoted copy, so the macro binds its reference to a temporary
    // instead of to the struct member itself.
    EXPECT_EQ(+progress.leveltics, 0);
}

TEST_F(Level, TwoPlayerStartsBothRunAndTheLaterDecides)
{
    TestMap map;
    map.Draw(1, 1, {"00000", "00000", "00000"});
    map.Object(4, 1, 19);  // row 1 comes first though further east
    map.Object(2, 3, 20);
    LoadTestMap(map);
    // The scan goes row by row, so (4,1) comes before (2,3) although its x is larger. Both starts
    // are carried out, and the second one overwrites what the first put in playeractor.
    EXPECT_EQ(spawned, (std::vector<std::string>{"player 4,1 dir 0", "player 2,3 dir 1"}));
    EXPECT_EQ(playeractor->tilex, 2);
    EXPECT_EQ(playeractor->tiley, 3);
    EXPECT_EQ(playeractor->facing, 0);
}

TEST_F(Level, GridsFromThePlanes)
{
    TestMap map;
    // The rows are read as lines of text while the grids are indexed [x][y]. So '#' is (0,0), the
    // ambush floor '*' is (2,0) and the door '|' is (1,1), with its wall tile (1,0) above it.
    map.Draw(0, 0, {"#a*", "0|0"}, {{'#', 63}});
    LoadTestMap(map);
    EXPECT_EQ(tilegrid[0][0], 63);
    EXPECT_EQ(tileowner[0][0], 63u);
    // The 0x40 flag is set by the door at (1,1) below. It appears in tilegrid only; tileowner for
    // the same tile stays 0.
    EXPECT_EQ(tilegrid[1][0], 0 | 0x40) << "floor above the door is a jamb";
    EXPECT_EQ(tileowner[1][0], 0u);
    EXPECT_EQ(tilegrid[0][1], 0);
    EXPECT_EQ(tilegrid[1][1], 0x80);
    EXPECT_EQ(tilegrid[2][0], 0) << "ambush floor";
    EXPECT_EQ(tileowner[2][0], 0u);
    // A tile that no row covers is wall 1, which is why the small maps in these tests are enclosed
    // without drawing a border.
    EXPECT_EQ(tilegrid[40][40], 1);
}

// Counters, and markers counted, only for a fresh level.
TEST_F(Level, ResumedGameKeepsItsCounters)
{
    TestMap map;
    map.Draw(1, 1, {"0000"});
    map.Object(1, 1, 19);
    map.Object(2, 1, PUSHABLETILE);
    map.Object(3, 1, 52);  // treasure
    LoadTestMap(map);
    EXPECT_EQ(+progress.secretsum, 1);
    EXPECT_EQ(+progress.treasuretotal, 1);

    // These values differ from what a fresh build leaves, so any reset would show. The secretsum
    // of 4 set below does not match the map's one marker: counting again would give 5, and a reset
    // with a count would give 1.
    progress.killsum = 7;
    progress.killsmade = 3;
    progress.secretcount = 1;
    progress.treasurefound = 1;
    progress.leveltics = 999;
    pwallstate = 5;
    progress.secretsum = 4;
    // The flag is global and has to be cleared straight after the build, or the fresh build below
    // and later tests would also count as resumed.
    resumingsave = true;
    BuildLevel();
    resumingsave = false;
    EXPECT_EQ(+progress.secretsum, 4);
    EXPECT_EQ(+progress.treasuretotal, 1);
    EXPECT_EQ(+progress.killsum, 7);
    EXPECT_EQ(+progress.killsmade, 3);
    EXPECT_EQ(+progress.secretcount, 1);
    EXPECT_EQ(+progress.treasurefound, 1);
    EXPECT_EQ(+progress.leveltics, 999);
    EXPECT_EQ(pwallstate, 5);

    // The same map is still installed. The secret count returns to 1, so the counter is cleared
    // before the scan and not merely added to.
    BuildLevel();
    EXPECT_EQ(+progress.secretsum, 1);
    EXPECT_EQ(+progress.killsum, 0);
    EXPECT_EQ(+progress.leveltics, 0);
    EXPECT_EQ(pwallstate, 0);
}

TEST_F(Level, RandomTableIsResetOnlyForDemos)
{
    TestMap map;
    map.Draw(1, 1, {"0"});
    // Moving the clock away from its start gives the case without a demo an index taken from a
    // time that is not simply zero.
    PL_AdvanceVirtualClock(0x5670);
    // Pass 0 has no demo, pass 1 plays one and pass 2 records one. The index starts at 99 each
    // time, so a build that leaves it alone is noticed.
    for (int demo = 0; demo < 3; demo++) {
        progress = progressstruct{};
        playingdemo = demo == 1;
        recordingdemo = demo == 2;
        randomIndex = 99;
        InstallTestMap(map);
        BuildLevel();
        EXPECT_EQ(randomIndex, demo ? 0 : (PL_GetTicks() >> 4) & 0xFF) << "demo " << demo;
    }
    playingdemo = recordingdemo = false;
}

TEST_F(Level, AmbushTilesTakeTheLastFloorNeighbour)
{
    struct Case {
        const char* name;
        int x, y;                       // the ambush tile
        int x0, y0;                     // where the rows are drawn from
        std::vector<std::string> rows;
        uint16_t becomes;
    };
    // The expected areas pin down the order of the neighbours: south overrides east, and west
    // overrides the other three. With 1 north, 2 east, 3 south and 4 west the tile becomes
    // AREATILE + 4. A neighbouring ambush tile is no area and does not count. The edge and corner
    // cases have neighbours outside the 64 by 64 map.
    const std::vector<Case> cases = {
        {"north and west", 5, 5, 4, 4, {"#3#", "c*#", "###"}, AREATILE + 12},
        {"all four: west wins", 5, 5, 4, 4, {"#1#", "4*2", "#3#"}, AREATILE + 4},
        {"east and south", 5, 5, 4, 4, {"###", "#*2", "#3#"}, AREATILE + 3},
        {"only east", 5, 5, 4, 4, {"###", "#*2", "###"}, AREATILE + 2},
        {"beside another ambush tile", 5, 5, 4, 4, {"###", "**#", "###"}, AMBUSHTILE},
        {"no floor", 5, 5, 4, 4, {"###", "#*#", "###"}, AMBUSHTILE},
        {"west edge, floor east", 0, 5, 0, 5, {"*2", "##"}, AREATILE + 2},
        {"east edge, floor west", 63, 5, 62, 5, {"1*", "##"}, AREATILE + 1},
        {"top-left corner, floor south", 0, 0, 0, 0, {"*#", "3#"}, AREATILE + 3},
        {"bottom-right corner, no floor", 63, 63, 63, 62, {"#", "*"}, AMBUSHTILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMap map;
        map.Draw(c.x0, c.y0, c.rows);
        // This checks the case itself: the drawn rows must put the '*' at (x, y), otherwise the
        // checks below would look at some other tile.
        ASSERT_EQ(map.plane0[c.y * MAPSIZE + c.x], AMBUSHTILE);
        LoadTestMap(map);
        EXPECT_EQ(MapSpot(0, c.x, c.y), c.becomes);
        // The tile is open floor in both grids whether or not it found an area to join.
        EXPECT_EQ(tilegrid[c.x][c.y], 0);
        EXPECT_EQ(tileowner[c.x][c.y], 0u);
    }
}

}  // namespace

namespace {

TEST_F(Level, LoadsTheEpisodesSlotAndCountsMaponWithinIt)
{
    TestMap map;
    map.Draw(1, 1, {"07"});
    // Slot 12 is episode 1, level 2, counted as 1 * 10 + 2. The digit 7 at (2,1) identifies the
    // map, while mapon keeps only the 2.
    InstallTestMap(map, 12);
    progress = progressstruct{};
    progress.episodenum = 1;
    progress.levelnum = 2;
    BuildLevel();
    EXPECT_EQ(mapon, 2);
    EXPECT_EQ(MapSpot(0, 2, 1), AREATILE + 7);
    EXPECT_EQ(tilegrid[2][1], 0);
    EXPECT_EQ(tilegrid[3][1], 1);
}

}  // namespace

namespace {

// The shipped levels build: one player start each, doors that join two areas, no ambush
// floor left without an area.
TEST_F(Level, HalvardLevelsBuild)
{
    ArchiveDir dir("halvard-levels");
    for (const char* name : {"maphead.hlv", "gamemaps.hlv", "vgahead.hlv", "vgadict.hlv",
                             "vgagraph.hlv", "audiohed.hlv", "audiot.hlv"}) {
        hlv::Bytes bytes;
        ASSERT_TRUE(hlv::ReadWholeFile(std::string(BRAKMOR_DATA_DIR) + "/" + name, &bytes))
            << name;
        dir.Write(name, bytes);
    }
    // The archives have to be in the folder before this call, and the headers it leaves decide
    // which slots the loop visits.
    CA_Startup();
    int levels = 0;
    for (int slot = 0; slot < NUMMAPS; slot++) {
        if (!mapheaders[slot])
            continue;
        SCOPED_TRACE("level " + std::to_string(slot));
        levels++;
        progress = progressstruct{};
        // The episode number is 0 after the reset, so the level number alone selects the slot,
        // even from 10 upwards.
        progress.levelnum = static_cast<int16_t>(slot);
        progress.skill = 3;
        spawned.clear();
        BuildLevel();
        int players = 0;
        // rfind with position 0 can match only at the start of the string, so this counts the
        // entries that begin with "player".
        for (const std::string& s : spawned)
            players += s.rfind("player", 0) == 0;
        EXPECT_EQ(players, 1);
        EXPECT_GT(doornum, 0);
        for (int d = 0; d < doornum; d++) {
            const doorrecord& door = doorobjlist[d];
            // A vertical door joins the tiles to its west and east, any other door those to its
            // north and south. A vertical door at (10,5) has (9,5) and (11,5) checked.
            const int ax = door.vertical ? door.tilex - 1 : door.tilex;
            const int ay = door.vertical ? door.tiley : door.tiley - 1;
            const int bx = door.vertical ? door.tilex + 1 : door.tilex;
            const int by = door.vertical ? door.tiley : door.tiley + 1;
            EXPECT_GE(MapSpot(0, ax, ay), AREATILE) << "door " << d;
            EXPECT_GE(MapSpot(0, bx, by), AREATILE) << "door " << d;
        }
        for (int y = 0; y < MAPSIZE; y++)
            for (int x = 0; x < MAPSIZE; x++)
                EXPECT_NE(MapSpot(0, x, y), AMBUSHTILE) << x << "," << y;
    }
    // Without this count the test would pass with no level loaded at all, since empty slots are
    // skipped silently.
    EXPECT_EQ(levels, 2);
}

}  // namespace
