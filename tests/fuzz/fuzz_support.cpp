#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "br_main.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "pl_clock.h"
#include "halvard.h"
#include "writers.h"

namespace fuzz {

namespace {

std::string folder;
hlv::Bytes validFiles[8];
hlv::DataSet validData;

[[noreturn]] void ThrowExit(int status)
{
    throw Exited{status};
}

hlv::DataSet ValidSet()
{
    hlv::DataSet d;
    d.walls.assign(2, hlv::Image(64, 64, 7));
    hlv::Image sprite(64, 64, 9);
    sprite.opaque.assign(64 * 64, 0);
    for (int y = 10; y < 50; y++)
        sprite.opaque[y * 64 + 20 + y % 7] = 1;
    d.sprites = {sprite, sprite};
    d.digiSounds = {std::vector<uint8_t>(5000, 128), std::vector<uint8_t>(3, 1)};
    hlv::Level level;
    level.planes[0].assign(64 * 64, 1);
    level.planes[1].assign(64 * 64, 0);
    for (int i = 0; i < 64 * 64; i += 37)
        level.planes[0][i] = uint16_t(i);
    d.levels[0] = level;
    // A second level the game can play: walls round the edge, floor inside, the player in
    // the middle and a guard, a door and a few items near him.
    hlv::Level room;
    room.planes[0].assign(64 * 64, 1);
    room.planes[1].assign(64 * 64, 0);
    for (int y = 20; y < 44; y++)
        for (int x = 20; x < 44; x++)
            room.planes[0][y * 64 + x] = 108;
    room.planes[0][30 * 64 + 36] = 90;  // a door in a wall
    room.planes[0][29 * 64 + 36] = 1;
    room.planes[0][31 * 64 + 36] = 1;
    room.planes[1][32 * 64 + 32] = 19;   // the player, facing north
    room.planes[1][28 * 64 + 32] = 108;  // a standing guard
    room.planes[1][33 * 64 + 30] = 29;   // items
    room.planes[1][34 * 64 + 30] = 49;
    d.levels[1] = room;
    // Every picture, small enough to fit wherever the game draws it; the status bar and the
    // full-screen pictures at their real sizes.
    for (int c = 3; c <= 127; c++)
        d.pictures[size_t(c)] = hlv::Image(8, 8, uint8_t(c));
    d.pictures[76] = hlv::Image(320, 40, 5);
    d.pictures[78] = hlv::Image(320, 200, 6);
    for (int f = 0; f < 2; f++) {
        d.fonts[size_t(f)].height = 4;
        for (int ch = 32; ch < 128; ch += 3)
            d.fonts[size_t(f)].glyphs[size_t(ch)] = hlv::Image(1 + ch % 4, 4, 1);
    }
    d.tiles8.assign(72, hlv::Image(8, 8, 2));
    d.titlePalette.assign(768, 20);
    // Level 1 at hard, then frames of buttons and steering.
    d.demo = {1, 0, 0, 0};
    for (int frame = 0; frame < 60; frame++)
        for (uint8_t b : {uint8_t(frame % 3 == 0 ? 1 : 0), uint8_t(frame % 7), uint8_t(250)})
            d.demo.push_back(b);
    d.demo[1] = uint8_t(d.demo.size());
    d.demo[2] = uint8_t(d.demo.size() >> 8);
    for (int c = 0; c < hlv::kAudioChunks; c++)
        d.audioChunks[c].assign(size_t(c % 3), uint8_t(c));
    hlv::FillPlaceholders(d);
    return d;
}

void RemoveFolder()
{
    for (const char* name : hlv::kDataSetFiles)
        std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

}  // namespace

void Initialize(int* argc, char*** argv, hlv::Bytes (*seed)())
{
    // In memory where the system has it: every input writes files, and the configuration
    // writer syncs them to disk.
    struct stat st;
    char base[64];
    std::snprintf(base, sizeof base, "%s/brakmor-fuzz-XXXXXX",
                  stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp");
    if (!mkdtemp(base))
        std::abort();
    folder = base;
    std::atexit(RemoveFolder);
    std::string error;
    validData = ValidSet();
    if (!hlv::WriteDataSet(validData, folder, &error)) {
        std::fprintf(stderr, "fuzz: %s\n", error.c_str());
        std::abort();
    }
    for (size_t i = 0; i < hlv::kDataSetFiles.size(); i++)
        hlv::ReadWholeFile(folder + "/" + hlv::kDataSetFiles[i], &validFiles[i]);
    for (int i = 1; i + 1 < *argc; i++)
        if (std::strcmp((*argv)[i], "--write-seed") == 0) {
            const std::string dir = (*argv)[i + 1];
            mkdir(dir.c_str(), 0755);
            hlv::WriteFileAtomic(dir + "/seed", seed(), &error);
            std::exit(0);
        }
    if (chdir(folder.c_str()) != 0)
        std::abort();
    std::strcpy(extension, "hlv");
    std::strcpy(graphext, "hlv");
    std::strcpy(audioext, "hlv");
    PL_UseVirtualClock();
    exitcalls.end = ThrowExit;  // for the whole run of the target
    // Headless: a real 8-bit surface, and a mixer that runs without a sound card.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
}

const hlv::DataSet& ValidData() { return validData; }

hlv::Bytes ValidFile(const char* name)
{
    for (size_t i = 0; i < hlv::kDataSetFiles.size(); i++)
        if (std::strcmp(hlv::kDataSetFiles[i], name) == 0)
            return validFiles[i];
    return {};
}

void WriteFile(const char* name, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(name, "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void WriteFile(const char* name, const hlv::Bytes& data) { WriteFile(name, data.data(), data.size()); }

void Reset()
{
    ShutdownAll();
}

}  // namespace fuzz
