// The whole start-up on a damaged data set, then the first frame of a level drawn headless.
// The input is a selector byte (which of the eight files it replaces, modulo 8) followed by
// that file; the other seven are valid. Start-up reaches what uses the data, not only the
// readers: the latches, the fonts, the digitized-sound map, the wall tables, the status bar.
#include "br_draw.h"
#include "br_game.h"
#include "br_main.h"
#include "fuzz_support.h"
#include "ks_vl.h"
#include "writers.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Initialize(argc, argv, [] {
        hlv::Bytes seed{5};  // vgagraph.hlv: the pictures and fonts
        const hlv::Bytes file = fuzz::ValidFile(hlv::kDataSetFiles[5]);
        seed.insert(seed.end(), file.begin(), file.end());
        return seed;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* name = hlv::kDataSetFiles[data[0] % hlv::kDataSetFiles.size()];
    fuzz::WriteFile(name, data + 1, size - 1);
    FUZZ_GUARDED({
        optNoWait = true;
        screenWidth = 320;  // scale 1: the drawing is the same code, four times faster
        screenHeight = 200;
        StartupAll();
        ResetProgress(1, 0);
        progress.levelnum = 1;
        DrawPlayFrame();
        BuildLevel();
        RenderFrame();
    });
    fuzz::WriteFile(name, fuzz::ValidFile(name));
    return 0;
}
