// The actor pool, its list operations and one actor's step through its states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "br_game.h"
#include "br_play.h"
#include "br_state.h"
#include "br_world.h"
#include "pl_clock.h"
#include "support/process.h"

namespace {

// What the state functions of the tests saw, in order.
std::vector<std::string> calls;

// Actor list, tile marks and area flags are globals, so each test starts by resetting them here. A
// test that changes frametics needs no clean-up, because the next SetUp puts it back to 1.
class ActorList : public ::testing::Test {
protected:
    void SetUp() override
    {
        PL_UseVirtualClock();
        calls.clear();
        std::memset(tileowner, 0, sizeof tileowner);
        std::memset(areabyplayer, 0, sizeof areabyplayer);
        frametics = 1;
        Fresh();
    }

    // An empty list with an awake player that does nothing.
    static void Fresh()
    {
        // Static, because the player's curstate keeps pointing here after Fresh returns. With zero
        // tics it never runs out, and with no functions it leaves nothing in calls.
        static statetype still{0, 0, 0, nullptr, nullptr, nullptr};
        ResetActorList();
        playeractor->activity = ac_yes;
        // With this flag the player writes no tile mark, so the marks a test finds come from its
        // own actors.
        playeractor->objflags = FL_NEVERMARK;
        NewState(playeractor, &still);
    }

    // A live actor at a tile in a state, awake unless told otherwise.
    static objstruct* Add(int x, int y, statetype* state, activetype activity = ac_yes)
    {
        // GetNewActor returns nothing; it leaves the new record in freshactor, which the next call
        // overwrites, hence the copy in a.
        GetNewActor();
        objstruct* a = freshactor;
        a->tilex = static_cast<uint16_t>(x);
        a->tiley = static_cast<uint16_t>(y);
        a->activity = activity;
        NewState(a, state);
        // Marked by hand so that a tile is owned before the first step. The tests can then see a
        // mark cleared on removal, or kept while an actor is frozen.
        tileowner[x][y] = ActorOwner(a);
        return a;
    }
};

// The number logged is the index in objlist, not the order in the list: the first actor added
// after Fresh gives ":1". A record that is freed and handed out again logs the same number as
// before.
void Note(const char* what, objstruct* a)
{
    calls.push_back(std::string(what) + ":" + std::to_string(a - objlist));
}

TEST_F(ActorList, ResetHandsOutThePlayerFirstAndThePoolHolds150)
{
    EXPECT_EQ(playeractor, &objlist[0]);
    EXPECT_EQ(tailactor, playeractor);
    EXPECT_EQ(actorcount, 1);
    EXPECT_EQ(playeractor->nextactor, nullptr);
    EXPECT_EQ(playeractor->prevactor, nullptr);
    EXPECT_EQ(freeactors, &objlist[1]);

    // Starts at 1 because the reset already gave slot 0 to the player. The 149 calls use up the
    // pool, and each new record must be linked behind the one before it.
    for (int i = 1; i < MAXACTORS; i++) {
        GetNewActor();
        ASSERT_EQ(freshactor, &objlist[i]);
        ASSERT_EQ(freshactor->prevactor, &objlist[i - 1]);
        ASSERT_EQ(objlist[i - 1].nextactor, freshactor);
    }
    EXPECT_EQ(actorcount, MAXACTORS);
    EXPECT_EQ(freeactors, nullptr);

    // The call ends the process with status 1, so it runs in a child, which sees the used-up pool.
    // The test itself lives on to check the message.
    ProcessResult r = RunInChild([] { GetNewActor(); });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "GetNewActor: No free spots in objlist!\n");
}

TEST_F(ActorList, PlayerCannotBeRemoved)
{
    ProcessResult r = RunInChild([] { RemoveObj(playeractor); });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "RemoveObj: Tried to remove the player!\n");
}

TEST_F(ActorList, RemovalRelinksAndTheRecordComesBackZeroed)
{
    static statetype idle{0, 1, 0, nullptr, nullptr, nullptr};
    objstruct* a = Add(1, 1, &idle);
    objstruct* b = Add(2, 1, &idle);
    objstruct* c = Add(3, 1, &idle);
    // Two fields are made nonzero so that the comparison with a zeroed record further down has
    // something to catch.
    b->health = 77;
    b->posx = 12345;

    // Taking out the middle one of three must join its neighbours in both directions. The count
    // goes from 4 to 3, the player included.
    RemoveObj(b);
    EXPECT_EQ(actorcount, 3);
    EXPECT_EQ(a->nextactor, c);
    EXPECT_EQ(c->prevactor, a);
    EXPECT_EQ(b->curstate, nullptr);
    EXPECT_EQ(b->nextactor, c) << "the removed record keeps its successor for the frame loop";
    EXPECT_EQ(freeactors, b);

    // Here there is no successor to relink; instead tailactor has to step back to a, or the next
    // actor would be hung on a freed record.
    RemoveObj(c);  // the tail
    EXPECT_EQ(tailactor, a);
    EXPECT_EQ(a->nextactor, nullptr);

    GetNewActor();  // the most recently freed record comes back first
    ASSERT_EQ(freshactor, c);
    GetNewActor();
    ASSERT_EQ(freshactor, b);
    // The whole record is compared, so any field left over from its earlier life fails the test.
    // Only prevactor may be set: b was appended behind c and is now the tail.
    objstruct expected{};
    expected.prevactor = c;
    EXPECT_EQ(std::memcmp(static_cast<void*>(b), &expected, sizeof expected), 0);
    EXPECT_EQ(tailactor, b);
    EXPECT_EQ(actorcount, 4);
}

// A long frame passes through several timed states, calling each end function once, in
// order, and carries the surplus tics into the state it stops in.
namespace chain {
void EndA(objstruct* a) { Note("endA", a); }
void EndB(objstruct* a) { Note("endB", a); }
void ThinkC(objstruct* a) { Note("thinkC", a); }
void ThinkD(objstruct* a) { Note("thinkD", a); }
// The states are defined from last to first, since each one takes the address of its successor.
// The third value is the state's length in tics, 0 meaning it has no time limit.
statetype c{0, 3, 0, ThinkC, nullptr, nullptr};
statetype d{0, 4, 20, ThinkD, nullptr, nullptr};
statetype b{0, 2, 3, nullptr, EndB, &c};
statetype a{0, 1, 2, nullptr, EndA, &b};
statetype b2{0, 2, 3, nullptr, EndB, &d};
statetype a2{0, 1, 2, nullptr, EndA, &b2};
}  // namespace chain

TEST_F(ActorList, LongFrameRunsThroughShortStates)
{
    struct Case {
        const char* name;
        statetype* start;
        int tics;
        statetype* end;
        int ticsleft;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        // 2 - 10 = -8, +3 = -5, then an untimed state: 0 and its think runs at once.
        {"into untimed", &chain::a, 10, &chain::c, 0, {"endA:1", "endB:1", "thinkC:1"}},
        // -5 + 20 = 15 tics left in the timed state.
        {"carry over", &chain::a2, 10, &chain::d, 15, {"endA:1", "endB:1", "thinkD:1"}},
        // exactly used up: 2 - 2 = 0 still ends the state.
        {"exact", &chain::a2, 2, &chain::b2, 3, {"endA:1"}},
        {"not yet", &chain::a2, 1, &chain::a2, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list for each case puts the tested actor in slot 1 every time, which is why all
        // expected entries end in ":1".
        Fresh();
        calls.clear();
        objstruct* a = Add(5, 5, c.start);
        // RunActor takes the length of the frame from this global. In the exact case 2 - 2 = 0
        // ends a2, and b2 then starts with its full 3 tics.
        frametics = c.tics;
        RunActor(a);
        EXPECT_EQ(a->curstate, c.end);
        EXPECT_EQ(a->ticsleft, c.ticsleft);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(tileowner[5][5], ActorOwner(a));
    }
}

// An end function that switches state with NewState chooses whose `next` is taken.
namespace detour {
statetype after{0, 9, 0, nullptr, nullptr, nullptr};
statetype side{0, 8, 5, nullptr, nullptr, &after};
statetype skipped{0, 7, 0, nullptr, nullptr, nullptr};
// NewState makes side the current state before its successor is looked up. The step therefore goes
// on to after, the successor of side, and neither stays in side nor reaches skipped.
void Switch(objstruct* a) { NewState(a, &side); }
statetype start{0, 6, 1, nullptr, Switch, &skipped};
}  // namespace detour

TEST_F(ActorList, EndFunctionSwitchingStateChoosesTheNextState)
{
    objstruct* a = Add(3, 3, &detour::start);
    frametics = 1;
    RunActor(a);
    EXPECT_EQ(a->curstate, &detour::after);
    EXPECT_EQ(a->ticsleft, 0);
}

namespace removal {
void Count(objstruct* a) { Note("think", a); }
// A null curstate is how an actor asks to be removed from within its own function. The function
// must not call RemoveObj itself here; the frame loop unlinks the record afterwards.
void Vanish(objstruct* a)
{
    Note("vanish", a);
    a->curstate = nullptr;
}
statetype live{0, 1, 0, Count, nullptr, nullptr};
statetype thinkgone{0, 1, 0, Vanish, nullptr, nullptr};
statetype timedout{0, 1, 1, nullptr, nullptr, nullptr};  // next null: removed when it ends
// Its successor is live, yet the actor must go: the null set by the end function counts before
// next is taken. Otherwise "think:4" would be logged for d itself.
statetype endgone{0, 1, 1, nullptr, Vanish, &live};
statetype spawnedlive{0, 1, 0, Count, nullptr, nullptr};
// The new actor is appended at the tail, behind the one running, so the frame loop still reaches
// it. The spawner then changes to live so that it does not spawn again in a later frame.
void Spawn(objstruct* a)
{
    Note("spawn", a);
    GetNewActor();
    freshactor->activity = ac_yes;
    // The zeroed record stands at tile (0, 0); the flag keeps it from marking that tile.
    freshactor->objflags = FL_NEVERMARK;
    NewState(freshactor, &spawnedlive);
    a->curstate = &live;
}
statetype spawner{0, 1, 0, Spawn, nullptr, nullptr};
}  // namespace removal

TEST_F(ActorList, FrameGoesOnPastActorsRemovedDuringTheirStep)
{
    // The player gets a logging think function too, which shows that it runs first, as "think:0".
    NewState(playeractor, &removal::live);
    objstruct* a = Add(1, 2, &removal::thinkgone);
    objstruct* b = Add(2, 2, &removal::live);
    objstruct* c = Add(3, 2, &removal::timedout);
    objstruct* d = Add(4, 2, &removal::endgone);
    objstruct* e = Add(5, 2, &removal::spawner);

    // Slots 1, 3 and 4 are freed in that order while the loop is walking the list. The spawner
    // then takes slot 4, leaving slot 3 at the head of the free list. Slot 3 logs nothing, as
    // timedout has no functions.
    RunActors();

    // The actor e spawns takes the record freed last (d's) and runs in the same frame.
    const std::vector<std::string> expected = {"think:0",  "vanish:1", "think:2", "vanish:4",
                                               "spawn:5", "think:4"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(actorcount, 4);  // player, b, e and the one e spawned
    EXPECT_EQ(playeractor->nextactor, b);
    EXPECT_EQ(b->nextactor, e);
    EXPECT_EQ(e->nextactor, d);
    EXPECT_EQ(tailactor, d);
    EXPECT_EQ(a->curstate, nullptr);
    EXPECT_EQ(c->curstate, nullptr);
    EXPECT_EQ(freeactors, c);
    for (int x : {1, 3, 4})
        EXPECT_EQ(tileowner[x][2], 0u) << "a removed actor leaves its tile, x " << x;
    EXPECT_EQ(tileowner[2][2], ActorOwner(b));
}

TEST_F(ActorList, DormantActorsRunOnlyInThePlayersAreas)
{
    static statetype slow{0, 1, 50, nullptr, nullptr, nullptr};
    // Points to itself, so running out would start it again; a null next would remove the actor.
    slow.next = &slow;
    objstruct* a = Add(7, 7, &slow, ac_no);
    a->areanumber = 3;
    objstruct* awake = Add(8, 7, &slow, ac_yes);
    // Same area as a, so only the activity can explain why one runs and the other does not.
    awake->areanumber = 3;
    objstruct* noarea = Add(9, 7, &slow, ac_no);
    noarea->areanumber = NUMAREAS;  // floor without an area is never the player's
    for (bool& b : areabyplayer)
        b = true;
    areabyplayer[3] = false;
    frametics = 10;

    // The awake actor loses the 10 tics of the frame, 50 - 10 = 40, while the two dormant ones
    // keep all 50.
    RunActors();
    EXPECT_EQ(a->ticsleft, 50) << "frozen";
    EXPECT_EQ(tileowner[7][7], ActorOwner(a)) << "and still blocking its tile";
    EXPECT_EQ(awake->ticsleft, 40);
    EXPECT_EQ(noarea->ticsleft, 50);

    areabyplayer[3] = true;
    RunActors();
    EXPECT_EQ(a->ticsleft, 40);
    EXPECT_EQ(awake->ticsleft, 30);
}

TEST_F(ActorList, CorpseDoesNotOverwriteALiveActorsMark)
{
    static statetype corpse{0, 1, 0, nullptr, nullptr, nullptr};
    static statetype walking{0, 2, 0, nullptr, nullptr, nullptr};
    objstruct* live = Add(4, 4, &walking);
    objstruct* dead = Add(6, 4, &corpse);
    dead->objflags = FL_NONMARK;
    // The corpse lies where the live actor now stands (it never cleared its own old mark).
    dead->tilex = 4;
    // A FL_NONMARK actor takes a tile only when nobody owns it, so the mark of the live one must
    // survive this step.
    RunActor(dead);
    EXPECT_EQ(tileowner[4][4], ActorOwner(live));

    tileowner[4][4] = 0;  // the live actor walks off
    RunActor(dead);
    EXPECT_EQ(tileowner[4][4], ActorOwner(dead));

    objstruct* ghost = Add(9, 9, &walking);
    ghost->objflags = FL_NEVERMARK;
    tileowner[9][9] = 0;
    // FL_NEVERMARK is stricter than FL_NONMARK: even a free tile stays unmarked.
    RunActor(ghost);
    EXPECT_EQ(tileowner[9][9], 0u);
}

TEST(ActorRecord, SavedLayoutHasTheFixedOffsets)
{
    objstruct a, back;
    std::memset(static_cast<void*>(&a), 0, sizeof a);  // padding too, for the comparison
    std::memset(static_cast<void*>(&back), 0, sizeof back);
    a.activity = ac_yes;
    // Negative values show that the sign survives the narrower fields, and values with differing
    // bytes, such as 0x12345678, show a wrong byte order.
    a.ticsleft = -2;
    a.kind = ssobj;
    a.objflags = 0x81;
    a.movedist = -3;
    a.heading = southwest;
    a.posx = 0x12345678;
    a.posy = 0x0A0B0C0D;
    a.tilex = 0x1234;
    a.tiley = 63;
    a.areanumber = 36;
    a.projx = -160;
    a.projheight = 0xBEEF;
    a.relx = 0x11223344;
    a.rely = -1;
    a.facing = 359;
    a.health = 25;
    a.movespeed = 1536;
    a.aux1 = 1;
    a.aux2 = -7;
    a.aux3 = 0x4142;
    a.nextactor = &a;
    a.prevactor = &a;

    uint8_t rec[ACTORRECORDSIZE];
    // A filler other than zero exposes bytes that SaveActorRecord leaves out; over zeros they
    // could pass for saved ones.
    std::memset(rec, 0xCC, sizeof rec);
    SaveActorRecord(a, 24 * 5, rec);

    // The values are put together byte by byte, low byte first. Since areanumber takes one byte at
    // offset 38, the fields after it start at odd offsets, where a plain pointer cast would be
    // misaligned.
    auto u16 = [&](int o) { return rec[o] | rec[o + 1] << 8; };
    auto u32 = [&](int o) { return static_cast<uint32_t>(u16(o) | u16(o + 2) << 16); };
    EXPECT_EQ(u32(0), 1u);
    EXPECT_EQ(u16(4), 0xFFFE);
    EXPECT_EQ(u32(6), 5u);
    EXPECT_EQ(u32(10), 120u);
    EXPECT_EQ(u32(14), 0x81u);
    EXPECT_EQ(u32(18), 0xFFFFFFFDu);
    EXPECT_EQ(u32(22), 5u);
    EXPECT_EQ(u32(26), 0x12345678u);
    EXPECT_EQ(u32(30), 0x0A0B0C0Du);
    EXPECT_EQ(u16(34), 0x1234);
    EXPECT_EQ(u16(36), 63);
    EXPECT_EQ(rec[38], 36);
    // -160 in 16 bits: 65536 - 160 = 65376 = 0xFF60.
    EXPECT_EQ(u16(39), 0xFF60);
    EXPECT_EQ(u16(41), 0xBEEF);
    EXPECT_EQ(u32(43), 0x11223344u);
    EXPECT_EQ(u32(47), 0xFFFFFFFFu);
    EXPECT_EQ(u16(51), 359);
    EXPECT_EQ(u16(53), 25);
    EXPECT_EQ(u32(55), 1536u);
    EXPECT_EQ(u16(59), 1);
    EXPECT_EQ(u16(61), 0xFFF9);
    EXPECT_EQ(u16(63), 0x4142);
    // Both links pointed to a when it was saved, but addresses mean nothing in a later run, so the
    // record holds zeros.
    EXPECT_EQ(u32(65), 0u);
    EXPECT_EQ(u32(69), 0u);

    objstruct* marker = &back;
    back.nextactor = marker;
    // The state comes back as the number passed to SaveActorRecord, not as a pointer; turning it
    // into curstate is left to the caller.
    EXPECT_EQ(LoadActorRecord(rec, back), 120);
    EXPECT_EQ(back.nextactor, marker) << "links are not loaded";
    // The state and the links are filled in by hand, as loading does not set them. After that the
    // two records must agree in every byte.
    back.curstate = a.curstate;
    back.nextactor = back.prevactor = &a;
    EXPECT_EQ(std::memcmp(static_cast<void*>(&back), static_cast<void*>(&a), sizeof a), 0);
}

}  // namespace
