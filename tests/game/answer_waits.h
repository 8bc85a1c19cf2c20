// Answers the screens between levels on the virtual clock: the tally, the end-of-demo message
// and the high-score name wait for a key, which no scripted test would otherwise give.
#pragma once
#include <cstdint>

// From now on, whenever the game is outside a level, the key goes down and up again every
// `everyMs` of virtual time (Return accepts an empty name in the high-score entry).
void AnswerWaits(int32_t key, uint32_t everyMs = 50);
void StopAnsweringWaits();
// Key presses given so far.
int AnswersGiven();
