// `make run`, the README's first command, as a newcomer runs it: make itself runs the
// Makefile's own run recipe in a folder laid out as a finished build (the program and its data
// set in build/data), so a recipe that cannot start the game from there fails here.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/xvfb.h"
#include "window/signon_screen.h"

namespace fs = std::filesystem;

namespace {

TEST(MakeRun, StartsTheGameInAWindowFromTheBuiltDataSetWithTheGivenOptions)
{
    if (!InPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (package xvfb), so no X display can be made";
    for (const char* tool : {"make", "xdpyinfo", "xdotool", "import"})
        ASSERT_TRUE(InPath(tool)) << tool << " is missing (scripts/install-deps installs it)";
    ASSERT_TRUE(fs::exists(fs::path(BRAKMOR_DATA_DIR) / "vswap.hlv"))
        << "the build has not made the data set in " << BRAKMOR_DATA_DIR;

    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start a display that takes connections";
    const std::string displayEnv = x.env();

    // A copy of what the build leaves for make run, at the Makefile's default build folder.
    TempDir root("make-run");
    const fs::path build = fs::path(root.path()) / "build";
    fs::create_directories(build / "data");
    fs::copy_file(BRAKMOR_BIN, build / "brakmor");
    CopyDataSet((build / "data").string());

    // -o build: the build is there already, so make goes straight to the run recipe. The make
    // running this suite must not lend its flags or job server to this one.
    const std::string log = root.file("make-run.txt");
    pid_t make = Spawn({"env", "-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL", "make",
                        "--no-print-directory", "-C", root.path(), "-f",
                        BRAKMOR_SOURCE_DIR "/Makefile", "-o", "build", "run",
                        "ARGS=--res 960 600"},
                       "", {displayEnv, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, -1, log);
    ASSERT_GT(make, 0);

    const std::string window = FindWindow(displayEnv, "Halvard", 30);
    if (window.empty()) {
        Reap(make, 0);
        FAIL() << "make run opened no window titled Halvard; it printed:\n" << ReadFileText(log);
    }

    // The sign-on screen, at the size ARGS asked for; it stays 1.68 s before the rating screen.
    const Image expected = ExpectedSignon(JoystickPresent(), 3);
    Image shot;
    bool matched = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!matched && std::chrono::steady_clock::now() < until) {
        matched = Screenshot(displayEnv, window, root.file("shot.ppm"), shot) &&
                  shot.width == expected.width && shot.height == expected.height &&
                  shot.rgb == expected.rgb;
        if (!matched)
            SleepMs(100);
    }
    // Pictures to compare are kept only while they differ.
    for (const char* name : {"make-run-expected.ppm", "make-run-actual.ppm"})
        fs::remove(TestOutputPath(name));
    if (!matched) {
        WritePpm(TestOutputPath("make-run-expected.ppm"), expected);
        if (!shot.rgb.empty())
            WritePpm(TestOutputPath("make-run-actual.ppm"), shot);
    }
    EXPECT_TRUE(matched) << "the last screenshot (" << shot.width << "x" << shot.height
                         << ") is not the sign-on screen at 960x600; see "
                         << TestOutputPath("make-run-{expected,actual}.ppm");

    // Alt+F4 quits as a normal quit does: the game and then make end with status 0.
    RunProcess({"/usr/bin/env", displayEnv, "xdotool", "key", "--window", window, "alt+F4"});
    int status = -1;
    ASSERT_TRUE(Reap(make, 10000, &status)) << "make run did not end on Alt+F4";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "make run ended with status " << status << "; it printed:\n"
        << ReadFileText(log);
    // What the game writes on quitting lands in the data folder it was started from.
    EXPECT_TRUE(fs::exists(build / "data" / "config.hlv")) << ReadFileText(log);
}

}  // namespace
