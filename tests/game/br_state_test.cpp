// Placing new actors and switching their states.
#include <gtest/gtest.h>

#include <cstring>

#include "br_game.h"
#include "br_play.h"
#include "br_state.h"
#include "ks_us.h"
#include "world_maps.h"

namespace {

TEST(SpawnActorAt, PlacesAtTheTileCentreWithAStaggeredStart)
{
    TestMap map;
    map.Draw(3, 4, {"5"});
    LoadTestMap(map);

    static statetype timed{1, 50, 5, nullptr, nullptr, nullptr};
    static statetype untimed{1, 50, 0, nullptr, nullptr, nullptr};
    US_SeedRandom(false);  // the next random bytes are 8, 109, 220
    SpawnActorAt(3, 4, &timed);
    objstruct* a = freshactor;
    EXPECT_EQ(a->curstate, &timed);
    // The random byte is reduced modulo the state's time and one is added, so a timed start falls
    // in 1 to 5 here and not on 0: 8 % 5 + 1 = 4.
    EXPECT_EQ(a->ticsleft, 8 % 5 + 1);
    EXPECT_EQ(a->posx, 3 * 65536 + 32768);
    EXPECT_EQ(a->posy, 4 * 65536 + 32768);
    EXPECT_EQ(a->tilex, 3);
    EXPECT_EQ(a->tiley, 4);
    EXPECT_EQ(a->heading, nodir);
    EXPECT_EQ(a->areanumber, 5);
    EXPECT_EQ(a->activity, ac_no);
    EXPECT_EQ(a->kind, nothing);
    EXPECT_EQ(tileowner[3][4], ActorOwner(a));

    SpawnActorAt(3, 4, &timed);
    EXPECT_EQ(freshactor->ticsleft, 109 % 5 + 1);
    SpawnActorAt(3, 4, &untimed);
    EXPECT_EQ(freshactor->ticsleft, 0);
    // The two timed spawns used up 8 and 109, so 220 is still next; a draw for the untimed state
    // would have moved past it.
    EXPECT_EQ(US_Random(), 220) << "an untimed state draws no random byte";
    // Three spawns on top of the one actor already counted after the load.
    EXPECT_EQ(actorcount, 4);
}

TEST(NewState, SetsTheFullTimeAndCallsNothing)
{
    static int thinks = 0;
    static statetype next{0, 1, 0, nullptr, nullptr, nullptr};
    static statetype target{0, 1, 12, [](objstruct*) { thinks++; }, [](objstruct*) { thinks++; },
                            &next};
    objstruct a{};
    // A leftover count shows that the new state's 12 tics replace the old value and are not added
    // to it.
    a.ticsleft = 3;
    NewState(&a, &target);
    EXPECT_EQ(a.curstate, &target);
    EXPECT_EQ(a.ticsleft, 12);
    EXPECT_EQ(thinks, 0);
}

}  // namespace
