// The one clock of the program: every millisecond reading and every sleep goes through here.
// Tests switch to a virtual clock whose sleeps advance time at once, so long waits and whole
// levels run in microseconds and always the same way.
#pragma once
#include <cstdint>

uint32_t PL_GetTicks();          // milliseconds since an arbitrary start
void PL_Delay(uint32_t ms);      // sleep (virtual clock: advance time by ms)

// Virtual clock for tests. Each sleep advances the time by its length and then calls the
// hook, if any, with the new time (tests push input events from the hook).
using PL_ClockHook = void (*)(uint32_t now);
void PL_UseVirtualClock(uint32_t start = 0);
void PL_UseRealClock();
bool PL_VirtualClockActive();
void PL_AdvanceVirtualClock(uint32_t ms);
void PL_SetClockHook(PL_ClockHook hook);
