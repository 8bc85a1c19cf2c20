// The weapons in the player's hands, sprites 401..420: for each weapon the ready picture and
// four attack frames, drawn at the bottom centre (the view draws the whole picture over its
// full height, so the bottom rows meet the status bar).
#include <cmath>

#include "art.h"
#include "art_parts.h"
#include "figures.h"

namespace hlv::art {
namespace {

// The weapons as small models seen from behind the player's shoulder: the muzzle points
// away (-z), the camera looks down a little so the top of the gun shows.
const Col kSteelM = C(150, 155, 168), kDarkM = C(88, 92, 104), kWoodM = C(150, 95, 45), kSkinM = C(235, 178, 135),
          kSleeveM = C(40, 55, 150);

void Arm3(Model& m, V3 fist, V3 elbowDir, float r) {
    m.capsule(fist + elbowDir * 3.5f, fist + elbowDir * 12, r * 0.75f, kSleeveM);
    m.ellipsoid(fist, {3.6f, 3.0f, 3.4f}, kSkinM);
    // Fingers curled round the grip, and the thumb along the top.
    for (int f = 0; f < 4; f++)
        m.capsule(fist + V3{-1.8f, 1.8f - f * 1.3f, -2.4f}, fist + V3{1.8f, 1.8f - f * 1.3f, -2.4f}, 0.75f,
                  f % 2 ? kSkinM * 0.85f : kSkinM * 0.95f);
    m.capsule(fist + V3{0, 2.6f, 1.2f}, fist + V3{0, 2.9f, -2.2f}, 0.9f, kSkinM * 1.05f);
}

Model Gun3(int weapon, int frame) {
    Model m;
    const float kick[5] = {0, 2, 10, 5, 1}, back[5] = {0, 0.5f, 2.5f, 1.2f, 0.2f};
    float k = kick[frame];
    V3 grip{0, 14, 0};
    switch (weapon) {
        case 1:  // pistol held in both hands
            m.box({0, 20, -7}, {2.0f, 2.2f, 8}, kDarkM);
            m.box({0, 22.1f, -7}, {1.6f, 0.4f, 7.6f}, kSteelM);
            m.box({0, 22.9f, 0.3f}, {1.6f, 0.7f, 0.5f}, kDarkM);
            m.box({0, 22.9f, -14.2f}, {0.5f, 0.7f, 0.5f}, kDarkM);
            m.box({0, 13, 0.5f}, {1.8f, 6, 2.4f}, kWoodM, RotX(-18));
            Arm3(m, {1.2f, 13, 1.5f}, Norm({0.35f, -0.75f, 0.6f}), 4.2f);
            Arm3(m, {-2.8f, 12, 0.5f}, Norm({-0.45f, -0.7f, 0.55f}), 4.2f);
            if (frame == 2) AddFlash(m, {0, 20, -19}, 3.2f);
            break;
        case 2:  // machine gun
            m.box({0, 19, -6}, {2.6f, 2.8f, 11}, kDarkM);
            m.box({0, 22, -6}, {2.0f, 0.5f, 10.5f}, kSteelM);
            m.capsule({0, 19.5f, -17}, {0, 19.5f, -26}, 1.0f, kSteelM);
            m.box({0, 22.6f, -16}, {0.5f, 1.0f, 0.5f}, kDarkM);
            m.box({0, 14, -9}, {1.6f, 4.5f, 1.6f}, kSteelM, RotX(15));
            m.box({0, 14, 2}, {1.8f, 5, 2.2f}, kWoodM, RotX(-15));
            Arm3(m, {1.5f, 13, 2.5f}, Norm({0.35f, -0.75f, 0.6f}), 4.4f);
            Arm3(m, {-3.5f, 15, -13}, Norm({-0.5f, -0.6f, 0.65f}), 4.4f);
            if (frame == 2) AddFlash(m, {0, 19.5f, -29}, 3.6f);
            if (frame == 3) AddFlash(m, {0, 19.5f, -28}, 2.0f);
            break;
        case 3: {  // chain gun: six barrels turning round a drum
            m.cylinder({0, 18, -2}, 5.5f, 6, kDarkM, AlongY({0, 0, -1}));
            float turn = frame * 20.0f;
            for (int b = 0; b < 6; b++) {
                float a = (b * 60 + turn) * 3.14159f / 180;
                V3 off{std::cos(a) * 3.2f, std::sin(a) * 3.2f, 0};
                m.capsule(V3{0, 18, -8} + off, V3{0, 18, -26} + off, 1.1f, b % 2 ? kSteelM : kSteelM * 0.85f);
            }
            m.cylinder({0, 18, -20}, 4.6f, 0.8f, kDarkM, AlongY({0, 0, -1}));
            m.box({0, 12, 3}, {2, 5, 2.4f}, kWoodM, RotX(-15));
            Arm3(m, {2, 11.5f, 4}, Norm({0.35f, -0.75f, 0.6f}), 4.6f);
            Arm3(m, {-6.5f, 15, -6}, Norm({-0.6f, -0.6f, 0.55f}), 4.6f);
            if (frame == 2 || frame == 3) AddFlash(m, {frame == 2 ? -1.5f : 1.5f, 18, -29}, frame == 2 ? 3.8f : 3.0f);
            break;
        }
        default: {  // knife: stabbing forward and up
            const float lift[5] = {0, 3, 7, 5, 1}, reach[5] = {0, -3, -12, -8, -2}, tilt[5] = {35, 25, 5, 12, 30};
            Model kn;
            kn.box({0, 19.5f, -2}, {0.8f, 6.5f, 1.8f}, C(200, 205, 215));
            kn.box({0, 19.5f, -3.6f}, {0.85f, 6.2f, 0.35f}, C(245, 245, 250));
            kn.ellipsoid({0, 26, -2}, {0.8f, 1.6f, 1.8f}, C(200, 205, 215));
            kn.box({0, 12.5f, -2}, {1.4f, 0.7f, 2.6f}, C(150, 120, 50));
            kn.capsule({0, 8, -2}, {0, 12, -2}, 1.3f, kWoodM);
            kn.transform(RotX(-tilt[frame]) * RotZ(18), {0, 10, -2});
            Arm3(kn, {0.5f, 9.5f, -1}, Norm({0.5f, -0.7f, 0.5f}), 4.2f);
            kn.transform(M3{}, {}, {6 - frame * 1.0f, lift[frame], reach[frame]});
            return kn;
        }
    }
    m.transform(RotX(k), grip, {0, back[frame], back[frame] * 1.5f});
    return m;
}

}  // namespace

void MakeWeapons(std::vector<Image>& s) {
    for (int w = 0; w < 4; w++)
        for (int f = 0; f < 5; f++) {
            Canvas cv = SpriteCanvas();
            View v;
            v.elevation = 24, v.scale = 1.6f, v.groundY = 76;
            Render(cv, Gun3(w, f), v);
            Outline(cv);
            s[401 + w * 5 + f] = ToImage(cv, true);
        }
}

}  // namespace hlv::art
