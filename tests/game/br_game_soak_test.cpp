// Long sessions of the Halvard levels on the virtual clock with scripted random input at every
// skill: the game must neither crash nor hang, and no actor may ever stand inside a wall.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_world.h"
#include "engine/archive_fixture.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "answer_waits.h"
#include "pl_calls.h"

namespace fs = std::filesystem;

namespace {

struct Session {
    int level;
    int skill;
    int frames;
    bool immortal;  // no damage taken and rounds topped up, so the walk goes on after every fight
};

// What the random player holds: mostly walking forward, turning a while, using and firing often.
struct Pilot {
    std::mt19937 rng;
    int hold = 0;
    int turn = 0;  // -1 left, 0 none, 1 right
    bool back = false;

    void Step()
    {
        if (--hold <= 0) {
            hold = 10 + static_cast<int>(rng() % 60);
            const unsigned r = rng() % 10;
            turn = r < 3 ? -1 : r < 6 ? 1 : 0;
            back = rng() % 8 == 0;
            Keyboard[sc_LShift] = rng() % 3 == 0;
            Keyboard[sc_Alt] = rng() % 6 == 0;
            const int weapon = static_cast<int>(rng() % 12);
            for (int w = 0; w < 4; w++)
                Keyboard[sc_1 + w] = weapon == w;
        }
        Keyboard[sc_UpArrow] = !back;
        Keyboard[sc_DownArrow] = back;
        Keyboard[sc_LeftArrow] = turn < 0;
        Keyboard[sc_RightArrow] = turn > 0;
        Keyboard[sc_Space] = rng() % 4 == 0;
        Keyboard[sc_Control] = rng() % 3 == 0;
    }
};

Session current;
Pilot pilot;
int frame;
std::string fault;

bool InsideWall(const objstruct* ob)
{
    const int x = ob->posx >> 16;
    const int y = ob->posy >> 16;
    if (x < 0 || y < 0 || x >= MAPSIZE || y >= MAPSIZE)
        return true;
    const uint8_t t = tilegrid[x][y];
    // Behind a moving push-wall the tile it is leaving is open up to the wall's face.
    if (t == DOORSIDEBIT && pwallstate != 0 && x == pwallx && y == pwally)
        return false;
    return t != 0 && !(t & DOORTILEBIT);
}

// Random walking keeps to the rooms near the start; every so often the player is carried to a
// random free floor tile, so every room, door and enemy of the level gets its turn.
constexpr int kHop = 20 * 70;

void Hop()
{
    for (int tries = 0; tries < 1000; tries++) {
        const int x = 1 + static_cast<int>(pilot.rng() % (MAPSIZE - 2));
        const int y = 1 + static_cast<int>(pilot.rng() % (MAPSIZE - 2));
        const int spot = MapSpot(0, x, y);
        if (tilegrid[x][y] != 0 || tileowner[x][y] != 0 || spot < AREATILE ||
            spot >= AREATILE + NUMAREAS)
            continue;
        playeractor->posx = (x << TILESHIFT) + TILEGLOBAL / 2;
        playeractor->posy = (y << TILESHIFT) + TILEGLOBAL / 2;
        playeractor->facing = static_cast<int16_t>(pilot.rng() % 360);
        Thrust(0, 0);
        return;
    }
}

void EveryFrame()
{
    frame++;
    for (objstruct* ob = playeractor; ob; ob = ob->nextactor) {
        if (fault.empty() && InsideWall(ob)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "frame %d: actor of kind %d at (%.2f, %.2f) stands in wall code %d",
                          frame, static_cast<int>(ob->kind), ob->posx / 65536.0,
                          ob->posy / 65536.0, tilegrid[ob->posx >> 16][ob->posy >> 16]);
            fault = text;
        }
    }
    if (current.immortal)
        progress.rounds = 99;
    // Deaths replay the level and the walk goes on; with no score the end of the game asks
    // for no high-score name.
    progress.livesleft = 3;
    progress.points = 0;
    pilot.Step();
    if (frame % kHop == 0)
        Hop();
    if (frame >= current.frames || !fault.empty()) {
        // Ended as the menu's end-game does; an abort would only replay the level.
        progress.livesleft = 0;
        killeractor = nullptr;
        exitreason = EXIT_DIED;
    }
}

class Soak : public ::testing::TestWithParam<Session> {
protected:
    // The tests replace the key checks; the default comes back when a test ends.
    PL_CallsGuard<void (*)()> playKeysGuard{checkplaykeys, defaultcheckplaykeys};
    TempDir dir{"soak"};
    char cwd[4096] = {};

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        CopyDataSet(dir.path());
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        PL_UseVirtualClock(1000);
        optNoWait = true;
        screenWidth = 320;
        screenHeight = 200;
        fullscreen = false;
        CheckForEpisodes();
        StartupAll();
        // A death waits for the FM death cry, which the mixer plays in real time however fast
        // the virtual clock runs; without FM effects the sequence costs game time only.
        SD_SetSoundMode(FX_OFF);
        // The tally, the end-of-demo message and the high-score screen wait for a key.
        AnswerWaits(sc_Return);
    }

    void TearDown() override
    {
        immortality = 0;
        StopAnsweringWaits();
        ShutdownAll();
        (void)!chdir(cwd);
    }
};

TEST_P(Soak, PlaysForMinutesWithoutACrashOrAnActorInAWall)
{
    current = GetParam();
    pilot = Pilot{std::mt19937(1000u * current.level + 10u * current.skill + current.immortal)};
    frame = 0;
    fault.clear();
    checkplaykeys = EveryFrame;

    immortality = current.immortal ? 1 : 0;
    ResetProgress(current.skill, 0);
    progress.levelnum = static_cast<int16_t>(current.level);
    const uint32_t start = PL_GetTicks();
    RunGame();

    EXPECT_EQ(fault, "");
    EXPECT_EQ(frame, current.frames);
    // Every frame advances at least one tic; a frame that takes longer than ten is a hang.
    EXPECT_LE(PL_GetTicks() - start, static_cast<uint32_t>(frame) * 150u + 5000u);
}

// Three minutes of game time at 70 tics a second, one tic a frame on the virtual clock.
constexpr int kLong = 3 * 60 * 70;

INSTANTIATE_TEST_SUITE_P(Halvard, Soak,
                         ::testing::Values(Session{0, 0, kLong, true}, Session{0, 1, kLong, true},
                                           Session{0, 2, kLong, true}, Session{0, 3, kLong, true},
                                           Session{0, 3, kLong, false},
                                           Session{1, 0, kLong, true}, Session{1, 1, kLong, true},
                                           Session{1, 2, kLong, true}, Session{1, 3, kLong, true},
                                           Session{1, 3, kLong, false}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level) + "Skill" +
                                    std::to_string(info.param.skill) +
                                    (info.param.immortal ? "" : "Mortal");
                         });

}  // namespace
