// Enemy sprites: the soldiers and the dog in eight views, the bosses, the spectre and the
// projectiles, rendered from figures with the sprite renderer.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "art_parts.h"
#include "figures.h"

namespace hlv::art {
namespace {

// Draws a model into one sprite cell without fitting it: whatever reaches past the cell is lost,
// so figures that fall or lie go through FitShot instead. The outline comes after the rendering
// because it is worked out from the finished shape.
Image Shot(const Model& m, float yaw, float scale = 1, float groundY = 63.5f, bool pool = false,
           float poolW = 15)
{
    Canvas cv = SpriteCanvas();
    if (pool) {
        Ellipse(cv, 32, 61.5f, poolW, 2.6f, C(110, 0, 0));
        Ellipse(cv, 30, 61.5f, poolW * 0.6f, 1.6f, C(150, 10, 10));
    }
    View v;
    v.yaw = yaw, v.scale = scale, v.groundY = groundY;
    Render(cv, m, v);
    Outline(cv);
    return ToImage(cv, true);
}

// The box of the drawn (at least half covered) texels of a canvas.
struct Extent {
    // Starts inside out, so the first drawn texel sets all four sides. If nothing is drawn, right
    // stays -1, which is what FitShot tests for.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};
Extent Drawn(const Canvas& cv)
{
    Extent e;
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++)
            if (cv.a[size_t(y) * cv.w + x] >= 0.5f)
                e.left = std::min(e.left, x), e.right = std::max(e.right, x),
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
    return e;
}

// A figure going down or lying on the floor. Its shape is measured on a wide scratch canvas
// first, then it is drawn centred in its cell, standing on the bottom row and made smaller if
// it would otherwise reach a side or the top: a body tipped about its heels would leave the
// cell and show only its legs.
Image FitShot(const Model& m, float yaw, float scale, float elevation, float poolW = 0,
              float maxHeight = 60)
{
    // The scratch canvas is drawn at half the scale: the box it gives is good to a texel.
    constexpr int kW = 96, kH = 64;
    // At half scale the 96 x 64 canvas has room for a figure 192 texels wide. The ground line at
    // 50.5 leaves rows below it for parts that the raised view moves under that line.
    constexpr float kCx = 48, kGround = 50.5f, kProbe = 0.5f;
    Canvas probe(kW, kH, Col{}, 0.0f);
    View v;
    v.yaw = yaw, v.scale = scale * kProbe, v.elevation = elevation, v.cx = kCx, v.groundY = kGround;
    Render(probe, m, v);
    Extent e = Drawn(probe);
    // An empty box still holds its starting values and would give a negative width, so it must not
    // reach the sums below.
    if (e.right < 0)
        return Shot(m, yaw, scale);
    // The box is inclusive, so its width is right - left + 1; the extra texel is a margin. Left 30
    // and right 69 give (39 + 2) / 0.5 = 82 texels at full scale, and k becomes 58 / 82, about
    // 0.71. The 1.0 in the minimum keeps small figures from being enlarged.
    float w = (e.right - e.left + 2) / kProbe, h = (e.bottom - e.top + 2) / kProbe;
    float k = std::min({1.0f, 58.0f / w, maxHeight / h});
    // midX and lowY divide by the probe's scale, so both must be taken before v.scale is
    // overwritten below.
    float midX = ((e.left + e.right + 1) * 0.5f - kCx) / v.scale;  // model units from the origin
    float lowY = (kGround - (e.bottom + 1)) / v.scale;
    // Puts the middle of the body at x 32 and its lowest edge at y 64. With a probe bottom of 53,
    // lowY stands for 50.5 - 54 = -3.5 probe texels, which is -7 at full scale with k = 1; the
    // ground line goes to 57 and the lowest edge to 64.
    v.scale = scale * k, v.cx = 32 - midX * v.scale, v.groundY = 64 + lowY * v.scale;
    // The half-scale box can leave the body a texel or two above the floor: set it down
    // (measured without the pool, which lies on the floor anyway).
    Canvas body = SpriteCanvas();
    Render(body, m, v);
    // Only the position changes here, not the scale, so one correction is enough: a lowest row of
    // 61 moves the ground line down by 2. An empty canvas gives -1 and is left alone.
    if (int bottom = Drawn(body).bottom; bottom >= 0 && bottom < 63)
        v.groundY += float(63 - bottom);
    Canvas cv = SpriteCanvas();
    // The pool is painted before the body so that the body covers it, and its width shrinks by the
    // same k as the figure.
    if (poolW > 0) {
        float px = 32 + (midX * 0.3f) * v.scale;
        Ellipse(cv, px, 61.5f, poolW * k, 2.6f, C(110, 0, 0));
        Ellipse(cv, px - 2, 61.5f, poolW * 0.6f * k, 1.6f, C(150, 10, 10));
    }
    Render(cv, m, v);
    Outline(cv);
    return ToImage(cv, true);
}

// Tips a figure over sideways (in the picture plane) by `angle` degrees about `pivot` and sets
// it back on the floor.
Model Tipped(Model m, float angle, V3 pivot = {})
{
    // The height is measured after the turn, since tipping changes which part is lowest. The
    // second transform turns nothing and only shifts the model until that part is at height 0, up
    // or down as needed.
    m.transform(RotZ(angle), pivot);
    m.transform(M3{}, {}, {0, -m.lowest(), 0});
    return m;
}

// Lying on the back, head away from the viewer, turned by `yaw` so the body lies across the
// floor at a slant and reads as a body rather than a plank seen edge on.
Model Lying(Model m)
{
    m.transform(RotX(-90), {0, 0, 0});
    m.transform(M3{}, {}, {0, -m.lowest(), 0});
    return m;
}

// The staged death: hit (thrown back), crumple (knees give), then the fall to the floor over
// the remaining frames. `frames` is how many pictures the death has before the corpse.
struct DeathStage {
    Model body;
    // The view to hand to FitShot along with the body. DeathFrame leaves yaw at 0 and raises the
    // elevation as the body falls, so that more of it is seen from above.
    float yaw = 0, elevation = 10;
};
DeathStage DeathFrame(const Look& look, int i, int frames)
{
    DeathStage d;
    // Two pictures go to the hit and the crumple and the rest to the fall. The minimum of 1 keeps
    // the division for t valid for very short deaths.
    int fallFrames = std::max(1, frames - 2);
    if (i == 0) {
        Pose hit;
        hit.hands = 2, hit.lean = -16, hit.tilt = -24, hit.twist = 18, hit.kneeL = 22,
        hit.legR = -12;
        d.body = BuildHuman(look, hit);
        return d;
    }
    Pose crumple;
    crumple.hands = 3, crumple.legL = 12, crumple.kneeL = 102, crumple.legR = 38,
    crumple.kneeR = 118;
    crumple.lean = 30, crumple.tilt = 28, crumple.twist = -10;
    Model knees = BuildHuman(look, crumple);
    // A death of only two pictures skips the crumple, so that its last picture still shows the
    // body down.
    if (i == 1 && frames > 2) {
        d.body = knees;
        return d;
    }
    int k = i - 1;  // 1..fallFrames
    // t reaches 1 on the last picture whatever the length. With 4 frames, picture 2 has t = 0.5,
    // an angle of 57.5 and elevation 16; picture 3 has t = 1, 85 degrees and elevation 22, close
    // to the corpse's 21.
    float t = float(k) / fallFrames;
    d.body = Tipped(knees, 30 + 55 * t, {4, 0, 0});
    d.elevation = 10 + 12 * t;
    return d;
}

Model Corpse(const Look& look)
{
    Pose sprawl;
    sprawl.hands = 2, sprawl.legL = 14, sprawl.kneeL = 35, sprawl.legR = -8, sprawl.tilt = -20,
    sprawl.twist = 12;
    return Lying(BuildHuman(look, sprawl));
}

// kCorpseHeight is passed to FitShot as maxHeight: a corpse that would be 40 texels high is drawn
// at 26 / 40 = 0.65 of its scale.
constexpr float kCorpseYaw = -60, kCorpseElevation = 21, kCorpseHeight = 26;  // corpses lie low

// The dog rolls onto its side instead.
Model Rolled(Model m, float angle)
{
    // Unlike Tipped, this only lifts a model that has sunk below the floor and does not lower one
    // that is above it. The rolled dogs are drawn through FitShot, which sets them on the bottom
    // row in either case.
    m.transform(RotZ(angle), {-5, 0, 0});
    float low = m.lowest();
    if (low < 0)
        m.transform(M3{}, {}, {0, -low, 0});
    return m;
}

// Soldiers stand a little over four fifths of a wall high, so bosses can be clearly bigger.
constexpr float kSoldierScale = 0.86f, kDogScale = 1.3f;

// The second half of the step mirrors the first: rows 2 and 3 are rows 0 and 1 with the first two
// values exchanged, the next two exchanged and the tenth negated. Change a row together with its
// partner. The values go by position, so they depend on the order of Pose's fields.
const Pose kWalk[4] = {
    {25, -20, 0, 15, 0, 0, 0, 0, 0, 20, false},
    {5, -5, 0, 38, 0, 0, 0, 1, 0, 0, false},
    {-20, 25, 15, 0, 0, 0, 0, 0, 0, -20, false},
    {-5, 5, 38, 0, 0, 0, 0, 1, 0, 0, false},
};

// Sprite numbers for one kind of soldier, filled in by position in MakeEnemies.
struct SoldierArt {
    // idle is the first of 8 numbers in a row and walk the first of 32; the other three are single
    // pictures. For the guard that is 54 to 61, 62 to 93, and then pain at 94.
    int idle, walk, pain, pain1, corpse;
    // One number per picture, in playing order; they need not be consecutive. flashes repeats
    // those numbers from fire that show a muzzle flash.
    std::vector<int> fall, fire, flashes;
    Look look;
};

// Only standing and walking are drawn from eight sides. The other pictures exist once, facing the
// viewer, apart from the corpse, which lies at a slant. Pictures are assigned by index, so out
// must already be large enough.
void Soldier(std::vector<Image>& out, const SoldierArt& s)
{
    for (int view = 0; view < 8; view++) {
        float yaw = -45.0f * view;
        out[s.idle + view] = Shot(BuildHuman(s.look, Pose{}), yaw, kSoldierScale);
        // Walk pictures are grouped by step, then by view: the guard's step 2 seen from view 3 is
        // 62 + 16 + 3 = 81.
        for (int f = 0; f < 4; f++)
            out[s.walk + f * 8 + view] = Shot(BuildHuman(s.look, kWalk[f]), yaw, kSoldierScale);
    }
    Pose pain;
    // A flinch: doubled up and turned away from the hit, the weapon dropped low.
    pain.lean = 17, pain.twist = -24, pain.tilt = 26, pain.hands = 0, pain.kneeL = 34,
    pain.legL = 14;
    out[s.pain] = Shot(BuildHuman(s.look, pain), 0, kSoldierScale);
    Pose pain1;
    pain1.lean = -11, pain1.twist = 30, pain1.tilt = -16, pain1.hands = 3, pain1.kneeR = 26,
    pain1.legR = 10;
    out[s.pain1] = Shot(BuildHuman(s.look, pain1), 0, kSoldierScale);
    for (size_t i = 0; i < s.fire.size(); i++) {
        Pose aim;
        aim.hands = 1;
        // The search is by sprite number, not by position in the list: of the guard's 100, 101 and
        // 102 only 101 flashes, and that figure leans back with the shot.
        aim.flash = std::find(s.flashes.begin(), s.flashes.end(), s.fire[i]) != s.flashes.end();
        aim.lean = aim.flash ? -3 : 2;
        aim.legL = 8, aim.legR = -6;
        out[s.fire[i]] = Shot(BuildHuman(s.look, aim), 0, kSoldierScale);
    }
    int n = int(s.fall.size());
    for (int i = 0; i < n; i++) {
        DeathStage d = DeathFrame(s.look, i, n);
        // Blood appears first under the last falling picture, 8 wide, and grows to 15 under the
        // corpse.
        out[s.fall[i]] = FitShot(d.body, d.yaw, kSoldierScale, d.elevation, i == n - 1 ? 8 : 0);
    }
    out[s.corpse] = FitShot(Corpse(s.look), kCorpseYaw, kSoldierScale, kCorpseElevation, 15,
                            kCorpseHeight);
}

// A Look holds what sets one figure apart from another; the poses are shared. Fields not set here
// keep their defaults, among them girth and height, which only the bosses change.
Look GuardLook()
{
    Look l;
    // Olive that stays olive once lit and matched to the palette (a browner olive turns
    // khaki-brown).
    l.tunic = C(82, 112, 30), l.trousers = C(68, 92, 26), l.head = C(64, 84, 40),
    l.skin = C(220, 165, 125);
    l.boots = C(40, 30, 25), l.belt = C(90, 55, 25), l.trim = C(200, 170, 60);
    l.gear = gHelmet, l.arm = wRifle, l.pack = true;
    return l;
}
Look WardenLook()
{
    Look l;
    l.tunic = C(40, 60, 150), l.trousers = C(30, 40, 100), l.head = C(50, 60, 80),
    l.skin = C(215, 160, 120);
    l.boots = C(25, 25, 30), l.belt = C(25, 25, 30), l.trim = C(200, 200, 210);
    l.gear = gHelmet, l.arm = wSmg;
    return l;
}
Look OfficerLook()
{
    Look l;
    l.tunic = C(215, 215, 205), l.trousers = C(170, 170, 165), l.head = C(200, 200, 195),
    l.skin = C(225, 170, 130);
    l.boots = C(30, 25, 25), l.belt = C(40, 30, 25), l.trim = C(220, 180, 60);
    l.gear = gCap, l.arm = wPistol, l.cape = true;
    return l;
}
Look MutantLook()
{
    Look l;
    l.tunic = C(110, 165, 35), l.trousers = C(100, 70, 40), l.head = C(85, 140, 25),
    l.skin = C(120, 175, 35);
    l.boots = C(50, 40, 35), l.belt = C(70, 50, 40), l.trim = C(120, 40, 40);
    l.gear = gBare, l.arm = wPistol, l.twin = true;
    return l;
}

// ---- the dog ----

void Dog(std::vector<Image>& out)
{
    // The runs take 103 to 134. The fall follows at 135 to 137, the corpse at 138 and the leap at
    // 139 to 141.
    for (int view = 0; view < 8; view++)
        for (int f = 0; f < 4; f++)
            out[103 + f * 8 + view] = Shot(BuildDog(f, 0), -45.0f * view, kDogScale);
    // Leaping at the player, seen from the front a little turned so the jump reads.
    for (int i = 0; i < 3; i++)
        out[139 + i] = Shot(BuildDog(0, i + 1), -20, kDogScale);
    // Rolled works on its own copy, so the same dog serves all three pictures, at 25, 57 and 89
    // degrees with elevations 10, 16 and 22. The corpse, at 90 degrees and 22, carries straight on
    // from the last.
    Model dog = BuildDog(1, 0);
    for (int i = 0; i < 3; i++)
        out[135 + i] = FitShot(Rolled(dog, 25 + i * 32.0f), -70, kDogScale, 10 + 6 * i,
                               i == 2 ? 8 : 0);
    out[138] = FitShot(Rolled(BuildDog(3, 0), 90), -70, kDogScale, 22, 12);
}

// ---- bosses ----

struct BossArt {
    // Unlike SoldierArt, walk lists single pictures, since bosses are drawn only from the front.
    Look look;
    std::vector<int> walk, fire, flashes, fall;
    int corpse;
    float scale;
};

void Boss(std::vector<Image>& out, const BossArt& b)
{
    // A walk list longer than four would start the step cycle again.
    for (size_t f = 0; f < b.walk.size(); f++)
        out[b.walk[f]] = Shot(BuildHuman(b.look, kWalk[f % 4]), 0, b.scale);
    for (size_t i = 0; i < b.fire.size(); i++) {
        Pose aim;
        aim.hands = 1, aim.legL = 10, aim.legR = -8;
        aim.flash = std::find(b.flashes.begin(), b.flashes.end(), b.fire[i]) != b.flashes.end();
        aim.lean = aim.flash ? -4 : 0;
        out[b.fire[i]] = Shot(BuildHuman(b.look, aim), 0, b.scale);
    }
    int n = int(b.fall.size());
    for (int i = 0; i < n; i++) {
        // A six-picture death smokes from picture 3 on, with 6, 7 and then 8 balls; the bosses
        // with three or four falling pictures get none.
        DeathStage d = DeathFrame(b.look, i, n);
        // Longer deaths end in smoke and sparks.
        if (n > 4 && i >= n / 2)
            for (int k = 0; k < 3 + i; k++) {
                // Balls are scattered about the middle of the figure: a Hash of 0.75 puts one 7.5
                // units to the side. They join the body after it was tipped, so they do not turn
                // with it, but FitShot counts them in the box it measures and may draw the whole
                // picture smaller.
                float hx = (Hash(k, i, 3) - 0.5f) * 30, hy = 4 + Hash(k, i, 4) * 22;
                // Balls 0, 3, 6 and so on are glowing sparks, the others grey smoke.
                bool fire = k % 3 == 0;
                d.body
                    .ellipsoid({hx, hy, 6}, V3{1, 1, 1} * (2.0f + Hash(k, i, 5) * 3),
                               fire ? C(255, 170, 50) : C(90, 90, 95))
                    .glow = fire ? 1.0f : 0.0f;
            }
        out[b.fall[i]] = FitShot(d.body, d.yaw, b.scale, d.elevation, i == n - 1 ? 12 : 0);
    }
    out[b.corpse] = FitShot(Corpse(b.look), kCorpseYaw, b.scale, kCorpseElevation, 20,
                            kCorpseHeight);
}

// Fills in all five descriptions, then draws them in parallel. The jobs hold references to these
// local variables and to out, so the descriptions must be complete before the jobs start and must
// not change while they run.
void Bosses(std::vector<Image>& out)
{
    BossArt gun;
    gun.look.tunic = C(140, 30, 30), gun.look.trousers = C(60, 55, 60),
    gun.look.head = C(110, 115, 125);
    gun.look.skin = C(215, 160, 120), gun.look.boots = C(30, 28, 30), gun.look.belt = C(40, 35, 35);
    gun.look.trim = C(220, 180, 60), gun.look.gear = gHelmet, gun.look.arm = wCannon;
    // The boss scale of 0.89 is hardly above the soldiers' 0.86; the larger size comes mainly from
    // girth and height.
    gun.look.twin = true, gun.look.girth = 1.7f, gun.look.height = 1.12f;
    gun.walk = {326, 327, 328, 329}, gun.fire = {330, 331, 332}, gun.flashes = {331, 332};
    // Here the corpse's number comes before the fall; for the other four bosses it follows the
    // last falling picture.
    gun.fall = {334, 335, 336}, gun.corpse = 333, gun.scale = 0.89f;

    BossArt rocket;
    rocket.look.tunic = C(80, 100, 70), rocket.look.trousers = C(60, 70, 55),
    rocket.look.head = C(90, 100, 80);
    rocket.look.skin = C(210, 160, 120), rocket.look.boots = C(35, 30, 25),
    rocket.look.belt = C(70, 50, 30);
    rocket.look.trim = C(70, 140, 60), rocket.look.gear = gCrest, rocket.look.arm = wLauncher;
    rocket.look.armour = true, rocket.look.girth = 1.6f, rocket.look.height = 1.12f;
    rocket.walk = {337, 338, 339, 340}, rocket.fire = {341, 342, 343, 344},
    rocket.flashes = {342, 344};
    rocket.fall = {345, 346, 347}, rocket.corpse = 348, rocket.scale = 0.89f;

    BossArt melee;
    melee.look.tunic = C(100, 30, 135), melee.look.trousers = C(50, 40, 55),
    melee.look.head = C(200, 150, 115);
    melee.look.skin = C(205, 150, 110), melee.look.boots = C(30, 25, 25),
    melee.look.belt = C(60, 40, 30);
    melee.look.trim = C(200, 190, 170), melee.look.gear = gBare, melee.look.arm = wSmg,
    melee.look.twin = true;
    melee.look.apron = true, melee.look.girth = 1.75f, melee.look.height = 1.1f;
    melee.walk = {349, 350, 351, 352}, melee.fire = {353, 354, 355, 356},
    melee.flashes = {354, 356};
    melee.fall = {357, 358, 359, 360}, melee.corpse = 361, melee.scale = 0.89f;

    BossArt volley;
    volley.look.tunic = C(60, 60, 70), volley.look.trousers = C(50, 50, 60),
    volley.look.head = C(210, 170, 60);
    volley.look.skin = C(210, 160, 120), volley.look.boots = C(40, 35, 30),
    volley.look.belt = C(40, 35, 30);
    volley.look.trim = C(215, 175, 60), volley.look.gear = gCrest, volley.look.arm = wLauncher;
    volley.look.twin = true, volley.look.armour = true, volley.look.girth = 1.65f,
    volley.look.height = 1.12f;
    volley.walk = {362, 363, 364, 365}, volley.fire = {366, 367, 368, 369},
    volley.flashes = {367, 368};
    // Six pictures are enough for Boss to add smoke, here from 373 on.
    volley.fall = {370, 371, 372, 373, 374, 375}, volley.corpse = 376, volley.scale = 0.89f;

    BossArt fin;
    fin.look.tunic = C(140, 30, 110), fin.look.trousers = C(70, 30, 60),
    fin.look.head = C(70, 30, 90);
    fin.look.skin = C(190, 170, 160), fin.look.boots = C(25, 20, 30),
    fin.look.belt = C(150, 110, 40);
    fin.look.trim = C(170, 130, 50), fin.look.gear = gHood, fin.look.arm = wStaff,
    fin.look.cape = true;
    fin.look.robe = true;
    fin.look.girth = 1.75f, fin.look.height = 1.13f;
    fin.walk = {385, 386, 387, 388}, fin.fire = {389, 390}, fin.flashes = {390};
    // 391 and 392, between firing and falling, are left out of these lists because the resting
    // pictures below take them.
    fin.fall = {393, 394, 395, 396, 397, 398, 399}, fin.corpse = 400, fin.scale = 0.89f;
    // One job per boss: together they are the longest part of the sprite build.
    RunParallel({[&] { Boss(out, gun); }, [&] { Boss(out, rocket); }, [&] { Boss(out, melee); },
                 [&] { Boss(out, volley); }, [&] { Boss(out, fin); }});
    // Resting between volleys: down on one knee, breathing.
    for (int i = 0; i < 2; i++) {
        Pose rest;
        // The two pictures differ only in the lean, 18 and 24 degrees, which makes the breathing
        // when they alternate.
        rest.legL = 70, rest.kneeL = 100, rest.legR = -10, rest.kneeR = 80, rest.lean = 18 + i * 6,
        rest.tilt = 10;
        rest.hands = 3;
        out[391 + i] = Shot(BuildHuman(fin.look, rest), 0, fin.scale);
    }
}

// ---- the spectre ----

Model Spectre(int phase, float sink)
{
    // phase counts quarter turns of the floating motion, and sink runs from 0 (upright) to 1
    // (collapsed).
    Model m;
    const Col cloth = C(175, 205, 240);
    // Phases 0 to 3 give 0, 2, 0 and -2. Sinking fully takes off another 14, so phase 3 with sink
    // 1 gives -16 and puts the middle of the body at 18.
    float bob = std::sin(phase * 1.5708f) * 2.0f - sink * 14;
    float squash = 1 - sink * 0.5f;
    m.ellipsoid({0, 34 + bob, 0}, {9, 14 * squash, 6}, cloth);
    // The head drops by 8 more than the body, so it settles into the cloth as the figure
    // collapses.
    m.ellipsoid({0, 48 + bob - sink * 8, 0.5f}, {6, 6.5f * squash, 5.5f}, cloth * 1.05f);
    for (int k = 0; k < 7; k++) {  // the ragged hem
        float a = (k - 3) * 2.6f;
        // The k * 1.7 shifts each piece of the hem against its neighbour, so the edge ripples
        // instead of moving as one.
        float drop = 22 + bob + std::sin(k * 1.7f + phase * 1.5708f) * 2.5f;
        m.ellipsoid({a, drop, (k % 2) * 1.5f}, {2.2f, 4.5f * squash, 2.2f}, cloth * 0.9f);
    }
    for (int s = -1; s <= 1; s += 2) {
        // The eyes share the head's extra drop; the arms below follow only the body.
        m.ellipsoid({s * 2.3f, 49 + bob - sink * 8, 5.2f}, {1.3f, 1.7f * squash, 0.6f},
                    C(20, 20, 50));
        m.capsule({s * 8.5f, 40 + bob, 0},
                  {s * 12.5f, 31 + bob + std::sin(phase * 1.5708f + s) * 3, 3}, 2.0f,
                  cloth * 0.95f);
    }
    // The mouth drops by 6 where the head drops by 8, because the head also flattens. Upright it
    // is 5 below the head's centre, within a half height of 6.5; fully sunk it is 3 below, within
    // 3.25.
    m.ellipsoid({0, 43 + bob - sink * 6, 5.5f}, {1.8f, 1.2f, 0.5f}, C(30, 30, 60));
    return m;
}

// ---- projectiles ----

Model Rocket(Col body, Col nose)
{
    // Built along z with the nose at the positive end, so turning the view by yaw shows the rocket
    // from its different sides.
    Model m;
    M3 along = AlongY({0, 0, 1});
    m.cylinder({0, 14, 0}, 1.6f, 5.5f, body, along);
    m.ellipsoid({0, 14, 6.5f}, {1.6f, 1.6f, 2.8f}, nose);
    for (int i = 0; i < 4; i++) {
        // The same turn is applied to a fin's offset and to its box, so the four fins stand
        // outwards at 90 degree steps.
        M3 r = RotZ(i * 90.0f);
        m.box(V3{0, 14, -4} + r.apply({0, 2.2f, 0}), V3{0.3f, 1.3f, 1.6f}, nose * 0.8f, r);
    }
    m.ellipsoid({0, 14, -7.2f}, {1.3f, 1.3f, 1.9f}, C(255, 200, 80)).glow = 1;
    return m;
}

Image Puff(int stage, bool fire, int seed)
{
    Model m;
    // Stages 0 to 3 grow by 1, 1.45, 1.9 and 2.35, while the cloud rises by 1.5 units a stage.
    float grow = 1 + stage * 0.45f;
    for (int k = 0; k < 5; k++) {
        float x = (Hash(k, seed, 1) - 0.5f) * 6 * grow,
              y = 30 + (Hash(k, seed, 2) - 0.5f) * 6 * grow + stage * 1.5f;
        float r = (2.5f + Hash(k, seed, 3) * 2) * grow;
        Col c = fire
                    ? Mix(C(255, 230, 120), C(200, 60, 20), std::min(1.0f, stage / 2.0f + k * 0.1f))
                    : C(150, 150, 150) * (1.05f - stage * 0.12f);
        Prim& p = m.ellipsoid({x, y, float(k)}, {r, r, r}, c);
        if (fire && stage < 2)
            p.glow = 1;
    }
    // The cloud sits about 30 units up, and at scale 1.5 that is 45 texels. The extra 15 on the
    // ground line makes up for the enlargement and keeps the cloud near row 33, the middle of the
    // cell.
    return Shot(m, 0, 1.5f, 63.5f + 30 * 0.5f);
}

Image Blast(int stage, Col hot, int seed)
{
    Canvas cv(64, 64, Col{}, 0.0f);
    // The radius is 10, 15 and 20 for stages 0 to 2; the last stage is smoke without the bright
    // core.
    float r = 10 + stage * 5;
    for (int k = 0; k < 9; k++) {
        // Nine steps of 0.698 make one full circle, and the seed turns the whole ring, so two
        // blasts do not look alike.
        float a = k * 0.698f + seed, d = r * 0.55f * Hash(k, seed, stage);
        float cx = 32 + std::cos(a) * d, cy = 32 + std::sin(a) * d * 0.8f;
        float rr = r * (0.45f + 0.3f * Hash(k, seed + 1, stage));
        Col c = stage == 2 ? C(110, 100, 90) * (0.8f + 0.4f * Hash(k, 2, seed))
                           : Mix(hot, C(200, 60, 20), k / 9.0f);
        Disc(cv, cx, cy, rr, c);
    }
    if (stage < 2)
        Disc(cv, 32, 32, r * 0.45f, C(255, 250, 210));
    for (int k = 0; k < 10; k++) {  // flying sparks
        // The sparks fly ahead of the cloud at 12, 19 and 26 texels from the centre, which still
        // fits the 64-texel cell.
        float a = k * 0.628f + seed * 0.3f, d = r + 2 + stage * 2;
        Disc(cv, 32 + std::cos(a) * d, 32 + std::sin(a) * d * 0.85f, 1.0f, C(255, 220, 120));
    }
    return ToImage(cv, true);
}

Image Energy(int stage)
{
    Canvas cv(64, 64, Col{}, 0.0f);
    float pulse = 1 + 0.18f * std::sin(stage * 1.5708f);
    // Painted from the widest disc to the smallest; in another order the large disc would hide the
    // bright centre.
    Disc(cv, 32, 32, 9 * pulse, C(120, 40, 200));
    Disc(cv, 32, 32, 6.5f * pulse, C(190, 120, 255));
    Disc(cv, 32, 32, 3.5f * pulse, C(250, 230, 255));
    for (int k = 0; k < 4; k++) {
        // The four rays turn by 0.4 a stage. After four stages that is 1.6, almost the quarter
        // turn at which the rays look the same again, so the loop closes without a visible jump.
        float a = k * 1.5708f + stage * 0.4f;
        Line(cv, 32 + std::cos(a) * 6, 32 + std::sin(a) * 6, 32 + std::cos(a) * 13,
             32 + std::sin(a) * 13, 1.3f, C(220, 180, 255));
    }
    return ToImage(cv, true);
}

}  // namespace

// Fills sprites 54 to 400, each written once. out must hold at least 401 images beforehand and
// must not be resized while the jobs run, since they all assign into it by index.
void MakeEnemies(std::vector<Image>& out)
{
    // Every job writes its own sprite numbers only.
    RunParallel({
        [&] {
            Soldier(out, {54, 62, 94, 98, 99, {95, 96, 97}, {100, 101, 102}, {101}, GuardLook()});
        },
        [&] { Dog(out); },
        [&] {
            Soldier(
                out,
                {142, 150, 182, 186, 187, {183, 184, 185}, {188, 189, 190}, {189}, WardenLook()});
        },
        [&] {
            // 235 is missing from the fall because it is the second pain picture; the officer's
            // 286 is left out for the same reason.
            Soldier(out, {191,
                          199,
                          231,
                          235,
                          237,
                          {232, 233, 234, 236},
                          {238, 239, 240, 241},
                          {238, 240},
                          MutantLook()});
        },
        [&] {
            Soldier(out, {242,
                          250,
                          282,
                          286,
                          288,
                          {283, 284, 285, 287},
                          {289, 290, 291},
                          {290},
                          OfficerLook()});
        },
        [&] {
            Model rocket = Rocket(C(130, 135, 140), C(190, 40, 30));
            Model volley = Rocket(C(90, 120, 70), C(230, 190, 50));
            for (int view = 0; view < 8; view++) {
                // The rocket lies 14 units up, so scale 2.2 brings it to about row 33, the middle
                // of the cell.
                out[292 + view] = Shot(rocket, -45.0f * view, 2.2f, 63.5f);
                out[307 + view] = Shot(volley, -45.0f * view, 2.2f, 63.5f);
            }
            for (int i = 0; i < 4; i++)
                out[300 + i] = Puff(i, false, 1), out[315 + i] = Puff(i, false, 2);
            for (int i = 0; i < 3; i++)
                out[304 + i] = Blast(i, C(255, 220, 90), 1),
                          out[319 + i] = Blast(i, C(255, 160, 220), 4);
            for (int i = 0; i < 4; i++)
                out[322 + i] = Energy(i);
            for (int i = 0; i < 4; i++)
                out[377 + i] = Shot(Spectre(i, 0), 0);
            // The collapse goes on floating: the phase advances while sink steps through 0.25,
            // 0.5, 0.75 and 1.
            for (int i = 0; i < 4; i++)
                out[381 + i] = Shot(Spectre(i, 0.25f * (i + 1)), 0);
        },
        [&] { Bosses(out); },
    });
}

}  // namespace hlv::art
