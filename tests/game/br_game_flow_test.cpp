// A game across levels: what follows the play loop. The next level (and the secret ones),
// the death sequence with its restart, game over, victory and the end of the data set.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "br_agent.h"
#include "br_draw.h"
#include "br_game.h"
#include "br_menu.h"
#include "br_inter.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_view.h"
#include "br_world.h"
#include "engine/archive_fixture.h"
#include "halvard.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_pm.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "world_maps.h"
#include "writers.h"
#include "play_layers.h"
#include "answer_waits.h"
#include "pl_calls.h"

namespace fs = std::filesystem;

namespace {

// Walls only (the door pages too), empty sprites, no sounds.
hlv::Bytes PageFile()
{
    constexpr int firstSprite = 10;
    std::vector<hlv::Bytes> pages;
    for (int p = 0; p < firstSprite; p++)
        pages.push_back(hlv::EncodeWall(hlv::Image(64, 64, static_cast<uint8_t>(40 + p))));
    // The weapon in hand is drawn every frame: the weapons' sprites (from the knife on) are
    // small bars, the other sprites empty.
    for (int s = 0; s < 421; s++) {
        if (s < SPR_KNIFEREADY) {
            pages.push_back({});
            continue;
        }
        hlv::Image gun(64, 64);
        gun.opaque.assign(64 * 64, 0);
        for (int y = 40; y < 64; y++)
            for (int x = 28; x < 36; x++) {
                gun.opaque[y * 64 + x] = 1;
                gun.at(x, y) = 8;
            }
        pages.push_back(hlv::EncodeSprite(gun));
    }
    pages.push_back(hlv::SplitSounds({}).directory);
    return hlv::BuildPageFile(pages, firstSprite, firstSprite + 421);
}

// Every level slot is a corridor along row 10; the player starts at column 4 + slot % 16, so
// the column tells which map was built.
int StartColumn(int slot) { return 4 + slot % 16; }

// What the play loop saw at each frame, and the script that decides how each frame ends.
struct Seen {
    int level;
    int tilex;
    int32_t points, startscore;
    int lives, hitpoints, rounds, keys, gun;
    int killsmade, treasurefound, secretcount, leveltics;
    bool entered;  // the level-entry screen was shown since the frame before
};
std::vector<Seen> seen;
std::function<void(int frame)> script;

void EveryFrame()
{
    seen.push_back({progress.levelnum, playeractor->tilex, progress.points, progress.startscore,
                    progress.livesleft, progress.hitpoints, progress.rounds, progress.keys,
                    progress.gun, progress.killsmade, progress.treasurefound,
                    progress.secretcount, progress.leveltics, winWidth == 224 * scaleFactor});
    // The entry screen leaves the text window on its picture; nothing else sets that width.
    winWidth = 0;
    script(static_cast<int>(seen.size()));
}

// A level played well: score, counters and keys gained, then the given exit. The time is
// past every par and the corridors hold nothing to count, so the tally gives no bonus except
// on the levels without a par time.
void PlayLevel(int32_t reason)
{
    progress.points += 500;
    progress.killsmade = 3;
    progress.treasurefound = 2;
    progress.secretcount = 1;
    progress.leveltics = 7 * 60 * 70;
    progress.keys = 3;
    exitreason = reason;
}

// Ends the game the way the menu's end-game does.
void EndGame()
{
    progress.livesleft = 0;
    killeractor = nullptr;
    exitreason = EXIT_DIED;
}

class GameFlow : public ::testing::Test {
protected:
    // The tests replace the key checks; the default comes back when a test ends.
    PL_CallsGuard<void (*)()> playKeysGuard{checkplaykeys, defaultcheckplaykeys};
    std::unique_ptr<ArchiveDir> dir;

    void SetUp() override
    {
        PL_UseVirtualClock(1000);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screenWidth = 640;
        screenHeight = 400;
        fullscreen = false;
        VL_SetVGAPlaneMode();
        IN_Startup();

        hlv::DataSet data;
        for (int slot = 0; slot <= 20; slot++) {
            TestMap map;
            map.Draw(4, 10, {"11111111111111111111"});
            map.Object(StartColumn(slot), 10, 20);
            hlv::Level level;
            level.name = "corridor";
            level.planes[0] = map.plane0;
            level.planes[1] = map.plane1;
            data.levels[slot] = level;
        }
        hlv::FillPlaceholders(data);
        dir = std::make_unique<ArchiveDir>("game-flow");
        dir->WriteDataSet(data);
        CopyHalvardGraphics(dir->path());
        dir->Write("vswap.hlv", PageFile());

        StartPlayLayers();

        ResetProgress(2, 0);
        for (int i = 0; i < MaxScores; i++)
            scoretable[i] = defaultscoretable[i];
        for (LRstruct& r : LevelRatios)
            r = {-1, -1, -1, -1};
        seen.clear();
        checkplaykeys = EveryFrame;
        // The tally, the end-of-demo message and the high-score screen wait for a key.
        AnswerWaits(sc_Return);
    }

    void TearDown() override
    {
        script = nullptr;
        StopAnsweringWaits();
    }
};

TEST_F(GameFlow, ALevelDoneGoesToTheNextWithTheScoreKeptAndTheLastLevelEndsTheGame)
{
    progress.startscore = progress.points = 200;
    script = [](int) { PlayLevel(EXIT_LEVELDONE); };
    RunGame();

    ASSERT_EQ(seen.size(), 2u) << "level 1 is the last: completing it ends the game";
    const Seen& next = seen[1];
    EXPECT_EQ(next.level, 1);
    EXPECT_EQ(next.tilex, StartColumn(1)) << "level 1's map was built";
    EXPECT_EQ(next.points, 700);
    EXPECT_EQ(next.startscore, 700);
    EXPECT_EQ(next.keys, 0);
    EXPECT_EQ(next.killsmade, 0);
    EXPECT_EQ(next.treasurefound, 0);
    EXPECT_EQ(next.secretcount, 0);
    EXPECT_LT(next.leveltics, 100);
    EXPECT_EQ(next.lives, 3);
    EXPECT_EQ(progress.levelnum, 1);
    EXPECT_EQ(progress.points, 1200) << "the score at the end is kept";
    EXPECT_FALSE(inlevel);
}

TEST_F(GameFlow, DeathTakesALifeAndRestartsTheLevelFromItsStartScore)
{
    progress.startscore = progress.points = 700;
    script = [](int frame) {
        if (frame == 1) {
            PlayLevel(EXIT_DIED);
            progress.hitpoints = 0;
            progress.rounds = 40;
            progress.bestgun = progress.gun = progress.pickedgun = 3;
        } else {
            EndGame();
        }
    };
    RunGame();

    ASSERT_EQ(seen.size(), 2u);
    const Seen& again = seen[1];
    EXPECT_EQ(again.level, 0);
    EXPECT_EQ(again.tilex, StartColumn(0)) << "the level was built again";
    EXPECT_EQ(again.points, 700);
    EXPECT_EQ(again.startscore, 700);
    EXPECT_EQ(again.lives, 2);
    EXPECT_EQ(again.hitpoints, 100);
    EXPECT_EQ(again.rounds, 8);
    EXPECT_EQ(again.gun, 1);
    EXPECT_EQ(progress.bestgun, 1);
    EXPECT_EQ(again.keys, 0);
    EXPECT_EQ(again.killsmade, 0);
    EXPECT_TRUE(seen[0].entered);
    EXPECT_FALSE(again.entered) << "a restart after a death has no entry screen";
    EXPECT_EQ(LevelRatios[0].time, -1) << "and no tally";
}

TEST_F(GameFlow, TheLastLevelEndsInTheTallyAndTheHighScoreTable)
{
    progress.levelnum = 1;
    progress.startscore = progress.points = 20000;
    script = [](int) {
        PlayLevel(EXIT_LEVELDONE);
        progress.killsum = 4;
    };
    RunGame();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].entered);
    EXPECT_EQ(LevelRatios[1].kill, 75) << "the tally stored the level's ratios";
    EXPECT_EQ(LevelRatios[1].time, 7 * 60);
    EXPECT_EQ(int32_t{scoretable[0].score}, 20500);
    EXPECT_EQ(int{scoretable[0].completed}, 2) << "level 2 recorded as reached";
    EXPECT_STREQ(scoretable[0].playername, "") << "the name was answered with Return";
    EXPECT_STREQ(scoretable[1].playername, defaultscoretable[0].playername);
    EXPECT_EQ(menusong, 20) << "the high-score song";
}

TEST_F(GameFlow, GameOverEntersTheScoreAtDeath)
{
    progress.livesleft = 0;
    progress.startscore = progress.points = 30000;
    script = [](int) {
        progress.points += 500;
        EndGame();
    };
    RunGame();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(progress.livesleft, -1);
    EXPECT_EQ(int32_t{scoretable[0].score}, 30500) << "not the level's start score";
    EXPECT_EQ(int{scoretable[0].completed}, 1);
    EXPECT_EQ(LevelRatios[0].time, -1) << "no tally";
}

// Exits that end the game at once; the score at the end is kept, not put back.
struct Ending {
    const char* name;
    int level;
    int lives;
    int32_t reason;
    int livesafter;
};

class GameEnds : public GameFlow, public ::testing::WithParamInterface<Ending> {};

TEST_P(GameEnds, WithTheScoreItHadAtTheEnd)
{
    static Ending current;
    current = GetParam();
    progress.levelnum = static_cast<int16_t>(current.level);
    progress.livesleft = static_cast<int16_t>(current.lives);
    progress.startscore = progress.points = 300;
    script = [](int) { PlayLevel(current.reason); };
    EnableEndGameMenuItem();
    RunGame();

    EXPECT_EQ(seen.size(), 1u);
    EXPECT_STREQ(MainMenu[MI_VIEWSCORES].label, "View Scores") << "no game runs any more";
    EXPECT_EQ(MainMenu[MI_VIEWSCORES].routine, MenuViewScores);
    EXPECT_EQ(progress.points, 800);
    EXPECT_EQ(progress.levelnum, current.level);
    EXPECT_EQ(progress.livesleft, current.livesafter);
    EXPECT_FALSE(inlevel);
}

INSTANTIATE_TEST_SUITE_P(
    Exits, GameEnds,
    ::testing::Values(Ending{"LastLifeLost", 0, 0, EXIT_DIED, -1},
                      Ending{"LastLevelOfTheDataSetDone", 1, 3, EXIT_LEVELDONE, 3},
                      Ending{"LastLevelLeftBySecretExit", 1, 3, EXIT_SECRETLEVEL, 3},
                      Ending{"Victory", 0, 3, EXIT_VICTORY, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a level's exit leads, and the score the next level starts from.
struct Transition {
    int level;
    int32_t reason;
    int next;
    int32_t startscore;  // 300 at the start, 800 after the level's points, 15800 with the
                         // bonus of a level without par time
};

class LevelExit : public GameFlow, public ::testing::WithParamInterface<Transition> {};

TEST_P(LevelExit, LeadsToItsLevel)
{
    static Transition current;
    current = GetParam();
    progress.levelnum = static_cast<int16_t>(current.level);
    progress.startscore = progress.points = 300;
    script = [](int frame) {
        if (frame == 1)
            PlayLevel(current.reason);
        else
            EndGame();
    };
    RunGame();

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].level, current.next);
    EXPECT_EQ(seen[1].tilex, StartColumn(current.next));
    EXPECT_EQ(seen[1].startscore, current.startscore);
    EXPECT_EQ(seen[1].points, current.startscore);
}

INSTANTIATE_TEST_SUITE_P(
    Halvard, LevelExit,
    ::testing::Values(Transition{0, EXIT_LEVELDONE, 1, 800},
                      Transition{3, EXIT_SECRETLEVEL, 18, 800},
                      Transition{18, EXIT_LEVELDONE, 4, 15800},
                      Transition{11, EXIT_SECRETLEVEL, 19, 800},
                      Transition{19, EXIT_LEVELDONE, 12, 15800},
                      Transition{5, EXIT_SECRETLEVEL, 5, 800},
                      Transition{4, EXIT_ABORT, 4, 300}),
    [](const auto& info) {
        return "Level" + std::to_string(info.param.level) + "Exit" +
               std::to_string(info.param.reason);
    });

TEST_F(GameFlow, ANewGameAskedForDuringPlayStartsAgainFromTheRecord)
{
    progress.levelnum = 0;
    script = [](int frame) {
        if (frame == 1) {
            // The menu's new game: a fresh record at another level.
            ResetProgress(1, 0);
            progress.levelnum = 1;
            progress.startscore = progress.points = 50;
            exitreason = EXIT_ABORT;
        } else {
            EndGame();
        }
    };
    RunGame();

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].level, 1);
    EXPECT_EQ(seen[1].tilex, StartColumn(1));
    EXPECT_EQ(seen[1].lives, 3);
    EXPECT_FALSE(newgamerequested);
}

// The death sequence on its own: the turn toward the killer.
struct Turn {
    const char* name;
    int facing;
    bool killer;
    int killerdx, killerdy;  // tiles from the player, map y downwards
    int target;
    int frames;  // at one tic a frame, two degrees a frame
};

class DeathTurn : public GameFlow, public ::testing::WithParamInterface<Turn> {
protected:
    objstruct killer{};

    // Loads level 0 and runs the death sequence; returns the tics it took.
    uint32_t Die(int facing, const objstruct* by)
    {
        StopAnsweringWaits();  // the death's wait is part of the time measured
        progress.livesleft = 3;
        BuildLevel();
        playeractor->facing = static_cast<int16_t>(facing);
        killeractor = const_cast<objstruct*>(by);
        frametics = 1;
        lasttickcount = static_cast<int32_t>(GetTimeCount());
        const uint32_t start = GetTimeCount();
        PlayerDeath();
        return GetTimeCount() - start;
    }
};

TEST_P(DeathTurn, FacesTheKillerAtTwoDegreesAFrame)
{
    const Turn t = GetParam();
    // A death already facing the killer: everything in the sequence but the turn.
    objstruct ahead{};
    BuildLevel();
    ahead.posx = playeractor->posx + 2 * TILEGLOBAL;
    ahead.posy = playeractor->posy;
    const uint32_t still = Die(0, &ahead);
    EXPECT_EQ(playeractor->facing, 0);

    BuildLevel();
    killer.posx = playeractor->posx + t.killerdx * TILEGLOBAL;
    killer.posy = playeractor->posy + t.killerdy * TILEGLOBAL;
    const uint32_t took = Die(t.facing, t.killer ? &killer : nullptr);
    EXPECT_EQ(playeractor->facing, t.target);
    EXPECT_EQ(took - still, static_cast<uint32_t>(t.frames));
    EXPECT_EQ(progress.gun, 1) << "the weapon comes back with the new life";
}

INSTANTIATE_TEST_SUITE_P(
    Killers, DeathTurn,
    ::testing::Values(Turn{"EastTurningDown", 90, true, 3, 0, 0, 45},
                      Turn{"NorthTurningUp", 10, true, 0, -3, 90, 40},
                      Turn{"EastAcrossZero", 350, true, 3, 0, 0, 5},
                      Turn{"WestAHundredSeventy", 10, true, -3, 0, 180, 85},
                      Turn{"WestBySouth", 0, true, -3, 1, 198, 81},
                      Turn{"NoKillerTurnsRound", 30, false, 0, 0, 210, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameFlow, DeathRevealsARedViewAndTheLastLifeLeavesTheRecordAsItWas)
{
    progress.livesleft = 0;
    progress.points = 4321;
    progress.rounds = 17;
    BuildLevel();
    killeractor = nullptr;
    PlayerDeath();

    EXPECT_EQ(progress.livesleft, -1);
    EXPECT_EQ(progress.gun, -1) << "no weapon is drawn once the game is over";
    EXPECT_EQ(progress.rounds, 17);
    EXPECT_EQ(progress.points, 4321);
    // The view area on the display is the death colour.
    uint8_t* pixels = VL_LockSurface(displaySurface);
    ASSERT_NE(pixels, nullptr);
    const int pitch = displaySurface->pitch;
    int notred = 0;
    for (int y = viewTop; y < viewTop + viewPixHeight; y++)
        for (int x = viewLeft; x < viewLeft + viewPixWidth; x++)
            notred += pixels[y * pitch + x] != 4;
    const uint8_t outside = pixels[(viewTop + viewPixHeight + 4) * pitch + viewLeft];
    VL_UnlockSurface(displaySurface);
    EXPECT_EQ(notred, 0);
    EXPECT_NE(outside, 4) << "only the view is filled";
}

}  // namespace
