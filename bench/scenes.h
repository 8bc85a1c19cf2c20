// The scenes the renderer benchmarks draw: places in the first Halvard level (the map archive
// of the built data set, BRAKMOR_DATA_DIR). The data set's page file is used when it has
// one; until then a page file of generated walls and sprites is written. The room full of
// sprites gets 60 guards placed here, since the level's enemies are spawned by the enemy
// module.
#pragma once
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
#include "br_trig.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_vl.h"
#include "writers.h"

namespace bench {
using Clock = std::chrono::steady_clock;

constexpr int kFirstSprite = 64;  // wall codes 1..28 and the eight door pages
constexpr int kSpriteCount = 421;
constexpr int kGuard = 50;

inline hlv::Image Wall(uint8_t base, int seed)
{
    hlv::Image img(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const bool mortar = y % 16 == 0 || (x + (y / 16) * 16 * seed) % 32 == 0;
            img.at(x, y) = mortar ? 24 : static_cast<uint8_t>(base + (x * 7 + y * 3 + seed) % 5);
        }
    return img;
}

inline hlv::Image Figure(uint8_t base, int x0, int x1, int y0)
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

inline void WritePageFile(const std::string& path)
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
inline bool HasWallsAndSprites(const std::string& path)
{
    uint8_t head[6] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head), sizeof head);
    const int spritePage = head[2] | head[3] << 8, soundPage = head[4] | head[5] << 8;
    return spritePage >= 2 * 21 + 8 && soundPage - spritePage > SPR_CHAINREADY + 4;
}

// ---------------------------------------------------------------------------------------
// Scenes in the first Halvard level

inline statetype guardState{1, kGuard, 0, nullptr, nullptr, nullptr};

inline void LoadLevel()
{
    progress.episodenum = 0;
    progress.levelnum = 0;
    BuildLevel();
    pwallstate = 0;
}

inline void PlacePlayer(double x, double y, int facing)
{
    playeractor->posx = static_cast<int32_t>(x * 65536);
    playeractor->posy = static_cast<int32_t>(y * 65536);
    playeractor->tilex = static_cast<uint16_t>(playeractor->posx >> 16);
    playeractor->tiley = static_cast<uint16_t>(playeractor->posy >> 16);
    playeractor->facing = static_cast<int16_t>(facing);
}

inline void AddGuard(double x, double y, dirtype heading)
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

inline void SetDoor(int x, int y, uint16_t position)
{
    const uint8_t code = tilegrid[x][y];
    if (code & DOORTILEBIT)
        doorposition[code & 0x7F] = position;
}

// The pillar hall, from its west end.
inline void OpenHall(int frame)
{
    if (frame == 0)
        LoadLevel();
    PlacePlayer(23.5, 37.2, 8);
}

// The long east-west passage through the pillar hall: its west door half open, the east one
// three-quarters.
inline void CorridorWithDoors(int frame)
{
    if (frame == 0) {
        LoadLevel();
        SetDoor(21, 36, 0x8000);
        SetDoor(41, 36, 0xC000);
    }
    PlacePlayer(16.5, 36.5, 0);
}

// The pillar hall with its statics and 60 guards, seen from its north-west corner.
inline void RoomOfSprites(int frame)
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
inline void PushWallInMotion(int frame)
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

inline constexpr Scene kScenes[] = {
    {"open hall", OpenHall},
    {"corridor with doors", CorridorWithDoors},
    {"room full of sprites", RoomOfSprites},
    {"push-wall in motion", PushWallInMotion},
};

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double Ms(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// A folder with the data set's files and, if the data set has none yet, a page file of ours;
// the program works in it until the Data object goes. `ok` is false (after a message) when
// the data set is not built.
class Data {
public:
    bool ok = false;
    bool ownPages = false;

    explicit Data(const char* program)
    {
        std::snprintf(dir_, sizeof dir_, "/tmp/%s-XXXXXX", program);
        if (!mkdtemp(dir_)) {
            std::perror("mkdtemp");
            return;
        }
        const std::string data = BRAKMOR_DATA_DIR;
        for (const char* f : kFiles) {
            const std::string from = data + "/" + f, to = std::string(dir_) + "/" + f;
            const bool pages = std::strcmp(f, "vswap.hlv") == 0;
            if (access(from.c_str(), R_OK) == 0 && (!pages || HasWallsAndSprites(from))) {
                if (symlink(from.c_str(), to.c_str()) != 0) {
                    std::perror("symlink");
                    return;
                }
            } else if (pages) {
                WritePageFile(to);
                ownPages = true;
            } else {
                std::printf("%s: the data set in %s has no %s; build it first\n", program,
                            data.c_str(), f);
                return;
            }
        }
        if (!getcwd(cwd_, sizeof cwd_) || chdir(dir_) != 0) {
            std::perror("chdir");
            return;
        }
        std::strcpy(extension, "hlv");
        std::strcpy(graphext, "hlv");
        std::strcpy(audioext, "hlv");
        PM_Open();
        CA_Startup();
        ok = true;
    }
    ~Data()
    {
        if (ok) {
            CA_Shutdown();
            PM_Close();
            if (chdir(cwd_) != 0)
                std::perror("chdir");
        }
        for (const char* f : kFiles)
            std::remove((std::string(dir_) + "/" + f).c_str());
        rmdir(dir_);
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

private:
    static constexpr const char* kFiles[] = {"maphead.hlv", "gamemaps.hlv", "vgahead.hlv",
                                             "vgadict.hlv", "vgagraph.hlv", "audiohed.hlv",
                                             "audiot.hlv",  "vswap.hlv"};
    char dir_[64] = {};
    char cwd_[4096] = {};
};

// The game state the scenes need once video is up.
inline void PrepareGame()
{
    fullscreen = false;
    InitTrigTables();
    BuildWallPageTables();
    mapon = 0;
    progress.gun = 1;
    progress.gunframe = 0;
}

}  // namespace bench
