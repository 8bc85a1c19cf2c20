// The actor list and the per-frame step of one actor through its state machine.
#pragma once
#include <cstdint>

#include "br_def.h"

// Tics the world advances this frame (1 to 10; 4 in demos), measured by the frame timing.
extern int32_t frametics;

// The pool of actors. Live actors form a list in play order from playeractor along nextactor;
// free ones a stack through prevactor.
extern objstruct objlist[MAXACTORS];
extern objstruct* playeractor;  // always objlist[0] after a reset
extern objstruct* freshactor;   // the record handed out by the latest GetNewActor
extern objstruct* freeactors;
extern objstruct* tailactor;
extern int32_t actorcount;

void ResetActorList();
void GetNewActor();
void RemoveObj(objstruct* actor);
void RunActor(objstruct* actor);

// Runs every live actor one step, re-reading the link after each so that an actor removed
// during its step is passed cleanly and actors spawned this frame run in it too.
void RunActors();

// The saved form of one actor record (73 bytes, little-endian). curstate is written as
// `stateref` (the saved-game code converts states to distances) and the two links as zeros;
// LoadActorRecord fills everything before the links and returns the stored state reference,
// leaving curstate and the links alone.
void SaveActorRecord(const objstruct& actor, int32_t stateref, uint8_t out[ACTORRECORDSIZE]);
int32_t LoadActorRecord(const uint8_t in[ACTORRECORDSIZE], objstruct& actor);
