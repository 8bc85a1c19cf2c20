// The player: movement and collision, using things, weapons and attacks, the status bar and
// the changes of the player's game state (damage, healing, points, ammunition, keys, items).
#pragma once
#include <cstdint>

#include "br_def.h"
#include "ks_ca.h"

// ---------------------------------------------------------------------------------------
// Movement

constexpr int32_t PLAYERSIZE = MINDIST;
constexpr int32_t MINACTORDIST = 0x10000;
constexpr int32_t STRAFEKEYSPEED = 5250;
constexpr int32_t STRAFEKEYRUNSPEED = 10500;
constexpr int32_t FORWARDFACTOR = 150;
constexpr int32_t REVERSEFACTOR = 100;
constexpr int32_t TURNDIVISOR = 20;
constexpr int32_t MAXSTEP = 0xAFFF;

extern int32_t thrustspeed;  // speeds asked of Thrust this frame, before the step cut
extern int16_t anglefrac;    // turning remainder in steering units
extern int16_t plux, pluy;   // player position in 1/256 tile
extern bool ghostwalk;

extern statetype playerReadyState;
extern statetype playerFireState;

void SpawnPlayer(int tilex, int tiley, int dir);
void PlayerThink(objstruct* ob);
void ApplySteering(objstruct* ob);
void Thrust(int angle, int32_t speed);
void SlideMove(objstruct* ob, int32_t dx, int32_t dy);
bool CanStandAt(objstruct* ob);
void VictoryDrift();

// ---------------------------------------------------------------------------------------
// Using things and weapons

constexpr int ELEVATORTILE = 21;
constexpr int ALTELEVATORTILE = 107;

struct attackstep_t {
    int8_t tics, action, frame;
};
extern const attackstep_t attackScript[4][14];

void UseAhead();
void SelectWeapon();
void BeginFire();
void PlayerFireThink(objstruct* ob);
void StabNearest(objstruct* ob);
void ShootNearest(objstruct* ob);

// Calls into the enemy and sound modules; tests install their own to watch what the player
// does.
struct agentcalls_t {
    void (*damageactor)(objstruct* actor, int damage);
    bool (*checkline)(objstruct* actor);
    int (*playsound)(int sound);
    uint16_t (*soundplaying)();
};
extern agentcalls_t agentcalls;
extern const agentcalls_t defaultagentcalls;

// ---------------------------------------------------------------------------------------
// Status bar (the digits GR_DIGIT_BLANK and GR_DIGIT_0 are named by the archive)

constexpr int GR_WEAPON_FIRST = 79;
constexpr int GR_KEY_NONE = 83;
constexpr int GR_KEY_GOLD = 84;
constexpr int GR_KEY_SILVER = 85;
constexpr int GR_FACE_FIRST = 97;
constexpr int GR_FACE_DEAD = 118;
constexpr int GR_FACE_GRIN = 119;
constexpr int GR_FACE_GOD_FIRST = 120;
constexpr int GR_FACE_IDLE_FIRST = 123;
constexpr int GR_FACE_OUCH = 125;

extern int32_t facecount;
extern int32_t immortality;

void StatusDrawLatch(int x, int y, int chunk);
void StatusDrawNumber(int x, int y, int width, int32_t number);
void StatusDrawFace(int chunk);
void DrawFace();
void AnimateFace();
void DrawHealth();
void DrawLevel();
void DrawLives();
void DrawScore();
void DrawWeapon();
void DrawKeys();
void DrawAmmo();

void TakeDamage(int points, objstruct* attacker);
void HealSelf(int points);
void GivePoints(int32_t points);
void GiveExtraMan();
void GiveAmmo(int rounds);
void GiveWeapon(int weapon);
void GiveKey(int key);
void GetBonus(statobj_t* stat);

// Back to the start state: the player's movement, cheats, states and calls.
void ResetPlayer();
