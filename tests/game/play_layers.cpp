/*
 * Copies the graphics archive into a test's own folder and starts the layers for playing and
 * drawing in a fixed order, file name extensions first.
 */
#include "play_layers.h"

#include <cstring>
#include <filesystem>

#include "br_draw.h"
#include "br_play.h"
#include "br_trig.h"
#include "br_view.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_vh.h"

void CopyHalvardGraphics(const std::string& dir)
{
    namespace fs = std::filesystem;
    // Overwriting lets a test copy into the same folder twice; without it copy_file would throw on
    // an existing file.
    for (const char* name : {"vgahead.hlv", "vgadict.hlv", "vgagraph.hlv"})
        fs::copy_file(fs::path(BRAKMOR_DATA_DIR) / name, fs::path(dir) / name,
                      fs::copy_options::overwrite_existing);
}

void StartPlayLayers()
{
    std::strcpy(extension, "hlv");
    std::strcpy(graphext, "hlv");
    std::strcpy(audioext, "hlv");
    PM_Open();
    CA_Startup();
    CA_CacheGrChunk(GR_STATUSBAR);
    LoadLatchMem();
    InitTrigTables();
    BuildWallPageTables();
    ChangeViewSize(19);
    BuildFlashPalettes();
}
