// The generators of the art module, one per group of pictures (internal to tools/hlvkit/art).
#pragma once
#include <array>
#include <vector>

#include "art_draw.h"
#include "dataset.h"

namespace hlv::art {

std::vector<Image> MakeWalls();  // kArtWallPages pages
void TowerEmblem(Canvas& cv, float cx, float cy, float s, Col ink, Col shadow);

void MakeStatics(std::vector<Image>& sprites);  // sprites 0..53
void MakeEnemies(std::vector<Image>& sprites);  // sprites 54..400
void MakeWeapons(std::vector<Image>& sprites);  // sprites 401..420

std::array<Font, 2> MakeFonts();
std::vector<Image> MakeTiles();
// Pictures 3..127 by chunk number (entries below 3 and above 127 stay empty).
void MakePictures(std::array<std::optional<Image>, kGraphicsChunks>& pictures);
void MakeHudPictures(std::array<std::optional<Image>, kGraphicsChunks>& pictures);
// The weapons alone, as the hand holds them (barrel along -z, grip down; the machine gun's
// magazine to +x): the weapon in hand, its status-bar picture and its pickup on the floor are
// the same model. The knife's blade points along +y from its grip at the origin; the pistol's
// slide may be drawn back and its ejection port open; the chain gun's barrels turned.
struct Model;
Model KnifeModel();
Model PistolModel(float slideBack = 0, bool portOpen = false);
Model MachineGunModel();
Model ChainGunModel(float turn = 0);
// Weapon 0..3 (knife, pistol, machine gun, chain gun) as its status-bar picture shows it.
Model WeaponModel(int weapon);
// The player's face, 24 x 32, as the status bar shows it.
Canvas PlayerFace(int band, int glance, int mood,
                  Col background);  // mood: 0 normal, 1 grin, 2 god, 3 ouch, 4 dead

}  // namespace hlv::art
