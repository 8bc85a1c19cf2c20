// Figure builders for the sprite renderer: soldiers, the dog, the bosses and the spectre
// (art module internal).
#pragma once
#include "model.h"

namespace hlv::art {

enum Gear { gHelmet, gCap, gBare, gHood, gCrest };
enum Arm { wNone, wPistol, wRifle, wSmg, wCannon, wLauncher, wStaff };

struct Look {
    Col tunic, trousers, head, skin, boots, belt, trim;
    Gear gear = gHelmet;
    Arm arm = wRifle;
    float girth = 1, height = 1;  // proportions (bosses are bigger)
    bool pack = false, cape = false, apron = false, armour = false, twin = false, robe = false;
};

struct Pose {
    float legL = 0, legR = 0, kneeL = 0, kneeR = 0;  // hip swing forward, knee bend (degrees)
    float lean = 0, twist = 0, tilt = 0;             // torso pitch forward, yaw, head tilt
    float bob = 0;                                   // vertical offset of the whole body
    int hands = 0;  // 0 weapon at low ready, 1 aimed forward, 2 arms thrown up, 3 arms at the sides
    float swing = 0;  // arm swing with the stride (degrees)
    bool flash = false;
};

// A standing figure with its feet on y = 0, facing +z.
Model BuildHuman(const Look& look, const Pose& pose);
// The dog: `phase` 0..3 of the stride; leap 0 none, 1..3 the stages of the jump.
Model BuildDog(int phase, int leap);

// A muzzle flash as a bright star-shaped blob at `at`.
void AddFlash(Model& m, V3 at, float size);

}  // namespace hlv::art
