#include "br_signon.h"

#include <cstring>

#include "ks_vl.h"

namespace {

constexpr int W = SIGNON_WIDTH;
constexpr int H = SIGNON_HEIGHT;

uint8_t picture[W * H];
bool built = false;

// Colours of the game palette the artwork uses.
enum : uint8_t {
    C_BLACK = 0,
    C_TEXT = 17,         // light grey
    C_PANEL_LIGHT = 20,
    C_PANEL_FACE = 24,
    C_PANEL_DARK = 28,
    C_MORTAR = 31,
    C_BRICK_HI = 214,    // brown stone
    C_BRICK_LO = 218,
    C_SKY_BRIGHT = 151,  // blues, brighter as the number falls
    C_SKY_DARK = 159,
    C_GOLD_TOP = 64,     // pale yellow down to dark gold
};

// A small upper-case lettering of 5 x 7 cells, drawn for this screen.
struct Glyph {
    char ch;
    const char* rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", ".#.#.", "..#..", "..#..", "..#..", ".#.#.", "#...#"}},
    {'Y', {"#...#", ".#.#.", "..#..", "..#..", "..#..", "..#..", "..#.."}},
};

const Glyph* FindGlyph(char ch)
{
    for (const Glyph& g : kGlyphs)
        if (g.ch == ch)
            return &g;
    return nullptr;  // space and anything not drawn
}

void Put(int x, int y, uint8_t color)
{
    if (x >= 0 && x < W && y >= 0 && y < H)
        picture[y * W + x] = color;
}

void Fill(int x, int y, int w, int h, uint8_t color)
{
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            Put(i, j, color);
}

// A raised (or, with the edge colours swapped, sunken) box with a two-pixel edge.
void Box(int x, int y, int w, int h, uint8_t topLeft, uint8_t bottomRight, uint8_t face)
{
    Fill(x, y, w, h, face);
    for (int e = 0; e < 2; e++) {
        Fill(x + e, y + e, w - 2 * e, 1, topLeft);
        Fill(x + e, y + e, 1, h - 2 * e, topLeft);
        Fill(x + e, y + h - 1 - e, w - 2 * e, 1, bottomRight);
        Fill(x + w - 1 - e, y + e, 1, h - 2 * e, bottomRight);
    }
}

int TextWidth(const char* text, int scale)
{
    const int n = static_cast<int>(std::strlen(text));
    return n ? (n * 6 - 1) * scale : 0;
}

// colorAt(row) gives the ink of each picture row the text covers, so titles can shade.
template <typename ColorAt>
void Text(int x, int y, const char* text, int scale, ColorAt colorAt)
{
    for (; *text; text++, x += 6 * scale) {
        const Glyph* g = FindGlyph(*text);
        if (!g)
            continue;
        for (int r = 0; r < 7; r++)
            for (int c = 0; c < 5; c++)
                if (g->rows[r][c] == '#')
                    for (int j = 0; j < scale; j++)
                        for (int i = 0; i < scale; i++) {
                            const int py = y + r * scale + j;
                            Put(x + c * scale + i, py, colorAt(py));
                        }
    }
}

void PlainText(int x, int y, const char* text, uint8_t color)
{
    Text(x, y, text, 1, [color](int) { return color; });
}

void Sky()
{
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // Darker towards the bottom, with a checkered blend at each band edge.
            const int shade = (y * 9 + ((x ^ y) & 1) * 12) / H;
            picture[y * W + x] = static_cast<uint8_t>(C_SKY_BRIGHT + (shade > 8 ? 8 : shade));
        }
}

// A band of stone blocks, offset by half a block on every other course.
void StoneBand(int y0, int height)
{
    constexpr int kBlockW = 20, kBlockH = 5;
    for (int y = y0; y < y0 + height; y++) {
        const int course = (y - y0) / kBlockH;
        for (int x = 0; x < W; x++) {
            const int bx = (x + (course & 1) * kBlockW / 2) % kBlockW;
            const bool mortar = (y - y0) % kBlockH == kBlockH - 1 || bx == 0;
            uint8_t c = mortar ? C_MORTAR : ((bx + y) % 7 == 0 ? C_BRICK_LO : C_BRICK_HI);
            Put(x, y, c);
        }
    }
}

void Build()
{
    Sky();
    StoneBand(0, 5);
    StoneBand(190, 10);

    // Title with a dark outline and drop shadow, shaded from pale to deep gold.
    const char* title = "HALVARD";
    constexpr int kScale = 5, kTitleY = 10;
    const int tx = (W - TextWidth(title, kScale)) / 2;
    auto black = [](int) { return static_cast<uint8_t>(C_BLACK); };
    Text(tx + 3, kTitleY + 3, title, kScale, black);
    for (int d = -1; d <= 1; d += 2) {
        Text(tx + d, kTitleY, title, kScale, black);
        Text(tx, kTitleY + d, title, kScale, black);
    }
    Text(tx, kTitleY, title, kScale, [](int py) {
        return static_cast<uint8_t>(C_GOLD_TOP + (py - kTitleY) * 11 / (7 * kScale));
    });

    const char* subtitle = "A BRAKMOR ADVENTURE";
    PlainText((W - TextWidth(subtitle, 1)) / 2, 52, subtitle, C_TEXT);

    // The status panel: meters on the left, device lights on the right.
    Box(32, 66, 256, 120, C_PANEL_LIGHT, C_PANEL_DARK, C_PANEL_FACE);
    Fill(152, 72, 1, 108, C_PANEL_DARK);
    Fill(153, 72, 1, 108, C_PANEL_LIGHT);

    PlainText(75, 70, "STATUS", C_TEXT);
    const char* meterLabels[3] = {"MEM", "GFX", "SFX"};
    for (int m = 0; m < 3; m++) {
        const int mx = SIGNON_METER_X[m];
        // Ten bars of 6 x 5 every 8 rows from y = 91 to 167, in a sunken slot.
        Box(mx - 3, 87, 12, 84, C_PANEL_DARK, C_PANEL_LIGHT, C_BLACK);
        PlainText(mx + 3 - TextWidth(meterLabels[m], 1) / 2, 174, meterLabels[m], C_TEXT);
    }

    PlainText(162, 70, "DEVICES", C_TEXT);
    const char* lightLabels[4] = {"MOUSE", "JOYSTICK", "ADLIB", "DIGITAL"};
    for (int l = 0; l < 4; l++) {
        const int ly = SIGNON_LIGHT_Y[l];
        Box(SIGNON_LIGHT_X - 3, ly - 3, 18, 8, C_PANEL_DARK, C_PANEL_LIGHT, C_BLACK);
        PlainText(SIGNON_LIGHT_X + 20, ly - 3, lightLabels[l], C_TEXT);
    }
}

}  // namespace

uint8_t* SignonPicture()
{
    if (!built) {
        Build();
        built = true;
    }
    return picture;
}

void DrawSignonStatus(bool mouse, bool joystick, bool adlib, bool digi)
{
    for (int x : SIGNON_METER_X)
        for (int i = 0; i < 10; i++)
            VWB_Bar(x, 163 - 8 * i, 6, 5, 79 - i);

    const bool lit[4] = {mouse, joystick, adlib && !digi, digi};
    for (int l = 0; l < 4; l++)
        if (lit[l])
            VWB_Bar(SIGNON_LIGHT_X, SIGNON_LIGHT_Y[l], 12, 2, 14);
}

void ResetSignon()
{
    built = false;  // drawn afresh when next asked for
}
