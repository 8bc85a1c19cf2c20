// State changes of actors; later also actor movement, sight and damage.
#pragma once
#include <cstdint>

#include "br_def.h"

// Takes a new actor and places it at the centre of a tile in a state, marked in tileowner,
// with its animation phase staggered by the random table. Kind, flags, health, speed and
// activity are left to the caller.
void SpawnActorAt(int tilex, int tiley, statetype* state);

// Switches an actor to a state now; its think first runs on the actor's next step.
void NewState(objstruct* actor, statetype* state);
