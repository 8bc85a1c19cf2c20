// Actors: spawning into a state and state changes, enemy movement and path finding, sight,
// damage and death.
#pragma once
#include <cstdint>

#include "br_def.h"

// Takes a new actor and places it at the centre of a tile in a state, marked in tileowner,
// with its animation phase staggered by the random table. Kind, flags, health, speed and
// activity are left to the caller.
void SpawnActorAt(int tilex, int tiley, statetype* state);

// Switches an actor to a state now; its think first runs on the actor's next step.
void NewState(objstruct* actor, statetype* state);

// ---------------------------------------------------------------------------------------
// Movement and path finding

constexpr int ICONARROWS = 90;  // object-plane codes 90..97: patrol turns, one per dirtype

extern const dirtype reversedir[9];
extern const dirtype diagcombine[9][9];

// Claims the next tile along heading; true when the actor may go, also when it has to wait
// for a door it just asked to open (movedist is then -(door + 1)).
bool TryWalk(objstruct* ob);
void SelectChaseDir(objstruct* ob);
void SelectDodgeDir(objstruct* ob);
void SelectRunDir(objstruct* ob);
void PickPathTurn(objstruct* ob);
void MoveObj(objstruct* ob, int32_t move);

// One frame of walking from tile centre to tile centre, waiting at doors. `choose` picks the
// heading when there is none; `atcentre` picks the next one at each tile centre reached.
// `patrol` adds the patrol's check that it is still on the map.
void StepActor(objstruct* ob, void (*choose)(objstruct*), void (*atcentre)(objstruct*),
               bool patrol);

// ---------------------------------------------------------------------------------------
// Sight, damage and death

constexpr int32_t NEARSIGHT = 0x18000;  // inside this on both axes the player is always seen

bool CheckLine(objstruct* ob);
bool CheckSight(objstruct* ob);
bool SightPlayer(objstruct* ob);
void NoticePlayer(objstruct* ob);
void DamageActor(objstruct* ob, int damage);
void KillActor(objstruct* ob);

// Whether the actor's area is one of those reachable from the player's.
bool AreaByPlayer(const objstruct* ob);
