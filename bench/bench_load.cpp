// Loading a whole data set as a session does: the page file, every level's planes, every
// graphics chunk expanded, the FM effect set and the songs. Reported per load in milliseconds
// and as a multiple of merely reading the eight files' bytes (the floor), measured in the
// same run. Runs on build/data and on a full-sized synthetic set built here.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "halvard.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "one_cpu.h"
#include "pl_clock.h"
#include "writers.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Time of the last load's parts: page file, archive start-up, maps, graphics, audio.
double parts[5];

void LoadEverything()
{
    auto t = Clock::now();
    auto lap = [&](int part) {
        const auto now = Clock::now();
        parts[part] = Millis(now - t);
        t = now;
    };
    PM_Open();
    lap(0);
    CA_Startup();
    lap(1);
    for (int slot = 0; slot < NUMMAPS; slot++)
        if (mapheaders[slot])
            CA_CacheMap(slot);
    lap(2);
    for (int c = 0; c < GR_CHUNKCOUNT; c++)
        CA_CacheGrChunk(c);
    lap(3);
    CA_LoadAllSounds();
    for (int c = STARTMUSIC; c < NUMSOUNDCHUNKS; c++)
        CA_CacheAudioChunk(c);
    lap(4);
    CA_Shutdown();
    PM_Close();
    for (maptype*& h : mapheaders) {  // kept by the archive across a shut-down
        std::free(h);
        h = nullptr;
    }
    for (uint16_t*& p : mapsegs) {
        std::free(p);
        p = nullptr;
    }
}

size_t ReadAllBytes()
{
    size_t total = 0;
    static char buffer[1 << 16];
    for (const char* name : hlv::kDataSetFiles) {
        std::FILE* f = std::fopen(name, "rb");
        if (!f)
            continue;
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            total += got;
        std::fclose(f);
    }
    return total;
}

template <typename F>
double Best(F f, int rounds)
{
    double best = 1e9;
    for (int i = 0; i < rounds; i++) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Millis(Clock::now() - t0));
    }
    return best;
}

// About the size of a finished data set: 100 walls, 420 sprites, 300 KB of sound, two
// levels, every picture (eleven of them full-screen), fonts and tiles. Pictures are drawn
// with some structure so the Huffman code is not trivially 8 bits per byte.
hlv::DataSet FullSizeSet()
{
    std::mt19937 rng(1);
    auto art = [&](int w, int h) {
        hlv::Image img(w, h);
        const int base = int(rng() % 200);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                img.at(x, y) = uint8_t(base + ((x / 4 + y / 3) % 8) + (rng() % 5 == 0 ? rng() % 40 : 0));
        return img;
    };
    hlv::DataSet d;
    for (int i = 0; i < 100; i++)
        d.walls.push_back(art(64, 64));
    for (int i = 0; i < 420; i++) {
        hlv::Image s = art(64, 64);
        s.opaque.assign(64 * 64, 0);
        for (int y = 4; y < 64; y++)
            for (int x = 16 + y % 5; x < 48 - y % 3; x++)
                s.opaque[size_t(y) * 64 + x] = 1;
        d.sprites.push_back(s);
    }
    for (int i = 0; i < 40; i++) {
        std::vector<uint8_t> sound(7500);
        for (size_t k = 0; k < sound.size(); k++)
            sound[k] = uint8_t(128 + 60 * ((k / (5 + i)) % 2 ? 1 : -1) + int(rng() % 9));
        d.digiSounds.push_back(sound);
    }
    for (int slot = 0; slot < 2; slot++) {
        hlv::Level level;
        level.planes[0].assign(64 * 64, 1);
        level.planes[1].assign(64 * 64, 0);
        for (int i = 0; i < 64 * 64; i++) {
            if (rng() % 3 == 0)
                level.planes[0][size_t(i)] = uint16_t(108 + rng() % 20);
            if (rng() % 40 == 0)
                level.planes[1][size_t(i)] = uint16_t(23 + rng() % 50);
        }
        d.levels[slot] = level;
    }
    for (int c = 3; c <= 127; c++)
        d.pictures[c] = c % 12 == 0 ? art(320, 200) : art(4 * (4 + int(rng() % 30)), 8 + int(rng() % 60));
    for (int f = 0; f < 2; f++) {
        d.fonts[f].height = 10;
        for (int g = 32; g < 128; g++)
            d.fonts[f].glyphs[g] = art(6, 10);
    }
    for (int t = 0; t < 72; t++)
        d.tiles8.push_back(art(8, 8));
    d.titlePalette.assign(768, 30);
    d.demo.assign(4 + 3 * 2000, 0);
    d.demo[1] = uint8_t((4 + 3 * 2000) & 0xFF);
    d.demo[2] = uint8_t((4 + 3 * 2000) >> 8);
    hlv::FillPlaceholders(d);
    return d;
}

void Measure(const char* label, const std::string& dir)
{
    char previous[PATH_MAX];
    if (!getcwd(previous, sizeof previous) || chdir(dir.c_str()) != 0) {
        std::printf("%-22s cannot enter %s\n", label, dir.c_str());
        return;
    }
    if (access("vswap.hlv", R_OK) != 0) {
        std::printf("%-22s no data set in %s\n", label, dir.c_str());
    } else {
        size_t bytes = 0;
        const double floor = Best([&] { bytes = ReadAllBytes(); }, 20);
        const double load = Best(LoadEverything, 20);
        std::printf("%-22s %8.1f KB  load %7.2f ms  read-only floor %6.2f ms  ratio %6.1f\n", label,
                    double(bytes) / 1024.0, load, floor, floor > 0 ? load / floor : 0.0);
        std::printf("%-22s last load: page file %.2f, start-up %.2f, maps %.2f, graphics %.2f, "
                    "audio %.2f ms\n", "", parts[0], parts[1], parts[2], parts[3], parts[4]);
    }
    (void)!chdir(previous);
}

}  // namespace

int main()
{
    bench::KeepToOneCpu();
    PL_UseVirtualClock();
    std::strcpy(extension, "hlv");
    std::strcpy(graphext, "hlv");
    std::strcpy(audioext, "hlv");

    Measure("build/data", BRAKMOR_DATA_DIR);

    char dir[] = "/tmp/brakmor-bench-load-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    std::string error;
    if (!hlv::WriteDataSet(FullSizeSet(), dir, &error)) {
        std::fprintf(stderr, "bench_load: %s\n", error.c_str());
        return 1;
    }
    Measure("full-size synthetic", dir);
    for (const char* f : hlv::kDataSetFiles)
        std::remove((std::string(dir) + "/" + f).c_str());
    rmdir(dir);
    std::printf("(best of 20 loads; the target is well under 50 ms per load)\n");
    return 0;
}
