// The status bar and its latch pictures: digits, faces, keys and weapons.
#include <algorithm>
#include <cmath>
#include <string>

#include "art.h"
#include "art_parts.h"
#include "model.h"

namespace hlv::art {
namespace {

const Col kBarMetal = C(60, 70, 95);
const Col kFieldInk = C(8, 10, 24);  // inside of every field box; digits share it exactly
const Col kLabel = C(200, 205, 220);

void Bevel(Canvas& cv, int x, int y, int w, int h, bool sunk)
{
    Col hi = kBarMetal * 1.7f, lo = kBarMetal * 0.45f;
    Frame(cv, x - 1, y - 1, w + 2, h + 2, sunk ? lo : hi, sunk ? hi : lo);
}

// The bar's labels use their own narrow capitals (4 by 6, M and T 5 wide): the menu alphabet
// is too wide for "HEALTH" and "LIVES" to fit between the separators.
struct LabelGlyph {
    char ch;
    const char* rows[6];
};
constexpr LabelGlyph kLabelGlyphs[] = {
    {'A', {".##.", "#..#", "#..#", "####", "#..#", "#..#"}},
    {'C', {".###", "#...", "#...", "#...", "#...", ".###"}},
    {'E', {"####", "#...", "###.", "#...", "#...", "####"}},
    {'F', {"####", "#...", "###.", "#...", "#...", "#..."}},
    {'H', {"#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'L', {"#...", "#...", "#...", "#...", "#...", "####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#"}},
    {'O', {".##.", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'R', {"###.", "#..#", "#..#", "###.", "#.#.", "#..#"}},
    {'S', {".###", "#...", ".##.", "...#", "...#", "###."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#..#", "#..#", "#..#", "#..#", ".##.", ".##."}},
};

const LabelGlyph* FindLabelGlyph(char ch)
{
    for (const LabelGlyph& g : kLabelGlyphs)
        if (g.ch == ch)
            return &g;
    return nullptr;
}

int LabelWidth(const char* s)
{
    int w = 0;
    for (; *s; s++)
        if (const LabelGlyph* g = FindLabelGlyph(*s))
            w += int(std::char_traits<char>::length(g->rows[0])) + 1;
    return w > 0 ? w - 1 : 0;
}

// A label centred on `cx`, rows 6..11 with a dark shadow one pixel down and right.
void DrawLabel(Canvas& cv, int cx, const char* s)
{
    int x = cx - LabelWidth(s) / 2;
    for (; *s; s++) {
        const LabelGlyph* g = FindLabelGlyph(*s);
        if (!g)
            continue;
        int w = int(std::char_traits<char>::length(g->rows[0]));
        for (int pass = 0; pass < 2; pass++)
            for (int r = 0; r < 6; r++)
                for (int c = 0; c < w; c++)
                    if (g->rows[r][c] == '#')
                        cv.put(x + c + (pass ? 0 : 1), 6 + r + (pass ? 0 : 1),
                               pass ? kLabel : kBarMetal * 0.4f);
        x += w + 1;
    }
}

Canvas StatusBar()
{
    Canvas cv(320, 40);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 320; x++) {
            float n = Noise(x / 14.0f, y / 3.0f, 9) - 0.5f;
            Col c = kBarMetal * (1.05f + n * 0.12f - y * 0.006f);
            cv.at(x, y) = c;
        }
    // Outer frame: the part left out when the bar is redrawn over a full-screen view.
    Frame(cv, 0, 0, 320, 40, kBarMetal * 1.8f, kBarMetal * 0.35f);
    Frame(cv, 1, 1, 318, 38, kBarMetal * 1.4f, kBarMetal * 0.5f);
    for (int y = 3; y < 37; y += 8)
        cv.at(4, y) = kBarMetal * 1.8f, cv.at(315, y) = kBarMetal * 1.8f;
    struct Field {
        int x, w;
        const char* label;
        int labelx;  // the middle of the field's group between the separators
    };
    // Numeric fields: 8-pixel digit columns at y 16..31 under a label.
    const Field fields[] = {{16, 16, "FLOOR", 24},
                            {48, 48, "SCORE", 72},
                            {112, 8, "LIVES", 117},
                            {168, 24, "HEALTH", 183},
                            {216, 16, "AMMO", 221}};
    for (const Field& f : fields) {
        Rect(cv, f.x, 16, f.w, 16, kFieldInk);
        Bevel(cv, f.x, 16, f.w, 16, true);
        DrawLabel(cv, f.labelx, f.label);
    }
    // Picture slots: face, the two keys, the weapon.
    Rect(cv, 136, 4, 24, 32, kFieldInk), Bevel(cv, 136, 4, 24, 32, true);
    Rect(cv, 240, 4, 8, 16, kFieldInk), Bevel(cv, 240, 4, 8, 16, true);
    Rect(cv, 240, 20, 8, 16, kFieldInk), Bevel(cv, 240, 20, 8, 16, true);
    Rect(cv, 256, 8, 48, 24, kFieldInk), Bevel(cv, 256, 8, 48, 24, true);
    // Small separators between groups.
    for (int x : {42, 100, 132, 161, 204, 236})
        for (int y = 5; y < 35; y++)
            cv.at(x, y) = kBarMetal * 0.6f, cv.at(x + 1, y) = kBarMetal * 1.4f;
    return cv;
}

Canvas Digit(int d)
{  // d = -1 for the blank digit
    Canvas cv(8, 16, kFieldInk);
    if (d < 0)
        return cv;
    int w, h;
    std::vector<float> cov = SmoothGlyph(uint8_t('0' + d), 1.2f, 1.78f, 1.7f, w, h);
    for (int y = 0; y < h && y + 1 < 16; y++)
        for (int x = 0; x < w && x < 8; x++) {
            float k = cov[size_t(y) * w + x];
            if (k < 0.4f)
                continue;
            Col c = Mix(C(255, 250, 190), C(240, 150, 30), y / 13.0f);
            cv.put(x + (8 - w) / 2, y + 1, c, 1);
        }
    return cv;
}

Canvas KeyPic(int which)
{  // 0 empty, 1 gold, 2 silver
    Canvas cv(8, 16, kFieldInk);
    if (!which)
        return cv;
    Col metal = which == 1 ? C(230, 180, 40) : C(200, 205, 215);
    Ellipse(cv, 3.5f, 3.5f, 3.2f, 3.2f, metal);
    Disc(cv, 3.5f, 3.5f, 1.2f, kFieldInk);
    Rect(cv, 3, 6, 2, 9, metal);
    Rect(cv, 5, 11, 2, 1, metal), Rect(cv, 5, 13, 2, 2, metal);
    cv.put(3, 6, metal * 1.3f), cv.put(2, 2, metal * 1.4f);
    return cv;
}

}  // namespace

// The weapon of the hand and the floor seen side-on, made as large as its slot allows. At
// this size a dark outline would vanish into the field's ink, so the silhouette is cut out by
// light instead: the edges facing the light catch a rim, those away from it fall darker.
Canvas WeaponPic(int weapon)
{
    // Lifted a step up its ramps, the darkest parts most: blued steel and a dark grip would sink
    // into the field's ink.
    Model m = WeaponModel(weapon);
    const float lift[4] = {1.2f, 1.0f, 1.45f, 1.3f};
    for (Prim& p : m.prims) {
        float dark = std::max(0.0f, 1 - (p.col.r * 0.3f + p.col.g * 0.59f + p.col.b * 0.11f) / 120);
        p.col = p.col * lift[weapon] + C(10, 10, 10) + C(36, 32, 28) * dark;
    }
    View v;
    v.elevation = 14, v.light = {-0.35f, 0.8f, 0.5f};
    // Measured once at a large scale, then drawn to fill the slot with a texel of margin.
    Canvas probe(320, 200, Col{}, 0.0f);
    v.scale = 4, v.cx = 160, v.groundY = 150;
    Render(probe, m, v);
    int left = probe.w, right = -1, top = probe.h, bottom = -1;
    for (int y = 0; y < probe.h; y++)
        for (int x = 0; x < probe.w; x++)
            if (probe.al(x, y) >= 0.5f)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    const float boxW = weapon == 0 ? 40 : 44, boxH = 20;
    float w = (right + 1 - left) / v.scale, h = (bottom + 1 - top) / v.scale;
    float s = std::min(boxW / w, boxH / h);
    float midX = ((left + right + 1) / 2.0f - v.cx) / v.scale,
          midY = (v.groundY - (top + bottom + 1) / 2.0f) / v.scale;
    v.scale = s, v.cx = 24 - midX * s, v.groundY = 12 + midY * s;
    Canvas gun(48, 24, Col{}, 0.0f);
    Render(gun, m, v);
    Canvas cv(48, 24, kFieldInk);
    auto clear = [&](int x, int y) { return !gun.in(x, y) || gun.al(x, y) < 0.5f; };
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 48; x++) {
            if (clear(x, y))
                continue;
            Col c = gun.at(x, y);
            if (clear(x, y - 1) || clear(x - 1, y))
                c = c * 1.25f + C(24, 24, 24);
            else if (clear(x, y + 1) || clear(x + 1, y))
                c = c * 0.8f;
            cv.at(x, y) = c;
        }
    return cv;
}

Canvas PlayerFace(int band, int glance, int mood, Col background)
{
    Canvas cv(24, 32, background);
    bool dead = mood == 4;
    float pale = dead ? 0.75f : 1.0f - band * 0.025f;
    Col skin = Mix(C(225, 165, 120), C(215, 175, 150), dead ? 0.8f : band * 0.1f) * pale;
    if (mood == 2)
        skin = Mix(skin, C(255, 220, 120), 0.25f);
    const Col hair = C(95, 60, 30), tunic = C(35, 45, 130);
    // Neck and collar.
    Rect(cv, 8, 26, 8, 6, skin * 0.8f);
    Poly(cv, {0, 32, 4, 27, 8, 28, 12, 31, 16, 28, 20, 27, 24, 32}, tunic);
    // Head with a light from the upper left.
    Ellipse(cv, 12, 15, 8.6f, 11.5f, skin);
    for (int y = 4; y < 27; y++)
        for (int x = 3; x < 21; x++)
            if (cv.at(x, y).r > 90)
                cv.at(x, y) = cv.at(x, y) *
                              (1.08f - (x - 6) * 0.018f - std::max(0, y - 20) * 0.02f);
    Ellipse(cv, 3.4f, 16, 1.6f, 3, skin * 0.85f);
    Ellipse(cv, 20.6f, 16, 1.6f, 3, skin * 0.75f);
    // Hair: short, parted on the left.
    Ellipse(cv, 12, 6.5f, 8.8f, 4.6f, hair);
    Rect(cv, 3, 6, 3, 6, hair), Rect(cv, 18, 6, 3, 6, hair);
    Line(cv, 8, 3, 10, 7, 1, hair * 1.4f);
    if (mood == 2) {  // the glowing aura of the god mode
        for (int x = 2; x < 22; x++)
            cv.put(x, 1, C(255, 230, 120), 0.8f);
    }
    // Brows and eyes.
    int look = glance == 0 ? -1 : glance == 2 ? 1 : 0;
    auto eye = [&](int ex) {
        if (dead) {
            Line(cv, ex - 1.5f, 13, ex + 1.5f, 15, 0.9f, C(60, 30, 30));
            Line(cv, ex - 1.5f, 15, ex + 1.5f, 13, 0.9f, C(60, 30, 30));
            return;
        }
        bool tired = band >= 5 && mood == 0;
        bool wide = mood == 3;
        Rect(cv, ex - 2, 13, 4, wide ? 3 : 2, C(240, 240, 235));
        Col iris = mood == 2 ? C(255, 200, 40) : C(60, 110, 160);
        Rect(cv, ex - 1 + look + (look > 0 ? 0 : 0), 13, 2, wide ? 3 : 2, iris);
        cv.put(ex + look, 13, C(10, 10, 20));
        if (tired)
            Rect(cv, ex - 2, 13, 4, 1, skin * 0.7f);
        Rect(cv, ex - 2, wide ? 10 : 11, 4, 1, hair * 0.9f);
    };
    eye(8), eye(16);
    // Nose and mouth.
    Rect(cv, 12, 15, 1, 5, skin * 0.8f);
    cv.put(11, 20, skin * 0.7f), cv.put(13, 20, skin * 0.7f);
    if (mood == 1) {  // grin
        Rect(cv, 8, 22, 8, 3, C(120, 40, 40));
        Rect(cv, 8, 22, 8, 1, C(245, 245, 240));
        cv.put(7, 21, C(120, 60, 50)), cv.put(16, 21, C(120, 60, 50));
    } else if (mood == 3 || dead) {
        Ellipse(cv, 12, 23.5f, 2, dead ? 1.5f : 2.5f, C(70, 20, 20));
    } else {
        Rect(cv, 9, 23, 6, 1, C(150, 80, 70));
        if (band >= 3)
            cv.put(9, 24, C(150, 80, 70)), cv.put(14, 24, C(150, 80, 70));  // a grimace
    }
    // Wounds grow with the health band.
    const Col blood = C(170, 10, 10);
    if (band >= 1 || dead)
        Line(cv, 17, 6, 18.5f, 9, 0.9f, C(160, 60, 50));
    if (band >= 2 || dead)
        Line(cv, 6, 8, 6, 12, 1.1f, blood), Line(cv, 6, 12, 5, 17, 0.8f, blood);
    if (band >= 3 || dead)
        Ellipse(cv, 17, 15.5f, 2.6f, 1.6f, C(120, 60, 90), 0.6f);
    if (band >= 4 || dead)
        Line(cv, 14, 17, 17, 25, 1.2f, blood), Rect(cv, 10, 24, 2, 3, blood);
    if (band >= 5 || dead)
        Line(cv, 9, 5, 7, 14, 1.6f, blood, 0.9f);
    if (band >= 6 || dead)
        Ellipse(cv, 12, 27, 5, 2, blood, 0.7f);
    return cv;
}

void MakeHudPictures(std::array<std::optional<Image>, kGraphicsChunks>& pics)
{
    pics[76] = ToImage(StatusBar(), false);
    for (int w = 0; w < 4; w++)
        pics[79 + w] = ToImage(WeaponPic(w), false);
    for (int k = 0; k < 3; k++)
        pics[83 + k] = ToImage(KeyPic(k), false);
    pics[86] = ToImage(Digit(-1), false);
    for (int d = 0; d < 10; d++)
        pics[87 + d] = ToImage(Digit(d), false);
    for (int band = 0; band < 7; band++)
        for (int g = 0; g < 3; g++)
            pics[97 + band * 3 + g] = ToImage(PlayerFace(band, g, 0, kFieldInk), false);
    pics[118] = ToImage(PlayerFace(6, 1, 4, kFieldInk), false);
    pics[119] = ToImage(PlayerFace(0, 1, 1, kFieldInk), false);
    for (int g = 0; g < 3; g++)
        pics[120 + g] = ToImage(PlayerFace(0, g, 2, kFieldInk), false);
    // The two idle faces: a sideways look with the grin, and wide eyes.
    pics[123] = ToImage(PlayerFace(0, 0, 1, kFieldInk), false);
    pics[124] = ToImage(PlayerFace(0, 2, 3, kFieldInk), false);
    pics[125] = ToImage(PlayerFace(2, 1, 3, kFieldInk), false);
}

}  // namespace hlv::art
