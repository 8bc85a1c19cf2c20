// The screens between levels on the virtual clock, drawn from the Halvard data set: the tally
// with its counts, sounds and bonus, the end-of-demo box, and the level-entry screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "br_game.h"
#include "br_inter.h"
#include "br_main.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "support/events.h"
#include "support/golden.h"
#include "support/process.h"
#include "pl_calls.h"

namespace {

// What the tally played, one mark per event: "[n]" a sound started, "|" the sound stopped,
// "." a wait for the sound ended (one per counting step, and one after each count).
std::string heard;
uint32_t soundEnds = 0, lastQuery = 0;
int playingNow = 0;
std::function<void(int sound)> onSound;  // runs as each sound starts

int FakePlay(int sound)
{
    heard += "[" + std::to_string(sound) + "]";
    playingNow = sound;
    soundEnds = PL_GetTicks() + 20;  // a short tick, so the breathing loop runs a few times
    if (onSound)
        onSound(sound);
    return 0;
}

uint16_t FakePlaying()
{
    lastQuery = PL_GetTicks();
    if (playingNow && PL_GetTicks() < soundEnds)
        return static_cast<uint16_t>(playingNow);
    heard += ".";
    playingNow = 0;
    return 0;
}

void FakeStop()
{
    heard += "|";
    playingNow = 0;
}

std::vector<uint8_t> Screen()
{
    const uint8_t* p = VL_LockSurface(screenBuffer);
    std::vector<uint8_t> v(p, p + static_cast<size_t>(bufferPitch) * screenHeight);
    VL_UnlockSurface(screenBuffer);
    return v;
}

void PushKey(int32_t sym)
{
    SDL_Event down = KeyEvent(sym, true), up = KeyEvent(sym, false);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
}

// The final wait of the tally is the first stretch of a second with the palette up and no
// sound asked about; there the frame is kept and keys are given from then on.
std::vector<uint8_t> finalFrame, messageFrame;
uint32_t nextKey = 0;
bool answering = false;

void AnswerTheFinalWait(uint32_t now)
{
    if (!answering) {
        if (screenfaded || now - lastQuery < 1000)
            return;
        answering = true;
        finalFrame = Screen();
    }
    if (now < nextKey)
        return;
    if (heard.find("[44]") != std::string::npos && messageFrame.empty())
        messageFrame = Screen();
    nextKey = now + 100;
    PushKey(sc_Return);
}

class Tally : public ::testing::Test {
protected:
    TempDir dir{"tally"};
    char cwd[4096] = {};

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        CopyDataSet(dir.path());
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        PL_UseVirtualClock(1000);
        optNoWait = true;
        screenWidth = static_cast<unsigned>(Width());
        screenHeight = static_cast<unsigned>(Height());
        fullscreen = false;
        CheckForEpisodes();
        StartupAll();
        heard.clear();
        playingNow = 0;
        onSound = nullptr;
        finalFrame.clear();
        messageFrame.clear();
        answering = false;
        nextKey = 0;
        for (LRstruct& r : LevelRatios)
            r = {-1, -1, -1, -1};
        ResetProgress(2, 0);
        progress.points = progress.startscore = 1000;
        progress.extralifeat = 1 << 30;  // no extra life in the way of the figures
    }

    // The screen the layers start on.
    virtual int Width() const { return 320; }
    virtual int Height() const { return 200; }

    void TearDown() override
    {
        PL_SetClockHook(nullptr);
        (void)!chdir(cwd);
    }
    PL_CallsGuard<intersounds_t> soundGuard{intersounds, defaultintersounds,
                                            {FakePlay, FakePlaying, FakeStop}};

    // Runs the tally of level index `level` after `seconds` with the counters given as
    // {found, total} for kills, secrets and treasure.
    void Run(int level, int seconds, const int (&counts)[3][2])
    {
        mapon = level;
        progress.levelnum = static_cast<int16_t>(level);
        progress.leveltics = seconds * 70;
        progress.killsmade = static_cast<int16_t>(counts[0][0]);
        progress.killsum = static_cast<int16_t>(counts[0][1]);
        progress.secretcount = static_cast<int16_t>(counts[1][0]);
        progress.secretsum = static_cast<int16_t>(counts[1][1]);
        progress.treasurefound = static_cast<int16_t>(counts[2][0]);
        progress.treasuretotal = static_cast<int16_t>(counts[2][1]);
        DrawPlayFrame();
        lastQuery = PL_GetTicks();
        PL_SetClockHook(AnswerTheFinalWait);
        ShowLevelTally();
        PL_SetClockHook(nullptr);
    }
};

// The marks of a count from 0 to `last`, the tick sound at every `every`-th step.
std::string Count(int last, int every)
{
    std::string s;
    for (int i = 0; i <= last; i++)
        s += (i % every == 0 ? "[42]." : ".");
    return s;
}

// A ratio count and what ends it: 100 % and 0 % stop the tick and play their own sound.
std::string Ratio(int percent)
{
    const std::string end = percent >= 100 ? "|[48]." : percent == 0 ? "|[47]." : "[43].";
    return Count(percent, 10) + end;
}

struct TallyCase {
    const char* name;
    int level, seconds;
    int counts[3][2];
    std::string heard;
    int32_t bonus;
    LRstruct stored;
};

class TallyCounts : public Tally, public ::testing::WithParamInterface<TallyCase> {};

TEST_P(TallyCounts, CountAndGiveTheBonus)
{
    const TallyCase& c = GetParam();
    Run(c.level, c.seconds, c.counts);
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(progress.points, 1000 + c.bonus);
    const LRstruct& r = LevelRatios[c.level];
    EXPECT_EQ(r.kill, c.stored.kill);
    EXPECT_EQ(r.secret, c.stored.secret);
    EXPECT_EQ(r.treasure, c.stored.treasure);
    EXPECT_EQ(r.time, c.stored.time);
    EXPECT_TRUE(screenfaded) << "the tally ends faded out";
    EXPECT_EQ(grsegs[GR_TALLY_FIRST], nullptr) << "the lettering is freed";
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TallyCounts,
    ::testing::Values(
        // Par 1:30, done in 1:00: 30 s left at 500 points, counted 0 to 30 with one tick.
        // Nothing to kill, find or pick up gives 0 % with its own sound.
        TallyCase{"Level0InAMinuteWithNothingToCount", 0, 60, {{0, 0}, {0, 0}, {0, 0}},
                  Count(30, 50) + "[43]." + Ratio(0) + Ratio(0) + Ratio(0), 15000,
                  {0, 0, 0, 60}},
        TallyCase{"EverythingFoundAddsThirtyThousand", 0, 60, {{7, 7}, {2, 2}, {5, 5}},
                  Count(30, 50) + "[43]." + Ratio(100) + Ratio(100) + Ratio(100),
                  15000 + 30000, {100, 100, 100, 60}},
        // Past par (2:45): no time count. Ratios round down.
        TallyCase{"PastParRatiosRoundDown", 2, 200, {{3, 4}, {1, 3}, {0, 5}},
                  Ratio(75) + Ratio(33) + Ratio(0), 0, {75, 33, 0, 200}},
        // Exactly on par leaves no time either.
        TallyCase{"OnParLeavesNoTime", 0, 90, {{1, 2}, {0, 0}, {3, 3}},
                  Ratio(50) + Ratio(0) + Ratio(100), 10000, {50, 0, 100, 90}},
        // Over 99 minutes the clock stops at 99:00.
        TallyCase{"OverNinetyNineMinutes", 3, 100 * 60, {{0, 1}, {0, 1}, {0, 1}},
                  Ratio(0) + Ratio(0) + Ratio(0), 0, {0, 0, 0, 5940}},
        // The levels without par: only the fixed bonus, nothing counted or stored.
        TallyCase{"Level4HasNoPar", 4, 30, {{1, 1}, {1, 1}, {1, 1}}, "", 15000, {-1, -1, -1, -1}},
        TallyCase{"Level9HasNoPar", 9, 30, {{1, 1}, {1, 1}, {1, 1}}, "", 15000, {-1, -1, -1, -1}},
        TallyCase{"Level15HasNoPar", 15, 30, {{1, 1}, {1, 1}, {1, 1}}, "", 15000,
                  {-1, -1, -1, -1}},
        TallyCase{"Level17HasNoPar", 17, 30, {{1, 1}, {1, 1}, {1, 1}}, "", 15000,
                  {-1, -1, -1, -1}},
        TallyCase{"Level19HasNoPar", 19, 30, {{1, 1}, {1, 1}, {1, 1}}, "", 15000,
                  {-1, -1, -1, -1}},
        TallyCase{"Level16HasItsPar", 16, 300, {{0, 0}, {0, 0}, {0, 0}},
                  Count(60, 50) + "[43]." + Ratio(0) + Ratio(0) + Ratio(0), 30000,
                  {0, 0, 0, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tally, AKeyDuringTheCountShowsTheEndAndGivesTheWholeBonus)
{
    // The key goes in as the kill count reaches 20.
    static int ticks;
    ticks = 0;
    onSound = [](int sound) {
        if (sound == 42 && ++ticks == 1 + 3)
            PushKey(sc_Space);
    };
    Run(0, 60, {{7, 7}, {2, 2}, {5, 5}});
    EXPECT_EQ(heard, Count(30, 50) + "[43]." + Count(20, 10)) << "the count stopped at once";
    EXPECT_EQ(progress.points, 1000 + 45000);
    EXPECT_EQ(LevelRatios[0].kill, 100);
    EXPECT_EQ(LevelRatios[0].treasure, 100);

    // What was shown is the same as at the end of a full count (but for the breathing
    // picture, whose frame depends on the moment).
    std::vector<uint8_t> cut = finalFrame;
    heard.clear();
    progress.points = 1000;
    onSound = nullptr;
    finalFrame.clear();
    answering = false;
    nextKey = 0;
    Run(0, 60, {{7, 7}, {2, 2}, {5, 5}});
    ASSERT_EQ(finalFrame.size(), cut.size());
    for (int y = 16; y < 16 + 96; y++)
        for (int x = 0; x < 96; x++)
            cut[y * bufferPitch + x] = finalFrame[y * bufferPitch + x];
    EXPECT_TRUE(finalFrame == cut);
    ExpectGoldenFrame("tally_end", finalFrame.data(), 320, 200, bufferPitch);
}

TEST_F(Tally, TheCountInProgress)
{
    static std::vector<uint8_t> midway;
    static int ticks;
    ticks = 0;
    midway.clear();
    // The secret count's first tick: time and kills done, the secrets about to count.
    onSound = [](int sound) {
        if (sound == 42 && ++ticks == 1 + 11 + 1)
            midway = Screen();
    };
    Run(0, 60, {{7, 7}, {1, 2}, {5, 5}});
    ASSERT_FALSE(midway.empty());
    ExpectGoldenFrame("tally_counting", midway.data(), 320, 200, bufferPitch);
}

TEST_F(Tally, TheLastLevelOfTheDataSetEndsWithTheDemoMessage)
{
    Run(1, 100, {{1, 1}, {0, 0}, {0, 0}});
    EXPECT_EQ(heard.substr(heard.size() - 4), "[44]") << "the end-of-demo sound comes last";
    ASSERT_FALSE(messageFrame.empty());
    ExpectGoldenFrame("demo_end_message", messageFrame.data(), 320, 200, bufferPitch);
    EXPECT_EQ(grsegs[GR_FONT1], nullptr);
    EXPECT_EQ(progress.points, 1000 + (210 - 100) * 500 + 10000);
}

// The tally draws in the 320 x 200 space scaled up from the top left; on screens whose
// height is not a multiple of 200 its backdrop reaches down to the status bar.
struct TallySize {
    int width, height;
};

class TallyScales : public Tally, public ::testing::WithParamInterface<TallySize> {
protected:
    int Width() const override { return GetParam().width; }
    int Height() const override { return GetParam().height; }
};

TEST_P(TallyScales, CountsToTheEndOnEveryScreen)
{
    Run(0, 60, {{1, 1}, {1, 2}, {0, 0}});
    EXPECT_EQ(progress.points, 1000 + 15000 + 10000);
    const int s = static_cast<int>(scaleFactor);
    const size_t lastBackdropRow = static_cast<size_t>(screenHeight - 39 * s - 1);
    EXPECT_EQ(finalFrame[lastBackdropRow * bufferPitch + screenWidth - 1], 127);
}

INSTANTIATE_TEST_SUITE_P(Screens, TallyScales,
                         ::testing::Values(TallySize{640, 400}, TallySize{1024, 768},
                                           TallySize{1280, 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// ---------------------------------------------------------------------------------------
// The level-entry screen

std::vector<uint8_t> entryFrame;
uint32_t entryStart = 0;

void KeepTheEntryScreen(uint32_t now)
{
    if (entryFrame.empty() && !screenfaded && now - entryStart > 500)
        entryFrame = Screen();
}

struct EntrySize {
    int width, height;
};

class EntryScreen : public Tally, public ::testing::WithParamInterface<EntrySize> {
protected:
    int Width() const override { return GetParam().width; }
    int Height() const override { return GetParam().height; }
};

// At every scale the get-ready picture is centred above the status bar, its progress bar full
// along the bottom of the picture's text window, and the palette is up when the level's
// first frame is revealed.
TEST_P(EntryScreen, ShowsTheGetReadyPictureWithAFullBar)
{
    const EntrySize size = GetParam();
    mapon = 0;
    progress.levelnum = 0;

    DrawPlayFrame();
    entryFrame.clear();
    entryStart = PL_GetTicks();
    PL_SetClockHook(KeepTheEntryScreen);
    const uint32_t start = GetTimeCount();
    ShowLevelEntryScreen();
    PL_SetClockHook(nullptr);
    EXPECT_GE(GetTimeCount() - start, 70u) << "it stays a second";
    EXPECT_FALSE(screenfaded) << "the first frame must not fizzle in under a black palette";
    ASSERT_FALSE(entryFrame.empty());

    const int s = static_cast<int>(scaleFactor), sw = size.width, sh = size.height;
    const int wx = (sw - 224 * s) / 2, wy = (sh - 88 * s) / 2;
    // The bar: colours 55 and 50 in the bottom rows of the window.
    int left = sw, right = -1, top = sh, bottom = -1;
    for (int y = wy; y < wy + 88 * s; y++)
        for (int x = wx; x < wx + 224 * s; x++) {
            const uint8_t c = entryFrame[static_cast<size_t>(y) * bufferPitch + x];
            if (y >= wy + 40 * s && (c == 55 || c == 50)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    EXPECT_EQ(left, wx + 5 * s);
    EXPECT_EQ(right, wx + 5 * s + 214 * s - 1);
    EXPECT_EQ(top, wy + 45 * s);
    EXPECT_EQ(bottom, wy + 47 * s - 1);
    EXPECT_EQ(left - 0, sw - 1 - right) << "centred";
    // Above the status bar the screen is the border colour outside the picture.
    EXPECT_EQ(entryFrame[static_cast<size_t>(wy - 1) * bufferPitch + sw / 2], 127);
    EXPECT_EQ(entryFrame[static_cast<size_t>(sh - 40 * s - 1) * bufferPitch + sw - 1], 127);
    if (s == 1)
        ExpectGoldenFrame("entry_screen", entryFrame.data(), 320, 200, bufferPitch);
}

INSTANTIATE_TEST_SUITE_P(Scales, EntryScreen,
                         ::testing::Values(EntrySize{320, 200}, EntrySize{640, 400},
                                           EntrySize{960, 600}, EntrySize{1280, 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
