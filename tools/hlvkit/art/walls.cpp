// Wall textures: a material per wall code with an optional ornament, in a lit and a shaded
// face, and the door and door-frame pages.
#include <algorithm>
#include <cmath>

#include "art_draw.h"
#include "art.h"
#include "art_parts.h"

namespace hlv::art {
namespace {

// Kept packed: one name a line would run these lists to fifty lines.
// clang-format off
enum Mat {
    mGrey, mBlue, mBrick, mWood, mMetal, mMoss, mSand, mDark, mPurple, mCave, mPlaster, mLift,
    mBurnt, mRust, mWoodDark, mGreyBig, mBlueBig
};
enum Orn {
    oNone, oBanner, oPlaque, oTorch, oBars, oArch, oPainting, oVent, oCracks, oChart, oSign,
    oHazard, oPipes, oLamp, oAlcove, oCrystal, oGlass, oRack, oNotice, oSwitchUp, oSwitchDown,
    oLiftLights, oScratch, oShield, oGrate, oChains, oValve, oSconce, oRelief
};
// clang-format on

struct WallDef {
    Mat mat;
    Orn orn;
    int tint;  // ornament colour choice
};

// Wall codes 1..63 (index = code - 1). docs/art.md lists them for map makers.
constexpr WallDef kWalls[63] = {
    {mGrey, oNone, 0},        {mGrey, oBanner, 0},    {mGrey, oShield, 0},
    {mWood, oNone, 0},        {mWood, oPainting, 0},  {mWood, oPlaque, 1},
    {mBlue, oNone, 0},        {mBlue, oBars, 0},      {mBlue, oCracks, 0},
    {mBrick, oNone, 0},       {mBrick, oBanner, 1},   {mBrick, oTorch, 0},
    {mMetal, oNone, 0},       {mMetal, oVent, 0},     {mMetal, oHazard, 0},
    {mMoss, oNone, 0},        {mMoss, oCracks, 1},    {mSand, oNone, 0},
    {mSand, oArch, 0},        {mDark, oNone, 0},      {mLift, oSwitchUp, 0},
    {mLift, oSwitchDown, 0},  {mLift, oNone, 0},      {mLift, oLiftLights, 0},
    {mPurple, oNone, 0},      {mPurple, oBanner, 2},  {mCave, oNone, 0},
    {mCave, oLamp, 0},        {mPlaster, oNone, 0},   {mPlaster, oChart, 0},
    {mPlaster, oPainting, 1}, {mGrey, oChains, 0},    {mGrey, oGrate, 1},
    {mGrey, oArch, 0},        {mWood, oRack, 0},      {mBrick, oVent, 0},
    {mMetal, oSign, 0},       {mBlue, oPlaque, 2},    {mSand, oBanner, 3},
    {mDark, oTorch, 0},       {mDark, oGrate, 0},     {mBurnt, oNone, 0},
    {mRust, oNone, 0},        {mMoss, oBars, 0},      {mCave, oCracks, 2},
    {mWoodDark, oNone, 0},    {mPlaster, oNotice, 0}, {mGreyBig, oNone, 0},
    {mBlueBig, oNone, 0},     {mBrick, oPainting, 2}, {mMetal, oPipes, 0},
    {mGrey, oAlcove, 0},      {mSand, oPlaque, 3},    {mPurple, oSconce, 0},
    {mDark, oRelief, 0},      {mCave, oCrystal, 0},   {mWood, oBanner, 4},
    {mMetal, oValve, 0},      {mPlaster, oNone, 1},   {mBrick, oArch, 1},
    {mGreyBig, oShield, 1},   {mGrey, oGlass, 0},     {mGrey, oScratch, 0},
};

// ---- materials ----

// Courses of blocks; odd courses are offset by half a block. Everything repeats every 64
// pixels sideways so neighbouring tiles join.
Canvas Blocks(Col base, int bw, int bh, float vary, int seed, Col mortar)
{
    Canvas cv(64, 64);
    for (int y = 0; y < 64; y++) {
        int row = y / bh, yin = y % bh;
        int off = (row & 1) ? bw / 2 : 0;
        for (int x = 0; x < 64; x++) {
            int xs = (x + off) % 64;
            int col = xs / bw, xin = xs % bw;
            float v = Hash(col + ((row & 1) ? 50 : 0), row, seed) - 0.5f;
            float grain = TileNoise(x * 11 / 64.0f, y / 6.0f, 11, seed + 7) - 0.5f;
            float fine = Hash(x, y, seed + 3) - 0.5f;
            Col c = base * (1 + v * vary + grain * 0.35f + fine * 0.12f);
            // Bevel: light from above left, shadow below right of each block.
            if (yin == 1 || xin == 1)
                c = c * 1.18f;
            if (yin == bh - 2 || xin == bw - 2)
                c = c * 0.78f;
            if (yin == 0 || xin == 0)
                c = mortar * (0.9f + fine * 0.3f);
            cv.at(x, y) = c;
        }
    }
    return cv;
}

// The block a texel of Blocks(.., bw, bh, ..) belongs to, and where in it the texel lies.
struct BlockAt {
    int id, xin, yin;
};
BlockAt BlockOf(int x, int y, int bw, int bh)
{
    int row = y / bh, off = (row & 1) ? bw / 2 : 0, xs = (x + off) % 64;
    return {(xs / bw + ((row & 1) ? 50 : 0)) * 97 + row, xs % bw, y % bh};
}

float Lum(Col c)
{
    return c.r * 0.3f + c.g * 0.59f + c.b * 0.11f;
}

// The palette has no muted colours to speak of, only greys and strong ramps: a calm, faintly
// coloured stone is made of grey grains with some grains of the ramp among them, as granite
// or slate looks close up. Each block gets its own share of coloured grains between `least`
// and `most`, so the blocks differ; the grains keep the brightness of the grey they replace,
// so the bevels and the grain of the stone still read (`depth` below 1 sets them darker;
// a larger `clump` gathers them into patches).
void Grains(Canvas& cv, int bw, int bh, int seed, Col tint, float least, float most,
            float blocksTouched = 1, float depth = 1, float clump = 1.2f)
{
    float tl = Lum(tint), top = std::max({tint.r, tint.g, tint.b});
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            BlockAt b = BlockOf(x, y, bw, bh);
            if (b.xin == 0 || b.yin == 0 || Hash(b.id, 1, seed + 17) >= blocksTouched)
                continue;
            float share = least + (most - least) * Hash(b.id, 2, seed + 17);
            // Uniform odds, gathered a little into veins by the noise.
            float vein = std::max(
                0.0f, 1 + (TileNoise(x / 3.0f, y / 3.0f, 21, seed + 19) - 0.5f) * clump);
            if (Hash(x, y, seed + 23) >= share * vein)
                continue;
            Col& c = cv.at(x, y);
            float k = std::min(Lum(c) * depth / tl, 200 / top);
            c = tint * k;
        }
}

// A mason's mark cut into a couple of blocks: a small sign (an arrow, a cross, a fork) as a
// dark groove with a lit lower edge, faint enough to find only close up.
void MasonMarks(Canvas& cv, int bw, int bh, int seed, int count)
{
    for (int i = 0; i < count; i++) {
        int bx = int(Hash(i, 11, seed) * (64 / bw)), by = int(Hash(i, 12, seed) * (64 / bh));
        float cx = bx * bw + (by & 1 ? 0 : bw / 2.0f) + (Hash(i, 13, seed) - 0.5f) * bw * 0.3f;
        float cy = by * bh + bh / 2.0f;
        cx = std::fmod(cx + 64, 64.0f);
        if (cx < 4 || cx > 60)
            cx = 32;
        int sign = int(Hash(i, 14, seed) * 3);
        auto cut = [&](float x0, float y0, float x1, float y1) {
            Line(cv, x0, y0 + 0.6f, x1, y1 + 0.6f, 0.6f, C(150, 146, 140), 0.35f);
            Line(cv, x0, y0, x1, y1, 0.6f, C(30, 28, 26), 0.55f);
        };
        cut(cx, cy - 3, cx, cy + 3);
        if (sign == 0)
            cut(cx - 2, cy - 1, cx, cy - 3), cut(cx + 2, cy - 1, cx, cy - 3);
        else if (sign == 1)
            cut(cx - 2.5f, cy, cx + 2.5f, cy);
        else
            cut(cx, cy, cx - 2.5f, cy + 3), cut(cx, cy, cx + 2.5f, cy + 3);
    }
}

// Lichen and damp: patches of `tint` creeping up from the mortar under each block, thicker
// in the lower courses.
void Lichen(Canvas& cv, int bw, int bh, int seed, Col tint, float amount)
{
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            BlockAt b = BlockOf(x, y, bw, bh);
            float fromJoint = float(std::min(bh - b.yin, b.yin + 2));
            float n = TileNoise(x / 4.0f, y / 4.0f, 16, seed + 29) + y / 256.0f;
            if (n - fromJoint * 0.06f < 1 - amount)
                continue;
            Col& c = cv.at(x, y);
            c = tint * (Lum(c) / Lum(tint) * 0.65f);
        }
}

// Wear: the corners of some blocks broken off (a dark hollow with a lit lower rim) and a
// hairline crack across a few.
void Wear(Canvas& cv, int bw, int bh, int seed, Col mortar, float chipped)
{
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            BlockAt b = BlockOf(x, y, bw, bh);
            if (b.xin == 0 || b.yin == 0 || Hash(b.id, 3, seed) >= chipped)
                continue;
            int corner = int(Hash(b.id, 4, seed) * 4);  // which corner is broken
            int dx = corner & 1 ? bw - b.xin : b.xin, dy = corner & 2 ? bh - b.yin : b.yin;
            float size = 3 + Hash(b.id, 5, seed) * 3;
            float d = dx + dy + (Hash(x, y, seed + 1) - 0.5f) * 1.5f;
            if (d < size)
                cv.at(x, y) = mortar * 1.1f;
            else if (d < size + 1.2f)
                cv.at(x, y) = cv.at(x, y) * ((corner & 2) ? 0.8f : 1.2f);
        }
    for (int i = 0; i < 3; i++) {
        int bx = int(Hash(i, 6, seed) * 64), by = int(Hash(i, 7, seed) * 64);
        float x = float(bx), y = float(by);
        for (int k = 0; k < 6; k++) {
            float nx = x + 1 + Hash(i, k, seed + 8) * 2, ny = y + (Hash(i, k, seed + 9) - 0.5f) * 3;
            BlockAt b = BlockOf(int(nx) & 63, std::clamp(int(ny), 0, 63), bw, bh);
            if (b.xin == 0 || b.yin == 0)
                break;
            Line(cv, x, y, nx, ny, 0.7f, mortar, 0.8f);
            x = nx, y = ny;
        }
    }
}

Canvas Planks(Col base, int seed)
{
    Canvas cv(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            int plank = x / 16, xin = x % 16;
            float v = Hash(plank, 0, seed) - 0.5f;
            float grain = Noise(x * 1.3f + plank * 17, y / 9.0f, seed) - 0.5f;
            float ring = std::sin((x + grain * 6) * 1.7f + plank) * 0.08f;
            Col c = base * (1 + v * 0.25f + grain * 0.3f + ring);
            if (xin == 0)
                c = base * 0.35f;
            if (xin == 1)
                c = c * 0.8f;
            if (xin == 15)
                c = c * 1.12f;
            if (y < 4 || y >= 60)
                c = base * (y == 3 || y == 60 ? 0.45f : 0.8f + 0.1f * (y & 1));
            cv.at(x, y) = c;
        }
    // Nail heads on the trim.
    for (int p = 0; p < 4; p++)
        cv.at(p * 16 + 8, 1) = C(40, 30, 20), cv.at(p * 16 + 8, 62) = C(40, 30, 20);
    return cv;
}

Canvas Plates(Col base, int seed, bool rusty)
{
    Canvas cv(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            int xin = x % 32, yin = y % 32;
            float v = Hash(x / 32, y / 32, seed) - 0.5f;
            float brush = Noise(x / 12.0f, y * 0.9f, seed) - 0.5f;
            Col c = base * (1 + v * 0.12f + brush * 0.12f + (16 - yin) * 0.006f);
            if (rusty) {
                float r = Fbm(x / 9.0f, y / 9.0f, seed + 5);
                if (r > 0.55f)
                    c = Mix(c, C(120, 60, 25), std::min(1.0f, (r - 0.55f) * 4));
            }
            if (xin == 0 || yin == 0)
                c = base * 0.4f;
            if (xin == 1 || yin == 1)
                c = c * 1.25f;
            if (xin == 31 || yin == 31)
                c = c * 0.7f;
            cv.at(x, y) = c;
        }
    for (int py = 0; py < 2; py++)
        for (int px = 0; px < 2; px++)
            for (int r = 0; r < 4; r++) {
                int rx = px * 32 + (r & 1 ? 27 : 4), ry = py * 32 + (r & 2 ? 27 : 4);
                cv.at(rx, ry) = base * 1.5f;
                cv.at(rx + 1, ry + 1) = base * 0.5f;
                cv.at(rx + 1, ry) = base * 0.9f;
            }
    return cv;
}

Canvas Rock(Col base, int seed)
{
    Canvas cv(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float n = TileNoise(x * 7 / 64.0f, y / 10.0f, 7, seed);
            float n2 = TileNoise(x * 16 / 64.0f, y / 4.0f, 16, seed + 9);
            float edge = std::fabs(n - 0.5f);
            // Broad, quiet lumps with thin seams: strong blotches read as camouflage.
            Col c = base * (0.82f + n * 0.32f + (n2 - 0.5f) * 0.16f);
            if (edge < 0.018f)
                c = base * 0.5f;
            cv.at(x, y) = c;
        }
    return cv;
}

Canvas Plaster(int variant, int seed)
{
    Canvas cv(64, 64);
    Col wall = variant ? C(170, 160, 130) : C(180, 170, 140);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float n = TileNoise(x / 8.0f, y / 8.0f, 8, seed) - 0.5f;
            Col c = wall * (1 + n * 0.15f + (Hash(x, y, seed) - 0.5f) * 0.06f);
            if (y >= 40) {  // wooden wainscot with a rail
                int xin = x % 16;
                c = C(110, 70, 40) * (1 + (Noise(x * 1.5f, y / 6.0f, seed + 1) - 0.5f) * 0.3f);
                if (xin == 0)
                    c = C(60, 36, 20);
                if (xin == 1)
                    c = c * 1.15f;
            }
            if (y == 40 || y == 41)
                c = C(140, 95, 55);
            if (y == 42)
                c = C(55, 34, 18);
            if (y == 0)
                c = wall * 0.75f;
            cv.at(x, y) = c;
        }
    return cv;
}

Canvas LiftPanel(int seed)
{
    Canvas cv(64, 64);
    Col base = C(150, 150, 160);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float brush = Hash(x / 3, y, seed) * 0.08f + Noise(x / 20.0f, y * 0.7f, seed) * 0.1f;
            Col c = base * (0.88f + brush);
            int band = y % 16;
            if (band == 0)
                c = base * 0.45f;
            if (band == 1)
                c = base * 1.2f;
            if (x == 0 || x == 63)
                c = base * 0.5f;
            cv.at(x, y) = c;
        }
    return cv;
}

const Col kWarmGrain = C(93, 64, 32), kLichen = C(89, 85, 0), kSlateGrain = C(0, 120, 120),
          kVioletGrain = C(110, 0, 130);

Canvas Material(Mat m, int seed)
{
    switch (m) {
    // The grey stones carry a warm cast in some blocks and olive lichen low in the courses,
    // which ties them to the wood and to both ceilings (dark green and olive).
    case mGrey: {
        Canvas cv = Blocks(C(122, 122, 126), 32, 16, 0.26f, seed, C(58, 56, 52));
        Grains(cv, 32, 16, seed, kWarmGrain, 0.05f, 0.25f, 0.4f, 0.6f, 4);
        Lichen(cv, 32, 16, seed, kLichen, 0.22f);
        Wear(cv, 32, 16, seed, C(50, 48, 46), 0.3f);
        MasonMarks(cv, 32, 16, seed, 1);
        return cv;
    }
    case mGreyBig: {
        Canvas cv = Blocks(C(115, 115, 120), 32, 32, 0.22f, seed, C(54, 52, 50));
        Grains(cv, 32, 32, seed, kWarmGrain, 0.05f, 0.25f, 0.45f, 0.6f, 4);
        Lichen(cv, 32, 32, seed, kLichen, 0.2f);
        Wear(cv, 32, 32, seed, C(48, 46, 44), 0.35f);
        return cv;
    }
    // Blue stone is a grey slate with sea-green grains, purple stone a grey one with violet
    // grains: calm enough for a large wall, still told apart from each other and from grey.
    case mBlue: {
        Canvas cv = Blocks(C(100, 104, 108), 32, 16, 0.2f, seed, C(40, 44, 46));
        Grains(cv, 32, 16, seed, kSlateGrain, 0.25f, 0.45f, 1, 0.8f);
        Wear(cv, 32, 16, seed, C(36, 40, 42), 0.2f);
        return cv;
    }
    case mBlueBig: {
        Canvas cv = Blocks(C(96, 100, 104), 64, 21, 0.2f, seed, C(38, 42, 44));
        Grains(cv, 64, 21, seed, kSlateGrain, 0.25f, 0.45f, 1, 0.8f);
        Wear(cv, 64, 21, seed, C(34, 38, 40), 0.25f);
        return cv;
    }
    case mBrick: return Blocks(C(150, 60, 40), 16, 8, 0.25f, seed, C(95, 85, 75));
    case mBurnt: return Blocks(C(80, 40, 30), 16, 8, 0.35f, seed, C(40, 35, 30));
    case mSand: return Blocks(C(170, 140, 95), 32, 16, 0.15f, seed, C(110, 90, 60));
    // Dark stone, the stone of both levels' great halls: small dressed blocks, some with a
    // brown cast, lichen in the joints, a broken corner here and there.
    case mDark: {
        Canvas cv = Blocks(C(76, 72, 68), 16, 16, 0.3f, seed, C(34, 32, 28));
        Grains(cv, 16, 16, seed, kWarmGrain, 0.2f, 0.5f, 0.45f, 1, 4);
        Lichen(cv, 16, 16, seed, kLichen, 0.2f);
        Wear(cv, 16, 16, seed, C(28, 26, 24), 0.25f);
        MasonMarks(cv, 16, 16, seed, 2);
        return cv;
    }
    case mPurple: {
        Canvas cv = Blocks(C(92, 88, 94), 32, 16, 0.18f, seed, C(40, 38, 42));
        Grains(cv, 32, 16, seed, kVioletGrain, 0.2f, 0.36f, 1, 0.55f);
        Wear(cv, 32, 16, seed, C(36, 34, 38), 0.2f);
        return cv;
    }
    case mMoss: {
        Canvas cv = Blocks(C(110, 115, 105), 32, 16, 0.2f, seed, C(50, 55, 45));
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                float n = TileNoise(x * 9 / 64.0f, y / 7.0f, 9, seed + 11) + (y - 32) / 160.0f;
                if (n > 0.56f)
                    cv.at(x, y) = Mix(cv.at(x, y), C(50, 95, 35), std::min(1.0f, (n - 0.56f) * 5));
            }
        return cv;
    }
    case mWood: return Planks(C(130, 85, 45), seed);
    case mWoodDark: return Planks(C(85, 55, 32), seed);
    case mMetal: return Plates(C(120, 128, 135), seed, false);
    case mRust: return Plates(C(110, 105, 100), seed, true);
    case mCave: return Rock(C(115, 95, 75), seed);
    case mPlaster: return Plaster(0, seed);
    case mLift: return LiftPanel(seed);
    }
    return Canvas(64, 64);
}

// ---- ornaments ----

const Col kBannerA[5] = {C(150, 20, 20), C(22, 28, 150), C(30, 110, 45), C(120, 30, 110),
                         C(160, 110, 20)};
const Col kBannerB[5] = {C(230, 190, 60), C(220, 220, 230), C(230, 200, 80), C(230, 190, 60),
                         C(60, 30, 15)};

void Banner(Canvas& cv, int tint)
{
    Col cloth = kBannerA[tint], trim = kBannerB[tint];
    Rect(cv, 14, 4, 36, 2, C(90, 60, 30));
    cv.at(13, 4) = C(170, 140, 60), cv.at(50, 4) = C(170, 140, 60);
    for (int y = 6; y < 58; y++)
        for (int x = 18; x < 46; x++) {
            if (y > 48 && std::fabs(x - 31.5f) > 14 - (y - 48) * 1.45f)
                continue;  // pointed end
            float fold = std::sin(x * 0.6f) * 0.12f;
            Col c = cloth * (1 + fold);
            if (x <= 19 || x >= 44 || (y > 48 && std::fabs(x - 31.5f) > 12.5f - (y - 48) * 1.45f))
                c = trim * (1 + fold);
            cv.at(x, y) = c;
        }
    TowerEmblem(cv, 32, 28, 9, trim, cloth * 0.5f);
}

void Plaque(Canvas& cv, int tint)
{
    Col rim = tint == 1 ? C(100, 60, 30) : C(170, 130, 60);
    Col face = tint == 2 ? C(60, 70, 110) : tint == 3 ? C(120, 40, 30) : C(130, 100, 50);
    Disc(cv, 32.5f, 31.5f, 18, C(20, 15, 10), 0.7f);
    Disc(cv, 31.5f, 30.5f, 17, rim);
    Disc(cv, 31.5f, 30.5f, 14, face);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float d = std::hypot(x - 31.5f, y - 30.5f);
            if (d < 17 && d > 14.5f)
                cv.at(x, y) = rim * (1.1f - (x + y - 62) * 0.012f);
        }
    TowerEmblem(cv, 32, 31, 8, C(230, 200, 100), face * 0.5f);
}

void Torch(Canvas& cv)
{
    Rect(cv, 29, 30, 6, 3, C(60, 55, 50));
    Rect(cv, 30, 22, 4, 16, C(95, 60, 30));
    Rect(cv, 28, 20, 8, 3, C(70, 70, 75));
    // A warm glow on the wall around the flame.
    for (int y = 0; y < 40; y++)
        for (int x = 8; x < 56; x++) {
            float d = std::hypot(x - 32.0f, (y - 14) * 1.2f);
            if (d < 24)
                cv.at(x, y) = Mix(cv.at(x, y), cv.at(x, y) * 1.5f + C(40, 20, 0),
                                  (24 - d) / 24 * 0.6f);
        }
    // Soot the flame has left on the stone above it, thinning upwards.
    for (int y = 0; y < 8; y++)
        for (int x = 24; x < 41; x++) {
            float spread = 3 + (8 - y) * 0.15f + y * 0.5f, d = std::fabs(x - 32.0f) / spread;
            if (d < 1)
                cv.at(x, y) = cv.at(x, y) * (0.45f + 0.55f * d + y * 0.02f);
        }
    Ellipse(cv, 32, 14, 5, 8, C(230, 90, 20));
    Ellipse(cv, 32, 15, 3, 5.5f, C(250, 190, 50));
    Ellipse(cv, 32, 16, 1.5f, 3, C(255, 250, 200));
}

void Bars(Canvas& cv)
{
    Rect(cv, 12, 10, 40, 40, C(70, 70, 70));
    Rect(cv, 14, 12, 36, 36, C(12, 10, 14));
    for (int y = 12; y < 48; y++)
        for (int x = 14; x < 50; x++)
            cv.at(x, y) = C(14, 12, 16) * (1 + (48 - y) * 0.02f);
    for (int b = 0; b < 5; b++) {
        int x = 17 + b * 7;
        Rect(cv, x, 12, 3, 36, C(90, 90, 95));
        Rect(cv, x, 12, 1, 36, C(150, 150, 155));
        Rect(cv, x + 2, 12, 1, 36, C(45, 45, 50));
    }
    Rect(cv, 14, 20, 36, 2, C(80, 80, 85));
    Rect(cv, 14, 38, 36, 2, C(80, 80, 85));
}

void Arch(Canvas& cv, int tint)
{
    // A window through the outer wall: sky, distant hills.
    for (int y = 6; y < 56; y++)
        for (int x = 16; x < 48; x++) {
            float dx = x - 31.5f, dy = y - 22.0f;
            if (y < 22 && dx * dx + dy * dy > 16 * 16)
                continue;
            Col sky = tint ? Mix(C(230, 140, 80), C(90, 80, 150), (56 - y) / 50.0f)
                           : Mix(C(180, 210, 240), C(70, 110, 200), (56 - y) / 50.0f);
            float hill = 42 + std::sin(x * 0.35f) * 3 + std::sin(x * 0.9f + 1) * 1.5f;
            if (y > hill)
                sky = C(60, 85, 60) * (1 - (y - hill) * 0.03f);
            cv.at(x, y) = sky;
        }
    for (int y = 4; y < 58; y++)
        for (int x = 14; x < 50; x++) {
            float dx = x - 31.5f, dy = y - 22.0f;
            bool edge = (y >= 22 && (x < 16 || x >= 48)) ||
                        (y < 22 && std::fabs(std::hypot(dx, dy) - 17) < 1.5f) || y >= 56;
            if (edge && (y >= 22 || std::hypot(dx, dy) < 19))
                cv.at(x, y) = C(150, 140, 120) * (y >= 56 ? 0.8f : 1.0f);
        }
    Rect(cv, 31, 6, 2, 50, C(60, 60, 60));
}

void Painting(Canvas& cv, int seed)
{
    Rect(cv, 10, 10, 44, 34, C(150, 110, 40));
    Frame(cv, 10, 10, 44, 34, C(220, 180, 90), C(90, 60, 20));
    for (int y = 14; y < 40; y++)
        for (int x = 14; x < 50; x++) {
            Col sky = Mix(C(120, 160, 200), C(230, 200, 150), (y - 14) / 26.0f);
            float m = 30 + std::sin(x * 0.25f + seed) * 5 + std::sin(x * 0.7f + seed * 2) * 2;
            if (y > m)
                sky = Mix(C(70, 90, 60), C(40, 60, 35), (y - m) / 10.0f);
            float lake = 36 + seed % 2;
            if (y > lake && x > 20 + seed * 3 && x < 44)
                sky = C(70, 110, 150) * (1 + (Hash(x, y, seed) - 0.5f) * 0.2f);
            cv.at(x, y) = sky;
        }
    Disc(cv, 42 - seed * 8, 19, 3, C(250, 240, 180));
}

void Vent(Canvas& cv)
{
    Rect(cv, 14, 20, 36, 24, C(50, 52, 55));
    Frame(cv, 14, 20, 36, 24, C(170, 175, 180), C(40, 40, 45));
    for (int y = 23; y < 42; y += 3) {
        Rect(cv, 16, y, 32, 1, C(150, 155, 160));
        Rect(cv, 16, y + 1, 32, 1, C(20, 20, 22));
    }
}

void Cracks(Canvas& cv, int seed)
{
    float x = 20 + seed * 9, y = 2;
    for (int i = 0; i < 20 && y < 62; i++) {
        float nx = x + (Hash(i, 1, seed) - 0.5f) * 10, ny = y + 3 + Hash(i, 2, seed) * 3;
        Line(cv, x, y, nx, ny, 1.0f, C(25, 22, 20));
        if (Hash(i, 3, seed) > 0.75f)
            Line(cv, nx, ny, nx + 6, ny + 4, 1.0f, C(30, 28, 25));
        x = nx, y = ny;
    }
}

void Chart(Canvas& cv)
{
    Rect(cv, 12, 6, 40, 30, C(215, 195, 150));
    Frame(cv, 12, 6, 40, 30, C(235, 220, 180), C(140, 115, 80));
    for (int i = 0; i < 7; i++)
        Line(cv, 15 + i * 5, 10 + (i % 3) * 6, 20 + i * 4, 16 + (i % 2) * 9, 1, C(120, 80, 50));
    Line(cv, 16, 30, 48, 12, 1, C(150, 40, 30), 0.8f);
    Disc(cv, 40, 17, 2, C(160, 30, 30));
}

void Sign(Canvas& cv, const std::string& text)
{
    int w = TextWidth(text) + 8;
    int x = 32 - w / 2;
    Rect(cv, x, 24, w, 15, C(200, 170, 40));
    Frame(cv, x, 24, w, 15, C(240, 220, 110), C(110, 90, 20));
    DrawText(cv, x + 4, 27, text, C(30, 25, 20));
}

void Hazard(Canvas& cv)
{
    for (int y = 48; y < 60; y++)
        for (int x = 0; x < 64; x++)
            cv.at(x, y) = (x + y) % 16 < 8 ? C(30, 30, 30)
                                           : C(225, 205, 20);  // repeats across tiles
    Rect(cv, 0, 47, 64, 1, C(60, 60, 60));
    Rect(cv, 0, 60, 64, 1, C(60, 60, 60));
}

void Pipes(Canvas& cv)
{
    for (int p = 0; p < 2; p++) {
        int x = 16 + p * 24;
        for (int i = 0; i < 7; i++) {
            Col c = C(120, 90, 50) * (0.55f + 0.6f * std::sin(3.14159f * (i + 0.5f) / 7));
            Rect(cv, x + i, 0, 1, 64, c);
        }
        for (int j = 10; j < 64; j += 24)
            Rect(cv, x - 1, j, 9, 3, C(90, 90, 95)), Rect(cv, x - 1, j, 9, 1, C(160, 160, 165));
    }
    Disc(cv, 19.5f, 36, 4, C(170, 30, 30));
    Disc(cv, 19.5f, 36, 1.5f, C(80, 10, 10));
}

void Lamp(Canvas& cv, int tint)
{
    Col glow = tint ? C(150, 230, 255) : C(255, 210, 120);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float d = std::hypot(x - 32.0f, (y - 26) * 1.1f);
            if (d < 26)
                cv.at(x, y) = Mix(cv.at(x, y), cv.at(x, y) * 1.4f, (26 - d) / 26 * 0.7f);
        }
    Rect(cv, 30, 34, 4, 6, C(50, 50, 55));
    Ellipse(cv, 32, 26, 6, 8, C(60, 60, 60));
    Ellipse(cv, 32, 26, 4.5f, 6.5f, glow);
    Ellipse(cv, 32, 25, 2, 3, C(255, 255, 240));
    for (int i = -1; i <= 1; i++)
        Rect(cv, 32 + i * 3, 19, 1, 14, C(40, 40, 40));
}

void Alcove(Canvas& cv)
{
    for (int y = 14; y < 50; y++)
        for (int x = 20; x < 44; x++) {
            float dx = x - 31.5f, dy = y - 24.0f;
            if (y < 24 && dx * dx + dy * dy > 12 * 12)
                continue;
            cv.at(x, y) = C(25, 22, 20) * (1 + (y - 14) * 0.02f);
        }
    Rect(cv, 18, 50, 28, 3, C(140, 135, 130));
    Rect(cv, 30, 38, 4, 12, C(230, 225, 200));
    Ellipse(cv, 32, 35, 2, 3.5f, C(255, 200, 80));
    for (int y = 14; y < 50; y++)
        for (int x = 20; x < 44; x++) {
            float d = std::hypot(x - 32.0f, y - 36.0f);
            if (d < 12 && cv.at(x, y).r < 60)
                cv.at(x, y) = Mix(cv.at(x, y), C(120, 80, 40), (12 - d) / 12 * 0.6f);
        }
}

void Crystal(Canvas& cv)
{
    for (int i = 0; i < 5; i++) {
        float x = 10 + i * 11 + Hash(i, 0, 5) * 5, y = 20 + Hash(i, 1, 5) * 30;
        Poly(cv, {x, y - 8, x + 3, y, x, y + 4, x - 3, y}, C(90, 200, 220));
        Poly(cv, {x, y - 8, x + 3, y, x, y}, C(190, 250, 255));
    }
}

void Glass(Canvas& cv)
{
    const Col panes[4] = {C(170, 30, 40), C(40, 80, 170), C(200, 160, 30), C(40, 130, 60)};
    for (int y = 6; y < 58; y++)
        for (int x = 14; x < 50; x++) {
            float dx = x - 31.5f, dy = y - 20.0f;
            if (y < 20 && dx * dx + dy * dy > 18 * 18)
                continue;
            int cell = (x / 6 + y / 8) % 4;
            Col c = panes[cell] * (0.8f + Hash(x / 6, y / 8, 3) * 0.4f);
            if (x % 6 == 0 || y % 8 == 0)
                c = C(30, 30, 30);
            cv.at(x, y) = c;
        }
    Frame(cv, 13, 5, 38, 54, C(160, 160, 160), C(50, 50, 50));
    TowerEmblem(cv, 32, 30, 7, C(240, 230, 200), C(30, 30, 30));
}

void Rack(Canvas& cv, int tint)
{
    Rect(cv, 8, 12, 48, 3, C(100, 65, 30));
    Rect(cv, 8, 48, 48, 3, C(100, 65, 30));
    for (int s = 0; s < 4; s++) {
        int x = 14 + s * 12;
        Rect(cv, x, 10, 2, 46, C(120, 80, 40));
        Poly(cv, {float(x - 2), 10, float(x + 1), 1, float(x + 4), 10},
             tint ? C(200, 200, 210) : C(170, 170, 180));
    }
}

void Notice(Canvas& cv)
{
    Rect(cv, 14, 8, 36, 26, C(230, 225, 205));
    Frame(cv, 14, 8, 36, 26, C(250, 250, 240), C(150, 140, 120));
    DrawText(cv, 18, 10, "ORDER", C(140, 30, 30));
    for (int l = 0; l < 3; l++)
        Rect(cv, 18, 21 + l * 4, 28 - l * 5, 1, C(90, 90, 90));
    Disc(cv, 32, 9, 1.5f, C(180, 40, 40));
}

void Switch(Canvas& cv, bool pressed)
{
    Rect(cv, 18, 12, 28, 40, C(50, 50, 58));
    Frame(cv, 18, 12, 28, 40, C(200, 200, 210), C(30, 30, 35));
    Rect(cv, 22, 16, 20, 32, C(80, 80, 90));
    Frame(cv, 22, 16, 20, 32, C(40, 40, 45), C(140, 140, 150));
    Rect(cv, 30, 20, 4, 24, C(20, 20, 22));  // slot
    int knobY = pressed ? 40 : 22;
    Rect(cv, 26, knobY - 4, 12, 8, C(200, 180, 60));
    Frame(cv, 26, knobY - 4, 12, 8, C(250, 240, 150), C(110, 90, 20));
    Disc(cv, 32, 8, 3, pressed ? C(60, 20, 20) : C(60, 240, 80));
    Disc(cv, 32, 56, 3, pressed ? C(255, 50, 40) : C(70, 20, 20));
    // Arrows beside the slot: up while waiting, down once pressed.
    for (int i = 0; i < 4; i++) {
        int y = pressed ? 28 + i : 31 - i;
        Rect(cv, 24 - i, y, 2 * i + 1, 1, C(230, 230, 230));
        Rect(cv, 40 - i, y, 2 * i + 1, 1, C(230, 230, 230));
    }
}

void LiftLights(Canvas& cv)
{
    Rect(cv, 8, 20, 48, 10, C(30, 30, 35));
    for (int i = 0; i < 5; i++)
        Disc(cv, 13 + i * 9.5f, 25, 3, i == 2 ? C(250, 200, 60) : C(90, 70, 30));
}

// A heater shield hung on two pegs, its field parted by a pale band, an iron boss in the
// middle; two spears crossed behind it. Each part is lit from the upper left.
void Shield(Canvas& cv, int tint)
{
    const Col field = tint ? C(34, 96, 40) : C(150, 26, 26),
              band = tint ? C(220, 200, 80) : C(215, 215, 200);
    for (int k = 0; k < 2; k++) {
        float dir = k ? 1 : -1;
        Line(cv, 32 - dir * 22, 6, 32 + dir * 22, 58, 2.2f, C(20, 14, 10), 0.6f);
        Line(cv, 32 - dir * 23, 5, 32 + dir * 21, 57, 1.6f, C(110, 70, 36));
        Poly(cv, {32 - dir * 23.5f, 2, 32 - dir * 20.5f, 4, 32 - dir * 23, 9}, C(150, 150, 158));
    }
    auto outline = [](float grow, float dx, float dy) {
        std::vector<float> p;
        for (int i = 0; i <= 20; i++) {  // a flat top, straight sides, curving to a point
            float t = i / 20.0f, y = 12 + t * 40,
                  half = t < 0.4f ? 15 : 15 * std::sqrt(std::max(0.0f, 1 - (t - 0.4f) / 0.6f));
            p.push_back(32 + half + grow + dx), p.push_back(y + dy);
        }
        for (int i = 20; i >= 0; i--) {
            float t = i / 20.0f, y = 12 + t * 40,
                  half = t < 0.4f ? 15 : 15 * std::sqrt(std::max(0.0f, 1 - (t - 0.4f) / 0.6f));
            p.push_back(32 - half - grow + dx), p.push_back(y + dy);
        }
        p.push_back(32 - 15 - grow + dx), p.push_back(12 - grow + dy),
            p.push_back(32 + 15 + grow + dx), p.push_back(12 - grow + dy);
        return p;
    };
    Poly(cv, outline(1.0f, 1.5f, 1.5f), C(16, 12, 10), 0.7f);  // its shadow on the wall
    Poly(cv, outline(1.0f, 0, 0), C(120, 120, 128));
    Poly(cv, outline(-1.0f, 0, 0), field);
    // Light across the face: brighter upper left, darker towards the lower right edge.
    for (int y = 11; y < 54; y++)
        for (int x = 16; x < 49; x++) {
            Col& c = cv.at(x, y);
            if (std::fabs(c.r - field.r) + std::fabs(c.g - field.g) + std::fabs(c.b - field.b) > 1)
                continue;
            float k = 1.15f - (x - 16) * 0.006f - (y - 11) * 0.006f -
                      std::pow(std::fabs(x - 32) / 16.0f, 3) * 0.2f;
            c = field * k;
        }
    Line(cv, 19, 16, 45, 44, 4.5f, band);
    Line(cv, 20, 15, 46, 43, 1.0f, band * 1.12f);
    Disc(cv, 33, 30, 5, C(40, 40, 44));
    Disc(cv, 32, 29, 4.2f, C(110, 112, 120));
    Disc(cv, 31, 28, 1.6f, C(200, 202, 210));
    Line(cv, 17.5f, 12.5f, 46.5f, 12.5f, 0.8f, C(190, 190, 198));
}

// An iron grate low in the wall: a dark drain behind crossed bars riveted where they meet.
void Grate(Canvas& cv, int tint)
{
    const int x0 = 10, y0 = 30, w = 44, h = 26;
    Rect(cv, x0 - 2, y0 - 2, w + 4, h + 4, C(60, 58, 56));
    Frame(cv, x0 - 2, y0 - 2, w + 4, h + 4, C(120, 118, 114), C(30, 28, 26));
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            cv.at(x, y) = C(14, 14, 16) * (1 + (y - y0) * 0.03f);
    if (tint)  // moss creeping out from the damp
        for (int x = x0; x < x0 + w; x++)
            for (int y = y0 + h - 4; y < y0 + h; y++)
                if (Hash(x, y, 17) > 0.45f)
                    cv.at(x, y) = C(40, 90, 30) * (0.7f + Hash(x, y, 18) * 0.4f);
    for (int i = 0; i < 6; i++) {
        int x = x0 + 3 + i * 7;
        Rect(cv, x, y0, 3, h, C(78, 76, 80));
        Rect(cv, x, y0, 1, h, C(140, 138, 144));
        Rect(cv, x + 2, y0, 1, h, C(40, 38, 42));
    }
    for (int j = 0; j < 3; j++) {
        int y = y0 + 3 + j * 8;
        Rect(cv, x0, y, w, 3, C(78, 76, 80));
        Rect(cv, x0, y, w, 1, C(140, 138, 144));
        Rect(cv, x0, y + 2, w, 1, C(40, 38, 42));
        for (int i = 0; i < 6; i++)
            Disc(cv, x0 + 4.5f + i * 7, y + 1.5f, 1.3f, C(170, 168, 172));
    }
}

// An iron ring of radii rx, ry and thickness `thick`, shaded as a round bar lit from the upper
// left, with its shadow thrown on the wall below right. With `open` > 0 a gap of that many
// radians is left at the bottom (the mouth of a shackle).
void IronRing(Canvas& cv, float cx, float cy, float rx, float ry, float thick, float open = 0)
{
    const Col iron = C(50, 48, 52);
    for (int pass = 0; pass < 2; pass++) {
        float ox = pass ? 0 : 1.6f, oy = pass ? 0 : 1.8f;
        for (int y = int(cy - ry - 2); y <= int(cy + ry + 2); y++)
            for (int x = int(cx - rx - 2); x <= int(cx + rx + 2); x++) {
                if (!cv.in(x, y))
                    continue;
                float dx = x + 0.5f - cx - ox, dy = y + 0.5f - cy - oy;
                float ang = std::atan2(dx, dy);  // 0 straight down
                if (open > 0 && std::fabs(ang) < open / 2)
                    continue;
                // Distance from the ring's centre line, in texels.
                float d = std::hypot(dx / rx, dy / ry), mid = 1 - thick / 2 / std::min(rx, ry);
                float across = (d - mid) * std::min(rx, ry) / (thick / 2);  // -1 inside .. 1 out
                if (std::fabs(across) > 1)
                    continue;
                if (!pass) {
                    cv.at(x, y) = cv.at(x, y) * 0.55f;
                    continue;
                }
                // The bar's normal: outwards on the outer half, inwards on the inner half.
                float nx = dx / std::max(0.01f, std::hypot(dx, dy)) * across,
                      ny = dy / std::max(0.01f, std::hypot(dx, dy)) * across;
                float lit = 0.55f - 0.7f * (nx * 0.6f + ny * 0.8f) +
                            0.35f * std::sqrt(std::max(0.0f, 1 - across * across));
                Col c = iron * (0.55f + lit);
                if (lit > 0.9f)
                    c = Mix(c, C(205, 203, 208), std::min(1.0f, (lit - 0.9f) * 2.5f));
                cv.at(x, y) = c;
            }
    }
}

// A link seen edge-on: a short round bar, lit on its left.
void IronBar(Canvas& cv, float cx, float y0, float y1, float half)
{
    const Col iron = C(50, 48, 52);
    for (int y = int(y0); y <= int(y1 + 2); y++)
        for (int x = int(cx - half - 1); x <= int(cx + half + 3); x++)
            if (cv.in(x, y) && std::fabs(x + 0.5f - cx - 1.6f) <= half && y >= y0 + 1.8f &&
                y <= y1 + 1.8f)
                cv.at(x, y) = cv.at(x, y) * 0.55f;
    for (int y = int(y0); y <= int(y1); y++)
        for (int x = int(cx - half - 1); x <= int(cx + half + 1); x++) {
            float u = (x + 0.5f - cx) / half;
            if (!cv.in(x, y) || std::fabs(u) > 1)
                continue;
            float lit = 0.9f - 0.7f * u + 0.2f * std::sqrt(1 - u * u);
            Col c = iron * (0.45f + lit * 0.7f);
            if (lit > 1.15f)
                c = Mix(c, C(205, 203, 208), 0.6f);
            cv.at(x, y) = c;
        }
}

// Two heavy chains hanging from iron staples, ending in open shackles: links alternate
// face-on and edge-on, thick enough to read as chains from across a room, each throwing its
// shadow on the stone.
void Chains(Canvas& cv)
{
    for (int k = 0; k < 2; k++) {
        float x = 19.5f + k * 25;
        // The staple: a plate with two bolts, the ring through it.
        Rect(cv, int(x) - 4 + 1, 3 + 1, 9, 6, C(16, 14, 14), 0.5f);
        Rect(cv, int(x) - 4, 3, 9, 6, C(58, 56, 60));
        Rect(cv, int(x) - 4, 3, 9, 1, C(130, 128, 134));
        Rect(cv, int(x) - 4, 8, 9, 1, C(30, 28, 30));
        for (int b : {-2, 3})
            Disc(cv, x + b - 0.5f, 5.5f, 1.0f, C(150, 148, 154));
        IronRing(cv, x, 10.5f, 3.2f, 3.2f, 1.9f);
        int links = k ? 5 : 7;
        float y = 13.0f;
        for (int i = 0; i < links; i++) {
            if (i % 2 == 0)
                IronBar(cv, x, y, y + 6.5f, 1.3f), y += 5.0f;
            else
                IronRing(cv, x, y + 3.3f, 2.9f, 4.2f, 1.9f), y += 5.6f;
        }
        // The shackle: a broad open cuff on a short bar, its hinge bolt showing.
        IronBar(cv, x, y, y + 3.0f, 1.3f);
        IronRing(cv, x, y + 7.8f, 5.2f, 4.6f, 2.3f, 0.9f);
        Disc(cv, x - 4.6f, y + 7.5f, 1.3f, C(150, 148, 154));
    }
}

// A pipe across the wall with a wheel valve and a pressure gauge, on steel plates.
void Valve(Canvas& cv)
{
    for (int i = 0; i < 8; i++) {
        Col c = C(150, 100, 40) * (0.55f + 0.6f * std::sin(3.14159f * (i + 0.5f) / 8));
        Rect(cv, 0, 36 + i, 64, 1, c);
        Rect(cv, 28 + i, 14, 1, 22,
             C(150, 100, 40) * (0.55f + 0.6f * std::sin(3.14159f * (i + 0.5f) / 8)));
    }
    for (int x : {6, 50})
        Rect(cv, x, 34, 4, 12, C(90, 90, 95)), Rect(cv, x, 34, 1, 12, C(160, 160, 165));
    // The wheel: a red rim on four spokes round a hub.
    Disc(cv, 33, 41, 10, C(20, 10, 10), 0.5f);
    for (int k = 0; k < 4; k++) {
        float a = k * 3.14159f / 4;
        Line(cv, 32 - std::cos(a) * 8, 40 - std::sin(a) * 8, 32 + std::cos(a) * 8,
             40 + std::sin(a) * 8, 1.4f, C(130, 20, 20));
    }
    for (int y = 28; y < 53; y++)
        for (int x = 20; x < 45; x++) {
            float d = std::hypot(x + 0.5f - 32, y + 0.5f - 40);
            if (d > 7.0f && d < 9.6f)
                cv.at(x, y) = C(180, 30, 24) * (1.15f - (x + y - 60) * 0.012f);
        }
    Disc(cv, 32, 40, 2.5f, C(90, 90, 96));
    Disc(cv, 31.5f, 39.5f, 1, C(200, 200, 205));
    // The gauge above, its needle in the green.
    Disc(cv, 33, 13, 7, C(20, 18, 16), 0.6f);
    Disc(cv, 32, 12, 6.5f, C(150, 110, 40));
    Disc(cv, 32, 12, 5, C(225, 225, 215));
    for (int k = 0; k < 5; k++) {
        float a = 3.4f + k * 0.65f;
        cv.at(int(32 + std::cos(a) * 4), int(12 + std::sin(a) * 4)) = k == 4 ? C(180, 30, 24)
                                                                             : C(40, 40, 40);
    }
    Line(cv, 32, 12, 34.5f, 9, 0.8f, C(30, 30, 30));
    Rect(cv, 29, 19, 6, 2, C(60, 60, 65));
}

// A wall sconce: an iron bracket holding two candles, their light warming the stone above.
void Sconce(Canvas& cv)
{
    for (int y = 0; y < 44; y++)
        for (int x = 4; x < 60; x++) {
            float d = std::hypot(x - 32.0f, (y - 20) * 1.3f);
            if (d < 26)
                cv.at(x, y) = Mix(cv.at(x, y), cv.at(x, y) * 1.45f + C(30, 16, 0),
                                  (26 - d) / 26 * 0.55f);
        }
    Rect(cv, 28, 34, 8, 14, C(50, 48, 46));
    Rect(cv, 28, 34, 2, 14, C(110, 106, 100));
    Line(cv, 32, 40, 20, 32, 2.0f, C(50, 48, 46));
    Line(cv, 32, 40, 44, 32, 2.0f, C(50, 48, 46));
    Line(cv, 32, 39, 20, 31, 0.8f, C(110, 106, 100));
    for (float x : {20.0f, 44.0f}) {
        Ellipse(cv, x, 31.5f, 5, 1.6f, C(60, 58, 54));
        Rect(cv, int(x) - 2, 21, 4, 10, C(225, 215, 180));
        Rect(cv, int(x) - 2, 21, 1, 10, C(250, 245, 225));
        Rect(cv, int(x) + 1, 21, 1, 10, C(170, 160, 120));
        Ellipse(cv, x, 16, 2.2f, 4.0f, C(235, 110, 20));
        Ellipse(cv, x, 17, 1.3f, 2.6f, C(252, 200, 60));
        Ellipse(cv, x, 18, 0.6f, 1.2f, C(255, 250, 210));
    }
}

// The keep carved into a sunk panel of the stone itself: the panel's upper and left inner
// edges in shadow, its lower and right ones lit; the raised keep lit on its upper left with
// its shadow cast down and right into the panel.
void Relief(Canvas& cv)
{
    const int x0 = 16, y0 = 12, w = 32, h = 38;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            float n = Noise(x / 5.0f, y / 5.0f, 61) - 0.5f;
            Col c = C(70, 66, 62) * (0.92f + n * 0.16f);
            if (x < x0 + 2 || y < y0 + 2)
                c = C(34, 32, 30);
            else if (x >= x0 + w - 1 || y >= y0 + h - 1)
                c = C(112, 106, 100);
            cv.at(x, y) = c;
        }
    Frame(cv, x0 - 1, y0 - 1, w + 2, h + 2, C(108, 102, 96), C(40, 38, 34));
    TowerEmblem(cv, 32, 30, 10, C(104, 98, 92), C(30, 28, 26));
    // The keep's lit edges, a line along its top and left, so it stands out of the panel.
    Canvas src = cv;
    for (int y = y0 + 2; y < y0 + h - 1; y++)
        for (int x = x0 + 2; x < x0 + w - 1; x++)
            if (Lum(src.at(x, y)) > 95 && Lum(src.at(x - 1, y - 1)) < 90)
                cv.at(x, y) = C(140, 134, 126);
}

void Ornament(Canvas& cv, Orn o, int tint, int seed)
{
    switch (o) {
    case oNone: break;
    case oBanner: Banner(cv, tint); break;
    case oPlaque: Plaque(cv, tint); break;
    case oTorch: Torch(cv); break;
    case oBars: Bars(cv); break;
    case oArch: Arch(cv, tint); break;
    case oPainting: Painting(cv, tint); break;
    case oVent: Vent(cv); break;
    case oCracks: Cracks(cv, tint); break;
    case oChart: Chart(cv); break;
    case oSign: Sign(cv, "DEPOT"); break;
    case oHazard: Hazard(cv); break;
    case oPipes: Pipes(cv); break;
    case oLamp: Lamp(cv, tint); break;
    case oAlcove: Alcove(cv); break;
    case oCrystal: Crystal(cv); break;
    case oGlass: Glass(cv); break;
    case oRack: Rack(cv, tint); break;
    case oNotice: Notice(cv); break;
    case oSwitchUp: Switch(cv, false); break;
    case oSwitchDown: Switch(cv, true); break;
    case oLiftLights: LiftLights(cv); break;
    case oShield: Shield(cv, tint); break;
    case oGrate: Grate(cv, tint); break;
    case oChains: Chains(cv); break;
    case oValve: Valve(cv); break;
    case oSconce: Sconce(cv); break;
    case oRelief: Relief(cv); break;
    case oScratch:  // a push-wall that a careful eye can spot
        Line(cv, 40, 37, 47, 42, 1, C(70, 70, 72));
        Line(cv, 42, 36, 45, 44, 1, C(160, 160, 165), 0.6f);
        (void)seed;
        break;
    }
}

// ---- doors ----

Canvas DoorFace(int kind)
{
    // 0 plain, 1 elevator, 2 locked.
    Canvas cv(64, 64);
    // The locked door is bronze-red with iron straps, told from the plain blue-grey door at any
    // distance, not only by its keyhole.
    Col base = kind == 1 ? C(160, 160, 170) : kind == 2 ? C(135, 62, 38) : C(70, 100, 120);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float n = Noise(x / 10.0f, y / 3.0f, 40 + kind) - 0.5f;
            Col c = base * (1 + n * 0.12f);
            if (kind != 1) {
                int rib = x % 8;
                if (rib == 0)
                    c = c * 0.6f;
                if (rib == 1)
                    c = c * 1.2f;
            } else {
                int band = y % 8;
                if (band == 0)
                    c = c * 0.7f;
                if (band == 1)
                    c = c * 1.15f;
                if (x == 31 || x == 32)
                    c = C(30, 30, 35);  // the two leaves meet here
            }
            if (y < 3 || y > 60 || x < 2 || x > 61)
                c = base * 0.55f;
            cv.at(x, y) = c;
        }
    if (kind == 0) {
        Rect(cv, 2, 28, 60, 8, base * 0.8f);
        Rect(cv, 2, 28, 60, 1, base * 1.3f);
        Rect(cv, 2, 35, 60, 1, base * 0.4f);
        for (int i = 0; i < 6; i++)
            Disc(cv, 6 + i * 10.4f, 31.5f, 1.2f, C(190, 190, 200));
    } else {
        Rect(cv, 24, 26, 16, 12, C(60, 60, 66));
        for (int i = 0; i < 3; i++) {  // arrows pointing up and down
            Rect(cv, 29 - i, 28 + i, 2 + 2 * i, 1, C(240, 200, 80));
            Rect(cv, 29 - i, 35 - i, 2 + 2 * i, 1, C(240, 200, 80));
        }
    }
    if (kind == 2) {
        const Col iron = C(58, 58, 64);
        for (int strap : {8, 48}) {
            Rect(cv, 2, strap, 60, 7, iron);
            Rect(cv, 2, strap, 60, 1, iron * 1.6f);
            Rect(cv, 2, strap + 6, 60, 1, iron * 0.5f);
            for (int i = 0; i < 6; i++)
                Disc(cv, 6 + i * 10.4f, strap + 3.5f, 1.3f, C(205, 170, 80));
        }
        Line(cv, 4, 15, 60, 48, 3, iron * 0.9f);
        Line(cv, 60, 15, 4, 48, 3, iron * 0.9f);
        Rect(cv, 22, 22, 20, 20, C(150, 120, 50));
        Frame(cv, 22, 22, 20, 20, C(230, 200, 110), C(80, 60, 20));
        Disc(cv, 32, 29, 3.5f, C(20, 15, 10));
        Poly(cv, {30, 30, 34, 30, 35.5f, 38, 28.5f, 38}, C(20, 15, 10));
    }
    return cv;
}

Canvas DoorFrame()
{
    Canvas cv(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float n = Noise(x / 5.0f, y / 12.0f, 77) - 0.5f;
            Col c = C(95, 100, 108) * (1 + n * 0.15f);
            int xin = x % 16;
            if (xin == 0)
                c = c * 0.5f;
            if (xin == 1)
                c = c * 1.3f;
            if (x >= 24 && x < 40)
                c = C(45, 48, 52) * (1 + n * 0.2f);  // the track the door runs in
            if (x == 24 || x == 39)
                c = C(150, 155, 160);
            cv.at(x, y) = c;
        }
    for (int y = 6; y < 64; y += 16)
        for (int s = 0; s < 2; s++) {
            int x = s ? 50 : 8;
            Rect(cv, x, y, 6, 4, C(130, 130, 135));
            cv.at(x + 1, y + 1) = C(200, 200, 205);
        }
    return cv;
}

// The palette has strong colour ramps and greys but few muted colours in between; pushing
// the colour a little away from grey keeps coloured stone on its ramp instead of splitting
// it between the ramp and the greys.
Canvas Saturated(const Canvas& src, float brightness, float saturation)
{
    Canvas out = src;
    for (Col& c : out.px) {
        Col d = c * brightness;
        float l = d.r * 0.3f + d.g * 0.59f + d.b * 0.11f;
        c = Col{l + (d.r - l) * saturation, l + (d.g - l) * saturation, l + (d.b - l) * saturation};
    }
    return out;
}
Canvas LitFace(const Canvas& cv)
{
    return Saturated(cv, 1.0f, 1.3f);
}

constexpr float kShade = 0.72f;  // brightness of the face turned away from the light

// For every palette colour, the darker colour of the same hue that stands for it on the face
// turned away from the light. Darkening the picture and matching again would let a colour
// fall onto a neighbouring ramp (orange brick turning crimson, a painted sky turning grey), so
// the two faces of a corner would look like two materials.
struct ShadeMap {
    uint8_t to[256];
    ShadeMap()
    {
        auto lum = [](Col c) { return c.r * 0.3f + c.g * 0.59f + c.b * 0.11f; };
        auto hue = [](Col c) { return std::atan2(1.7320508f * (c.g - c.b), 2 * c.r - c.g - c.b); };
        auto sat = [](Col c) {
            float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
            return hi > 0 ? (hi - lo) / hi : 0.0f;
        };
        for (int i = 0; i < 256; i++) {
            Col lit = PaletteColour(i);
            float li = lum(lit), si = sat(lit);
            int best = i;
            float bestScore = 1e30f;
            for (int j = 0; li > 4 && j < 256; j++) {
                Col c = PaletteColour(j);
                float ratio = lum(c) / li, sj = sat(c);
                float dh = std::fabs(hue(lit) - hue(c));
                dh = std::min(dh, 6.2831853f - dh) *
                     std::min(1.0f, si / 0.25f);  // greys have no hue to keep
                float fade = std::max(0.0f, si * 0.6f - sj), gain = std::max(0.0f, sj - si - 0.08f);
                // Too dark is a smaller fault than too bright or a turned hue.
                float off = (ratio - kShade) / (ratio < kShade ? 0.15f : 0.06f);
                float score = Sq(off) + Sq(dh / 0.16f) + Sq(fade / 0.1f) + Sq(gain / 0.06f);
                if (score < bestScore)
                    bestScore = score, best = j;
            }
            to[i] = uint8_t(best);
        }
    }
    static float Sq(float v) { return v * v; }
};

Image ShadedFace(const Image& lit)
{
    static const ShadeMap map;
    Image out = lit;
    for (uint8_t& p : out.pixels)
        p = map.to[p];
    return out;
}

// Both faces of a wall page pair: the shaded one is the lit one mapped colour by colour.
void AddFaces(std::vector<Image>& pages, const Canvas& cv)
{
    pages.push_back(ToImage(LitFace(cv), false));
    pages.push_back(ShadedFace(pages.back()));
}

}  // namespace

std::vector<Image> MakeWalls()
{
    std::vector<Image> pages;
    pages.reserve(kArtWallPages);
    for (int code = 1; code <= 63; code++) {
        const WallDef& d = kWalls[code - 1];
        Canvas cv = Material(d.mat, code * 31);
        Ornament(cv, d.orn, d.tint, code);
        AddFaces(pages, cv);
    }
    Canvas doors[3] = {DoorFace(0), DoorFace(1), DoorFace(2)};
    Canvas frame = DoorFrame();
    // Order below the first sprite page: door, frame, elevator door, locked door; each lit
    // (horizontal grid line) then shaded (vertical grid line).
    for (Canvas* c : {&doors[0], &frame, &doors[1], &doors[2]}) {
        AddFaces(pages, *c);
    }
    return pages;
}

void TowerEmblem(Canvas& cv, float cx, float cy, float s, Col ink, Col shadow)
{
    // The Halvard keep: a tower with three merlons and an arched gate.
    auto tower = [&](float ox, float oy, Col c) {
        Rect(cv, int(cx - s * 0.6f + ox), int(cy - s * 0.6f + oy), int(s * 1.2f), int(s * 1.6f), c);
        for (int m = 0; m < 3; m++)
            Rect(cv, int(cx - s * 0.8f + m * s * 0.6f + ox), int(cy - s + oy), int(s * 0.4f + 0.5f),
                 int(s * 0.5f), c);
        Rect(cv, int(cx - s * 0.8f + ox), int(cy - s * 0.6f + oy), int(s * 1.6f),
             int(s * 0.25f + 1), c);
        Rect(cv, int(cx - s + ox), int(cy + s + oy), int(s * 2), int(s * 0.3f + 1), c);
    };
    tower(1, 1, shadow);
    tower(0, 0, ink);
    Ellipse(cv, cx, cy + s * 0.75f, s * 0.28f, s * 0.45f, shadow);
    Rect(cv, int(cx - s * 0.1f), int(cy - s * 0.35f), std::max(1, int(s * 0.2f)), int(s * 0.35f),
         shadow);
}

}  // namespace hlv::art
