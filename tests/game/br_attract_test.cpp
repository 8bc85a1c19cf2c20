// The attract loop in the real engine on the virtual clock: what is on the screen when, and
// what a key, --nowait and Tab with --debugmode lead to.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "br_game.h"
#include "br_inter.h"
#include "br_main.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_calls.h"
#include "pl_clock.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// What the attract loop may show; each screen is recognised by its pixels and palette.
struct Reference {
    const char* name;
    std::vector<uint8_t> pixels;
    SDL_Color palette[256];
};
std::vector<Reference> references;

std::vector<uint8_t> ScreenPixels()
{
    const uint8_t* p = VL_LockSurface(screenBuffer);
    std::vector<uint8_t> v(p, p + static_cast<size_t>(bufferPitch) * screenBuffer->h);
    VL_UnlockSurface(screenBuffer);
    return v;
}

void AddReference(const char* name, const SDL_Color* palette)
{
    Reference r;
    r.name = name;
    r.pixels = ScreenPixels();
    std::memcpy(r.palette, palette, sizeof r.palette);
    references.push_back(std::move(r));
}

// Draws each screen the way the Halvard data set holds it, before the loop runs.
void BuildReferences()
{
    references.clear();
    VWB_Bar(0, 0, 320, 200, 130);
    CA_CacheGrChunk(GR_RATING_PIC);
    VWB_DrawPic(216, 110, GR_RATING_PIC);
    AddReference("rating", gamepal);

    SDL_Color titlepal[256];
    CA_CacheGrChunk(GR_TITLE_PALETTE);
    VL_ConvertPalette(grsegs[GR_TITLE_PALETTE], titlepal, 256);
    CA_CacheGrChunk(GR_TITLE_TOP);
    CA_CacheGrChunk(GR_TITLE_BOTTOM);
    VWB_DrawPic(0, 0, GR_TITLE_TOP);
    VWB_DrawPic(0, 80, GR_TITLE_BOTTOM);
    AddReference("title", titlepal);

    CA_CacheScreen(GR_CREDITS_SCREEN);
    AddReference("credits", gamepal);

    DrawScoreTable();
    AddReference("scores", gamepal);

    for (int c : {GR_RATING_PIC, GR_TITLE_PALETTE, GR_TITLE_TOP, GR_TITLE_BOTTOM})
        UNCACHEGRCHUNK(c);
    VWB_Bar(0, 0, 320, 200, 0);
}

// The name of what is shown; empty while a fade is under way or for anything else.
std::string Shown()
{
    if (playingdemo)
        return "demo";
    if (recordingdemo)
        return "recording";
    if (inlevel)
        return "game";
    // The menus blink their cursor, so they are told by the title each one keeps loaded.
    if (std::memcmp(currentPalette, gamepal, sizeof currentPalette) == 0) {
        if (grsegs[GR_DIFFICULTY_TITLE])
            return "skill";
        if (grsegs[GR_MAINMENU_TITLE])
            return "menu";
    }
    const std::vector<uint8_t> pixels = ScreenPixels();
    for (const Reference& r : references)
        if (pixels == r.pixels && std::memcmp(currentPalette, r.palette, sizeof r.palette) == 0)
            return r.name;
    return "";
}

struct Step {
    uint32_t at;
    SDL_Event event;
};
std::vector<Step> script;  // input to push, in time order
uint32_t nextSample;
std::string lastShown;
std::string stopAt;        // the screen that ends the run
int stopCount;             // ... on its n-th appearance
int seen;

void Press(uint32_t at, int sym, bool down = true)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    script.push_back({at, e});
}

// Samples the screen every quarter second of game time and prints each change as
// "name time"; ends the process when the screen to stop at has appeared often enough.
void Watch(uint32_t now)
{
    while (!script.empty() && script.front().at <= now) {
        SDL_PushEvent(&script.front().event);
        script.erase(script.begin());
    }
    if (now < nextSample)
        return;
    nextSample = now + 250;
    const std::string shown = Shown();
    if (shown.empty() || shown == lastShown)
        return;
    lastShown = shown;
    std::printf("%s %u %d %d\n", shown.c_str(), now, progress.levelnum, progress.skill);
    if (shown == stopAt && ++seen == stopCount) {
        std::fflush(stdout);
        std::_Exit(0);
    }
}

struct Shot {
    std::string name;
    uint32_t at;
    int level, skill;
};

class Attract : public ::testing::Test {
protected:
    TempDir dir{"attract"};

    // Runs the start-up and the attract loop in a child until `stop` has been shown `count`
    // times; `input` adds the script of keys, given the time the loop starts.
    std::vector<Shot> Run(bool nowait, bool debugmode, const std::string& stop, int count,
                          void (*input)(uint32_t start) = nullptr)
    {
        CopyDataSet(dir.path());
        const std::string path = dir.path();
        ProcessResult r = RunInChild(
            [&] {
                if (chdir(path.c_str()) != 0)
                    std::_Exit(3);
                PL_UseVirtualClock(1000);
                optNoWait = true;  // the sign-on pause is not under test
                optDebugMode = debugmode;
                optSkill = 2;
                screenWidth = 640;
                screenHeight = 400;
                fullscreen = false;
                CheckForEpisodes();
                StartupAll();
                BuildReferences();
                optNoWait = nowait;
                stopAt = stop;
                stopCount = count;
                const uint32_t start = PL_GetTicks();
                std::printf("start %u 0 0\n", start);
                if (input)
                    input(start);
                PL_CallsGuard<PL_ClockCalls> clockGuard{clockcalls, defaultclockcalls, {Watch}};
                AttractLoop();
            },
            120000);
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        std::vector<Shot> shots;
        std::istringstream in(r.output);
        Shot s;
        while (in >> s.name >> s.at >> s.level >> s.skill)
            shots.push_back(s);
        return shots;
    }
};

std::string Names(const std::vector<Shot>& shots)
{
    std::string text;
    for (const Shot& s : shots)
        text += (text.empty() ? "" : " ") + s.name;
    return text;
}

// Time from the first appearance of screen i to that of screen i + 1.
uint32_t Shown(const std::vector<Shot>& shots, size_t i)
{
    return shots.at(i + 1).at - shots.at(i).at;
}

TEST_F(Attract, WithoutInputTheSequenceCyclesFromTheRatingScreenThroughTheDemoToTheTitle)
{
    const std::vector<Shot> shots = Run(false, false, "title", 2);
    ASSERT_EQ(Names(shots), "start rating title credits scores demo title");
    // Each screen stands for its wait plus a fade out and in of 30 steps (about 0.5 s each).
    EXPECT_NEAR(Shown(shots, 1), 7000, 1200) << "rating";
    EXPECT_NEAR(Shown(shots, 2), 15000, 1200) << "title";
    EXPECT_NEAR(Shown(shots, 3), 10000, 1200) << "credits";
    EXPECT_NEAR(Shown(shots, 4), 10000, 1200) << "high scores";
    EXPECT_GT(Shown(shots, 5), 30000u) << "the Halvard demo plays for about a minute";
}

// Return twice from the main menu: New Game, then the difficulty the cursor is on.
void NewGameFromTheMenu(uint32_t at)
{
    for (uint32_t t : {at, at + 2000}) {
        Press(t, SDLK_RETURN);
        Press(t + 50, SDLK_RETURN, false);
    }
}

TEST_F(Attract, AKeyDuringTheTitleOpensTheMenuWhoseNewGameStartsLevelZero)
{
    // The key comes 3 s after the title has appeared.
    constexpr uint32_t kKeyAfterStart = 7000 + 1500 + 3000;
    const std::vector<Shot> shots = Run(false, false, "game", 1, [](uint32_t start) {
        Press(start + kKeyAfterStart, SDLK_SPACE);
        Press(start + kKeyAfterStart + 50, SDLK_SPACE, false);
        NewGameFromTheMenu(start + kKeyAfterStart + 2000);
    });
    ASSERT_EQ(Names(shots), "start rating title menu skill game");
    const uint32_t keyAt = shots[0].at + kKeyAfterStart;
    EXPECT_LT(shots[2].at, keyAt);
    EXPECT_LT(shots[3].at - keyAt, 2000u) << "the menu follows the key after a fade";
    // The difficulty menu opens on "Bring 'em on!" and the game starts at level 0.
    EXPECT_EQ(shots[5].level, 0);
    EXPECT_EQ(shots[5].skill, 2);
}

// F7 in play ends the game (as a death with no lives left) after its question.
void EndTheGameWithF7(uint32_t at)
{
    Press(at, SDLK_F7);
    Press(at + 50, SDLK_F7, false);
    Press(at + 1000, 'y');
    Press(at + 1050, 'y', false);
}

TEST_F(Attract, NoWaitOpensTheMenuAtOnceAndAgainAfterTheGame)
{
    const std::vector<Shot> shots = Run(true, false, "menu", 2, [](uint32_t start) {
        NewGameFromTheMenu(start + 1000);
        EndTheGameWithF7(start + 8000);
    });
    // The game ends in the high-score screen, then the menu opens again.
    ASSERT_EQ(Names(shots), "start menu skill game scores menu");
    EXPECT_LT(shots[1].at - shots[0].at, 2000u);
    EXPECT_EQ(shots[3].level, 0);
}

// Tab held as the sequence is left records a demo with --debugmode and is an ordinary key
// without it.
TEST_F(Attract, TabLeavingTheTitleRecordsADemoOnlyInDebugMode)
{
    const auto tabDuringTitle = [](uint32_t start) {
        const uint32_t at = start + 7000 + 1500 + 3000;
        Press(at, SDLK_TAB);
        // The level prompt of a recording: level 1.
        Press(at + 3000, '1');
        Press(at + 3050, '1', false);
        Press(at + 3100, SDLK_RETURN);
        Press(at + 3150, SDLK_RETURN, false);
    };
    EXPECT_EQ(Names(Run(false, true, "recording", 1, tabDuringTitle)),
              "start rating title recording");
    EXPECT_EQ(Names(Run(false, false, "menu", 1, tabDuringTitle)), "start rating title menu");
}

}  // namespace
