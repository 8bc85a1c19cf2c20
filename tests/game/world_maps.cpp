/*
 * Turns a map drawn in memory into a level the game loads from archive files, and positions the
 * player in it. LoadTestMap resets the game state, then has InstallTestMap write the files and
 * restart the archives before BuildLevel reads them. The player helpers write to the actor behind
 * playeractor and look up its area in the loaded map, so a level must be in place first.
 */
#include "world_maps.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_world.h"
#include <gtest/gtest.h>

#include "engine/archive_fixture.h"
#include "halvard.h"
#include "ks_ca.h"
#include "writers.h"

void TestMap::Draw(int x0, int y0, const std::vector<std::string>& rows,
                   const std::map<char, uint16_t>& legend)
{
    for (size_t r = 0; r < rows.size(); r++) {
        for (size_t c = 0; c < rows[r].size(); c++) {
            const char ch = rows[r][c];
            uint16_t code = 1;
            // The legend is looked up first, so it can redefine a digit, letter or door sign. A
            // character that matches nothing, '#' and space included, stays wall 1; 'c' gives
            // AREATILE + 12.
            if (auto it = legend.find(ch); it != legend.end())
                code = it->second;
            else if (ch >= '0' && ch <= '9')
                code = static_cast<uint16_t>(AREATILE + (ch - '0'));
            else if (ch >= 'a' && ch <= 'z')
                code = static_cast<uint16_t>(AREATILE + 10 + (ch - 'a'));
            else if (ch == '|')
                code = 90;
            else if (ch == '-')
                code = 91;
            else if (ch == '*')
                code = AMBUSHTILE;
            Wall(x0 + static_cast<int>(c), y0 + static_cast<int>(r), code);
        }
    }
}

void InstallTestMap(const TestMap& map, int slot)
{
    static std::unique_ptr<ArchiveDir> dir;
    if (!dir)
        dir = std::make_unique<ArchiveDir>("world-map");
    hlv::DataSet data;
    hlv::Level level;
    level.name = "test";
    level.planes[0] = map.plane0;
    level.planes[1] = map.plane1;
    data.levels[slot] = level;
    hlv::FillPlaceholders(data);
    // Starting the archive again on new files: the shut-down gives the old ones back. The
    // folder is made once, but every test starts in the program's own folder.
    CA_Shutdown();
    dir->WriteDataSet(data);
    ASSERT_EQ(chdir(dir->path().c_str()), 0);
    // The archive extensions have to be set before CA_Startup opens the files.
    std::strcpy(extension, "hlv");
    std::strcpy(graphext, "hlv");
    std::strcpy(audioext, "hlv");
    CA_Startup();
}

void LoadTestMap(const TestMap& map, int skill)
{
    progress = progressstruct{};
    progress.skill = static_cast<int16_t>(skill);
    resumingsave = false;
    playingdemo = recordingdemo = false;
    InstallTestMap(map);
    BuildLevel();
}

void MoveTestPlayer(int32_t posx, int32_t posy)
{
    objstruct* pl = playeractor;
    pl->posx = posx;
    pl->posy = posy;
    pl->tilex = static_cast<uint16_t>(posx >> TILESHIFT);
    pl->tiley = static_cast<uint16_t>(posy >> TILESHIFT);
    // The tile must be area floor: a code below AREATILE would wrap round in the 8-bit area
    // number. ConnectAreas follows once the new area is stored.
    pl->areanumber = static_cast<uint8_t>(MapSpot(0, pl->tilex, pl->tiley) - AREATILE);
    ConnectAreas();
}

void PlaceTestPlayer(int tilex, int tiley, int dir)
{
    objstruct* pl = playeractor;
    pl->kind = playerobj;
    pl->activity = ac_yes;
    pl->objflags = FL_NEVERMARK;
    // Turns clockwise quarter turns into counter-clockwise degrees: dir 0 gives 90, 1 gives 0, 2
    // gives 270 and 3 gives 180. Starting from 450 keeps the remainder from going negative for
    // these.
    pl->facing = static_cast<int16_t>((450 - 90 * dir) % 360);
    MoveTestPlayer((tilex << TILESHIFT) + TILEGLOBAL / 2, (tiley << TILESHIFT) + TILEGLOBAL / 2);
    InitAreas();
}
