// A game started at a level: the level-start steps, the play loop until the level ends, and
// the relic that moves the player to the hidden level at the same spot.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "br_agent.h"
#include "br_draw.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_world.h"
#include "engine/archive_fixture.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_pm.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "halvard.h"
#include "writers.h"
#include "world_maps.h"
#include "play_layers.h"
#include "answer_waits.h"
#include "pl_calls.h"

namespace fs = std::filesystem;

namespace {

// Walls of code 1 (and the door pages), the pistol's sprites, no sounds.
hlv::Bytes PageFile()
{
    constexpr int firstSprite = 10;
    std::vector<hlv::Bytes> pages;
    for (int p = 0; p < firstSprite; p++)
        pages.push_back(hlv::EncodeWall(hlv::Image(64, 64, static_cast<uint8_t>(40 + p))));
    for (int s = 0; s < 421; s++) {
        if (s < SPR_PISTOLREADY || s >= SPR_PISTOLREADY + 5) {
            pages.push_back({});
            continue;
        }
        hlv::Image gun(64, 64, 8);
        gun.opaque.assign(64 * 64, 0);
        for (int y = 48; y < 64; y++)
            gun.opaque[y * 64 + 32] = 1;
        pages.push_back(hlv::EncodeSprite(gun));
    }
    pages.push_back(hlv::SplitSounds({}).directory);
    return hlv::BuildPageFile(pages, firstSprite, firstSprite + 421);
}

class Game : public ::testing::Test {
protected:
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

        // Levels 0 and 1 and the hidden level 20 are the same corridor running east from (4, 10).
        TestMap map;
        map.Draw(4, 10, {"11111111111111111111"});
        map.Object(4, 10, 20);
        hlv::Level level;
        level.name = "corridor";
        level.planes[0] = map.plane0;
        level.planes[1] = map.plane1;
        hlv::DataSet data;
        data.levels[0] = level;
        data.levels[1] = level;
        data.levels[20] = level;
        hlv::FillPlaceholders(data);
        dir = std::make_unique<ArchiveDir>("run-game");
        dir->WriteDataSet(data);
        // The Halvard pictures for the play screen, and walls to draw the view with.
        CopyHalvardGraphics(dir->path());
        dir->Write("vswap.hlv", PageFile());

        StartPlayLayers();

        ResetProgress(2, 0);
        progress.startscore = 700;
        progress.points = 12345;  // a game starting at a level scores from startscore
        // The tally, the end-of-demo message and the high-score screen wait for a key.
        AnswerWaits(sc_Return);
    }

    void TearDown() override { StopAnsweringWaits(); }
    // The tests replace the key checks; the default comes back when a test ends.
    PL_CallsGuard<void (*)()> playKeysGuard{checkplaykeys, defaultcheckplaykeys};
};

TEST_F(Game, ALevelStartsScoredFromItsStartAndTheGameEndsWithIt)
{
    progress.levelnum = 1;  // the last level of the data set
    static int frames;
    frames = 0;
    checkplaykeys = [] {
        EXPECT_TRUE(inlevel);
        if (++frames == 3)
            exitreason = EXIT_LEVELDONE;
    };
    RunGame();
    EXPECT_EQ(frames, 3);
    // Level index 1 done at once: its par of 3:30 left whole, 210 s at 500 points.
    EXPECT_EQ(progress.points, 700 + 210 * 500);
    EXPECT_FALSE(inlevel);
    EXPECT_FALSE(newgamerequested);
    EXPECT_FALSE(fizzlenext) << "the first frame fizzled in";
    EXPECT_EQ(playeractor->tilex, 4);
    EXPECT_EQ(playeractor->curstate, &playerReadyState) << "the level's player is spawned";
    EXPECT_EQ(progress.keys, 0);
}

// Clock waits while the first frame of a level dissolves in, and how many of them had the
// screen faded to black.
int fizzleWaits = 0, fizzleWaitsFaded = 0;
void WatchTheFizzle(uint32_t)
{
    if (!fizzlenext)
        return;
    fizzleWaits++;
    fizzleWaitsFaded += screenfaded;
}

TEST_F(Game, TheFirstFrameDissolvesInAfterTheEntryScreenWithThePaletteUp)
{
    progress.livesleft = 0;  // the game ends with the first frame
    checkplaykeys = [] { exitreason = EXIT_DIED; };
    fizzleWaits = fizzleWaitsFaded = 0;
    PL_SetClockHook(WatchTheFizzle);
    RunGame();
    EXPECT_GT(fizzleWaits, 10);
    EXPECT_EQ(fizzleWaitsFaded, 0) << "the dissolve ran unseen under a black palette";
}

TEST_F(Game, TheRelicMovesThePlayerToTheHiddenLevelAtTheSameSpot)
{
    static int frames;
    frames = 0;
    checkplaykeys = [] {
        frames++;
        if (frames == 1) {
            // Taken where the player stands, having turned and walked a little.
            playeractor->posx = (9 << 16) + 0x1234;
            playeractor->facing = 180;
            GivePoints(300);
            relictaken = true;
            relicx = playeractor->posx;
            relicy = playeractor->posy;
            relicangle = playeractor->facing;
            exitreason = EXIT_LEVELDONE;
        } else if (frames == 2) {
            EXPECT_EQ(progress.levelnum, 20);
            EXPECT_EQ(playeractor->posx, (9 << 16) + 0x1234);
            EXPECT_EQ(playeractor->facing, 180);
            EXPECT_EQ(playeractor->tilex, 9) << "tile and area follow the new position";
            EXPECT_EQ(playeractor->areanumber, 1);
            EXPECT_FALSE(relictaken);
            // Ended from the menu: a death with no lives left.
            progress.livesleft = 0;
            exitreason = EXIT_DIED;
        }
    };
    RunGame();
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(progress.startscore, 1000) << "the score carries over";
    EXPECT_EQ(progress.points, 1000);
}

}  // namespace
