// The two proportional fonts and the 8x8 tiles of the window frame.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "art_parts.h"

namespace hlv::art {

std::array<Font, 2> MakeFonts()
{
    std::array<Font, 2> fonts;
    // Font 0: the pixel alphabet as it stands, one column of spacing, line height 10.
    Font& small = fonts[0];
    small.height = 10;
    for (int ch = 0; ch < 256; ch++) {
        uint8_t bits[9];
        int gw = GlyphRows(uint8_t(ch), bits);
        if (!gw)
            continue;
        Image g(gw + 1, small.height);
        for (int r = 0; r < 9; r++)
            for (int c = 0; c < gw; c++)
                if (bits[r] & (0x10 >> c))
                    g.at(c, r) = 1;
        small.glyphs[ch] = g;
    }
    // Font 1, the menu font: the same letters drawn smooth and bolder, line height 13.
    Font& menu = fonts[1];
    menu.height = 13;
    for (int ch = 0; ch < 256; ch++) {
        int w, h;
        std::vector<float> cov = SmoothGlyph(uint8_t(ch), 1.5f, 1.3f, 1.8f, w, h);
        if (!w)
            continue;
        Image g(w + 1, menu.height);
        for (int y = 0; y < std::min(h, menu.height); y++)
            for (int x = 0; x < w; x++)
                if (cov[size_t(y) * w + x] >= 0.45f)
                    g.at(x, y) = 1;
        menu.glyphs[ch] = g;
    }
    return fonts;
}

std::vector<Image> MakeTiles()
{
    std::vector<Image> tiles;
    // 0..7: the window frame (corners and edges, in the order the window code places them):
    // a bevelled steel band with a bright inner lip.
    const Col outer = C(40, 48, 70), mid = C(90, 105, 140), light = C(170, 185, 215),
              inner = C(20, 24, 36);
    auto band = [&](int d) {  // colour at distance d (0 = outside) from the frame's outer edge
        if (d <= 0)
            return outer;
        if (d == 1)
            return light;
        if (d <= 5)
            return mid * (1.0f - (d - 2) * 0.06f);
        if (d == 6)
            return light * 0.8f;
        return inner;
    };
    for (int t = 0; t < 8; t++) {
        Canvas cv(8, 8);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                // Distance from the outer edge for each side the tile touches.
                bool top = t <= 2, bottom = t >= 5, left = t == 0 || t == 3 || t == 5,
                     right = t == 2 || t == 4 || t == 7;
                int d = 99;
                if (top)
                    d = std::min(d, y);
                if (bottom)
                    d = std::min(d, 7 - y);
                if (left)
                    d = std::min(d, x);
                if (right)
                    d = std::min(d, 7 - x);
                Col c = band(d);
                if ((top && d == y) || (left && d == x))
                    c = c * 1.1f;  // light from the top left
                cv.at(x, y) = c;
            }
        tiles.push_back(ToImage(cv, false));
    }
    // 8..71: spare tiles: colour swatches with a bevel, useful to map makers and modders.
    for (int t = 8; t < kArtTileCount; t++) {
        Canvas cv(8, 8);
        float hue = (t - 8) / 64.0f * 6.2832f;
        Col c = C(int(128 + 100 * std::cos(hue)), int(128 + 100 * std::cos(hue - 2.094f)),
                  int(128 + 100 * std::cos(hue + 2.094f)));
        Rect(cv, 0, 0, 8, 8, c);
        Frame(cv, 0, 0, 8, 8, c * 1.3f, c * 0.5f);
        tiles.push_back(ToImage(cv, false));
    }
    return tiles;
}

}  // namespace hlv::art
