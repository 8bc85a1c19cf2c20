// The real program playing a level in a real X window: started on its own Xvfb display with a
// start level, it must show the level with the status bar, walk forward and turn on held keys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "br_draw.h"
#include "ks_vl.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool InPath(const std::string& program)
{
    return RunProcess({"/bin/sh", "-c", "command -v " + program}).exitStatus == 0;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& workdir,
            const std::vector<std::string>& env, int keepFd = -1, const std::string& log = "")
{
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        int out = log.empty() ? devnull : open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (devnull >= 0)
            dup2(devnull, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        for (int fd = 3; fd < 256; fd++)
            if (fd != keepFd)
                close(fd);
        if (!workdir.empty() && chdir(workdir.c_str()) != 0)
            _exit(126);
        for (const std::string& e : env)
            putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits up to `ms` for the process to end; kills it if it does not.
bool Reap(pid_t pid, int ms, int* status = nullptr)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (waitpid(pid, status, WNOHANG) == pid)
            return true;
        SleepMs(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

// An Xvfb server on a display it picks itself, gone with the object.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp", "-noreset"},
                     "", {}, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        for (int i = 0; i < 100; i++) {
            if (RunProcess({"/usr/bin/env", "DISPLAY=:" + number, "xdpyinfo"}).exitStatus == 0) {
                display_ = ":" + number;
                return;
            }
            SleepMs(50);
        }
    }
    ~XServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            Reap(pid_, 3000);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool ReadPpm(const std::string& path, Image& img)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.width >> img.height >> maxval;
    if (!in || magic != "P6" || maxval != 255)
        return false;
    in.get();
    img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
    in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    return static_cast<bool>(in);
}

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
    const std::string displayEnv = "DISPLAY=" + x.display();
    auto xdo = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/env", displayEnv, "xdotool"});
        return RunProcess(args);
    };

    TempDir dir("play-window");
    for (const fs::directory_entry& e : fs::directory_iterator(BRAKMOR_DATA_DIR))
        if (e.is_regular_file())
            fs::copy_file(e.path(), fs::path(dir.path()) / e.path().filename());

    pid_t game = Spawn({BRAKMOR_BIN, "--tedlevel", "0", "--windowed", "--nowait"}, dir.path(),
                       {displayEnv, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, -1,
                       dir.file("output.txt"));
    ASSERT_GT(game, 0);

    std::string window;
    for (int i = 0; i < 200 && window.empty(); i++) {
        ProcessResult r = xdo({"search", "--name", "^Halvard$"});
        if (r.exitStatus == 0 && !r.output.empty())
            window = r.output.substr(0, r.output.find('\n'));
        else
            SleepMs(50);
    }
    if (window.empty()) {
        Reap(game, 0);
        FAIL() << "no window titled Halvard appeared; the program printed:\n"
               << ReadFileText(dir.file("output.txt"));
    }

    // Screenshots are kept in the build tree for a person to look at.
    const std::string keep = std::string(BRAKMOR_TEST_TMP) + "/play-window-";
    fs::create_directories(BRAKMOR_TEST_TMP);
    auto shoot = [&](const std::string& name, Image& img) {
        const std::string ppm = dir.file(name + ".ppm");
        RunProcess({"/usr/bin/env", displayEnv, "import", "-window", window, "-depth", "8",
                    "ppm:" + ppm});
        RunProcess({"/usr/bin/env", "convert", ppm, keep + name + ".png"});
        return ReadPpm(ppm, img);
    };

    // The screen fades out, then the level fizzles in; wait until two shots in a row agree
    // and show the status bar.
    Image before, check;
    bool steady = false;
    for (int attempt = 0; attempt < 50 && !steady; attempt++) {
        SleepMs(200);
        steady = shoot("before", before) && shoot("check", check) && before.width == 640 &&
                 Differences(before, check, 0, before.height) == 0 &&
                 HasPicture(before, 400 - 80, 400);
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
