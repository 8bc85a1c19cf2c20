// Demos: recording through the prompts, the buffer limit, playback decoding, a corrupt demo
// chunk, and the Halvard demo played through in the real engine on the virtual clock.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_world.h"
#include "engine/archive_fixture.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_us.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "support/events.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "pl_calls.h"

namespace fs = std::filesystem;

namespace {

// Keys pushed from the virtual clock when their time comes.
struct Timed {
    uint32_t at;
    SDL_Event event;
};
std::vector<Timed> schedule;

void PushDue(uint32_t now)
{
    for (auto it = schedule.begin(); it != schedule.end();) {
        if (it->at <= now) {
            SDL_PushEvent(&it->event);
            it = schedule.erase(it);
        } else {
            ++it;
        }
    }
}

void Key(uint32_t at, int sym, bool down)
{
    schedule.push_back({at, KeyEvent(sym, down)});
}

int KeysDownLeft()
{
    int n = 0;
    for (const Timed& t : schedule)
        n += t.event.type == SDL_KEYDOWN;
    return n;
}

// Keys typed at a prompt wait for its fade-in, which reads no events.
constexpr uint32_t kAfterFade = 2000;

// Taps each key of `keys` from `at` on, 60 ms apart; returns the time after the last.
uint32_t Type(uint32_t at, const std::vector<int>& keys)
{
    for (int k : keys) {
        Key(at, k, true);
        Key(at + 20, k, false);
        at += 60;
    }
    return at;
}

// The number prompt after a recording opens once recording has stopped with a buffer still
// held; its keys are queued then, so the play loop never sees them.
std::vector<int> numberKeys;
bool numberQueued;
void PushWithNumberPrompt(uint32_t now)
{
    if (!numberQueued && !recordingdemo && demostore) {
        numberQueued = true;
        Type(now + kAfterFade, numberKeys);
    }
    PushDue(now);
}

// The program's start-up in a copy of the built data set, as `main` runs it.
class DemoGame : public ::testing::Test {
protected:
    TempDir dir{"demo"};
    char cwd[4096] = {};

    void SetUp() override
    {
        schedule.clear();
        numberKeys.clear();
        numberQueued = false;
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        CopyDataSet(dir.path());
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        PL_UseVirtualClock(1000);
        PL_SetClockHook(PushDue);
        optNoWait = true;
        screenWidth = 640;
        screenHeight = 400;
        fullscreen = false;
        CheckForEpisodes();
        StartupAll();
    }

    void TearDown() override
    {
        PL_SetClockHook(nullptr);
        (void)!chdir(cwd);
    }
    // The tests replace the key checks; the default comes back when a test ends.
    PL_CallsGuard<void (*)()> playKeysGuard{checkplaykeys, defaultcheckplaykeys};
};

// ---------------------------------------------------------------------------------------
// Recording

TEST_F(DemoGame, ALevelOutsideOneToTwentyOneOrACancelRecordsNothing)
{
    const struct {
        const char* what;
        std::vector<int> keys;
    } cases[] = {
        {"0", {'0', SDLK_RETURN}},
        {"22", {'2', '2', SDLK_RETURN}},
        {"a letter", {'x', SDLK_RETURN}},
        {"nothing", {SDLK_RETURN}},
        {"cancel", {'3', SDLK_ESCAPE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        schedule.clear();
        progress.levelnum = 7;
        Type(PL_GetTicks() + kAfterFade, c.keys);
        RecordDemoRun();
        EXPECT_FALSE(recordingdemo);
        EXPECT_EQ(demostore, nullptr);
        EXPECT_EQ(progress.levelnum, 7) << "no game was set up";
        EXPECT_EQ(KeysDownLeft(), 0) << "the prompt read every key";
    }
}

// Level 1 typed (index 0), the forward key held for a while, nothing else: the recording
// runs until the buffer is full and is saved under the number typed.
TEST_F(DemoGame, ARecordingThatFillsTheBufferEndsAfter2727FramesAndIsSaved)
{
    uint32_t t = Type(PL_GetTicks() + kAfterFade, {'1', SDLK_RETURN});
    Key(t + 2000, SDLK_UP, true);
    Key(t + 2600, SDLK_UP, false);
    numberKeys = {'3', SDLK_RETURN};
    PL_SetClockHook(PushWithNumberPrompt);

    static int frames;
    frames = 0;
    checkplaykeys = [] { frames++; };
    RecordDemoRun();

    EXPECT_EQ(frames, 2727);
    EXPECT_EQ(exitreason, EXIT_LEVELDONE);
    EXPECT_EQ(progress.skill, 3);
    EXPECT_FALSE(recordingdemo);
    EXPECT_EQ(demostore, nullptr) << "the buffer is freed";

    const hlv::Bytes demo = [] {
        hlv::Bytes b;
        FILE* f = std::fopen("DEMO3.hlv", "rb");
        for (int c; f && (c = std::fgetc(f)) != EOF;)
            b.push_back(static_cast<uint8_t>(c));
        if (f)
            std::fclose(f);
        return b;
    }();
    ASSERT_EQ(demo.size(), 8185u);
    EXPECT_EQ(demo[0], 0) << "level index 0";
    EXPECT_EQ(demo[1] | demo[2] << 8, 8185) << "4 + 3 x 2727";
    EXPECT_EQ(demo[3], 0);
    int forward = 0;
    for (size_t i = 4; i + 3 <= demo.size(); i += 3) {
        EXPECT_EQ(demo[i], 0) << "no button was held, frame " << (i - 4) / 3;
        EXPECT_EQ(demo[i + 1], 0);
        if (static_cast<int8_t>(demo[i + 2]) == -35)
            forward++;
        else
            EXPECT_EQ(demo[i + 2], 0);
    }
    // 600 ms of the key is 42 tics, about 10 frames of 4 tics.
    EXPECT_GE(forward, 9);
    EXPECT_LE(forward, 12);
    EXPECT_FALSE(fs::exists("DEMO3.hlv.tmp"));
}

TEST_F(DemoGame, CancellingTheDemoNumberDiscardsTheRecording)
{
    const struct {
        const char* what;
        std::vector<int> keys;
    } cases[] = {{"cancel", {'4', SDLK_ESCAPE}}, {"not a digit", {'q', SDLK_RETURN}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        schedule.clear();
        // A short recording: the player stands still for a few frames of level 0.
        ResetProgress(3, 0);
        newgamerequested = false;
        BeginDemoBuffer(0);
        demolimit = demostore + 4 + 3 * 5 + 8;
        BuildLevel();
        RunPlayLoop();
        EXPECT_EQ(democursor - demostore, 4 + 3 * 5);
        Type(PL_GetTicks() + kAfterFade, c.keys);
        SaveRecordedDemo();
        EXPECT_EQ(demostore, nullptr);
        EXPECT_EQ(KeysDownLeft(), 0);
        for (const auto& f : fs::directory_iterator("."))
            EXPECT_NE(f.path().filename().string().rfind("DEMO", 0), 0u) << f.path();
    }
}

// ---------------------------------------------------------------------------------------
// Playback decoding

TEST(DemoPlayback, ButtonsAboveSevenReadAsNotPressedAndSteeringIsPerTic)
{
    PL_UseVirtualClock(1000);
    uint8_t frames[] = {0xFF, 0x81, 0x7F, 0x09, 0x05, 0xFB};
    democursor = frames;
    demolimit = frames + sizeof frames;
    playingdemo = true;
    exitreason = EXIT_NONE;
    for (bool& b : buttondown)
        b = true;

    PollInput();
    for (int i = 0; i < NUMBUTTONS; i++)
        EXPECT_EQ(buttondown[i], i < 8) << "button " << i;
    EXPECT_EQ(steerx, -127 * DEMOTICS);
    EXPECT_EQ(steery, 127 * DEMOTICS);
    EXPECT_EQ(exitreason, EXIT_NONE);

    PollInput();
    for (int i = 0; i < NUMBUTTONS; i++)
        EXPECT_EQ(buttondown[i], i == BTN_FIRE || i == BTN_USE) << "button " << i;
    EXPECT_EQ(steerx, 5 * DEMOTICS);
    EXPECT_EQ(steery, -5 * DEMOTICS);
    EXPECT_EQ(exitreason, EXIT_LEVELDONE) << "the last frame has been read";
    playingdemo = false;
}

// A demo chunk whose length field reaches past what the chunk holds (or is shorter than its
// header) is refused instead of being read beyond its end.
TEST(DemoPlayback, ADemoChunkWithABadLengthEndsTheProgram)
{
    const struct {
        const char* what;
        hlv::Bytes demo;
    } cases[] = {
        {"too long", {0, 0x40, 0, 0, 1, 0, 0}},
        {"shorter than its header", {0, 3, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult r = RunReader([&] {
            hlv::DataSet data = SmallDataSet();
            data.demo = c.demo;
            ArchiveDir dir("bad-demo");
            dir.WriteDataSet(data);
            std::strcpy(graphext, "hlv");
            CA_Startup();
            PlayDemoRun(0);
        });
        EXPECT_TRUE(RejectedWith(r, "PlayDemoRun: demo 0 claims")) << r.output;
    }
}

// ---------------------------------------------------------------------------------------
// The Halvard demo

struct DemoEnd {
    int32_t frames, posx, posy, facing, hitpoints, points, killsmade, rounds, exit;
    bool operator==(const DemoEnd&) const = default;
};

// The end of the checked-in route; a change to the route, the level or the game's rules shows
// here first (docs/demo.md tells how to re-tune it).
constexpr DemoEnd kHalvardDemoEnd{591, 0x268cb0, 0x3c4490, 0, 100, 5600, 5, 44, EXIT_LEVELDONE};

std::ostream& operator<<(std::ostream& o, const DemoEnd& e)
{
    return o << "{" << e.frames << ", 0x" << std::hex << e.posx << ", 0x" << e.posy
             << std::dec << ", " << e.facing << ", " << e.hitpoints << ", " << e.points << ", "
             << e.killsmade << ", " << e.rounds << ", " << e.exit << "}";
}

// What a playback did, sampled every frame.
struct Watch {
    int frames = 0;
    int doorsOpened = 0;  // doors seen fully open
    int shots = 0;        // attacks started
    double walked = 0;    // tiles, summed frame by frame
    int lowestHealth = 100;
    int32_t lastx = 0, lasty = 0;
    bool wasFiring = false;
    std::vector<bool> doorOpen;
    FILE* trace = nullptr;
};
Watch watch;

void WatchFrame()
{
    Watch& w = watch;
    const objstruct* pl = playeractor;
    if (w.frames > 0)
        w.walked += std::hypot(pl->posx - w.lastx, pl->posy - w.lasty) / 65536.0;
    w.lastx = pl->posx;
    w.lasty = pl->posy;
    w.frames++;
    w.doorOpen.resize(size_t(doornum));
    for (int d = 0; d < doornum; d++)
        if (doorposition[d] == 0xFFFF && !w.doorOpen[size_t(d)]) {
            w.doorOpen[size_t(d)] = true;
            w.doorsOpened++;
        }
    const bool firing = pl->curstate == &playerFireState;
    if (firing && !w.wasFiring)
        w.shots++;
    w.wasFiring = firing;
    w.lowestHealth = std::min<int>(w.lowestHealth, progress.hitpoints);
    // BRAKMOR_DEMO_SHOTS names a folder for a picture of every 25th frame.
    if (const char* shots = std::getenv("BRAKMOR_DEMO_SHOTS"); shots && w.frames % 25 == 0) {
        const std::string name = std::string(shots) + "/frame" + std::to_string(w.frames) + ".bmp";
        SDL_SaveBMP(screenBuffer, name.c_str());
    }
    if (w.trace) {
        std::fprintf(w.trace, "%d %.2f %.2f %d hp %d ammo %d kills %d score %d doors %d |",
                     w.frames, pl->posx / 65536.0, pl->posy / 65536.0, pl->facing,
                     progress.hitpoints, progress.rounds, progress.killsmade, progress.points,
                     w.doorsOpened);
        for (int d = 0; d < doornum; d++)
            std::fprintf(w.trace, "%x", doorposition[d] >> 12);
        std::fprintf(w.trace, " |");
        // Enemies awake or hurt, with their tile and health.
        for (const objstruct* a = pl->nextactor; a; a = a->nextactor)
            if (a->objflags & FL_ATTACKMODE || a->health <= 0)
                std::fprintf(w.trace, " %d@%d,%d:%d", a->kind, a->tilex, a->tiley, a->health);
        std::fprintf(w.trace, "\n");
    }
}

DemoEnd PlayHalvardDemo()
{
    watch = Watch{};
    // BRAKMOR_DEMO_TRACE names a file for the route frame by frame, for tuning it.
    if (const char* path = std::getenv("BRAKMOR_DEMO_TRACE"))
        watch.trace = std::fopen(path, "w");
    checkplaykeys = WatchFrame;
    PlayDemoRun(0);
    if (watch.trace)
        std::fclose(watch.trace);
    const objstruct* pl = playeractor;
    return {watch.frames,       pl->posx,           pl->posy,          pl->facing,
            progress.hitpoints, progress.points,    progress.killsmade, progress.rounds,
            exitreason};
}

TEST_F(DemoGame, TheHalvardDemoWalksOpensDoorsFightsAndSurvivesTheSameWayEveryRun)
{
    CA_CacheGrChunk(GR_DEMO0);
    ASSERT_NE(grsegs[GR_DEMO0], nullptr);
    const uint8_t* demo = grsegs[GR_DEMO0];
    EXPECT_EQ(demo[0], 0) << "level 0";
    const int length = demo[1] | demo[2] << 8;
    const int frames = (length - 4) / 3;
    EXPECT_EQ(length, 4 + 3 * frames);
    UNCACHEGRCHUNK(GR_DEMO0);

    const DemoEnd first = PlayHalvardDemo();
    EXPECT_EQ(first.exit, EXIT_LEVELDONE) << "played to its last frame";
    EXPECT_EQ(first.frames, frames);
    EXPECT_GE(first.frames, 500) << "about half a minute at 17.5 frames a second";
    EXPECT_EQ(progress.skill, 3);
    EXPECT_FALSE(playingdemo);
    EXPECT_EQ(grsegs[GR_DEMO0], nullptr) << "the chunk is freed";
    EXPECT_GE(watch.doorsOpened, 1);
    EXPECT_GE(watch.walked, 30.0);
    EXPECT_GE(watch.shots, 3);
    EXPECT_GE(first.killsmade, 5) << "a real gunfight";
    EXPECT_GE(progress.secretcount, 1) << "a secret found";
    EXPECT_GE(progress.treasurefound, 2) << "treasure picked up";
    EXPECT_GT(first.hitpoints, 0);
    EXPECT_GT(watch.lowestHealth, 0) << "never died on the way";

    const DemoEnd second = PlayHalvardDemo();
    EXPECT_EQ(second, first) << "a demo replays exactly";

    EXPECT_EQ(first, kHalvardDemoEnd);
}

// ---------------------------------------------------------------------------------------
// The Halvard demo in a real X window, at its real pace

size_t Colours(const std::vector<uint8_t>& rgb)
{
    std::vector<bool> seen(1 << 24);
    size_t n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const size_t c = size_t(rgb[i]) << 16 | size_t(rgb[i + 1]) << 8 | rgb[i + 2];
        n += !seen[c];
        seen[c] = true;
    }
    return n;
}

// Played on the real clock in a window, the demo ends exactly where it does on the virtual
// clock; pictures of the window are taken on the way and kept for a person to look at.
TEST(DemoWindow, TheHalvardDemoPlaysInAWindowAtItsOwnPaceToTheSameEnd)
{
    if (!InPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (package xvfb), so no X display can be made";
    for (const char* tool : {"xdpyinfo", "import"})
        ASSERT_TRUE(InPath(tool)) << tool << " is missing (scripts/install-deps installs it)";
    XServer x("800x600x24");
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start a display that takes connections";
    TempDir dir("demo-window");
    CopyDataSet(dir.path());

    // Pictures at 8, 18 and 28 seconds, while the child plays (the demo lasts about 34).
    const std::string shots = TestOutputPath("demo-window/at");
    // The camera is a shell of its own, not a thread: the game runs in a forked child, and a
    // fork beside a running thread is not supported under ThreadSanitizer.
    std::vector<std::string> pictures;
    std::string script = "start=$(date +%s); ";
    for (int at : {8, 18, 28}) {
        pictures.push_back(shots + std::to_string(at) + "s.ppm");
        script += "while [ $(( $(date +%s) - start )) -lt " + std::to_string(at) +
                  " ]; do sleep 0.1; done; import -window root -depth 8 '" + pictures.back() +
                  "'; ";
    }
    const pid_t camera = Spawn({"/bin/sh", "-c", script}, "", {x.env()});
    ASSERT_GT(camera, 0);
    const ProcessResult r = RunInChild(
        [&] {
            if (chdir(dir.path().c_str()) != 0)
                _exit(3);
            // A fresh start even after other tests in this process: real time, no SDL yet.
            SDL_Quit();
            PL_UseRealClock();
            PL_SetClockHook(nullptr);
            setenv("DISPLAY", x.display().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            optNoWait = true;
            screenWidth = 640;
            screenHeight = 400;
            fullscreen = false;
            CheckForEpisodes();
            StartupAll();
            static int frames;
            checkplaykeys = [] { frames++; };
            PlayDemoRun(0);
            const DemoEnd end{frames,           playeractor->posx, playeractor->posy,
                              playeractor->facing, progress.hitpoints, progress.points,
                              progress.killsmade, progress.rounds, exitreason};
            std::cout << "end " << end << std::endl;
            std::fflush(stdout);
            _exit(0);
        },
        100000);
    EXPECT_TRUE(Reap(camera, 60000)) << "the camera did not finish";

    EXPECT_EQ(r.exitStatus, 0) << r.output;
    std::ostringstream expected;
    expected << "end " << kHalvardDemoEnd << "\n";
    EXPECT_NE(r.output.find(expected.str()), std::string::npos) << r.output;
    std::vector<std::vector<uint8_t>> seen;
    for (const std::string& p : pictures) {
        Image shot;
        ReadPpm(p, shot);
        seen.push_back(shot.rgb);
        ASSERT_FALSE(seen.back().empty()) << p;
        EXPECT_GT(Colours(seen.back()), 20u) << p << " shows a picture";
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

}  // namespace
