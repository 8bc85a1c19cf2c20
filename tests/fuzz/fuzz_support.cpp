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

extern "C" void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status)
{
    if (fuzz::armed)
        std::longjmp(fuzz::escape, 1);
    __real_exit(status);
    __builtin_unreachable();
}

namespace fuzz {

std::jmp_buf escape;
bool armed = false;

namespace {

std::string folder;
hlv::Bytes validFiles[8];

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
    d.pictures[3] = hlv::Image(8, 8, 3);
    d.pictures[5] = hlv::Image(16, 4, 4);
    d.fonts[0].height = 2;
    d.fonts[0].glyphs['A'] = hlv::Image(2, 2, 1);
    d.tiles8.assign(72, hlv::Image(8, 8, 2));
    d.demo = {0, 7, 0, 0, 1, 2, 3};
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
    char base[] = "/tmp/brakmor-fuzz-XXXXXX";
    if (!mkdtemp(base))
        std::abort();
    folder = base;
    std::atexit(RemoveFolder);
    std::string error;
    if (!hlv::WriteDataSet(ValidSet(), folder, &error)) {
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
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
}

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
    for (maptype*& h : mapheaders) {
        std::free(h);
        h = nullptr;
    }
    for (uint16_t*& p : mapsegs) {
        std::free(p);
        p = nullptr;
    }
}

}  // namespace fuzz
