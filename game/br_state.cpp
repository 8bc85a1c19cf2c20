#include "br_state.h"

#include "br_game.h"
#include "br_play.h"

void NewState(objstruct* actor, statetype* state)
{
    actor->curstate = state;
    actor->ticsleft = state->tictime;
}
