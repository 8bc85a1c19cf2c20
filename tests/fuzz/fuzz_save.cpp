// Saved-game reader: the input is a whole slot file (description first), loaded into a game of
// the Halvard data set. The reader must refuse or load every input without ending the
// program, so ExitProgram is not caught here: reaching it is a finding. A loaded game is
// saved again and runs a few tics, so a file that loads into a state the game cannot run
// is found too.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "br_draw.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_save.h"
#include "br_trig.h"
#include "br_view.h"
#include "br_world.h"
#include "fuzz_support.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "writers.h"

namespace {

void UseHalvard()
{
    for (const char* name : hlv::kDataSetFiles) {
        hlv::Bytes file;
        if (!hlv::ReadWholeFile(std::string(BRAKMOR_DATA_DIR) + "/" + name, &file))
            std::abort();
        fuzz::WriteFile(name, file);
    }
    std::strcpy(extension, "hlv");
    std::strcpy(graphext, "hlv");
    std::strcpy(audioext, "hlv");
    std::strcpy(savename, "savegam?.hlv");
    PM_Open();
    CA_Startup();
    savecalls.message = [](const char*) {};
}

// The screen and tables a level is played and drawn with, on SDL's dummy video driver.
void StartScreen()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        std::abort();
    screenWidth = 320;
    screenHeight = 200;
    fullscreen = false;
    VL_SetVGAPlaneMode();
    CA_CacheGrChunk(GR_FONT0);
    CA_CacheGrChunk(GR_STATUSBAR);
    LoadLatchMem();
    InitTrigTables();
    BuildWallPageTables();
    ChangeViewSize(19);
}

// A saved game of the start of a level, as the slot writer makes it.
hlv::Bytes SaveOfLevel(int level)
{
    ResetProgress(2, 0);
    progress.levelnum = static_cast<int16_t>(level);
    resumingsave = false;
    BuildLevel();
    std::snprintf(savedesc[0], SAVEDESCSIZE, "Level %d", level + 1);
    if (!SaveGameToSlot(0, 0, 0))
        std::abort();
    hlv::Bytes file;
    hlv::ReadWholeFile("savegam0.hlv", &file);
    return file;
}

// "--write-seed DIR" writes a save of each of the two levels.
void WriteSeeds(const std::string& dir)
{
    char work[] = "/tmp/brakmor-fuzz-save-XXXXXX";
    if (!mkdtemp(work) || chdir(work) != 0)
        std::abort();
    UseHalvard();
    for (int level = 0; level < 2; level++) {
        std::string error;
        if (!hlv::WriteFileAtomic(dir + "/seed" + std::to_string(level), SaveOfLevel(level),
                                  &error))
            std::abort();
    }
    std::remove("savegam0.hlv");
    for (const char* name : hlv::kDataSetFiles)
        std::remove(name);
    rmdir(work);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i + 1 < *argc; i++)
        if (std::strcmp((*argv)[i], "--write-seed") == 0) {
            mkdir((*argv)[i + 1], 0755);
            WriteSeeds((*argv)[i + 1]);
            std::exit(0);
        }
    fuzz::Initialize(argc, argv, [] { return hlv::Bytes{}; });
    UseHalvard();
    StartScreen();
    SaveOfLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteFile("savegam1.hlv", data, size);
    if (LoadGameFromSlot(1, 0, 0)) {
        resumingsave = false;
        SaveGameToSlot(2, 0, 0);
        frametics = 4;
        for (int tic = 0; tic < 3; tic++) {
            MoveDoors();
            MovePWalls();
            RunActors();
        }
        RenderFrame();
    }
    return 0;
}
