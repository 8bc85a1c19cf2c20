// Small test levels: plane 0 drawn as text, plane 1 objects placed by hand, loaded through
// the real level set-up.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "br_def.h"

struct TestMap {
    std::vector<uint16_t> plane0 = std::vector<uint16_t>(MAPSIZE * MAPSIZE, 1);
    std::vector<uint16_t> plane1 = std::vector<uint16_t>(MAPSIZE * MAPSIZE, 0);

    // Draws rows of text into plane 0 from (x0, y0). Characters: '#' wall 1, '0'..'9' floor of
    // that area, 'a'..'z' floor of areas 10..35, '|' unlocked vertical door, '-' unlocked
    // horizontal door, '*' ambush floor; others through `legend`.
    void Draw(int x0, int y0, const std::vector<std::string>& rows,
              const std::map<char, uint16_t>& legend = {});
    void Wall(int x, int y, uint16_t code) { plane0[y * MAPSIZE + x] = code; }
    void Object(int x, int y, uint16_t code) { plane1[y * MAPSIZE + x] = code; }
};

// Writes a data set whose map archive holds the map in level slot `slot` (the data set's other
// files empty but valid), into a folder of its own that becomes the current directory, and
// starts the archives on it: the next BuildLevel loads the map from the files.
void InstallTestMap(const TestMap& map, int slot = 0);

// Sets the game state for a level (skill, no saved game, no demo), installs the given map as
// the current level and runs BuildLevel on it.
void LoadTestMap(const TestMap& map, int skill = 2);

// A player placed the way the player's spawn does it: tile centre, facing, area and the
// player's areas; installed as the scan's player spawn for tests.
void PlaceTestPlayer(int tilex, int tiley, int dir);

// Puts the player at a position (16.16) with its tile and area from the map, and connects
// the areas from there.
void MoveTestPlayer(int32_t posx, int32_t posy);
