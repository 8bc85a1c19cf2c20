// The top-down picture of a level (`hlvkit map`): a plan to review a level's layout, balance
// and secrets at a glance, and to see at once what the checker found out of reach.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "art/art_draw.h"
#include "export.h"
#include "gamepal.h"
#include "levels.h"
#include "readers.h"

namespace hlv {
namespace {

// Turns one level into an RGBA plan with a legend strip beside it, and runs the command that saves
// it as a PNG. CmdMap parses the slot, reads the data set, has DrawLevel paint the level and
// prints the slot's line of counts once the file is written. DrawLevel makes one pass over the
// tiles, where plane 0 picks wall, door or floor and plane 1 the object on it, then rings the
// unreachable tiles and draws the legend. Both parts share one Canvas and the same colour
// constants, so a colour changed here changes on the plan and in its key together.
struct Rgb {
    int r, g, b;
};

constexpr Rgb kFloor{34, 34, 38};
constexpr Rgb kAmbushFloor{52, 30, 30};
constexpr Rgb kBackground{16, 16, 20};
constexpr Rgb kText{225, 225, 225};
// Door panels by lock: plain, gold, silver, the two unused keys, lift.
constexpr Rgb kDoorColours[6] = {{150, 100, 50}, {250, 205, 40}, {120, 200, 255},
                                 {200, 90, 200}, {200, 90, 200}, {60, 230, 160}};
// Enemies by the lowest skill they appear at: 1 (every skill), 2, 3.
constexpr Rgb kSkillColours[3] = {{235, 45, 40}, {255, 150, 30}, {250, 240, 90}};
constexpr Rgb kPushWall{255, 60, 255};
constexpr Rgb kSwitch{60, 255, 60};
constexpr Rgb kStart{80, 255, 120};
constexpr Rgb kUnreachable{255, 0, 0};
constexpr Rgb kTreasure{255, 215, 0};
constexpr Rgb kHealth{255, 255, 255};
constexpr Rgb kAmmo{230, 160, 60};
constexpr Rgb kWeapon{130, 230, 255};
constexpr Rgb kSolid{120, 120, 110};
constexpr Rgb kDecoration{75, 75, 80};
constexpr Rgb kArrow{90, 90, 150};

// Pixel buffer with four bytes a pixel, rows from the top down. Each shape ends in put(), which
// clips, so callers may draw over an edge without checking.
class Canvas {
public:
    // The 255 fill makes the picture opaque: put() writes only red, green and blue, so alpha keeps
    // this value. size_t(w) comes first so that the product is not computed in int.
    Canvas(int w, int h) : w_(w), h_(h), rgba_(size_t(w) * h * 4, 255)
    {
        fill(0, 0, w, h, kBackground);
    }
    void put(int x, int y, Rgb c)
    {
        // Clipping is relied on: at scale 12 a ring round a tile in column 0 has its centre at x =
        // 6 and radius 8, so it reaches x = -2.
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return;
        uint8_t* p = &rgba_[(size_t(y) * w_ + x) * 4];
        p[0] = uint8_t(std::clamp(c.r, 0, 255));
        p[1] = uint8_t(std::clamp(c.g, 0, 255));
        p[2] = uint8_t(std::clamp(c.b, 0, 255));
    }
    void fill(int x, int y, int w, int h, Rgb c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                put(i, j, c);
    }
    void disc(int cx, int cy, int r, Rgb c)
    {
        // The extra r / 2 rounds the outline. With r = 4 the limit is 18, so (4, 1) at 17 and (3,
        // 3) at 18 are filled, where a plain 16 would leave single-pixel tips.
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r + r / 2)
                    put(cx + i, cy + j, c);
    }
    void ring(int cx, int cy, int r, Rgb c)
    {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i) {
                // Squared distance, compared with an outer and an inner bound to give a band about
                // two pixels thick. For r = 8 it keeps 36 to 72.
                int d = i * i + j * j;
                if (d <= r * r + r && d >= (r - 2) * (r - 2))
                    put(cx + i, cy + j, c);
            }
    }
    // The toolkit's 5x9 pixel alphabet; returns the width drawn.
    int text(int x, int y, const std::string& s, Rgb c, int scale = 1)
    {
        int x0 = x;
        uint8_t bits[9];
        for (unsigned char ch : s) {
            // GlyphRows fills `bits` and returns the glyph's width. A width of 0 means there is
            // nothing to draw, and the pen just moves on three columns.
            int gw = art::GlyphRows(ch, bits);
            if (!gw) {
                x += 3 * scale;
                continue;
            }
            // Each row byte holds its leftmost column in bit 4 (0x10), with later columns in lower
            // bits. Every set bit becomes a scale by scale block.
            for (int r = 0; r < 9; ++r)
                for (int col = 0; col < gw; ++col)
                    if (bits[r] & (0x10 >> col))
                        fill(x + col * scale, y + r * scale, scale, scale, c);
            // One blank column follows each glyph, so the returned width includes the gap after
            // the last one.
            x += (gw + 1) * scale;
        }
        return x - x0;
    }
    int width() const { return w_; }
    int height() const { return h_; }
    // Call this last: the buffer moves out while w_ and h_ stay as they were, so put()'s bounds no
    // longer describe it.
    std::vector<uint8_t> take() { return std::move(rgba_); }

private:
    int w_, h_;
    std::vector<uint8_t> rgba_;
};

Rgb PaletteRgb(uint8_t index)
{
    // Palette entries are 6-bit, 0 to 63. Multiplying before dividing keeps the precision: 63
    // gives 255 and 32 gives 129.
    return {kGamePalette6[3 * index] * 255 / 63, kGamePalette6[3 * index + 1] * 255 / 63,
            kGamePalette6[3 * index + 2] * 255 / 63};
}

// The average colour of a wall code's lit page; grey when the data set has no such page.
Rgb WallColour(uint16_t code, const std::vector<Image>& walls)
{
    // Each wall code owns two pages, the lit one first: code 1 uses page 0 and code 21 page 40.
    // Code 0 would wrap to a huge index and get the grey below.
    size_t page = size_t(code - 1) * 2;
    // The test for empty pixels also keeps the division by n below away from zero.
    if (page >= walls.size() || walls[page].pixels.empty())
        return {110, 110, 110};
    long r = 0, g = 0, b = 0;
    for (uint8_t p : walls[page].pixels) {
        Rgb c = PaletteRgb(p);
        r += c.r, g += c.g, b += c.b;
    }
    long n = long(walls[page].pixels.size());
    return {int(r / n), int(g / n), int(b / n)};
}

// What a plane-1 static code stands for on the plan.
enum class Mark { none, treasure, health, ammo, weapon, goldKey, silverKey, solid, decoration };

// Pickups are picked out by code first. Other codes from 23 to 74 are split by whether they block
// movement, and codes outside that range give Mark::none, which draws nothing.
Mark StaticMark(uint16_t o)
{
    switch (o) {
    case 52:
    case 53:
    case 54:
    case 55:
    case 56: return Mark::treasure;
    case 29:
    case 47:
    case 48: return Mark::health;
    case 49:
    case 72: return Mark::ammo;
    case 50:
    case 51: return Mark::weapon;
    case 43: return Mark::goldKey;
    case 44: return Mark::silverKey;
    default:
        if (o < 23 || o > 74)
            return Mark::none;
        return IsSolidStatic(o) ? Mark::solid : Mark::decoration;
    }
}

// The letter of an enemy kind on the plan.
char EnemyLetter(uint16_t o)
{
    // These single codes must be tested before the ranges, which would give them another letter:
    // 125 would come out as 'o' and 142 as 'd'.
    if (o == 106)
        return '~';  // spectre
    if (o == 107 || o == 125 || o == 142 || o == 143 || o == 161)
        return 'B';
    int c = o;
    // Folds the higher-skill copies of an enemy onto its lowest code so that one set of ranges
    // serves all skills: 152 - 36 and 188 - 72 both give 116, an 'o', and 260 - 36 gives 224, an
    // 'm'. The tests run from the top down, and the branch that leaves c alone keeps 216..233 from
    // reaching the 180 test and losing 72.
    if (c >= 252)
        c -= 36;
    else if (c >= 234)
        c -= 18;
    else if (c >= 216)
        c = c;
    else if (c >= 180)
        c -= 72;
    else if (c >= 144)
        c -= 36;
    // Thresholds fall from high to low, so each test relies on the ones above having returned.
    // After folding, 138..143 is 'd', 126..137 's', 116..125 'o' and anything lower 'g'.
    if (c >= 216)
        return 'm';
    if (c >= 138)
        return 'd';
    if (c >= 126)
        return 's';
    if (c >= 116)
        return 'o';
    return 'g';
}

void Glyph(Canvas& cv, int cx, int cy, char ch, Rgb c)
{
    // The offsets centre a glyph 5 columns wide and 9 rows high: it covers cx - 2 to cx + 2 and cy
    // - 4 to cy + 4.
    cv.text(cx - 2, cy - 4, std::string(1, ch), c);
}

// A small arrow from the tile's centre in one of eight directions (0 east, counter-clockwise).
void Arrow(Canvas& cv, int cx, int cy, int dir, int len, Rgb c)
{
    // Picture rows grow downwards, so north (direction 2) has a dy of -1. `dir` indexes these
    // tables directly and must be 0..7.
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    for (int t = -len; t <= len; ++t)
        cv.put(cx + kDx[dir] * t, cy + kDy[dir] * t, c);
    // The head: two short strokes back from the tip.
    int tx = cx + kDx[dir] * len, ty = cy + kDy[dir] * len;
    // Straight back is dir + 4, so + 3 and + 5 lie 45 degrees to either side of it. An east arrow
    // (0) gets strokes towards 3 and 5, up-left and down-left from its tip.
    int l = (dir + 3) % 8, r = (dir + 5) % 8;
    for (int t = 1; t <= len / 2 + 1; ++t) {
        cv.put(tx + kDx[l] * t, ty + kDy[l] * t, c);
        cv.put(tx + kDx[r] * t, ty + kDy[r] * t, c);
    }
}

}  // namespace

LevelPicture DrawLevel(const Level& level, const std::vector<Image>& walls, int scale)
{
    // The lower limit also leaves room for the legend, whose last row ends near pixel 417: the
    // smallest plan is 64 * 8 = 512 high. The default of 12 gives a picture of 998 by 768.
    scale = std::clamp(scale, 8, 32);
    const int plan = kMapSize * scale, legendWidth = 230;
    Canvas cv(plan + legendWidth, std::max(plan, 420));
    const auto& p0 = level.planes[0];
    const auto& p1 = level.planes[1];
    // Both planes must hold 4096 codes before anything indexes them by tile. Otherwise the plan
    // stays background, UnreachableTiles is not called, and the legend is still drawn with 0 out
    // of reach.
    const bool whole = p0.size() == size_t(kMapSize * kMapSize) && p1.size() == p0.size();
    std::vector<int> lost = whole ? UnreachableTiles(level) : std::vector<int>{};

    for (int y = 0; whole && y < kMapSize; ++y)
        for (int x = 0; x < kMapSize; ++x) {
            const int i = y * kMapSize + x, px = x * scale, py = y * scale;
            const int cx = px + scale / 2, cy = py + scale / 2;
            const uint16_t c = p0[i], o = p1[i];
            if (c >= 1 && c <= 63) {
                // Rock no one can see (no open tile beside it) stays background, so rooms
                // stand out in their own wall colours.
                bool seen = false;
                // Looks at the eight neighbours, diagonals included so that room corners are
                // drawn. Any code outside 1..63 counts as open, doors too; positions beyond the
                // map's edge do not.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < kMapSize && ny < kMapSize) {
                            uint16_t n = p0[ny * kMapSize + nx];
                            seen = seen || n < 1 || n > 63;
                        }
                    }
                // A push-wall is drawn even when rock surrounds it, so a buried secret still
                // shows.
                if (!seen && o != kPushWallCode)
                    continue;
                Rgb wall = c == kElevatorSwitchCode ? kSwitch : WallColour(c, walls);
                cv.fill(px, py, scale, scale, wall);
                if (o == kPushWallCode) {  // a bold outline and a cross: the wall moves
                    for (int t = 0; t < scale; ++t) {
                        cv.put(px + t, py + t, kPushWall);
                        cv.put(px + t, py + scale - 1 - t, kPushWall);
                    }
                    for (int t = 0; t < scale; ++t) {
                        cv.put(px + t, py, kPushWall), cv.put(px + t, py + scale - 1, kPushWall);
                        cv.put(px, py + t, kPushWall), cv.put(px + scale - 1, py + t, kPushWall);
                    }
                }
                continue;
            }
            cv.fill(px, py, scale, scale, c == kAmbushCode ? kAmbushFloor : kFloor);
            if (c >= kFirstDoorCode && c <= kLastDoorCode) {
                // Codes come in pairs, one per panel direction, so halving gives the lock: 90 and
                // 91 are plain (0), 92 and 93 gold (1), 100 and 101 the lift (5).
                Rgb door = kDoorColours[std::min((c - kFirstDoorCode) / 2, 5)];
                const int t = std::max(2, scale / 4);
                if (c % 2 == 0)  // the panel runs north-south
                    cv.fill(cx - t / 2, py, t, scale, door);
                else
                    cv.fill(px, cy - t / 2, scale, t, door);
                continue;
            }
            if (o >= 19 && o <= 22) {  // the start: a disc and the way it faces
                // Start codes run clockwise from north, while Arrow counts counter-clockwise from
                // east: 19 becomes 2 (north), 20 becomes 0 (east), 21 becomes 6 (south) and 22
                // becomes 4 (west). Patrol codes below already follow Arrow's order and need only
                // the subtraction.
                static const int kFace[4] = {2, 0, 6, 4};
                cv.disc(cx, cy, scale / 3, kStart);
                Arrow(cv, cx, cy, kFace[o - 19], scale / 2, kStart);
            } else if (o >= kFirstArrowCode && o < kFirstArrowCode + 8) {
                Arrow(cv, cx, cy, o - kFirstArrowCode, scale / 3, kArrow);
            } else if (int skill = EnemySkillOf(o)) {
                // EnemySkillOf gave 1..3 here, since 0 falls through to the next branch, so skill
                // - 1 stays within the three colours.
                cv.disc(cx, cy, scale / 2 - 1, kSkillColours[skill - 1]);
                Glyph(cv, cx, cy, EnemyLetter(o), {0, 0, 0});
            } else if (o == 124) {
                Glyph(cv, cx, cy, 'x', kSolid);  // the dead-guard decoration
            } else {
                const int r = std::max(2, scale / 4);
                switch (StaticMark(o)) {
                case Mark::treasure: cv.disc(cx, cy, r, kTreasure); break;
                case Mark::health:
                    cv.fill(cx - r, cy - 1, 2 * r + 1, 3, kHealth);
                    cv.fill(cx - 1, cy - r, 3, 2 * r + 1, kHealth);
                    break;
                case Mark::ammo: cv.fill(cx - r, cy - r, 2 * r, 2 * r, kAmmo); break;
                case Mark::weapon: Glyph(cv, cx, cy, 'W', kWeapon); break;
                // Keys borrow the door colours so that a key and the doors it opens match on the
                // plan.
                case Mark::goldKey: Glyph(cv, cx, cy, 'K', kDoorColours[1]); break;
                case Mark::silverKey: Glyph(cv, cx, cy, 'K', kDoorColours[2]); break;
                case Mark::solid: cv.fill(cx - r, cy - r, 2 * r, 2 * r, kSolid); break;
                case Mark::decoration: cv.fill(cx - 1, cy - 1, 2, 2, kDecoration); break;
                case Mark::none: break;
                }
            }
        }
    // Rings wait until all tiles are painted. They reach two pixels past the tile's half width,
    // and a neighbour's floor fill would otherwise cut into them.
    for (int i : lost)
        cv.ring((i % kMapSize) * scale + scale / 2, (i / kMapSize) * scale + scale / 2,
                scale / 2 + 2, kUnreachable);

    // The legend.
    int x = plan + 12, y = 10;
    cv.text(x, y, level.name.empty() ? "level" : level.name, kText, 2);
    y += 26;
    LevelCounts n = CountLevel(level);
    const std::string lines[] = {
        "enemies " + std::to_string(n.enemies[0]) + "/" + std::to_string(n.enemies[1]) + "/" +
            std::to_string(n.enemies[2]) + " (skills 1/2/3)",
        std::to_string(n.secrets) + " secrets, " + std::to_string(n.treasure) + " treasures",
        "health " + std::to_string(n.healthPoints) + " points",
        "ammunition " + std::to_string(n.rounds) + " rounds",
        std::to_string(lost.size()) + " out of reach",
    };
    for (const std::string& l : lines) {
        cv.text(x, y, l, kText);
        y += 13;
    }
    y += 8;
    // Draws one legend row: `draw` gets the sample's centre, level with the middle of the 9-pixel
    // text, and the label starts 12 pixels to its right. `y` is captured by reference, so rows
    // appear in the order of the calls, 15 pixels apart.
    auto key = [&](const std::string& what, auto draw) {
        draw(x + 6, y + 4);
        cv.text(x + 18, y, what, kText);
        y += 15;
    };
    // Samples in the legend have fixed sizes and do not follow `scale`, because the strip's width
    // and row height are fixed as well.
    const int r = 4;
    for (int s = 0; s < 3; ++s)
        key("enemy from skill " + std::to_string(s + 1), [&](int cx, int cy) {
            cv.disc(cx, cy, 5, kSkillColours[s]);
            Glyph(cv, cx, cy, 'g', {0, 0, 0});
        });
    cv.text(x, y, "g guard o officer s SS d dog", kText);
    y += 12;
    cv.text(x, y, "m mutant B boss ~ spectre", kText);
    y += 16;
    key("player start", [&](int cx, int cy) {
        cv.disc(cx, cy, 4, kStart);
        Arrow(cv, cx, cy, 2, 6, kStart);
    });
    key("elevator switch", [&](int cx, int cy) { cv.fill(cx - 5, cy - 5, 11, 11, kSwitch); });
    key("push-wall", [&](int cx, int cy) {
        for (int t = -5; t <= 5; ++t)
            cv.put(cx + t, cy + t, kPushWall), cv.put(cx + t, cy - t, kPushWall);
    });
    // Indexed like kDoorColours. The two unused locks have empty names and are left out of the
    // loop, though such a door would still be painted on the plan.
    const char* const kDoorNames[6] = {"door", "gold door", "silver door", "", "", "lift door"};
    for (int d : {0, 1, 2, 5})
        key(kDoorNames[d],
            [&](int cx, int cy) { cv.fill(cx - 1, cy - 6, 3, 13, kDoorColours[d]); });
    key("treasure", [&](int cx, int cy) { cv.disc(cx, cy, r, kTreasure); });
    key("health", [&](int cx, int cy) {
        cv.fill(cx - r, cy - 1, 2 * r + 1, 3, kHealth);
        cv.fill(cx - 1, cy - r, 3, 2 * r + 1, kHealth);
    });
    key("ammunition", [&](int cx, int cy) { cv.fill(cx - r, cy - r, 2 * r, 2 * r, kAmmo); });
    key("weapon", [&](int cx, int cy) { Glyph(cv, cx, cy, 'W', kWeapon); });
    key("gold / silver key", [&](int cx, int cy) {
        Glyph(cv, cx - 3, cy, 'K', kDoorColours[1]);
        Glyph(cv, cx + 4, cy, 'K', kDoorColours[2]);
    });
    key("solid object", [&](int cx, int cy) { cv.fill(cx - r, cy - r, 2 * r, 2 * r, kSolid); });
    key("patrol arrow", [&](int cx, int cy) { Arrow(cv, cx, cy, 0, 5, kArrow); });
    key("ambush floor", [&](int cx, int cy) { cv.fill(cx - 5, cy - 5, 11, 11, kAmbushFloor); });
    key("out of reach", [&](int cx, int cy) { cv.ring(cx, cy, 6, kUnreachable); });

    LevelPicture picture;
    picture.width = cv.width();
    picture.height = cv.height();
    picture.rgba = cv.take();
    return picture;
}

int CmdMap(const std::string& dir, const std::string& levelArg, const std::string& out)
{
    char* end = nullptr;
    long slot = std::strtol(levelArg.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "7x" leaves *end at 'x' and is
    // refused. An empty string leaves *end at zero and would pass as slot 0, hence its own test.
    // Status 2 marks a bad argument; later failures return 1.
    if (levelArg.empty() || *end || slot < 0 || slot >= kMapSlots) {
        std::fprintf(stderr, "hlvkit map: level \"%s\" is not a number 0..%d\n", levelArg.c_str(),
                     kMapSlots - 1);
        return 2;
    }
    DataSet data;
    Problems problems;
    // The result is kept rather than acted on at once, because a read that reports problems may
    // still have filled the wanted slot. Only a missing level ends the command; otherwise the
    // problems become warnings.
    const bool read = ReadDataSet(dir, &data, &problems);
    if (!data.levels[slot]) {
        for (const std::string& p : problems)
            std::fprintf(stderr, "hlvkit map: %s\n", p.c_str());
        std::fprintf(stderr, "hlvkit map: %s has no level %ld\n", dir.c_str(), slot);
        return 1;
    }
    if (!read)  // a damaged page file only costs the wall colours
        for (const std::string& p : problems)
            std::fprintf(stderr, "hlvkit map: warning: %s\n", p.c_str());
    LevelPicture picture = DrawLevel(*data.levels[slot], data.walls);
    std::string error;
    if (!WritePng(out, picture.width, picture.height, picture.rgba, &error)) {
        std::fprintf(stderr, "hlvkit map: %s\n", error.c_str());
        return 1;
    }
    // Picks this slot's line out of the report by its prefix. The space or colon after the number
    // matters: without it, slot 1 would also match "level 10".
    for (const std::string& line : LevelCountReport(data))
        if (line.rfind("level " + std::to_string(slot) + " ", 0) == 0 ||
            line.rfind("level " + std::to_string(slot) + ":", 0) == 0)
            std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace hlv
