/*
 * Builds two posable figures, a human and a dog, as Models made of capsules, ellipsoids, boxes and
 * cylinders, with y up and the face toward +z. BuildHuman collects legs and upper body in separate
 * Models, so the body can lean and turn while the feet stay put, then joins them and shifts the
 * whole onto y = 0. It places the hands first, lets Joint find each elbow, and passes grip and
 * barrel direction to Gun, which calls AddFlash for muzzle fire. BuildDog uses neither helper and
 * grounds the animal by its lowest point, except in the first two leap stages.
 */
#include "figures.h"

#include <algorithm>

namespace hlv::art {
namespace {

constexpr float kDeg = 3.14159265f / 180;

// Two-bone reach: the elbow (or knee) between `from` and `to`, bending toward `pole`.
V3 Joint(V3 from, V3 to, float l1, float l2, V3 pole)
{
    V3 d = to - from;
    // The lower bound keeps the division by len away from zero; the upper one keeps the limb
    // slightly bent. A target out of reach is not pulled in, so the caller's second bone simply
    // stretches to it.
    float len = std::clamp(Len(d), 0.5f, l1 + l2 - 0.05f);
    V3 u = Norm(d);
    // Law of cosines for the angle at `from`. With l1 = 10, l2 = 9.5 and len = 15 the cosine is
    // 234.75 / 300 = 0.78, which puts the elbow 7.8 along the line and 6.2 off it.
    float cosA = std::clamp((l1 * l1 + len * len - l2 * l2) / (2 * l1 * len), -1.0f, 1.0f);
    // Only the part of `pole` at right angles to the limb sets the bend; if the two are nearly
    // parallel nothing is left to normalise, and -z is used.
    V3 w = pole - u * Dot(pole, u);
    w = Len(w) < 1e-4f ? V3{0, 0, -1} : Norm(w);
    return from + u * (l1 * cosA) + w * (l1 * std::sqrt(1 - cosA * cosA));
}

// Adds the weapon with its long axis along `dir`, every size and distance multiplied by `s`. Box
// sizes are half extents: the rifle's barrel is centred at 6 and reaches 9.5 further, so its tip
// is 15.5. Change a barrel and its tip together, or the flash leaves the muzzle.
void Gun(Model& m, Arm arm, V3 grip, V3 dir, bool flash, float s)
{
    // Callers pass directions of any length, such as {0, -0.3, 1}; without this the distances in
    // along() would stretch.
    V3 f = Norm(dir);
    M3 rot = AlongY(f);
    const Col steel = C(120, 124, 135), wood = C(130, 80, 40), dark = C(60, 62, 70);
    auto along = [&](float a) { return grip + f * (a * s); };
    float tip = 0;
    switch (arm) {
    case wNone:
    // Leaves before the flash. BuildHuman draws the staff itself and shows its flash on the orb.
    case wStaff: return;
    case wPistol:
        m.box(along(2.5f), V3{0.9f, 3.5f, 1.2f} * s, steel, rot);
        tip = 6;
        break;
    case wRifle:
        m.box(along(6), V3{0.9f, 9.5f, 1.1f} * s, steel, rot);
        m.box(along(-3), V3{1.2f, 4, 1.8f} * s, wood, rot);
        m.box(along(4) + rot.apply({0, 0, -1.5f * s}), V3{0.8f, 3, 1} * s, wood, rot);
        tip = 15.5f;
        break;
    case wSmg:
        m.box(along(4), V3{1.2f, 7, 1.5f} * s, dark, rot);
        m.box(along(3) + rot.apply({0, 0, -3 * s}), V3{0.8f, 1.2f, 2.2f} * s, steel, rot);
        m.box(along(-3.5f), V3{1, 2.5f, 1.4f} * s, dark, rot);
        tip = 11;
        break;
    case wCannon:  // a rotary gun: a cluster of barrels around a drum
        m.cylinder(along(2), 3.2f * s, 4 * s, dark, rot);
        for (int i = 0; i < 4; i++) {
            float a = i * 90 * kDeg;
            // The offset lies in the gun's own x/z plane, so the four barrels stay around the axis
            // however the gun points.
            V3 off = rot.apply({std::cos(a) * 1.6f * s, 0, std::sin(a) * 1.6f * s});
            m.capsule(along(4) + off, along(16) + off, 0.9f * s, steel);
        }
        tip = 17;
        break;
    case wLauncher:
        m.cylinder(along(5), 2.6f * s, 9 * s, C(70, 90, 60), rot);
        m.cylinder(along(14.5f), 2.9f * s, 0.8f * s, dark, rot);
        tip = 16;
        break;
    }
    if (flash)
        AddFlash(m, along(tip + 2), 3.2f * s);
}

}  // namespace

// Takes no direction: the flame is laid out in the model's axes, wide in x and tall in y,
// whichever way the barrel points. All three parts glow.
void AddFlash(Model& m, V3 at, float size)
{
    m.ellipsoid(at, {size * 1.3f, size, size}, C(255, 200, 60)).glow = 1;
    m.ellipsoid(at, {size * 0.7f, size * 1.6f, size * 0.7f}, C(255, 170, 40)).glow = 1;
    m.ellipsoid(at + V3{0, 0, size * 0.3f}, {size * 0.6f, size * 0.6f, size * 0.6f},
                C(255, 255, 220))
        .glow = 1;
}

// Girth scales widths and H() scales heights, while the head keeps its size and only moves up or
// down with the height. Pose angles are in degrees.
Model BuildHuman(const Look& lk, const Pose& p)
{
    Model m;
    const float g = lk.girth, hs = lk.height;
    auto H = [&](float y) { return y * hs; };
    // Legs.
    Model legs;
    for (int side = -1; side <= 1; side += 2) {
        float swing = (side < 0 ? p.legL : p.legR) * kDeg,
              knee = (side < 0 ? p.kneeL : p.kneeR) * kDeg;
        V3 hip{side * 3.4f * g, H(27), 0};
        // A positive swing carries the knee toward +z. The shin's angle is swing minus knee, so
        // swing 30 with knee 20 leaves it at 10 degrees, folded back from the thigh.
        V3 kneeP = hip + V3{0, -std::cos(swing), std::sin(swing)} * H(12.5f);
        V3 ankle = kneeP + V3{0, -std::cos(swing - knee), std::sin(swing - knee)} * H(12.5f);
        V3 mid = (kneeP + ankle) * 0.5f;
        legs.capsule(hip, kneeP, 3.1f * g, lk.trousers);
        legs.capsule(kneeP, mid, 2.7f * g, lk.trousers);
        legs.capsule(mid, ankle, 2.3f * g, lk.boots);
        legs.capsule(ankle, ankle + V3{0, -0.6f, 3.8f * g}, 1.9f * g, lk.boots);
    }
    // The foot that reaches lowest stands on the ground.
    float low = legs.lowest();
    // The lowest point is taken from the legs alone, before anything else is joined, so a robe
    // hem, staff or hanging gun cannot lift the feet off the ground.
    m.append(legs);
    // Torso, turned and leaned about the pelvis.
    Model top;
    top.ellipsoid({0, H(28.5f), 0}, {6.6f * g, 4.2f, 4.4f * g}, lk.trousers);
    top.ellipsoid({0, H(37.5f), 0}, {7.6f * g, H(9.5f), 4.6f * g}, lk.tunic);
    top.ellipsoid({0, H(30), 0}, {7.2f * g, 1.4f, 4.8f * g}, lk.belt);
    top.box({0, H(30), 4.6f * g}, {1.3f, 1.1f, 0.5f}, lk.trim);
    if (lk.armour) {
        top.ellipsoid({0, H(39), 1.2f}, {7.9f * g, H(7.5f), 4.6f * g}, lk.trim);
        top.ellipsoid({0, H(33), 0.5f}, {7.5f * g, 2.2f, 4.9f * g}, lk.trim * 0.8f);
    } else {
        for (int b = 0; b < 3; b++)
            top.ellipsoid({0, H(41.5f - b * 3.5f), 4.45f * g}, {0.6f, 0.6f, 0.4f}, lk.trim);
        top.box({0, H(43.5f), 4.2f * g}, {5.0f * g, 0.5f, 0.5f}, lk.tunic * 0.8f);
    }
    if (lk.apron) {  // a leather apron curving over the belly and thighs, with its neck strap
        // The cylinder starts out round; setting size.z afterwards flattens it to a shallow curve,
        // 1.4 deep against 5.4 wide.
        top.cylinder({0, H(28), 3.6f * g}, 5.4f * g, H(8.5f), C(120, 78, 46)).size.z = 1.4f * g;
        top.capsule({-3.2f * g, H(37), 4.2f * g}, {0, H(44.5f), 3.2f * g}, 0.7f, C(90, 58, 34));
        top.capsule({3.2f * g, H(37), 4.2f * g}, {0, H(44.5f), 3.2f * g}, 0.7f, C(90, 58, 34));
    }
    if (lk.robe) {  // a long robe from the belt down, wider at the hem
        top.ellipsoid({0, H(19), 0}, {7.6f * g, H(11.5f), 5.4f * g}, lk.tunic);
        top.ellipsoid({0, H(9), 0}, {8.6f * g, H(6), 6.2f * g}, lk.tunic * 1.1f);
    }
    if (lk.pack)
        top.box({0, H(39), -5.2f * g}, {4.5f * g, 4.5f, 1.8f}, C(100, 75, 40));
    if (lk.cape)
        top.box({0, H(34), -5.0f * g}, {7.0f * g, H(10.5f), 0.7f}, C(120, 25, 30), RotX(6));
    for (int side = -1; side <= 1; side += 2)
        top.ellipsoid({side * 7.0f * g, H(44.2f), 0}, {2.7f * g, 2.2f, 2.9f * g},
                      lk.armour ? lk.trim : lk.tunic);
    top.capsule({0, H(45.5f), 0}, {0, H(47.5f), 0.3f}, 2.2f * g, lk.skin * 0.9f);
    // Head.
    // The head is drawn a fifth larger than life so the face reads at the few texels a
    // soldier's head gets in play.
    constexpr float kHead = 1.2f;
    // The centre rises by 4.8 * 0.2 = 0.96 to make up for the larger radius, so the chin stays at
    // 51.5 - 4.8 = 46.7 (at height 1) and does not sink into the neck.
    V3 head{0, H(51.5f) + 4.8f * (kHead - 1), 0.4f};
    Model hd;
    hd.ellipsoid(head, V3{4.3f, 4.8f, 4.5f} * kHead,
                 lk.skin * 1.12f);  // lifted so the lit face stays a skin tone, not tunic brown
    hd.ellipsoid(head + V3{-1.6f, 0.3f, 4.0f} * kHead, V3{0.8f, 0.65f, 0.5f} * kHead,
                 C(30, 25, 25));
    hd.ellipsoid(head + V3{1.6f, 0.3f, 4.0f} * kHead, V3{0.8f, 0.65f, 0.5f} * kHead, C(30, 25, 25));
    hd.ellipsoid(head + V3{0, -1.0f, 4.4f} * kHead, V3{0.8f, 1.2f, 0.8f} * kHead, lk.skin * 0.9f);
    hd.ellipsoid(head + V3{0, -2.7f, 3.9f} * kHead, V3{1.6f, 0.45f, 0.4f} * kHead, C(120, 60, 55));
    hd.box(head + V3{0, 1.25f, 4.0f} * kHead, V3{2.7f, 0.35f, 0.35f} * kHead,
           lk.skin * 0.5f);  // brows
    switch (lk.gear) {
    case gHelmet:  // high enough on the head that the eyes show under the brim
        hd.ellipsoid(head + V3{0, 2.7f, -0.5f} * kHead, V3{5.0f, 3.3f, 5.1f} * kHead, lk.head);
        hd.ellipsoid(head + V3{0, 1.7f, -0.4f} * kHead, V3{5.7f, 0.75f, 5.8f} * kHead,
                     lk.head * 0.85f);
        break;
    case gCap:
        hd.cylinder(head + V3{0, 3.6f, -0.3f} * kHead, 4.9f * kHead, 1.4f * kHead, lk.head);
        hd.ellipsoid(head + V3{0, 2.5f, 0} * kHead, V3{4.6f, 1.2f, 4.7f} * kHead, lk.head * 0.7f);
        hd.box(head + V3{0, 2.0f, 4.6f} * kHead, V3{3.2f, 0.35f, 1.4f} * kHead, C(30, 30, 30),
               RotX(-15));
        hd.box(head + V3{0, 2.6f, 4.75f} * kHead, V3{1.0f, 0.5f, 0.2f} * kHead, lk.trim);
        break;
    case gBare:
        hd.ellipsoid(head + V3{0, 1.6f, -0.6f} * kHead, V3{4.5f, 3.7f, 4.5f} * kHead, lk.head);
        break;
    case gHood:
        hd.ellipsoid(head + V3{0, 0.8f, -0.8f} * kHead, V3{5.2f, 5.8f, 5.2f} * kHead, lk.head);
        // The dark hollow's surface lies at about 4.5 where the glowing eyes sit, and they reach
        // 4.6, so moving them back by little more than 0.1 would bury them.
        hd.ellipsoid(head + V3{0, -0.2f, 1.8f} * kHead, V3{3.6f, 4.2f, 3.0f} * kHead,
                     C(20, 15, 25));
        hd.ellipsoid(head + V3{-1.5f, 0.3f, 4.1f} * kHead, V3{0.8f, 0.6f, 0.5f} * kHead,
                     C(255, 90, 40))
            .glow = 1;
        hd.ellipsoid(head + V3{1.5f, 0.3f, 4.1f} * kHead, V3{0.8f, 0.6f, 0.5f} * kHead,
                     C(255, 90, 40))
            .glow = 1;
        break;
    case gCrest:
        hd.ellipsoid(head + V3{0, 1.6f, -0.2f} * kHead, V3{5.3f, 4.2f, 5.5f} * kHead, lk.head);
        hd.box(head + V3{0, 5.6f, -0.5f} * kHead, V3{0.8f, 2.0f, 4.6f} * kHead, lk.trim);
        hd.box(head + V3{0, 0.6f, 4.9f} * kHead, V3{4.2f, 0.7f, 0.4f} * kHead, C(20, 20, 25));
        break;
    }
    // Headgear is already in `hd`, so it tilts with the head, about a point 4.8 below its centre.
    hd.transform(RotX(p.tilt), head - V3{0, 4 * kHead, 0});
    top.append(hd);
    // Arms and weapon.
    V3 shL{-7.6f * g, H(44), 0}, shR{7.6f * g, H(44), 0};
    V3 handL, handR, gunDir{0, 0, 1}, grip;
    // Slightly less than the arm's full H(19.5), so a hanging or swinging arm keeps a bend at the
    // elbow.
    float sw = p.swing * kDeg, reach = H(18.5f);
    switch (p.hands) {
    case 0:  // weapon held across the body, muzzle forward and down
        handR = {3.5f * g, H(33), 5.5f};
        handL = {-1.5f * g, H(37), 10.5f};
        grip = handR, gunDir = Norm(handL - handR + V3{0, -1.2f, 0});
        // These arms have no second hand on a weapon, so they swing freely, the left one opposite
        // to the right.
        if (lk.arm == wPistol || lk.arm == wNone || lk.arm == wStaff) {
            handR = shR + V3{1.2f, -std::cos(sw) * reach, std::sin(sw) * reach};
            handL = shL + V3{-1.2f, -std::cos(-sw) * reach, std::sin(-sw) * reach};
            grip = handR, gunDir = V3{0, -0.3f, 1};
        }
        break;
    case 1:  // aimed at the viewer
        handR = {2.5f * g, H(39), 9.5f};
        handL = {-1.5f * g, H(40), 14};
        grip = handR, gunDir = {0, 0, 1};
        if (lk.arm == wPistol)
            handL = {-7.5f * g, H(26), 2}, handR = {1.5f * g, H(41), 13.5f};
        // Comes after the pistol and two-handed placements because it overrides them: twin or
        // heavy weapons spread the hands to either side.
        if (lk.twin || lk.arm == wCannon || lk.arm == wLauncher)
            handR = {6.5f * g, H(36), 9}, handL = {-6.5f * g, H(36), 9};
        // Taken again because handR may have moved since the first assignment.
        grip = handR;
        break;
    case 2:  // flung up by a hit
        handR = shR + V3{6, 9, -2};
        handL = shL + V3{-6, 8, 1};
        grip = handR, gunDir = {0.3f, 1, 0.2f};
        break;
    default:  // hanging at the sides
        handR = shR + V3{1.5f, -reach, 1};
        handL = shL + V3{-1.5f, -reach, 1};
        grip = handR, gunDir = {0, -1, 0.3f};
        break;
    }
    for (int side = -1; side <= 1; side += 2) {
        V3 sh = side < 0 ? shL : shR, hand = side < 0 ? handL : handR;
        // The pole points back, down and outward, which keeps elbows behind the body and away from
        // the ribs.
        V3 elbow = Joint(sh, hand, H(10), H(9.5f), V3{side * 0.6f, -0.4f, -1});
        top.capsule(sh, elbow, 2.3f * g, lk.armour ? lk.trim : lk.tunic);
        top.capsule(elbow, hand, 2.0f * g, lk.tunic * 0.95f);
        top.ellipsoid(hand, {1.8f, 1.8f, 1.8f}, lk.armour ? lk.trim * 0.8f : lk.skin);
    }
    // Weapons grow with stout figures but never shrink: girth 1 gives 1, girth 1.5 gives 1.35.
    float gs = std::max(1.0f, g * 0.9f);
    Gun(top, lk.arm, grip, gunDir, p.flash, gs);
    // A cannon is doubled only in the aimed pose, where both hands are spread; in the others it is
    // a single gun at the right hand.
    if (lk.twin || (lk.arm == wCannon && p.hands == 1))
        Gun(top, lk.arm, handL, gunDir, p.flash, gs);
    if (lk.arm == wStaff) {
        V3 base = handR + V3{0, -H(20), 0}, tip = handR + V3{0, H(14), 2};
        top.capsule(base, tip, 1.3f, C(150, 110, 60));
        top.ellipsoid(tip + V3{0, 0.5f, 0}, {2.2f, 1.0f, 2.2f}, C(210, 170, 70));
        Prim& halo = top.ellipsoid(tip + V3{0, 3.4f, 0},
                                   V3{3.6f, 3.6f, 3.6f} * (p.flash ? 1.4f : 1.0f), C(120, 60, 230));
        halo.glow = 1;
        Prim& orb = top.ellipsoid(tip + V3{0, 3.4f, 1.5f},
                                  V3{2.2f, 2.2f, 2.2f} * (p.flash ? 1.4f : 1.0f),
                                  p.flash ? C(255, 240, 255) : C(200, 160, 255));
        orb.glow = 1;
    }
    // Must follow every addition to `top`, so that head, arms and weapon turn as one; the legs are
    // not in it and stay planted.
    top.transform(RotY(p.twist) * RotX(p.lean), {0, H(28), 0});
    m.append(top);
    // Puts the lowest foot at y = 0, then raises or lowers the figure by bob.
    m.transform(M3{}, {}, {0, -low + p.bob, 0});
    return m;
}

// `phase` steps through a four-picture stride and must not be negative, as it indexes the swing
// table. `leap` 0 means running; 1 to 3 are the stages of a jump, which replace the stride's leg
// angles.
Model BuildDog(int phase, int leap)
{
    Model m;
    const Col fur = C(135, 90, 50), dark = C(80, 52, 30), light = C(190, 150, 105);
    float pitch = leap == 1 ? -18 : leap == 2 ? -8 : leap == 3 ? 10 : 0;
    float lift = leap == 2 ? 6 : leap == 1 ? 1 : 0;
    Model body;
    body.ellipsoid({0, 20, -2}, {4.6f, 5.2f, 10.5f}, fur);
    body.ellipsoid({0, 21, 5}, {5.2f, 6.2f, 5.5f}, fur);
    body.ellipsoid({0, 24.5f, -1}, {2.8f, 1.5f, 9}, dark);
    body.ellipsoid({0, 17.5f, 4}, {3.8f, 3.4f, 4.5f}, light);
    body.capsule({0, 24, 8}, {0, 28.5f, 12}, 3.0f, fur);
    V3 head{0, 30, 13.5f};
    body.ellipsoid(head, {3.6f, 3.4f, 4.0f}, fur);
    body.capsule(head + V3{0, -1.2f, 2}, head + V3{0, -1.6f, 6.5f}, 1.8f, light);
    body.ellipsoid(head + V3{0, -0.9f, 8.1f}, {0.9f, 0.8f, 0.7f}, C(25, 20, 20));
    if (leap == 2)
        body.capsule(head + V3{0, -3.2f, 2.5f}, head + V3{0, -3.6f, 6}, 1.1f, C(150, 50, 50));
    for (int s = -1; s <= 1; s += 2) {
        body.ellipsoid(head + V3{s * 1.6f, 1.0f, 3.2f}, {0.7f, 0.7f, 0.4f}, C(20, 20, 20));
        body.ellipsoid(head + V3{s * 2.4f, 3.4f, -1}, {1.0f, 2.0f, 0.9f}, dark, RotZ(s * -20.0f));
    }
    body.capsule({0, 23, -12}, {0, 27, -17 + (phase & 1) * 1.5f}, 1.3f, dark);
    body.ellipsoid({0, 25, 9}, {3.3f, 0.8f, 2.6f}, C(150, 30, 30));  // collar
    // Legs: diagonal pairs swing together through the stride.
    const float swing[4] = {28, 0, -28, 0};
    for (int leg = 0; leg < 4; leg++) {
        int side = (leg & 1) ? 1 : -1;
        bool front = leg < 2;
        // Right front and left hind share one entry, the other two legs the entry two steps on.
        // Phase 0 gives +28 and -28, phase 2 the reverse, and odd phases bring all legs to 0.
        float a = swing[(phase + (front == (side > 0) ? 0 : 2)) % 4];
        if (leap)
            a = front ? (leap == 2 ? 55 : 25) : (leap == 2 ? -50 : -20);
        // Legs passing under the body at odd phases fold more.
        float knee = (phase % 2 == 1 && !leap) ? 25 : 5;
        V3 hip{side * 3.0f, 18, front ? 6.0f : -9.0f};
        float r = a * kDeg;
        V3 kneeP = hip + V3{0, -std::cos(r), std::sin(r)} * 7.5f;
        // Front shins fold backward and hind shins forward, so at phase 1 they stand at -25 and
        // +25 degrees.
        float r2 = r + (front ? -knee : knee) * kDeg;
        V3 paw = kneeP + V3{0, -std::cos(r2), std::sin(r2)} * 8.0f;
        body.capsule(hip, kneeP, 2.4f, fur);
        body.capsule(kneeP, paw, 1.7f, fur * 0.9f);
        body.ellipsoid(paw + V3{0, 0, 0.8f}, {1.5f, 1.0f, 2.0f}, dark);
    }
    body.transform(RotX(pitch), {0, 18, 0}, {0, lift, 0});
    float low = body.lowest();
    // Measured after the pitch, which changes which paw is lowest. Stages 1 and 2 skip this and
    // keep their lift, since grounding them would cancel it.
    if (!leap || leap == 3)
        body.transform(M3{}, {}, {0, -low, 0});
    m.append(body);
    return m;
}

}  // namespace hlv::art
