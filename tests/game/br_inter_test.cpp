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
#include "ks_ca.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

class ScoreScreen : public ::testing::Test {
protected:
    TempDir dir{"scores"};
    char cwd[4096] = {};

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        for (const auto& f : fs::directory_iterator(BRAKMOR_DATA_DIR))
            if (f.is_regular_file())
                fs::copy_file(f.path(), fs::path(dir.path()) / f.path().filename());
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        PL_UseVirtualClock(1000);
        optNoWait = true;
        screenWidth = 320;
        screenHeight = 200;
        fullscreen = false;
        CheckForEpisodes();
        StartupAll();
    }
    void TearDown() override { (void)!chdir(cwd); }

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

    scoretable[2].completed = 20;
    const std::vector<uint8_t> level20 = Drawn();
    scoretable[2].completed = 21;
    const std::vector<uint8_t> finished = Drawn();
    EXPECT_EQ(fontnumber, 0);
    EXPECT_EQ(grsegs[GR_SCORES_TITLE], nullptr);
    EXPECT_EQ(grsegs[GR_SCORES_HEAD], nullptr);

    const int row = 76 + 16 * 2;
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
    EXPECT_GT(changed, 20) << "the picture replaced the number";
}

}  // namespace
