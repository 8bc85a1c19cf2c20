// The source tree a modder edits: what `hlvkit extract DIR OUT` writes and `hlvkit build` reads
// back. Every part has its own folder (or file); a build takes a part from the tree where the
// tree has it and from the generators where it does not:
//
//     walls/wall_NNN.png      sprites/sprite_NNN.png      sounds/sound_NNN.wav
//     pictures/chunk_NNN.png  pictures/tiles8.png         pictures/title_palette.txt
//     fonts/font_N.txt        maps/levelN.map (or levelN.planes.txt), maps/maphead.txt
//     audio/speaker_NNN.txt, fm_NNN.txt, digi_NNN.txt, song_NNN.txt    demo/demo0.txt
//
// Each file present replaces the matching piece of the data set; numbered lists (walls,
// sprites, sounds) may grow by files that follow the last one without a gap.
#pragma once
#include <string>
#include <vector>

#include "bytes.h"
#include "dataset.h"

namespace hlv {

using Messages = std::vector<std::string>;

struct ImportOptions {
    // Refuse colours outside the game palette and WAVs in another format, instead of taking
    // the nearest colour or converting the sound (and saying so).
    bool strict = false;
};

// The parts a tree can hold, as a bit set.
enum TreePart : unsigned {
    kTreeWalls = 1u << 0,
    kTreeSprites = 1u << 1,
    kTreeSounds = 1u << 2,
    kTreePictures = 1u << 3,  // pictures, the 8x8 tiles and the title palette
    kTreeFonts = 1u << 4,
    kTreeMaps = 1u << 5,
    kTreeAudio = 1u << 6,
    kTreeDemo = 1u << 7,
};
// The parts whose folder exists in `dir`.
unsigned TreeParts(const std::string& dir);

// Puts every file of the tree's `parts` into `data`. Faults go to `errors` (each naming the
// file and its line or pixel), conversions and nearest-colour matches to `notes`. False when
// anything was refused.
bool ImportTree(const std::string& dir, unsigned parts, const ImportOptions& options, DataSet* data,
                Messages* errors, Messages* notes);

// A PNG in game-palette indices. An indexed PNG in the game palette is taken index for index
// (a palette entry with alpha below 128 is transparency); any other PNG by colour, exact
// colours to their palette index and others to the nearest one (noted, or refused when
// strict). `masked` keeps transparency as the opaque mask; otherwise transparency is refused.
bool ReadImagePng(const std::string& path, bool masked, const ImportOptions& options, Image* out,
                  Messages* errors, Messages* notes);

// A RIFF/WAVE file as the game's 8-bit unsigned mono samples at 7042 Hz; PCM of 8 or 16 bits,
// mono or stereo, at another rate is converted (noted, or refused when strict).
bool ReadWavSamples(const std::string& path, const ImportOptions& options,
                    std::vector<uint8_t>* out, Messages* errors, Messages* notes);

// The text forms of the pieces that are not pictures or sounds. Each Format* has a Parse*
// that gives back exactly the same bytes; where a piece does not fit its readable form it is
// written as a `hex` listing, which every Parse* also accepts.
std::string FormatHex(const std::string& title, const Bytes& bytes);
std::string FormatFmEffect(int chunk, const Bytes& effect);
std::string FormatSong(int chunk, const Bytes& song);
std::string FormatDemo(const Bytes& demo);
std::string FormatPalette(const Bytes& palette);
bool FormatFont(const Font& font, std::string* text, std::string* error);
// Plane words of a level (for levels the map format cannot hold).
std::string FormatPlanes(int slot, const Level& level);

bool ParseHex(const std::string& text, const std::string& source, Bytes* out, Messages* errors);
bool ParseFmEffect(const std::string& text, const std::string& source, Bytes* out,
                   Messages* errors);
bool ParseSong(const std::string& text, const std::string& source, Bytes* out, Messages* errors);
bool ParseDemo(const std::string& text, const std::string& source, Bytes* out, Messages* errors);
bool ParsePalette(const std::string& text, const std::string& source, Bytes* out, Messages* errors);
bool ParseFont(const std::string& text, const std::string& source, Font* out, Messages* errors);
bool ParsePlanes(const std::string& text, const std::string& source, Level* out, Messages* errors);

}  // namespace hlv
