#include "br_state.h"

#include "br_game.h"
#include "br_play.h"
#include "ks_us.h"

void SpawnActorAt(int tilex, int tiley, statetype* state)
{
    GetNewActor();
    objstruct* actor = freshactor;
    actor->curstate = state;
    // Stagger the first state so that actors placed together do not animate in step.
    if (state->tictime)
        actor->ticsleft = static_cast<int16_t>(US_Random() % state->tictime + 1);
    else
        actor->ticsleft = 0;

    actor->tilex = static_cast<uint16_t>(tilex);
    actor->tiley = static_cast<uint16_t>(tiley);
    actor->posx = (tilex << TILESHIFT) + TILEGLOBAL / 2;
    actor->posy = (tiley << TILESHIFT) + TILEGLOBAL / 2;
    actor->heading = nodir;
    tileowner[tilex][tiley] = ActorOwner(actor);
    actor->areanumber = static_cast<uint8_t>(MapSpot(0, tilex, tiley) - AREATILE);
}

void NewState(objstruct* actor, statetype* state)
{
    actor->curstate = state;
    actor->ticsleft = state->tictime;
}
