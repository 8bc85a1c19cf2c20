// The weapons in the player's hands, sprites 401..420: for each weapon the ready picture and
// four attack frames, drawn at the bottom centre (the view draws the whole picture over its
// full height, so the bottom rows meet the status bar).
#include <algorithm>
#include <cmath>

#include "art.h"
#include "art_parts.h"
#include "model.h"

namespace hlv::art {
namespace {

const Col kSkin = C(225, 170, 130), kSleeve = C(40, 80, 70), kSteel = C(120, 125, 135), kDark = C(45, 47, 55);

void Hand(Canvas& cv, float x, float y, float s, bool right) {
    float d = right ? 1 : -1;
    // Sleeve from the bottom edge up to the wrist.
    Poly(cv, {x - 5 * s * d, y + 4 * s, x + 5 * s * d, y + 4 * s, x + 9 * s * d, 64 + 2, x - 7 * s * d, 64 + 2}, kSleeve);
    Poly(cv, {x - 5 * s * d, y + 4 * s, x - 2 * s * d, y + 4 * s, x - 4 * s * d, 66, x - 7 * s * d, 66}, kSleeve * 1.25f);
    Ellipse(cv, x, y, 5.5f * s, 5 * s, kSkin);
    Ellipse(cv, x - 1.5f * s * d, y - 1.5f * s, 3 * s, 2.4f * s, kSkin * 1.12f);
    for (int f = 0; f < 3; f++) Line(cv, x - 4 * s, y - 1.5f * s + f * 2 * s, x + 4 * s, y - 1 * s + f * 2 * s, 0.8f, kSkin * 0.75f);
}

void Flash(Canvas& cv, float x, float y, float r, int seed) {
    for (int k = 0; k < 8; k++) {
        float a = k * 0.785f + seed * 0.4f, len = r * (k % 2 ? 0.7f : 1.3f);
        Line(cv, x, y, x + std::cos(a) * len, y + std::sin(a) * len * 0.9f, r * 0.35f, C(255, 180, 40));
    }
    Disc(cv, x, y, r * 0.7f, C(255, 220, 90));
    Disc(cv, x, y, r * 0.4f, C(255, 255, 220));
}

// frame 0 ready, 1 raised, 2 strike, 3 follow-through, 4 returning.
Canvas Knife(int frame) {
    Canvas cv = SpriteCanvas();
    const float dx[5] = {8, 4, -2, 0, 5}, dy[5] = {0, -4, -9, -7, -2}, lean[5] = {0.35f, 0.2f, 0.0f, 0.05f, 0.25f};
    float s[5] = {1, 0.95f, 0.85f, 0.9f, 0.97f};
    float hx = 30 + dx[frame], hy = 54 + dy[frame], k = s[frame];
    float bx = hx - 10 * lean[frame] * k * 2, by = hy - 20 * k;
    Poly(cv, {hx - 2.2f * k, hy - 4 * k, hx + 2.2f * k, hy - 4 * k, bx + 1, by + 4, bx, by}, C(210, 215, 225));
    Line(cv, hx - 0.5f, hy - 4 * k, bx + 0.5f, by + 2, 0.8f, C(250, 250, 255));
    Rect(cv, int(hx - 5 * k), int(hy - 5 * k), int(10 * k), 2, C(140, 110, 50));
    Hand(cv, hx, hy, k, true);
    return cv;
}

Canvas Pistol(int frame) {
    Canvas cv = SpriteCanvas();
    const float up[5] = {0, -1, -4, -2, 1};
    float cx = 32, top = 44 + up[frame];
    Rect(cv, int(cx - 4), int(top), 8, 14, kSteel);
    Rect(cv, int(cx - 4), int(top), 8, 2, kSteel * 1.4f);
    Rect(cv, int(cx - 1), int(top - 2), 2, 2, kDark);
    Rect(cv, int(cx - 3), int(top + 3), 6, 3, kDark);
    Rect(cv, int(cx - 4), int(top + 14), 8, 14, C(110, 70, 35));
    Hand(cv, cx + 1, top + 19, 1, true);
    Hand(cv, cx - 5, top + 21, 0.85f, false);
    if (frame == 2) Flash(cv, cx, top - 5, 5, 1);
    if (frame == 3) Disc(cv, cx, top - 4, 2, C(150, 150, 150), 0.6f);
    return cv;
}

Canvas MachineGun(int frame) {
    Canvas cv = SpriteCanvas();
    const float up[5] = {0, -1, -3, -1, 1};
    float cx = 32, top = 38 + up[frame];
    Rect(cv, int(cx - 2), int(top), 4, 12, kDark);            // barrel
    Rect(cv, int(cx - 2), int(top), 1, 12, kSteel);
    Rect(cv, int(cx - 6), int(top + 12), 12, 14, kSteel);      // receiver
    Rect(cv, int(cx - 6), int(top + 12), 12, 2, kSteel * 1.4f);
    Rect(cv, int(cx - 1), int(top + 10), 2, 3, kDark);         // front sight
    Rect(cv, int(cx + 6), int(top + 16), 6, 4, kDark);         // magazine to the side
    Rect(cv, int(cx - 7), int(top + 26), 14, 12, C(110, 70, 35));
    Hand(cv, cx + 3, top + 30, 1.05f, true);
    Hand(cv, cx - 8, top + 19, 0.95f, false);
    if (frame == 2) Flash(cv, cx, top - 3, 6, 2);
    if (frame == 3) Flash(cv, cx, top - 2, 3.5f, 5);
    return cv;
}

Canvas ChainGun(int frame) {
    Canvas cv = SpriteCanvas();
    const float up[5] = {0, -1, -3, -2, 0};
    float cx = 32, cy = 44 + up[frame];
    Rect(cv, int(cx - 11), int(cy), 22, 20, kDark);
    Frame(cv, int(cx - 11), int(cy), 22, 20, kSteel, kDark * 0.6f);
    Disc(cv, cx, cy, 10, kSteel * 0.8f);
    float turn = frame * 0.4f;
    for (int b = 0; b < 6; b++) {  // the barrel ends, turning from frame to frame
        float a = b * 1.047f + turn;
        float bx = cx + std::cos(a) * 6, by = cy + std::sin(a) * 6;
        Disc(cv, bx, by, 2.4f, kSteel * 1.2f);
        Disc(cv, bx, by, 1.1f, C(15, 15, 18));
    }
    Disc(cv, cx, cy, 2, kDark);
    Rect(cv, int(cx - 13), int(cy + 18), 26, 8, C(100, 65, 35));
    Hand(cv, cx + 9, cy + 22, 1.1f, true);
    Hand(cv, cx - 10, cy + 23, 1.1f, false);
    if (frame == 2 || frame == 3) Flash(cv, cx + (frame == 2 ? -3 : 3), cy - 6, frame == 2 ? 6 : 5, frame);
    return cv;
}

// Enlarges the drawing about the bottom centre: the drawings above are made small and
// shown at the size a hand-held weapon has in the view.
Canvas Magnify(const Canvas& src, float k) {
    Canvas out = SpriteCanvas();
    const float ax = 32, ay = 64;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float sx = ax + (x + 0.5f - ax) / k - 0.5f, sy = ay + (y + 0.5f - ay) / k - 0.5f;
            int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            float fx = sx - x0, fy = sy - y0;
            Col c;
            float a = 0, wsum = 0;
            for (int j = 0; j < 2; j++)
                for (int i = 0; i < 2; i++) {
                    int px = std::clamp(x0 + i, 0, 63), py = std::clamp(y0 + j, 0, 63);
                    float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
                    float pa = src.a[size_t(py) * 64 + px];
                    c = c + src.px[size_t(py) * 64 + px] * (w * pa);
                    a += w * pa, wsum += w;
                }
            if (a > 0) out.at(x, y) = c * (1 / a);
            out.al(x, y) = a / wsum;
        }
    return out;
}

}  // namespace

void MakeWeapons(std::vector<Image>& s) {
    for (int f = 0; f < 5; f++) {
        Canvas k = Magnify(Knife(f), 1.4f), p = Magnify(Pistol(f), 1.5f), m = Magnify(MachineGun(f), 1.45f),
               c = Magnify(ChainGun(f), 1.45f);
        for (Canvas* cv : {&k, &p, &m, &c}) Outline(*cv);
        s[401 + f] = ToImage(k, true);
        s[406 + f] = ToImage(p, true);
        s[411 + f] = ToImage(m, true);
        s[416 + f] = ToImage(c, true);
    }
}

}  // namespace hlv::art
