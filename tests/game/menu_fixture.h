// The whole program started on the Halvard data set at 320 x 200 (so virtual and screen
// pixels are the same) on the virtual clock, with a script of input events that the clock
// pushes when their time comes.
#pragma once
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pl_calls.h"
#include "pl_clock.h"
#include "support/process.h"

SDL_Event MouseEvent(int sdlButton, bool down);

// Events due at times (ms) counted from when they were added.
class InputScript {
public:
    void Key(uint32_t after, int sym, uint32_t holdMs = 50);
    void Hold(uint32_t after, int sym, uint32_t holdMs) { Key(after, sym, holdMs); }
    void Mouse(uint32_t after, int sdlButton, uint32_t holdMs = 50);
    void Push(uint32_t after, const SDL_Event& e);
    // Calls `probe` at that time (between the program's own steps, from the clock).
    void At(uint32_t after, void (*probe)());
    bool empty() const { return events_.empty(); }
    void clear() { events_.clear(); }
    // Pushes what is due; called by the virtual clock after every sleep.
    void Due(uint32_t now);

private:
    struct Timed {
        uint32_t at;
        SDL_Event event;
        void (*probe)();
    };
    std::vector<Timed> events_;
};

extern InputScript script;
// With the mixer paused, the clock mixes the FM output itself (sounds end on game time).
extern bool audioFollowsClock;

// The menus, settings and game flags the scenarios change, put back when the test ends, so
// the cases also pass one after another in one process.
struct MenuStateGuard {
    MenuStateGuard();
    ~MenuStateGuard();
    MenuStateGuard(const MenuStateGuard&) = delete;
    MenuStateGuard& operator=(const MenuStateGuard&) = delete;
    struct Saved;
    Saved* saved;
};

class MenuFixture : public ::testing::Test {
protected:
    TempDir dir{"menus"};
    char cwd[4096] = {};
    MenuStateGuard state;
    PL_CallsGuard<PL_ClockCalls> clockGuard{clockcalls, defaultclockcalls};

    void SetUp() override;
    void TearDown() override;
};

uint8_t ScreenPixel(int x, int y);
bool AreaHasColour(int x, int y, int w, int h, uint8_t colour);
// The screen buffer compared with tests/golden/NAME (320 x 200).
void ExpectScreen(const std::string& name);
