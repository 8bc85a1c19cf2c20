// The real program between levels in a real X window: each level of a game started at level 0
// ends early through the test seam, the tally counts, the next level's get-ready screen shows,
// and after the last level the name typed into the high-score table is in the configuration
// file, where the next run still finds it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ks_vl.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

bool Is(const Image& img, int x, int y, int colour)
{
    const SDL_Color& c = gamepal[colour];
    const uint8_t* p = img.at(x, y);
    return p[0] == c.r && p[1] == c.g && p[2] == c.b;
}

int BorderPixelsInRow(const Image& img, int y)
{
    int n = 0;
    for (int x = 0; x < img.width; x++)
        n += Is(img, x, y, 127);
    return n;
}

// At 640 x 400. The get-ready screen: border colour all along row 40, the picture in the
// middle. The tally: large letters on the border colour in row 40 (in play the view fills that
// row but for a thin border). The high-score screen: its backdrop down the left edge.
bool IsGetReady(const Image& img)
{
    return img.width == 640 && BorderPixelsInRow(img, 40) == 640 && !Is(img, 320, 200, 127);
}

bool IsTally(const Image& img)
{
    const int border = BorderPixelsInRow(img, 40);
    return img.width == 640 && border > 100 && border < 600;
}

bool IsScores(const Image& img)
{
    return img.width == 640 && !Is(img, 5, 150, 127) &&
           std::memcmp(img.at(5, 150), img.at(5, 390), 3) == 0;
}

class TallyWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!InPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (package xvfb), so no X display can be made";
        for (const char* tool : {"xdpyinfo", "xdotool", "import", "convert"})
            ASSERT_TRUE(InPath(tool)) << tool << " is missing (scripts/install-deps installs it)";
        ASSERT_TRUE(fs::exists(fs::path(BRAKMOR_DATA_DIR) / "vswap.hlv"));
        CopyDataSet(dir.path());
    }

    void TearDown() override
    {
        if (game > 0) {
            kill(game, SIGTERM);
            Reap(game, 5000);
        }
    }

    // Waits for the program to end by itself.
    bool Ended(int* status)
    {
        const bool ended = Reap(game, 10000, status);
        game = -1;
        return ended;
    }

    TempDir dir{"tally-window"};
    XServer x;
    pid_t game = -1;
    std::string window;

    void Start(const char* level)
    {
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start a display that takes connections";
        game = Spawn({BRAKMOR_BIN, "--tedlevel", level, "--windowed", "--nowait"}, dir.path(),
                     {x.env(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                      "BRAKMOR_TEST_LEVELEND_TICS=140"},
                     -1, dir.file("output.txt"));
        ASSERT_GT(game, 0);
        window = FindWindow(x.env(), "Halvard", 30);
        ASSERT_FALSE(window.empty()) << "no window; the program printed:\n"
                                     << ReadFileText(dir.file("output.txt"));
        Xdo({"windowfocus", "--sync", window});
    }

    void Xdo(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"/usr/bin/env", x.env(), "xdotool"});
        RunProcess(args);
    }

    // A screenshot, also kept in the build tree for a person to look at.
    Image Shot(const std::string& name)
    {
        Image img;
        const std::string ppm = dir.file(name + ".ppm");
        Screenshot(x.env(), window, ppm, img);
        RunProcess({"/usr/bin/env", "convert", ppm,
                    TestOutputPath("tally-window-" + name + ".png")});
        return img;
    }

    // Shots every 200 ms until one passes `test` (at most `seconds`); that one is kept.
    bool WaitFor(const std::string& name, const std::function<bool(const Image&)>& test,
                 int seconds)
    {
        for (int i = 0; i < seconds * 5; i++) {
            if (test(Shot(name)))
                return true;
            SleepMs(200);
        }
        return false;
    }

    // Answers the tally (and the end-of-demo box) one key at a time, each once the screen
    // waits, until the screen is neither; returns the first shot that was not.
    Image AnswerTally(const std::string& name)
    {
        Image img = Shot(name);
        for (int i = 0; i < 8 && IsTally(img); i++) {
            Xdo({"key", "Return"});
            SleepMs(1500);
            img = Shot(name);
        }
        return img;
    }

    std::string Log() { return ReadFileText(dir.file("output.txt")); }
};

TEST_F(TallyWindow, LevelsEndInTheTallyAndTheGameInATypedHighScoreThatTheNextRunKeeps)
{
    Start("0");
    ASSERT_TRUE(WaitFor("entry-level1", IsGetReady, 20)) << Log();
    ASSERT_TRUE(WaitFor("tally-level1", IsTally, 20)) << "no tally after the level; " << Log();
    // The get-ready screen stands for a second after the last key.
    ASSERT_TRUE(IsGetReady(AnswerTally("entry-level2"))) << "no get-ready screen for level 2";
    ASSERT_TRUE(WaitFor("tally-level2", IsTally, 20));
    AnswerTally("after-level2");
    ASSERT_TRUE(WaitFor("scores", IsScores, 10)) << "the game did not end in the high scores";
    Xdo({"type", "--delay", "100", "Wanda Kell"});
    SleepMs(500);
    Shot("scores-typed");
    Xdo({"key", "Return"});
    int status = -1;
    ASSERT_TRUE(Ended(&status)) << "a game from a start level ends the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Log();
    const std::string config = ReadFileText(dir.file("config.hlv"));
    ASSERT_NE(config.find("Wanda Kell"), std::string::npos) << "the name was not saved";

    // The next run: its own result goes below and its name is cancelled; the first stays.
    Start("1");
    ASSERT_TRUE(WaitFor("again-tally", IsTally, 30)) << Log();
    AnswerTally("again-after");
    ASSERT_TRUE(WaitFor("again-scores", IsScores, 10));
    Xdo({"key", "Escape"});
    ASSERT_TRUE(Ended(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Log();
    const std::string after = ReadFileText(dir.file("config.hlv"));
    const size_t kept = after.find("Wanda Kell");
    ASSERT_NE(kept, std::string::npos) << "the name did not survive the second run";
    EXPECT_LT(kept, after.find("Tarn Works")) << "and it stays above the built-in names";
}

}  // namespace
