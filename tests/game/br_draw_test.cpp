// The renderer: wall casting, sprites, the weapon and the frame, shown by golden frames from
// fixed eye positions in small maps, and the side effects the game relies on.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "br_def.h"
#include "br_draw.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_trig.h"
#include "br_view.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_pm.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "support/golden.h"
#include "support/process.h"
#include "writers.h"

namespace {

// ---------------------------------------------------------------------------------------
// The fixture's page file: four wall codes, the eight door pages and a few sprites.

constexpr int kWallCodes = 4;
constexpr int kFirstSprite = 16;  // wall pages 0..7, door pages 8..15
constexpr int kSpriteCount = 421;
constexpr int kPillarSprite = 2;   // a static
constexpr int kLampSprite = 3;     // another static, used as the bonus item
constexpr int kGuardSprite = 50;   // eight views 50..57
constexpr int kGuardViews = 8;

// Base colours of the wall pages 0..15: faces of one code differ in shade between
// horizontal and vertical lines.
constexpr uint8_t kPageColour[16] = {
    32, 36,    // code 1: red
    96, 100,   // code 2: green
    144, 148,  // code 3: blue
    64, 68,    // code 4: yellow
    176, 180,  // door, normal
    120, 124,  // door frame
    192, 196,  // elevator door
    208, 212,  // locked door
};

// A black stripe down texel columns 0..3 and a white top edge show the texture's
// orientation; 8x8 checks in two shades show its scaling.
hlv::Image WallImage(uint8_t base)
{
    hlv::Image img(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            img.at(x, y) = x < 4 ? 0 : y < 2 ? 15 : base + (((x / 8) + (y / 8)) & 1) * 3;
    return img;
}

hlv::Image SpriteImage(int x0, int y0, int x1, int y1, uint8_t colour, int stripes = 0)
{
    hlv::Image img(64, 64);
    img.opaque.assign(64 * 64, 0);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            img.opaque[y * 64 + x] = 1;
            // Horizontal stripes tell the eight views apart.
            const bool stripe = stripes > 0 && y >= y0 + 4 && (y - y0 - 4) / 3 < stripes &&
                                (y - y0 - 4) % 3 == 0;
            img.at(x, y) = stripe ? 15 : colour + ((y - y0) / 8 % 2) * 2;
        }
    return img;
}

std::vector<hlv::Bytes> FixturePages()
{
    std::vector<hlv::Bytes> pages;
    for (int p = 0; p < kFirstSprite; p++)
        pages.push_back(hlv::EncodeWall(WallImage(kPageColour[p])));
    for (int s = 0; s < kSpriteCount; s++) {
        if (s == SPR_DEMO)
            pages.push_back(hlv::EncodeSprite(SpriteImage(2, 2, 9, 9, 40)));
        else if (s == kPillarSprite)
            pages.push_back(hlv::EncodeSprite(SpriteImage(24, 6, 39, 63, 128)));
        else if (s == kLampSprite)
            pages.push_back(hlv::EncodeSprite(SpriteImage(20, 40, 43, 63, 72)));
        else if (s >= kGuardSprite && s < kGuardSprite + kGuardViews)
            pages.push_back(
                hlv::EncodeSprite(SpriteImage(18, 10, 45, 63, 200, s - kGuardSprite + 1)));
        else if (s >= SPR_PISTOLREADY && s < SPR_PISTOLREADY + 5)
            pages.push_back(hlv::EncodeSprite(
                SpriteImage(28 - (s - SPR_PISTOLREADY), 44, 35, 63, 176 + (s - SPR_PISTOLREADY))));
        else
            pages.push_back({});
    }
    pages.push_back(hlv::SplitSounds({}).directory);
    return pages;
}

hlv::Bytes FixturePageFile(const std::vector<hlv::Bytes>& pages = FixturePages())
{
    return hlv::BuildPageFile(pages, kFirstSprite, kFirstSprite + kSpriteCount);
}

// ---------------------------------------------------------------------------------------

statetype standState{0, kGuardSprite, 0, nullptr, nullptr, nullptr};
statetype rotatingState{1, kGuardSprite, 0, nullptr, nullptr, nullptr};
statetype painState{2, kGuardSprite, 0, nullptr, nullptr, nullptr};
statetype invisibleState{0, 0, 0, nullptr, nullptr, nullptr};

class Renderer : public ::testing::Test {
protected:
    TempDir dir{"render"};

    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screenWidth = 320;
        screenHeight = 200;
        VL_SetVGAPlaneMode();

        OpenPageFile(FixturePageFile());

        InitTrigTables();
        BuildWallPageTables();
        ChangeViewSize(21);

        std::memset(tilegrid, 0, sizeof tilegrid);
        std::memset(spotseen, 0, sizeof spotseen);
        std::memset(doorposition, 0, sizeof doorposition);
        std::memset(doorobjlist, 0, sizeof doorobjlist);
        pwallstate = pwallpos = pwallx = pwally = 0;
        pwalldir = di_north;
        pwalltile = 0;
        ResetActorList();
        InitStaticList();
        mapon = 0;
        progress.episodenum = 0;
        progress.gun = -1;
        progress.gunframe = 0;
        recordingdemo = playingdemo = false;
        fizzlenext = false;
        PL_UseVirtualClock(1000);
    }

    void TearDown() override { SDL_Quit(); }

    void OpenPageFile(const hlv::Bytes& file)
    {
        std::ofstream(dir.file("vswap.hlv"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        std::strcpy(extension, "hlv");
        PM_Close();
        PM_Open();
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_EQ(firstSpritePage, kFirstSprite);
    }

    // Walls of `code` around the whole map.
    void Border(uint8_t code = 1)
    {
        for (int i = 0; i < MAPSIZE; i++)
            tilegrid[i][0] = tilegrid[i][MAPSIZE - 1] = tilegrid[0][i] = tilegrid[MAPSIZE - 1][i] =
                code;
    }

    // A box of walls whose inside is the tiles x0..x1, y0..y1.
    void Room(int x0, int y0, int x1, int y1, uint8_t code = 1)
    {
        for (int x = x0 - 1; x <= x1 + 1; x++)
            tilegrid[x][y0 - 1] = tilegrid[x][y1 + 1] = code;
        for (int y = y0 - 1; y <= y1 + 1; y++)
            tilegrid[x0 - 1][y] = tilegrid[x1 + 1][y] = code;
    }

    void Player(int32_t x, int32_t y, int facing)
    {
        playeractor->posx = x;
        playeractor->posy = y;
        playeractor->tilex = static_cast<uint16_t>(x >> 16);
        playeractor->tiley = static_cast<uint16_t>(y >> 16);
        playeractor->facing = static_cast<int16_t>(facing);
    }

    objstruct* Actor(int32_t x, int32_t y, statetype* state, dirtype heading = east)
    {
        GetNewActor();
        objstruct* ob = freshactor;
        ob->kind = guardobj;
        ob->posx = x;
        ob->posy = y;
        ob->tilex = static_cast<uint16_t>(x >> 16);
        ob->tiley = static_cast<uint16_t>(y >> 16);
        ob->curstate = state;
        ob->heading = heading;
        return ob;
    }

    statobj_t* Static(int tilex, int tiley, int sprite, uint32_t flags = 0)
    {
        statobj_t* s = laststatobj++;
        s->tilex = static_cast<uint8_t>(tilex);
        s->tiley = static_cast<uint8_t>(tiley);
        s->spritenum = static_cast<int16_t>(sprite);
        s->visspot = &spotseen[tilex][tiley];
        s->statflags = flags;
        s->itemnumber = 0;
        return s;
    }

    void Door(int n, int x, int y, bool vertical, uint8_t lock, uint16_t position)
    {
        doorobjlist[n] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                          static_cast<uint8_t>(vertical), lock, ds_closed, 0};
        doorposition[n] = position;
        tilegrid[x][y] = static_cast<uint8_t>(DOORTILEBIT | n);
        if (vertical) {
            tilegrid[x][y - 1] |= DOORSIDEBIT;
            tilegrid[x][y + 1] |= DOORSIDEBIT;
        } else {
            tilegrid[x - 1][y] |= DOORSIDEBIT;
            tilegrid[x + 1][y] |= DOORSIDEBIT;
        }
    }

    // The moving push-wall leaving (x, y) towards `dir`, `pos`/64 of a tile along.
    void PushWallMoving(int x, int y, uint8_t dir, int pos, uint8_t code)
    {
        static constexpr int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
        pwallx = static_cast<uint16_t>(x);
        pwally = static_cast<uint16_t>(y);
        pwalldir = dir;
        pwallpos = static_cast<uint16_t>(pos);
        pwalltile = code;
        pwallstate = 1;
        tilegrid[x][y] = DOORSIDEBIT;
        tilegrid[x + dx[dir]][y + dy[dir]] = DOORSIDEBIT;
    }

    // Points the drawing target at the screen buffer, as the frame does, for direct calls.
    void Target()
    {
        viewPixels = static_cast<uint8_t*>(screenBuffer->pixels) + viewBufOffset;
        viewPitch = static_cast<int32_t>(bufferPitch);
    }

    const uint8_t* View() const
    {
        return static_cast<const uint8_t*>(screenBuffer->pixels) + viewBufOffset;
    }
    uint8_t Pixel(int x, int y) const { return View()[y * screenBuffer->pitch + x]; }

    void Golden(const std::string& name)
    {
        ExpectGoldenFrame(name, View(), viewPixWidth, viewPixHeight, screenBuffer->pitch);
    }
};

constexpr int32_t Tile(int t, int32_t fraction = 0x8000) { return (t << 16) + fraction; }

// ---------------------------------------------------------------------------------------
// Walls

TEST_F(Renderer, WallPageTables)
{
    EXPECT_EQ(horizWallPage[0], 0);
    EXPECT_EQ(vertWallPage[0], 0);
    for (int i = 1; i < MAXWALLTILES; i++) {
        EXPECT_EQ(horizWallPage[i], 2 * i - 2);
        EXPECT_EQ(vertWallPage[i], 2 * i - 1);
    }
}

TEST_F(Renderer, StraightWallFillsTheMiddleAndMarksThePassedTiles)
{
    Border();
    Room(4, 1, 12, 30, 2);
    Player(Tile(6), Tile(8), 0);  // facing east, the wall at x = 13
    RenderFrame();
    Golden("straight_wall");

    // The eye is 6.5 + 0x5700/65536 tiles in front of the wall: every column is equally tall.
    const int32_t z = ((13 << 16) - (Tile(6) - 0x5700));
    const int32_t height = heightDividend / (z >> 8);
    for (int x = 0; x < viewPixWidth; x += 7)
        EXPECT_NEAR(columnWallHeight[x], height, height / 20) << "column " << x;
    EXPECT_EQ(columnWallHeight[159], height);
    // Passed tiles are marked; the wall tile that stopped the ray is not.
    EXPECT_TRUE(spotseen[10][8]);
    EXPECT_TRUE(spotseen[12][8]);
    EXPECT_FALSE(spotseen[13][8]);
    EXPECT_FALSE(spotseen[5][8]);  // behind the eye
}

TEST_F(Renderer, CornerOfAPillarSeenAlongTheDiagonal)
{
    Border();
    Room(2, 2, 20, 20, 3);
    tilegrid[10][10] = 2;
    Player(Tile(7), Tile(13), 45);  // looking north-east at the pillar's south-west corner
    RenderFrame();
    Golden("corner_tie");
}

TEST_F(Renderer, RayThroughACornerIsDecidedByTheComparisonItComesFrom)
{
    // Facing east, the two centre columns cast the ray of fine angle 0, which rises 57 units
    // per tile. With the eye on the line x = 5 and 57 units below y = 8, that ray meets the
    // vertical line x = 6 exactly at the corner (6, 8); coming from the vertical check it is
    // decided for the vertical line, so it reads tile (6, 8), not (6, 7).
    Player((5 << 16) + EYE_SETBACK, (8 << 16) + 57, 0);
    PlaceEye();
    ASSERT_EQ(eyeX, 5 << 16);
    ASSERT_EQ(columnFineOffset[viewMidX], 0);

    const int32_t oneTile = heightDividend / (0x10000 >> 8);
    Border();
    tilegrid[6][8] = 2;
    RenderFrame();
    EXPECT_EQ(columnWallHeight[viewMidX], oneTile);
    EXPECT_EQ(columnWallHeight[viewMidX + 1], oneTile);

    tilegrid[6][8] = 0;
    tilegrid[6][7] = 2;
    RenderFrame();
    EXPECT_LT(columnWallHeight[viewMidX], oneTile / 10) << "the ray went on along row 8";
    EXPECT_TRUE(spotseen[6][8]);
}

TEST_F(Renderer, WallNearerThanTheMinimumDistance)
{
    Border();
    Room(4, 4, 12, 12, 4);
    // The eye a fifth of a tile from the wall at x = 13: drawn with the height for MINDIST,
    // cut at top and bottom, showing the middle texels.
    Player((13 << 16) - 0x3333 + 0x5700, Tile(8, 0x2000), 0);
    RenderFrame();
    Golden("wall_closer_than_mindist");
    EXPECT_EQ(columnWallHeight[159], heightDividend / (MINDIST >> 8));
    EXPECT_EQ(columnWallHeight[160], heightDividend / (MINDIST >> 8));
}

TEST_F(Renderer, DoorHalfOpenAndItsFramesFromTheDoorTileAndElsewhere)
{
    Border();
    Room(3, 3, 15, 15, 1);
    // A vertical door at (9, 8) in a wall running north-south, half open.
    for (int y = 3; y <= 15; y++)
        tilegrid[9][y] = 2;
    Door(0, 9, 8, true, dr_normal, 0x8000);

    Player(Tile(5), Tile(8), 0);
    RenderFrame();
    Golden("door_half_open");
    EXPECT_TRUE(spotseen[9][8]) << "a ray through the open half passes the door's tile";

    // From inside the door tile looking north: the wall beside the door shows the frame page.
    doorposition[0] = 0xFFFF;
    Player(Tile(9), Tile(8, 0x4000), 90);
    RenderFrame();
    Golden("door_frame_from_door_tile");

    // The same marked wall seen from the open room to its east shows its own page.
    Player(Tile(12), Tile(7), 180);
    RenderFrame();
    Golden("door_frame_from_elsewhere");
}

TEST_F(Renderer, ClosedDoorIsHitAtItsMiddleLine)
{
    Border();
    Room(3, 3, 15, 15, 1);
    for (int x = 3; x <= 15; x++)
        tilegrid[x][9] = 2;
    Door(0, 9, 9, false, dr_lock1, 0);
    Player(Tile(9), Tile(12), 90);
    RenderFrame();
    // The panel is half a tile beyond the door tile's south edge.
    const int32_t z = (Tile(12) + 0x5700) - Tile(9);
    EXPECT_EQ(columnWallHeight[159], heightDividend / (z >> 8));
    EXPECT_TRUE(spotseen[9][10]);
    const uint8_t p = Pixel(200, viewPixHeight / 2);
    EXPECT_TRUE(p == kPageColour[14] || p == kPageColour[14] + 3 || p == 0)
        << "locked door, horizontal line: " << int(p);
}

struct PushCase {
    const char* name;
    uint8_t dir;
    bool eyeInside;
};

void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class PushWallFrames : public Renderer, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushWallFrames, BlockDrawnWhereItHasMoved)
{
    const PushCase& c = GetParam();
    Border();
    Room(2, 2, 20, 20, 1);
    static constexpr int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    // The block leaves (11, 11), 24/64 of the way into the next tile; two green pillars on
    // its line of motion, two tiles behind and three ahead, show how far it has gone.
    PushWallMoving(11, 11, c.dir, 24, 3);
    tilegrid[11 - 2 * dx[c.dir]][11 - 2 * dy[c.dir]] = 2;
    tilegrid[11 + 3 * dx[c.dir]][11 + 3 * dy[c.dir]] = 2;
    const int motionFacing = 90 * ((5 - c.dir) % 4);
    if (c.eyeInside) {
        // In the tile the block is leaving, behind it, looking 40 degrees off its motion.
        Player(Tile(11) - dx[c.dir] * 0x2000, Tile(11) - dy[c.dir] * 0x2000,
               (motionFacing + 40) % 360);
        PlaceEye();
        ASSERT_EQ(eyeTileX, 11);
        ASSERT_EQ(eyeTileY, 11);
    } else {
        // Four tiles off to the side (the right of the motion), looking across at it.
        const int sx = 11 - 4 * dy[c.dir], sy = 11 + 4 * dx[c.dir];
        Player(Tile(sx), Tile(sy), (motionFacing + 90) % 360);
    }
    RenderFrame();
    Golden(c.name);
}

TEST_F(Renderer, PushWallThatHasNotMovedLooksLikeAWall)
{
    for (uint8_t dir = di_north; dir <= di_west; dir++) {
        for (int view = 0; view < 4; view++) {
            // From four sides, looking at the block diagonally so that two faces show.
            const int sx = 11 + (view & 1 ? 3 : -3), sy = 11 + (view & 2 ? 3 : -3);
            const int facing = view == 0 ? 315 : view == 1 ? 225 : view == 2 ? 45 : 135;
            std::vector<uint8_t> frames[2];
            for (int pushing = 0; pushing < 2; pushing++) {
                std::memset(tilegrid, 0, sizeof tilegrid);
                Border();
                if (pushing)
                    PushWallMoving(11, 11, dir, 0, 3);
                else
                    tilegrid[11][11] = 3;
                Player(Tile(sx), Tile(sy), facing);
                RenderFrame();
                for (int y = 0; y < viewPixHeight; y++)
                    frames[pushing].insert(frames[pushing].end(), View() + y * screenBuffer->pitch,
                                           View() + y * screenBuffer->pitch + viewPixWidth);
            }
            EXPECT_TRUE(frames[0] == frames[1]) << "direction " << int(dir) << ", view " << view;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Directions, PushWallFrames,
    ::testing::Values(PushCase{"pushwall_north_outside", di_north, false},
                      PushCase{"pushwall_east_outside", di_east, false},
                      PushCase{"pushwall_south_outside", di_south, false},
                      PushCase{"pushwall_west_outside", di_west, false},
                      PushCase{"pushwall_north_inside", di_north, true},
                      PushCase{"pushwall_east_inside", di_east, true},
                      PushCase{"pushwall_south_inside", di_south, true},
                      PushCase{"pushwall_west_inside", di_west, true}));

TEST_F(Renderer, MapWithoutBorderEndsRaysAtTheEdge)
{
    tilegrid[5][5] = 2;
    Player(Tile(3), Tile(3), 135);  // looking north-west at the map's corner
    RenderFrame();
    Golden("no_border");
    for (int x = 0; x < viewPixWidth; x++)
        ASSERT_GT(columnWallHeight[x], 0) << "column " << x;

    // The player at the very edge puts the eye outside the grid; the frame is still drawn.
    Player(0x1000, Tile(30), 0);
    PlaceEye();
    ASSERT_LT(eyeX, 0);
    RenderFrame();
    for (int x = 0; x < viewPixWidth; x++)
        ASSERT_GT(columnWallHeight[x], 0) << "column " << x;
}

// ---------------------------------------------------------------------------------------
// Sprites and the weapon

TEST_F(Renderer, SpritesPartlyBehindWalls)
{
    Border();
    Room(2, 2, 20, 20, 2);
    // A wall pillar in the middle hides the left part of the static to its right and the
    // right part of the guard to its left.
    tilegrid[9][8] = 1;
    Static(12, 9, kPillarSprite);
    Actor(13 << 16, (7 << 16) + 0x7333, &standState);
    Player(Tile(5), Tile(8), 0);
    RenderFrame();
    Golden("sprites_behind_walls");
}

TEST_F(Renderer, DamagedWallAndSpritePagesEndTheProgramRatherThanBeingReadPastTheirEnd)
{
    Border();
    Room(2, 2, 20, 20, 2);
    Static(12, 8, kPillarSprite);
    Player(Tile(5), Tile(8), 0);

    struct Case {
        const char* name;
        void (*damage)(std::vector<hlv::Bytes>& pages);
        const char* message;
    };
    const Case cases[] = {
        {"short wall page", [](std::vector<hlv::Bytes>& pages) { pages[2].resize(100); },
         "vswap.hlv: wall page 2 holds 100 bytes, not 4096\n"},
        {"column offset past the page",
         [](std::vector<hlv::Bytes>& pages) {
             hlv::Bytes& page = pages[kFirstSprite + kPillarSprite];
             page[4] = 0xFF;
             page[5] = 0x7F;
         },
         "vswap.hlv: sprite 2 (page 18) is malformed\n"},
        {"post reaching past the page",
         [](std::vector<hlv::Bytes>& pages) {
             hlv::Bytes& page = pages[kFirstSprite + kPillarSprite];
             const size_t post = page[4] | (page[5] << 8);
             page[post + 2] = 0xF0;  // pixel base far beyond the page
             page[post + 3] = 0x7F;
         },
         "vswap.hlv: sprite 2 (page 18) is malformed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<hlv::Bytes> pages = FixturePages();
        c.damage(pages);
        const ProcessResult r = RunInChild([&] {
            OpenPageFile(FixturePageFile(pages));
            RenderFrame();
        });
        EXPECT_EQ(r.exitStatus, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }

    // An empty sprite page is a sprite with nothing to draw.
    std::vector<hlv::Bytes> pages = FixturePages();
    pages[kFirstSprite + kPillarSprite].clear();
    OpenPageFile(FixturePageFile(pages));
    RenderFrame();
}

TEST_F(Renderer, EqualHeightSpritesDrawnInCollectionOrder)
{
    Border();
    Room(2, 2, 20, 20, 2);
    Static(10, 8, kPillarSprite);
    Static(10, 8, kLampSprite);  // same place, collected later: ends on top
    Player(Tile(5), Tile(8), 0);
    RenderFrame();
    Golden("equal_height_sprites");
    // Where the lamp covers the pillar, the lamp shows.
    const int mid = viewMidX;
    bool lampSeen = false;
    for (int y = 0; y < viewPixHeight; y++)
        lampSeen |= Pixel(mid, y) == 72 || Pixel(mid, y) == 74;
    EXPECT_TRUE(lampSeen);
}

TEST_F(Renderer, WeaponAndDemoMarker)
{
    Border();
    Room(2, 2, 20, 20, 2);
    Player(Tile(5), Tile(8), 0);
    progress.gun = 1;
    progress.gunframe = 2;
    playingdemo = true;
    RenderFrame();
    Golden("weapon_and_demo_marker");

    // Without a weapon only the marker is drawn.
    progress.gun = -1;
    RenderFrame();
    Golden("demo_marker_only");
}

// At a wide screen most wall columns repeat their neighbour and every texel of a near sprite
// or the weapon spans many columns: the frames that show whether repeated columns are drawn
// exactly as single ones would be.
TEST_F(Renderer, WideScreenFramesOfWallsDoorsSpritesAndTheWeapon)
{
    screenWidth = 1280;
    screenHeight = 800;
    VL_SetVGAPlaneMode();
    ChangeViewSize(21);

    Border();
    Room(3, 3, 15, 15, 1);
    for (int y = 3; y <= 15; y++)
        tilegrid[9][y] = 2;
    Door(0, 9, 8, true, dr_normal, 0x6000);
    tilegrid[7][6] = 3;  // a pillar in front of the door wall
    Static(7, 9, kPillarSprite);
    Static(6, 10, kLampSprite);
    Actor((7 << 16) + 0x9000, (7 << 16) + 0x4000, &standState);
    progress.gun = 1;
    progress.gunframe = 1;
    playingdemo = true;

    struct View {
        const char* name;
        int32_t x, y;
        int facing;
    };
    const View views[] = {
        {"wide_door_and_sprites", Tile(4), Tile(8, 0x3000), 5},
        {"wide_near_wall_at_an_angle", Tile(8, 0xC000), Tile(4, 0x6000), 60},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        Player(v.x, v.y, v.facing);
        RenderFrame();
        Golden(v.name);
    }
}

// The frame draws its sprites into the wall strips before they reach the view; drawing the
// walls and then the sprites over them in the view must give the same pixels. The views
// cover sprites taller than every wall of their strips (far walls behind them), sprites cut
// by the view's sides and its bottom, one so near that a texel spans more than eight rows,
// and sprites hidden in part by nearer walls.
TEST_F(Renderer, SpritesDrawnIntoTheWallStripsMatchSpritesDrawnOverTheWalls)
{
    screenWidth = 640;
    screenHeight = 400;
    VL_SetVGAPlaneMode();
    ChangeViewSize(21);

    Border();
    Room(2, 2, 40, 40, 2);
    tilegrid[12][8] = 3;  // a pillar in the row of guards
    tilegrid[6][14] = 1;
    for (int i = 0; i < 12; i++)
        Actor(Tile(8 + 2 * i, 0x4000 * (i % 3)), Tile(6 + i % 5), &standState,
              static_cast<dirtype>(i % 8));
    Static(5, 9, kPillarSprite);
    Static(6, 7, kLampSprite);
    progress.gun = 1;

    struct Eye {
        int32_t x, y;
        int facing;
    } const eyes[] = {
        {Tile(4), Tile(8), 0},            // the guards before the far east wall
        {Tile(4), Tile(8, 0x2000), 10},   // turned: sprites across strip edges
        {Tile(5, 0x2000), Tile(9), 0},    // the pillar static almost at the eye
        {Tile(3), Tile(14, 0xC000), 20},  // guards behind the wall block in part
        {Tile(30), Tile(20), 120},        // looking back at them from afar
    };
    const size_t size = static_cast<size_t>(screenBuffer->pitch) * screenBuffer->h;
    for (const Eye& v : eyes) {
        SCOPED_TRACE(testing::Message() << "eye " << v.x << ", " << v.y << " facing " << v.facing);
        Player(v.x, v.y, v.facing);
        RenderFrame();
        const std::vector<uint8_t> inStrips(View(), View() + size - viewBufOffset);

        std::memset(spotseen, 0, sizeof spotseen);
        spotseen[playeractor->tilex][playeractor->tiley] = 1;
        std::memset(screenBuffer->pixels, 0xEE, size);
        Target();
        PlaceEye();
        DrawWalls();
        const std::vector<uint8_t> wallsOnly(View(), View() + size - viewBufOffset);
        DrawSprites();
        const std::vector<uint8_t> withSprites(View(), View() + size - viewBufOffset);
        ASSERT_NE(withSprites, wallsOnly) << "no sprite in view";
        DrawWeaponSprite();
        const std::vector<uint8_t> overWalls(View(), View() + size - viewBufOffset);
        ASSERT_EQ(inStrips, overWalls);
    }
}

TEST_F(Renderer, SpriteClippedColumnByColumnAgainstTheWallHeight)
{
    // A sprite as near as the wall is drawn; a wall one unit nearer hides it. The left half
    // of the view has walls exactly as tall as the sprite, the right half taller ones.
    Target();
    const int height = 400;  // scale 50: the 64 texels drawn 100 pixels wide and high
    for (int x = 0; x < viewPixWidth; x++)
        columnWallHeight[x] = x < viewMidX + 1 ? height : height + 1;
    std::memset(screenBuffer->pixels, 0xEE, screenBuffer->pitch * screenBuffer->h);
    DrawScaledSprite(viewMidX + 1, kLampSprite, height);

    // The lamp covers texel columns 20..43 and rows 40..63 of the picture; texel column i
    // covers screen columns left + i * 100 / 64 up to left + (i + 1) * 100 / 64.
    const int left = viewMidX + 1 - 50, top = viewPixHeight / 2 - 50;
    const int row = top + 50 * 100 / 64;  // texel row 50
    std::vector<bool> covered(viewPixWidth, false);
    for (int i = 20; i <= 43; i++)
        for (int x = left + i * 100 / 64; x < left + (i + 1) * 100 / 64; x++)
            covered[x] = true;
    for (int x = 0; x < viewPixWidth; x++) {
        const bool opaque = covered[x];
        const bool drawn = Pixel(x, row) != 0xEE;
        EXPECT_EQ(drawn, opaque && x <= viewMidX) << "column " << x;
    }
    // Nothing above the picture's opaque rows, nothing outside its columns.
    for (int x = 0; x < viewPixWidth; x++)
        ASSERT_EQ(Pixel(x, top + 10), 0xEE) << "column " << x;
}

TEST_F(Renderer, ActorSeenThroughAnOpenNeighbourOnly)
{
    Border();
    Room(2, 2, 20, 20, 2);
    Player(Tile(5), Tile(8), 0);
    objstruct* guard = Actor(Tile(10), Tile(8), &standState);

    struct Case {
        bool ownTile, neighbour, neighbourIsWall, visible;
    } const cases[] = {
        {true, false, false, true},
        {false, true, false, true},
        {false, true, true, false},  // a marked wall cell does not count
        {false, false, false, false},
    };
    for (const Case& c : cases) {
        std::memset(spotseen, 0, sizeof spotseen);
        tilegrid[11][9] = c.neighbourIsWall ? 1 : 0;
        spotseen[10][8] = c.ownTile;
        spotseen[11][9] = c.neighbour;
        guard->objflags = c.visible ? 0 : FL_VISABLE;
        guard->activity = ac_no;
        PlaceEye();
        Target();
        DrawSprites();
        EXPECT_EQ((guard->objflags & FL_VISABLE) != 0, c.visible)
            << c.ownTile << c.neighbour << c.neighbourIsWall;
        EXPECT_EQ(guard->activity, c.visible ? ac_yes : ac_no);
    }

    // A state that draws nothing leaves the actor alone, seen or not.
    guard->curstate = &invisibleState;
    spotseen[10][8] = 1;
    for (uint32_t flags : {0u, FL_VISABLE}) {
        guard->objflags = flags;
        guard->activity = ac_no;
        DrawSprites();
        EXPECT_EQ(guard->objflags, flags);
        EXPECT_EQ(guard->activity, ac_no);
    }
}

TEST_F(Renderer, ActorTooCloseIsWokenButNotDrawnAndKeepsItsFlag)
{
    Border();
    Player(Tile(5), Tile(8), 0);
    // Depth from the eye 0x5700 + 0x6000 - 0x4000 = 0x7700 would be drawn; make it 0x5000.
    // Half a tile in front of the eye: a quarter tile after the correction.
    objstruct* guard = Actor(Tile(5) - 0x5700 + 0x8000, Tile(8), &standState);
    PlaceEye();
    Target();
    ProjectActor(guard);
    ASSERT_LT(guard->relx, MINDIST);
    spotseen[guard->tilex][guard->tiley] = 1;
    for (uint32_t flags : {0u, FL_VISABLE}) {
        guard->objflags = flags;
        guard->activity = ac_no;
        DrawSprites();
        EXPECT_EQ(guard->activity, ac_yes);
        EXPECT_EQ(guard->projheight, 0);
        EXPECT_EQ(guard->objflags, flags);
    }
}

TEST_F(Renderer, MoreThan249CandidatesStillUpdateEveryActor)
{
    Room(2, 2, 60, 60, 2);
    Player(Tile(3), Tile(31), 0);
    // 200 statics and 120 actors, all in seen tiles in front of the eye.
    for (int i = 0; i < 200; i++)
        Static(10 + i % 40, 20 + i / 40, kPillarSprite);
    std::vector<objstruct*> guards;
    for (int i = 0; i < 120; i++)
        guards.push_back(Actor(Tile(10 + i % 40), Tile(30 + i / 40), &standState));
    std::memset(spotseen, 1, sizeof spotseen);
    PlaceEye();
    Target();
    DrawSprites();
    for (objstruct* g : guards) {
        EXPECT_EQ(g->activity, ac_yes);
        EXPECT_TRUE(g->objflags & FL_VISABLE);
        EXPECT_GT(g->projheight, 0);
    }
}

TEST_F(Renderer, BonusInReachIsPickedUpEvenWhenTooCloseToDraw)
{
    Border();
    Room(2, 2, 20, 20, 2);
    Player(Tile(5), Tile(8), 0);
    statobj_t* underfoot = Static(5, 8, kLampSprite, FL_BONUS);  // too close to draw
    underfoot->itemnumber = bo_cross;
    statobj_t* ahead = Static(7, 8, kLampSprite, FL_BONUS);  // two tiles on: drawn, not taken
    ahead->itemnumber = bo_cross;
    statobj_t* decoration = Static(5, 8, kPillarSprite);  // in reach but no bonus
    const int32_t points = progress.points;
    RenderFrame();
    EXPECT_EQ(underfoot->spritenum, -1);
    EXPECT_EQ(progress.points, points + 100);
    EXPECT_EQ(ahead->spritenum, kLampSprite);
    EXPECT_EQ(decoration->spritenum, kPillarSprite);
}

TEST_F(Renderer, BonusReachOfAStatic)
{
    Player(Tile(5), Tile(8), 0);  // eye at x = 5.5 - 0.34
    PlaceEye();
    struct Case {
        int tilex, tiley;
        bool reach, drawable;
    } const cases[] = {
        {5, 8, true, false},   // depth 0.34 - 0.125: in reach, too close to draw
        {6, 8, false, true},   // depth 1.34 - 0.125: beyond one tile
        {5, 9, false, false},  // a tile to the side
        // Behind the eye also counts as within reach; only seen tiles are ever asked.
        {4, 8, true, false},
    };
    for (const Case& c : cases) {
        int16_t screenx = -99, height = -99;
        EXPECT_EQ(ProjectStatic(c.tilex, c.tiley, &screenx, &height), c.reach)
            << c.tilex << "," << c.tiley;
        EXPECT_EQ(height != 0, c.drawable) << c.tilex << "," << c.tiley;
    }
}

TEST_F(Renderer, ViewRotationFrames)
{
    Player(Tile(5), Tile(8), 0);
    objstruct* guard = Actor(Tile(10), Tile(8), &rotatingState);
    guard->projx = viewMidX;  // straight ahead: v = player facing
    struct Case {
        dirtype heading;
        int frame;
    } const cases[] = {
        {west, 0},  // coming at the viewer: its front
        {northwest, 1}, {north, 2}, {northeast, 3}, {east, 4},
        {southeast, 5}, {south, 6}, {southwest, 7},
    };
    for (const Case& c : cases) {
        guard->heading = c.heading;
        EXPECT_EQ(ViewRotationFrame(guard), c.frame) << "heading " << c.heading;
    }
    // Off to the left of the centre the viewer sees it from a turned angle: 200 / 8 = 25
    // degrees more.
    guard->heading = west;
    guard->projx = static_cast<int16_t>(viewMidX - 200);
    EXPECT_EQ(ViewRotationFrame(guard), 1);
    guard->projx = static_cast<int16_t>(viewMidX + 15);  // -15 / 8 rounds towards zero
    EXPECT_EQ(ViewRotationFrame(guard), 0);
    guard->projx = viewMidX;
    // Projectiles turn by their own flight angle; pain states have one view.
    guard->kind = rocketobj;
    guard->facing = 180;
    EXPECT_EQ(ViewRotationFrame(guard), 0);
    guard->facing = 270;
    EXPECT_EQ(ViewRotationFrame(guard), 6);
    guard->curstate = &painState;
    EXPECT_EQ(ViewRotationFrame(guard), 0);
}

// ---------------------------------------------------------------------------------------
// The frame

TEST_F(Renderer, FloorAndCeiling)
{
    Player(Tile(5), Tile(8), 0);
    Target();
    PaintFloorCeiling();
    for (int x = 0; x < viewPixWidth; x += 13) {
        EXPECT_EQ(Pixel(x, 0), ceilingColour[0]);
        EXPECT_EQ(Pixel(x, viewPixHeight / 2 - 1), ceilingColour[0]);
        EXPECT_EQ(Pixel(x, viewPixHeight / 2), FLOORCOLOUR);
        EXPECT_EQ(Pixel(x, viewPixHeight - 1), FLOORCOLOUR);
    }
    // The ceiling follows the map; maps 6 and 9 share the default border colour.
    struct Case {
        int map;
        uint8_t colour;
    } const cases[] = {{1, 79}, {6, 127}, {9, 127}, {20, 220},
                       // No map loaded yet, and a map past the table: the border colour.
                       {-1, 127}, {21, 127}, {99, 127}};
    for (const Case& c : cases) {
        mapon = c.map;
        PaintFloorCeiling();
        EXPECT_EQ(Pixel(100, 0), c.colour) << "map " << c.map;
        EXPECT_EQ(Pixel(100, viewPixHeight - 1), FLOORCOLOUR) << "map " << c.map;
    }
}

TEST_F(Renderer, StatusBarOverAWholeScreenViewWhileTabIsHeld)
{
    // The status bar picture and the latches of the Halvard data set.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(BRAKMOR_DATA_DIR), 0);
    std::strcpy(graphext, "hlv");
    std::strcpy(audioext, "hlv");
    CA_Startup();
    CA_CacheGrChunk(GR_FONT0);
    CA_CacheGrChunk(GR_STATUSBAR);
    LoadLatchMem();
    ASSERT_EQ(chdir(cwd), 0);
    mapon = 0;

    Border();
    Room(2, 2, 20, 20, 2);
    Player(Tile(5), Tile(8), 0);
    const int barTop = static_cast<int>(screenHeight - STATUSLINES * scaleFactor);
    auto bottomStrip = [&] {
        const auto* pixels = static_cast<const uint8_t*>(screenBuffer->pixels);
        return std::vector<uint8_t>(pixels + barTop * screenBuffer->pitch,
                                    pixels + screenHeight * screenBuffer->pitch);
    };
    struct Case {
        int step, gun;
        bool tab, drawn;
    } const cases[] = {
        {21, 1, true, true},
        {21, -1, true, false},  // the player is dying
        {21, 1, false, false},
        {19, 1, true, false},  // the status bar is not inside the view
    };
    for (const Case& c : cases) {
        ChangeViewSize(c.step);
        progress.gun = c.gun;
        Keyboard[sc_Tab] = false;
        std::memset(screenBuffer->pixels, 0xEE, screenBuffer->pitch * screenBuffer->h);
        RenderFrame();
        const std::vector<uint8_t> without = bottomStrip();
        Keyboard[sc_Tab] = c.tab;
        std::memset(screenBuffer->pixels, 0xEE, screenBuffer->pitch * screenBuffer->h);
        RenderFrame();
        EXPECT_EQ(bottomStrip() != without, c.drawn)
            << "step " << c.step << ", gun " << c.gun << ", tab " << c.tab;
    }
    Keyboard[sc_Tab] = false;
}

TEST_F(Renderer, FrameTicsAfterAStallAClockJumpAndAFizzle)
{
    lasttickcount = static_cast<int32_t>(GetTimeCount());
    PL_AdvanceVirtualClock(2000);
    MeasureFrameTics();
    EXPECT_EQ(frametics, MAXTICS);

    // The clock going back is not taken as a huge step.
    lasttickcount += 5000;
    MeasureFrameTics();
    EXPECT_EQ(frametics, 1);

    // A first frame that fizzles in re-bases the clock after the fade.
    Border();
    Player(Tile(5), Tile(8), 0);
    fizzlenext = true;
    PL_AdvanceVirtualClock(500);
    const uint32_t before = PL_GetTicks();
    RenderFrame();
    EXPECT_FALSE(fizzlenext);
    EXPECT_GE(PL_GetTicks() - before, 250u) << "the fade spreads over 20 tics";
    // The fade revealed the whole frame on the display.
    const auto* shown = static_cast<const uint8_t*>(displaySurface->pixels);
    const auto* drawn = static_cast<const uint8_t*>(screenBuffer->pixels);
    for (int y = 0; y < viewPixHeight; y += 7)
        ASSERT_EQ(std::memcmp(shown + y * displaySurface->pitch, drawn + y * screenBuffer->pitch,
                              screenWidth),
                  0)
            << "row " << y;
    MeasureFrameTics();
    EXPECT_EQ(frametics, 1);
}

// A font whose glyphs are 4 x 6 patterns that differ by character.
std::vector<uint8_t> FixtureFont()
{
    hlv::Font font;
    font.height = 6;
    for (int c = 0; c < 256; c++) {
        font.glyphs[c] = hlv::Image(c == ' ' ? 2 : 4, 6);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < font.glyphs[c].width; x++)
                font.glyphs[c].at(x, y) = c != ' ' && (x * 7 + y * 3 + c) % 4 == 0;
    }
    return hlv::EncodeFont(font);
}

TEST_F(Renderer, FrameCounterSettlesOnTheFrameRate)
{
    std::vector<uint8_t> font = FixtureFont();
    grsegs[GR_FONT0] = font.data();
    Border();
    Player(Tile(5), Tile(8), 0);
    fpsVisible = true;
    frametics = 1;
    for (int i = 0; i < 36; i++)
        RenderFrame();
    EXPECT_EQ(fpsValue, 72) << "36 frames: the first value is set once 35 tics are passed";
    for (int i = 0; i < 35 * 3; i++)
        RenderFrame();
    EXPECT_EQ(fpsValue, 70);

    // The counter is drawn over the frame's top-left corner: "70 fps" on the border colour.
    Golden("frame_counter");
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 50; x++) {
            const uint8_t p = Pixel(x, y);
            ASSERT_TRUE(p == 127 || p == 7) << x << "," << y;
        }
    grsegs[GR_FONT0] = nullptr;
}

}  // namespace
