// The content of a whole data set, as the generators make it and the archive writers take it.
// Everything here is plain, uncompressed and in natural order (rows top to bottom); the
// writers do the planar conversion, column ordering, post encoding and compression.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hlv {

// A picture in game-palette indices, row-major. `opaque` is empty when every pixel is
// opaque; otherwise one byte per pixel, nonzero where the pixel is drawn (sprites).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> opaque;

    Image() = default;
    Image(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint8_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    bool isOpaque(int x, int y) const { return opaque.empty() || opaque[size_t(y) * width + x]; }
};

// A proportional font: every glyph has the font's height; a glyph of width 0 is absent.
// Pixels of a glyph are nonzero where there is ink (the colour is the printer's).
struct Font {
    int height = 0;
    std::array<Image, 256> glyphs;
};

// One level: its planes as 64 x 64 words, row-major (tile (x, y) at y * 64 + x).
struct Level {
    std::string name;
    int width = 64;
    int height = 64;
    std::array<std::vector<uint16_t>, 3> planes;  // plane 2 may stay empty (written as zeros)
};

constexpr int kGraphicsChunks = 133;
constexpr int kAudioChunks = 267;
constexpr int kMapSlots = 60;

struct DataSet {
    // Page file: wall textures (64 x 64 each), sprites (64 x 64 with transparency),
    // digitized sounds (8-bit unsigned samples at 7042 Hz).
    std::vector<Image> walls;
    std::vector<Image> sprites;
    std::vector<std::vector<uint8_t>> digiSounds;

    // Graphics archive. Pictures are chunks 3..127 (the picture table is made from their
    // sizes); fonts are chunks 1 and 2; tiles8 the 72 tiles of chunk 128; the title palette
    // (256 x 3 six-bit values) chunk 131; the recorded demo chunk 132.
    std::array<std::optional<Image>, kGraphicsChunks> pictures;
    std::array<Font, 2> fonts;
    std::vector<Image> tiles8;
    std::vector<uint8_t> titlePalette;
    std::vector<uint8_t> demo;

    // Map archive.
    uint16_t rlewTag = 0xABCD;
    std::array<std::optional<Level>, kMapSlots> levels;

    // Audio archive: each chunk's bytes as stored (speaker effects, FM effects, unused
    // digitized slots, songs).
    std::array<std::vector<uint8_t>, kAudioChunks> audioChunks;
};

}  // namespace hlv
