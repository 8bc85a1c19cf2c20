// The real program playing a level in a real X window: started on its own Xvfb display with a
// start level, it must show the level with the status bar, walk forward and turn on held keys.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "br_draw.h"
#include "ks_vl.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

bool SameColour(const uint8_t* p, const SDL_Color& c) { return p[0] == c.r && p[1] == c.g && p[2] == c.b; }

// Rows of a screen column in the view (above the bar) that show neither ceiling nor floor.
int WallRows(const Image& img, int x, int barTop)
{
    const SDL_Color& ceiling = gamepal[ceilingColour[0]];
    const SDL_Color& floor = gamepal[FLOORCOLOUR];
    int rows = 0;
    for (int y = 0; y < barTop; y++)
        if (!SameColour(img.at(x, y), ceiling) && !SameColour(img.at(x, y), floor))
            rows++;
    return rows;
}

// Pixels that differ inside the rectangle, leaving out the columns [skipx0, skipx1).
int Differences(const Image& a, const Image& b, int y0, int y1, int skipx0 = 0, int skipx1 = 0)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < a.width; x++)
            if ((x < skipx0 || x >= skipx1) && std::memcmp(a.at(x, y), b.at(x, y), 3) != 0)
                n++;
    return n;
}

// Whether the rows [y0, y1) hold more than one colour (a faded-out screen is one colour).
bool HasPicture(const Image& img, int y0, int y1)
{
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < img.width; x++)
            if (std::memcmp(img.at(x, y), img.at(0, y0), 3) != 0)
                return true;
    return false;
}

// Whether the middle column shows the level's ceiling (the get-ready screen before it does not).
bool ShowsCeiling(const Image& img, int barTop)
{
    const SDL_Color& ceiling = gamepal[ceilingColour[0]];
    int rows = 0;
    for (int y = 0; y < barTop / 2; y++)
        rows += SameColour(img.at(img.width / 2, y), ceiling);
    return rows > 20;
}

// The data set's page file has walls when its sprites do not start at page 0.
bool DataSetHasWalls(const fs::path& vswap)
{
    std::ifstream in(vswap, std::ios::binary);
    uint8_t head[4] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    return in && (head[2] | head[3] << 8) != 0;
}

TEST(PlayWindow, WalkingForwardAndTurningChangeTheViewButNotTheStatusBar)
{
    if (!InPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (package xvfb), so no X display can be made";
    for (const char* tool : {"xdpyinfo", "xdotool", "import", "convert"})
        ASSERT_TRUE(InPath(tool)) << tool << " is missing (scripts/install-deps installs it)";
    ASSERT_TRUE(fs::exists(fs::path(BRAKMOR_DATA_DIR) / "vswap.hlv"))
        << "the build has not made the data set in " << BRAKMOR_DATA_DIR;
    if (!DataSetHasWalls(fs::path(BRAKMOR_DATA_DIR) / "vswap.hlv"))
        GTEST_SKIP() << "the data set has no wall textures yet, so no level can be drawn";

    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start a display that takes connections";
    const std::string displayEnv = x.env();
    auto xdo = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/env", displayEnv, "xdotool"});
        return RunProcess(args);
    };

    TempDir dir("play-window");
    CopyDataSet(dir.path());

    pid_t game = Spawn({BRAKMOR_BIN, "--tedlevel", "0", "--windowed", "--nowait"}, dir.path(),
                       {displayEnv, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, -1,
                       dir.file("output.txt"));
    ASSERT_GT(game, 0);

    const std::string window = FindWindow(displayEnv, "Halvard", 30);
    if (window.empty()) {
        Reap(game, 0);
        FAIL() << "no window titled Halvard appeared; the program printed:\n"
               << ReadFileText(dir.file("output.txt"));
    }

    // Screenshots are kept in the build tree for a person to look at.
    const std::string keep = TestOutputPath("play-window-");
    auto shoot = [&](const std::string& name, Image& img) {
        const std::string ppm = dir.file(name + ".ppm");
        const bool ok = Screenshot(displayEnv, window, ppm, img);
        RunProcess({"/usr/bin/env", "convert", ppm, keep + name + ".png"});
        return ok;
    };

    // The get-ready screen comes first, then the level fizzles in; wait until two shots in a
    // row agree and show the level and the status bar.
    Image before, check;
    bool steady = false;
    for (int attempt = 0; attempt < 50 && !steady; attempt++) {
        SleepMs(200);
        steady = shoot("before", before) && shoot("check", check) && before.width == 640 &&
                 Differences(before, check, 0, before.height) == 0 &&
                 HasPicture(before, 400 - 80, 400) && ShowsCeiling(before, 400 - 80);
    }
    ASSERT_TRUE(steady) << "the level never stood still; the program printed:\n"
                        << ReadFileText(dir.file("output.txt"));

    xdo({"windowfocus", "--sync", window});
    xdo({"keydown", "Up"});
    SleepMs(500);
    xdo({"keyup", "Up"});
    SleepMs(300);
    Image walked;
    ASSERT_TRUE(shoot("walked", walked));

    xdo({"keydown", "Right"});
    SleepMs(300);
    xdo({"keyup", "Right"});
    SleepMs(300);
    Image turned;
    ASSERT_TRUE(shoot("turned", turned));

    kill(game, SIGTERM);
    int status = 0;
    EXPECT_TRUE(Reap(game, 5000, &status)) << "the program did not end on SIGTERM";

    // 640 x 400: the bar is the bottom 80 rows; the face (columns 17 to 19 of the bar, 48
    // pixels from x 272) may change at any time.
    const int barTop = 400 - 80;
    EXPECT_GT(Differences(before, walked, 0, barTop), 640 * barTop / 20)
        << "walking forward did not change the view";
    EXPECT_GT(WallRows(walked, 200, barTop), WallRows(before, 200, barTop))
        << "walking towards the wall ahead must make it taller";
    EXPECT_GT(Differences(walked, turned, 0, barTop), 640 * barTop / 20)
        << "turning did not change the view";
    EXPECT_EQ(Differences(before, walked, barTop, 400, 272, 320), 0)
        << "the status bar changed while walking";
    EXPECT_EQ(Differences(before, turned, barTop, 400, 272, 320), 0)
        << "the status bar changed while turning";
}

}  // namespace
