// Levels of a data set: the text map format (read and written), the level step of the
// data-set build, and the level rules with the reachability proof used by `hlvkit check`.
// docs/maps.md describes the format for people who edit maps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dataset.h"

namespace hlv {

constexpr int kMapSize = 64;

// Plane-0 codes.
constexpr uint16_t kFirstDoorCode = 90;  // 90..101; even codes are vertical doors
constexpr uint16_t kLastDoorCode = 101;
constexpr uint16_t kElevatorSwitchCode = 21;  // wall code of the switch that ends a level
constexpr uint16_t kAmbushCode = 106;
constexpr uint16_t kFirstAreaCode = 107;  // 107..143: floor of area code - 107
constexpr uint16_t kLastAreaCode = 143;
constexpr uint16_t kSecretExitFloorCode = 107;  // floor that turns the switch into a secret exit

// Plane-1 codes.
constexpr uint16_t kPushWallCode = 98;
constexpr uint16_t kVictoryTileCode = 99;
constexpr uint16_t kFirstArrowCode = 90;  // 90..97: patrol arrows, direction code - 90

// Parses a level in the text map format. `source` names the text in messages
// ("level0.map:12: ..."). Returns false, with one message per fault, when the text is not a
// valid map; `level` is then unspecified.
bool ParseTextMap(const std::string& text, const std::string& source, Level& level,
                  std::vector<std::string>& errors);

// Writes a level's planes 0 and 1 in the text map format, with explicit area codes so the
// planes read back unchanged. Returns false (and says why) when the level holds more distinct
// (plane 0, plane 1) pairs than the format has cell characters.
bool WriteTextMap(const Level& level, std::string& text, std::string* error = nullptr);

// The level step of the data-set build: reads ASSETS/halvard/maps/levelN.map into slot N
// (N = 0..59, each file that exists; level0 and level1 must). A missing or invalid map ends
// the program with status 1 after printing every fault.
void AddLevels(DataSet& data, const std::string& assetsDir);

// The rules a playable level of the data set keeps, and the proof that a player can finish
// it with every key, treasure, secret and enemy reached. One message per fault; empty when
// the level is sound.
std::vector<std::string> CheckLevel(const Level& level);

// The tiles (y * 64 + x) of every item, enemy and push-wall that CheckLevel reports as out of
// the player's reach.
std::vector<int> UnreachableTiles(const Level& level);

// The lowest skill (1..3; 0 and 1 place the same) at which the enemy of a plane-1 code is in
// the level, or 0 when the code is no enemy.
int EnemySkillOf(uint16_t code);

// Whether the static of a plane-1 code blocks movement.
bool IsSolidStatic(uint16_t code);

// What a level holds, for comparing levels over time. Items are those on the floor at the
// start (not what fallen enemies drop); the full heal counts as treasure, health and ammunition.
struct LevelCounts {
    int enemies[3] = {};  // present at skills 1, 2, 3
    int secrets = 0;      // push-walls
    int treasure = 0;
    int health = 0, healthPoints = 0;
    int ammunition = 0, rounds = 0;
    int doors = 0, statics = 0;
};
LevelCounts CountLevel(const Level& level);
// One line per filled slot: "level N (name): enemies a/b/c at skills 1/2/3, ...".
std::vector<std::string> LevelCountReport(const DataSet& data);

// Draws a level from above as an RGBA picture (4 bytes a pixel, `scale` pixels a tile plus a
// legend strip): walls in their texture's average colour (`walls` are the data set's wall
// pages; empty gives neutral greys), doors with their locks, push-walls, items, enemies by the
// skill they appear at, the start, the switch, and a red ring round whatever CheckLevel finds
// out of reach.
struct LevelPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
LevelPicture DrawLevel(const Level& level, const std::vector<Image>& walls, int scale = 12);

// hlvkit map DIR LEVEL OUT.png: the picture of one level of the data set in DIR.
int CmdMap(const std::string& dir, const std::string& level, const std::string& out);

// CheckLevel for every filled slot, messages prefixed with the slot ("level 1: ..."), plus the
// data-set rules: slots 0 and 1 are filled, no victory tile and no relic anywhere (the data set
// ends when level 1 is completed).
std::vector<std::string> CheckLevels(const DataSet& data);

}  // namespace hlv
