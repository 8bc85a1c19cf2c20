// Renderer benchmark: whole frames (floor, ceiling, walls, sprites, weapon and the copy to the
// display surface) of fixed scenes at three screen sizes, each against the floor of its frame
// size: a frame that only writes every pixel once and copies it once, measured in the same run.
//
//   build/bench/bench_render [frames] [--bmp DIR]
//
// With --bmp the last frame of every scene is saved as DIR/SCENE-WxH.bmp for a look.
// Runs headless on SDL's dummy video driver, on one core.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "br_def.h"
#include "br_draw.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_vl.h"
#include "writers.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFirstSprite = 16;
constexpr int kSpriteCount = 421;
constexpr int kBarrel = 2;
constexpr int kGuard = 50;

hlv::Image Wall(uint8_t base, int seed)
{
    hlv::Image img(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const bool mortar = y % 16 == 0 || (x + (y / 16) * 16 * seed) % 32 == 0;
            img.at(x, y) = mortar ? 24 : static_cast<uint8_t>(base + (x * 7 + y * 3 + seed) % 5);
        }
    return img;
}

hlv::Image Figure(uint8_t base, int x0, int x1, int y0)
{
    hlv::Image img(64, 64);
    img.opaque.assign(64 * 64, 0);
    for (int y = y0; y < 64; y++)
        for (int x = x0; x <= x1; x++) {
            // A rounded outline, so the posts vary in length.
            const int dx = 2 * x - (x0 + x1);
            if (dx * dx > (x1 - x0) * (x1 - x0) * (y + 64 - y0) / 128)
                continue;
            img.opaque[y * 64 + x] = 1;
            img.at(x, y) = static_cast<uint8_t>(base + (x + y) % 4);
        }
    return img;
}

void WritePageFile(const std::string& path)
{
    std::vector<hlv::Bytes> pages;
    for (int p = 0; p < kFirstSprite; p++)
        pages.push_back(hlv::EncodeWall(Wall(static_cast<uint8_t>(32 + 16 * (p % 8)), p)));
    for (int s = 0; s < kSpriteCount; s++) {
        if (s == kBarrel)
            pages.push_back(hlv::EncodeSprite(Figure(208, 20, 43, 24)));
        else if (s >= kGuard && s < kGuard + 8)
            pages.push_back(hlv::EncodeSprite(Figure(192, 16, 47, 4)));
        else if (s >= SPR_PISTOLREADY && s < SPR_PISTOLREADY + 5)
            pages.push_back(hlv::EncodeSprite(Figure(24, 24, 39, 36)));
        else
            pages.push_back({});
    }
    pages.push_back(hlv::SplitSounds({}).directory);
    const hlv::Bytes file = hlv::BuildPageFile(pages, kFirstSprite, kFirstSprite + kSpriteCount);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// ---------------------------------------------------------------------------------------
// Scenes, built in code

statetype guardState{1, kGuard, 0, nullptr, nullptr, nullptr};

void ClearLevel()
{
    std::memset(tilegrid, 0, sizeof tilegrid);
    std::memset(doorposition, 0, sizeof doorposition);
    std::memset(doorobjlist, 0, sizeof doorobjlist);
    pwallstate = 0;
    pwallpos = 0;
    ResetActorList();
    InitStaticList();
    for (int i = 0; i < MAPSIZE; i++)
        tilegrid[i][0] = tilegrid[i][MAPSIZE - 1] = tilegrid[0][i] = tilegrid[MAPSIZE - 1][i] = 1;
}

void PlacePlayer(double x, double y, int facing)
{
    playeractor->posx = static_cast<int32_t>(x * 65536);
    playeractor->posy = static_cast<int32_t>(y * 65536);
    playeractor->tilex = static_cast<uint16_t>(playeractor->posx >> 16);
    playeractor->tiley = static_cast<uint16_t>(playeractor->posy >> 16);
    playeractor->facing = static_cast<int16_t>(facing);
}

void AddStatic(int x, int y)
{
    statobj_t* s = laststatobj++;
    s->tilex = static_cast<uint8_t>(x);
    s->tiley = static_cast<uint8_t>(y);
    s->spritenum = kBarrel;
    s->visspot = &spotseen[x][y];
    s->statflags = 0;
}

void AddGuard(double x, double y, dirtype heading)
{
    GetNewActor();
    objstruct* ob = freshactor;
    ob->kind = guardobj;
    ob->posx = static_cast<int32_t>(x * 65536);
    ob->posy = static_cast<int32_t>(y * 65536);
    ob->tilex = static_cast<uint16_t>(ob->posx >> 16);
    ob->tiley = static_cast<uint16_t>(ob->posy >> 16);
    ob->curstate = &guardState;
    ob->heading = heading;
}

// A large hall with a few pillars, seen from one end.
void OpenHall(int)
{
    ClearLevel();
    for (int y = 8; y <= 56; y++)
        tilegrid[8][y] = tilegrid[56][y] = 2;
    for (int x = 8; x <= 56; x++)
        tilegrid[x][8] = tilegrid[x][56] = 3;
    for (int x = 16; x <= 48; x += 8)
        for (int y = 16; y <= 48; y += 16)
            tilegrid[x][y] = 4;
    PlacePlayer(12.5, 32.5, 10);
}

// A long east-west corridor with doors in it, some partly open.
void CorridorWithDoors(int)
{
    ClearLevel();
    for (int x = 4; x <= 60; x++) {
        tilegrid[x][30] = 2;
        tilegrid[x][32] = 2;
    }
    int n = 0;
    constexpr uint16_t kPositions[] = {0x8000, 0xC000, 0x4000, 0xE000, 0};
    for (int x = 12; x <= 52; x += 10, n++) {
        tilegrid[x][31] = static_cast<uint8_t>(DOORTILEBIT | n);
        tilegrid[x][30] |= DOORSIDEBIT;
        tilegrid[x][32] |= DOORSIDEBIT;
        doorobjlist[n] = {static_cast<uint8_t>(x), 31, 1, static_cast<uint8_t>(n % 2 ? dr_lock1 : dr_normal), ds_open, 0};
        doorposition[n] = kPositions[n];
    }
    PlacePlayer(6.5, 31.5, 2);
}

// A room full of objects and guards.
void RoomOfSprites(int)
{
    ClearLevel();
    for (int y = 10; y <= 40; y++)
        tilegrid[10][y] = tilegrid[40][y] = 2;
    for (int x = 10; x <= 40; x++)
        tilegrid[x][10] = tilegrid[x][40] = 3;
    for (int x = 16; x <= 38; x += 3)
        for (int y = 13; y <= 38; y += 3)
            AddStatic(x, y);
    for (int i = 0; i < 60; i++)
        AddGuard(17.2 + (i % 10) * 2.1, 14.6 + (i / 10) * 4.1, static_cast<dirtype>(i % 8));
    PlacePlayer(12.5, 25.5, 0);
}

// A push-wall sliding across the view; its position moves with the frame number.
void PushWallInMotion(int frame)
{
    if (frame == 0) {
        ClearLevel();
        for (int y = 16; y <= 48; y++)
            tilegrid[16][y] = tilegrid[40][y] = 2;
        for (int x = 16; x <= 40; x++)
            tilegrid[x][16] = tilegrid[x][48] = 3;
        tilegrid[28][30] = DOORSIDEBIT;
        tilegrid[29][30] = DOORSIDEBIT;
        pwallx = 28;
        pwally = 30;
        pwalldir = di_east;
        pwalltile = 4;
        pwallstate = 1;
        PlacePlayer(28.5, 36.5, 90);
    }
    pwallpos = static_cast<uint16_t>(frame % 64);
}

struct Scene {
    const char* name;
    void (*build)(int frame);
};

constexpr Scene kScenes[] = {
    {"open hall", OpenHall},
    {"corridor with doors", CorridorWithDoors},
    {"room full of sprites", RoomOfSprites},
    {"push-wall in motion", PushWallInMotion},
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor: every pixel of the frame written once, then the frame copied to the display.
double FloorFrameMs(int frames)
{
    std::vector<double> times;
    for (int f = -10; f < frames; f++) {
        const auto t0 = Clock::now();
        uint8_t* pixels = VL_LockSurface(screenBuffer);
        for (int y = 0; y < screenBuffer->h; y++)
            std::memset(pixels + y * screenBuffer->pitch, (f + y) & 0xFF,
                        static_cast<size_t>(screenBuffer->w));
        VL_UnlockSurface(screenBuffer);
        SDL_UpperBlit(screenBuffer, nullptr, displaySurface, nullptr);
        SDL_UpdateRect(displaySurface, 0, 0, 0, 0);
        const auto t1 = Clock::now();
        if (f >= 0)
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return Median(times);
}

const char* bmpDir = nullptr;

double SceneFrameMs(const Scene& scene, int frames)
{
    scene.build(0);
    std::vector<double> times;
    for (int f = -10; f < frames; f++) {
        if (f > 0)
            scene.build(f);
        const auto t0 = Clock::now();
        RenderFrame();
        const auto t1 = Clock::now();
        if (f >= 0)
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    if (bmpDir) {
        std::string name = std::string(bmpDir) + "/" + scene.name + "-" +
                           std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + ".bmp";
        std::replace(name.begin() + static_cast<long>(std::strlen(bmpDir)) + 1, name.end(), ' ', '_');
        SDL_SaveBMP(screenBuffer, name.c_str());
    }
    return Median(times);
}

}  // namespace

int main(int argc, char* argv[])
{
    int frames = 400;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--bmp") == 0 && i + 1 < argc)
            bmpDir = argv[++i];
        else
            frames = std::max(1, std::atoi(argv[i]));
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);

    char dir[] = "/tmp/bench_render-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    WritePageFile(std::string(dir) + "/vswap.hlv");
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(dir) != 0) {
        std::perror("chdir");
        return 1;
    }
    std::strcpy(extension, "hlv");
    PM_Open();
    if (chdir(cwd) != 0)
        return 1;

    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::printf("SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    fullscreen = false;
    InitTrigTables();
    BuildWallPageTables();
    mapon = 0;
    progress.gun = 1;
    progress.gunframe = 0;

    std::printf("Renderer, whole frames at view size 21 (the whole screen), median of %d frames\n",
                frames);
    std::printf("%-10s %-22s %10s %10s %12s\n", "screen", "scene", "ms/frame", "frames/s",
                "x floor");
    struct Size {
        uint32_t w, h;
    } const sizes[] = {{320, 200}, {640, 400}, {1920, 1200}};
    for (const Size& size : sizes) {
        screenWidth = size.w;
        screenHeight = size.h;
        VL_SetVGAPlaneMode();
        ChangeViewSize(21);
        const double floor = FloorFrameMs(frames);
        char screen[32];
        std::snprintf(screen, sizeof screen, "%ux%u", size.w, size.h);
        std::printf("%-10s %-22s %10.4f %10.0f %12s\n", screen, "floor (write + copy)", floor,
                    1000 / floor, "1.00");
        for (const Scene& scene : kScenes) {
            const double ms = SceneFrameMs(scene, frames);
            std::printf("%-10s %-22s %10.4f %10.0f %12.2f\n", screen, scene.name, ms, 1000 / ms,
                        ms / floor);
        }
    }
    PM_Close();
    std::remove((std::string(dir) + "/vswap.hlv").c_str());
    rmdir(dir);
    return 0;
}
