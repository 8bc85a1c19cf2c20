// The archive writers: turn a DataSet into the eight files of a data set, and the pieces they
// are made of (page encodings, planar pictures, palette matching), usable on their own to build
// small files in memory.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "dataset.h"
#include "encode.h"

namespace hlv {

// The names of the eight files of a data set, in the order WriteDataSet writes them.
extern const std::array<const char*, 8> kDataSetFiles;

// ---------------------------------------------------------------------------------------
// Pictures

// Nearest colour of the game palette to an 8-bit RGB colour (ties go to the lower index).
uint8_t MatchPalette(uint8_t red, uint8_t green, uint8_t blue);
// An RGBA picture (4 bytes per pixel, row-major) in game-palette indices; pixels with alpha
// below 128 are left out of the opaque mask (the mask stays empty when every pixel is opaque).
Image FromRgba(const std::vector<uint8_t>& rgba, int width, int height);
// Row-major to the planar layout (plane p holds the pixels x = 4k + p); width % 4 must be 0.
Bytes ToPlanar(const Image& image);
Image FromPlanar(const uint8_t* planar, int width, int height);

// ---------------------------------------------------------------------------------------
// Page file

constexpr int kPageSide = 64;
constexpr size_t kWallPageBytes = 4096;
constexpr size_t kSoundPageBytes = 4096;

Bytes EncodeWall(const Image& wall);      // 64 x 64, column-major
Bytes EncodeSprite(const Image& sprite);  // 64 x 64 with its opaque mask, as post lists

// A page file from raw pages: an empty page gets offset 0 and length 0; every other page is
// stored back to back in page order. The last page is the sound directory.
Bytes BuildPageFile(const std::vector<Bytes>& pages, int firstSpritePage, int firstSoundPage);

// Sound pages and the directory page for a list of sounds: each sound is split into pages of
// 4096 bytes; entry i of the directory names its first page (counted from the first sound
// page) and its length modulo 65536.
struct SoundPages {
    std::vector<Bytes> pages;
    Bytes directory;
};
SoundPages SplitSounds(const std::vector<std::vector<uint8_t>>& sounds);

bool BuildPageFile(const DataSet& data, Bytes* out, std::string* error);

// ---------------------------------------------------------------------------------------
// Map archive

constexpr int kMapSide = 64;
constexpr size_t kMapHeadBytes = 2 + 4 * kMapSlots;
constexpr size_t kLevelHeaderBytes = 38;

struct MapArchive {
    Bytes head;  // maphead
    Bytes maps;  // gamemaps
};
bool BuildMapArchive(const DataSet& data, MapArchive* out, std::string* error);

// ---------------------------------------------------------------------------------------
// Graphics archive

constexpr int kGraphicsStarts = kGraphicsChunks + 1;
constexpr int kPicTableEntries = 125;
constexpr int kFirstPicture = 3;
constexpr int kLastPicture = 127;
constexpr int kTilesChunk = 128;
constexpr int kTitlePaletteChunk = 131;
constexpr int kDemoChunk = 132;
constexpr size_t kTilesBytes = 72 * 64;
constexpr uint32_t kAbsentChunk = 0xFFFFFF;

using GraphicsChunks = std::array<std::optional<Bytes>, kGraphicsChunks>;

struct GraphicsArchive {
    Bytes head;   // vgahead: 134 three-byte offsets
    Bytes dict;   // vgadict: the Huffman tree
    Bytes graph;  // vgagraph: the chunks
};

Bytes EncodeFont(const Font& font);
// The expanded contents of every chunk (absent chunks stay empty).
bool MakeGraphicsChunks(const DataSet& data, GraphicsChunks* out, std::string* error);
// Compresses the chunks with one tree fitted to all of them, or with `tree` when given.
// Every chunk but the tiles (chunk 128) starts with its expanded size.
GraphicsArchive BuildGraphicsArchive(const GraphicsChunks& chunks,
                                     const HuffmanTree* tree = nullptr);

// ---------------------------------------------------------------------------------------
// Audio archive

struct AudioArchive {
    Bytes head;  // audiohed: 268 int32 offsets
    Bytes data;  // audiot
};
AudioArchive BuildAudioArchive(const std::array<std::vector<uint8_t>, kAudioChunks>& chunks);

// ---------------------------------------------------------------------------------------
// The whole data set

// Writes the eight files into outDir (created when missing); false with a reason on error.
bool WriteDataSet(const DataSet& data, const std::string& outDir, std::string* error);

}  // namespace hlv
