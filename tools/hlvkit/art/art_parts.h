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
// The machine gun alone, as the hand holds it (barrel along -z, grip down, magazine to +x);
// the weapon in hand and the pickup on the floor are the same gun.
struct Model;
Model MachineGunModel();
// Side view of weapon 0..3 (knife, pistol, machine gun, chain gun) centred near (ox, oy).
void DrawGunSide(Canvas& cv, int weapon, float ox, float oy, float s);
// The player's face, 24 x 32, as the status bar shows it.
Canvas PlayerFace(int band, int glance, int mood,
                  Col background);  // mood: 0 normal, 1 grin, 2 god, 3 ouch, 4 dead

}  // namespace hlv::art
