// The control panel in a real X window: from the title sequence into the main menu, a new
// game, the menu and the pause picture in play, and a view size changed in the menu that
// survives quitting through the menu and shows on the next start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "br_menu.h"
#include "ks_vl.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScale = 2;  // 640 x 400

// Whether the screen pixel of virtual (x, y) shows palette colour `colour`.
bool Is(const Image& img, int x, int y, int colour)
{
    const uint8_t* p = img.at(x * kScale + 1, y * kScale + 1);
    const SDL_Color& c = gamepal[colour];
    return p[0] == c.r && p[1] == c.g && p[2] == c.b;
}

int CountColour(const Image& img, int x, int y, int w, int h, int colour)
{
    int n = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            n += Is(img, i, j, colour);
    return n;
}

// The main menu: its window and the black stripe under the title.
bool IsMainMenu(const Image& img)
{
    return img.width == 640 && Is(img, 240, 100, BKGDCOLOR) && Is(img, 5, 20, 0) &&
           Is(img, 200, 170, BKGDCOLOR);
}

// The difficulty menu: its window, and no stripe.
bool IsSkillMenu(const Image& img)
{
    return img.width == 640 && Is(img, 50, 150, BKGDCOLOR) && !Is(img, 5, 20, 0) &&
           !Is(img, 200, 170, BKGDCOLOR);
}

// The main menu row the cursor is drawn on, -1 if none.
int CursorRow(const Image& img)
{
    for (int row = 0; row < 9; row++)
        if (16 * 24 - CountColour(img, 72, 53 + 13 * row, 24, 16, BKGDCOLOR) > 20)
            return row;
    return -1;
}

// Distinct colours along one row of the image.
size_t ColoursInRow(const Image& img, int y)
{
    std::vector<uint32_t> colours;
    for (int x = 0; x < img.width; x++) {
        const uint8_t* p = img.at(x, y);
        const uint32_t rgb = p[0] << 16 | p[1] << 8 | p[2];
        if (std::find(colours.begin(), colours.end(), rgb) == colours.end())
            colours.push_back(rgb);
    }
    return colours.size();
}

// A level: the status bar (many colours) below the view, and neither menu. A faded screen is
// one colour.
bool IsLevel(const Image& img)
{
    return img.width == 640 && !IsMainMenu(img) && !IsSkillMenu(img) &&
           ColoursInRow(img, 2 * 180) >= 4;
}

// A level being played: besides the status bar, the view low down shows the floor and the
// weapon, where the get-ready screen has the plain border colour.
bool IsPlaying(const Image& img)
{
    return IsLevel(img) && ColoursInRow(img, 2 * 150) >= 3;
}

class MenuWindow : public ::testing::Test {
protected:
    std::unique_ptr<XServer> x;
    std::string displayEnv, window;
    TempDir dir{"menu-window"};
    pid_t game = -1;
    int shots = 0;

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

    void Start(const std::vector<std::string>& options)
    {
        std::vector<std::string> argv = {BRAKMOR_BIN, "--windowed"};
        argv.insert(argv.end(), options.begin(), options.end());
        // In a sanitized build the X library's own leaks would turn the exit status into 1.
        const std::string suppressions = dir.file("lsan.supp");
        std::FILE* f = std::fopen(suppressions.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("leak:libX11\n", f);
        std::fclose(f);
        game = Spawn(argv, dir.path(),
                     {displayEnv, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                      "LSAN_OPTIONS=suppressions=" + suppressions},
                     -1, dir.file("output.txt"));
        ASSERT_GT(game, 0);
        window = FindWindow(displayEnv, "Halvard", 30);
        ASSERT_FALSE(window.empty()) << "no window; the program printed:\n"
                                     << ReadFileText(dir.file("output.txt"));
    }

    // A key held for 100 ms, as a person presses it.
    void Press(const std::string& key)
    {
        RunProcess({"/usr/bin/env", displayEnv, "xdotool", "keydown", "--window", window, key});
        SleepMs(100);
        RunProcess({"/usr/bin/env", displayEnv, "xdotool", "keyup", "--window", window, key});
        SleepMs(150);
    }

    Image Shoot()
    {
        Image img;
        const std::string ppm = dir.file("shot.ppm");
        Screenshot(displayEnv, window, ppm, img);
        // Kept in the build tree for a person to look at.
        RunProcess({"/usr/bin/env", "convert", ppm,
                    TestOutputPath("menu-window-" + std::to_string(shots++) + ".png")});
        return img;
    }

    // Looks until the screen passes `test`, pressing `key` (if any) between looks.
    bool WaitFor(const std::function<bool(const Image&)>& test, int seconds,
                 const std::string& key = "")
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (test(Shoot()))
                return true;
            if (!key.empty())
                Press(key);
            SleepMs(300);
        }
        return false;
    }
};

TEST_F(MenuWindow, FromTheTitleIntoALevelAndOutThroughTheMenuKeepingTheViewSize)
{
    Start({});
    // A key leaves the rating screen, the next the title: then the menu is up.
    ASSERT_TRUE(WaitFor(IsMainMenu, 40, "space")) << ReadFileText(dir.file("output.txt"));
    ASSERT_TRUE(WaitFor([](const Image& i) { return CursorRow(i) == 0; }, 5));
    Press("Down");
    EXPECT_TRUE(WaitFor([](const Image& i) { return CursorRow(i) == 1; }, 5)) << "Down";
    Press("Up");
    ASSERT_TRUE(WaitFor([](const Image& i) { return CursorRow(i) == 0; }, 5)) << "Up";

    Press("Return");
    ASSERT_TRUE(WaitFor(IsSkillMenu, 10)) << "New Game opens the difficulty menu";
    Press("Return");
    ASSERT_TRUE(WaitFor(IsLevel, 15)) << "a difficulty starts the level";
    // The get-ready screen has the status bar too, and a key pressed over it only ends its
    // wait, as one pressed while the view dissolves in is not a play key: wait until the view
    // is drawn and stands still.
    Image last;
    ASSERT_TRUE(WaitFor(
        [&last](const Image& i) {
            const bool still = IsPlaying(i) && i.rgb == last.rgb;
            last = i;
            return still;
        },
        20))
        << "the level is played after the get-ready screen";

    // Escape: the main menu, whose item 7 reads "Back to Game" in its own colour.
    Press("Escape");
    ASSERT_TRUE(WaitFor(IsMainMenu, 10)) << "Escape in play opens the menu";
    EXPECT_GT(CountColour(Shoot(), 100, 55 + 13 * MI_BACKTODEMO, 140, 11, READCOLOR), 20);
    Press("b");
    Press("Return");
    ASSERT_TRUE(WaitFor(IsLevel, 10)) << "Back to Game";

    // The pause picture at (128, 64) until a key.
    const Image before = Shoot();
    Press("Pause");
    const auto paused = [&before](const Image& i) {
        int changed = 0;
        for (int y = 64; y < 104; y++)
            for (int x = 128; x < 192; x++)
                changed += std::memcmp(i.at(2 * x, 2 * y), before.at(2 * x, 2 * y), 3) != 0;
        return changed > 500;
    };
    EXPECT_TRUE(WaitFor(paused, 5)) << "the pause picture";
    Press("space");

    // Change View (the second item starting with C), a few steps smaller, then quit. A press
    // held across two steps of the size on a loaded machine is one more step, so the size
    // is read from the screen: the view's left edge (its dark outline one pixel outside it)
    // is 8 pixels further in for each step.
    Press("Escape");
    ASSERT_TRUE(WaitFor(IsMainMenu, 10));
    Press("c");
    Press("c");
    Press("Return");
    const auto viewLeft = [](const Image& i) {
        for (int x = 0; x < 160; x++)
            if (Is(i, x, 80, 0))
                return x;
        return -1;
    };
    ASSERT_TRUE(WaitFor([&](const Image& i) { return viewLeft(i) == 160 - 8 * 19 - 1; }, 10))
        << "the view-size screen at the default size 19";
    for (int i = 0; i < 3; i++) {
        Press("Down");
        SleepMs(300);
    }
    const int left = viewLeft(Shoot());
    const int size = (160 - left - 1) / 8;
    ASSERT_TRUE(size >= 4 && size < 19) << "view left edge at " << left;
    Press("Return");
    ASSERT_TRUE(WaitFor(IsMainMenu, 10)) << "back in the main menu after the view size";
    Press("Escape");
    SleepMs(800);
    Press("y");
    int status = -1;
    ASSERT_TRUE(Reap(game, 10000, &status)) << "the quit question answered yes ends the program";
    game = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << "; the program printed:\n" << ReadFileText(dir.file("output.txt"));
    const std::string config = ReadFileText(dir.file("config.hlv"));
    ASSERT_EQ(config.size(), 724u);
    EXPECT_EQ(static_cast<uint8_t>(config[716]), size) << "the view size chosen is stored";

    // The next start: a new game shows the smaller view inside the border.
    Start({"--nowait"});
    ASSERT_TRUE(WaitFor(IsMainMenu, 20));
    Press("Return");
    ASSERT_TRUE(WaitFor(IsSkillMenu, 10));
    Press("Return");
    // Once the level has faded in: the border left of the view, the view beside it.
    const auto smallView = [left](const Image& i) {
        return IsLevel(i) && Is(i, left - 4, 80, 127) && !Is(i, left + 4, 80, 127);
    };
    EXPECT_TRUE(WaitFor(smallView, 15)) << "the view size of the configuration";
    Press("Escape");
    ASSERT_TRUE(WaitFor(IsMainMenu, 10));
    Press("Escape");
    SleepMs(800);
    Press("y");
    EXPECT_TRUE(Reap(game, 10000, &status));
    game = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
