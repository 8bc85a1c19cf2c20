// Sprites 0..53: the demo marker and the static objects (decorations, furniture, treasure,
// food, first aid, keys, ammunition, weapons, the full heal and the relic).
#include <cmath>

#include "art.h"
#include "art_parts.h"
#include "figures.h"

namespace hlv::art {
namespace {

// Takes a reference it can change, because the outline is drawn into the caller's canvas. A
// temporary cannot be passed, so results of the canvas functions have to be stored in a variable
// first.
Image Done(Canvas& cv)
{
    Outline(cv);
    return ToImage(cv, true);
}

// A model on the floor, seen from a little above (statics are mostly below eye level).
Image Solid(const Model& m, float elevation = 18, float scale = 1, float yaw = 0)
{
    Canvas cv = SpriteCanvas();
    View v;
    v.elevation = elevation, v.scale = scale, v.yaw = yaw;
    // Puts height 0 of the model close to the bottom row of the 64-row sprite, so objects stand on
    // the floor.
    v.groundY = 62.5f;
    Render(cv, m, v);
    return Done(cv);
}

// A model hanging from the ceiling: the top of the picture is the ceiling.
Image Hanging(const Model& m, float elevation = -8)
{
    Canvas cv = SpriteCanvas();
    View v;
    // The negative elevation looks up from below. Models hung this way are still measured from the
    // floor, with their chains or rods reaching about 63 or more so that they meet the top edge.
    v.elevation = elevation, v.groundY = 63.5f;
    Render(cv, m, v);
    return Done(cv);
}

// Has to be drawn before the object, which then covers the middle of it and leaves only the rim on
// the floor.
void Shadow(Canvas& cv, float rx)
{
    Ellipse(cv, 32, 62, rx, 2, C(10, 10, 10), 0.55f);
}

Model Barrel(Col wood, Col band, bool metal)
{
    Model m;
    // Boxes and cylinders are given by their centre and half sizes, here and in the models below:
    // centre 14 with half height 14 stands from 0 to 28.
    m.cylinder({0, 14, 0}, 10, 14, wood);
    // The bulge is wider than the straight cylinder only around the middle, from about y 9 to 19.
    // At the bands the cylinder is the outer surface, so both band radii need only exceed 10.
    m.ellipsoid({0, 14, 0}, {11, 12, 11}, wood * 1.05f);
    for (float y : {4.0f, 24.0f})
        m.cylinder({0, y, 0}, metal ? 10.8f : 11.2f, 1.2f, band);
    if (metal)
        m.cylinder({0, 28.3f, 0}, 9.5f, 0.4f, wood * 0.8f);
    return m;
}

Model Table(bool chairs)
{
    Model m;
    const Col wood = C(135, 85, 45);
    m.box({0, 19, 0}, {16, 1.5f, 10}, wood);
    // The legs reach y 18 while the underside of the top is at 17.5, so they end inside it and no
    // gap shows.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sz = -1; sz <= 1; sz += 2)
            m.box({sx * 14.0f, 9, sz * 8.0f}, {1.2f, 9, 1.2f}, wood * 0.8f);
    if (chairs)
        for (int s = -1; s <= 1; s += 2) {
            // Seats start at x 17, just clear of the table's edge at 16, and the backs stand on
            // the far side so that the chairs face the table.
            m.box({s * 21.0f, 11, 0}, {4, 1, 4}, wood * 0.9f);
            m.box({s * 24.5f, 19, 0}, {0.8f, 8, 4}, wood * 0.9f);
            for (int k = -1; k <= 1; k += 2)
                m.box({s * 21.0f, 5, k * 3.2f}, {0.8f, 5, 0.8f}, wood * 0.7f);
        }
    return m;
}

Model Lamp(Col shade, float height)
{
    Model m;
    m.cylinder({0, 1, 0}, 6, 1, C(60, 60, 65));
    m.capsule({0, 1, 0}, {0, height, 0}, 1, C(150, 130, 60));
    // The shape calls hand back the part just added, which lets its glow be set in the same
    // statement.
    m.cylinder({0, height + 3, 0}, 5.5f, 3.5f, shade).glow = 0.0f;
    // The bulb reaches down to height - 1.5 while the shade ends at height - 0.5, so a bright
    // sliver shows below it.
    m.ellipsoid({0, height + 0.5f, 0}, {3, 2, 3}, C(255, 250, 200)).glow = 1;
    return m;
}

Model Pillar()
{
    Model m;
    const Col stone = C(160, 155, 145);
    m.box({0, 2, 0}, {10, 2, 10}, stone * 0.9f);
    m.cylinder({0, 33, 0}, 7, 28, stone);
    m.box({0, 61.5f, 0}, {10, 2.5f, 10}, stone * 0.9f);
    // The step of 0.785 is an eighth of a turn in radians. The ribs are centred on the shaft's
    // surface, so half of each one stands out.
    for (int i = 0; i < 8; i++) {
        float a = i * 0.785f;
        m.capsule({std::cos(a) * 7, 6, std::sin(a) * 7}, {std::cos(a) * 7, 58, std::sin(a) * 7},
                  0.9f, stone * 0.85f);
    }
    return m;
}

Model Plant(bool tree)
{
    Model m;
    m.cylinder({0, 6, 0}, 7, 6, C(170, 90, 50));
    m.cylinder({0, 12, 0}, 8, 1, C(150, 80, 45));
    if (tree)
        m.capsule({0, 12, 0}, {0, 34, 0}, 1.5f, C(100, 65, 35));
    int n = tree ? 9 : 6;
    for (int i = 0; i < n; i++) {
        // Steps of 2.4 radians, close to the golden angle, keep the leaf clumps from lining up in
        // spokes however many there are.
        float a = i * 2.4f, r = tree ? 8 : 5;
        V3 c{std::cos(a) * r * Hash(i, 1, 7),
             (tree ? 40 : 17) + (Hash(i, 2, 7) - 0.5f) * (tree ? 14 : 6),
             std::sin(a) * r * Hash(i, 3, 7)};
        // A tree has larger clumps of varying size, placed around y 40 instead of 17, to make a
        // crown over the trunk.
        float s = tree ? 7 + Hash(i, 4, 7) * 3 : 4.5f;
        m.ellipsoid(c, {s, s * 0.8f, s}, C(50, 120, 40) * (0.8f + Hash(i, 5, 7) * 0.4f));
    }
    return m;
}

// Used both hanging and standing on the floor; the view decides which. The chain up to y 63 is
// part of the model either way.
Model Cage(int contents)
{
    Model m;
    const Col iron = C(90, 90, 95);
    m.cylinder({0, 1, 0}, 11, 1, iron);
    m.cylinder({0, 41, 0}, 11, 1, iron);
    m.capsule({0, 42, 0}, {0, 63, 0}, 0.8f, iron * 0.8f);
    for (int i = 0; i < 10; i++) {
        float a = i * 0.628f;
        m.capsule({std::cos(a) * 10.5f, 1, std::sin(a) * 10.5f},
                  {std::cos(a) * 10.5f, 41, std::sin(a) * 10.5f}, 0.6f, iron);
    }
    // The eye sockets sit on the +z side of the skull, which is the side facing the viewer at yaw
    // 0. The same holds for the skull in Bones.
    if (contents) {  // bones heaped in the bottom
        const Col bone = C(225, 220, 195);
        m.ellipsoid({-2, 6, 1}, {3.2f, 3.6f, 3.2f}, bone);
        m.ellipsoid({-2.8f, 6.4f, 3.8f}, {0.8f, 0.9f, 0.4f}, C(30, 25, 20));
        m.ellipsoid({-0.9f, 6.4f, 3.9f}, {0.8f, 0.9f, 0.4f}, C(30, 25, 20));
        m.capsule({-6, 3, -3}, {7, 2.5f, 2}, 0.9f, bone);
        m.capsule({3, 2.5f, -4}, {6, 3, 4}, 0.8f, bone);
    }
    return m;
}

// The seed changes only how the six loose bones are scattered. The skull stays in the same place,
// so it can be recognised in every variant.
Model Bones(int seed)
{
    Model m;
    const Col bone = C(225, 220, 195);
    for (int i = 0; i < 6; i++) {
        // The spread is 24 across but only 10 in depth, which keeps the heap low and wide in the
        // picture.
        float x = (Hash(i, seed, 1) - 0.5f) * 24, z = (Hash(i, seed, 2) - 0.5f) * 10;
        float a = Hash(i, seed, 3) * 6.28f;
        m.capsule({x, 1, z}, {x + std::cos(a) * 7, 1.2f, z + std::sin(a) * 4}, 0.9f,
                  bone * (0.9f + Hash(i, seed, 4) * 0.15f));
    }
    m.ellipsoid({3, 2.8f, 1}, {2.9f, 2.7f, 3}, bone);
    m.ellipsoid({2, 2.8f, 3.8f}, {0.7f, 0.8f, 0.4f}, C(30, 25, 20));
    m.ellipsoid({3.9f, 2.8f, 3.8f}, {0.7f, 0.8f, 0.4f}, C(30, 25, 20));
    return m;
}

Model Armour()
{
    Look l;
    const Col steel = C(170, 175, 185);
    // The skin gets the metal colour as well, so no face shows and the figure reads as an empty
    // suit.
    l.tunic = steel, l.trousers = steel * 0.9f, l.head = steel, l.skin = steel * 0.8f,
    l.boots = steel * 0.7f;
    l.belt = C(90, 60, 30), l.trim = C(200, 170, 80), l.gear = gCrest, l.arm = wNone,
    l.armour = true;
    Pose p;
    p.hands = 3;
    Model m = BuildHuman(l, p);
    // The figure is built with wNone, so the pole and its blade are added here as separate parts
    // beside it.
    m.capsule({9, 0, 4}, {9, 62, 4}, 0.8f, C(110, 80, 45));
    m.ellipsoid({9, 62, 4}, {1.6f, 3, 0.5f}, steel);
    m.box({0, 1, 0}, {12, 1, 7}, C(100, 95, 90));
    return m;
}

Model Statue()
{
    Look l;
    const Col stone = C(150, 150, 145);
    l.tunic = stone, l.trousers = stone, l.head = stone, l.skin = stone, l.boots = stone,
    l.belt = stone, l.trim = stone;
    l.gear = gHood, l.arm = wNone;
    Pose p;
    p.hands = 3;
    Model m = BuildHuman(l, p);
    // Repaints every part in stone but keeps a trace of its old red value as shading: red 150
    // gives 0.9 + 0.1 * 150 / 255, about 0.96. Clearing the glow stops any part from shining.
    for (Prim& pr : m.prims)
        pr.glow = 0, pr.col = stone * (0.9f + 0.1f * pr.col.r / 255.0f);
    // Lifts the figure by 8, the height of the plinth's top, before the two are joined.
    m.transform(M3{}, {}, {0, 8, 0});
    Model s;
    s.box({0, 4, 0}, {11, 4, 8}, C(120, 115, 110));
    s.append(m);
    // The statue is man-sized on a plinth: scale it into the picture.
    for (Prim& pr : s.prims) {
        // Every length has to shrink by the same factor: both end points, the radius and the half
        // sizes. Leaving one out would pull the parts away from each other. Scaling after append
        // keeps the feet on the plinth, whose top moves from 8 to 7.04.
        auto sc = [](V3 v) { return V3{v.x * 0.88f, v.y * 0.88f, v.z * 0.88f}; };
        pr.a = sc(pr.a), pr.b = sc(pr.b), pr.r *= 0.88f, pr.size = sc(pr.size);
    }
    return s;
}

Model Well(bool water)
{
    Model m;
    const Col stone = C(140, 135, 125);
    for (int i = 0; i < 12; i++) {
        // Twelve steps of 0.5236 make a full turn. RotY takes degrees, hence the factor 57.3, and
        // turns each stone to match its place on the ring.
        float a = i * 0.5236f;
        // Every second stone is 0.6 less in half height around the same centre, so the rim
        // alternates between 14 and 13.4 and looks uneven.
        m.box({std::cos(a) * 11, 7, std::sin(a) * 11}, {3.4f, 7 - (i % 2) * 0.6f, 2},
              stone * (0.85f + Hash(i, 0, 9) * 0.3f), RotY(-a * 57.3f));
    }
    // The surface lies below the rim, so the stones still stand up around it. A dry well differs
    // only in this colour.
    m.cylinder({0, 11, 0}, 9, 0.5f, water ? C(40, 80, 160) : C(20, 18, 16));
    for (int s = -1; s <= 1; s += 2)
        m.box({s * 12.0f, 20, 0}, {1.2f, 13, 1.2f}, C(110, 70, 35));
    m.box({0, 32, 0}, {14, 1.2f, 1.2f}, C(110, 70, 35));
    // The rope ends at y 22, exactly the top of the bucket below it.
    m.capsule({0, 32, 0}, {0, 22, 0}, 0.4f, C(150, 140, 110));
    m.cylinder({0, 20, 0}, 2.2f, 2, C(120, 80, 40));
    return m;
}

Model Crate(int stack)
{
    Model m;
    const Col wood = C(160, 115, 60);
    for (int i = 0; i < stack; i++) {
        // The places are worked out for at most three crates: two on the floor at x -6 and 8, and
        // the third at y 22.5, resting on their tops at 15. A fourth would land on the floor among
        // them.
        V3 c{i == 2 ? 0.0f : (i ? 8.0f : -6.0f), i == 2 ? 22.5f : 7.5f, i == 1 ? -3.0f : 0.0f};
        M3 r = RotY(i * 17.0f);
        m.box(c, {7.5f, 7.5f, 7.5f}, wood * (0.9f + 0.1f * i), r);
        // The plank's offset is turned with the crate before it is added to the centre; otherwise
        // the planks would leave the face of a rotated crate.
        for (int e = -1; e <= 1; e += 2)
            m.box(c + r.apply({0, e * 6.5f, 7.6f}), {7.5f, 1, 0.3f}, wood * 0.7f, r);
    }
    return m;
}

Model Brazier()
{
    Model m;
    m.capsule({0, 0, 0}, {0, 38, 0}, 1.6f, C(80, 80, 85));
    // Three legs a third of a turn apart, meeting the pole at y 12.
    for (int i = 0; i < 3; i++) {
        float a = i * 2.094f;
        m.capsule({std::cos(a) * 8, 0, std::sin(a) * 8}, {0, 12, 0}, 1, C(70, 70, 75));
    }
    m.ellipsoid({0, 41, 0}, {9, 4, 9}, C(90, 85, 80));
    // Hash varies the height and the mix of orange and yellow for each flame, so the ring does not
    // look regular.
    for (int i = 0; i < 6; i++) {
        float a = i * 1.05f;
        m.ellipsoid({std::cos(a) * 4, 46 + Hash(i, 0, 2) * 5, std::sin(a) * 4}, {2.5f, 5, 2.5f},
                    Mix(C(255, 120, 20), C(255, 220, 80), Hash(i, 1, 2)))
            .glow = 1;
    }
    // A paler flame in the middle rises through the others as the hot core.
    m.ellipsoid({0, 47, 0}, {2.5f, 6, 2.5f}, C(255, 250, 200)).glow = 1;
    return m;
}

Model Stove()
{
    Model m;
    const Col iron = C(70, 70, 78);
    m.box({0, 12, 0}, {12, 12, 9}, iron);
    // Each layer stands a little further out than the last: the body ends at z 9, the door at 9.5
    // and the fire at 9.7. Equal depths would leave it unclear which one is seen.
    m.box({0, 9, 9.2f}, {6, 5, 0.3f}, C(40, 40, 45));
    m.box({0, 9, 9.5f}, {4.5f, 3.5f, 0.2f}, C(255, 150, 40)).glow = 1;
    m.cylinder({7, 38, -4}, 2.5f, 14, iron * 0.9f);
    for (int s = -1; s <= 1; s += 2)
        m.cylinder({s * 5.5f, 24.5f, 1}, 3.5f, 0.6f, C(40, 40, 45));
    return m;
}

Model Bed()
{
    Model m;
    const Col wood = C(120, 80, 45);
    m.box({0, 7, 0}, {11, 2, 22}, wood);
    m.box({0, 10, 2}, {10, 2, 19}, C(215, 215, 200));
    // Slightly wider than the mattress, 10.3 against 10, so the blanket hangs over its sides and
    // hides the edge.
    m.box({0, 11.5f, 8}, {10.3f, 1.2f, 13}, C(60, 90, 150));
    m.ellipsoid({0, 12.5f, -15}, {7, 2, 3.5f}, C(235, 235, 225));
    m.box({0, 13, -22}, {11, 13, 1}, wood * 0.9f);
    for (int s = -1; s <= 1; s += 2)
        for (int e = -1; e <= 1; e += 2)
            m.box({s * 10.0f, 3, e * 21.0f}, {1, 3, 1}, wood * 0.8f);
    return m;
}

Model Flag()
{
    Model m;
    m.cylinder({0, 1.5f, 0}, 6, 1.5f, C(90, 90, 95));
    m.capsule({0, 1, 0}, {0, 62, 0}, 1, C(150, 120, 60));
    m.ellipsoid({0, 62, 0}, {1.8f, 1.8f, 1.8f}, C(220, 190, 70));
    // Six narrow panels stand in for cloth. Each is 2.2 wide but placed 2.1 apart, so they overlap
    // by a hair, while the sine moves them in depth to make a ripple.
    for (int i = 0; i < 6; i++)
        m.box({6.0f + i * 2.1f, 48, std::sin(i * 1.2f) * 1.2f}, {1.1f, 10, 0.4f},
              i % 2 ? C(150, 25, 25) : C(160, 30, 30));
    return m;
}

Model Rack()
{
    Model m;
    const Col wood = C(110, 70, 35);
    m.box({0, 2, 0}, {14, 2, 4}, wood);
    m.box({0, 28, -2}, {14, 1.2f, 1.5f}, wood);
    for (int i = 0; i < 4; i++) {
        // Spreads the four shafts evenly around the middle: x -10.5, -3.5, 3.5 and 10.5. They lean
        // back slightly towards the upper rail.
        float x = -10.5f + i * 7;
        m.capsule({x, 3, 1}, {x, 50, -1}, 0.8f, C(130, 90, 50));
        m.ellipsoid({x, 53, -1.2f}, {1.4f, 3.5f, 0.5f}, C(190, 195, 205));
    }
    return m;
}

Model Urn()
{
    Model m;
    const Col blue = C(50, 80, 170);
    m.ellipsoid({0, 12, 0}, {8, 11, 8}, blue);
    m.cylinder({0, 24, 0}, 4, 3, blue * 0.9f);
    m.cylinder({0, 27.5f, 0}, 5.5f, 1, blue * 1.1f);
    m.cylinder({0, 1.5f, 0}, 5, 1.5f, blue * 0.8f);
    // A flat disc 0.2 wider than the body, so only its rim comes through as a gold band.
    m.ellipsoid({0, 13, 0}, {8.2f, 1.2f, 8.2f}, C(220, 190, 80));
    return m;
}

Model Basin()
{
    Model m;
    const Col stone = C(150, 150, 155);
    m.cylinder({0, 7, 0}, 3.5f, 7, stone * 0.9f);
    m.cylinder({0, 17, 0}, 13, 3, stone);
    // The bowl is a solid cylinder that ends at y 20, so the water must rise just above it, to
    // 20.2, or it would be hidden inside.
    m.cylinder({0, 19.8f, 0}, 11, 0.4f, C(60, 110, 190));
    m.cylinder({0, 1, 0}, 7, 1, stone * 0.8f);
    return m;
}

Model Pots()
{
    Model m;
    m.box({0, 60, 0}, {18, 1, 1}, C(90, 90, 95));
    for (int s = -1; s <= 1; s += 2)
        m.capsule({s * 14.0f, 67, 0}, {s * 14.0f, 60, 0}, 0.8f, C(70, 70, 70));
    for (int i = 0; i < 4; i++) {
        float x = -13.5f + i * 9;
        // Odd pots hang at 42 and even ones at 48; the odd ones are also wider and
        // copper-coloured.
        float drop = 48 - (i % 2) * 6;
        m.capsule({x, 60, 0}, {x, drop + 5, 0}, 0.5f, C(70, 70, 70));
        m.cylinder({x, drop, 0}, 3.6f + (i % 2), 2.5f, i % 2 ? C(170, 110, 60) : C(120, 120, 130));
    }
    return m;
}

Model Chains()
{
    Model m;
    for (int c = 0; c < 3; c++) {
        // The multiplication comes before the remainder, so the lengths are 18, 18 + 9 = 27 and 18
        // + 18 % 14 = 22, with 6, 9 and 7 links.
        float x = -10 + c * 10.0f, len = 18 + c * 9 % 14;
        // Links swap their wide and narrow sides in turn, as in a real chain where each one is at
        // right angles to the next.
        for (int l = 0; l < int(len / 3); l++)
            m.ellipsoid({x, 62.0f - l * 3, 0}, {l % 2 ? 0.6f : 1.3f, 1.8f, l % 2 ? 1.3f : 0.6f},
                        C(110, 110, 115));
        m.box({x, 62.0f - len - 1, 0}, {1, 1.8f, 1}, C(90, 90, 95));
    }
    return m;
}

Model Chandelier()
{
    Model m;
    m.capsule({0, 63, 0}, {0, 50, 0}, 0.6f, C(120, 100, 50));
    m.cylinder({0, 48, 0}, 14, 1, C(170, 140, 60));
    for (int i = 0; i < 8; i++) {
        float a = i * 0.785f;
        V3 c{std::cos(a) * 13, 50.5f, std::sin(a) * 13};
        m.cylinder(c, 0.9f, 1.8f, C(235, 230, 210));
        // The candle ends at y 52.3 and the flame begins at 52, so they touch.
        m.ellipsoid(c + V3{0, 3, 0}, {0.9f, 1.5f, 0.9f}, C(255, 210, 90)).glow = 1;
    }
    return m;
}

Model CeilingLamp()
{
    Model m;
    m.capsule({0, 67, 0}, {0, 52, 0}, 0.7f, C(60, 60, 60));
    m.ellipsoid({0, 49, 0}, {9, 4, 9}, C(40, 130, 70));
    // Reaches half a unit below the shade, which the view from underneath makes visible.
    m.ellipsoid({0, 46.5f, 0}, {3, 2, 3}, C(255, 250, 210)).glow = 1;
    return m;
}

Model Bucket()
{
    Model m;
    m.cylinder({0, 5, 0}, 5, 5, C(120, 120, 125));
    m.cylinder({0, 9.6f, 0}, 4.4f, 0.3f, C(60, 100, 170));
    m.cylinder({0, 2, 0}, 5.2f, 0.6f, C(80, 80, 85));
    m.cylinder({0, 8, 0}, 5.2f, 0.6f, C(80, 80, 85));
    return m;
}

// ---- pickups ----

Canvas KeyItem(Col metal)
{
    Canvas cv = SpriteCanvas();
    Shadow(cv, 9);
    Disc(cv, 26, 50, 6, metal);
    Disc(cv, 26, 50, 2.5f, Col{}, 0);
    // Painting can only add colour, so the hole in the bow is made by clearing the alpha of pixels
    // whose centre lies within 2.5 of (26, 50). Pixel (25, 49) is cut; (28, 50), at about 2.55,
    // stays. It must follow the disc that fills the bow.
    for (int y = 47; y < 54; y++)
        for (int x = 23; x < 30; x++)
            if (std::hypot(x + 0.5f - 26, y + 0.5f - 50) < 2.5f)
                cv.al(x, y) = 0;
    Rect(cv, 31, 49, 13, 3, metal);
    Rect(cv, 39, 52, 2, 4, metal), Rect(cv, 42, 52, 2, 3, metal);
    // A lighter top row on the shaft gives the flat shape an edge that catches the light.
    Rect(cv, 31, 49, 13, 1, metal * 1.3f);
    Disc(cv, 24, 47, 1.2f, metal * 1.5f);
    return cv;
}

Canvas Food(bool bowl)
{
    Canvas cv = SpriteCanvas();
    Shadow(cv, 14);
    // The bowl is finished here and returns; everything after this block belongs to the plate.
    // Both are layered from back to front.
    if (bowl) {
        Ellipse(cv, 32, 55, 11, 6, C(150, 90, 50));
        Ellipse(cv, 32, 52, 10, 3.5f, C(120, 70, 30));
        for (int i = 0; i < 6; i++)
            Disc(cv, 26 + i * 2.3f, 51.5f + (i % 2), 1.6f, C(170, 110, 60));
        return cv;
    }
    Ellipse(cv, 32, 56, 16, 5, C(230, 230, 225));
    Ellipse(cv, 32, 55.5f, 12, 3.5f, C(250, 250, 245));
    Ellipse(cv, 31, 51, 9, 5.5f, C(170, 95, 40));
    Ellipse(cv, 29, 49.5f, 5, 2.5f, C(210, 140, 70));
    Line(cv, 38, 50, 43, 46, 2.2f, C(150, 80, 35));
    Disc(cv, 43.5f, 45.5f, 1.8f, C(235, 230, 210));
    Disc(cv, 22, 54, 2, C(60, 140, 40)), Disc(cv, 41, 55, 2, C(200, 40, 30));
    return cv;
}

Canvas FirstAid()
{
    Canvas cv = SpriteCanvas();
    Shadow(cv, 15);
    Model m;
    m.box({0, 6, 0}, {13, 6, 7}, C(235, 235, 230));
    m.box({0, 6, 0}, {13.2f, 1.5f, 7.2f}, C(40, 140, 70));
    m.box({0, 12.5f, 0}, {4, 0.8f, 1.2f}, C(60, 60, 60));
    View v;
    v.elevation = 25, v.groundY = 62.5f;
    // The heart below is drawn in picture pixels over the finished model, so a change to this view
    // or to the box means moving the heart by hand.
    Render(cv, m, v);
    // A red heart on the lid: our medical mark.
    Disc(cv, 30.2f, 47.5f, 2.1f, C(210, 30, 30));
    Disc(cv, 33.8f, 47.5f, 2.1f, C(210, 30, 30));
    Poly(cv, {28.2f, 48.3f, 35.8f, 48.3f, 32, 52.5f}, C(210, 30, 30));
    return cv;
}

Canvas Clip(bool box)
{
    Canvas cv = SpriteCanvas();
    Shadow(cv, box ? 14 : 8);
    Model m;
    if (box) {
        m.box({0, 6, 0}, {11, 6, 7}, C(90, 100, 60));
        m.box({0, 12.3f, 0}, {11.2f, 0.6f, 7.2f}, C(70, 80, 45));
        m.box({0, 7, 7.1f}, {5, 2.2f, 0.2f}, C(220, 200, 90));
    } else {
        // A magazine lying on its side, the top rounds showing at its mouth: flat shapes read
        // better at this size than a small model.
        const Col steel = C(78, 82, 94), lit = C(140, 146, 160), dark = C(40, 42, 50),
                  brass = C(225, 180, 60);
        // The dark shape is slightly larger than the steel one painted over it, which leaves a
        // thin dark rim around the magazine.
        Poly(cv, {21.5f, 50.5f, 41, 48.5f, 43, 56.5f, 23.5f, 58.5f}, dark);
        Poly(cv, {22.5f, 51, 40.5f, 49.2f, 41.8f, 54.5f, 23.5f, 56.5f}, steel);
        Line(cv, 23, 51.6f, 40.4f, 49.8f, 1.0f, lit);
        // Each groove is 4.5 further right and 0.45 higher, matching the slope of the top edge,
        // which rises 1.8 over 18.
        for (int i = 0; i < 3; i++)
            Line(cv, 27 + i * 4.5f, 52.2f - i * 0.45f, 27.6f + i * 4.5f, 56 - i * 0.45f, 0.7f,
                 dark);
        Poly(cv, {40.5f, 48, 43.5f, 47.8f, 45, 56.2f, 42, 56.8f}, dark);  // floor plate
        for (int i = 0; i < 2; i++) {
            float y = 51.5f + i * 2.6f;
            Line(cv, 16.5f, y + 0.3f, 22.5f, y, 2.2f, brass);
            Disc(cv, 16.2f, y + 0.3f, 1.1f, C(190, 110, 50));
            Line(cv, 17.5f, y - 0.5f, 22, y - 0.7f, 0.6f, C(255, 230, 140));
        }
        return cv;
    }
    View v;
    v.elevation = 25, v.groundY = 62.5f, v.scale = box ? 1.1f : 1.8f;
    Render(cv, m, v);
    return cv;
}

// The machine gun of the player's hands dropped on the floor, seen from its right side and a
// little above: muzzle to the right, resting on its grip and the jacket's nose, the magazine
// sticking out towards the viewer.
Canvas MachineGunItem()
{
    Canvas cv = SpriteCanvas();
    Shadow(cv, 21);
    Model g = MachineGunModel();
    // The gun model points along z, so a quarter turn lays it across the picture. The last vector
    // moves the pivot at z -12 to the middle.
    g.transform(RotY(-90), {0, 0, -12}, {0, 0, 12});  // centred on the spot it lies on
    g.transform(RotZ(-13), {0, 0, 0});  // the muzzle down on the floor, the grip's heel too
    // Must come after both turns, since they change which point is lowest. A lowest point of -3
    // lifts the gun by 3, so it just touches the floor.
    g.transform(M3{}, {0, 0, 0}, {-1, -g.lowest(), 0});
    View v;
    v.elevation = 24, v.scale = 1.3f, v.groundY = 61.5f, v.light = {-0.3f, 0.75f, 0.6f};
    Render(cv, g, v);
    return cv;
}

// The chain gun of the player's hands set down on its housing and handles, barrels to the
// right, seen from its right side and a little above.
Canvas ChainGunItem()
{
    Canvas cv = SpriteCanvas();
    Shadow(cv, 20);
    Model g = ChainGunModel(10);
    g.transform(RotY(-90), {0, 0, -16}, {0, 0, 16});  // centred on the spot it stands on
    // Measured after the turn, like the machine gun, so the housing rests exactly at height 0.
    g.transform(M3{}, {0, 0, 0}, {-1, -g.lowest(), 0});
    View v;
    v.elevation = 24, v.scale = 1.2f, v.groundY = 61.5f, v.light = {-0.3f, 0.75f, 0.6f};
    Render(cv, g, v);
    return cv;
}

// Kinds 0 to 3 are known; any other gives an empty model and so a blank picture.
Model Treasure(int kind)
{
    Model m;
    const Col gold = C(235, 185, 45), silver = C(210, 210, 220);
    switch (kind) {
    case 0:  // a pile of coins
        for (int i = 0; i < 14; i++) {
            // Five coins to a layer, through whole-number division: coins 0..4 lie at 0.6, 5..9 at
            // 1.9 and the last four at 3.2. Within a layer the distance from the centre grows from
            // 1 to 7.4.
            float a = i * 2.4f, r = 1 + (i % 5) * 1.6f;
            m.cylinder({std::cos(a) * r, 0.6f + (i / 5) * 1.3f, std::sin(a) * r}, 2.4f, 0.5f,
                       gold * (0.85f + Hash(i, 0, 3) * 0.3f));
        }
        break;
    case 1:  // a goblet
        m.cylinder({0, 0.8f, 0}, 5, 0.8f, gold);
        m.capsule({0, 1, 0}, {0, 9, 0}, 1.1f, gold);
        m.ellipsoid({0, 13, 0}, {5, 5, 5}, gold);
        m.cylinder({0, 16.5f, 0}, 5, 1.2f, gold * 1.05f);
        m.ellipsoid({0, 12.5f, 4.6f}, {1.2f, 1.2f, 0.6f}, C(200, 20, 40));
        break;
    case 2:  // a jewelled casket
        m.box({0, 5, 0}, {10, 5, 6}, C(120, 60, 25));
        m.box({0, 11, 0}, {10.3f, 1.5f, 6.3f}, gold);
        m.box({0, 5, 6.1f}, {2, 2, 0.3f}, gold);
        for (int i = 0; i < 3; i++)
            m.ellipsoid({-6.0f + i * 6, 8, 6.2f}, {1, 1, 0.5f},
                        i == 1 ? C(40, 180, 60) : C(200, 30, 40));
        break;
    case 3:  // a crown
        m.cylinder({0, 3.5f, 0}, 8, 3.5f, gold);
        for (int i = 0; i < 8; i++) {
            float a = i * 0.785f;
            m.ellipsoid({std::cos(a) * 7.8f, 8.5f, std::sin(a) * 7.8f}, {1.3f, 2.8f, 1.3f}, gold);
            m.ellipsoid({std::cos(a) * 8.1f, 3.5f, std::sin(a) * 8.1f}, {1, 1, 1},
                        i % 2 ? C(200, 20, 40) : C(40, 90, 220));
        }
        // The lining is narrower than the gold band, 7.4 against 8, so it stays inside the crown.
        m.cylinder({0, 2, 0}, 7.4f, 1.6f, C(150, 20, 40));
        (void)silver;
        break;
    }
    return m;
}

Canvas Glowing(Col core, Col rim, float y, float r)
{
    Canvas cv = SpriteCanvas();
    for (int j = 0; j < 64; j++)
        for (int i = 0; i < 64; i++) {
            float d = std::hypot(i + 0.5f - 32, j + 0.5f - y);
            // The halo fades from 0.9 at the edge of the ball to nothing at 1.6 times its radius.
            // With r = 8, a pixel at distance 10.4 gets 2.4 / 4.8 * 0.9 = 0.45.
            if (d < r * 1.6f && d > r)
                cv.put(i, j, rim, (r * 1.6f - d) / (r * 0.6f) * 0.9f);
        }
    Disc(cv, 32, y, r, rim);
    Disc(cv, 32, y, r * 0.72f, core);
    Disc(cv, 30, y - r * 0.35f, r * 0.3f, C(255, 255, 255));
    return cv;
}

Canvas Relic()
{
    Canvas cv = SpriteCanvas();
    Model m;
    m.cylinder({0, 2, 0}, 7, 2, C(120, 110, 100));
    m.cylinder({0, 8, 0}, 3, 4, C(140, 130, 120));
    m.cylinder({0, 12.5f, 0}, 5, 0.8f, C(200, 170, 70));
    View v;
    v.elevation = 18, v.groundY = 62.5f;
    Render(cv, m, v);
    // The whole crystal is painted first, then a light facet at the upper right and a dark one at
    // the lower left. The other two quarters keep the base colour.
    Poly(cv, {32, 29, 38, 40, 32, 50, 26, 40}, C(120, 230, 255));
    Poly(cv, {32, 29, 38, 40, 32, 40}, C(220, 250, 255));
    Poly(cv, {26, 40, 32, 40, 32, 50}, C(60, 160, 210));
    // Six short rays a sixth of a turn apart, starting 10 pixels from the centre so that they stay
    // clear of the crystal.
    for (int k = 0; k < 6; k++) {
        float a = k * 1.047f;
        Line(cv, 32 + std::cos(a) * 10, 40 + std::sin(a) * 10, 32 + std::cos(a) * 14,
             40 + std::sin(a) * 14, 1, C(200, 245, 255), 0.8f);
    }
    return cv;
}

Canvas Gibs(int seed)
{
    Canvas cv = SpriteCanvas();
    Ellipse(cv, 32, 60, 18, 3.5f, C(120, 0, 0));
    Ellipse(cv, 30, 59.5f, 11, 2.4f, C(160, 10, 10));
    // The pool is already on the canvas, so the bones lie in it, and the drops painted afterwards
    // fall on top of them.
    Model m = Bones(seed);
    View v;
    v.elevation = 18, v.groundY = 62.5f;
    Render(cv, m, v);
    for (int i = 0; i < 5; i++)
        Disc(cv, 20 + Hash(i, seed, 8) * 24, 55 + Hash(i, seed, 9) * 6, 1.5f, C(150, 0, 0));
    return cv;
}

Canvas FloorBits(int kind)
{
    Canvas cv = SpriteCanvas();
    switch (kind) {
    case 0:  // a puddle of water
        Ellipse(cv, 32, 60, 20, 3.5f, C(40, 70, 130));
        Ellipse(cv, 28, 59.5f, 9, 1.5f, C(110, 150, 210));
        break;
    case 1:  // straw
        for (int i = 0; i < 40; i++) {
            float x = 12 + Hash(i, 1, 4) * 40, y = 55 + Hash(i, 2, 4) * 7,
                  a = (Hash(i, 3, 4) - 0.5f) * 1.2f;
            // The vertical part is much smaller than the horizontal, 2 against 6, so the stalks
            // look flat on the floor.
            Line(cv, x, y, x + std::cos(a) * 6, y + std::sin(a) * 2, 1,
                 C(215, 185, 55) * (0.8f + Hash(i, 5, 4) * 0.4f));
        }
        break;
    case 2:  // rubble
        for (int i = 0; i < 9; i++) {
            float x = 16 + Hash(i, 1, 6) * 32, y = 55 + Hash(i, 2, 6) * 6,
                  r = 2 + Hash(i, 3, 6) * 3;
            Ellipse(cv, x, y, r, r * 0.7f, C(120, 115, 110) * (0.7f + Hash(i, 4, 6) * 0.5f));
        }
        break;
    }
    return cv;
}

Canvas Basket()
{
    Canvas cv = SpriteCanvas();
    Shadow(cv, 12);
    Model m;
    m.cylinder({0, 5, 0}, 8, 5, C(180, 140, 70));
    // The hoops sit at y 2, 5.5 and 9 and stand out 0.2 from the wicker.
    for (int i = 0; i < 3; i++)
        m.cylinder({0, 2.0f + i * 3.5f, 0}, 8.2f, 0.5f, C(140, 100, 45));
    m.cylinder({0, 9.8f, 0}, 7.2f, 0.3f, C(60, 45, 25));
    View v;
    v.elevation = 22, v.groundY = 62.5f;
    Render(cv, m, v);
    return cv;
}

Canvas DemoMarker()
{
    Canvas cv = SpriteCanvas();
    int w = TextWidth("DEMO");
    // The plate is sized from the measured text with two pixels to spare on each side, so it
    // follows a change of font.
    Rect(cv, 32 - w / 2 - 2, 1, w + 4, 11, C(20, 20, 20));
    DrawText(cv, 32 - w / 2, 2, "DEMO", C(250, 220, 80));
    return cv;
}

}  // namespace

// Writes entries 0 to 53 by index and adds none, so the vector must already hold at least 54
// images. The index is the sprite number, so the order here is part of the data and must not
// shift.
void MakeStatics(std::vector<Image>& s)
{
    Canvas demo = DemoMarker();
    s[0] = ToImage(demo, true);
    s[1] = ToImage(SpriteCanvas(), true);  // unused page: nothing drawn
    // One canvas is reused for the flat pictures, because Done needs a named canvas that it can
    // draw the outline into.
    Canvas c;
    // The puddle, like the straw further down, skips Done and so gets no outline; the rubble does
    // get one.
    c = FloorBits(0), s[2] = ToImage(c, true);
    s[3] = Solid(Barrel(C(30, 150, 40), C(90, 95, 100), true));
    s[4] = Solid(Table(true), 20, 1.05f);
    s[5] = Solid(Lamp(C(230, 220, 170), 48));
    s[6] = Hanging(Chandelier());
    s[7] = Hanging(Cage(0));
    c = Food(true), s[8] = Done(c);
    s[9] = Solid(Pillar(), 8);
    s[10] = Solid(Plant(true));
    s[11] = Solid(Bones(3), 25);
    s[12] = Solid(Basin());
    s[13] = Solid(Plant(false));
    s[14] = Solid(Urn());
    s[15] = Solid(Table(false), 20);
    s[16] = Hanging(CeilingLamp());
    s[17] = Hanging(Pots());
    s[18] = Solid(Armour(), 8);
    // The same empty cage as sprite 7, here standing on the floor and seen from above.
    s[19] = Solid(Cage(0), 12);
    s[20] = Solid(Cage(1), 12);
    s[21] = Solid(Bones(5), 25);
    c = KeyItem(C(235, 185, 45)), s[22] = Done(c);
    c = KeyItem(C(205, 210, 220)), s[23] = Done(c);
    // Turned by 35 degrees so that the length of the bed shows; seen straight on, it would be
    // mostly its end.
    s[24] = Solid(Bed(), 22, 1, -35);
    c = Basket(), s[25] = Done(c);
    c = Food(false), s[26] = Done(c);
    c = FirstAid(), s[27] = Done(c);
    c = Clip(false), s[28] = Done(c);
    c = MachineGunItem(), s[29] = Done(c);
    c = ChainGunItem(), s[30] = Done(c);
    // Fills sprites 31 to 34. The models are small, so they are enlarged 1.6 times and seen more
    // steeply to be readable.
    for (int t = 0; t < 4; t++)
        s[31 + t] = Solid(Treasure(t), 25, 1.6f);
    // Centred on row 50 with radius 8, the ball ends at row 58 and floats just above the floor.
    c = Glowing(C(120, 170, 255), C(40, 80, 230), 50, 8), s[35] = Done(c);
    c = Gibs(1), s[36] = Done(c);
    s[37] = Solid(Barrel(C(140, 90, 45), C(70, 70, 75), false));
    s[38] = Solid(Well(true), 22);
    s[39] = Solid(Well(false), 22);
    c = Gibs(2), s[40] = Done(c);
    s[41] = Solid(Flag(), 8);
    c = FloorBits(1), s[42] = ToImage(c, true);
    s[43] = Solid(Bones(9), 25);
    c = FloorBits(2), s[44] = Done(c);
    s[45] = Hanging(Chains());
    s[46] = Solid(Stove());
    s[47] = Solid(Rack(), 10);
    s[48] = Solid(Statue(), 8);
    s[49] = Solid(Bucket(), 25, 1.2f);
    s[50] = Solid(Crate(3));
    c = Clip(true), s[51] = Done(c);
    s[52] = Solid(Brazier(), 12);
    c = Relic(), s[53] = Done(c);
}

}  // namespace hlv::art
