// The real program in a real X window: a game of level 0 saved through the menu, the program
// quit and started again, and the slot loaded back shows the same view and status bar.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

// 640 x 400: the status bar is the bottom 80 rows; the face (x 272 to 320) looks about at any
// time, so it is left out.
constexpr int kFaceX0 = 272, kFaceX1 = 320;
constexpr int kBarTop = 320;
// The bar's fields; the two rows above them belong to the frame round the view, which the
// level start and the way back from the menu draw in different colours.
constexpr int kBarFields = kBarTop + 2;
// The level plays on while the shots are taken: a guard on patrol in sight may have moved a
// little. A view that is the same one differs in far fewer pixels than this.
constexpr int kSameView = 640 * kBarTop / 50;

int Differences(const Image& a, const Image& b, int y0 = 0, int y1 = 400)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < a.width; x++)
            if ((x < kFaceX0 || x >= kFaceX1) && std::memcmp(a.at(x, y), b.at(x, y), 3) != 0)
                n++;
    return n;
}

bool HasPicture(const Image& img, int y0, int y1)
{
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < img.width; x++)
            if (std::memcmp(img.at(x, y), img.at(0, y0), 3) != 0)
                return true;
    return false;
}

class SaveWindow : public ::testing::Test {
protected:
    TempDir dir{"save-window"};
    std::unique_ptr<XServer> x;
    std::string displayEnv, window;
    pid_t game = -1;

    void SetUp() override
    {
        if (!InPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (package xvfb), so no X display can be made";
        for (const char* tool : {"xdpyinfo", "xdotool", "import", "convert"})
            ASSERT_TRUE(InPath(tool)) << tool << " is missing (scripts/install-deps installs it)";
        x = std::make_unique<XServer>();
        ASSERT_FALSE(x->display().empty()) << "Xvfb did not start a display";
        displayEnv = x->env();
        CopyDataSet(dir.path());
    }

    void TearDown() override
    {
        if (game > 0)
            Reap(game, 0);
    }

    void Start(const std::string& log)
    {
        game = Spawn({BRAKMOR_BIN, "--windowed", "--nowait"}, dir.path(),
                     {displayEnv, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, -1,
                     dir.file(log));
        ASSERT_GT(game, 0);
        window = FindWindow(displayEnv, "Halvard", 30);
        ASSERT_FALSE(window.empty()) << "no window titled Halvard appeared:\n"
                                     << ReadFileText(dir.file(log));
        Xdo({"windowfocus", "--sync", window});
        SleepMs(1500);  // the main menu fades in
    }

    void Xdo(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"/usr/bin/env", displayEnv, "xdotool"});
        RunProcess(args);
    }

    void Keys(const std::vector<std::string>& keys, int pauseMs = 400)
    {
        // Held as a person holds a key: the menus read the keys' state, and a press shorter
        // than the time between two readings on a loaded machine would be missed.
        for (const std::string& key : keys) {
            Xdo({"keydown", key});
            SleepMs(120);
            Xdo({"keyup", key});
            SleepMs(pauseMs);
        }
    }

    bool Shoot(const std::string& name, Image& img)
    {
        const std::string ppm = dir.file(name + ".ppm");
        const bool ok = Screenshot(displayEnv, window, ppm, img);
        RunProcess({"/usr/bin/env", "convert", ppm, TestOutputPath("save-window-" + name + ".png")});
        return ok;
    }

    // Whether the program is still running; once it has ended, how it ended is added to the
    // test's output.
    bool Running()
    {
        int status = 0;
        if (game <= 0 || waitpid(game, &status, WNOHANG) == 0)
            return game > 0;
        ADD_FAILURE() << "the program ended early: "
                      << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status)));
        game = -1;
        return false;
    }

    // The play screen once two shots in a row agree, the status bar is there and the view is
    // drawn low down (the get-ready screen, which also has the bar, is plain there).
    bool Steady(const std::string& name, Image& img)
    {
        Image check;
        for (int attempt = 0; attempt < 50 && Running(); attempt++) {
            SleepMs(200);
            if (Shoot(name, img) && Shoot(name + "-check", check) && img.width == 640 &&
                img.height == 400 && Differences(img, check) == 0 && HasPicture(img, 320, 400) &&
                HasPicture(img, 300, 318))
                return true;
        }
        return false;
    }

    int WaitForExit()
    {
        int status = -1;
        const bool ended = Reap(game, 10000, &status);
        game = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(SaveWindow, AGameSavedInLevelZeroLoadsAfterARestartWithTheSameViewAndStatusBar)
{
    Start("first.txt");
    Keys({"Return"}, 1500);  // New Game
    Keys({"Return"}, 2500);  // the difficulty under the cursor
    Image start;
    ASSERT_TRUE(Steady("start", start)) << ReadFileText(dir.file("first.txt"));
    Xdo({"keydown", "Up"});
    SleepMs(600);
    Xdo({"keyup", "Up"});
    Xdo({"keydown", "Left"});
    SleepMs(300);
    Xdo({"keyup", "Left"});
    Image played;
    ASSERT_TRUE(Steady("played", played)) << ReadFileText(dir.file("first.txt"));
    ASSERT_GT(Differences(start, played, 0, kBarTop), 640 * kBarTop / 10)
        << "walking and turning changed nothing";

    // Escape, down to Save Game, the first slot, a name.
    Keys({"Escape"}, 2000);
    Keys({"Down", "Down", "Down", "Down", "Return"}, 500);
    SleepMs(1500);
    Keys({"Return"}, 1000);
    Xdo({"type", "--delay", "150", "Window"});
    Keys({"Return"}, 2500);
    ASSERT_TRUE(fs::exists(dir.file("savegam0.hlv"))) << "the save menu wrote no file";
    EXPECT_FALSE(fs::exists(dir.file("savegam0.hlv.tmp")));
    EXPECT_EQ(ReadFileText(dir.file("savegam0.hlv")).substr(0, 7), std::string("Window\0", 7));

    // Back to the game: the view is the one saved.
    Keys({"Down", "Down", "Down", "Return"}, 500);
    Image saved;
    ASSERT_TRUE(Steady("saved", saved));
    EXPECT_LT(Differences(played, saved, 0, kBarTop), kSameView) << "the menu changed the game";
    EXPECT_EQ(Differences(played, saved, kBarFields, 400), 0);

    // Quit through the menu: Escape, Escape for the quit question, yes.
    Keys({"Escape"}, 2000);
    Keys({"Escape"}, 1500);
    Keys({"y"}, 0);
    EXPECT_EQ(WaitForExit(), 0) << ReadFileText(dir.file("first.txt"));

    Start("second.txt");
    Keys({"Down", "Down", "Down", "Return"}, 500);  // Load Game
    SleepMs(1500);
    Keys({"Return"}, 3000);  // loaded; the get-ready screen stands for a second
    Image loaded;
    ASSERT_TRUE(Steady("loaded", loaded)) << ReadFileText(dir.file("second.txt"));
    EXPECT_LT(Differences(saved, loaded, 0, kBarTop), kSameView)
        << "see " << TestOutputPath("save-window-saved.png") << " and -loaded.png";
    EXPECT_EQ(Differences(saved, loaded, kBarFields, 400), 0) << "the status bar differs";

    kill(game, SIGTERM);
    WaitForExit();
}

}  // namespace
