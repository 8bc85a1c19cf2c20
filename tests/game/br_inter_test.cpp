// The high-score screen drawn from the Halvard data set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "br_inter.h"
#include "br_main.h"
#include "br_menu.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_calls.h"
#include "pl_clock.h"
#include "support/events.h"
#include "support/golden.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// Covers the high-score table three ways: how it is drawn, which row a result gets, and how a name
// is typed into it. The fixture enters a temporary copy of the data set, starts the layers at 320
// x 200 on the virtual clock and puts the built-in rows back; a test then changes scoretable and
// draws it or enters a result. Keys come from a clock callback: TypeInto loads the text and
// installs TypeTheName, which feeds the keys while EnterHighScore lets the clock advance. The
// placement cases skip the fixture and fill only the global table.
class ScoreScreen : public ::testing::Test {
protected:
    // The clock calls a test installs go back to the defaults when it ends.
    PL_CallsGuard<PL_ClockCalls> clockGuard{clockcalls, defaultclockcalls};
    TempDir dir{"scores"};
    char cwd[4096] = {};

    void SetUp() override
    {
        // Taken before the chdir, so that TearDown can bring the process back for the next test.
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
        // The table is global and outlives a test, so rows changed by an earlier one are
        // overwritten here.
        for (int i = 0; i < MaxScores; i++)
            scoretable[i] = defaultscoretable[i];
    }
    void TearDown() override
    {
        clockcalls = defaultclockcalls;
        (void)!chdir(cwd);
    }

    // Draws the table and returns a copy of the surface, so two drawings can be compared later.
    // Rows are bufferPitch bytes apart: pixel x,y is at y * bufferPitch + x.
    static std::vector<uint8_t> Drawn()
    {
        DrawScoreTable();
        const uint8_t* p = VL_LockSurface(screenBuffer);
        std::vector<uint8_t> v(p, p + static_cast<size_t>(bufferPitch) * 200);
        VL_UnlockSurface(screenBuffer);
        return v;
    }
};

// Level 21 (the whole game) shows the finished-game picture in the level column of its own
// row, and nothing else on the screen changes.
TEST_F(ScoreScreen, AFinishedGameShowsThePictureInPlaceOfTheLevel)
{
    // Extreme entries in the other rows must draw clipped, never outside the screen.
    std::memset(scoretable[0].playername, 'W', MaxHighName);
    scoretable[0].score = INT32_MIN;
    scoretable[6].completed = 65535;

    // Both drawings contain the same extreme rows, so the only difference between them comes from
    // row 2 going from 20 to 21.
    scoretable[2].completed = 20;
    const std::vector<uint8_t> level20 = Drawn();
    scoretable[2].completed = 21;
    const std::vector<uint8_t> finished = Drawn();
    // Drawing must leave font 0 selected and both pictures released.
    EXPECT_EQ(fontnumber, 0);
    EXPECT_EQ(grsegs[GR_SCORES_TITLE], nullptr);
    EXPECT_EQ(grsegs[GR_SCORES_HEAD], nullptr);

    // Rows are 16 pixels apart from 76, so row 2 is at 108 and the picture may touch lines from
    // 107 on.
    const int row = 76 + 16 * 2;
    // pictable is indexed from the first picture chunk, hence the subtraction.
    const int picHeight = pictable[GR_SCORES_HEAD - GR_MENU_BACKDROP].height;
    int changed = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const size_t i = static_cast<size_t>(y) * bufferPitch + x;
            if (level20[i] == finished[i])
                continue;
            changed++;
            EXPECT_TRUE(y >= row - 1 && y < row - 1 + picHeight && x >= 150 && x < 240)
                << "pixel " << x << "," << y << " outside the level column of row 2";
        }
    // Without this, two identical drawings would pass the loop above.
    EXPECT_GT(changed, 20) << "the picture replaced the number";
}

// Where a result goes: the first entry with a lower score, or the same score and a lower
// level reached.
struct Placement {
    const char* name;
    bool builtin;  // the built-in table, else the ladder below
    int32_t score;
    int completed;
    int place;  // -1: not in the table
};

// 50000/3, 40000/2, 40000/2, 30000/1, 20000/1, 10000/1, 5000/1
void Ladder()
{
    // The equal pair in rows 1 and 2 lets the cases show that a tie goes below both rows, not
    // between them.
    const int32_t scores[MaxScores] = {50000, 40000, 40000, 30000, 20000, 10000, 5000};
    const uint16_t levels[MaxScores] = {3, 2, 2, 1, 1, 1, 1};
    for (int i = 0; i < MaxScores; i++) {
        std::snprintf(scoretable[i].playername, sizeof scoretable[i].playername, "P%d", i);
        scoretable[i].score = scores[i];
        scoretable[i].completed = levels[i];
    }
}

class HighScorePlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(HighScorePlacement, FindsItsRow)
{
    const Placement p = GetParam();
    for (int i = 0; i < MaxScores; i++)
        scoretable[i] = defaultscoretable[i];
    // The ladder overwrites name, score and level in the rows just reset.
    if (!p.builtin)
        Ladder();
    EXPECT_EQ(HighScorePlace(p.score, p.completed), p.place);
}

// On the ladder, 40000 at level 2 beats neither equal row and lands on 30000 in row 3, while level
// 3 already beats row 1. The score decides first: 9999 at level 21 does not pass a built-in 10000
// at level 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighScorePlacement,
    ::testing::Values(Placement{"BuiltinTenThousandAtLevelOne", true, 10000, 1, -1},
                      Placement{"BuiltinTenThousandAtLevelTwo", true, 10000, 2, 0},
                      Placement{"BuiltinAboveTenThousand", true, 10001, 1, 0},
                      Placement{"BuiltinBelowTenThousandFinished", true, 9999, 21, -1},
                      Placement{"EqualScoreAndLevelGoesBelow", false, 40000, 2, 3},
                      Placement{"EqualScoreHigherLevelGoesAbove", false, 40000, 3, 1},
                      Placement{"EqualScoreLowerLevelGoesBelow", false, 40000, 1, 3},
                      Placement{"EqualToTheLastDoesNotEnter", false, 5000, 1, -1},
                      Placement{"EqualToTheLastHigherLevelEntersLast", false, 5000, 2, 6},
                      Placement{"AboveTheTop", false, 50001, 1, 0},
                      Placement{"NegativeScore", false, -1, 21, -1}),
    [](const auto& info) { return std::string(info.param.name); });

void Push(int32_t sym)
{
    SDL_Event down = KeyEvent(sym, true), up = KeyEvent(sym, false);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
}

// Once the table has faded in, types the keys of `typed` one at a time; the frame is kept
// just before the last key.
std::string typed;
size_t typedNext = 0;
uint32_t nextType = 0;
std::vector<uint8_t> entryFrame;

// Runs as the clock advances, with the current time. It does nothing while the screen is faded
// out, after the last key, or within 100 ticks of the key before.
void TypeTheName(uint32_t now)
{
    if (screenfaded || typedNext >= typed.size() || now < nextType)
        return;
    nextType = now + 100;
    // For "ann\n" this is index 3: the three letters have been sent, Return has not.
    if (typedNext + 1 == typed.size()) {
        const uint8_t* p = VL_LockSurface(screenBuffer);
        entryFrame.assign(p, p + static_cast<size_t>(bufferPitch) * 200);
        VL_UnlockSurface(screenBuffer);
    }
    const char c = typed[typedNext++];
    Push(c == '\n' ? int32_t{sc_Return} : c == 27 ? int32_t{sc_Escape} : int32_t{c});
}

// Call this right before EnterHighScore, since it leaves the screen faded out and the callback
// armed.
void TypeInto(const std::string& keys)
{
    typed = keys;
    typedNext = 0;
    nextType = 0;
    entryFrame.clear();
    VW_FadeOut();  // as a game ends; the keys come once the table has faded in
    // Installed after the fade-out: a clock step during it could still find the screen up and send
    // keys too early.
    clockcalls.advanced = TypeTheName;
}

// The result ties with rows 1 and 2 and takes row 3; P3 to P5 move down one and P6 is lost.
TEST_F(ScoreScreen, APlacedResultShiftsTheTableDownAndTakesTheTypedName)
{
    Ladder();
    progress.episodenum = 0;
    TypeInto("ann\n");
    EnterHighScore(40000, 2);

    EXPECT_EQ(menusong, 20);
    EXPECT_STREQ(scoretable[3].playername, "ann");
    // The braces pass EXPECT_EQ a plain copy, because it binds its arguments by reference.
    EXPECT_EQ(int32_t{scoretable[3].score}, 40000);
    EXPECT_EQ(int{scoretable[3].completed}, 2);
    const char* order[MaxScores] = {"P0", "P1", "P2", "ann", "P3", "P4", "P5"};
    for (int i = 0; i < MaxScores; i++)
        EXPECT_STREQ(scoretable[i].playername, order[i]) << "row " << i;
    EXPECT_EQ(int32_t{scoretable[6].score}, 10000) << "the last entry dropped out";
    ASSERT_FALSE(entryFrame.empty());
    ExpectGoldenFrame("high_score_entry", entryFrame.data(), 320, 200, bufferPitch);
}

TEST_F(ScoreScreen, ACancelledNameLeavesTheEntryNameless)
{
    // Escape discards the typed "bo", but the result keeps row 0, having beaten the built-in
    // 10000.
    TypeInto("bo\x1b");
    EnterHighScore(20000, 2);
    EXPECT_STREQ(scoretable[0].playername, "");
    EXPECT_EQ(int32_t{scoretable[0].score}, 20000);
    EXPECT_STREQ(scoretable[1].playername, defaultscoretable[0].playername);
}

TEST_F(ScoreScreen, AResultThatDoesNotEnterShowsTheTableForItsWait)
{
    const uint32_t start = GetTimeCount();
    // Equal to the built-in rows in score and level, so it gets no place and only the wait of 500
    // tics remains.
    EnterHighScore(10000, 1);
    EXPECT_GE(GetTimeCount() - start, 500u);
    EXPECT_LT(GetTimeCount() - start, 600u);
    for (int i = 0; i < MaxScores; i++)
        EXPECT_STREQ(scoretable[i].playername, defaultscoretable[i].playername);
    EXPECT_FALSE(screenfaded);

    // A key ends the wait early.
    TypeInto(" ");
    // Read after TypeInto, so its fade-out is not counted in the shortened wait.
    const uint32_t again = GetTimeCount();
    EnterHighScore(0, 1);
    EXPECT_LT(GetTimeCount() - again, 100u);
}

}  // namespace
