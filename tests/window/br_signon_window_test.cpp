// The real program in a real X window: started on its own Xvfb display, it must show the
// sign-on screen, pixel for pixel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "br_signon.h"
#include "ks_vl.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "window/signon_screen.h"

namespace fs = std::filesystem;

namespace {

bool SkipReason(std::string* reason)
{
    if (!InPath("Xvfb")) {
        *reason = "Xvfb is not installed (package xvfb), so no X display can be made";
        return true;
    }
    return false;
}

TEST(SignonWindow, ProgramShowsTheSignonScreen)
{
    std::string reason;
    if (SkipReason(&reason))
        GTEST_SKIP() << reason;
    for (const char* tool : {"xdpyinfo", "xdotool", "import"})
        ASSERT_TRUE(InPath(tool)) << tool << " is missing (scripts/install-deps installs it)";

    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start a display that takes connections";
    const std::string displayEnv = x.env();

    // The program runs in a copy of the data set, so whatever it writes stays out of the build.
    TempDir dir("signon-window");
    ASSERT_TRUE(fs::exists(fs::path(BRAKMOR_DATA_DIR) / "vswap.hlv"))
        << "the build has not made the data set in " << BRAKMOR_DATA_DIR;
    CopyDataSet(dir.path());

    const bool joystick = JoystickPresent();

    // Without --nowait the sign-on stays 1.68 s before the rating screen fades it out.
    pid_t game = Spawn({BRAKMOR_BIN, "--windowed"}, dir.path(),
                       {displayEnv, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, -1,
                       dir.file("output.txt"));
    ASSERT_GT(game, 0);

    // Generous limits: a loaded machine or a sanitizer build starts slowly.
    const std::string window = FindWindow(displayEnv, "Halvard", 30);
    if (window.empty()) {
        Reap(game, 0);
        FAIL() << "no window titled Halvard appeared; the program printed:\n"
               << ReadFileText(dir.file("output.txt"));
    }

    // The window exists before the picture is shown: look until it matches or time runs out.
    const Image expected = ExpectedSignon(joystick, 2);
    const std::string shotPath = dir.file("shot.ppm");
    Image shot;
    bool matched = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!matched && std::chrono::steady_clock::now() < until) {
        matched = Screenshot(displayEnv, window, shotPath, shot) &&
                  shot.width == expected.width && shot.height == expected.height &&
                  shot.rgb == expected.rgb;
        if (!matched)
            SleepMs(100);
    }

    // A key now would lead to the menu; Alt+F4 ends the program from any screen.
    RunProcess({"/usr/bin/env", displayEnv, "xdotool", "key", "--window", window, "alt+F4"});
    EXPECT_TRUE(Reap(game, 5000)) << "the program did not end on Alt+F4";

    if (!matched) {
        const std::string keep = TestOutputPath("signon-window-");
        WritePpm(keep + "expected.ppm", expected);
        if (!shot.rgb.empty())
            WritePpm(keep + "actual.ppm", shot);
        size_t wrong = 0, first = std::string::npos;
        if (shot.rgb.size() == expected.rgb.size())
            for (size_t i = 0; i < shot.rgb.size(); i += 3)
                if (std::memcmp(&shot.rgb[i], &expected.rgb[i], 3) != 0 && wrong++ == 0)
                    first = i / 3;
        FAIL() << "screenshot " << shot.width << "x" << shot.height << " differs from the sign-on"
               << " screen in " << wrong << " pixels (first at x " << first % 640 << ", y "
               << first / 640 << "); see " << keep << "{expected,actual}.ppm; the program printed:\n"
               << ReadFileText(dir.file("output.txt"));
    }
}

// Fades change only the physical palette; on a true-colour X display SDL emulates the 8-bit
// mode, and what is shown must still follow the palette.
TEST(PaletteWindow, FadesChangeTheShownColours)
{
    std::string reason;
    if (SkipReason(&reason))
        GTEST_SKIP() << reason;
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start a display that takes connections";
    const std::string displayEnv = x.env();

    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", x.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            _exit(2);
        screenWidth = 320;
        screenHeight = 200;
        fullscreen = false;
        VL_SetVGAPlaneMode();
        for (int i = 0; i < 16; i++)
            VL_Bar(i * 20, 0, 20, 200, 1 + i * 16);
        VH_UpdateScreen();
        auto handOver = [&](char stage) {
            char ack;
            if (write(toParent[1], &stage, 1) != 1 || read(toChild[0], &ack, 1) != 1)
                _exit(3);
        };
        handOver('a');
        MenuFadeOut();
        handOver('b');
        VL_FadeIn(0, 255, gamepal, 10);
        handOver('c');
        _exit(0);
    }
    close(toParent[1]);
    close(toChild[0]);

    const std::string window = FindWindow(displayEnv, "Halvard", 30);
    ASSERT_FALSE(window.empty());
    TempDir dir("palette-window");
    auto expectBars = [&](char stage, bool faded) {
        char got = 0;
        ASSERT_EQ(read(toParent[0], &got, 1), 1);
        ASSERT_EQ(got, stage);
        Image shot;
        ASSERT_TRUE(Screenshot(displayEnv, window, dir.file("shot.ppm"), shot));
        ASSERT_EQ(shot.width, 320);
        for (int i = 0; i < 16; i++) {
            const SDL_Color want = faded ? SDL_Color{0, 0, 206, 0} : gamepal[1 + i * 16];
            const uint8_t* p = &shot.rgb[(100 * 320 + i * 20 + 10) * 3];
            EXPECT_EQ(int(p[0]), want.r) << "stage " << stage << " bar " << i;
            EXPECT_EQ(int(p[1]), want.g) << "stage " << stage << " bar " << i;
            EXPECT_EQ(int(p[2]), want.b) << "stage " << stage << " bar " << i;
        }
        const char ack = 'k';
        ASSERT_EQ(write(toChild[1], &ack, 1), 1);
    };
    expectBars('a', false);
    expectBars('b', true);
    expectBars('c', false);
    close(toParent[0]);
    close(toChild[1]);
    EXPECT_TRUE(Reap(child, 5000));
}

}  // namespace
