// Input through real SDL events pushed into the queue, on the virtual clock.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "ks_in.h"
#include "ks_vl.h"
#include "pl_calls.h"
#include "pl_clock.h"
#include "support/events.h"
#include "support/process.h"

namespace {

// Zeroing the event leaves the pointer position at 0,0, so only the button fields carry meaning.
// Wheel steps go through here too, since SDL 1.2 reports them as buttons.
SDL_Event MouseEvent(int button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// SDL copies the event into its queue, so passing the address of the by-value parameter is fine. A
// full queue fails the assertion, which returns from this helper only; the calling test runs on,
// marked as failed.
void Push(SDL_Event e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

void PressKey(ScanCode sym) { Push(KeyEvent(sym, true)); }
void ReleaseKey(ScanCode sym) { Push(KeyEvent(sym, false)); }

// Events pushed from the clock hook once the virtual time reaches their moment.
struct Timed {
    // Absolute virtual milliseconds, on the same scale as PL_GetTicks, not an offset from when the
    // entry was added.
    uint32_t at;
    SDL_Event event;
};
// Kept at namespace scope because the clock hook is a plain function that is handed only the time.
// SetUp empties it, so an entry one test never reached cannot fire in the next.
std::vector<Timed> schedule;

// Entries go out in the order they were added, not sorted by time, so a clock step that passes
// several moments pushes them in insertion order. Each is erased once pushed and therefore fires a
// single time.
void PushDue(uint32_t now)
{
    for (auto it = schedule.begin(); it != schedule.end();) {
        if (it->at <= now) {
            SDL_Event e = it->event;
            SDL_PushEvent(&e);
            // erase returns the entry after the removed one; advancing the iterator as well would
            // skip it.
            it = schedule.erase(it);
        } else {
            ++it;
        }
    }
}

class InputTest : public ::testing::Test {
protected:
    // The clock calls a test installs go back to the defaults when it ends.
    PL_CallsGuard<PL_ClockCalls> clockGuard{clockcalls, defaultclockcalls};
    // IN_Startup comes last because it needs SDL running and reads fullscreen to decide on the
    // grab. The modifier state is reset because key folding and characters depend on it. Time
    // starts at 1000 ms, so tests take their start from PL_GetTicks instead of assuming zero.
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(320, 200, 8, 0), nullptr) << SDL_GetError();
        PL_UseVirtualClock(1000);
        clockcalls.advanced = PushDue;
        schedule.clear();
        SDL_SetModState(KMOD_NONE);
        fullscreen = false;
        IN_Startup();
    }
    // Runs even when an assertion in SetUp failed. Input is shut down while SDL is still up, and
    // clockGuard, being a member, restores the clock calls only after this returns.
    void TearDown() override
    {
        IN_Shutdown();
        PL_UseRealClock();
        SDL_Quit();
    }
    // Takes an absolute moment, so callers add their offset to PL_GetTicks. Nothing reaches SDL's
    // queue until the virtual clock advances to that moment.
    void At(uint32_t ms, SDL_Event e) { schedule.push_back({ms, e}); }
};

// ---------------------------------------------------------------------------------------
// Keys

struct FoldCase {
    const char* name;
    ScanCode pressed;
    SDLMod mod;
    // The code that both LastScan and the Keyboard index must show; equal to pressed for keys that
    // are not folded.
    ScanCode folded;
};

TEST_F(InputTest, KeysFoldOntoOneCodeWhilePressedAndReleased)
{
    const FoldCase cases[] = {
        {"right shift", sc_RShift, KMOD_NONE, sc_LShift},
        {"right alt", sc_RAlt, KMOD_NONE, sc_Alt},
        {"right ctrl", sc_RControl, KMOD_NONE, sc_Control},
        {"keypad enter", sc_KeypadEnter, KMOD_NONE, sc_Return},
        {"keypad 8", sc_Keypad8, KMOD_NONE, sc_UpArrow},
        {"keypad 2", sc_Keypad2, KMOD_NONE, sc_DownArrow},
        {"keypad 4", sc_Keypad4, KMOD_NONE, sc_LeftArrow},
        {"keypad 6", sc_Keypad6, KMOD_NONE, sc_RightArrow},
        {"keypad 8 num lock", sc_Keypad8, KMOD_NUM, sc_Keypad8},
        {"keypad 4 num lock", sc_Keypad4, KMOD_NUM, sc_Keypad4},
        {"keypad 5", sc_Keypad5, KMOD_NONE, sc_Keypad5},
        {"letter", sc_Q, KMOD_NONE, sc_Q},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the last key and the held keys of the previous row, so each row is judged on its
        // own press.
        IN_ClearKeysDown();
        SDL_SetModState(c.mod);
        PressKey(c.pressed);
        IN_ProcessEvents();
        EXPECT_EQ(LastScan, c.folded);
        EXPECT_TRUE(Keyboard[c.folded]);
        // Where a key folds onto itself, this entry is the one just required to be true, so the
        // check applies only to real folds.
        if (c.pressed != c.folded) {
            EXPECT_FALSE(Keyboard[c.pressed]);
        }

        // The release carries the raw code, so it has to be folded the same way as the press;
        // otherwise the folded key would stay down.
        ReleaseKey(c.pressed);
        IN_ProcessEvents();
        EXPECT_FALSE(Keyboard[c.folded]);
        EXPECT_EQ(LastScan, c.folded) << "a release leaves the last key alone";
    }
}

struct CharCase {
    const char* name;
    ScanCode key;
    SDLMod mod;
    char expected;  // LastASCII starts as '#'
};

TEST_F(InputTest, KeysGiveTheirCharacterInPlainShiftedAndCapsLockState)
{
    const CharCase cases[] = {
        {"a", sc_A, KMOD_NONE, 'a'},
        {"A with caps lock", sc_A, KMOD_CAPS, 'A'},
        {"Z with right shift", sc_Z, KMOD_RSHIFT, 'Z'},
        {"caps lock and shift do not cancel", sc_A, static_cast<SDLMod>(KMOD_CAPS | KMOD_LSHIFT), 'A'},
        {"1", sc_1, KMOD_NONE, '1'},
        {"shifted 1", sc_1, KMOD_LSHIFT, '!'},
        {"shifted 2", sc_2, KMOD_LSHIFT, '@'},
        {"shifted 9", sc_9, KMOD_LSHIFT, '('},
        {"shifted slash", '/', KMOD_LSHIFT, '?'},
        {"shifted quote", '\'', KMOD_LSHIFT, '"'},
        {"shifted backslash", '\\', KMOD_LSHIFT, '|'},
        {"caps lock digit", sc_3, KMOD_CAPS, '#'},
        {"at sign key", '@', KMOD_NONE, '`'},
        {"shifted at sign key", '@', KMOD_LSHIFT, '~'},
        {"space", sc_Space, KMOD_NONE, ' '},
        {"backspace", sc_BackSpace, KMOD_LSHIFT, '\b'},
        {"keypad enter gives Return's character", sc_KeypadEnter, KMOD_NONE, '\r'},
        {"escape has none", sc_Escape, KMOD_NONE, '#'},
        {"back quote key has none", '`', KMOD_NONE, '#'},
        {"shifted semicolon", ';', KMOD_LSHIFT, ':'},
        {"shifted star stays", '*', KMOD_LSHIFT, '*'},
        {"arrow has none", sc_UpArrow, KMOD_NONE, '#'},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_SetModState(c.mod);
        // Sets a marker that a key without a character, such as escape or an arrow, has to leave
        // in place.
        LastASCII = '#';
        // Press and release are both queued before processing, so the character has to survive the
        // release.
        PressKey(c.key);
        ReleaseKey(c.key);
        IN_ProcessEvents();
        EXPECT_EQ(LastASCII, c.expected);
    }
    // The last row is the arrow: it stored no character, yet it still counts as the last key.
    EXPECT_EQ(LastScan, sc_UpArrow);
}

TEST_F(InputTest, EscapeSetsTheLastKeyButNotTheCharacter)
{
    LastASCII = 'q';
    PressKey(sc_Escape);
    IN_ProcessEvents();
    EXPECT_EQ(LastScan, sc_Escape);
    EXPECT_EQ(LastASCII, 'q');
    EXPECT_TRUE(IN_KeyDown(sc_Escape));
}

TEST_F(InputTest, GrabKeysToggleTheGrabAndNothingElse)
{
    for (ScanCode grabKey : {sc_F12, sc_ScrollLock}) {
        SCOPED_TRACE(grabKey);
        IN_ClearKeysDown();
        // The starting state is read, not assumed; the second press returns to it, so the next
        // grab key starts from the same state.
        const bool before = IN_IsInputGrabbed();
        PressKey(grabKey);
        IN_ProcessEvents();
        EXPECT_NE(IN_IsInputGrabbed(), before);
        EXPECT_EQ(LastScan, sc_None);
        EXPECT_FALSE(Keyboard[grabKey]);
        // This release is processed together with the second press. Were releases to toggle as
        // well, the two would cancel out and the grab would not return to its starting state.
        ReleaseKey(grabKey);
        PressKey(grabKey);
        IN_ProcessEvents();
        EXPECT_EQ(IN_IsInputGrabbed(), before);
        EXPECT_EQ(LastScan, sc_None);
    }
}

TEST_F(InputTest, PauseKeySetsPausedWhichClearingKeysLeavesAlone)
{
    Paused = false;
    PressKey(sc_Pause);
    IN_ProcessEvents();
    EXPECT_TRUE(Paused);
    IN_ClearKeysDown();
    EXPECT_TRUE(Paused);
    EXPECT_EQ(LastScan, sc_None);
    EXPECT_FALSE(Keyboard[sc_Pause]);
}

TEST_F(InputTest, ClearKeyForgetsTheLastKeyOnlyWhenItIsThatKey)
{
    PressKey(sc_A);
    PressKey(sc_B);
    IN_ProcessEvents();
    IN_ClearKey(sc_A);
    EXPECT_FALSE(IN_KeyDown(sc_A));
    EXPECT_EQ(LastScan, sc_B);
    IN_ClearKey(sc_B);
    EXPECT_FALSE(IN_KeyDown(sc_B));
    EXPECT_EQ(LastScan, sc_None);
}

// The program ends through ExitProgram without a message; before the graphics archive is open
// that path exits with status 1 and prints nothing.
TEST_F(InputTest, AltF4AndClosingTheWindowQuitWithoutAMessage)
{
    struct QuitCase {
        const char* name;
        std::vector<SDL_Event> events;
        bool quits;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const QuitCase cases[] = {
        {"alt+f4", {KeyEvent(sc_Alt, true), KeyEvent(sc_F4, true)}, true},
        {"right alt+f4", {KeyEvent(sc_RAlt, true), KeyEvent(sc_F4, true)}, true},
        {"f4 alone", {KeyEvent(sc_F4, true)}, false},
        {"alt released before f4", {KeyEvent(sc_Alt, true), KeyEvent(sc_Alt, false), KeyEvent(sc_F4, true)}, false},
        {"window closed", {quit}, true},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Quitting ends the process, so each row runs through RunInChild and is judged by the exit
        // status and output that come back.
        ProcessResult r = RunInChild([&] {
            // Copied by value because SDL_PushEvent takes a non-const pointer while the row is
            // const.
            for (SDL_Event e : c.events)
                SDL_PushEvent(&e);
            IN_ProcessEvents();
            // Reached only if IN_ProcessEvents returns, so empty output shows that the quit
            // happened inside it.
            std::printf("still running");
        });
        if (c.quits) {
            EXPECT_EQ(r.exitStatus, 1);
            EXPECT_EQ(r.output, "");
        } else {
            EXPECT_EQ(r.exitStatus, 0);
            EXPECT_EQ(r.output, "still running");
        }
    }
}

// ---------------------------------------------------------------------------------------
// The menu control reading

struct ReadCase {
    const char* name;
    std::vector<ScanCode> held;
    // Each is -1, 0 or 1, with negative dy pointing up the screen.
    int dx, dy;
    Direction dir;
};

// Home first gives (-1,-1). Adding down then replaces only dy, giving (-1,1), south-west; adding
// right replaces only dx, giving (1,-1), north-east.
TEST_F(InputTest, ReadControlTakesDiagonalsFirstThenStraightKeysOverride)
{
    const ReadCase cases[] = {
        {"nothing", {}, 0, 0, dir_None},
        {"up", {sc_UpArrow}, 0, -1, dir_North},
        {"right", {sc_RightArrow}, 1, 0, dir_East},
        {"down+left", {sc_DownArrow, sc_LeftArrow}, -1, 1, dir_SouthWest},
        {"up+home keeps home's dx", {sc_UpArrow, sc_Home}, -1, -1, dir_NorthWest},
        {"down overrides home's dy", {sc_Home, sc_DownArrow}, -1, 1, dir_SouthWest},
        {"right overrides home's dx", {sc_Home, sc_RightArrow}, 1, -1, dir_NorthEast},
        {"page down", {sc_PgDn}, 1, 1, dir_SouthEast},
        {"home wins over page up", {sc_PgUp, sc_Home}, -1, -1, dir_NorthWest},
        {"end wins over page down", {sc_PgDn, sc_End}, -1, 1, dir_SouthWest},
        {"up wins over down", {sc_DownArrow, sc_UpArrow}, 0, -1, dir_North},
        {"left wins over right", {sc_RightArrow, sc_LeftArrow}, -1, 0, dir_West},
        {"keypad 8 without num lock", {sc_Keypad8}, 0, -1, dir_North},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows push no releases, so without this the keys of earlier rows would still be held.
        IN_ClearKeysDown();
        for (ScanCode k : c.held)
            PressKey(k);
        ControlReading ci;
        // No IN_ProcessEvents call comes first: the reading itself has to take the queued keys.
        // The struct starts uninitialised, so each field checked below must be written by the
        // call.
        IN_ReadControl(0, &ci);
        EXPECT_EQ(ci.xaxis, c.dx);
        EXPECT_EQ(ci.yaxis, c.dy);
        EXPECT_EQ(ci.x, c.dx * 127);
        EXPECT_EQ(ci.y, c.dy * 127);
        EXPECT_EQ(ci.dir, c.dir);
        EXPECT_FALSE(ci.button0);
        EXPECT_EQ(ci.button1, 0);
    }
}

TEST_F(InputTest, ReadControlButtonsComeFromCtrlAndAlt)
{
    // One struct serves both readings, so button0 must be actively set back to false once ctrl is
    // up.
    ControlReading ci;
    PressKey(sc_RControl);
    IN_ReadControl(0, &ci);
    EXPECT_TRUE(ci.button0);
    EXPECT_EQ(ci.button1, 0);

    PressKey(sc_Alt);
    ReleaseKey(sc_RControl);
    IN_ReadControl(0, &ci);
    EXPECT_FALSE(ci.button0);
    // Alt gives 2, not 1, so callers should test button1 for non-zero.
    EXPECT_EQ(ci.button1, 2);
    EXPECT_EQ(ci.button2, 0);
    EXPECT_EQ(ci.button3, 0);
}

// ---------------------------------------------------------------------------------------
// Mouse and joystick

TEST_F(InputTest, MouseButtonsSwapMiddleAndRight)
{
    struct Case {
        int sdlButton;
        // SDL numbers left, middle and right 1, 2 and 3, so a plain shift would give middle 2 and
        // right 4; the expected bits exchange those two. The wheel, buttons 4 and 5, keeps its
        // shifted values 8 and 16.
        int bit;
    };
    const Case cases[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_MIDDLE, 4}, {SDL_BUTTON_RIGHT, 2},
                          {SDL_BUTTON_WHEELUP, 8}, {SDL_BUTTON_WHEELDOWN, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdlButton);
        Push(MouseEvent(c.sdlButton, true));
        IN_ProcessEvents();
        EXPECT_EQ(IN_MouseButtons(), c.bit);
        Push(MouseEvent(c.sdlButton, false));
        IN_ProcessEvents();
        EXPECT_EQ(IN_MouseButtons(), 0);
    }
    Push(MouseEvent(SDL_BUTTON_LEFT, true));
    Push(MouseEvent(SDL_BUTTON_RIGHT, true));
    IN_ProcessEvents();
    EXPECT_EQ(IN_MouseButtons(), 3);
}

TEST_F(InputTest, StartupWithoutAJoystickReportsMouseOnlyAndIgnoresMotion)
{
    EXPECT_TRUE(inputStarted);
    EXPECT_TRUE(MousePresent);
    EXPECT_FALSE(IN_JoyPresent());
    EXPECT_EQ(IN_JoyButtons(), 0);
    // Starting from 5 shows that the call writes zeros even with no joystick present.
    int dx = 5, dy = 5;
    IN_GetJoyDelta(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY), SDL_IGNORE);
    EXPECT_FALSE(IN_IsInputGrabbed()) << "windowed start-up leaves the grab off";

    // The grab is decided during start-up, so changing fullscreen takes effect only through a
    // fresh shutdown and start.
    IN_Shutdown();
    EXPECT_FALSE(inputStarted);
    fullscreen = true;
    IN_Startup();
    EXPECT_TRUE(IN_IsInputGrabbed()) << "full screen start-up grabs input";
}

TEST_F(InputTest, CenterMouseWarpsToTheMiddleOfTheScreen)
{
    screenWidth = 320;
    screenHeight = 200;
    // Moves the pointer off centre first, so that the final position can only come from
    // IN_CenterMouse.
    SDL_WarpMouse(3, 4);
    IN_CenterMouse();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
}

// ---------------------------------------------------------------------------------------
// Acknowledgement

TEST_F(InputTest, CheckAckIgnoresAButtonHeldSinceStartUntilPressedAgain)
{
    Push(MouseEvent(SDL_BUTTON_LEFT, true));
    // The press is still queued at this point; IN_StartAck has to pick it up and remember the
    // button as already held.
    IN_StartAck();
    EXPECT_FALSE(IN_CheckAck());
    EXPECT_FALSE(IN_CheckAck()) << "still the same press";

    Push(MouseEvent(SDL_BUTTON_LEFT, false));
    EXPECT_FALSE(IN_CheckAck()) << "a release alone is no acknowledgement";

    // Pressed again: the check waits for the release before it answers.
    Push(MouseEvent(SDL_BUTTON_LEFT, true));
    const uint32_t start = PL_GetTicks();
    // IN_CheckAck does not return while the button is down, so the release has to arrive from the
    // clock hook during the call.
    At(start + 300, MouseEvent(SDL_BUTTON_LEFT, false));
    EXPECT_TRUE(IN_CheckAck());
    EXPECT_GE(PL_GetTicks(), start + 300);
    EXPECT_EQ(IN_MouseButtons(), 0);
}

TEST_F(InputTest, CheckAckTakesAnyKeyAndAFreshButton)
{
    PressKey(sc_A);  // pressed before the start: cleared by it
    IN_StartAck();
    EXPECT_FALSE(IN_CheckAck());
    PressKey(sc_Space);
    EXPECT_TRUE(IN_CheckAck());

    // Starts afresh so that the space key from the first half cannot answer for the button.
    IN_StartAck();
    Push(MouseEvent(SDL_BUTTON_RIGHT, true));
    At(PL_GetTicks() + 50, MouseEvent(SDL_BUTTON_RIGHT, false));
    EXPECT_TRUE(IN_CheckAck()) << "a button pressed after the start counts";
    EXPECT_EQ(IN_MouseButtons(), 0) << "and is answered once released";
}

TEST_F(InputTest, AckWaitsForTheFirstKey)
{
    const uint32_t start = PL_GetTicks();
    At(start + 2000, KeyEvent(sc_Return, true));
    IN_Ack();
    EXPECT_GE(PL_GetTicks(), start + 2000);
    EXPECT_EQ(LastScan, sc_Return);
}

TEST_F(InputTest, UserInputGivesUpAfterItsDelayOrReturnsOnAKey)
{
    uint32_t start = PL_GetTicks();
    const uint32_t t0 = GetTimeCount();
    EXPECT_FALSE(IN_UserInput(70));
    EXPECT_GE(GetTimeCount() - t0, 70u);
    // 70 tics are 1000 ms; the extra 20 ms allow for the wait overshooting by a polling step.
    EXPECT_LT(PL_GetTicks() - start, 1000u + 20);

    start = PL_GetTicks();
    // The limit of 700 tics is 10 seconds, so returning within 420 ms can only be due to the key.
    At(start + 400, KeyEvent(sc_Escape, true));
    EXPECT_TRUE(IN_UserInput(700));
    EXPECT_GE(PL_GetTicks(), start + 400);
    EXPECT_LT(PL_GetTicks(), start + 420);
}

TEST_F(InputTest, WaitAndProcessEventsBlocksUntilAnEventThenDrainsTheRest)
{
    const uint32_t start = PL_GetTicks();
    At(start + 250, KeyEvent(sc_A, true));
    // Due at the same moment as the A key and pushed after it, so B ending up as the last key
    // shows that both were handled, in order.
    At(start + 250, KeyEvent(sc_B, true));
    IN_WaitAndProcessEvents();
    EXPECT_GE(PL_GetTicks(), start + 250);
    EXPECT_TRUE(Keyboard[sc_A]);
    EXPECT_TRUE(Keyboard[sc_B]);
    EXPECT_EQ(LastScan, sc_B);
}

// ---------------------------------------------------------------------------------------
// Time

TEST_F(InputTest, TimeCountRunsAtSeventyPerSecond)
{
    struct Case {
        uint32_t ms;
        uint32_t tics;
    };
    // Tics are ms * 70 / 1000 rounded down: 14 ms is 0.98 and gives 0, 15 ms is 1.05 and gives 1,
    // 99 ms is 6.93 and gives 6.
    const Case cases[] = {{0, 0}, {14, 0}, {15, 1}, {99, 6}, {100, 7}, {200, 14}, {1000, 70},
                          {60000, 4200}};
    for (const Case& c : cases) {
        PL_UseVirtualClock(c.ms);
        EXPECT_EQ(GetTimeCount(), c.tics) << c.ms << " ms";
    }
    PL_UseVirtualClock(5000);
    const uint32_t before = GetTimeCount();
    for (int step = 1; step <= 10; step++) {
        // 100 ms is exactly 7 tics, so repeated steps must add up without drift.
        PL_AdvanceVirtualClock(100);
        EXPECT_EQ(GetTimeCount() - before, 7u * step);
    }
}

TEST_F(InputTest, DelaySleepsWholeMillisecondsOfItsTics)
{
    struct Case {
        int32_t tics;
        uint32_t ms;
    };
    // Milliseconds are tics * 1000 / 70 rounded down: 1 tic is 14.28 and sleeps 14, 3 tics are
    // 42.86 and sleep 42. Converting the total once matters, as three separate 14 ms sleeps only
    // happen to match here, while seven would give 98 instead of 100. Negative counts do not
    // sleep.
    const Case cases[] = {{0, 0}, {-5, 0}, {1, 14}, {7, 100}, {70, 1000}, {3, 42}};
    for (const Case& c : cases) {
        const uint32_t start = PL_GetTicks();
        Delay(c.tics);
        EXPECT_EQ(PL_GetTicks() - start, c.ms) << c.tics << " tics";
    }
}

}  // namespace
