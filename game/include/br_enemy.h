// Enemy kinds, their spawn operations and state tables, and their think and end routines.
#pragma once
#include <cstdint>

#include "br_def.h"

// ---------------------------------------------------------------------------------------
// Kinds

// Hit points by skill (rows) and enemy kind (columns, enemy_t).
extern const int16_t basehealth[4][NUMENEMIES];

// Speeds in 1/65536 tile per tic.
constexpr int32_t SPDPATROL = 512;
// At 65536 units to a tile, 1500 a tic crosses a tile in about 44 tics, against 128 tics for
// SPDPATROL (65536 / 512).
constexpr int32_t SPDDOG = 1500;

// The table has a one-state idle loop for guard, officer, mutant and SS (grdidle, ofcidle,
// mutidle, ssidle) but none for the dog, whose first state is dogwalk1. Those idle states have a
// tictime of 0, so they never time out and an enemy leaves one only when code changes its state.
// Tile coordinates run from 0 to MAPSIZE - 1.
void SpawnStand(enemy_t which, int tilex, int tiley, int dir);
// Only guard, dog, officer, mutant and SS have walk cycles in the table; the bosses and the
// spectre have none. A cycle lasts 20 + 5 + 15 + 20 + 5 + 15 = 80 tics, and T_Path runs in 70 of
// them, because the two 5-tic "s" states have no think routine.
void SpawnPatrol(enemy_t which, int tilex, int tiley, int dir);
// No direction is needed, since grdcorpse has rotate 0 and looks the same from every side. That
// state has no time, no routines and itself as next, so a body in it stays put without any further
// work.
void SpawnDeadGuard(int tilex, int tiley);
// The boss spawners take neither kind nor heading: boss states have rotate 0 and so show one view
// whatever way the boss faces. Bosses have no walk or pain states either, so they stand in their
// idle state until they start to hunt.
void SpawnGunBoss(int tilex, int tiley);
// This boss hunts through T_Hunt like the gun boss and differs in its attack states, which call
// A_MeleeBossShot instead of A_GunShot.
void SpawnMeleeBoss(int tilex, int tiley);
// Its corpse state times out every 20 tics, but with no routines and itself as next that changes
// nothing; the body simply stays.
void SpawnRocketBoss(int tilex, int tiley);
// Falling takes nine states, 1 + 1 + 7 * 10 = 72 tics by the table, before volbcorpse holds the
// body for good.
void SpawnVolleyBoss(int tilex, int tiley);
// The only kind whose corpse state carries A_GameWon, so its death sequence is what leads to the
// end of the game.
void SpawnFinalBoss(int tilex, int tiley);
// The spectre idles in a loop of four 10-tic states, each with T_Idle, so it is animated while it
// waits. The table gives it no attack or pain states, and its fall ends in spectrerise rather than
// in a corpse.
void SpawnSpectre(int tilex, int tiley);

// ---------------------------------------------------------------------------------------
// Behaviours

void T_Idle(objstruct* ob);
// Think routine of the walk cycles. It runs every frame of a state that names it, not once per
// state, so what it does has to scale with the tics of the frame.
void T_Path(objstruct* ob);
// Shared by guard, officer, mutant, SS, gun boss and melee boss. No next link leads from a hunt
// state to a fire state, so the start of an attack has to come from code; the fire states then
// return to the first hunt state by themselves.
void T_Hunt(objstruct* ob);
// The hunt of the rocket, volley and final bosses, the three whose attack states launch missiles.
// As with T_Hunt, the "s" states of the cycle have no think routine, so it runs in 36 of the 42
// tics of a cycle.
void T_RangedHunt(objstruct* ob);
// The dog's attack is the chain dogleap1 to dogleap5, which no hunt state names as next; after 50
// tics the chain falls back to doghunt1.
void T_DogHunt(objstruct* ob);
// All four spectre hunt states carry this routine, with no pause states between them, so it runs
// in every frame of the hunt. With no fire states in the table, any harm the spectre does cannot
// come from an end routine.
void T_SpectreHunt(objstruct* ob);
// Serves three projectiles: rktfly, vrktfly and the energy1 to energy4 loop. The two rockets have
// blast states of their own (rktblast1, vrktblast1) while the energy ball has none, so the end of
// a flight depends on the kind. No flight state leads out of its loop by a next link.
void T_Missile(objstruct* ob);

// As an end routine it fires when the state's time runs out, not when its picture appears. The
// guard shoots once, 20 + 20 = 40 tics into the attack; the officer at 26; the mutant at 6 and 36;
// the SS at 40, 60, 80 and 100; the gun boss six times, from 40 to 90. Changing a tictime
// therefore shifts the shots as well as the animation.
void A_GunShot(objstruct* ob);
// Called at the end of melbfire2 to melbfire6: five times, 12 tics apart, the first 30 + 12 = 42
// tics into the attack and the last at 90.
void A_MeleeBossShot(objstruct* ob);
// Runs at the end of dogleap2, 20 tics into the leap, so the player has that long to get away. The
// remaining three states take 30 tics in which the dog cannot bite again.
void A_DogBite(objstruct* ob);
// Shared by three bosses, so the projectile has to be chosen by the kind of ob. The rocket boss
// launches once per attack, at 40 tics; the volley boss at 40 and 60, with gunshots in between;
// the final boss at 30 and then every 30 tics while its volley lasts.
void A_LaunchMissile(objstruct* ob);
// Runs each time rktfly or vrktfly times out and re-enters itself, nominally every 3 tics. A puff
// lives through four 3-tic states and is then removed, so with one puff per call about four trail
// a rocket at once. The energy states have no end routine and leave no trail.
void A_SmokeTrail(objstruct* ob);
// Belongs to finbfire1, which the volley loop never re-enters: finbfire3 goes back to finbfire2.
// It thus runs once per attack, before the first launch.
void A_ResetVolley(objstruct* ob);
// By next links alone finbfire2 and finbfire3 would alternate forever, and no state names
// finbrest1 as its next. Leaving the volley for the rest states has to be done in code, and this
// is the routine that runs after each launch. It is called before the change to next, so a new
// state set here must allow for that step.
void A_VolleyCheck(objstruct* ob);
// Runs at the end of finbrest1, 3, 5 and 7, that is 40, 120, 200 and 280 tics into the rest; the
// last call coincides with the return to finbhunt1.
void A_RestSound(objstruct* ob);
// A second sound for the final boss, at the end of finbfall3: 1 + 1 + 10 = 12 tics into the fall,
// after A_DeathScream at 1 tic.
void A_FinalDeathSound(objstruct* ob);
// Called when finbcorpse times out, 72 tics of falling plus 130 of lying still, or 202 tics after
// the fall begins. The 130 must stay above 0, because a state with no time never runs its end
// routine. The state's next is itself, so the call repeats every 130 tics if play goes on.
void A_GameWon(objstruct* ob);
// First called 10 + 10 + 10 + 300 + 10 = 340 tics after the spectre falls. As spectrerise is its
// own next, the routine is tried again every 10 tics for as long as it leaves the spectre in that
// state.
void A_SpectreRevive(objstruct* ob);
// Runs at the end of the first fall state, so a guard cries out 15 tics after starting to fall, an
// officer after 11 and a mutant after 7. The rocket and volley bosses have it on their second fall
// state, and the spectre does not have it at all.
void A_DeathScream(objstruct* ob);  // movement, sight and damage module

// Returns a result, so it does not fit statefunc and cannot be named in the think or end column;
// it is a helper for code that moves projectiles.
bool MissileClear(objstruct* ob);

// Enemies make their sounds through GameSound (br_game.h).

constexpr int32_t MISSILESPEED = 0x2000;
// 0x2000 is an eighth of a tile, which makes the box a quarter tile wide. It can lie across a tile
// border: with posx at 0x5f000 its edges are 0x5d000 and 0x61000, in columns 5 and 6, so testing
// the centre tile alone would miss a wall.
constexpr int32_t MISSILESIZE = 0x2000;   // half the side of a projectile's blocking box
// Three quarters of a tile. This is more than the projectile's half side and the player's
// clearance together (0x2000 + 0x5800 = 0x7800), so a hit counts before the two boxes would touch.
constexpr int32_t MISSILEHITDIST = 0xc000;
// Four times SPDDOG: a tile takes about 11 tics, while a projectile at MISSILESPEED needs 8.
constexpr int32_t RUNSPEED = 6000;

// ---------------------------------------------------------------------------------------
// State tables

// Every enemy and projectile state, in table order: name, rotate, sprite, tics, think, end
// routine, next ("removed" for none). Saved games refer to states by their place in this
// list, so states are never inserted or reordered.
#define BR_ENEMY_STATES(X)                                                       \
    X(rktfly, 1, 292, 3, T_Missile, A_SmokeTrail, rktfly)                        \
    X(rktpuff1, 0, 300, 3, nullptr, nullptr, rktpuff2)                           \
    X(rktpuff2, 0, 301, 3, nullptr, nullptr, rktpuff3)                           \
    X(rktpuff3, 0, 302, 3, nullptr, nullptr, rktpuff4)                           \
    X(rktpuff4, 0, 303, 3, nullptr, nullptr, removed)                            \
    X(rktblast1, 0, 304, 6, nullptr, nullptr, rktblast2)                         \
    X(rktblast2, 0, 305, 6, nullptr, nullptr, rktblast3)                         \
    X(rktblast3, 0, 306, 6, nullptr, nullptr, removed)                           \
    X(vrktfly, 1, 307, 3, T_Missile, A_SmokeTrail, vrktfly)                      \
    X(vrktpuff1, 0, 315, 3, nullptr, nullptr, vrktpuff2)                         \
    X(vrktpuff2, 0, 316, 3, nullptr, nullptr, vrktpuff3)                         \
    X(vrktpuff3, 0, 317, 3, nullptr, nullptr, vrktpuff4)                         \
    X(vrktpuff4, 0, 318, 3, nullptr, nullptr, removed)                           \
    X(vrktblast1, 0, 319, 6, nullptr, nullptr, vrktblast2)                       \
    X(vrktblast2, 0, 320, 6, nullptr, nullptr, vrktblast3)                       \
    X(vrktblast3, 0, 321, 6, nullptr, nullptr, removed)                          \
    X(grdidle, 1, 54, 0, T_Idle, nullptr, grdidle)                               \
    X(grdwalk1, 1, 62, 20, T_Path, nullptr, grdwalk1s)                           \
    X(grdwalk1s, 1, 62, 5, nullptr, nullptr, grdwalk2)                           \
    X(grdwalk2, 1, 70, 15, T_Path, nullptr, grdwalk3)                            \
    X(grdwalk3, 1, 78, 20, T_Path, nullptr, grdwalk3s)                           \
    X(grdwalk3s, 1, 78, 5, nullptr, nullptr, grdwalk4)                           \
    X(grdwalk4, 1, 86, 15, T_Path, nullptr, grdwalk1)                            \
    X(grdpain, 2, 94, 10, nullptr, nullptr, grdhunt1)                            \
    X(grdpain1, 2, 98, 10, nullptr, nullptr, grdhunt1)                           \
    X(grdfire1, 0, 100, 20, nullptr, nullptr, grdfire2)                          \
    X(grdfire2, 0, 101, 20, nullptr, A_GunShot, grdfire3)                        \
    X(grdfire3, 0, 102, 20, nullptr, nullptr, grdhunt1)                          \
    X(grdhunt1, 1, 62, 10, T_Hunt, nullptr, grdhunt1s)                           \
    X(grdhunt1s, 1, 62, 3, nullptr, nullptr, grdhunt2)                           \
    X(grdhunt2, 1, 70, 8, T_Hunt, nullptr, grdhunt3)                             \
    X(grdhunt3, 1, 78, 10, T_Hunt, nullptr, grdhunt3s)                           \
    X(grdhunt3s, 1, 78, 3, nullptr, nullptr, grdhunt4)                           \
    X(grdhunt4, 1, 86, 8, T_Hunt, nullptr, grdhunt1)                             \
    X(grdfall1, 0, 95, 15, nullptr, A_DeathScream, grdfall2)                     \
    X(grdfall2, 0, 96, 15, nullptr, nullptr, grdfall3)                           \
    X(grdfall3, 0, 97, 15, nullptr, nullptr, grdcorpse)                          \
    X(grdcorpse, 0, 99, 0, nullptr, nullptr, grdcorpse)                          \
    X(dogwalk1, 1, 103, 20, T_Path, nullptr, dogwalk1s)                          \
    X(dogwalk1s, 1, 103, 5, nullptr, nullptr, dogwalk2)                          \
    X(dogwalk2, 1, 111, 15, T_Path, nullptr, dogwalk3)                           \
    X(dogwalk3, 1, 119, 20, T_Path, nullptr, dogwalk3s)                          \
    X(dogwalk3s, 1, 119, 5, nullptr, nullptr, dogwalk4)                          \
    X(dogwalk4, 1, 127, 15, T_Path, nullptr, dogwalk1)                           \
    X(dogleap1, 0, 139, 10, nullptr, nullptr, dogleap2)                          \
    X(dogleap2, 0, 140, 10, nullptr, A_DogBite, dogleap3)                        \
    X(dogleap3, 0, 141, 10, nullptr, nullptr, dogleap4)                          \
    X(dogleap4, 0, 139, 10, nullptr, nullptr, dogleap5)                          \
    X(dogleap5, 0, 103, 10, nullptr, nullptr, doghunt1)                          \
    X(doghunt1, 1, 103, 10, T_DogHunt, nullptr, doghunt1s)                       \
    X(doghunt1s, 1, 103, 3, nullptr, nullptr, doghunt2)                          \
    X(doghunt2, 1, 111, 8, T_DogHunt, nullptr, doghunt3)                         \
    X(doghunt3, 1, 119, 10, T_DogHunt, nullptr, doghunt3s)                       \
    X(doghunt3s, 1, 119, 3, nullptr, nullptr, doghunt4)                          \
    X(doghunt4, 1, 127, 8, T_DogHunt, nullptr, doghunt1)                         \
    X(dogfall1, 0, 135, 15, nullptr, A_DeathScream, dogfall2)                    \
    X(dogfall2, 0, 136, 15, nullptr, nullptr, dogfall3)                          \
    X(dogfall3, 0, 137, 15, nullptr, nullptr, dogcorpse)                         \
    X(dogcorpse, 0, 138, 15, nullptr, nullptr, dogcorpse)                        \
    X(ofcidle, 1, 242, 0, T_Idle, nullptr, ofcidle)                              \
    X(ofcwalk1, 1, 250, 20, T_Path, nullptr, ofcwalk1s)                          \
    X(ofcwalk1s, 1, 250, 5, nullptr, nullptr, ofcwalk2)                          \
    X(ofcwalk2, 1, 258, 15, T_Path, nullptr, ofcwalk3)                           \
    X(ofcwalk3, 1, 266, 20, T_Path, nullptr, ofcwalk3s)                          \
    X(ofcwalk3s, 1, 266, 5, nullptr, nullptr, ofcwalk4)                          \
    X(ofcwalk4, 1, 274, 15, T_Path, nullptr, ofcwalk1)                           \
    X(ofcpain, 2, 282, 10, nullptr, nullptr, ofchunt1)                           \
    X(ofcpain1, 2, 286, 10, nullptr, nullptr, ofchunt1)                          \
    X(ofcfire1, 0, 289, 6, nullptr, nullptr, ofcfire2)                           \
    X(ofcfire2, 0, 290, 20, nullptr, A_GunShot, ofcfire3)                        \
    X(ofcfire3, 0, 291, 10, nullptr, nullptr, ofchunt1)                          \
    X(ofchunt1, 1, 250, 10, T_Hunt, nullptr, ofchunt1s)                          \
    X(ofchunt1s, 1, 250, 3, nullptr, nullptr, ofchunt2)                          \
    X(ofchunt2, 1, 258, 8, T_Hunt, nullptr, ofchunt3)                            \
    X(ofchunt3, 1, 266, 10, T_Hunt, nullptr, ofchunt3s)                          \
    X(ofchunt3s, 1, 266, 3, nullptr, nullptr, ofchunt4)                          \
    X(ofchunt4, 1, 274, 8, T_Hunt, nullptr, ofchunt1)                            \
    X(ofcfall1, 0, 283, 11, nullptr, A_DeathScream, ofcfall2)                    \
    X(ofcfall2, 0, 284, 11, nullptr, nullptr, ofcfall3)                          \
    X(ofcfall3, 0, 285, 11, nullptr, nullptr, ofcfall4)                          \
    X(ofcfall4, 0, 287, 11, nullptr, nullptr, ofccorpse)                         \
    X(ofccorpse, 0, 288, 0, nullptr, nullptr, ofccorpse)                         \
    X(mutidle, 1, 191, 0, T_Idle, nullptr, mutidle)                              \
    X(mutwalk1, 1, 199, 20, T_Path, nullptr, mutwalk1s)                          \
    X(mutwalk1s, 1, 199, 5, nullptr, nullptr, mutwalk2)                          \
    X(mutwalk2, 1, 207, 15, T_Path, nullptr, mutwalk3)                           \
    X(mutwalk3, 1, 215, 20, T_Path, nullptr, mutwalk3s)                          \
    X(mutwalk3s, 1, 215, 5, nullptr, nullptr, mutwalk4)                          \
    X(mutwalk4, 1, 223, 15, T_Path, nullptr, mutwalk1)                           \
    X(mutpain, 2, 231, 10, nullptr, nullptr, muthunt1)                           \
    X(mutpain1, 2, 235, 10, nullptr, nullptr, muthunt1)                          \
    X(mutfire1, 0, 238, 6, nullptr, A_GunShot, mutfire2)                         \
    X(mutfire2, 0, 239, 20, nullptr, nullptr, mutfire3)                          \
    X(mutfire3, 0, 240, 10, nullptr, A_GunShot, mutfire4)                        \
    X(mutfire4, 0, 241, 20, nullptr, nullptr, muthunt1)                          \
    X(muthunt1, 1, 199, 10, T_Hunt, nullptr, muthunt1s)                          \
    X(muthunt1s, 1, 199, 3, nullptr, nullptr, muthunt2)                          \
    X(muthunt2, 1, 207, 8, T_Hunt, nullptr, muthunt3)                            \
    X(muthunt3, 1, 215, 10, T_Hunt, nullptr, muthunt3s)                          \
    X(muthunt3s, 1, 215, 3, nullptr, nullptr, muthunt4)                          \
    X(muthunt4, 1, 223, 8, T_Hunt, nullptr, muthunt1)                            \
    X(mutfall1, 0, 232, 7, nullptr, A_DeathScream, mutfall2)                     \
    X(mutfall2, 0, 233, 7, nullptr, nullptr, mutfall3)                           \
    X(mutfall3, 0, 234, 7, nullptr, nullptr, mutfall4)                           \
    X(mutfall4, 0, 236, 7, nullptr, nullptr, mutcorpse)                          \
    X(mutcorpse, 0, 237, 0, nullptr, nullptr, mutcorpse)                         \
    X(ssidle, 1, 142, 0, T_Idle, nullptr, ssidle)                                \
    X(sswalk1, 1, 150, 20, T_Path, nullptr, sswalk1s)                            \
    X(sswalk1s, 1, 150, 5, nullptr, nullptr, sswalk2)                            \
    X(sswalk2, 1, 158, 15, T_Path, nullptr, sswalk3)                             \
    X(sswalk3, 1, 166, 20, T_Path, nullptr, sswalk3s)                            \
    X(sswalk3s, 1, 166, 5, nullptr, nullptr, sswalk4)                            \
    X(sswalk4, 1, 174, 15, T_Path, nullptr, sswalk1)                             \
    X(sspain, 2, 182, 10, nullptr, nullptr, sshunt1)                             \
    X(sspain1, 2, 186, 10, nullptr, nullptr, sshunt1)                            \
    X(ssfire1, 0, 188, 20, nullptr, nullptr, ssfire2)                            \
    X(ssfire2, 0, 189, 20, nullptr, A_GunShot, ssfire3)                          \
    X(ssfire3, 0, 190, 10, nullptr, nullptr, ssfire4)                            \
    X(ssfire4, 0, 189, 10, nullptr, A_GunShot, ssfire5)                          \
    X(ssfire5, 0, 190, 10, nullptr, nullptr, ssfire6)                            \
    X(ssfire6, 0, 189, 10, nullptr, A_GunShot, ssfire7)                          \
    X(ssfire7, 0, 190, 10, nullptr, nullptr, ssfire8)                            \
    X(ssfire8, 0, 189, 10, nullptr, A_GunShot, ssfire9)                          \
    X(ssfire9, 0, 190, 10, nullptr, nullptr, sshunt1)                            \
    X(sshunt1, 1, 150, 10, T_Hunt, nullptr, sshunt1s)                            \
    X(sshunt1s, 1, 150, 3, nullptr, nullptr, sshunt2)                            \
    X(sshunt2, 1, 158, 8, T_Hunt, nullptr, sshunt3)                              \
    X(sshunt3, 1, 166, 10, T_Hunt, nullptr, sshunt3s)                            \
    X(sshunt3s, 1, 166, 3, nullptr, nullptr, sshunt4)                            \
    X(sshunt4, 1, 174, 8, T_Hunt, nullptr, sshunt1)                              \
    X(ssfall1, 0, 183, 15, nullptr, A_DeathScream, ssfall2)                      \
    X(ssfall2, 0, 184, 15, nullptr, nullptr, ssfall3)                            \
    X(ssfall3, 0, 185, 15, nullptr, nullptr, sscorpse)                           \
    X(sscorpse, 0, 187, 0, nullptr, nullptr, sscorpse)                           \
    X(gunbidle, 0, 326, 0, T_Idle, nullptr, gunbidle)                            \
    X(gunbhunt1, 0, 326, 10, T_Hunt, nullptr, gunbhunt1s)                        \
    X(gunbhunt1s, 0, 326, 3, nullptr, nullptr, gunbhunt2)                        \
    X(gunbhunt2, 0, 327, 8, T_Hunt, nullptr, gunbhunt3)                          \
    X(gunbhunt3, 0, 328, 10, T_Hunt, nullptr, gunbhunt3s)                        \
    X(gunbhunt3s, 0, 328, 3, nullptr, nullptr, gunbhunt4)                        \
    X(gunbhunt4, 0, 329, 8, T_Hunt, nullptr, gunbhunt1)                          \
    X(gunbfall1, 0, 326, 1, nullptr, A_DeathScream, gunbfall2)                   \
    X(gunbfall2, 0, 326, 1, nullptr, nullptr, gunbfall3)                         \
    X(gunbfall3, 0, 334, 15, nullptr, nullptr, gunbfall4)                        \
    X(gunbfall4, 0, 335, 15, nullptr, nullptr, gunbfall5)                        \
    X(gunbfall5, 0, 336, 15, nullptr, nullptr, gunbcorpse)                       \
    X(gunbcorpse, 0, 333, 0, nullptr, nullptr, gunbcorpse)                       \
    X(gunbfire1, 0, 330, 30, nullptr, nullptr, gunbfire2)                        \
    X(gunbfire2, 0, 331, 10, nullptr, A_GunShot, gunbfire3)                      \
    X(gunbfire3, 0, 332, 10, nullptr, A_GunShot, gunbfire4)                      \
    X(gunbfire4, 0, 331, 10, nullptr, A_GunShot, gunbfire5)                      \
    X(gunbfire5, 0, 332, 10, nullptr, A_GunShot, gunbfire6)                      \
    X(gunbfire6, 0, 331, 10, nullptr, A_GunShot, gunbfire7)                      \
    X(gunbfire7, 0, 332, 10, nullptr, A_GunShot, gunbfire8)                      \
    X(gunbfire8, 0, 330, 10, nullptr, nullptr, gunbhunt1)                        \
    X(melbidle, 0, 349, 0, T_Idle, nullptr, melbidle)                            \
    X(melbhunt1, 0, 349, 10, T_Hunt, nullptr, melbhunt1s)                        \
    X(melbhunt1s, 0, 349, 3, nullptr, nullptr, melbhunt2)                        \
    X(melbhunt2, 0, 350, 8, T_Hunt, nullptr, melbhunt3)                          \
    X(melbhunt3, 0, 351, 10, T_Hunt, nullptr, melbhunt3s)                        \
    X(melbhunt3s, 0, 351, 3, nullptr, nullptr, melbhunt4)                        \
    X(melbhunt4, 0, 352, 8, T_Hunt, nullptr, melbhunt1)                          \
    X(melbfall1, 0, 349, 1, nullptr, A_DeathScream, melbfall2)                   \
    X(melbfall2, 0, 349, 1, nullptr, nullptr, melbfall3)                         \
    X(melbfall3, 0, 357, 15, nullptr, nullptr, melbfall4)                        \
    X(melbfall4, 0, 358, 15, nullptr, nullptr, melbfall5)                        \
    X(melbfall5, 0, 359, 15, nullptr, nullptr, melbfall6)                        \
    X(melbfall6, 0, 360, 15, nullptr, nullptr, melbcorpse)                       \
    X(melbcorpse, 0, 361, 0, nullptr, nullptr, melbcorpse)                       \
    X(melbfire1, 0, 353, 30, nullptr, nullptr, melbfire2)                        \
    X(melbfire2, 0, 354, 12, nullptr, A_MeleeBossShot, melbfire3)                \
    X(melbfire3, 0, 355, 12, nullptr, A_MeleeBossShot, melbfire4)                \
    X(melbfire4, 0, 356, 12, nullptr, A_MeleeBossShot, melbfire5)                \
    X(melbfire5, 0, 355, 12, nullptr, A_MeleeBossShot, melbfire6)                \
    X(melbfire6, 0, 354, 12, nullptr, A_MeleeBossShot, melbfire7)                \
    X(melbfire7, 0, 353, 12, nullptr, nullptr, melbhunt1)                        \
    X(rockbidle, 0, 337, 0, T_Idle, nullptr, rockbidle)                          \
    X(rockbhunt1, 0, 337, 10, T_RangedHunt, nullptr, rockbhunt1s)                \
    X(rockbhunt1s, 0, 337, 3, nullptr, nullptr, rockbhunt2)                      \
    X(rockbhunt2, 0, 338, 8, T_RangedHunt, nullptr, rockbhunt3)                  \
    X(rockbhunt3, 0, 339, 10, T_RangedHunt, nullptr, rockbhunt3s)                \
    X(rockbhunt3s, 0, 339, 3, nullptr, nullptr, rockbhunt4)                      \
    X(rockbhunt4, 0, 340, 8, T_RangedHunt, nullptr, rockbhunt1)                  \
    X(rockbfall1, 0, 337, 1, nullptr, nullptr, rockbfall2)                       \
    X(rockbfall2, 0, 337, 1, nullptr, A_DeathScream, rockbfall3)                 \
    X(rockbfall3, 0, 337, 10, nullptr, nullptr, rockbfall4)                      \
    X(rockbfall4, 0, 345, 10, nullptr, nullptr, rockbfall5)                      \
    X(rockbfall5, 0, 346, 10, nullptr, nullptr, rockbfall6)                      \
    X(rockbfall6, 0, 347, 10, nullptr, nullptr, rockbcorpse)                     \
    X(rockbcorpse, 0, 348, 20, nullptr, nullptr, rockbcorpse)                    \
    X(rockbfire1, 0, 341, 30, nullptr, nullptr, rockbfire2)                      \
    X(rockbfire2, 0, 342, 10, nullptr, A_LaunchMissile, rockbfire3)              \
    X(rockbfire3, 0, 343, 10, nullptr, A_GunShot, rockbfire4)                    \
    X(rockbfire4, 0, 344, 10, nullptr, A_GunShot, rockbfire5)                    \
    X(rockbfire5, 0, 343, 10, nullptr, A_GunShot, rockbfire6)                    \
    X(rockbfire6, 0, 344, 10, nullptr, A_GunShot, rockbhunt1)                    \
    X(volbidle, 0, 362, 0, T_Idle, nullptr, volbidle)                            \
    X(volbhunt1, 0, 362, 10, T_RangedHunt, nullptr, volbhunt1s)                  \
    X(volbhunt1s, 0, 362, 3, nullptr, nullptr, volbhunt2)                        \
    X(volbhunt2, 0, 363, 8, T_RangedHunt, nullptr, volbhunt3)                    \
    X(volbhunt3, 0, 364, 10, T_RangedHunt, nullptr, volbhunt3s)                  \
    X(volbhunt3s, 0, 364, 3, nullptr, nullptr, volbhunt4)                        \
    X(volbhunt4, 0, 365, 8, T_RangedHunt, nullptr, volbhunt1)                    \
    X(volbfall1, 0, 362, 1, nullptr, nullptr, volbfall2)                         \
    X(volbfall2, 0, 362, 1, nullptr, A_DeathScream, volbfall3)                   \
    X(volbfall3, 0, 362, 10, nullptr, nullptr, volbfall4)                        \
    X(volbfall4, 0, 370, 10, nullptr, nullptr, volbfall5)                        \
    X(volbfall5, 0, 371, 10, nullptr, nullptr, volbfall6)                        \
    X(volbfall6, 0, 372, 10, nullptr, nullptr, volbfall7)                        \
    X(volbfall7, 0, 373, 10, nullptr, nullptr, volbfall8)                        \
    X(volbfall8, 0, 374, 10, nullptr, nullptr, volbfall9)                        \
    X(volbfall9, 0, 375, 10, nullptr, nullptr, volbcorpse)                       \
    X(volbcorpse, 0, 376, 0, nullptr, nullptr, volbcorpse)                       \
    X(volbfire1, 0, 366, 30, nullptr, nullptr, volbfire2)                        \
    X(volbfire2, 0, 367, 10, nullptr, A_LaunchMissile, volbfire3)                \
    X(volbfire3, 0, 369, 10, nullptr, A_GunShot, volbfire4)                      \
    X(volbfire4, 0, 368, 10, nullptr, A_LaunchMissile, volbfire5)                \
    X(volbfire5, 0, 369, 10, nullptr, A_GunShot, volbhunt1)                      \
    X(finbidle, 0, 385, 0, T_Idle, nullptr, finbidle)                            \
    X(finbhunt1, 0, 385, 10, T_RangedHunt, nullptr, finbhunt1s)                  \
    X(finbhunt1s, 0, 385, 3, nullptr, nullptr, finbhunt2)                        \
    X(finbhunt2, 0, 386, 8, T_RangedHunt, nullptr, finbhunt3)                    \
    X(finbhunt3, 0, 387, 10, T_RangedHunt, nullptr, finbhunt3s)                  \
    X(finbhunt3s, 0, 387, 3, nullptr, nullptr, finbhunt4)                        \
    X(finbhunt4, 0, 388, 8, T_RangedHunt, nullptr, finbhunt1)                    \
    X(finbfall1, 0, 385, 1, nullptr, A_DeathScream, finbfall2)                   \
    X(finbfall2, 0, 385, 1, nullptr, nullptr, finbfall3)                         \
    X(finbfall3, 0, 393, 10, nullptr, A_FinalDeathSound, finbfall4)              \
    X(finbfall4, 0, 394, 10, nullptr, nullptr, finbfall5)                        \
    X(finbfall5, 0, 395, 10, nullptr, nullptr, finbfall6)                        \
    X(finbfall6, 0, 396, 10, nullptr, nullptr, finbfall7)                        \
    X(finbfall7, 0, 397, 10, nullptr, nullptr, finbfall8)                        \
    X(finbfall8, 0, 398, 10, nullptr, nullptr, finbfall9)                        \
    X(finbfall9, 0, 399, 10, nullptr, nullptr, finbcorpse)                       \
    X(finbcorpse, 0, 400, 130, nullptr, A_GameWon, finbcorpse)                   \
    X(finbfire1, 0, 389, 10, nullptr, A_ResetVolley, finbfire2)                  \
    X(finbfire2, 0, 390, 20, nullptr, A_LaunchMissile, finbfire3)                \
    X(finbfire3, 0, 389, 10, nullptr, A_VolleyCheck, finbfire2)                  \
    X(finbrest1, 0, 391, 40, nullptr, A_RestSound, finbrest2)                    \
    X(finbrest2, 0, 392, 40, nullptr, nullptr, finbrest3)                        \
    X(finbrest3, 0, 391, 40, nullptr, A_RestSound, finbrest4)                    \
    X(finbrest4, 0, 392, 40, nullptr, nullptr, finbrest5)                        \
    X(finbrest5, 0, 391, 40, nullptr, A_RestSound, finbrest6)                    \
    X(finbrest6, 0, 392, 40, nullptr, nullptr, finbrest7)                        \
    X(finbrest7, 0, 391, 40, nullptr, A_RestSound, finbhunt1)                    \
    X(energy1, 0, 322, 6, T_Missile, nullptr, energy2)                           \
    X(energy2, 0, 323, 6, T_Missile, nullptr, energy3)                           \
    X(energy3, 0, 324, 6, T_Missile, nullptr, energy4)                           \
    X(energy4, 0, 325, 6, T_Missile, nullptr, energy1)                           \
    X(spectreidle1, 0, 377, 10, T_Idle, nullptr, spectreidle2)                   \
    X(spectreidle2, 0, 378, 10, T_Idle, nullptr, spectreidle3)                   \
    X(spectreidle3, 0, 379, 10, T_Idle, nullptr, spectreidle4)                   \
    X(spectreidle4, 0, 380, 10, T_Idle, nullptr, spectreidle1)                   \
    X(spectrehunt1, 0, 377, 10, T_SpectreHunt, nullptr, spectrehunt2)            \
    X(spectrehunt2, 0, 378, 10, T_SpectreHunt, nullptr, spectrehunt3)            \
    X(spectrehunt3, 0, 379, 10, T_SpectreHunt, nullptr, spectrehunt4)            \
    X(spectrehunt4, 0, 380, 10, T_SpectreHunt, nullptr, spectrehunt1)            \
    X(spectrefall1, 0, 381, 10, nullptr, nullptr, spectrefall2)                  \
    X(spectrefall2, 0, 382, 10, nullptr, nullptr, spectrefall3)                  \
    X(spectrefall3, 0, 383, 10, nullptr, nullptr, spectrefall4)                  \
    X(spectrefall4, 0, 384, 300, nullptr, nullptr, spectrerise)                  \
    X(spectrerise, 0, 384, 10, nullptr, A_SpectreRevive, spectrerise)

// Positions in the state array: st_grdidle, st_grdwalk1, ...
enum enemystate_t : int {
// Keeps only the name of each record and pastes it behind st_, ending with the comma the enum
// needs. All seven parameters must be listed even though six go unused, because the state list
// passes seven arguments to whatever macro it is given.
#define BR_STATE_INDEX(name, rotate, sprite, tics, think, endfunc, next) st_##name,
    // Expands to st_rktfly = 0, st_rktpuff1 = 1 and so on in list order, so a state's number is
    // also its index in enemystates. NUMENEMYSTATES follows the last record and therefore equals
    // the number of states.
    BR_ENEMY_STATES(BR_STATE_INDEX)
#undef BR_STATE_INDEX
    NUMENEMYSTATES
};
// Gives the word "removed" in the next column a name of the same st_ form as the real states. No
// state can have the value -1, since the indices start at 0; in a statetype the end of the chain
// is a null next.
constexpr int st_removed = -1;
// Stops the build when a record is added or dropped. It does not notice two states changing
// places, so the order still has to be kept by hand.
static_assert(NUMENEMYSTATES == 262, "the saved-game state distances depend on every record");
// The eight rktfly and eight vrktfly records come before the guard, hence 16. A record inserted
// ahead of grdidle moves the base of the saved distances and is caught here.
static_assert(st_grdidle == 16, "saved games measure state distances from the guard's idle state");

// The array; not const because some boss deaths are lengthened when digitized sound is on.
extern statetype enemystates[NUMENEMYSTATES];

// The states by name: s_grdidle, s_grdwalk1, ...
#define BR_STATE_NAME(name, rotate, sprite, tics, think, endfunc, next) \
    inline statetype& s_##name = enemystates[st_##name];
BR_ENEMY_STATES(BR_STATE_NAME)
#undef BR_STATE_NAME

// Saved games store a state as its byte distance from a base state, 24 bytes a record: from
// s_grdidle for every actor but the player, from playerReadyState (then playerFireState, 24
// bytes on) for the player. The readers give null for a distance that names no state.
constexpr int32_t SAVEDSTATESIZE = 24;
// The distance is (index - 16) * 24, so grdwalk1 gives 24 and rktfly gives -384; states listed
// before the guard come out negative. It must be counted in records and not taken from addresses:
// with 8-byte pointers a statetype takes 32 bytes in memory, not SAVEDSTATESIZE.
int32_t SavedStateDistance(const statetype* state);
// Valid distances are the multiples of 24 from -384 (rktfly) to 5880 (spectrerise, index 261).
// Others, such as 25 or 5904, give null, so a caller has to check the result before using it as an
// actor's state.
statetype* StateFromSavedDistance(int32_t distance);
// The player's two states lie outside enemystates and have their own base: 0 for playerReadyState
// and 24 for playerFireState.
int32_t SavedPlayerStateDistance(const statetype* state);
// Distance 24 means playerFireState here but grdwalk1 in StateFromSavedDistance, so the reader
// must know whether the record is the player's before it picks a function. Distances other than 0
// and 24 give null.
statetype* PlayerStateFromSavedDistance(int32_t distance);

// Back to the start state: the enemies' state table.
void ResetEnemies();
