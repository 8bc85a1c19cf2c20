// Cheat and debug keys driven by pushed key events on the virtual clock: every command of the
// Tab table with its prompts and bounds, the windows as golden frames, the frame's debug
// step, and screenshots with their numbering.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "br_agent.h"
#include "br_debug.h"
#include "br_draw.h"
#include "br_game.h"
#include "br_inter.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_view.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_calls.h"
#include "pl_clock.h"
#include "player_fixture.h"
#include "support/events.h"
#include "support/golden.h"
#include "support/process.h"
#ifdef BRAKMOR_HAVE_HLVKIT
#include "readers.h"
#endif
#include "writers.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------
// Keys in time, and what the screen showed when each key came

struct Timed {
    uint32_t at;
    SDL_Event event;
};
std::vector<Timed> schedule;
std::vector<std::vector<uint8_t>> shots;  // the screen buffer as each pushed key arrived

void PushDue(uint32_t now)
{
    // A command waiting for a key the test never sends would run the virtual clock for ever.
    static uint32_t deadline = 0;
    if (schedule.empty() || deadline < now - 600000)
        deadline = now + 600000;
    if (now > deadline) {
        std::fprintf(stderr, "still waiting after ten minutes of game time\n");
        std::_Exit(2);
    }
    for (auto it = schedule.begin(); it != schedule.end();) {
        if (it->at > now) {
            ++it;
            continue;
        }
        const auto* p = static_cast<const uint8_t*>(screenBuffer->pixels);
        if (it->event.type == SDL_KEYDOWN)
            shots.emplace_back(p, p + screenBuffer->pitch * screenBuffer->h);
        SDL_PushEvent(&it->event);
        it = schedule.erase(it);
    }
}

// Taps each key in turn, 60 ms apart, starting a little after now.
void Type(const std::vector<int>& keys)
{
    uint32_t at = PL_GetTicks() + 50;
    for (const Timed& t : schedule)
        at = std::max(at, t.at + 40);
    for (int k : keys) {
        schedule.push_back({at, KeyEvent(k, true)});
        schedule.push_back({at + 20, KeyEvent(k, false)});
        at += 60;
    }
}

// A key to acknowledge a window with.
void Ack() { Type({SDLK_SPACE}); }

// Keys held now, as their events arrive.
void Hold(const std::vector<int>& keys)
{
    for (int k : keys) {
        SDL_Event e = KeyEvent(k, true);
        SDL_PushEvent(&e);
    }
    IN_ProcessEvents();
}

// A font whose glyphs are 4 x 6 patterns that differ by character, so golden frames do not
// change with the data set's art.
std::vector<uint8_t> FixtureFont()
{
    hlv::Font font;
    font.height = 6;
    for (int c = 0; c < 256; c++) {
        font.glyphs[c] = hlv::Image(c == ' ' ? 2 : 4, 6);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < font.glyphs[c].width; x++)
                font.glyphs[c].at(x, y) = c != ' ' && ((c >> ((x + y * 4) % 8)) & 1);
    }
    return hlv::EncodeFont(font);
}

class DebugKeys : public PlayerTest {
protected:
    // The clock calls a test installs go back to the defaults when it ends.
    PL_CallsGuard<PL_ClockCalls> clockGuard{clockcalls, defaultclockcalls};
    std::vector<uint8_t> font = FixtureFont();
    SDL_Surface* tiles = nullptr;
    SDL_Surface* oldTiles = nullptr;

    void SetUp() override
    {
        PlayerTest::SetUp();
        PL_UseVirtualClock(1000);
        clockcalls.advanced = PushDue;
        schedule.clear();
        shots.clear();
        // The window frame: tile t of the eight is a block of colour 200 + t.
        tiles = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 72, 8, 0, 0, 0, 0);
        ASSERT_NE(tiles, nullptr);
        for (int t = 0; t < 8; t++) {
            SDL_Rect r{static_cast<Sint16>(t % 8 * 8), static_cast<Sint16>(t / 8 * 8), 8, 8};
            SDL_FillRect(tiles, &r, static_cast<Uint32>(200 + t));
        }
        oldTiles = latchpics[0];
        latchpics[0] = tiles;
        fontnumber = 0;
        SETFONTCOLOR(0, 15);

        Load(RoomMap(1));
        // After the level: starting the archives again frees the cached chunks.
        grsegs[GR_FONT0] = font.data();
        IN_ClearKeysDown();
        ResetDebugKeys();
        immortality = 0;
        ghostwalk = false;
        fpsVisible = false;
        debugstep = 0;
        framedelay = 1;
        bordercolor = 127;
        optStartLevel = -1;
    }

    void TearDown() override
    {
        clockcalls = defaultclockcalls;
        grsegs[GR_FONT0] = nullptr;
        latchpics[0] = oldTiles;
        SDL_FreeSurface(tiles);
        immortality = 0;
        ghostwalk = false;
        fpsVisible = false;
        debugstep = 0;
        framedelay = 1;
        bordercolor = 127;
        PlayerTest::TearDown();
    }

    // Tab and `key` held, the answer typed at the prompt (if any) or a key for the window.
    bool Command(int key, const std::vector<int>& typed = {SDLK_SPACE})
    {
        IN_ClearKeysDown();
        Hold({SDLK_TAB, key});
        Type(typed);
        const bool result = HandleDebugKey();
        for (const Timed& t : schedule)
            EXPECT_NE(t.event.type, SDL_KEYDOWN) << "a key was left unread";
        schedule.clear();
        return result;
    }

    // The window `w` x `h` (in 8-pixel units, as OpenPlayWindow places it) with its frame,
    // drawn from a shot.
    static std::vector<uint8_t> WindowIn(const std::vector<uint8_t>& shot, int w, int h)
    {
        const int s = static_cast<int>(scaleFactor), pitch = screenBuffer->pitch;
        const int x0 = ((40 - w) / 2 * 8 - 8) * s, y0 = ((20 - h) / 2 * 8 - 8) * s;
        std::vector<uint8_t> out;
        for (int y = y0; y < y0 + (h * 8 + 16) * s; y++)
            out.insert(out.end(), shot.begin() + y * pitch + x0,
                       shot.begin() + y * pitch + x0 + (w * 8 + 16) * s);
        return out;
    }

    // What the window shows when it holds `text` centred, drawn by the text layer itself.
    static std::vector<uint8_t> CentredWindow(int w, int h, const char* text)
    {
        OpenPlayWindow(w, h);
        US_PrintWindowCentered(text);
        const auto* p = static_cast<const uint8_t*>(screenBuffer->pixels);
        return WindowIn(std::vector<uint8_t>(p, p + screenBuffer->pitch * screenBuffer->h), w, h);
    }

    void ExpectShown(size_t shot, int w, int h, const char* text)
    {
        ASSERT_LT(shot, shots.size());
        EXPECT_EQ(WindowIn(shots[shot], w, h), CentredWindow(w, h, text)) << "\"" << text << "\"";
    }

    // The screen at 320 x 200 as the golden frames hold it.
    static void Golden(const std::string& name, const std::vector<uint8_t>& shot)
    {
        ExpectGoldenFrame(name, shot.data(), screenBuffer->w, screenBuffer->h, screenBuffer->pitch);
    }
};

// ---------------------------------------------------------------------------------------
// The table

TEST_F(DebugKeys, GodModeCyclesOnNoFlashOffFromEachValue)
{
    const struct {
        int before;
        const char* shown;
        int after;
    } cases[] = {
        {0, "God mode ON", 1},
        {1, "God (no flash)", 2},
        {2, "God mode OFF", 0},
        // The toggle combination flips 2 to 3; the cycle still gets back to off.
        {3, "God mode OFF", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        shots.clear();
        immortality = c.before;
        EXPECT_TRUE(Command(SDLK_g));
        EXPECT_EQ(immortality, c.after);
        ExpectShown(0, 12, 2, c.shown);
    }
}

TEST_F(DebugKeys, DamageTakesSixteenUnlessImmortalAndShowsNoWindow)
{
    const struct {
        int immortality, skill, health;
    } cases[] = {{0, 2, 84}, {0, 0, 96}, {1, 2, 100}, {2, 2, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "immortality " << c.immortality << " skill " << c.skill);
        progress.hitpoints = 100;
        progress.skill = static_cast<int16_t>(c.skill);
        immortality = c.immortality;
        damageflash = 0;
        EXPECT_FALSE(Command(SDLK_h, {}));
        EXPECT_EQ(+progress.hitpoints, c.health);
        EXPECT_EQ(damageflash != 0, c.immortality != 2) << "the red flash";
        EXPECT_FALSE(Keyboard[SDLK_TAB]) << "the keys are cleared so it hits once";
    }
}

TEST_F(DebugKeys, BorderAnswersMapToTheirColours)
{
    const struct {
        std::vector<int> typed;
        int before, after;
        bool window;  // true: no valid answer, the caller redraws
    } cases[] = {
        {{'0', SDLK_RETURN}, 19, 127, false},
        {{'2', '9', SDLK_RETURN}, 127, 243, false},
        {{'3', '0', SDLK_RETURN}, 127, 19, false},
        {{'5', '6', SDLK_RETURN}, 127, 123, false},
        {{'5', '7', SDLK_RETURN}, 19, 127, false},
        {{'9', '9', SDLK_RETURN}, 19, 127, false},
        {{'7', 'x', SDLK_RETURN}, 19, 19, true},
        {{SDLK_RETURN}, 19, 19, true},
        {{'4', SDLK_ESCAPE}, 19, 19, true},
        // Two characters at most: the third is not taken.
        {{'1', '0', '0', SDLK_RETURN}, 127, 167, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer of " << c.typed.size() << " keys, to " << c.after);
        bordercolor = c.before;
        SDL_FillRect(screenBuffer, nullptr, 5);
        EXPECT_EQ(Command(SDLK_b, c.typed), c.window);
        EXPECT_EQ(bordercolor, c.after);
        const uint8_t corner = static_cast<uint8_t*>(screenBuffer->pixels)[0];
        EXPECT_EQ(corner, c.window ? 5 : c.after) << "the border is drawn after a valid answer";
    }
}

TEST_F(DebugKeys, PromptsSetTheirValueOnlyInsideTheirRange)
{
    const struct {
        int key;
        std::vector<int> typed;
        int expected;
    } cases[] = {
        {SDLK_s, {'5', '0', SDLK_RETURN}, 50},
        {SDLK_s, {'0', SDLK_RETURN}, 0},
        {SDLK_s, {'5', '1', SDLK_RETURN}, -1},
        {SDLK_v, {'8', SDLK_RETURN}, 8},
        {SDLK_v, {'0', SDLK_RETURN}, 0},
        {SDLK_v, {'9', SDLK_RETURN}, -1},
        {SDLK_v, {'3', SDLK_ESCAPE}, -1},
        {SDLK_w, {'2', '1', SDLK_RETURN}, 20},
        {SDLK_w, {'1', SDLK_RETURN}, 0},
        {SDLK_w, {'0', SDLK_RETURN}, -1},
        {SDLK_w, {'2', '2', SDLK_RETURN}, -1},
        {SDLK_w, {'5', SDLK_RETURN}, -1},  // a level the data set lacks
        {SDLK_k, {'1', SDLK_RETURN}, 1},
        {SDLK_k, {'4', SDLK_RETURN}, 8},
        {SDLK_k, {'0', SDLK_RETURN}, -1},
        {SDLK_k, {'5', SDLK_RETURN}, -1},
    };
    // The test level is level 1; level 21 is there too, as far as the warp looks.
    maptype level21{};
    mapheaders[20] = &level21;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << char(c.key) << " expecting " << c.expected);
        debugstep = 7;
        framedelay = 3;
        progress.levelnum = 1;
        progress.keys = 0;
        exitreason = EXIT_NONE;
        EXPECT_TRUE(Command(c.key, c.typed));
        switch (c.key) {
        case SDLK_s: EXPECT_EQ(debugstep, c.expected < 0 ? 7 : c.expected); break;
        case SDLK_v: EXPECT_EQ(framedelay, c.expected < 0 ? 3 : c.expected); break;
        case SDLK_w:
            EXPECT_EQ(+progress.levelnum, c.expected < 0 ? 1 : c.expected);
            EXPECT_EQ(exitreason, c.expected < 0 ? EXIT_NONE : EXIT_WARPED);
            break;
        case SDLK_k: EXPECT_EQ(+progress.keys, c.expected < 0 ? 0 : c.expected); break;
        }
    }
    mapheaders[20] = nullptr;
}

TEST_F(DebugKeys, TogglesAndNoticesShowTheirNewState)
{
    EXPECT_TRUE(Command(SDLK_d));
    EXPECT_TRUE(fpsVisible);
    EXPECT_TRUE(Command(SDLK_d));
    EXPECT_FALSE(fpsVisible);
    EXPECT_TRUE(Command(SDLK_n));
    EXPECT_TRUE(ghostwalk);
    EXPECT_TRUE(Command(SDLK_n));
    EXPECT_FALSE(ghostwalk);
    EXPECT_TRUE(Command(SDLK_x));
    ASSERT_EQ(shots.size(), 5u);
    ExpectShown(0, 22, 2, "Quillet's FPS Counter ON");
    ExpectShown(1, 22, 2, "Quillet's FPS Counter OFF");
    ExpectShown(2, 18, 3, "No clipping ON");
    ExpectShown(3, 18, 3, "No clipping OFF");
    ExpectShown(4, 12, 3, "Extra stuff!");
}

TEST_F(DebugKeys, FreeItemsGivePointsHealthTheNextWeaponAndAmmunition)
{
    const struct {
        int bestgun, rounds, health, nextgun, roundsafter;
    } cases[] = {
        {1, 8, 50, 2, 64},    // 8 + 6 from the weapon + 50
        {2, 60, 1, 3, 99},    // capped
        {3, 20, 100, 3, 70},  // no weapon beyond the best one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bestgun);
        progress.bestgun = progress.gun = c.bestgun;
        progress.rounds = static_cast<int16_t>(c.rounds);
        progress.hitpoints = static_cast<int16_t>(c.health);
        progress.points = 5;
        EXPECT_TRUE(Command(SDLK_i));
        EXPECT_EQ(+progress.points, 100005);
        EXPECT_EQ(+progress.hitpoints, std::min(c.health + 99, 100));
        EXPECT_EQ(+progress.bestgun, c.nextgun);
        EXPECT_EQ(+progress.rounds, c.roundsafter);
    }
    ExpectShown(0, 12, 3, "Free items!");
}

TEST_F(DebugKeys, EndingTheLevelStillLooksAtTheKeysAfterIt)
{
    exitreason = EXIT_NONE;
    EXPECT_FALSE(Command(SDLK_e, {}));
    EXPECT_EQ(exitreason, EXIT_LEVELDONE);

    exitreason = EXIT_NONE;
    IN_ClearKeysDown();
    Hold({SDLK_TAB, SDLK_e, SDLK_x});
    Ack();
    EXPECT_TRUE(HandleDebugKey());
    EXPECT_EQ(exitreason, EXIT_LEVELDONE);
    ExpectShown(0, 12, 3, "Extra stuff!");

    IN_ClearKeysDown();
    Hold({SDLK_TAB, SDLK_m});
    EXPECT_FALSE(HandleDebugKey()) << "a key without a command";
}

// E in a game started at a given level, and Q, end the program the normal way, settings saved.
// The program is started in the child only: its exit takes the parent's test folders with it.
TEST(DebugExit, EndOrQuitEndsTheProgramWhenTheGameWasStartedAtALevel)
{
    const struct {
        int key, startLevel;
    } cases[] = {{SDLK_e, 1}, {SDLK_q, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(char(c.key));
        TempDir dir("debug-quit");
        CopyDataSet(dir.path());
        const ProcessResult r = RunInChild([&] {
            if (chdir(dir.path().c_str()) != 0)
                _exit(3);
            PL_UseVirtualClock(1000);
            optNoWait = true;
            screenWidth = 320;
            screenHeight = 200;
            fullscreen = false;
            CheckForEpisodes();
            StartupAll();
            optStartLevel = c.startLevel;
            IN_ClearKeysDown();
            Hold({SDLK_TAB, c.key});
            HandleDebugKey();
            _exit(4);  // not reached when the program ends
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_TRUE(fs::exists(dir.file("config.hlv"))) << "the settings are saved on the way out";
    }
}

// ---------------------------------------------------------------------------------------
// Windows over the view

// Two guards, a door, a statue, a push-wall mark and the tiles the view saw, in the room of
// the fixture and a corridor beside it.
void FurnishRoom()
{
    for (int i = 0; i < 2; i++) {
        GetNewActor();
        objstruct* a = freshactor;
        a->kind = guardobj;
        a->tilex = static_cast<uint16_t>(9 + 2 * i);
        a->tiley = 9;
        a->objflags = i == 0 ? FL_SHOOTABLE : 0;
        a->activity = i == 0 ? ac_yes : ac_no;
        tileowner[a->tilex][a->tiley] = ActorOwner(a);
    }
    tileowner[11][11] = BLOCKINGSTATIC;
    tileowner[12][10] = DOORTILEBIT | 0;
    tilegrid[12][10] = DOORTILEBIT | 0;
    MapSpot(1, 7, 9) = PUSHABLETILE;
    for (int x = 9; x <= 11; x++)
        spotseen[x][10] = 1;
}

TEST_F(DebugKeys, ObjectCountsWindow)
{
    FurnishRoom();
    InitStaticList();
    for (int i = 0; i < 5; i++)
        SpawnStatic(9 + i % 3, 11, 2 + i);
    statobjlist[1].spritenum = -1;  // picked up
    doornum = 3;

    SDL_FillRect(screenBuffer, nullptr, 0);
    EXPECT_TRUE(Command(SDLK_c));
    ASSERT_EQ(shots.size(), 1u);
    std::vector<uint8_t> shot = shots[0];

    // The second line holds the address of the static list's end, which changes from run to
    // run: it must show, and is then painted out of the golden frame.
    const int s = static_cast<int>(scaleFactor), pitch = screenBuffer->pitch;
    const int x0 = (40 - 17) / 2 * 8 * s, y0 = (20 - 8) / 2 * 8 * s;
    bool ink = false;
    for (int y = y0 + 6 * s; y < y0 + 12 * s; y++)
        for (int x = x0; x < x0 + 17 * 8 * s; x++) {
            ink = ink || shot[y * pitch + x] == 0;
            shot[y * pitch + x] = 15;
        }
    EXPECT_TRUE(ink) << "the laststatobj line is printed";
    Golden("debug_object_counts", shot);
}

TEST_F(DebugKeys, LevelStatisticsShowTenLevelsPerWindow)
{
    for (int i = 0; i < LRpack; i++)
        LevelRatios[i] = {i * 5, 100 - i * 5, i * 3, i * 37};
    LevelRatios[2].time = 605;  // 10:05, a seconds digit padded

    progress.levelnum = 9;
    EXPECT_TRUE(Command(SDLK_l));
    ASSERT_EQ(shots.size(), 1u) << "levels 1 to 10 only";
    Golden("debug_level_statistics", shots[0]);

    shots.clear();
    progress.levelnum = 10;
    IN_ClearKeysDown();
    Hold({SDLK_TAB, SDLK_l});
    Ack();
    Ack();
    EXPECT_TRUE(HandleDebugKey());
    ASSERT_EQ(shots.size(), 2u);
    Golden("debug_level_statistics", shots[0]);
    Golden("debug_level_statistics_2", shots[1]);
}

TEST_F(DebugKeys, TileMapsShowOwnersAndWhatIsSolid)
{
    FurnishRoom();
    SDL_FillRect(screenBuffer, nullptr, 0);
    EXPECT_TRUE(Command(SDLK_o));
    ASSERT_EQ(shots.size(), 1u);
    std::vector<uint8_t> shot = shots[0];
    const int s = static_cast<int>(scaleFactor), pitch = screenBuffer->pitch;
    auto left = [&](int x, int y) { return shot[(16 + 2 * y) * s * pitch + (32 + 2 * x) * s]; };
    auto right = [&](int x, int y) -> uint8_t& { return shot[(16 + 2 * y) * s * pitch + (160 + 2 * x) * s]; };
    EXPECT_EQ(left(9, 9), 72) << "a shootable actor";
    EXPECT_EQ(left(11, 9), 0) << "an actor that cannot be shot, on a tile not seen";
    EXPECT_EQ(left(9, 10), 111) << "seen floor";
    EXPECT_EQ(left(10, 10), 15) << "the player";
    EXPECT_EQ(left(11, 11), 158) << "a solid static";
    EXPECT_EQ(left(12, 10), 146) << "a door";
    EXPECT_EQ(left(7, 7), 154) << "a wall";
    EXPECT_EQ(left(7, 9), 171) << "a push-wall";
    EXPECT_EQ(right(7, 7), 1) << "the owner's low byte";
    EXPECT_EQ(right(12, 10), DOORTILEBIT);
    // An actor's cell is its address, whose low byte moves with every build: checked here,
    // then painted out of the golden frame.
    for (int x : {9, 11}) {
        EXPECT_EQ(right(x, 9), static_cast<uint8_t>(tileowner[x][9]));
        for (int dy = 0; dy < 2 * s; dy++)
            for (int dx = 0; dx < 2 * s; dx++)
                shot[((16 + 2 * 9) * s + dy) * pitch + (160 + 2 * x) * s + dx] = 0;
    }
    Golden("debug_tile_maps", shot);
}

TEST_F(DebugKeys, PositionReportShowsWhereThePlayerStands)
{
    MoveTestPlayer(0xA8000 + 0x1234, 0xA8000);
    EXPECT_TRUE(Command(SDLK_f));
    ASSERT_EQ(shots.size(), 1u);
    // What the report prints, line by line, drawn by the text layer on its own.
    const std::vector<uint8_t> shown = WindowIn(shots[0], 14, 7);
    OpenPlayWindow(14, 7);
    char text[200];
    std::snprintf(text, sizeof text,
                  "x:%u (%u)\ny:%u (%u)\nA:%u X:10 Y:10\n1:0 2:%.8llX\nf 1:%u 2:%u 3:%u",
                  0xA8000u + 0x1234, 0x9234u, 0xA8000u, 0x8000u, unsigned(playeractor->facing),
                  static_cast<unsigned long long>(tileowner[10][10]),
                  unsigned(playeractor->areanumber), unsigned(MapSpot(1, 10, 10)),
                  unsigned(spotseen[10][10]));
    US_PrintText(text);
    const auto* p = static_cast<const uint8_t*>(screenBuffer->pixels);
    EXPECT_EQ(shown, WindowIn(std::vector<uint8_t>(p, p + screenBuffer->pitch * screenBuffer->h), 14, 7))
        << text;
}

#ifdef BRAKMOR_HAVE_HLVKIT
// The report windows are sized for the data set's own font, whose lines are taller than the
// fixture's: every line printed must end inside the window, not under its frame.
TEST_F(DebugKeys, ReportsFitTheirWindowsInTheHalvardFont)
{
    hlv::Bytes head, dict, graph;
    const std::string dir = BRAKMOR_DATA_DIR;
    ASSERT_TRUE(hlv::ReadWholeFile(dir + "/vgahead.hlv", &head));
    ASSERT_TRUE(hlv::ReadWholeFile(dir + "/vgadict.hlv", &dict));
    ASSERT_TRUE(hlv::ReadWholeFile(dir + "/vgagraph.hlv", &graph));
    hlv::GraphicsFiles files;
    hlv::Problems problems;
    ASSERT_TRUE(hlv::ParseGraphicsFiles(head, dict, graph, &files, &problems));
    ASSERT_TRUE(files.chunks[GR_FONT0].has_value());
    std::vector<uint8_t> halvard = *files.chunks[GR_FONT0];
    hlv::Font decoded;
    std::string why;
    ASSERT_TRUE(hlv::DecodeFont(halvard, &decoded, &why)) << why;
    grsegs[GR_FONT0] = halvard.data();

    FurnishRoom();
    InitStaticList();
    progress.levelnum = 0;
    for (const int key : {SDLK_c, SDLK_l, SDLK_f}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(Command(key));
        // After a closing line feed the cursor stands below the last line, else on it.
        const int bottom = textX == winX ? textY : textY + decoded.height;
        EXPECT_LE(bottom, winY + winHeight) << "the last line runs under the frame";
    }
    grsegs[GR_FONT0] = font.data();
}
#endif

// ---------------------------------------------------------------------------------------
// The frame's debug step

TEST_F(DebugKeys, TheDebugStepRunsOnlyWithTabHeldAndTheKeysEnabled)
{
    Hold({SDLK_TAB, SDLK_d});
    CheckDebugKeys();
    EXPECT_FALSE(fpsVisible) << "not enabled yet";

    debugKeysOn = true;
    IN_ClearKeysDown();
    Hold({SDLK_d});
    CheckDebugKeys();
    EXPECT_FALSE(fpsVisible) << "Tab is not held";

    // A window over a small view: the border is drawn again afterwards, the clock restarted.
    ChangeViewSize(15);
    SDL_FillRect(screenBuffer, nullptr, 5);
    fontnumber = 1;
    lasttickcount = 0;
    Hold({SDLK_TAB, SDLK_d});
    Ack();
    CheckDebugKeys();
    EXPECT_TRUE(fpsVisible);
    EXPECT_EQ(fontnumber, 0);
    EXPECT_EQ(lasttickcount, static_cast<int32_t>(GetTimeCount()));
    const auto* p = static_cast<const uint8_t*>(screenBuffer->pixels);
    EXPECT_EQ(p[0], 127) << "the border";
    const int centre = (screenBuffer->h - 40 * static_cast<int>(scaleFactor)) / 2 * screenBuffer->pitch +
                       screenBuffer->w / 2;
    EXPECT_EQ(p[centre], 0) << "the view is cleared by the border drawing";
}

// ---------------------------------------------------------------------------------------
// Screenshots

std::string Cwd()
{
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

void Touch(const std::string& path, const std::string& text = "mine")
{
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

std::string ShotName(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "BSHOT%03d.BMP", n);
    return name;
}

TEST_F(DebugKeys, AScreenshotTakesTheFirstFreeNumberAndNeverReplacesAFile)
{
    const std::string back = Cwd();
    const struct {
        const char* what;
        std::vector<int> present;
        int expected;
    } cases[] = {
        {"an empty folder", {}, 0},
        {"five in a row", {0, 1, 2, 3, 4}, 5},
        {"a gap", {0, 1, 3, 4}, 2},
        {"the last number", [] {
             std::vector<int> v;
             for (int i = 0; i < 999; i++)
                 v.push_back(i);
             return v;
         }(), 999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("shots");
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        for (int n : c.present)
            Touch(ShotName(n));
        SDL_FillRect(screenBuffer, nullptr, 0);
        VWB_Bar(10, 20, 30, 40, 77);
        std::vector<uint8_t> drawn(static_cast<uint8_t*>(screenBuffer->pixels),
                                   static_cast<uint8_t*>(screenBuffer->pixels) +
                                       screenBuffer->pitch * screenBuffer->h);
        shots.clear();
        EXPECT_TRUE(Command(SDLK_p));
        EXPECT_EQ(std::string(screenshotName), ShotName(c.expected));
        for (int n : c.present)
            EXPECT_EQ(ReadFileText(dir.file(ShotName(n))), "mine") << ShotName(n);

        // The file holds the screen as it was, in the game palette.
        SDL_Surface* bmp = SDL_LoadBMP(ShotName(c.expected).c_str());
        ASSERT_NE(bmp, nullptr) << SDL_GetError();
        EXPECT_EQ(bmp->w, screenBuffer->w);
        EXPECT_EQ(bmp->h, screenBuffer->h);
        ASSERT_EQ(bmp->format->BitsPerPixel, 8);
        ASSERT_NE(bmp->format->palette, nullptr);
        EXPECT_EQ(bmp->format->palette->colors[77].r, gamepal[77].r);
        EXPECT_EQ(bmp->format->palette->colors[77].b, gamepal[77].b);
        for (int y = 0; y < bmp->h; y += 3)
            ASSERT_EQ(std::memcmp(static_cast<uint8_t*>(bmp->pixels) + y * bmp->pitch,
                                  drawn.data() + y * screenBuffer->pitch, bmp->w),
                      0)
                << "row " << y;
        SDL_FreeSurface(bmp);
        ExpectShown(0, 18, 2, "Screenshot taken");
        EXPECT_FALSE(fs::exists(ShotName(c.expected) + ".tmp"));
        ASSERT_EQ(chdir(back.c_str()), 0);
    }
}

TEST_F(DebugKeys, WithEveryNumberTakenOrNoWayToWriteNothingIsWrittenAndItSaysSo)
{
    const std::string back = Cwd();
    {
        TempDir dir("shots-full");
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        for (int n = 0; n < 1000; n++)
            Touch(ShotName(n));
        EXPECT_TRUE(Command(SDLK_p));
        ExpectShown(0, 18, 2, "No free shot number");
        EXPECT_EQ(ReadFileText(dir.file(ShotName(999))), "mine");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1000);
        ASSERT_EQ(chdir(back.c_str()), 0);
    }

    // A folder the player may not write in. Permissions do not hold for the super-user, so the
    // attempt is made by an unprivileged user then.
    TempDir dir("shots-readonly");
    Touch(dir.file(ShotName(0)));
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const ProcessResult r = RunInChild([&] {
        if (chdir(dir.path().c_str()) != 0)
            _exit(3);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(5);
        shots.clear();
        IN_ClearKeysDown();
        Hold({SDLK_TAB, SDLK_p});
        Ack();
        if (!HandleDebugKey() || shots.size() != 1)
            _exit(6);
        if (WindowIn(shots[0], 18, 2) != CentredWindow(18, 2, "Screenshot failed"))
            _exit(7);
        _exit(0);
    });
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("SaveScreenshot: cannot write BSHOT001.BMP.tmp"), std::string::npos)
        << r.output;
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(dir.path()))
        names.push_back(f.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{ShotName(0)});
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The key combinations, on the Halvard data set started as the program does

namespace {

class CheatKeys : public ::testing::Test {
protected:
    // The clock calls a test installs go back to the defaults when it ends.
    PL_CallsGuard<PL_ClockCalls> clockGuard{clockcalls, defaultclockcalls};
    TempDir dir{"cheats"};
    std::string back;

    void SetUp() override
    {
        back = Cwd();
        CopyDataSet(dir.path());
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        PL_UseVirtualClock(1000);
        schedule.clear();
        shots.clear();
        optNoWait = true;
        optDebugMode = false;
        screenWidth = 640;
        screenHeight = 400;
        fullscreen = false;
        CheckForEpisodes();
        StartupAll();
        clockcalls.advanced = PushDue;
        ResetDebugKeys();
        immortality = 0;
        ResetProgress(2, 0);
        newgamerequested = false;
        BuildLevel();
        DrawPlayFrame();
        IN_ClearKeysDown();
    }

    void TearDown() override
    {
        clockcalls = defaultclockcalls;
        immortality = 0;
        optDebugMode = false;
        ResetDebugKeys();
        (void)!chdir(back.c_str());
    }

    // Whether the shot shows the message box with `text`: drawing that box over it again
    // changes nothing.
    static bool ShowsMessage(const std::vector<uint8_t>& shot, const char* text)
    {
        std::memcpy(screenBuffer->pixels, shot.data(), shot.size());
        winHeight = 160;
        CA_CacheGrChunk(GR_FONT1);
        Message(text);
        return std::memcmp(screenBuffer->pixels, shot.data(), shot.size()) == 0;
    }
};

const char* const kFullStatus =
    "You now have 100% Health,\n99 Ammo and both Keys!\n\nNote that you have basically\n"
    "eliminated your chances of\ngetting a high score!";

TEST_F(CheatKeys, TheGodModeToggleFlipsTheLowBitAndSaysWhichWay)
{
    const struct {
        int before;
        const char* shown;
        int after;
    } cases[] = {{0, "God mode ON", 1}, {1, "God mode OFF", 0}, {2, "God mode OFF", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        shots.clear();
        immortality = c.before;
        Hold({SDLK_TAB, SDLK_j, SDLK_F11});
        Ack();
        EXPECT_TRUE(CheckCheatKeys()) << "the rest of the frame's keys are skipped";
        EXPECT_EQ(immortality, c.after);
        EXPECT_FALSE(Keyboard[SDLK_TAB]);
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_TRUE(ShowsMessage(shots[0], c.shown)) << c.shown;
        EXPECT_FALSE(ShowsMessage(shots[0], c.before == 0 ? "God mode OFF" : "God mode ON"))
            << "the check tells the two boxes apart";
    }
}

TEST_F(CheatKeys, FullStatusTakesEffectWithTheOtherCombinationsInTheSameFrame)
{
    const struct {
        const char* what;
        std::vector<int> keys;
        bool debugOption;
        std::vector<const char*> boxes;
        bool debugKeys;
    } cases[] = {
        {"with the debug switch", {SDLK_r, SDLK_u, SDLK_y, SDLK_INSERT, SDLK_LCTRL, SDLK_LALT},
         true, {kFullStatus, "Debugging keys are\nnow available!"}, true},
        {"the debug switch without the option", {SDLK_INSERT, SDLK_RCTRL, SDLK_RALT}, false, {}, false},
        {"the right-hand Ctrl and Alt", {SDLK_INSERT, SDLK_RCTRL, SDLK_RALT}, true,
         {"Debugging keys are\nnow available!"}, true},
        {"with the joke", {SDLK_r, SDLK_u, SDLK_y, SDLK_z, SDLK_a, SDLK_n}, false,
         {kFullStatus, nullptr}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shots.clear();
        ResetDebugKeys();
        optDebugMode = c.debugOption;
        progress.hitpoints = 30;
        progress.rounds = 4;
        progress.keys = 0;
        progress.points = 1234;
        progress.leveltics = 70;
        progress.bestgun = progress.gun = 1;
        const bool fullStatus = c.keys[0] == SDLK_r;
        IN_ClearKeysDown();
        Hold(c.keys);
        for (size_t i = 0; i < c.boxes.size(); i++)
            Ack();
        EXPECT_FALSE(CheckCheatKeys());
        EXPECT_EQ(debugKeysOn, c.debugKeys);
        ASSERT_EQ(shots.size(), c.boxes.size()) << "one box after another";
        for (size_t i = 0; i < c.boxes.size(); i++) {
            if (c.boxes[i]) {
                EXPECT_TRUE(ShowsMessage(shots[i], c.boxes[i])) << c.boxes[i];
            }
        }
        if (c.boxes.size() == 2 && !c.boxes[1]) {
            EXPECT_FALSE(ShowsMessage(shots[1], kFullStatus)) << "the joke has its own box";
        }
        EXPECT_EQ(+progress.hitpoints, fullStatus ? 100 : 30);
        EXPECT_EQ(+progress.rounds, fullStatus ? 99 : 4);
        EXPECT_EQ(+progress.keys, fullStatus ? 3 : 0);
        EXPECT_EQ(+progress.points, fullStatus ? 0 : 1234);
        EXPECT_EQ(+progress.leveltics, fullStatus ? 42070 : 70);
        EXPECT_EQ(+progress.bestgun, fullStatus ? 3 : 1);
    }
}

// Through the play loop's own key check: the debug option lets the switch enable the keys,
// Tab + G then turns god mode on and Tab + E ends the level.
TEST_F(CheatKeys, ThePlayLoopReachesTheSwitchAndTheDebugKeysInTurn)
{
    optDebugMode = true;
    checkplaykeys = CheckPlayKeys;
    const uint32_t t = PL_GetTicks();
    auto at = [&](uint32_t ms, int key, bool down) { schedule.push_back({t + ms, KeyEvent(key, down)}); };
    for (int k : {SDLK_INSERT, SDLK_LCTRL, SDLK_LALT})
        at(300, k, true);
    at(600, SDLK_SPACE, true);
    at(650, SDLK_SPACE, false);
    for (int k : {SDLK_INSERT, SDLK_LCTRL, SDLK_LALT})
        at(700, k, false);
    at(1000, SDLK_TAB, true);
    at(1000, SDLK_g, true);
    at(1300, SDLK_SPACE, true);
    at(1350, SDLK_SPACE, false);
    at(1400, SDLK_g, false);
    at(1400, SDLK_TAB, false);
    // The window's wait cleared the keys: Tab is pressed again with E.
    at(1700, SDLK_TAB, true);
    at(1700, SDLK_e, true);
    RunPlayLoop();
    EXPECT_EQ(exitreason, EXIT_LEVELDONE);
    EXPECT_TRUE(debugKeysOn);
    EXPECT_EQ(immortality, 1);
    ASSERT_EQ(shots.size(), 9u) << "three keys, the box's key, Tab and G, the window's key, Tab and E";
    EXPECT_TRUE(ShowsMessage(shots[3], "Debugging keys are\nnow available!"));
}

}  // namespace
