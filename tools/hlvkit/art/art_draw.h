// Drawing helpers shared by the art generators: an RGB canvas with coverage, palette
// matching to the game palette, value noise, simple shapes, lettering and PNG files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dataset.h"

namespace hlv::art {

struct Col {
    float r = 0, g = 0, b = 0;
};
inline Col C(int r, int g, int b)
{
    return Col{float(r), float(g), float(b)};
}
inline Col operator*(Col c, float k)
{
    return Col{c.r * k, c.g * k, c.b * k};
}
inline Col operator+(Col a, Col b)
{
    return Col{a.r + b.r, a.g + b.g, a.b + b.b};
}
Col Mix(Col a, Col b, float t);

// An RGB picture with per-pixel coverage (0 transparent .. 1 opaque).
struct Canvas {
    int w = 0, h = 0;
    std::vector<Col> px;
    std::vector<float> a;
    Canvas() = default;
    Canvas(int width, int height, Col fill = Col{}, float alpha = 1.0f)
        : w(width), h(height), px(size_t(width) * height, fill), a(size_t(width) * height, alpha)
    {
    }
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Col& at(int x, int y) { return px[size_t(y) * w + x]; }
    Col at(int x, int y) const { return px[size_t(y) * w + x]; }
    float& al(int x, int y) { return a[size_t(y) * w + x]; }
    // Paints one pixel (clipped), blending by `k` over what is there.
    void put(int x, int y, Col c, float k = 1.0f);
};

// Nearest game-palette colour (8-bit RGB of the 6-bit palette, weighted distance).
uint8_t Match(Col c);
Col PaletteColour(int index);
// Converts to palette indices; with `masked` the coverage decides opacity (>= 0.5). With
// `dither` an ordered pattern breaks smooth gradients into mixed neighbouring colours.
Image ToImage(const Canvas& cv, bool masked, bool dither = false);
Canvas FromImage(const Image& im);

// Runs independent jobs at once (each writes only its own pictures) and waits for all.
void RunParallel(const std::vector<std::function<void()>>& jobs);

// Deterministic noise in 0..1.
float Hash(int x, int y, int seed);
float Noise(float x, float y, int seed);                 // smooth value noise
float Fbm(float x, float y, int seed, int octaves = 3);  // sum of octaves, 0..1
// Noise that repeats every `period` units in x (for wall textures that tile sideways).
float TileNoise(float x, float y, int period, int seed);

// Shapes; colours blend by coverage so edges are soft before palette matching.
void Rect(Canvas& cv, int x, int y, int w, int h, Col c, float k = 1.0f);
void Frame(Canvas& cv, int x, int y, int w, int h, Col light, Col dark);  // bevel outline
void Disc(Canvas& cv, float cx, float cy, float r, Col c, float k = 1.0f);
void Ellipse(Canvas& cv, float cx, float cy, float rx, float ry, Col c, float k = 1.0f);
void Line(Canvas& cv, float x0, float y0, float x1, float y1, float width, Col c, float k = 1.0f);
void Poly(Canvas& cv, const std::vector<float>& xy, Col c, float k = 1.0f);  // filled polygon
// Multiplies the colours of a region by `k` (darken below 1, lighten above).
void Shade(Canvas& cv, int x, int y, int w, int h, float k);

// Lettering in the shared pixel alphabet (the same design as font 0). `scale` multiplies each
// pixel; `bold` thickens the strokes to the right. Returns the width drawn.
int TextWidth(const std::string& s, int scale = 1, bool bold = false);
int DrawText(Canvas& cv, int x, int y, const std::string& s, Col c, int scale = 1,
             bool bold = false);
// Lettering with a dark drop shadow and a vertical colour ramp from `top` to `bottom`.
int DrawTitle(Canvas& cv, int x, int y, const std::string& s, Col top, Col bottom, int scale);
int TitleWidth(const std::string& s, int scale);

// The pixel alphabet: 5x9 cells (rows 0..6 above the base line, 7..8 descenders).
// Returns the glyph width (0 for a character without a glyph) and fills bits[row] with the
// row's pixels, bit 4 being the leftmost column.
int GlyphRows(unsigned char ch, uint8_t bits[9]);

// The same glyph drawn smooth at any size: the ink pixels of the alphabet become points on a
// grid `sx` by `sy` apart, neighbouring points are joined by strokes `thick` wide. Gives the
// coverage (0..1) of a `w` x `h` box (w = the advance without spacing).
std::vector<float> SmoothGlyph(unsigned char ch, float sx, float sy, float thick, int& w, int& h);

// PNG files: 8-bit RGBA. ReadPng returns false with a message on any fault.
bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba,
              std::string* error);
bool ReadPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba,
             std::string* error);

}  // namespace hlv::art
