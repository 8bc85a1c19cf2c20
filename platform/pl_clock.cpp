/*
 * Time comes from SDL until the virtual clock is switched on; then it is a counter that delays and
 * advances add to, each addition calling the hook with the new time.
 */
#include "pl_clock.h"

#include <SDL.h>

#include <atomic>

namespace {
std::atomic<bool> virtualActive{false};
std::atomic<uint32_t> virtualNow{0};
void NothingOnAdvance(uint32_t) {}
}  // namespace

const PL_ClockCalls defaultclockcalls = {NothingOnAdvance};
PL_ClockCalls clockcalls = defaultclockcalls;

uint32_t PL_GetTicks()
{
    return virtualActive ? virtualNow.load() : SDL_GetTicks();
}

void PL_Delay(uint32_t ms)
{
    if (!virtualActive) {
        SDL_Delay(ms);
        return;
    }
    PL_AdvanceVirtualClock(ms);
}

void PL_UseVirtualClock(uint32_t start)
{
    // Stored before the flag, so no reader sees the new mode with an old time.
    virtualNow = start;
    virtualActive = true;
}

void PL_UseRealClock()
{
    virtualActive = false;
}

bool PL_VirtualClockActive()
{
    return virtualActive;
}

void PL_AdvanceVirtualClock(uint32_t ms)
{
    virtualNow += ms;
    clockcalls.advanced(virtualNow);
}
