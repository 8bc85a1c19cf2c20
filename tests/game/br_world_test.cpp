// Static objects, doors and areas, and the push-wall, on small levels built by the level set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_state.h"
#include "br_world.h"
#include "pl_calls.h"
#include "pl_clock.h"
#include "support/process.h"
#include "world_maps.h"

namespace {

// One recorded sound. A sound without a position is recorded with x and y of 0, so whole lists can
// be compared with the defaulted equality.
struct SoundCall {
    int sound;
    bool positional;
    int32_t x, y;
    bool operator==(const SoundCall&) const = default;
};
// Kept outside the fixture because WatchSound is a plain function with no object to write to. It
// outlives each test, so SetUp empties it.
std::vector<SoundCall> sounds;
void WatchSound(int sound, bool positional, int32_t x, int32_t y)
{
    sounds.push_back({sound, positional, x, y});
}

// The middle of a tile in 16.16 coordinates: tile 4 gives 0x48000.
int32_t Centre(int tile) { return (tile << 16) + 0x8000; }

// Door records are packed: read their wider fields by value.
int32_t Phase(int door) { return doorobjlist[door].phase; }
int Held(int door) { return doorobjlist[door].heldtics; }

class World : public ::testing::Test {
protected:
    // Runs before each test. With frametics at 4, one call of Frames(1) moves the world by four
    // tics; tests that need single tics lower it themselves.
    void SetUp() override
    {
        PL_UseVirtualClock();
        spawnGuard->player = PlaceTestPlayer;
        sounds.clear();
        frametics = 4;
    }
    PL_CallsGuard<objectspawns_t> spawnGuard{objectspawns, defaultobjectspawns};
    // WatchSound takes the place of the game's sound call, so the tests can check which sounds
    // were asked for, in which order and where.
    PL_CallsGuard<gamesoundcalls_t> soundGuard{gamesoundcalls, defaultgamesoundcalls, {WatchSound}};

    // Runs whole frames of the world: doors, then the push-wall.
    static void Frames(int count)
    {
        // Actors are not run here; a test that needs them calls RunActors itself.
        for (int i = 0; i < count; i++) {
            MoveDoors();
            MovePWalls();
        }
    }
};

// ---------------------------------------------------------------------------------------
// Statics

TEST_F(World, StaticKindsSetFlagsBlockingAndTreasure)
{
    struct Case {
        uint16_t code;
        int16_t sprite;
        uint32_t flags;
        int item;  // -1: not a bonus
        bool blocks;
        bool treasure;
    };
    // In each row the sprite is the map code minus 21: code 23 gives 2 and code 74 gives 53. Of
    // the bonus kinds listed, the cross, the crown and the full heal count as treasure; keys,
    // clips and the relic do not.
    const std::vector<Case> cases = {
        {23, 2, 0, -1, false, false},                      // decoration
        {24, 3, 0, -1, true, false},                       // solid
        {26, 5, FL_FULLBRIGHT, -1, true, false},           // bright solid
        {27, 6, FL_FULLBRIGHT, -1, false, false},          // bright decoration
        {29, 8, FL_BONUS, bo_alpo, false, false},
        {43, 22, FL_BONUS, bo_key1, false, false},
        {52, 31, FL_BONUS, bo_cross, false, true},
        {55, 34, FL_BONUS, bo_crown, false, true},
        {56, 35, FL_BONUS | FL_FULLBRIGHT, bo_fullheal, false, true},
        {57, 36, FL_BONUS, bo_gibs, false, false},
        {74, 53, FL_BONUS, bo_relic, false, false},
    };
    TestMap map;
    map.Draw(1, 1, {std::string(cases.size(), '0')});
    // Objects go along row 1 from column 1, so record i belongs to tile (1 + i, 1). The checks
    // below rely on the records being made in that order.
    for (size_t i = 0; i < cases.size(); i++)
        map.Object(1 + static_cast<int>(i), 1, cases[i].code);
    LoadTestMap(map);

    ASSERT_EQ(laststatobj - statobjlist, static_cast<long>(cases.size()));
    int treasures = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        const statobj_t& s = statobjlist[i];
        SCOPED_TRACE("code " + std::to_string(c.code));
        EXPECT_EQ(s.tilex, 1 + i);
        EXPECT_EQ(s.tiley, 1);
        EXPECT_EQ(s.spritenum, c.sprite);
        EXPECT_EQ(s.statflags, c.flags);
        EXPECT_EQ(s.visspot, &spotseen[1 + i][1]);
        if (c.item >= 0) {
            EXPECT_EQ(s.itemnumber, c.item);
        }
        EXPECT_EQ(tileowner[1 + i][1], c.blocks ? BLOCKINGSTATIC : 0u);
        treasures += c.treasure;
    }
    // The unary plus passes a copy of the value, because EXPECT_EQ takes its arguments by
    // reference.
    EXPECT_EQ(+progress.treasuretotal, treasures);

    // A restored game does not count the treasure again.
    resumingsave = true;
    BuildLevel();
    EXPECT_EQ(+progress.treasuretotal, treasures);
    // Global state that later tests would inherit. The check above is an EXPECT and not an ASSERT,
    // so this reset is reached even when it fails.
    resumingsave = false;
}

// A map can hold 399 statics; the 400th stops the program.
TEST_F(World, StaticTableHolds399)
{
    // Lays the statics 60 to a row from (1, 1), each on its own floor tile, which keeps them
    // inside the map. The 400th, i = 399, falls on (40, 7).
    auto mapWith = [](int count) {
        TestMap map;
        for (int i = 0; i < count; i++) {
            map.Wall(1 + i % 60, 1 + i / 60, AREATILE);
            map.Object(1 + i % 60, 1 + i / 60, 23);
        }
        return map;
    };
    // Going over the limit ends the whole program, so both loads run in a child process, whose
    // exit status and output can be compared.
    ProcessResult r = RunInChild([&] {
        LoadTestMap(mapWith(399));
        std::printf("loaded %d\n", static_cast<int>(laststatobj - statobjlist));
    });
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "loaded 399\n");

    r = RunInChild([&] { LoadTestMap(mapWith(400)); });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "Too many static objects!\n\n");
}

TEST_F(World, DroppedItemReusesTheLowestFreeRecord)
{
    TestMap map;
    map.Draw(1, 1, {"00000"});
    for (int x = 1; x <= 4; x++)
        map.Object(x, 1, 49);  // clips
    LoadTestMap(map);
    const int treasure = progress.treasuretotal;

    // Record 2 is freed before record 1, yet the first drop must land in 1: the search goes by
    // position in the list and not by the order of freeing.
    statobjlist[2].spritenum = -1;  // picked up
    statobjlist[1].spritenum = -1;
    PlaceItemType(bo_clip2, 5, 1);
    // The end of the list stays put, since a freed record in the middle was filled.
    EXPECT_EQ(laststatobj - statobjlist, 4);
    EXPECT_EQ(statobjlist[1].spritenum, 28);
    EXPECT_EQ(statobjlist[1].tilex, 5);
    EXPECT_EQ(statobjlist[1].itemnumber, bo_clip2);
    EXPECT_EQ(statobjlist[1].statflags, FL_BONUS);
    EXPECT_EQ(statobjlist[1].visspot, &spotseen[5][1]);
    EXPECT_EQ(statobjlist[2].spritenum, -1);

    PlaceItemType(bo_clip2, 5, 1);  // fills record 2
    // Records 0 to 3 are in use again, so this one goes to index 4 and the end moves to 5.
    PlaceItemType(bo_machinegun, 5, 1);  // nothing free: appended
    EXPECT_EQ(laststatobj - statobjlist, 5);
    EXPECT_EQ(statobjlist[2].spritenum, 28);
    EXPECT_EQ(statobjlist[4].spritenum, 29);
    EXPECT_EQ(statobjlist[4].itemnumber, bo_machinegun);
    EXPECT_EQ(+progress.treasuretotal, treasure) << "drops are no treasure";
    EXPECT_EQ(tileowner[5][1], 0u) << "drops do not block";
}

TEST_F(World, DroppingIntoAFullTableIsSilentAndUnknownKindsStop)
{
    InitStaticList();
    for (int i = 0; i < MAXSTATS; i++)
        statobjlist[i].spritenum = 2;
    // An end pointer one past the last element marks the table as full; with no sprite of -1
    // either, there is no record to reuse or append.
    laststatobj = &statobjlist[MAXSTATS];
    PlaceItemType(bo_clip2, 3, 3);
    EXPECT_EQ(laststatobj, &statobjlist[MAXSTATS]);
    // Checks each record, as a drop that overwrote a used one would leave the end pointer
    // unchanged.
    for (const statobj_t& s : statobjlist)
        ASSERT_EQ(s.spritenum, 2);

    // The third and fourth keys have no entry in the type table.
    ProcessResult r = RunInChild([] { PlaceItemType(bo_key3, 3, 3); });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "PlaceItemType: couldn't find type!\n");
}

TEST(StaticRecord, SavedFormStoresTheSeenCellIndex)
{
    statobj_t s{};
    s.tilex = 10;
    s.tiley = 20;
    s.spritenum = -1;
    // A pointer has no meaning in a saved game, so the record stores the cell's index instead: 10
    // * 64 + 20 = 660 = 0x294, written low byte first as 0x94, 0x02, 0, 0.
    s.visspot = &spotseen[10][20];
    s.statflags = FL_BONUS | FL_FULLBRIGHT;
    s.itemnumber = bo_crown;
    uint8_t rec[STATICRECORDSIZE];
    SaveStaticRecord(s, rec);
    const uint8_t expected[STATICRECORDSIZE] = {10, 20, 0xFF, 0xFF, 0x94, 0x02, 0, 0,
                                                0x02, 0x01, 0, 0, bo_crown};
    EXPECT_EQ(std::memcmp(rec, expected, sizeof rec), 0);

    // Starts zeroed, so the values checked below must have come from the record.
    statobj_t back{};
    LoadStaticRecord(rec, back);
    EXPECT_EQ(back.visspot, &spotseen[10][20]);
    EXPECT_EQ(back.spritenum, -1);
    EXPECT_EQ(back.statflags, s.statflags);
    EXPECT_EQ(back.itemnumber, bo_crown);
    EXPECT_EQ(back.tilex, 10);
    EXPECT_EQ(back.tiley, 20);
}

// ---------------------------------------------------------------------------------------
// Doors and areas

// Two rooms, area 0 west and area 1 east, joined by the vertical door 0 at (4, 2); the player
// starts at (2, 2).
TestMap TwoRooms()
{
    // The drawing starts at (1, 1), so the fourth character of the second row is the door at (4,
    // 2). Many of the door tests share this map and use door number 0.
    TestMap map;
    map.Draw(1, 1,
             {"000#111",
              "000|111",
              "000#111"});
    map.Object(2, 2, 19);  // the player, in area 0
    return map;
}

TEST_F(World, DoorSetUpMarksTilesJambsAndArea)
{
    struct Case {
        uint16_t code;
        bool vertical;
        int lock;
    };
    // Even codes are vertical doors and odd ones horizontal, and the lock is (code - 90) / 2
    // rounded down: 98 and 99 both give lock 4.
    const std::vector<Case> cases = {{90, true, 0},  {91, false, 0}, {92, true, 1},
                                     {93, false, 1}, {98, true, 4},  {99, false, 4},
                                     {100, true, 5}, {101, false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The door stands at (2, 2) with area 0 to the west, area 1 to the east, a wall to the
        // north and area 2 to the south, so each neighbour can be told apart by its value.
        TestMap map;
        map.Draw(1, 1,
                 {"###",
                  "0d1",
                  "#2#"},
                 {{'d', c.code}});
        LoadTestMap(map);
        ASSERT_EQ(doornum, 1);
        const doorrecord& d = doorobjlist[0];
        EXPECT_EQ(d.tilex, 2);
        EXPECT_EQ(d.tiley, 2);
        EXPECT_EQ(d.vertical, c.vertical);
        EXPECT_EQ(d.lock, c.lock);
        EXPECT_EQ(Phase(0), ds_closed);
        EXPECT_EQ(doorposition[0], 0);
        EXPECT_EQ(tilegrid[2][2], 0x80);
        EXPECT_EQ(tileowner[2][2], 0x80u);
        // Area of the tile west (vertical) or north (horizontal; a wall here).
        EXPECT_EQ(MapSpot(0, 2, 2), c.vertical ? AREATILE : 1);
        // The jamb mark 0x40 is added to what the tile holds: wall 1 becomes 0x41 and floor
        // becomes 0x40. A vertical door marks its north and south neighbours, a horizontal one its
        // west and east.
        EXPECT_EQ(tilegrid[2][1], c.vertical ? 1 | 0x40 : 1);
        EXPECT_EQ(tilegrid[2][3], c.vertical ? 0x40 : 0) << "floor below the door";
        EXPECT_EQ(tilegrid[1][2], c.vertical ? 0 : 0x40);
        EXPECT_EQ(tilegrid[3][2], c.vertical ? 0 : 0x40);
        EXPECT_EQ(lastdoorobj, &doorobjlist[1]);
    }
}

TEST_F(World, SixtyFifthDoorStops)
{
    // Puts 30 doors in a row on alternate columns and rows, each with a floor tile to its west.
    // The 65th, i = 64, is drawn from (9, 5), so its door is at (10, 5).
    auto mapWith = [](int doors) {
        TestMap map;
        for (int i = 0; i < doors; i++)
            map.Draw(1 + 2 * (i % 30), 1 + 2 * (i / 30), {"0|"});
        return map;
    };
    ProcessResult r = RunInChild([&] {
        LoadTestMap(mapWith(64));
        std::printf("%d doors\n", doornum);
    });
    EXPECT_EQ(r.output, "64 doors\n");
    r = RunInChild([&] { LoadTestMap(mapWith(65)); });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "64+ doors on level!\n");
}

TEST_F(World, DoorCycleOpensHoldsAndCloses)
{
    LoadTestMap(TwoRooms());
    ASSERT_EQ(playeractor->areanumber, 0);
    EXPECT_TRUE(areabyplayer[0]);
    EXPECT_FALSE(areabyplayer[1]);

    // This just sets the phase; the movement, the joining of the areas and the sound come with the
    // first MoveDoors.
    OperateDoor(0);
    EXPECT_EQ(Phase(0), ds_opening);
    Frames(1);
    // A door moves 1024 units a tic, so a frame of four tics gives 4096 and the full way takes 64
    // tics.
    EXPECT_EQ(doorposition[0], 4 * 1024);
    EXPECT_EQ(areaconnect[0][1], 1);
    EXPECT_EQ(areaconnect[1][0], 1);
    EXPECT_TRUE(areabyplayer[1]);
    const std::vector<SoundCall> opening = {{OPENDOORSND, true, Centre(4), Centre(2)}};
    EXPECT_EQ(sounds, opening);
    EXPECT_EQ(tileowner[4][2], 0x80u) << "blocks while it moves";

    Frames(14);  // 60 tics
    EXPECT_EQ(Phase(0), ds_opening);
    Frames(1);  // 64 tics: fully open
    EXPECT_EQ(Phase(0), ds_open);
    // 64 * 1024 = 65536 does not fit in 16 bits, so the position is held at 0xFFFF.
    EXPECT_EQ(doorposition[0], 0xFFFF);
    EXPECT_EQ(tileowner[4][2], 0u);
    EXPECT_EQ(sounds.size(), 1u) << "no further sound while it opens";

    // The hold time counts from 0 once the door is fully open: 74 frames of 4 tics make 296, and
    // the next frame reaches the 300 at which it tries to close.
    Frames(74);  // 296 tics held
    EXPECT_EQ(Phase(0), ds_open);
    EXPECT_EQ(Held(0), 296);
    Frames(1);  // 300: it starts to close, heard from the player's areas
    EXPECT_EQ(Phase(0), ds_closing);
    // The tile blocks again as soon as closing starts, not when the door has shut.
    EXPECT_EQ(tileowner[4][2], 0x80u);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[1], (SoundCall{CLOSEDOORSND, true, Centre(4), Centre(2)}));

    // After 15 frames the position is 65535 - 61440 = 4095; the sixteenth would take it below
    // zero, so it stops at 0 and the door is closed.
    Frames(15);
    EXPECT_EQ(Phase(0), ds_closing);
    EXPECT_TRUE(areabyplayer[1]) << "the areas part only when it has shut";
    Frames(1);
    EXPECT_EQ(Phase(0), ds_closed);
    EXPECT_EQ(doorposition[0], 0);
    EXPECT_EQ(areaconnect[0][1], 0);
    EXPECT_FALSE(areabyplayer[1]);
    EXPECT_EQ(sounds.size(), 2u) << "silent when it shuts";
}

TEST_F(World, OpeningAnOpenDoorOnlyRestartsItsTimer)
{
    LoadTestMap(TwoRooms());
    OperateDoor(0);
    // 16 frames open the door and 50 more hold it for 200 tics, short of the 300 at which it would
    // close.
    Frames(16 + 50);
    ASSERT_EQ(Phase(0), ds_open);
    ASSERT_EQ(Held(0), 200);
    OpenDoor(0);
    EXPECT_EQ(Phase(0), ds_open);
    EXPECT_EQ(Held(0), 0);
    // Opening it again must not count the connection twice, or one closing would leave the areas
    // joined.
    EXPECT_EQ(areaconnect[0][1], 1);
}

// Opens the door of TwoRooms fully and lets its time run out with something in the way.
TEST_F(World, DoorRefusesToCloseOnThePlayerOrActorsNearby)
{
    struct Case {
        const char* name;
        int32_t px, py;       // player position
        int actorx;           // column of an actor in row 2 (0: none)
        int32_t actorposx;    // its x position
        bool closes;
    };
    const int32_t doorLeft = 4 << 16;  // west edge of the door column
    // The boxes reach MINDIST each way. From the west, doorLeft - MINDIST puts the east edge
    // exactly on the door column and blocks; one unit less is clear. From the east, doorLeft +
    // TILEGLOBAL + MINDIST - 1 puts the west edge on the column's last unit and blocks; one more
    // is clear.
    const std::vector<Case> cases = {
        {"player far", Centre(2), Centre(2), 0, 0, true},
        {"player in the doorway", Centre(4), Centre(2), 0, 0, false},
        {"player west, overlapping", doorLeft - MINDIST, Centre(2), 0, 0, false},
        {"player west, just clear", doorLeft - MINDIST - 1, Centre(2), 0, 0, true},
        {"player east, overlapping", doorLeft + TILEGLOBAL + MINDIST - 1, Centre(2), 0, 0, false},
        {"player overlapping but in another row", doorLeft - MINDIST, Centre(1), 0, 0, true},
        {"actor in the doorway", Centre(2), Centre(2), 4, Centre(4), false},
        {"actor west, overlapping", Centre(2), Centre(2), 3, doorLeft - MINDIST, false},
        {"actor west, clear", Centre(2), Centre(2), 3, doorLeft - MINDIST - 1, true},
        {"actor east, overlapping", Centre(2), Centre(2), 5, doorLeft + TILEGLOBAL + MINDIST - 1,
         false},
        {"actor east, clear", Centre(2), Centre(2), 5, doorLeft + TILEGLOBAL + MINDIST, true},
    };
    static statetype still{0, 1, 0, nullptr, nullptr, nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadTestMap(TwoRooms());
        OperateDoor(0);
        Frames(16);
        ASSERT_EQ(Phase(0), ds_open);
        MoveTestPlayer(c.px, c.py);
        if (c.actorx) {
            SpawnActorAt(c.actorx, 2, &still);
            // Only the fine position moves; tilex and the tile's owner mark stay at the spawn
            // column, which lets an actor listed in a neighbouring tile overlap the door.
            freshactor->posx = c.actorposx;
        }
        // 75 frames of 4 tics are the 300 tics of hold time, so this last frame makes the first
        // attempt to close.
        Frames(75);
        EXPECT_EQ(Phase(0), c.closes ? ds_closing : ds_open);
        if (!c.closes) {
            Frames(3);  // it keeps trying every frame
            EXPECT_EQ(Phase(0), ds_open);
            MoveTestPlayer(Centre(2), Centre(2));
            if (c.actorx) {
                RemoveObj(freshactor);
                // The owner mark is cleared by hand along with the actor, so that the tile reads
                // as empty for the next attempt.
                tileowner[c.actorx][2] = 0;
            }
            // One frame is enough, because the hold time has already run out and does not start
            // over after a refused attempt.
            Frames(1);
            EXPECT_EQ(Phase(0), ds_closing);
        }
    }
}

TEST_F(World, ClosingDoorReopensWhenSomethingEnters)
{
    LoadTestMap(TwoRooms());
    OperateDoor(0);
    Frames(16);
    // Operating an open door starts closing it at once, without waiting for the hold time.
    OperateDoor(0);
    ASSERT_EQ(Phase(0), ds_closing);
    Frames(4);
    // Four frames of closing take off 16 * 1024 = 16384, leaving the door partly open.
    ASSERT_EQ(doorposition[0], 0xFFFF - 16 * 1024);

    static statetype still{0, 1, 0, nullptr, nullptr, nullptr};
    SpawnActorAt(4, 2, &still);  // an enemy walks into the doorway
    Frames(1);
    EXPECT_EQ(Phase(0), ds_opening);
    EXPECT_EQ(areaconnect[0][1], 1) << "still counted once";
    // The way back costs the same 16 tics as were spent closing, not the full 64.
    Frames(4);
    EXPECT_EQ(Phase(0), ds_open);
    // The areas stay joined during closing, so reopening has no new connection to add and the
    // count must still be 1.
    EXPECT_EQ(areaconnect[0][1], 1);
}

TEST_F(World, TwoOpenDoorsBetweenTheSameAreasMustBothClose)
{
    TestMap map;
    map.Draw(1, 1,
             {"00#11",
              "00|11",
              "00#11",
              "00|11",
              "00#11"});
    map.Object(1, 1, 19);
    LoadTestMap(map);
    ASSERT_EQ(doornum, 2);
    // Both doors start together, so while door 0 closes below, door 1 has been held for just 64
    // tics and stays open by itself.
    OperateDoor(0);
    OperateDoor(1);
    Frames(16);
    // The table counts open doors between two areas rather than holding a yes or no; each door
    // that shuts takes one off, and the areas part at 0.
    EXPECT_EQ(areaconnect[0][1], 2);
    OperateDoor(0);
    Frames(16);
    EXPECT_EQ(Phase(0), ds_closed);
    EXPECT_EQ(areaconnect[0][1], 1);
    EXPECT_TRUE(areabyplayer[1]);
    OperateDoor(1);
    Frames(16);
    EXPECT_EQ(areaconnect[0][1], 0);
    EXPECT_EQ(areaconnect[1][0], 0);
    EXPECT_FALSE(areabyplayer[1]);
}

// Areas reached through a chain of open doors are the player's too; a side without an area
// never changes the connections.
TEST_F(World, ConnectionsFollowChainsAndIgnoreSidesWithoutArea)
{
    TestMap map;
    map.Draw(1, 1,
             {"0|1|2|#",
              "###|###"},
             {});
    // The first number past the last valid area. The door at (6, 1) has this floor on its east
    // side, and it must not be used as an index into the connection table.
    map.Wall(7, 1, AREATILE + NUMAREAS);  // floor of an area beyond the table
    map.Wall(6, 1, 90);
    map.Wall(4, 2, 91);
    map.Object(1, 1, 19);
    LoadTestMap(map);
    ASSERT_EQ(doornum, 4);  // (2,1) (4,1) (6,1) vertical; (4,2) horizontal below a wall
    for (int d = 0; d < doornum; d++)
        OperateDoor(d);
    Frames(16);
    EXPECT_EQ(areaconnect[0][1], 1);
    EXPECT_EQ(areaconnect[1][2], 1);
    EXPECT_TRUE(areabyplayer[2]) << "through area 1";
    int total = 0;
    for (auto& row : areaconnect)
        for (uint8_t n : row)
            total += n;
    // Each counted door adds one in both directions: 0 to 1, 1 to 0, 1 to 2 and 2 to 1.
    EXPECT_EQ(total, 4) << "only the two doors between real areas count";
    EXPECT_EQ(sounds.size(), 2u) << "only doors with an area on their first side are heard";
}

TEST_F(World, LockedDoorsNeedTheirKey)
{
    struct Case {
        uint16_t code;
        int16_t keys;
        bool opens;
    };
    // Lock n needs bit n - 1 of the keys: code 94 is lock 2 and needs the value 2. 0xD holds bits
    // 0, 2 and 3, so it fails there, and 7 lacks the 8 that code 98 needs. Code 100, lock 5, opens
    // without a key.
    const std::vector<Case> cases = {
        {92, 0, false}, {92, 1, true},  {92, 2, false}, {94, 2, true}, {94, 0xD, false},
        {96, 4, true},  {98, 7, false}, {98, 8, true},  {100, 0, true}, {90, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " keys " + std::to_string(c.keys));
        TestMap map;
        map.Draw(1, 1, {"0d1"}, {{'d', c.code}});
        map.Object(1, 1, 19);
        LoadTestMap(map);
        progress.keys = c.keys;
        sounds.clear();
        OperateDoor(0);
        EXPECT_EQ(Phase(0), c.opens ? ds_opening : ds_closed);
        if (!c.opens)
            EXPECT_EQ(sounds, (std::vector<SoundCall>{{REFUSESND, false, 0, 0}}));
        else
            EXPECT_TRUE(sounds.empty());
    }
}

TEST_F(World, NothingMovesAfterVictory)
{
    LoadTestMap(TwoRooms());
    OperateDoor(0);
    Frames(2);
    const uint16_t position = doorposition[0];
    progress.victoryflag = 1;
    // 400 tics would be enough to open the door, wait out its 300 tics and begin closing, so an
    // unchanged position and phase show that the door was skipped.
    Frames(100);
    EXPECT_EQ(doorposition[0], position);
    EXPECT_EQ(Phase(0), ds_opening);
}

// A dormant enemy beyond a closed door is frozen until the door joins its area to the player's.
TEST_F(World, DormantEnemyWakesWhenTheDoorJoinsItsArea)
{
    static statetype pace{0, 1, 10, nullptr, nullptr, nullptr};
    // The state leads back to itself, so an enemy that is run keeps counting down from 10 again
    // and again.
    pace.next = &pace;
    static statetype still{0, 0, 0, nullptr, nullptr, nullptr};
    LoadTestMap(TwoRooms());
    // Gives the player a state with no time and no functions, so RunActors does nothing of its own
    // for the player here.
    NewState(playeractor, &still);
    SpawnActorAt(6, 2, &pace);
    objstruct* enemy = freshactor;
    ASSERT_EQ(enemy->areanumber, 1);
    // The spawn picks a random start from 1 to 10, so it is noted instead of assumed.
    const int16_t start = enemy->ticsleft;

    for (int i = 0; i < 5; i++)
        RunActors();
    EXPECT_EQ(enemy->ticsleft, start);
    EXPECT_EQ(tileowner[6][2], ActorOwner(enemy));

    OperateDoor(0);
    Frames(1);
    // One tic makes the change exact: the count drops by one, or from 1 it runs out and the next
    // state's full 10 is loaded.
    frametics = 1;
    RunActors();
    EXPECT_EQ(enemy->ticsleft, start == 1 ? 10 : start - 1);
}

// ---------------------------------------------------------------------------------------
// Push-wall

// A corridor running east: the player at (2, 2), the push-wall at (3, 2), floor beyond.
TestMap Corridor(const std::string& row)
{
    // The row starts at column 1, so its third character, P, is wall 5 at (3, 2). The pushable
    // mark is a separate object on that same tile.
    TestMap map;
    map.Draw(1, 1, {"#########", row, "#########"}, {{'P', 5}});
    map.Object(2, 2, 20);  // player facing east
    map.Object(3, 2, PUSHABLETILE);
    return map;
}

TEST_F(World, PushWallMovesTwoTilesThenRests)
{
    LoadTestMap(Corridor("#0P0000#"));
    ASSERT_EQ(+progress.secretsum, 1);
    ASSERT_EQ(tilegrid[3][2], 5);

    PushWall(3, 2, di_east);
    EXPECT_EQ(sounds, (std::vector<SoundCall>{{PUSHWALLSND, false, 0, 0}}));
    EXPECT_EQ(+progress.secretcount, 1);
    // 0 means that no wall is moving, so a started push has to begin at 1.
    EXPECT_EQ(pwallstate, 1);
    EXPECT_EQ(pwalltile, 5);
    EXPECT_EQ(tilegrid[3][2], 0x40);
    EXPECT_EQ(tilegrid[4][2], 0x40);
    EXPECT_EQ(tileowner[4][2], 5u) << "the destination blocks at once";
    // The object mark goes and the start tile becomes floor of area 0, so the same wall cannot be
    // pushed from here again.
    EXPECT_EQ(MapSpot(1, 3, 2), 0);
    EXPECT_EQ(MapSpot(0, 3, 2), AREATILE);

    PushWall(4, 2, di_east);  // one at a time
    // The second push names another tile, but the moving wall is still the one that started at
    // column 3.
    EXPECT_EQ(pwallx, 3);

    frametics = 1;
    Frames(126);
    EXPECT_EQ(pwallstate, 127);
    // The position within a tile is half the state modulo 64: 127 / 2 = 63, and at 128 it is back
    // to 0 with the wall in the next tile.
    EXPECT_EQ(pwallpos, 63);
    // The tile behind blocks until the wall has left it completely.
    EXPECT_EQ(tileowner[3][2], 5u);
    Frames(1);  // 128: into the next tile
    EXPECT_EQ(pwallx, 4);
    EXPECT_EQ(pwallpos, 0);
    EXPECT_EQ(tilegrid[3][2], 0);
    EXPECT_EQ(tileowner[3][2], 0u);
    EXPECT_EQ(tileowner[5][2], 5u) << "the tile beyond is reserved";
    EXPECT_EQ(tilegrid[5][2], 0x40);

    frametics = 4;
    // 32 frames of 4 tics add 128 to the state's 128, making 256, the end of the second tile.
    Frames(32);  // 256: rests two tiles from its start
    EXPECT_EQ(pwallstate, 0);
    EXPECT_EQ(tilegrid[4][2], 0);
    EXPECT_EQ(tileowner[4][2], 0u);
    EXPECT_EQ(MapSpot(0, 4, 2), AREATILE);
    EXPECT_EQ(tilegrid[5][2], 5);
    EXPECT_EQ(tileowner[5][2], 5u);
    EXPECT_EQ(tilegrid[6][2], 0) << "free floor beyond stays free";
    // More frames must not carry on the move, as the state is back at 0.
    Frames(40);
    EXPECT_EQ(tilegrid[5][2], 5);
}

TEST_F(World, PushWallStopsAfterOneTileWhenBlocked)
{
    struct Case {
        const char* name;
        std::string row;
        uint16_t object;  // on (5, 2)
        int32_t playerx;  // player position after the push
    };
    const std::vector<Case> cases = {
        {"wall beyond", "#0P0#00#", 0, Centre(2)},
        {"solid static beyond", "#0P000#", 24, Centre(2)},
        // The player has walked round to stand just past the tile beyond.
        {"player box over the tile beyond", "#0P0000#", 0, (6 << 16) + MINDIST - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMap map = Corridor(c.row);
        map.Object(5, 2, c.object);
        LoadTestMap(map);
        PushWall(3, 2, di_east);
        // The player moves after the push has started, since the tile beyond is not tested until
        // the wall has crossed the first one.
        MoveTestPlayer(c.playerx, Centre(2));
        // 160 tics: past the 128 where the wall must stop, but short of 256, so a wall that went
        // on would still be moving.
        Frames(40);
        EXPECT_EQ(pwallstate, 0);
        EXPECT_EQ(pwallx, 4);
        EXPECT_EQ(tilegrid[4][2], 5);
        EXPECT_EQ(tileowner[4][2], 5u);
        EXPECT_EQ(tilegrid[3][2], 0);
    }
}

TEST_F(World, PushWallRefusesAnOccupiedDestination)
{
    TestMap map = Corridor("#0P0000#");
    map.Object(4, 2, 24);  // a solid static right behind it
    LoadTestMap(map);
    PushWall(3, 2, di_east);
    // A refused push plays its own sound and changes nothing else: the secret is not counted and
    // the object mark stays, so the wall can be pushed again later.
    EXPECT_EQ(sounds, (std::vector<SoundCall>{{REFUSESND, false, 0, 0}}));
    EXPECT_EQ(pwallstate, 0);
    EXPECT_EQ(+progress.secretcount, 0);
    EXPECT_EQ(tilegrid[3][2], 5);
    EXPECT_EQ(MapSpot(1, 3, 2), PUSHABLETILE);

    sounds.clear();
    // With no wall on the tile, the call returns without even the refusing sound.
    PushWall(2, 2, di_east);  // floor: nothing to push
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(pwallstate, 0);
}

}  // namespace

namespace {

// Doors and push-walls on the outermost tiles never look past the map: a missing neighbour
// is no area, no jamb, and no room to move into.
TEST_F(World, MapEdgesAreNeverReadOutside)
{
    // Each door lacks the neighbour from which its floor area would be taken, and each push-wall
    // is at or next to the last column, 63.
    TestMap map;
    map.Draw(0, 5, {"|00"});     // vertical door on the west edge
    map.Draw(5, 0, {"-", "0"});  // horizontal door on the north edge
    map.Draw(60, 9, {"00P0"}, {{'P', 7}});
    map.Wall(63, 11, 7);
    map.Object(60, 9, 20);
    map.Object(62, 9, PUSHABLETILE);
    map.Object(63, 11, PUSHABLETILE);
    LoadTestMap(map);

    ASSERT_EQ(doornum, 2);
    // With no neighbour to copy an area from, the spot keeps the door's own code.
    EXPECT_EQ(MapSpot(0, 0, 5), 90) << "no tile west to take an area from";
    EXPECT_EQ(MapSpot(0, 5, 0), 91) << "no tile north to take an area from";
    // The jambs along the edge exist and are still marked: wall 1 with 0x40 added.
    EXPECT_EQ(tilegrid[0][4], 1 | 0x40);
    EXPECT_EQ(tilegrid[0][6], 1 | 0x40);
    EXPECT_EQ(tilegrid[4][0], 1 | 0x40);
    EXPECT_EQ(tilegrid[6][0], 1 | 0x40);
    OperateDoor(0);
    OperateDoor(1);
    Frames(16);
    EXPECT_EQ(Phase(0), ds_open);
    EXPECT_EQ(Phase(1), ds_open);
    // Both doors open fully, yet with an area on one side at most they join nothing.
    for (auto& row : areaconnect)
        for (uint8_t n : row)
            ASSERT_EQ(n, 0);

    // The destination would be column 64, so the push is refused just like one into an occupied
    // tile.
    PushWall(63, 11, di_east);
    EXPECT_EQ(pwallstate, 0);
    EXPECT_EQ(tilegrid[63][11], 7);
    EXPECT_EQ(sounds.back(), (SoundCall{REFUSESND, false, 0, 0}));

    PushWall(62, 9, di_east);  // into the last column, with nothing beyond it
    // 160 tics take the wall across one tile to column 63, where it rests at 128 because there is
    // no tile to reserve after it.
    Frames(40);
    EXPECT_EQ(pwallstate, 0);
    EXPECT_EQ(pwallx, 63);
    EXPECT_EQ(tilegrid[63][9], 7);
    EXPECT_EQ(tilegrid[62][9], 0);
}

}  // namespace
