// Saved games: the layout, round trips of a level in progress, the checksum and its penalty,
// files that must be refused, the atomic write and the slot list.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "br_agent.h"
#include "br_enemy.h"
#include "br_game.h"
#include "br_inter.h"
#include "br_main.h"
#include "br_play.h"
#include "br_save.h"
#include "br_state.h"
#include "br_world.h"
#include "enemy_fixture.h"
#include "ks_in.h"
#include "ks_pm.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "play_layers.h"
#include "support/process.h"
#include "pl_calls.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kActors = SAVEACTORSAT;  // first actor record
// Everything after the actor records has a fixed length, so TailAt can find it by counting back
// from the end of the file, however many actors were saved.
constexpr int kTail = SAVEFIXEDBYTES - SAVEACTORSAT;  // bytes from A to the end
// The owner grid starts right after the tile grid, 423 + 4096 = 4519, and takes two bytes a tile
// in the same x*64+y order.
constexpr int kOwners = 4519;

// Filled by the message call that both fixtures put into savecalls. It lives at namespace scope
// because that lambda captures nothing. A test that counts messages after several loads has to
// clear it before each one.
std::vector<std::string> messages;

// A file that cannot be opened gives an empty vector rather than an error, so a missing file shows
// up as a wrong size or a failed comparison in the caller.
Bytes ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& name, const Bytes& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads size bytes, at most four, with the lowest byte first: 34 12 gives 0x1234. The result is
// not sign-extended, so signed fields are cast by the caller. Reading past the end throws through
// at() instead of touching foreign memory.
uint32_t Get(const Bytes& b, size_t at, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; i++)
        v |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
    return v;
}

// The reverse of Get: the low size bytes of v are stored, lowest first, and the rest is dropped.
// Negative values are passed as their unsigned pattern, so 0xFFFF in two bytes is -1.
void Put(Bytes& b, size_t at, int size, uint32_t v)
{
    for (int i = 0; i < size; i++)
        b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Offset A of a file: where the statics begin.
size_t TailAt(const Bytes& file) { return file.size() - kTail; }

// The running game as a file, through the slot writer.
Bytes SaveBytes(int slot = 0)
{
    // The description is part of the file, so it is set to the same text each time. Otherwise two
    // saves of the same game could not be compared byte for byte.
    std::strcpy(savedesc[slot], "probe");
    EXPECT_TRUE(SaveGameToSlot(slot, 0, 0));
    // Thirteen bytes hold the twelve characters of a name such as savegam0.hlv and its terminator.
    char name[13];
    SaveSlotName(slot, name);
    return ReadFile(name);
}

// Loads a file through the slot reader.
bool LoadBytes(const Bytes& file, int slot = 1)
{
    // The default slot differs from the one SaveBytes writes, so loading an altered file does not
    // overwrite the saved one.
    char name[13];
    SaveSlotName(slot, name);
    WriteFile(name, file);
    return LoadGameFromSlot(slot, 0, 0);
}

// The saved-game calls a test changes go back to the defaults when it ends.
using SaveCallsGuard = PL_CallsGuard<savecalls_t>;

// Room 1 (x 9..13, y 9..13) with the player at (10, 10) facing north and a push-wall at
// (10, 12); a vertical door at (14, 10) to room 2 (x 15..16, y 9..11) and a horizontal door
// at (15, 12) from there to room 3 (x 14..16, y 13..15). A blocking static (object 24)
// stands at (12, 9).
TestMap SaveMap()
{
    TestMap map;
    map.Draw(8, 8, {"##########",
                    "#11111222#",
                    "#11111|22#",
                    "#11111222#",
                    "#1#111#-##",
                    "#11111333#",
                    "######333#",
                    "######333#",
                    "##########"});
    // The drawing has floor of area 2 at (14, 9) and (14, 11). These two walls replace it on
    // either side of the vertical door, so that the door at (14, 10) fills a gap in a wall.
    map.Wall(14, 9, 1);
    map.Wall(14, 11, 1);
    map.Object(10, 10, 20);
    map.Object(10, 12, PUSHABLETILE);
    map.Object(12, 9, 24);
    return map;
}

class SaveTest : public EnemyTest {
protected:
    SaveCallsGuard guard{savecalls, defaultsavecalls};

    void SetUp() override
    {
        EnemyTest::SetUp();
        std::strcpy(savename, "savegam?.hlv");
        // The stand-in page file: sprites 0..599.
        firstSpritePage = 10;
        // Pages 10 to 609 make 600 sprites, which is why a static with sprite 600 is the first one
        // to be refused in the test of hostile files.
        firstSoundPage = 610;
        messages.clear();
        savecalls.message = [](const char* text) { messages.push_back(text); };
        Load(SaveMap());
        // Slot files are real files in the current folder, so whatever an earlier run left behind
        // has to go before a test looks at the slots.
        RemoveSlots();
    }

    void TearDown() override
    {
        RemoveSlots();
        // A successful load sets this global, and it would carry over into the next test.
        resumingsave = false;
        EnemyTest::TearDown();
    }

    // Results are ignored because a test normally uses only a few of the slots. A slot name may
    // also be a directory or a FIFO here, since the slot list test creates both.
    static void RemoveSlots()
    {
        for (int slot = 0; slot < NUMSAVESLOTS; slot++) {
            char name[13];
            SaveSlotName(slot, name);
            std::remove(name);
            std::remove((std::string(name) + ".tmp").c_str());
            rmdir(name);
        }
    }

    // Relies on the spawn leaving the new actor in freshactor. The state is changed only
    // afterwards, so the guard first gets all the values of an ordinary standing guard.
    static objstruct* Stand(int x, int y, statetype* state = nullptr)
    {
        SpawnStand(en_guard, x, y, 0);
        if (state)
            NewState(freshactor, state);
        return freshactor;
    }
};

// ---------------------------------------------------------------------------------------
// Layout

// The sum of the file's summed blocks, read at the layout's offsets.
uint32_t LayoutChecksum(const Bytes& f)
{
    // This is worked out apart from SaveChecksum, from the file's bytes alone. It serves both as
    // the expected value of a save and to give an altered file a matching checksum.
    const size_t a = TailAt(f);
    uint32_t sum = 0;
    auto block = [&](size_t at, size_t length) {
        // Each block is summed by itself: n bytes give n - 1 pairs, and no pair reaches from one
        // block into the next. Joining two blocks would add a term and change the sum.
        for (size_t i = at; i + 1 < at + length; i++)
            sum += f[i] ^ f[i + 1];
    };
    // The sum starts after the 32-byte description. The actor records are left out as well, so a
    // change to either goes unnoticed by the checksum.
    block(32, 71);
    block(103, 320);
    block(423, 4096);
    // Unlike the tile grid, which is one run of 4096 bytes, each owner is a block of its own with
    // a single pair. Owner 0x8001 is stored as 01 80 and adds 0x81.
    for (size_t i = 0; i < 4096; i++)
        block(kOwners + 2 * i, 2);
    block(a, 2);
    for (size_t i = 0; i < 400; i++)
        block(a + 2 + 13 * i, 13);
    block(a + 5202, 128);
    block(a + 5330, 640);
    for (auto [at, length] : {std::pair{0, 2}, {3, 2}, {5, 2}, {8, 2}})
        block(a + 5970 + at, length);
    // The push-wall's one-byte fields at 5972 and 5977 do not appear above, because a block of one
    // byte has no pair and adds nothing.
    return sum;
}

TEST_F(SaveTest, TheFileHoldsEachBlockAtItsOffset)
{
    objstruct* guard = Stand(12, 11, &s_grdhunt2);
    guard->health = 77;
    progress.points = 0x01020304;
    progress.levelnum = 0;
    LevelRatios[3].time = 555;
    lastsongpos = 0x0A0B0C0D;
    OpenDoor(0);
    // Set after OpenDoor, and no frame runs before the save, so the recognisable value reaches the
    // file while the door is still in its opening phase.
    doorposition[0] = 0x1234;

    const Bytes f = SaveBytes();
    ASSERT_EQ(f.size(), SAVEFIXEDBYTES + 3u * ACTORRECORDSIZE) << "the player, one guard, the end";
    const size_t a = TailAt(f);
    ASSERT_EQ(a, kActors + 3u * ACTORRECORDSIZE);

    EXPECT_STREQ(reinterpret_cast<const char*>(f.data()), "probe");
    EXPECT_EQ(Get(f, 32 + 8, 4), 0x01020304u) << "points in the game state";
    // A level ratio takes 16 bytes, four values of four bytes, with the time last: 103 + 3 * 16 +
    // 12 = 163.
    EXPECT_EQ(Get(f, 103 + 3 * 16 + 12, 4), 555u) << "the time of level ratio 3";
    EXPECT_EQ(f[423 + 8 * 64 + 9], 1) << "tilegrid byte x*64+y: a wall";
    EXPECT_EQ(f[423 + 10 * 64 + 12], 1) << "the push-wall";
    EXPECT_EQ(f[423 + 14 * 64 + 10], DOORTILEBIT | 0) << "door 0";
    // The high bit marks an actor and the rest is its place among the actor records, counting the
    // player as 0. Pool addresses would mean nothing in another run.
    EXPECT_EQ(Get(f, kOwners + 2 * (12 * 64 + 11), 2), 0x8001u) << "the guard is actor 1";
    EXPECT_EQ(Get(f, kOwners + 2 * (12 * 64 + 9), 2), BLOCKINGSTATIC) << "the lamp blocks";

    // Actor records: the player's state from its ready state, the guard's from s_grdidle.
    EXPECT_EQ(Get(f, kActors + 10, 4), 0u);
    EXPECT_EQ(Get(f, kActors + 26, 4), static_cast<uint32_t>(Centre(10))) << "player posx";
    EXPECT_EQ(Get(f, kActors + 73 + 6, 4), static_cast<uint32_t>(guardobj));
    // A state is saved as a distance in bytes from the base state of the actor's kind, 24 bytes
    // for each state. It is read as signed because a state may lie before its base.
    EXPECT_EQ(static_cast<int32_t>(Get(f, kActors + 73 + 10, 4)),
              24 * (st_grdhunt2 - st_grdidle));
    EXPECT_EQ(Get(f, kActors + 73 + 53, 2), 77u) << "guard health";
    // The two list links are written as zero, since pointers cannot outlive the run. The order of
    // the records stands in for them.
    EXPECT_EQ(Get(f, kActors + 73 + 65, 4) | Get(f, kActors + 73 + 69, 4), 0u) << "no links";
    // The list has no count; it ends with a full-sized record that starts with 0xFFFFFFFF.
    EXPECT_EQ(Get(f, kActors + 2 * 73, 4), 0xFFFFFFFFu) << "the end record";

    EXPECT_EQ(Get(f, a, 2), static_cast<uint32_t>(laststatobj - statobjlist));
    EXPECT_EQ(f[a + 2], 12) << "the lamp's tile x";
    EXPECT_EQ(Get(f, a + 2 + 4, 4), 12u * 64 + 9) << "its seen-tile index";
    EXPECT_EQ(Get(f, a + 5202, 2), 0x1234u);
    EXPECT_EQ(f[a + 5330], 14) << "door 0 tile x";
    EXPECT_EQ(Get(f, a + 5330 + 4, 4), static_cast<uint32_t>(ds_opening));
    // The checksum follows the last push-wall field, and the music position comes after it,
    // outside the sum.
    EXPECT_EQ(Get(f, a + 5980, 4), LayoutChecksum(f));
    EXPECT_EQ(Get(f, a + 5984, 4), 0x0A0B0C0Du);
}

TEST_F(SaveTest, ALevelWithOnlyThePlayerHasTwoActorRecords)
{
    const Bytes f = SaveBytes();
    EXPECT_EQ(f.size(), SAVEFIXEDBYTES + 2u * ACTORRECORDSIZE);
    EXPECT_EQ(Get(f, kActors + ACTORRECORDSIZE, 4), 0xFFFFFFFFu);
}

TEST_F(SaveTest, TheChecksumSumsNeighbouringPairsOnly)
{
    const uint8_t bytes[] = {0x01, 0x03, 0xF0};
    // The third argument is the sum so far, which lets blocks be chained. Here the result is 10 +
    // 2 + 243 = 255.
    EXPECT_EQ(SaveChecksum(bytes, 3, 10), 10u + (0x01 ^ 0x03) + (0x03 ^ 0xF0));
    EXPECT_EQ(SaveChecksum(bytes, 1, 10), 10u);
    // With no byte or one byte there is no pair, so the sum must come back as it was passed in.
    EXPECT_EQ(SaveChecksum(bytes, 0, 10), 10u);
}

// ---------------------------------------------------------------------------------------
// Round trips

struct ActorView {
    // Holds values that must survive a load. The state pointer can be compared because it points
    // into a table of states that stays put, while the actors' own addresses may change and are
    // therefore not kept.
    classtype kind;
    statetype* state;
    int32_t posx, posy;
    int16_t ticsleft, health, facing;
    dirtype heading;
    bool operator==(const ActorView&) const = default;
};

// Walks the list from the player on, so comparing two results also compares the order of the
// actors.
std::vector<ActorView> Actors()
{
    std::vector<ActorView> all;
    for (objstruct* a = playeractor; a; a = a->nextactor)
        all.push_back({a->kind, a->curstate, a->posx, a->posy, a->ticsleft, a->health, a->facing,
                       a->heading});
    return all;
}

// Every tile an actor owns, with the actor's kind and position there.
std::vector<std::pair<int, ActorView>> Owners()
{
    std::vector<std::pair<int, ActorView>> cells;
    for (int x = 0; x < MAPSIZE; x++)
        for (int y = 0; y < MAPSIZE; y++)
            if (OwnerIsActor(tileowner[x][y])) {
                const objstruct* a = OwnerActor(tileowner[x][y]);
                // Kind, state and position are enough to tell which actor owns the tile. The other
                // fields get fixed values so that they cannot cause a difference.
                cells.push_back({x * 64 + y, {a->kind, a->curstate, a->posx, a->posy, 0, 0, 0,
                                              east}});
            }
    return cells;
}

TEST_F(SaveTest, ALevelInProgressComesBackAsItWasAndSavesToTheSameFile)
{
    // Guards in every kind of state, a dog and a rocket; a rocket removed first, so that the
    // records are no longer in list order.
    GetNewActor();
    // This record is taken before all the others and freed later, so that the last guard ends up
    // in an early record of the pool.
    objstruct* gone = freshactor;
    gone->kind = rocketobj;
    gone->curstate = &s_rktfly;
    gone->tilex = gone->tiley = 11;
    Stand(9, 9);
    SpawnPatrol(en_guard, 11, 13, 0);
    Stand(13, 9, &s_grdhunt3);
    Stand(13, 13, &s_grdfire2);
    Stand(16, 10, &s_grdpain1);
    Stand(16, 14, &s_grdfall2);
    Stand(15, 15, &s_grdcorpse);
    SpawnStand(en_dog, 16, 9, 0);
    RemoveObj(gone);
    ASSERT_EQ(Stand(12, 11), gone) << "the guard takes the removed record, out of list order";
    // The reused record is now at the end of the list. Numbering actors by pool position instead
    // of list order would give tiles the wrong owners after loading, and Owners() would show it.
    ASSERT_EQ(tailactor, gone);
    GetNewActor();
    objstruct* rocket = freshactor;
    rocket->kind = rocketobj;
    rocket->curstate = &s_rktfly;
    // The offset puts the rocket away from the tile's centre, so the low bits of the position have
    // to survive too.
    rocket->posx = Centre(11) + 0x1234;
    rocket->posy = Centre(11);
    rocket->tilex = rocket->tiley = 11;
    rocket->facing = 135;
    rocket->objflags = FL_NEVERMARK;

    OpenDoor(0);
    Frames(40);
    // The plus turns the field into a plain value, because the gtest macros take their arguments
    // by reference.
    ASSERT_EQ(+doorobjlist[0].phase, ds_open);
    OpenDoor(1);
    PushWall(10, 12, di_east);
    // Only three frames run, so that both the second door and the push-wall are saved in the
    // middle of their movement.
    Frames(3);
    ASSERT_EQ(+doorobjlist[1].phase, ds_opening);
    ASSERT_NE(pwallstate, 0);
    PlaceItemType(bo_clip2, 13, 12);
    PlaceItemType(bo_food, 11, 9);
    // The lamp is static 0 and the clip static 1, which makes the food static 2. A sprite of -1
    // marks a taken item and must be accepted, although it lies outside the sprites 0 to 599.
    statobjlist[2].spritenum = -1;  // the food taken again
    progress.points = 4200;
    progress.keys = 3;
    progress.gun = progress.bestgun = progress.pickedgun = 2;
    progress.leveltics = 777;
    LevelRatios[0] = {50, 25, 75, 99};
    lastsongpos = 98765;

    const std::vector<ActorView> actors = Actors();
    const std::vector<std::pair<int, ActorView>> owners = Owners();
    const Bytes first = SaveBytes();
    uint8_t grid[MAPSIZE][MAPSIZE];
    std::memcpy(grid, tilegrid, sizeof grid);
    const uint16_t pushed = pwallstate;

    // Something else runs before the load.
    Load(SaveMap());
    // Cleared so that the value checked after the load can only have come from the file.
    lastsongpos = 0;
    ASSERT_TRUE(LoadBytes(first));
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(resumingsave);

    EXPECT_EQ(Actors(), actors);
    EXPECT_EQ(Owners(), owners) << "each tile owner is the same actor as before";
    EXPECT_EQ(std::memcmp(grid, tilegrid, sizeof grid), 0);
    EXPECT_EQ(pwallstate, pushed);
    EXPECT_EQ(+doorobjlist[0].phase, ds_open);
    EXPECT_EQ(+doorobjlist[1].phase, ds_opening);
    EXPECT_EQ(statobjlist[2].spritenum, -1);
    EXPECT_EQ(progress.points, 4200);
    EXPECT_EQ(progress.gun, 2);
    EXPECT_EQ(LevelRatios[0].time, 99);
    EXPECT_EQ(lastsongpos, 98765);
    // Saving the loaded game again must give the same bytes. This also covers the saved fields
    // that the views above leave out.
    EXPECT_EQ(SaveBytes(), first);

    // And the loaded level plays on: the push-wall finishes, the doors keep moving.
    Frames(100);
    EXPECT_EQ(pwallstate, 0);
    EXPECT_EQ(tilegrid[12][12], 1) << "the push-wall ends two tiles east";
}

TEST_F(SaveTest, APushWallThatHasMovedLeavesFloorWithAnAreaAfterLoading)
{
    PushWall(10, 12, di_east);
    while (pwallstate)
        Frame();
    // The wall has left its starting tile. The fresh map loaded next puts it back there, so the
    // checks after the load cannot pass on leftovers.
    ASSERT_EQ(tilegrid[10][12], 0);
    const Bytes file = SaveBytes();

    Load(SaveMap());
    ASSERT_TRUE(LoadBytes(file));
    // The file has blocks for the tile and owner grids but none for the map planes. The loader
    // therefore has to turn the wall's old tile into floor of the neighbouring area and remove the
    // push-wall object itself.
    EXPECT_EQ(MapSpot(0, 10, 12), AREATILE + 1);
    EXPECT_EQ(MapSpot(1, 10, 12), 0);
    EXPECT_EQ(tilegrid[10][12], 0);
    EXPECT_EQ(tilegrid[12][12], 1);
    // The player walks onto it and stands in area 1.
    PutPlayer(10, 12);
    EXPECT_EQ(playeractor->areanumber, 1);
}

// ---------------------------------------------------------------------------------------
// The checksum, its message and its penalty

struct Alteration {
    const char* what;
    std::function<void(Bytes&)> alter;
    // True when the altered bytes lie inside a summed block.
    bool penalty;
    std::function<void()> check;  // the altered value, in the loaded game
};

TEST_F(SaveTest, AlteredSummedBlocksCostThePenaltyAndKeepTheirValues)
{
    Stand(12, 11);
    // These values all differ from what the penalty sets, so both outcomes can be told apart.
    progress.points = 5000;
    progress.startscore = 3000;
    progress.livesleft = 4;
    progress.gun = progress.bestgun = progress.pickedgun = 3;
    progress.rounds = 60;
    const Bytes file = SaveBytes();
    const size_t a = TailAt(file);

    // The first four cases change summed blocks and bring the penalty, yet the altered value
    // stays. Actor health and the music position are outside the sum: the health is taken as it
    // is, and the negative position becomes 0.
    const Alteration cases[] = {
        {"a static's item", [a](Bytes& f) { f[a + 2 + 12] = 0x41; }, true,
         [] { EXPECT_EQ(statobjlist[0].itemnumber, 0x41); }},
        {"a door's held tics", [a](Bytes& f) { Put(f, a + 5330 + 8, 2, 123); }, true,
         [] { EXPECT_EQ(+doorobjlist[0].heldtics, 123); }},
        {"a tile of the grid", [](Bytes& f) { f[423 + 9 * 64 + 13] = 7; }, true,
         [] { EXPECT_EQ(tilegrid[9][13], 7); }},
        {"the keys", [](Bytes& f) { Put(f, 32 + 22, 2, 2); }, true,
         [] { EXPECT_EQ(progress.keys, 2); }},
        {"an actor's health", [](Bytes& f) { Put(f, kActors + 73 + 53, 2, 3); }, false,
         [] { EXPECT_EQ(playeractor->nextactor->health, 3); }},
        {"a music position of -5", [a](Bytes& f) { Put(f, a + 5984, 4, static_cast<uint32_t>(-5)); },
         false, [] { EXPECT_EQ(lastsongpos, 0); }},
    };
    for (const Alteration& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        Bytes altered = file;
        c.alter(altered);
        // Each load replaces the whole game state, so a penalty from one case does not leak into
        // the next.
        ASSERT_TRUE(LoadBytes(altered));
        c.check();
        if (c.penalty) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], "Your Save Game file is,\nshall we say, \"corrupted\".\n"
                                   "But I'll let you go on and\nplay anyway....");
            EXPECT_EQ(progress.points, 0);
            EXPECT_EQ(progress.startscore, 0);
            EXPECT_EQ(progress.livesleft, 1);
            EXPECT_EQ(progress.gun, 1);
            EXPECT_EQ(progress.bestgun, 1);
            EXPECT_EQ(progress.pickedgun, 1);
            EXPECT_EQ(progress.rounds, 8);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(progress.points, 5000);
            EXPECT_EQ(progress.gun, 3);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Hostile files

struct Hostile {
    const char* what;
    std::function<void(Bytes&)> alter;
    const char* reason;  // part of the refusal; null: loaded with the penalty
};

TEST_F(SaveTest, FilesThatCannotBeLoadedSafelyAreRefusedAndChangeNothing)
{
    Stand(12, 11);
    OpenDoor(0);
    Frames(2);
    const Bytes file = SaveBytes();
    const size_t a = TailAt(file);
    const size_t guard = kActors + 73;
    // The returned lambda copies its arguments, because it runs long after this call has returned.
    auto at = [](size_t offset, int size, uint32_t value) {
        return [=](Bytes& f) { Put(f, offset, size, value); };
    };
    auto truncated = [](size_t length) { return [=](Bytes& f) { f.resize(length); }; };

    // Each case alters one file that is otherwise good, and many use the first value past a limit:
    // tile 64 of 0 to 63, cell 4096 of 64 * 64, facing 360. A door an actor waits for is stored as
    // -(door + 1), so -65 names door 64. Actor 0x8002 is refused because the two actors are
    // numbered 0 and 1.
    std::vector<Hostile> cases = {
        {"empty", truncated(0), "ends too soon"},
        {"the description only", truncated(32), "ends too soon"},
        {"cut in the grids", truncated(5000), "ends too soon"},
        {"cut in the actors", truncated(guard + 40), "ends too soon"},
        {"no end record", truncated(guard + 73), "ends too soon"},
        {"cut in the statics", truncated(a + 700), "ends too soon"},
        {"cut before the music position", truncated(file.size() - 1), "ends too soon"},
        {"random bytes",
         [](Bytes& f) {
             // A fixed seed gives the same bytes on every run, so the reason expected for the
             // refusal stays the same. The arithmetic is unsigned, so it wraps without undefined
             // behaviour.
             uint32_t r = 12345;
             for (uint8_t& b : f)
                 b = static_cast<uint8_t>((r = r * 1103515245 + 12345) >> 16);
         },
         "level"},
        {"a level the game does not have", at(32 + 2, 2, 7), "level"},
        {"a negative episode", at(32 + 44, 2, 0xFFFF), "level"},
        {"a guard's state between records", at(guard + 10, 4, 7), "state"},
        {"a guard's state past the table", at(guard + 10, 4, 24 * 400), "state"},
        {"the player in an enemy's state", at(kActors + 10, 4, 48), "state"},
        {"the player's state running out", at(kActors + 4, 2, 5), "state"},
        {"an actor facing 360", at(guard + 51, 2, 360), "direction"},
        {"an actor heading 9", at(guard + 22, 4, 9), "direction"},
        {"an actor off the grid", at(guard + 34, 2, 64), "off the map"},
        {"the player at a negative x", at(kActors + 26, 4, 0xFFFF0000), "off the map"},
        {"an idle guard in attack mode", at(guard + 14, 4, FL_SHOOTABLE | FL_ATTACKMODE), "looks out"},
        {"a patrol between steps in attack mode",
         [&](Bytes& f) {
             // The state has to change along with the flags, because the refusal depends on an
             // actor being in a watching state and in attack mode at the same time.
             Put(f, guard + 10, 4, 24 * (st_grdwalk1s - st_grdidle));
             Put(f, guard + 14, 4, FL_SHOOTABLE | FL_ATTACKMODE);
         },
         "looks out"},
        {"a watching actor that cannot notice", at(guard + 6, 4, inertobj), "looks out"},
        {"an actor faster than a tile a tic", at(guard + 55, 4, TILEGLOBAL + 1), "faster"},
        {"an actor moving backwards", at(guard + 55, 4, static_cast<uint32_t>(-512)), "faster"},
        {"an actor waiting for door 64", at(guard + 18, 4, static_cast<uint32_t>(-65)), "door"},
        {"a tile naming door 64", at(423 + 20 * 64 + 20, 1, DOORTILEBIT | 64), "tile"},
        {"a tile owner naming door 64", at(kOwners + 2 * (20 * 64 + 20), 2, DOORTILEBIT | 64),
         "tile"},
        {"a tile owner beyond the small codes", at(kOwners + 2 * (20 * 64 + 20), 2, 300), "tile"},
        {"a tile owner naming actor 2 of 2", at(kOwners + 2 * (20 * 64 + 20), 2, 0x8002), "actor"},
        {"401 statics", at(a, 2, 401), "400 objects"},
        {"a static off the grid", at(a + 2 + 1, 1, 64), "off the map"},
        {"a static seen at cell 4096", at(a + 2 + 4, 4, 4096), "off the map"},
        {"a static with sprite 600", at(a + 2 + 2, 2, 600), "picture"},
        {"a door off the grid", at(a + 5330 + 10 + 1, 1, 64), "door"},
        {"a door with lock 6", at(a + 5330 + 3, 1, 6), "door"},
        {"a door in phase 4", at(a + 5330 + 4, 4, 4), "door"},
        {"an open door still in the way",
         [&](Bytes& f) {
             // Each value is valid alone. The contradiction lies in the door being open while its
             // tile at (14, 10) is still owned by door 0.
             Put(f, a + 5330 + 4, 4, ds_open);
             Put(f, kOwners + 2 * (14 * 64 + 10), 2, DOORTILEBIT | 0);
         },
         "in the way"},
        {"the push-wall off the grid", at(a + 5973, 2, 64), "moving wall"},
        {"the push-wall heading 4", at(a + 5977, 1, 4), "moving wall"},
        {"the push-wall 64 into its tile", at(a + 5978, 2, 64), "moving wall"},
        {"the push-wall of wall 64", at(a + 5972, 1, 64), "moving wall"},
        {"the push-wall past its two tiles", at(a + 5970, 2, 256), "moving wall"},
        {"the push-wall moving off the west edge",
         [&](Bytes& f) {
             // State 1 sets the wall moving. At x 0 and heading west, its next tile would be x -1,
             // outside the grid, though each field is within its own range.
             Put(f, a + 5970, 2, 1);
             Put(f, a + 5973, 2, 0);
             Put(f, a + 5977, 1, di_west);
         },
         "moving wall"},
    };
    // More actors than the pool: 150 guard records before the end record.
    cases.push_back({"151 actors",
                     [&](Bytes& f) {
                         // The file is rebuilt in a second vector because a vector cannot insert a
                         // range of its own elements. The player's record and all before it come
                         // first, then the copies of the guard, then the end record and the tail.
                         // With the player that makes one actor more than the pool holds.
                         Bytes more(f.begin(), f.begin() + guard);
                         for (int i = 0; i < MAXACTORS; i++)
                             more.insert(more.end(), f.begin() + guard, f.begin() + guard + 73);
                         more.insert(more.end(), f.begin() + guard + 73, f.end());
                         f = more;
                     },
                     "more actors"});

    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        Bytes hostile = file;
        c.alter(hostile);
        // Slot 2 keeps this comparison save apart from slot 1, where LoadBytes puts the hostile
        // file.
        const Bytes before = SaveBytes(2);
        resumingsave = false;
        EXPECT_FALSE(LoadBytes(hostile));
        EXPECT_FALSE(resumingsave);
        ASSERT_EQ(messages.size(), 1u);
        // rfind with position 0 tests only the start of the text, so this checks the prefix.
        EXPECT_EQ(messages[0].rfind("This saved game cannot\nbe loaded:\n", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        // Comparing complete saves shows that no saved value was changed before the refusal. The
        // loader must check the whole file before it writes anything to the game.
        EXPECT_EQ(SaveBytes(2), before) << "the running game is untouched";
    }
}

TEST_F(SaveTest, GameStateOutsideItsTablesIsBroughtBackAndPenalised)
{
    const Bytes file = SaveBytes();
    struct Field {
        // The offset counts from the start of the game state, which begins at byte 32 of the file.
        const char* what;
        int offset, size;
        uint32_t value;
        std::function<void()> check;
    };
    const Field cases[] = {
        {"gun 7", 28, 4, 7, [] { EXPECT_EQ(progress.gun, 1); }},
        {"best gun -1", 24, 4, 0xFFFFFFFF, [] { EXPECT_EQ(progress.bestgun, 1); }},
        {"fire stage 9", 38, 2, 9, [] { EXPECT_EQ(progress.firestage, 0); }},
        {"gun frame 12", 42, 2, 12, [] { EXPECT_EQ(progress.gunframe, 0); }},
        {"face 5", 36, 2, 5, [] { EXPECT_EQ(progress.faceindex, 0); }},
        {"health 250", 18, 2, 250, [] { EXPECT_EQ(progress.hitpoints, 100); }},
        {"skill 9", 0, 2, 9, [] { EXPECT_EQ(progress.skill, 3); }},
    };
    for (const Field& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        Bytes altered = file;
        Put(altered, 32 + c.offset, c.size, c.value);
        // The checksum made to match: only the range brings the penalty.
        const size_t a = TailAt(altered);
        // This has to follow the alteration, since the sum covers the altered bytes.
        Put(altered, a + 5980, 4, LayoutChecksum(altered));
        ASSERT_TRUE(LoadBytes(altered));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("corrupted"), std::string::npos);
        // The rounds show that the penalty was applied; the check below then looks at the single
        // field. Values out of range fall back to 1 for the guns, 0 for the fire stage, gun frame
        // and face, 100 for health and 3 for skill.
        EXPECT_EQ(progress.rounds, 8);
        c.check();
    }
}

// ---------------------------------------------------------------------------------------
// The atomic write

TEST_F(SaveTest, AFailedSaveLeavesTheOldFileAndSaysSo)
{
    std::strcpy(savedesc[3], "old game");
    ASSERT_TRUE(SaveGameToSlot(3, 0, 0));
    const Bytes old = ReadFile("savegam3.hlv");
    Stand(12, 11);  // the new save would be longer
    progress.points = 999;

    // Static, so that the write replacement below can use it without a capture.
    static int written;
    struct Fault {
        const char* what;
        // The calls are given in the order message, write, sync, rename. Each fault replaces one
        // of them and leaves the others working.
        savecalls_t calls;
        const char* error;
    };
    const Fault cases[] = {
        {"the disk fills halfway",
         {savecalls.message,
          [](int fd, const void* data, size_t size) -> ssize_t {
              // The tile and owner grids alone reach byte 12711, so a stop at 9000 falls in the
              // middle of the file.
              if (written >= 9000) {
                  errno = ENOSPC;
                  return -1;
              }
              // Every write takes at most 1000 bytes and returns the smaller count, so the save
              // gets this far only if the writer carries on with the rest after a short write.
              size = std::min<size_t>(size, 1000);  // short writes on the way
              written += static_cast<int>(size);
              return write(fd, data, size);
          },
          fsync, std::rename},
         "No space left on device"},
        {"the data never reaches the disk",
         {savecalls.message, write, [](int) { errno = EIO; return -1; }, std::rename},
         "Input/output error"},
        {"the rename fails",
         {savecalls.message, write, fsync,
          [](const char*, const char*) { errno = EACCES; return -1; }},
         "Permission denied"},
    };
    for (const Fault& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter keeps its value between saves, so it has to start again at zero for each
        // case.
        written = 0;
        messages.clear();
        savecalls = c.calls;
        std::strcpy(savedesc[3], "new game");
        EXPECT_FALSE(SaveGameToSlot(3, 0, 0));
        savecalls = defaultsavecalls;
        // Restoring the defaults also drops the collecting message call, so it is installed again.
        savecalls.message = [](const char* text) { messages.push_back(text); };
        EXPECT_EQ(ReadFile("savegam3.hlv"), old);
        // Whichever step fails, the half-finished file must not stay behind next to the old one.
        EXPECT_NE(access("savegam3.hlv.tmp", F_OK), 0) << "the temporary file is removed";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("The game could not be saved:\n", 0), 0u);
        EXPECT_NE(messages[0].find(c.error), std::string::npos) << messages[0];
    }

    // Saved again with nothing in the way, the slot holds the new game.
    EXPECT_TRUE(SaveGameToSlot(3, 0, 0));
    EXPECT_NE(ReadFile("savegam3.hlv"), old);
}

TEST_F(SaveTest, AFileSizeLimitStopsTheSaveWithoutHarmingTheOldFile)
{
    std::strcpy(savedesc[4], "old game");
    ASSERT_TRUE(SaveGameToSlot(4, 0, 0));
    const Bytes old = ReadFile("savegam4.hlv");

    // The limit and the ignored signal apply to a whole process, so the save runs in a child and
    // the test process keeps its own settings.
    const ProcessResult child = RunInChild([] {
        // Going over the limit normally ends the process with this signal. When it is ignored, the
        // write fails with an error instead, and the save can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        // Smaller than any saved game, so the write is certain to hit the limit.
        const rlimit limit = {10000, 10000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child's copy of the messages vector is not visible to the parent, so the text
        // travels through the captured output.
        savecalls.message = [](const char* text) { std::printf("%s\n", text); };
        progress.points = 1;
        const bool saved = SaveGameToSlot(4, 0, 0);
        // _exit does not flush stdio buffers, so the message would be lost without this.
        std::fflush(stdout);
        _exit(saved ? 0 : 3);  // no exit handlers: they would clear the folder
    });
    EXPECT_EQ(child.exitStatus, 3) << child.output;
    EXPECT_NE(child.output.find("The game could not be saved:\nFile too large."), std::string::npos)
        << child.output;
    EXPECT_EQ(ReadFile("savegam4.hlv"), old);
    EXPECT_NE(access("savegam4.hlv.tmp", F_OK), 0);
}

// ---------------------------------------------------------------------------------------
// The slot list

TEST_F(SaveTest, TheSlotListHoldsOnlyReadableSavedGames)
{
    std::strcpy(savedesc[0], "Halfway there");
    ASSERT_TRUE(SaveGameToSlot(0, 0, 0));
    const Bytes game = ReadFile("savegam0.hlv");

    Bytes longname = game;
    // All 32 bytes are filled. The list must cut the text to 31 characters and a terminator
    // instead of reading on into the game state.
    std::memset(longname.data(), 'x', SAVEDESCSIZE);  // no terminator in the description
    WriteFile("savegam1.hlv", longname);
    mkdir("savegam2.hlv", 0755);
    WriteFile("savegam3.hlv", Bytes{'h', 'e', 'l', 'l', 'o'});
    ASSERT_EQ(mkfifo("savegam4.hlv", 0644), 0) << "a reader would wait on it for ever";
    Bytes huge = game;
    // The largest possible game has MAXACTORS records and the end record. This file is one byte
    // longer than that.
    huge.resize(SAVEFIXEDBYTES + ACTORRECORDSIZE * (MAXACTORS + 1) + 1);
    WriteFile("savegam5.hlv", huge);
    // The list must clear old marks as well as set new ones.
    saveused[9] = 1;  // a slot whose file has gone since

    SetupSaveGames();
    const int used[NUMSAVESLOTS] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int slot = 0; slot < NUMSAVESLOTS; slot++)
        EXPECT_EQ(saveused[slot], used[slot]) << "slot " << slot;
    EXPECT_STREQ(savedesc[0], "Halfway there");
    EXPECT_EQ(std::string(savedesc[1]), std::string(31, 'x'));
    EXPECT_STREQ(savedesc[3], "");
}

TEST_F(SaveTest, AMissingSlotFileIsReportedAndNothingChanges)
{
    // Saved before the failed load, and again after it, to compare the whole game state.
    const Bytes before = SaveBytes(2);
    EXPECT_FALSE(LoadGameFromSlot(7, 0, 0));
    EXPECT_FALSE(resumingsave);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The saved game could\nnot be opened.");
    EXPECT_EQ(SaveBytes(2), before);
}

// ---------------------------------------------------------------------------------------
// The Halvard levels

class HalvardSave : public ::testing::Test {
protected:
    TempDir dir{"halvard-save"};
    // Members are initialised before SetUp runs, so this holds the folder from before the change
    // to the temporary one.
    std::filesystem::path home = std::filesystem::current_path();
    SaveCallsGuard guard{savecalls, defaultsavecalls};

    void SetUp() override
    {
        PL_UseVirtualClock(1000);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screenWidth = 640;
        screenHeight = 400;
        fullscreen = false;
        VL_SetVGAPlaneMode();
        IN_Startup();
        CopyDataSet(dir.path());
        // Slot names are relative, so after this the saved games land in the temporary folder and
        // the slots need no cleaning up of their own.
        std::filesystem::current_path(dir.path());
        StartPlayLayers();
        std::strcpy(savename, "savegam?.hlv");
        messages.clear();
        savecalls.message = [](const char* text) { messages.push_back(text); };
    }

    void TearDown() override
    {
        resumingsave = false;
        PL_UseRealClock();
        // Without this, later tests would run inside the temporary folder.
        std::filesystem::current_path(home);
    }

    static void StartLevel(int level)
    {
        ResetProgress(2, 0);
        newgamerequested = false;
        resumingsave = false;
        // Set after the reset, so that the reset cannot undo it, and before BuildLevel, which
        // needs to know the level.
        progress.levelnum = static_cast<int16_t>(level);
        BuildLevel();
    }
};

TEST_F(HalvardSave, BothLevelsInPlayLoadAndSaveAgainToTheSameFile)
{
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        StartLevel(level);
        // Everyone awake and two seconds of play, so that the level is in motion.
        frametics = 4;
        for (objstruct* a = playeractor->nextactor; a; a = a->nextactor)
            a->activity = ac_yes;
        // 35 frames of 4 tics are 140 tics, the two seconds at 70 tics a second.
        for (int frame = 0; frame < 35; frame++) {
            MoveDoors();
            MovePWalls();
            // Starts after the player, who takes no turn here.
            for (objstruct* a = playeractor->nextactor; a; a = a->nextactor)
                RunActor(a);
        }
        int actors = 0;
        for (objstruct* a = playeractor; a; a = a->nextactor)
            actors++;
        const std::vector<ActorView> before = Actors();

        const Bytes first = SaveBytes();
        // The count includes the player; the one added is the end record.
        EXPECT_EQ(first.size(), SAVEFIXEDBYTES + ACTORRECORDSIZE * (actors + 1u));
        // The other level runs before the load, so the level number and the actors must come from
        // the file and not from what was still in memory.
        StartLevel(1 - level);
        ASSERT_TRUE(LoadBytes(first));
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(progress.levelnum, level);
        EXPECT_EQ(Actors(), before);
        EXPECT_EQ(SaveBytes(), first);
    }
}

}  // namespace
