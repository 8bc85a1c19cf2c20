// The weapons in the player's hands, sprites 401..420: for each weapon the ready picture and
// four attack frames (raise, fire, recoil, settle), drawn at the bottom centre. The view draws
// the whole 64x64 picture over its full height, so one texel is several screen pixels: the
// weapons are drawn flat in 2D with few, clear shapes, a light from the upper left and a dark
// rim, seen from behind the player's right shoulder with the muzzle pointing into the view.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "art_parts.h"
#include "model.h"

namespace hlv::art {
namespace {

const Col kSkin = C(228, 170, 126), kSkinLit = C(248, 204, 164), kSkinDark = C(176, 112, 76);
// The palette has no muted navy: the sleeve keeps to its pure blue ramp so it does not split into teal and purple.
const Col kSleeve = C(8, 8, 176), kSleeveDark = C(0, 0, 110), kCuff = C(40, 44, 236);
const Col kSteel = C(118, 124, 138), kSteelLit = C(186, 192, 206), kSteelDark = C(58, 62, 72), kBore = C(18, 18, 22);
const Col kWood = C(130, 80, 38), kWoodLit = C(170, 112, 58), kBrass = C(230, 190, 40);

// Draws in the picture's coordinates moved by (dx, dy) and scaled by s about the bottom centre,
// so a frame can lift, kick or come nearer without redrawing its parts. Arms run past the
// bottom row so they still meet the status bar when a frame lifts the weapon.
struct Pen {
    Canvas& cv;
    float dx = 0, dy = 0, s = 1, vx = 1, vy = 1;  // vx, vy: the weapon's own proportions
    float X(float x) const { return 32 + (x - 32) * s * vx + dx; }
    float Y(float y) const { return 64 + (y - 64) * s * vy + dy; }
    void poly(std::vector<float> p, Col c) const {
        for (size_t i = 0; i + 1 < p.size(); i += 2) p[i] = X(p[i]), p[i + 1] = Y(p[i + 1]);
        Poly(cv, p, c);
    }
    void ell(float x, float y, float rx, float ry, Col c) const { Ellipse(cv, X(x), Y(y), rx * s * vx, ry * s * vy, c); }
    void line(float x0, float y0, float x1, float y1, float w, Col c) const {
        Line(cv, X(x0), Y(y0), X(x1), Y(y1), w * s * vx, c);
    }
};

// A sleeved forearm from below the picture up to the wrist at (wx, wy), `w` wide.
void Forearm(const Pen& p, float wx, float wy, float bx, float w) {
    p.line(bx, 76, wx, wy, w, kSleeveDark);
    p.line(bx - w * 0.12f, 76, wx - w * 0.08f, wy, w * 0.72f, kSleeve);
    p.line(bx - w * 0.25f, 76, wx - w * 0.2f, wy, w * 0.16f, Mix(kSleeve, kCuff, 0.45f));
    float ux = wx - bx, uy = wy - 76, l = std::sqrt(ux * ux + uy * uy);
    ux /= l, uy /= l;
    // The cuff: a lighter band across the arm just below the wrist.
    float cx = wx - ux * 3.5f, cy = wy - uy * 3.5f, nx = -uy * w * 0.5f, ny = ux * w * 0.5f;
    p.line(cx - nx, cy - ny, cx + nx, cy + ny, 2.2f, kCuff);
}

// A right (side = 1) or left (side = -1) fist round a grip, seen from behind: the back of the
// hand, four fingers curled over the front with creases between them, the thumb along the
// inner side; outlined darker so it does not melt into one blob of skin.
void Fist(const Pen& pen, float gx, float gy, int side = 1, float size = 1) {
    // A hand keeps its own proportions whatever the weapon's.
    Pen p{pen.cv};
    float k = size * pen.s;
    gx = pen.X(gx), gy = pen.Y(gy);
    auto X = [&](float x) { return gx + side * x * k; };
    auto Y = [&](float y) { return gy + y * k; };
    auto shape = [&](float grow, float dx, Col c) {
        p.poly({X(-6.2f - grow + dx), Y(1.0f - grow), X(6.2f + grow + dx), Y(0.6f - grow), X(7.0f + grow + dx), Y(7.5f),
                X(5.0f + grow + dx), Y(11.8f + grow), X(-4.2f - grow + dx), Y(12.0f + grow), X(-6.8f - grow + dx), Y(7.0f)},
               c);
    };
    shape(0.9f, 0.3f, kSkinDark);
    shape(0, -0.3f, kSkin);
    p.poly({X(3.2f), Y(1.5f), X(6.6f), Y(1.2f), X(7.0f), Y(7.5f), X(4.6f), Y(11.6f), X(2.6f), Y(11.6f)}, kSkinDark * 1.12f);
    p.ell(X(-2.4f), Y(5.0f), 2.8f * k, 1.8f * k, kSkinLit);
    // The curled fingers: a row of rounded ends on top, each parted from the next.
    for (int i = 0; i < 4; i++) {
        float x = -4.2f + i * 2.9f;
        p.ell(X(x), Y(1.6f), 1.75f * k, 2.3f * k, kSkinDark);
        p.ell(X(x - 0.25f), Y(1.3f), 1.3f * k, 1.8f * k, kSkin);
        p.ell(X(x - 0.5f), Y(0.6f), 0.6f * k, 0.6f * k, kSkinLit);
    }
    p.line(X(-5.6f), Y(3.6f), X(5.6f), Y(3.9f), 0.7f * k, kSkinDark);
    // Thumb along the inner side, its tip forward.
    p.line(X(-6.2f), Y(9.0f), X(-5.4f), Y(-1.5f), 4.0f * k, kSkinDark);
    p.line(X(-6.4f), Y(8.6f), X(-5.7f), Y(-1.2f), 2.6f * k, kSkin);
    p.ell(X(-5.9f), Y(-1.4f), 1.0f * k, 0.9f * k, kSkinLit);
}

// The flash at the muzzle: a star of flame round a white-hot core.
void Flash(const Pen& p, float x, float y, float r, float turn) {
    std::vector<float> star;
    for (int i = 0; i < 16; i++) {
        float a = (i * 22.5f + turn) * 3.14159f / 180, rr = i % 2 ? r * 0.45f : r * (i % 4 ? 0.8f : 1.0f);
        star.push_back(x + std::sin(a) * rr), star.push_back(y - std::cos(a) * rr * 0.9f);
    }
    p.poly(star, C(255, 150, 30));
    p.ell(x, y, r * 0.55f, r * 0.5f, C(255, 215, 70));
    p.ell(x, y + r * 0.05f, r * 0.3f, r * 0.27f, C(255, 255, 225));
}

void Knife(Canvas& cv, int f) {
    // Drawn back, stabbing forward (the blade foreshortens as it points away), then back.
    const float fx[5] = {40, 44, 33, 36, 41}, fy[5] = {50, 54, 38, 44, 50}, ang[5] = {26, 38, 4, 12, 24},
                len[5] = {22, 20, 14, 18, 22}, sz[5] = {1, 1.05f, 0.9f, 0.95f, 1};
    // Drawn large: a knife is held close to the eye, and a small one reads as a thin line.
    Pen p{cv, -7, 0, 1.3f, 1.15f, 0.85f};
    float a = ang[f] * 3.14159f / 180, dx = -std::sin(a), dy = -std::cos(a), nx = -dy, ny = dx;
    float bx = fx[f] + dx * 1.5f, by = fy[f] + dy * 1.5f, tx = bx + dx * len[f], ty = by + dy * len[f];
    Forearm(p, fx[f] + 2, fy[f] + 9, fx[f] + 12, 13 * sz[f]);
    // The blade: broad at the guard, a bright cutting edge, a dark spine, a clipped point.
    p.poly({bx - nx * 3.6f, by - ny * 3.6f, bx + nx * 3.2f, by + ny * 3.2f, tx + nx * 1.8f - dx * 4, ty + ny * 1.8f - dy * 4,
            tx + nx * 0.4f, ty + ny * 0.4f, tx - nx * 2.0f - dx * 5, ty - ny * 2.0f - dy * 5},
           kSteel);
    p.line(bx - nx * 2.2f, by - ny * 2.2f, tx - nx * 1.2f - dx * 5, ty - ny * 1.2f - dy * 5, 1.1f, kSteelLit);
    p.line(bx + nx * 2.0f, by + ny * 2.0f, tx + nx * 1.0f - dx * 4, ty + ny * 1.0f - dy * 4, 1.0f, kSteelDark);
    p.line(bx + nx * 0.2f, by + ny * 0.2f, tx + nx * 0.2f - dx * 6, ty + ny * 0.2f - dy * 6, 0.6f, C(150, 156, 170));
    p.line(bx - dx * 0.5f - nx * 5.0f, by - dy * 0.5f - ny * 5.0f, bx - dx * 0.5f + nx * 5.0f, by - dy * 0.5f + ny * 5.0f,
           2.4f, kBrass);
    Fist(p, fx[f], fy[f] + 1, 1, sz[f]);
    if (f == 2)  // the swish of the stab
        for (int i = 0; i < 3; i++) p.line(tx + 4 + i * 2.5f, ty + 6 + i, tx + 7 + i * 2.5f, ty + 14 + i, 0.8f, C(230, 235, 245));
}

void Pistol(Canvas& cv, int f) {
    const float lift[5] = {0, -2, -4, 1, 0}, grow[5] = {1, 1.02f, 1.05f, 1.08f, 1.02f}, slide[5] = {0, 0, 0, 3, 1};
    Pen p{cv, 0, lift[f], grow[f], 1.2f, 0.76f};
    Forearm(p, 33, 54, 37, 15);
    // Slide and frame, narrow far away and wider near the eye, turned a little so the lit top
    // and the right side with its ejection port both show.
    float sb = slide[f];
    const Col side = Mix(kSteelDark, kSteel, 0.45f);
    p.poly({28.8f, 14 + sb, 35.4f, 14 + sb, 38.6f, 42, 26.0f, 42}, kSteelDark);
    p.poly({29.6f, 14.5f + sb, 32.8f, 14.5f + sb, 33.4f, 42, 27.4f, 42}, kSteel);
    p.poly({32.8f, 14.5f + sb, 34.8f, 14.5f + sb, 37.8f, 42, 33.4f, 42}, side);
    p.line(30.0f, 15 + sb, 28.2f, 41, 0.8f, kSteelLit);
    p.poly({33.5f, 24 + sb, 35.6f, 24 + sb, 36.2f, 30 + sb, 33.7f, 30 + sb}, f == 3 ? kBrass : kBore);  // ejection port
    for (int k = 0; k < 3; k++) p.line(33.8f, 34.5f + k * 1.9f, 37.0f, 34.5f + k * 1.9f, 0.6f, kSteelDark);
    p.poly({30.6f, 11 + sb, 32.0f, 11 + sb, 32.0f, 14.8f + sb, 30.6f, 14.8f + sb}, kSteelDark);  // front sight
    p.poly({26.2f, 38, 30.3f, 38, 30.3f, 42.5f, 26.2f, 42.5f}, kSteelDark);                     // rear sight
    p.poly({33.7f, 38, 37.8f, 38, 37.8f, 42.5f, 33.7f, 42.5f}, kSteelDark);
    p.ell(32, 41.8f, 1.6f, 1.2f, kBore);
    // Hammer and the grip's tang over the web of the hand.
    p.poly({30.4f, 40.5f, 33.6f, 40.5f, 33.2f, 44.5f, 30.8f, 44.5f}, kSteelDark);
    p.line(31.4f, 41.2f, 31.4f, 43.8f, 0.7f, kSteel);
    // Trigger guard with the index finger along it.
    p.poly({24.8f, 42, 27.8f, 42, 27.0f, 48, 24.2f, 47}, kSteelDark);
    p.line(24.6f, 48.5f, 26.8f, 41.5f, 2.6f, kSkin);
    Fist(p, 33, 42.5f);
    if (f == 3) p.poly({39, 30, 42, 28.5f, 43, 30.5f, 40, 32}, kBrass);  // the spent case flying out
    if (f == 2) Flash(p, 32, 8.5f, 11.0f, 0);
}

void MachineGun(Canvas& cv, int f) {
    const float lift[5] = {0, -1.5f, -3.5f, -1, 0}, grow[5] = {1, 1.02f, 1.05f, 1.07f, 1.02f};
    Pen p{cv, f == 3 ? 0.6f : 0, lift[f], grow[f], 1.12f, 0.72f};
    // Support arm from the lower left to the fore grip, the firing arm from below.
    Forearm(p, 25, 36, 9, 11);
    Forearm(p, 34, 58, 38, 15);
    // Barrel with a cooling jacket, then the receiver and its sights.
    p.line(32, 5, 32, 18, 3.8f, kSteelDark);
    p.line(31.5f, 5.5f, 31.5f, 18, 1.4f, kSteel);
    p.poly({30.4f, 3.5f, 33.6f, 3.5f, 33.6f, 6.5f, 30.4f, 6.5f}, kSteelDark);
    p.poly({29.2f, 14, 34.8f, 14, 35.8f, 31, 28.2f, 31}, kSteelDark);
    p.poly({30.0f, 14, 34.0f, 14, 34.8f, 31, 29.2f, 31}, kSteel);
    for (int k = 0; k < 5; k++) p.ell(31.9f, 16.2f + k * 3.1f, 1.0f, 0.9f, kBore);
    p.poly({26.8f, 30, 37.2f, 30, 40.0f, 50, 24.0f, 50}, kSteelDark);
    p.poly({28.8f, 30, 35.2f, 30, 36.6f, 50, 27.4f, 50}, kSteel);
    p.line(30.4f, 31, 29.4f, 49, 1.0f, kSteelLit);
    p.ell(32, 42, 3.0f, 2.2f, kSteelDark);
    p.ell(32, 42, 1.3f, 1.0f, kBore);
    // Magazine standing out to the right, the cocking handle to the left.
    p.poly({36.0f, 34, 41.5f, 33, 47.5f, 45, 43.5f, 47, 37.5f, 42}, kSteelDark);
    p.poly({38.0f, 34.5f, 41.0f, 34, 46.5f, 44.8f, 44.0f, 46, 38.5f, 40}, kSteel);
    for (int k = 0; k < 3; k++) p.line(40 + k * 1.9f, 37.5f + k * 3, 42.6f + k * 1.9f, 36.6f + k * 3, 0.6f, kSteelDark);
    float pull = f == 2 ? 2.5f : f == 3 ? 1.2f : 0;
    p.line(24.5f, 40 + pull, 20.5f, 40.5f + pull, 1.8f, kSteelDark);
    p.ell(20.2f, 40.6f + pull, 1.5f, 1.5f, kSteel);
    // Left hand under the jacket, fingers over its top; right hand on the grip.
    p.ell(26.5f, 29.5f, 5.0f, 4.4f, kSkinDark);
    p.ell(26.0f, 29.0f, 4.2f, 3.7f, kSkin);
    for (int i = 0; i < 3; i++) {
        p.ell(29.6f + i * 1.9f, 27.2f + i * 0.5f, 1.35f, 1.8f, kSkinDark);
        p.ell(29.4f + i * 1.9f, 26.9f + i * 0.5f, 1.0f, 1.4f, kSkin);
    }
    Fist(p, 33, 50);
    if (f == 3) p.poly({40, 26, 43, 24.5f, 44, 26.5f, 41, 28}, kBrass);
    if (f == 2) Flash(p, 32, 2.0f, 9.0f, 0);
    if (f == 3) Flash(p, 32, 2.5f, 6.5f, 11);
}

void ChainGun(Canvas& cv, int f) {
    const float lift[5] = {0, -1, -2.5f, -1.5f, 0}, grow[5] = {1, 1.02f, 1.04f, 1.05f, 1.02f};
    Pen p{cv, f == 2 ? -0.6f : f == 3 ? 0.6f : 0, lift[f], grow[f], 1.0f, 0.74f};
    Forearm(p, 17, 58, 8, 14);
    Forearm(p, 47, 58, 56, 14);
    // Six barrels round the axis; the turn of the cluster moves the lit barrel across frames.
    float turn = f * 20.0f;
    for (int pass = 0; pass < 2; pass++)
        for (int b = 0; b < 6; b++) {
            float a = (b * 60 + turn) * 3.14159f / 180, sx = std::sin(a), front = std::cos(a);
            if ((front < 0) != (pass == 0)) continue;
            float x0 = 32 + sx * 6.5f, x1 = 32 + sx * 4.2f;
            Col c = Mix(kSteelDark, kSteel, 0.5f + front * 0.5f);
            p.line(x0, 38, x1, 8, 3.4f, kSteelDark);
            p.line(x0 - 0.3f, 38, x1 - 0.3f, 8, 2.4f, c);
            if (front > 0.7f) p.line(x0 - 0.7f, 37, x1 - 0.6f, 9, 0.8f, kSteelLit);
            p.ell(x1, 8, 1.4f, 0.9f, kBore);
        }
    // Clamps round the barrels.
    for (float y : {13.0f, 25.0f}) {
        float half = y < 20 ? 6.2f : 7.6f;
        p.poly({32 - half, y - 1.6f, 32 + half, y - 1.6f, 32 + half, y + 1.6f, 32 - half, y + 1.6f}, kSteelDark);
        p.line(32 - half + 0.5f, y - 1.0f, 32 + half - 0.5f, y - 1.0f, 0.7f, kSteel);
    }
    // Housing and motor drum, with a handle each side.
    p.poly({20, 37, 44, 37, 48, 60, 16, 60}, kSteelDark);
    p.poly({22, 37, 42, 37, 44, 46, 20, 46}, kSteel);
    p.ell(32, 48, 11.0f, 8.5f, kSteelDark);
    p.ell(31.5f, 47.3f, 9.4f, 7.0f, kSteel);
    p.ell(32, 47.8f, 6.0f, 4.4f, kSteelDark);
    for (int i = 0; i < 8; i++) {
        float a = (i * 45 + turn * 0.5f) * 3.14159f / 180;
        p.ell(32 + std::cos(a) * 7.8f, 47.8f + std::sin(a) * 5.8f, 0.8f, 0.7f, kSteelLit);
    }
    p.line(23, 38, 41, 38, 0.8f, kSteelLit);
    p.poly({14.5f, 46, 19.5f, 46, 19.5f, 58, 14.5f, 58}, kWood);
    p.poly({44.5f, 46, 49.5f, 46, 49.5f, 58, 44.5f, 58}, kWood);
    p.line(15.3f, 46.5f, 15.3f, 57.5f, 0.8f, kWoodLit), p.line(45.3f, 46.5f, 45.3f, 57.5f, 0.8f, kWoodLit);
    Fist(p, 17, 46, -1, 0.9f);
    Fist(p, 47, 46, 1, 0.9f);
    if (f == 2) Flash(p, 30.5f, 6, 10.0f, 0);
    if (f == 3) Flash(p, 33.5f, 6.5f, 8.5f, 11);
}

// Volume: each part (skin, sleeve, steel, wood and brass) is treated as a rounded solid whose
// height rises over a few texels from its outline, then lit from the upper left, so flat
// shapes read as a barrel, a slide, a fist. Done on the drawn picture so every frame and
// every weapon get the same light.
int Family(Col c) {
    float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    if (lo > 215) return 4;                          // white-hot flame
    if (c.r > 230 && c.g > 120 && c.b < 120) return 4;  // flame
    if (hi - lo < 28) return 1;                      // steel and bores
    if (c.b > c.r && c.b > c.g) return 2;            // sleeve
    if (c.r > 200 && c.g > 140 && c.b > 90) return 3;  // skin, lit
    if (c.r > c.g && c.g > c.b && c.b > 50) return 3;  // skin
    return 4;                                        // wood, brass, flame
}

void Volume(Canvas& cv) {
    constexpr int kRise = 4;
    const int w = cv.w, h = cv.h;
    std::vector<int> fam(size_t(w) * h, 0), dist(size_t(w) * h, kRise);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (cv.al(x, y) >= 0.5f) fam[size_t(y) * w + x] = Family(cv.at(x, y));
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : fam[size_t(y) * w + x]; };
    // Distance (in texels, up to kRise) to the part's own outline; the bottom row is not an
    // outline (the arms go on below the picture).
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int f = fam[size_t(y) * w + x];
            if (!f) continue;
            int d = kRise;
            for (int dy = -kRise; dy <= kRise; dy++)
                for (int dx = -kRise; dx <= kRise; dx++) {
                    int yy = std::min(h - 1, y + dy);
                    if (at(x + dx, yy) != f) d = std::min(d, std::max(std::abs(dx), std::abs(dy)) - 1);
                }
            dist[size_t(y) * w + x] = std::max(0, d);
        }
    auto height = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
        float t = float(dist[size_t(y) * w + x]) / kRise;
        return std::sqrt(std::max(0.0f, 1 - (1 - t) * (1 - t)));
    };
    const V3 light = Norm({-0.55f, -0.65f, 0.55f});  // upper left, screen y down
    Canvas src = cv;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int f = fam[size_t(y) * w + x];
            if (!f || f == 4) continue;  // brass and flame keep their own shading
            V3 n = Norm({(height(x - 1, y) - height(x + 1, y)) * 1.6f, (height(x, y - 1) - height(x, y + 1)) * 1.6f, 1});
            float diff = Dot(n, light), k = 0.52f + 0.62f * diff;
            Col c = src.at(x, y) * k;
            if (f == 1) {  // steel shines where it faces the light
                float spec = std::pow(std::max(0.0f, Dot(n, Norm(light + V3{0, 0, 1}))), 14.0f);
                c = c + C(200, 205, 215) * (spec * 0.45f);
            }
            cv.at(x, y) = c;
        }
}

}  // namespace

void MakeWeapons(std::vector<Image>& s) {
    for (int w = 0; w < 4; w++)
        for (int f = 0; f < 5; f++) {
            Canvas cv = SpriteCanvas();
            switch (w) {
                case 0: Knife(cv, f); break;
                case 1: Pistol(cv, f); break;
                case 2: MachineGun(cv, f); break;
                default: ChainGun(cv, f); break;
            }
            Volume(cv);
            Outline(cv);
            s[401 + w * 5 + f] = ToImage(cv, true);
        }
}

}  // namespace hlv::art
