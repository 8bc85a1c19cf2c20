// Positional sound: the stereo position of a map point seen from the eye, and digitized
// sounds that remember their spot and follow the player.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>
#include <string>

#include "br_game.h"
#include "br_play.h"
#include "br_trig.h"
#include "br_view.h"
#include "br_world.h"
#include "ks_sd.h"
#include "support/process.h"
#include "game/world_maps.h"
#include "pl_clock.h"
#include "support/sound_fixture.h"
#include "pl_calls.h"

using namespace soundtest;

namespace {

constexpr int32_t kTile = 65536;

// The eye at the centre of tile (32, 32), looking along `angle` degrees.
void PlaceEyeAt(int angle)
{
    InitTrigTables();
    eyeX = 32 * kTile + kTile / 2;
    eyeY = 32 * kTile + kTile / 2;
    eyeSin = sinByDegree[angle];
    eyeCos = cosByDegree[angle];
}

TEST(StereoPosition, EdgeCases)
{
    struct Case {
        const char* what;
        int angle;
        double dx, dy;  // tiles from the eye in map x and y (y grows south)
        int left, rightAttn;
    };
    const Case cases[] = {
        {"at the eye", 0, 0, 0, 0, 0},
        {"two tiles to the left", 0, 0, -2, 0, 6},
        {"two tiles to the left, facing north", 90, -2, 0, 0, 6},
        {"ten tiles ahead", 0, 10, 0, 8, 8},
        {"ten tiles ahead and off to the side", 0, 10, 3, 8, 8},
        {"ten tiles behind", 0, -10, 0, 8, 8},
        {"far to the right", 0, 0, 20, 8, 8},
        {"far to the left", 0, 0, -20, 8, 8},
        {"three tiles behind", 0, -3, 0, 2, 1},
        // Half a tile to the left floors to -1, not 0.
        {"half a tile left, two ahead", 0, 2.3, -0.5, 0, 1},
        {"one tile right, one ahead", 0, 1, 1, 4, 0},
    };
    for (const Case& c : cases) {
        PlaceEyeAt(c.angle);
        ComputeStereoPosition(eyeX + int32_t(c.dx * kTile), eyeY + int32_t(c.dy * kTile));
        EXPECT_EQ(leftattn, c.left) << c.what;
        EXPECT_EQ(rightattn, c.rightAttn) << c.what;
    }
}

TEST(StereoPosition, TablesFadeToSilenceBeyondEightTiles)
{
    for (int d = 8; d < 15; d++)
        for (int s = 0; s < 30; s++) {
            EXPECT_EQ(leftattntable[d][s], 8);
            EXPECT_EQ(rightattntable[d][s], 8);
        }
    // Full volume on both sides only near the line of sight, close by.
    EXPECT_EQ(leftattntable[0][15], 0);
    EXPECT_EQ(rightattntable[0][15], 0);
}

class PositionalSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        layer = std::make_unique<SoundLayer>(
            Options().Digi({SquareSamples(400), SquareSamples(400)}));
        ASSERT_TRUE(layer->started());
        BuildDigiMap();
        for (int s = 0; s < NUMSOUNDS; s++)
            layer->InstallFmEffect(s, FmEffectChunk(1, 4, Bytes(4, 50), SineInstrument()));
        for (soundspot_t& spot : soundspots)
            spot.active = 0;
        PlaceEyeAt(0);
    }
    std::unique_ptr<SoundLayer> layer;
};

TEST_F(PositionalSound, DigitizedSoundRemembersItsSpot)
{
    SD_SetDigiDevice(DIGI_MIXER);
    SD_SetSoundMode(FX_ADLIB);
    const int32_t x = eyeX + 3 * kTile, y = eyeY - kTile;
    PlaySoundAt(21, x, y);

    int active = -1;
    for (int i = 0; i < SD_MIXCHANNELS; i++)
        if (soundspots[i].active)
            active = i;
    ASSERT_GE(active, 2);  // a shared channel
    EXPECT_EQ(Mix_Playing(active), 1);
    EXPECT_EQ(soundspots[active].spotx, x);
    EXPECT_EQ(soundspots[active].spoty, y);

    // The channel's end clears its spot.
    Mix_HaltChannel(active);
    EXPECT_EQ(soundspots[active].active, 0);
}

TEST_F(PositionalSound, NoSpotWithoutADigitizedChannel)
{
    struct Case {
        int32_t fx, digi;
        int sound;
    };
    // FM only; a sound with no digitized version; everything off.
    for (const Case c : {Case{FX_ADLIB, DIGI_OFF, 21}, Case{FX_ADLIB, DIGI_MIXER, 5},
                         Case{FX_OFF, DIGI_OFF, 21}}) {
        SD_SetSoundMode(c.fx);
        SD_SetDigiDevice(c.digi);
        PlaySoundAt(c.sound, eyeX + kTile, eyeY);
        for (const soundspot_t& spot : soundspots)
            EXPECT_EQ(spot.active, 0) << c.fx << " " << c.digi << " " << c.sound;
    }
}

TEST_F(PositionalSound, ShotsShareChannelZero)
{
    SD_SetDigiDevice(DIGI_MIXER);
    // Sound 24's list slot is 5; this page file has only two sounds, so give it slot 1.
    DigiMap[24] = 1;
    DigiChannel[1] = 0;
    SD_PrepareSound(1);
    PlaySoundAt(24, eyeX + kTile, eyeY);
    PlaySoundAt(24, eyeX + 2 * kTile, eyeY);
    EXPECT_EQ(soundspots[0].active, 1);
    EXPECT_EQ(soundspots[0].spotx, eyeX + 2 * kTile);
    EXPECT_EQ(Mix_Playing(0), 1);
}

// The world's door sounds come through here: heard from the door, remembered on the channel.
TEST(PositionalWorld, OpeningDoorIsHeardFromTheDoor)
{
    std::vector<Bytes> digi(4, SquareSamples(2000));
    SoundLayer layer{Options().Digi(digi)};
    ASSERT_TRUE(layer.started());
    BuildDigiMap();  // sound 18 is digitized slot 3
    SD_SetDigiDevice(DIGI_MIXER);
    for (soundspot_t& spot : soundspots)
        spot.active = 0;

    PL_UseVirtualClock();
    frametics = 4;
    TestMap map;
    map.Draw(1, 1, {"000#111", "000|111", "000#111"});
    map.Object(2, 2, 19);  // the player, west of the door at (4, 2)
    {
        PL_CallsGuard<objectspawns_t> spawns{objectspawns, defaultobjectspawns};
        spawns->player = PlaceTestPlayer;
        LoadTestMap(map);
    }
    PlaceEyeAt(0);
    eyeX = (2 << 16) + 0x8000;
    eyeY = (2 << 16) + 0x8000;

    OperateDoor(0);
    MoveDoors();
    int channel = -1;
    for (int i = 0; i < SD_MIXCHANNELS; i++)
        if (soundspots[i].active)
            channel = i;
    ASSERT_GE(channel, 2);
    EXPECT_EQ(soundspots[channel].spotx, (4 << 16) + 0x8000);
    EXPECT_EQ(soundspots[channel].spoty, (2 << 16) + 0x8000);
    EXPECT_EQ(Mix_Playing(channel), 1);
}

// Through the real mixer: a long sound to the left moves to the right when the player turns
// around, and the balance in the captured output follows.
TEST(PositionalCapture, BalanceFollowsThePlayerAsTheyTurn)
{
    TempDir out("capture");
    const std::string path = out.file("out.raw");
    long turnedAt = 0;
    {
        SoundLayer layer(Options().Digi({SquareSamples(7042 * 2, 8)}).Disk(path).RealTime());
        ASSERT_TRUE(layer.started());
        BuildDigiMap();
        SD_SetDigiDevice(DIGI_MIXER);
        PlaceEyeAt(0);
        PlaySoundAt(21, eyeX, eyeY - 2 * kTile);  // two tiles to the left: left 0, right 6

        ASSERT_TRUE(WaitForCapture(path, FileBytes(path) + 4 * 22050));
        PlaceEyeAt(180);  // turned around: now two tiles to the right, left 7 and right 0
        RefreshSoundPositions();
        turnedAt = FileBytes(path) / 4;
        ASSERT_TRUE(WaitForCapture(path, FileBytes(path) + 4 * 44100));
    }
    const Capture cap = ReadCapture(path);
    const std::vector<Burst> bursts = FindBursts(cap, 200, 100);
    ASSERT_EQ(bursts.size(), 1u);
    const size_t first = bursts[0].first, last = bursts[0].last;
    ASSERT_LT(first + 8000, size_t(turnedAt));
    ASSERT_GT(last, size_t(turnedAt) + 16000);

    // Attenuation a pans to 255 - 16a out of 255.
    const double before =
        SideEnergy(cap.right, first, first + 8000) / SideEnergy(cap.left, first, first + 8000);
    const double after =
        SideEnergy(cap.left, last - 8000, last) / SideEnergy(cap.right, last - 8000, last);
    EXPECT_NEAR(before, 159.0 / 255.0, 0.01);
    EXPECT_NEAR(after, 143.0 / 255.0, 0.01);
}

}  // namespace
