// The Halvard pictures: walls, sprites, graphics-archive pictures, fonts and tiles, drawn by
// generator code, with PNG overrides an artist can drop into the assets folder.
#pragma once
#include <string>
#include <vector>

#include "dataset.h"

namespace hlv {

constexpr int kArtWallPages = 134;    // 63 wall codes x 2 faces, then the eight door pages
constexpr int kArtSpriteCount = 421;  // sprites 0..420
constexpr int kArtTileCount = 72;

// Fills walls, sprites, pictures 3..127, both fonts, tiles8 and the title palette.
// `assetsDir` is the assets root; PNGs under assetsDir/halvard/art replace generated
// pictures (see docs/art.md). A malformed override ends the program with a message.
void AddArt(DataSet& ds, const std::string& assetsDir);

// The completeness check of the art: one message per missing or malformed item
// (empty when everything is present and sized to fit where the game draws it).
std::vector<std::string> CheckArt(const DataSet& ds);

// Writes review sheets next to `outPng`: the file itself (an index of everything at 1x) and
// <stem>-walls.png, <stem>-sprites.png, <stem>-enemies.png, <stem>-pictures.png,
// <stem>-fonts.png. Returns false (with a message in `error`) when a file cannot be written.
bool WriteContactSheets(const DataSet& ds, const std::string& outPng, std::string* error = nullptr);

// The `hlvkit sheet DIR OUT.png` command: reads the data set in `dir` and writes the sheets.
int CmdSheet(const std::string& dir, const std::string& outPng);

}  // namespace hlv
