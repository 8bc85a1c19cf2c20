// Renderer benchmark: whole frames (floor, ceiling, walls, sprites, weapon and the copy to the
// display surface) of fixed scenes at three screen sizes, each against the floor of its frame
// size: a frame that only writes every pixel once and copies it once, measured in the same run.
//
//   build/bench/bench_render [frames] [--bmp DIR]
//
// With --bmp the last frame of every scene is saved as DIR/SCENE-WxH.bmp for a look.
// The scenes are places in the first Halvard level (the map archive of the built data set,
// BRAKMOR_DATA_DIR). The data set's page file is used when it has one; until then the
// benchmark writes its own page file of generated walls and sprites. The room full of sprites
// gets 60 guards placed by the benchmark, since the level's enemies are spawned by the enemy
// module. Runs headless on SDL's dummy video driver, on one core.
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

constexpr int kFirstSprite = 64;  // wall codes 1..28 and the eight door pages
constexpr int kSpriteCount = 421;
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
        if (s >= kGuard && s < kGuard + 8)
            pages.push_back(hlv::EncodeSprite(Figure(192, 16, 47, 4)));
        else if (s >= SPR_KNIFEREADY)
            pages.push_back(hlv::EncodeSprite(Figure(24, 24, 39, 36)));
        else
            pages.push_back(hlv::EncodeSprite(
                Figure(static_cast<uint8_t>(200 + s % 6 * 8), 20, 43, 8 + s % 24)));
    }
    pages.push_back(hlv::SplitSounds({}).directory);
    const hlv::Bytes file = hlv::BuildPageFile(pages, kFirstSprite, kFirstSprite + kSpriteCount);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

// The data set's page file serves once it holds the walls and every sprite the scenes draw.
bool HasWallsAndSprites(const std::string& path)
{
    uint8_t head[6] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head), sizeof head);
    const int spritePage = head[2] | head[3] << 8, soundPage = head[4] | head[5] << 8;
    return spritePage >= 2 * 21 + 8 && soundPage - spritePage > SPR_CHAINREADY + 4;
}

// ---------------------------------------------------------------------------------------
// Scenes in the first Halvard level

statetype guardState{1, kGuard, 0, nullptr, nullptr, nullptr};

void LoadLevel()
{
    progress.episodenum = 0;
    progress.levelnum = 0;
    BuildLevel();
    pwallstate = 0;
}

void PlacePlayer(double x, double y, int facing)
{
    playeractor->posx = static_cast<int32_t>(x * 65536);
    playeractor->posy = static_cast<int32_t>(y * 65536);
    playeractor->tilex = static_cast<uint16_t>(playeractor->posx >> 16);
    playeractor->tiley = static_cast<uint16_t>(playeractor->posy >> 16);
    playeractor->facing = static_cast<int16_t>(facing);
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

void SetDoor(int x, int y, uint16_t position)
{
    const uint8_t code = tilegrid[x][y];
    if (code & DOORTILEBIT)
        doorposition[code & 0x7F] = position;
}

// The pillar hall, from its west end.
void OpenHall(int frame)
{
    if (frame == 0)
        LoadLevel();
    PlacePlayer(23.5, 37.2, 8);
}

// The long east-west passage through the pillar hall: its west door half open, the east one
// three-quarters.
void CorridorWithDoors(int frame)
{
    if (frame == 0) {
        LoadLevel();
        SetDoor(21, 36, 0x8000);
        SetDoor(41, 36, 0xC000);
    }
    PlacePlayer(16.5, 36.5, 0);
}

// The pillar hall with its statics and 60 guards, seen from its north-west corner.
void RoomOfSprites(int frame)
{
    if (frame == 0) {
        LoadLevel();
        for (int i = 0; i < 60; i++)
            AddGuard(24.4 + (i % 10) * 1.6, 33.6 + (i / 10) * 1.55, static_cast<dirtype>(i % 8));
    }
    PlacePlayer(22.6, 31.6, 315);
}

// The push-wall of the gold-key room sliding west into the vault; its position moves with
// the frame number.
void PushWallInMotion(int frame)
{
    if (frame == 0) {
        LoadLevel();
        pwallx = 7;
        pwally = 27;
        pwalldir = di_west;
        pwalltile = tilegrid[7][27];
        tilegrid[7][27] = DOORSIDEBIT;
        tilegrid[6][27] = DOORSIDEBIT;
        pwallstate = 1;
        PlacePlayer(9.2, 27.5, 175);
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
        VH_UpdateScreen();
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
        std::string file = std::string(scene.name) + "-" + std::to_string(screenWidth) + "x" +
                           std::to_string(screenHeight) + ".bmp";
        std::replace(file.begin(), file.end(), ' ', '_');
        const std::string name = std::string(bmpDir) + "/" + file;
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

    // A folder with the data set's files and, if the data set has none yet, our page file.
    char dir[] = "/tmp/bench_render-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string data = BRAKMOR_DATA_DIR;
    const char* const files[] = {"maphead.hlv", "gamemaps.hlv", "vgahead.hlv", "vgadict.hlv",
                                 "vgagraph.hlv", "audiohed.hlv", "audiot.hlv", "vswap.hlv"};
    bool ownPages = false;
    for (const char* f : files) {
        const std::string from = data + "/" + f, to = std::string(dir) + "/" + f;
        const bool pages = std::strcmp(f, "vswap.hlv") == 0;
        if (access(from.c_str(), R_OK) == 0 && (!pages || HasWallsAndSprites(from))) {
            if (symlink(from.c_str(), to.c_str()) != 0) {
                std::perror("symlink");
                return 1;
            }
        } else if (pages) {
            WritePageFile(to);
            ownPages = true;
        } else {
            std::printf("bench_render: the data set in %s has no %s; build it first\n",
                        data.c_str(), f);
            return 1;
        }
    }
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(dir) != 0) {
        std::perror("chdir");
        return 1;
    }
    std::strcpy(extension, "hlv");
    std::strcpy(graphext, "hlv");
    std::strcpy(audioext, "hlv");
    PM_Open();
    CA_Startup();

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

    std::printf("Renderer, whole frames at view size 21 (the whole screen), median of %d frames\n"
                "Scenes from Halvard level 1; walls and sprites from %s\n",
                frames, ownPages ? "a generated page file" : "the data set");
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
    CA_Shutdown();
    PM_Close();
    if (chdir(cwd) != 0)
        return 1;
    for (const char* f : files)
        std::remove((std::string(dir) + "/" + f).c_str());
    rmdir(dir);
    return 0;
}
