// The weapons in the player's hands, sprites 401..420: for each weapon the ready picture and
// four attack frames (raise, fire, recoil, settle), at the bottom centre. Each weapon, with the
// hand round its grip and the sleeved forearm, is modelled as simple solids and rendered in
// perspective from just behind and above the hand, so the barrel recedes into the view and
// its top and side catch the light. A frame only moves the model (lift, kick, stab, the
// barrels' turn) and adds the flash or the spent case; the flash glows at full brightness
// and appears only on the frames that fire (the chain gun shoots on two steps).
#include <cmath>

#include "art.h"
#include "art_parts.h"
#include "model.h"

namespace hlv::art {
namespace {

const Col kSkin = C(226, 164, 120), kSkinDark = C(190, 126, 88), kSkinLight = C(240, 186, 146);
// The palette has no muted navy: the sleeve keeps to its pure blue ramp so it does not split into
// teal and purple.
const Col kSleeve = C(16, 16, 190), kCuff = C(44, 48, 236);
const Col kSteel = C(128, 134, 148), kSteelDark = C(70, 74, 86), kBlued = C(52, 56, 66),
          kBore = C(16, 16, 20);
const Col kWood = C(138, 84, 40), kBrass = C(230, 190, 40), kGrip = C(60, 44, 34);
const Col kFlame = C(255, 150, 30), kFlameCore = C(255, 222, 70), kFlameHot = C(255, 255, 225);

const M3 kAlongZ = RotX(90);      // a cylinder's axis (local y) along the view
const float kChainAxisY = 15.5f;  // the chain gun's barrels turn about this height

// The view: an eye a little above and behind the hand, looking over the weapon; things far
// down the barrel draw towards row 6, the near hand and sleeve run out of the bottom.
View HandView()
{
    View v;
    v.scale = 2.1f, v.cx = 32, v.groundY = 71, v.eye = 50, v.horizonY = 21;
    return v;
}

// A forearm in its sleeve from well below the picture to the wrist, with a cuff.
void Arm(Model& m, V3 wrist, V3 elbow, float r)
{
    V3 d = Norm(wrist - elbow);
    m.capsule(elbow, wrist - d * 2.5f, r, kSleeve);
    m.cylinder(wrist - d * 3.0f, r * 1.08f, 1.1f, kCuff, AlongY(d));
    m.capsule(wrist - d * 2.0f, wrist + d * 0.8f, r * 0.72f, kSkinDark);  // the wrist
}

// A fist round a grip whose axis runs along `axis` through `at`: the back of the hand on the
// outer side, four curled fingers in a row over the front, the thumb round the inner side.
// side = 1 for the right hand, -1 for the left.
void Fist(Model& m, V3 at, V3 axis, float side, float size = 1)
{
    V3 a = Norm(axis), out{side, 0, 0.25f};
    out = Norm(out - a * Dot(out, a));
    V3 fwd = Norm(Cross(a, out)) * side;
    m.ellipsoid(at + out * (1.6f * size), {3.1f * size, 3.9f * size, 3.6f * size}, kSkin,
                AlongY(a));
    for (int i = 0; i < 4; i++) {
        V3 c = at + a * ((1.9f - i * 1.35f) * size) + fwd * (2.0f * size);
        m.capsule(c + out * (1.8f * size), c - out * (2.1f * size), 0.95f * size,
                  i % 2 ? kSkinDark : kSkin);
    }
    V3 t0 = at - out * (2.0f * size) + a * (1.2f * size);
    m.capsule(t0 + fwd * (-1.5f * size), t0 + fwd * (1.8f * size) + a * (0.6f * size), 1.05f * size,
              kSkin);
}

// The muzzle flash: a glowing star of tongues round a white-hot core, facing the eye.
void Flash(Model& m, V3 at, float r, float turn)
{
    for (int i = 0; i < 8; i++) {
        float a = (i * 45 + turn) * 3.14159f / 180, rr = r * (i % 2 ? 0.65f : 1.0f);
        m.capsule(at, at + V3{std::sin(a) * rr, std::cos(a) * rr * 0.85f, 0}, r * 0.16f, kFlame)
            .glow = 1;
    }
    m.ellipsoid(at + V3{0, 0, 0.5f}, {r * 0.5f, r * 0.45f, r * 0.3f}, kFlameCore).glow = 1;
    m.ellipsoid(at + V3{0, 0, 1.0f}, {r * 0.26f, r * 0.24f, r * 0.2f}, kFlameHot).glow = 1;
}

void Knife(Model& m, int f)
{
    // Held back, then stabbing forward and up (the blade shortens as it points away), back.
    const float fz[5] = {0, 4, -16, -9, -2}, fy[5] = {0, -2, -1, -1, 0},
                pitch[5] = {-38, -48, -18, -26, -34}, fx[5] = {0, 2, -3, -2, 0};
    V3 grip{-1.5f + fx[f], 10 + fy[f], 4 + fz[f]};
    M3 tilt = RotY(-12) * RotX(pitch[f]);  // the blade's axis: y forward and up, leaning inwards
    V3 up = tilt.apply({0, 1, 0});
    Arm(m, grip + V3{1.2f, -3.5f, 3.5f}, grip + V3{10, -40, 34}, 5.2f);
    Model k = KnifeModel();
    k.transform(tilt, {}, grip);
    m.append(k);
    Fist(m, grip, up, 1, 1.05f);
}

// Neutral steel, so its light top, mid-grey back and dark flank all fall on the palette's grey
// ramp instead of splitting between greys and blues; a walnut grip below it.
const Col kGun = C(150, 150, 154), kGunDark = C(88, 88, 92), kGunBlack = C(30, 30, 30),
          kGunLight = C(205, 205, 208), kGunMid = C(120, 120, 124), kGunDot = C(240, 240, 240),
          kWalnut = C(120, 66, 34), kWalnutDark = C(70, 38, 20);

void Pistol(Model& m, int f)
{
    const float lift[5] = {0, 1.0f, 2.0f, 0.5f, 0}, kick[5] = {0, 0, 2.5f, 3.5f, 1},
                slide[5] = {0, 0, 1.2f, 3.4f, 1.0f}, tip[5] = {0, 2, 5, 8, 3};
    Model g = PistolModel(slide[f], f == 3);
    // The right hand seen from behind: the back of the hand flat against the grip, four
    // knuckles wrapping its front, the thumb forward along the left of the frame and the
    // trigger finger along the guard.
    g.capsule({0.9f, 3.6f, 3.0f}, {0.5f, 8.8f, 1.9f}, 3.0f, kSkin);
    for (int i = 0; i < 4; i++) {
        float y = 8.6f - i * 1.75f, z = -2.4f + i * 0.45f;
        g.capsule({3.3f, y, z + 1.2f}, {-2.4f, y - 0.2f, z - 0.4f}, 0.95f,
                  i % 2 ? kSkinDark : kSkin);
    }
    // The thumb: from its root at the left of the back of the hand, over the web and forward
    // along the frame; a crease parts it from the hand, its knuckle catches the light.
    g.capsule({-2.4f, 7.2f, 2.6f}, {-3.2f, 10.4f, 1.8f}, 1.5f, kSkin);
    g.capsule({-3.2f, 10.4f, 1.8f}, {-3.4f, 12.3f, -1.2f}, 1.25f, kSkin);
    g.capsule({-3.4f, 12.3f, -1.2f}, {-3.3f, 12.5f, -6.5f}, 1.05f, kSkin);
    g.capsule({-1.2f, 6.6f, 3.9f}, {-1.9f, 10.0f, 3.0f}, 0.35f, kSkinDark);  // the crease
    g.ellipsoid({-3.35f, 11.6f, 0.4f}, {0.9f, 0.8f, 0.9f}, kSkinLight);      // its knuckle
    g.capsule({3.0f, 11.0f, -1.6f}, {2.9f, 10.6f, -5.8f}, 0.9f, kSkin);      // trigger finger
    if (f == 3)
        g.box({6.5f, 21, -8}, {1.0f, 0.6f, 0.6f}, kBrass, RotZ(30));  // the spent case
    // Held straight out: the barrel points into the view, so the slide's top narrows to the
    // muzzle and the rear sight's notch lines up with the front sight.
    g.transform(RotY(-2), {0, 8, 0}, {1.5f, 0, 0});
    // The muzzle rises on the shot: the gun turns back about the wrist.
    g.transform(RotX(tip[f]), {0, 6, 2}, {0, 1.5f + lift[f], kick[f] * 0.8f});
    m.append(g);
    Arm(m, V3{1.0f, 3.5f, 4.2f} + V3{0, lift[f], kick[f]}, {6, -24, 20}, 4.4f);
    if (f == 2)
        Flash(m, {1.2f, 19.8f + lift[f], -29 + kick[f]}, 6.2f, 0);
}

void MachineGun(Model& m, int f)
{
    const float lift[5] = {0, 1, 2, 1, 0}, kick[5] = {0, 0, 2.0f, 1.2f, 0.5f};
    Model g = MachineGunModel();
    Fist(g, {0.3f, 8.6f, 1.5f}, {0, 1, 0.25f}, 1);
    // The left hand holds the jacket from below, its fingers curled over the top.
    Fist(g, {-3.0f, 12.5f, -19}, {0, 0, -1}, -1, 1.05f);
    if (f == 3)
        g.box({7, 20, -6}, {1.0f, 0.6f, 0.6f}, kBrass, RotZ(30));
    g.transform(RotX(kick[f] * 2), {0, 8, 0}, {f == 3 ? 0.4f : 0, lift[f], kick[f]});
    m.append(g);
    V3 up{0, lift[f], kick[f]};
    Arm(m, V3{0.8f, 4, 5} + up, {9, -36, 36}, 5.6f);
    Arm(m, V3{-5.5f, 9.5f, -17} + up, {-26, -10, 10}, 4.8f);
    if (f == 2)
        Flash(m, V3{0, 14.5f + 3.8f, -39} + up, 7.0f, 0);
}

void ChainGun(Model& m, int f)
{
    const float lift[5] = {0, 0.8f, 1.6f, 1.0f, 0}, kick[5] = {0, 0, 1.2f, 1.6f, 0.4f};
    Model g = ChainGunModel(f * 20.0f);
    for (float side : {-1.0f, 1.0f})
        Fist(g, {side * 8.2f, 8.5f, 0.5f}, {0, 1, 0.1f}, side, 1.0f);
    g.transform(RotX(kick[f] * 2), {0, 8, 0},
                {f == 2   ? -0.4f
                 : f == 3 ? 0.4f
                          : 0,
                 lift[f], kick[f]});
    m.append(g);
    V3 up{0, lift[f], kick[f]};
    Arm(m, V3{9.8f, 4.5f, 3.5f} + up, {20, -32, 30}, 5.0f);
    Arm(m, V3{-9.8f, 4.5f, 3.5f} + up, {-20, -32, 30}, 5.0f);
    if (f == 2)
        Flash(m, V3{-1.5f, kChainAxisY + 4.0f, -39} + up, 6.8f, 0);
    if (f == 3)
        Flash(m, V3{1.5f, kChainAxisY + 3.5f, -39} + up, 5.5f, 22);  // it shoots on both steps
}

}  // namespace

Model KnifeModel()
{
    Model k;
    k.cylinder({}, 1.6f, 4.4f, kGrip);                // the handle
    k.cylinder({0, 4.8f, 0}, 1.0f, 0.7f, kBrass);     // the collar
    k.box({0, 5.2f, 0}, {4.2f, 0.6f, 1.0f}, kBrass);  // the guard
    // The blade: a broad flat box with a darker spine, its edge sweeping up to a point on the
    // spine's line (two boxes turned a little towards the spine make the sweep).
    k.box({0, 10.5f, 0}, {1.6f, 5.0f, 0.35f}, kSteel);
    k.box({-0.55f, 16.0f, 0}, {1.05f, 1.9f, 0.32f}, kSteel, RotZ(14));
    k.box({-1.0f, 18.6f, 0}, {0.55f, 1.5f, 0.28f}, kSteel, RotZ(26));
    k.box({-1.5f, 12.5f, 0}, {0.2f, 6.8f, 0.42f}, kSteelDark);
    return k;
}

Model PistolModel(float sb, bool portOpen)
{
    Model g;
    // The slide: a box with a rounded top running away from the eye, so its lit top narrows
    // towards the muzzle while the flat back faces the eye.
    const float top = 17.6f, back = 2.0f, len = 25.0f;
    g.box({0, 14.6f, back - len / 2 + sb}, {3.1f, 1.9f, len / 2}, kGun);
    g.cylinder({0, 16.2f, back - len / 2 + sb}, 3.1f, len / 2, kGun, kAlongZ).size.z = 1.45f;
    g.box({0, top + 0.15f, back - len / 2 + 1 + sb}, {0.7f, 0.2f, len / 2 - 2.5f},
          kGunDark);  // the sighting rib
    // Cocking serrations at the back of each flank and the ejection port on the right.
    for (float x : {-3.15f, 3.15f})
        for (int k = 0; k < 4; k++)
            g.box({x, 15.0f, back - 1.6f - k * 1.2f + sb}, {0.12f, 1.5f, 0.32f}, kGunBlack);
    g.box({3.15f, 15.9f, -9.5f + sb}, {0.15f, 1.0f, 2.6f}, portOpen ? kBrass : kGunBlack);
    // The back of the slide, the face the eye sees most: its edges are rounded, so the top and
    // the left edge catch the light as bright lines and the right one falls dark; a small
    // plate with the firing pin sits in the middle (a shade off the back, not a dark hole),
    // the rear sight across the top with a light dot on each post either side of its notch.
    const float rear = back + sb;
    g.capsule({-2.7f, 16.3f, rear - 0.35f}, {2.7f, 16.3f, rear - 0.35f}, 0.45f, kGunLight);
    g.capsule({-2.85f, 16.0f, rear - 0.35f}, {-2.85f, 13.0f, rear - 0.35f}, 0.4f, kGunLight);
    g.capsule({2.85f, 16.0f, rear - 0.35f}, {2.85f, 13.0f, rear - 0.35f}, 0.4f, kGunDark);
    g.capsule({-2.7f, 12.9f, rear - 0.35f}, {2.7f, 12.9f, rear - 0.35f}, 0.35f, kGunDark);
    g.box({0, 14.4f, rear + 0.12f}, {1.1f, 0.7f, 0.1f}, kGunMid);
    g.cylinder({0, 14.5f, rear + 0.25f}, 0.35f, 0.08f, kGunBlack, kAlongZ);  // firing pin
    g.box({0, top + 0.05f, rear - 0.8f}, {2.5f, 0.35f, 0.6f}, kGunDark);     // sight base
    for (float x : {-1.55f, 1.55f}) {
        g.box({x, top + 0.8f, rear - 0.8f}, {0.75f, 0.65f, 0.6f}, kGunDark);
        g.box({x, top + 0.85f, rear - 0.17f}, {0.32f, 0.3f, 0.05f}, kGunDot);
    }
    g.box({0, top + 1.1f, -21.5f + sb}, {0.5f, 1.1f, 0.9f}, kGunDark);  // front sight
    // The barrel's end below the slide's nose, its bore dark.
    g.cylinder({0, 14.4f, -23.6f}, 1.3f, 0.7f, kGunDark, kAlongZ);
    g.cylinder({0, 14.4f, -24.35f}, 0.7f, 0.1f, kGunBlack, kAlongZ);
    // The frame under the slide, a little narrower, with the trigger guard and trigger.
    g.box({0, 11.9f, -9.0f}, {2.6f, 1.0f, 10.5f}, kGunDark);
    g.capsule({0, 9.2f, -3.4f}, {0, 8.6f, -6.6f}, 0.7f, kGunDark);
    g.capsule({0, 8.6f, -6.6f}, {0, 10.9f, -8.0f}, 0.7f, kGunDark);
    g.capsule({0, 10.8f, -3.8f}, {0, 9.4f, -4.4f}, 0.45f, kGunBlack);  // trigger
    // The hammer, cocked back over the grip: a flat spur whose top catches the light. Its
    // faces are flat and mid grey, so seen over the back of the slide it reads as a part and
    // not as a dark hole.
    g.box({0, 16.0f, back + 0.9f + sb * 0.5f}, {0.8f, 1.2f, 0.45f}, kGunMid, RotX(-25));
    g.box({0, 17.3f, back + 1.5f + sb * 0.5f}, {0.85f, 0.3f, 0.55f}, kGunLight, RotX(-25));
    // The grip, raked back, walnut panels on a steel backstrap, and the magazine's floor plate.
    g.box({0, 7.2f, 0.6f}, {2.5f, 5.2f, 2.5f}, kWalnut, RotX(-14));
    g.box({0, 7.2f, 3.1f}, {1.6f, 5.2f, 0.35f}, kGunDark, RotX(-14));
    g.box({0, 1.9f, 1.9f}, {2.6f, 0.5f, 2.7f}, kGunBlack, RotX(-14));
    for (int k = 0; k < 3; k++)
        g.box({2.55f, 9.0f - k * 1.8f, 0.2f + k * 0.45f}, {0.1f, 0.35f, 1.8f}, kWalnutDark,
              RotX(-14));  // checkering grooves
    return g;
}

Model ChainGunModel(float turn)
{
    Model g;
    // Six barrels round the axis, held by two clamps; the cluster turns a step every frame.
    for (int b = 0; b < 6; b++) {
        float a = (b * 60 + turn) * 3.14159f / 180;
        V3 c{std::sin(a) * 3.0f, kChainAxisY + std::cos(a) * 3.0f, -22};
        g.cylinder(c, 1.2f, 15, kSteel, kAlongZ);
        g.cylinder(c + V3{0, 0, -15.1f}, 0.6f, 0.1f, kBore, kAlongZ);
    }
    g.cylinder({0, kChainAxisY, -14}, 4.9f, 1.0f, kSteelDark, kAlongZ);
    g.cylinder({0, kChainAxisY, -31}, 4.7f, 0.9f, kSteelDark, kAlongZ);
    // The motor drum and the housing behind the barrels, lower than them, a handle each side.
    g.cylinder({0, kChainAxisY - 1.5f, -4}, 3.4f, 2.2f, kSteelDark, kAlongZ);
    g.box({0, 8.5f, -1}, {5.5f, 3.5f, 4.5f}, kBlued);
    g.box({0, 12.1f, -1}, {4.2f, 0.2f, 4.0f}, kSteel);
    for (float side : {-1.0f, 1.0f}) {
        g.box({side * 6.5f, 10.0f, 0}, {1.6f, 0.9f, 1.0f}, kSteelDark);
        g.cylinder({side * 8.2f, 8.5f, 0.5f}, 1.5f, 3.8f, kWood);
    }
    return g;
}

Model MachineGunModel()
{
    Model g;
    // The receiver, a barrel in its cooling jacket along the view, a magazine out to the right.
    g.box({0, 14, -8}, {3.0f, 2.8f, 11}, kBlued);
    g.box({0, 16.9f, -8}, {2.0f, 0.2f, 10.5f}, kSteel);
    g.cylinder({0, 14.5f, -26}, 2.3f, 8.0f, kSteelDark, kAlongZ);
    for (int k = 0; k < 4; k++)
        g.cylinder({0, 14.5f, -21.5f - k * 3.2f}, 2.45f, 0.55f, kBore,
                   kAlongZ);  // cooling holes as rings
    g.cylinder({0, 14.5f, -35.5f}, 1.2f, 1.6f, kSteel, kAlongZ);
    g.box({0, 18.0f, -33}, {0.4f, 1.0f, 0.7f}, kSteel);                    // front sight
    g.box({0, 18.0f, 1.5f}, {1.6f, 1.0f, 0.6f}, kSteel);                   // rear sight
    g.box({5.8f, 11.5f, -10}, {3.4f, 1.3f, 1.7f}, kSteelDark, RotZ(-18));  // magazine
    g.box({-3.6f, 15.5f, -4}, {1.0f, 0.7f, 0.7f}, kSteel);                 // cocking handle
    g.box({0, 8.5f, 1.5f}, {1.9f, 5, 2.4f}, kGrip, RotX(-14));
    return g;
}

Model WeaponModel(int weapon)
{
    Model m;
    switch (weapon) {
    case 0:  // the blade to the right, its flat towards the viewer
        m = KnifeModel();
        m.transform(RotZ(-90), {});
        return m;
    case 1: m = PistolModel(); break;
    case 2: m = MachineGunModel(); break;
    default: m = ChainGunModel(); break;
    }
    m.transform(RotY(-90), {});  // the right side towards the viewer, the muzzle to the right
    return m;
}

void MakeWeapons(std::vector<Image>& s)
{
    for (int w = 0; w < 4; w++)
        for (int f = 0; f < 5; f++) {
            Model m;
            switch (w) {
            case 0: Knife(m, f); break;
            case 1: Pistol(m, f); break;
            case 2: MachineGun(m, f); break;
            default: ChainGun(m, f); break;
            }
            Canvas cv = SpriteCanvas();
            View v = HandView();
            if (w == 1) {
                // Lit from above and ahead: a bright top over a darker back and flank. The eye
                // sits higher over the pistol, looking down the length of its slide's top.
                v.light = {-0.4f, 0.85f, 0.42f};
                v.horizonY = 12, v.groundY = 80, v.scale = 2.3f;
            }
            Render(cv, m, v);
            Outline(cv);
            if (w == 1)
                Outline(cv);  // a second pass: the grey pistol needs a darker rim on grey walls
            s[401 + w * 5 + f] = ToImage(cv, true);
        }
}

}  // namespace hlv::art
