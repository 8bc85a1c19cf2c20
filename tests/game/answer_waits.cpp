/*
 * Pushes a key press and its release into SDL's event queue from the clock hook while the game is
 * outside a level. AnswerWaits resets the state and installs the hook; destroying the guard ends
 * it.
 */
#include "answer_waits.h"

#include <SDL.h>

#include <optional>

#include "br_main.h"
#include "pl_calls.h"
#include "pl_clock.h"
#include "support/events.h"

namespace {

int32_t answerKey = 0;
uint32_t answerEvery = 50, nextAnswer = 0;
int answers = 0;
std::optional<PL_CallsGuard<PL_ClockCalls>> answering;

void Answer(uint32_t now)
{
    if (inlevel || now < nextAnswer)
        return;
    // Counted from now, so a long clock jump gives one press, not a burst.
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
    answering.reset();
    answering.emplace(clockcalls, defaultclockcalls, PL_ClockCalls{Answer});
}

void StopAnsweringWaits() { answering.reset(); }

int AnswersGiven() { return answers; }
