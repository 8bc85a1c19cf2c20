/*
 * Keeps the actors in the fixed pool objlist, threaded into two lists: live actors from
 * playeractor to tailactor through nextactor, and free slots from freeactors through prevactor.
 * ResetActorList must run before actors are added or run, as it builds the free list and gives the
 * first slot to the player. RunActors then walks the live list, and RunActor advances an actor's
 * state, removes it once that state is null, and marks its tile in tileowner. SaveActorRecord and
 * LoadActorRecord copy one actor to and from bytes in the same field order, leaving state pointer
 * and links to the caller.
 */
#include "br_play.h"

#include <cstring>

#include "br_game.h"
#include "br_world.h"
#include "ks_exit.h"
#include "le_bytes.h"
#include "pl_startstate.h"

int32_t frametics = 1;

objstruct objlist[MAXACTORS];
objstruct* playeractor = nullptr;
objstruct* freshactor = nullptr;
objstruct* freeactors = nullptr;
objstruct* tailactor = nullptr;
int32_t actorcount = 0;

void ResetActorList()
{
    for (int i = 0; i < MAXACTORS; i++) {
        objlist[i].prevactor = i + 1 < MAXACTORS ? &objlist[i + 1] : nullptr;
        objlist[i].nextactor = nullptr;
    }
    freeactors = &objlist[0];
    tailactor = nullptr;
    actorcount = 0;

    // The first actor taken becomes the player and so the head of the live list, which RunActors
    // and RemoveObj both depend on.
    GetNewActor();
    playeractor = freshactor;
}

void GetNewActor()
{
    if (!freeactors)
        ExitProgram("GetNewActor: No free spots in objlist!");

    objstruct* actor = freeactors;
    // The next free slot has to be read before the memset, which wipes the link.
    freeactors = actor->prevactor;
    std::memset(static_cast<void*>(actor), 0, sizeof(*actor));

    // New actors go to the tail, so one created while RunActors is walking the list is still
    // reached in the same pass.
    if (tailactor)
        tailactor->nextactor = actor;
    actor->prevactor = tailactor;
    actor->activity = ac_no;
    tailactor = actor;
    actorcount++;
    freshactor = actor;
}

void RemoveObj(objstruct* actor)
{
    // The player is the head of the list, so any other live actor has a predecessor, and the
    // unlinking below can use prevactor without a null test.
    if (actor == playeractor)
        ExitProgram("RemoveObj: Tried to remove the player!");

    actor->curstate = nullptr;

    if (actor == tailactor)
        tailactor = actor->prevactor;
    else
        actor->nextactor->prevactor = actor->prevactor;
    actor->prevactor->nextactor = actor->nextactor;

    // nextactor stays: the frame loop reads it after the step to go on with the successor.
    actor->prevactor = freeactors;
    freeactors = actor;
    actorcount--;
}

void RunActor(objstruct* actor)
{
    // An inactive actor runs only if its area is marked in areabyplayer. The range test comes
    // first to keep the index inside the array.
    if (actor->activity == ac_no && !(actor->areanumber < NUMAREAS && areabyplayer[actor->areanumber]))
        return;

    // Gives up the tile before the actor can move; the end of the function marks the tile it
    // stands on by then.
    if (!(actor->objflags & (FL_NONMARK | FL_NEVERMARK)))
        tileowner[actor->tilex][actor->tiley] = 0;

    // Zero means the state has no time limit, so only its think function runs.
    if (actor->ticsleft == 0) {
        if (actor->curstate->think) {
            actor->curstate->think(actor);
            if (!actor->curstate) {
                RemoveObj(actor);
                return;
            }
        }
    } else {
        actor->ticsleft = static_cast<int16_t>(actor->ticsleft - frametics);
        // Time left over carries into the next state: 3 tics left minus 5 gives -2, and a next
        // state of 6 tics starts with 4. If that state lasts only 2, the result is 0 and the loop
        // moves on again.
        while (actor->ticsleft <= 0) {
            if (actor->curstate->endfunc) {
                actor->curstate->endfunc(actor);
                // A callback asks for removal by setting curstate to null, so this is checked
                // after each call and before the pointer is used again.
                if (!actor->curstate) {
                    RemoveObj(actor);
                    return;
                }
            }
            actor->curstate = actor->curstate->next;
            if (!actor->curstate) {
                RemoveObj(actor);
                return;
            }
            // An untimed state would add nothing to ticsleft and keep the loop running, so it ends
            // here.
            if (actor->curstate->tictime == 0) {
                actor->ticsleft = 0;
                break;
            }
            actor->ticsleft = static_cast<int16_t>(actor->ticsleft + actor->curstate->tictime);
        }

        if (actor->curstate->think) {
            actor->curstate->think(actor);
            if (!actor->curstate) {
                RemoveObj(actor);
                return;
            }
        }
    }

    if (actor->objflags & FL_NEVERMARK)
        return;
    // An actor with FL_NONMARK does not overwrite a tile that is already marked.
    if ((actor->objflags & FL_NONMARK) && tileowner[actor->tilex][actor->tiley])
        return;
    tileowner[actor->tilex][actor->tiley] = ActorOwner(actor);
}

void RunActors()
{
    for (objstruct* actor = playeractor; actor; actor = actor->nextactor)
        RunActor(actor);
}

// ---------------------------------------------------------------------------------------
// Saved form

namespace {

struct Writer {
    uint8_t* p;
    void u8(uint32_t v) { *p++ = static_cast<uint8_t>(v); }
    void u16(uint32_t v) { LE_Write16(p, v); p += 2; }
    void u32(uint32_t v) { LE_Write32(p, v); p += 4; }
};

struct Reader {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    uint16_t u16() { p += 2; return LE_Read16(p - 2); }
    uint32_t u32() { p += 4; return LE_Read32(p - 4); }
};

}  // namespace

void SaveActorRecord(const objstruct& a, int32_t stateref, uint8_t out[ACTORRECORDSIZE])
{
    // The writes add up to 73 bytes with no padding and no bounds check, so ACTORRECORDSIZE must
    // cover them, and LoadActorRecord must change in step with any field.
    Writer w{out};
    w.u32(static_cast<uint32_t>(a.activity));
    w.u16(static_cast<uint16_t>(a.ticsleft));
    w.u32(static_cast<uint32_t>(a.kind));
    // A state is stored as a number supplied by the caller, because a pointer would mean nothing
    // in a later run.
    w.u32(static_cast<uint32_t>(stateref));
    w.u32(a.objflags);
    w.u32(static_cast<uint32_t>(a.movedist));
    w.u32(static_cast<uint32_t>(a.heading));
    w.u32(static_cast<uint32_t>(a.posx));
    w.u32(static_cast<uint32_t>(a.posy));
    w.u16(a.tilex);
    w.u16(a.tiley);
    w.u8(a.areanumber);
    w.u16(static_cast<uint16_t>(a.projx));
    w.u16(a.projheight);
    w.u32(static_cast<uint32_t>(a.relx));
    w.u32(static_cast<uint32_t>(a.rely));
    w.u16(static_cast<uint16_t>(a.facing));
    w.u16(static_cast<uint16_t>(a.health));
    w.u32(static_cast<uint32_t>(a.movespeed));
    w.u16(static_cast<uint16_t>(a.aux1));
    w.u16(static_cast<uint16_t>(a.aux2));
    w.u16(static_cast<uint16_t>(a.aux3));
    w.u32(0);  // nextactor
    w.u32(0);  // prevactor
}

int32_t LoadActorRecord(const uint8_t in[ACTORRECORDSIZE], objstruct& a)
{
    Reader r{in};
    a.activity = static_cast<activetype>(r.u32());
    a.ticsleft = static_cast<int16_t>(r.u16());
    a.kind = static_cast<classtype>(r.u32());
    int32_t stateref = static_cast<int32_t>(r.u32());
    a.objflags = r.u32();
    a.movedist = static_cast<int32_t>(r.u32());
    a.heading = static_cast<dirtype>(r.u32());
    a.posx = static_cast<int32_t>(r.u32());
    a.posy = static_cast<int32_t>(r.u32());
    a.tilex = r.u16();
    a.tiley = r.u16();
    a.areanumber = r.u8();
    a.projx = static_cast<int16_t>(r.u16());
    a.projheight = r.u16();
    a.relx = static_cast<int32_t>(r.u32());
    a.rely = static_cast<int32_t>(r.u32());
    a.facing = static_cast<int16_t>(r.u16());
    a.health = static_cast<int16_t>(r.u16());
    a.movespeed = static_cast<int32_t>(r.u32());
    a.aux1 = static_cast<int16_t>(r.u16());
    a.aux2 = static_cast<int16_t>(r.u16());
    a.aux3 = static_cast<int16_t>(r.u16());
    // The caller has to turn this back into curstate; that pointer and both links in the actor are
    // left untouched here.
    return stateref;
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
const PL_StartState startState(
    frametics, objlist, playeractor, freshactor, freeactors, tailactor, actorcount);
}  // namespace

void ResetActors()
{
    startState.Restore();
}
