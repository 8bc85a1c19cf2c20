#include "answer_waits.h"

#include <SDL.h>

#include "br_main.h"
#include "pl_clock.h"
#include "support/events.h"

namespace {

int32_t answerKey = 0;
uint32_t answerEvery = 50, nextAnswer = 0;
int answers = 0;

void Answer(uint32_t now)
{
    if (inlevel || now < nextAnswer)
        return;
    nextAnswer = now + answerEvery;
    SDL_Event down = KeyEvent(answerKey, true), up = KeyEvent(answerKey, false);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    answers++;
}

}  // namespace

void AnswerWaits(int32_t key, uint32_t everyMs)
{
    answerKey = key;
    answerEvery = everyMs;
    nextAnswer = 0;
    answers = 0;
    PL_SetClockHook(Answer);
}

void StopAnsweringWaits() { PL_SetClockHook(nullptr); }

int AnswersGiven() { return answers; }
