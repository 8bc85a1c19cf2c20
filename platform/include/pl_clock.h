// The one clock of the program: every millisecond reading and every sleep goes through here.
// Tests switch to a virtual clock whose sleeps advance time at once, so long waits and whole
// levels run in microseconds and always the same way.
#pragma once
#include <cstdint>

uint32_t PL_GetTicks();          // milliseconds since an arbitrary start
void PL_Delay(uint32_t ms);      // sleep (virtual clock: advance time by ms)

// Virtual clock for tests. Each sleep advances the time by its length and then calls
// clockcalls.advanced with the new time (tests push input events from there; they install
// their call with a PL_CallsGuard). The default does nothing.
struct PL_ClockCalls {
    void (*advanced)(uint32_t now);
};
extern PL_ClockCalls clockcalls;
extern const PL_ClockCalls defaultclockcalls;
void PL_UseVirtualClock(uint32_t start = 0);
void PL_UseRealClock();
bool PL_VirtualClockActive();
void PL_AdvanceVirtualClock(uint32_t ms);
