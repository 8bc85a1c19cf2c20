// A level as a modder might make it, played: the input is the two map planes of level 1
// (8192 bytes each; a short input keeps the rest of the valid level) followed by a demo's
// frames (buttons, steering x, steering y), at most 300 of them. The game builds the level and
// plays the demo on it, drawing every frame, until the demo ends or the level does.
#include <algorithm>
#include <cstring>

#include "br_game.h"
#include "br_main.h"
#include "fuzz_support.h"
#include "ks_vl.h"
#include "writers.h"

namespace {

constexpr size_t kPlaneBytes = 64 * 64 * 2;
constexpr size_t kMaxFrames = 300;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Initialize(argc, argv, [] {
        hlv::Bytes seed;
        const hlv::Level& level = *fuzz::ValidData().levels[1];
        for (int p = 0; p < 2; p++)
            for (uint16_t w : level.planes[size_t(p)])
                hlv::Put16(seed, w);
        const std::vector<uint8_t>& demo = fuzz::ValidData().demo;
        seed.insert(seed.end(), demo.begin() + 4, demo.end());
        return seed;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hlv::DataSet set = fuzz::ValidData();
    hlv::Level& level = *set.levels[1];
    for (size_t i = 0; i < 2 * kPlaneBytes / 2 && 2 * i + 1 < size; i++)
        level.planes[i / 4096][i % 4096] = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
    const size_t demoStart = std::min(size, 2 * kPlaneBytes);
    const size_t frames = std::min((size - demoStart) / 3, kMaxFrames);
    set.demo = {1, 0, 0, 0};
    set.demo.insert(set.demo.end(), data + demoStart, data + demoStart + 3 * frames);
    set.demo[1] = uint8_t(set.demo.size());
    set.demo[2] = uint8_t(set.demo.size() >> 8);

    hlv::MapArchive maps;
    std::string error;
    if (!hlv::BuildMapArchive(set, &maps, &error))
        return 0;
    hlv::GraphicsChunks chunks;
    if (!hlv::MakeGraphicsChunks(set, &chunks, &error))
        return 0;
    const hlv::GraphicsArchive graphics = hlv::BuildGraphicsArchive(chunks);
    fuzz::WriteFile("maphead.hlv", maps.head);
    fuzz::WriteFile("gamemaps.hlv", maps.maps);
    fuzz::WriteFile("vgahead.hlv", graphics.head);
    fuzz::WriteFile("vgadict.hlv", graphics.dict);
    fuzz::WriteFile("vgagraph.hlv", graphics.graph);
    FUZZ_GUARDED({
        optNoWait = true;
        screenWidth = 320;  // scale 1: the drawing is the same code, four times faster
        screenHeight = 200;
        StartupAll();
        PlayDemoRun(0);
    });
    return 0;
}
