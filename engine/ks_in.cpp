/*
 * Turns SDL events into state that the rest of the program can poll: a table of held keys, the
 * last key pressed, its character and the held mouse buttons. That state changes only when events
 * are pumped, which the control reading and acknowledgement calls do for themselves, while
 * joystick buttons and axes are read straight from the device. Start-up clears the state and opens
 * the chosen joystick, and shut-down returns to the same blank state so that start-up can run
 * again. Waiting for a key or button builds on both sources, after first noting what is already
 * held.
 */
#include "ks_in.h"

#include <SDL.h>

#include <algorithm>

#include "ks_exit.h"
#include "ks_vl.h"
#include "pl_clock.h"

// ---------------------------------------------------------------------------------------
// Character tables

namespace {

// Pairs of (key code, character); letters are added by the builder.
constexpr char kPlainPairs[] =
    "\b\b" "\t\t" "\r\r" "  " "''" "**" "++" ",," "--" ".." "//"
    "00" "11" "22" "33" "44" "55" "66" "77" "88" "99" ";;" "==" "[[" "\\\\" "]]" "@`";
constexpr char kShiftedPairs[] =
    "\b\b" "\t\t" "\r\r" "  " "**" "++" "'\"" ",<" "-_" ".>" "/?"
    "0)" "1!" "2@" "3#" "4$" "5%" "6^" "7&" "8*" "9(" ";:" "=+" "[{" "\\|" "]}" "@~";

// Reads the list two characters at a time up to the terminator, so each entry must be a full pair.
// Letters are stored under their capital codes: with firstLetter 'a', the entry at 'C' holds 'c'.
// Callers must therefore turn a lower-case key code into a capital before the lookup.
constexpr std::array<char, 128> BuildCharTable(const char* pairs, char firstLetter)
{
    // Zero marks a key that has no character.
    std::array<char, 128> table{};
    for (const char* p = pairs; p[0] != '\0'; p += 2)
        table[static_cast<unsigned char>(p[0])] = p[1];
    for (int i = 0; i < 26; i++)
        table['A' + i] = static_cast<char>(firstLetter + i);
    return table;
}

}  // namespace

constexpr std::array<char, 128> keyCharPlain = BuildCharTable(kPlainPairs, 'a');
constexpr std::array<char, 128> keyCharShifted = BuildCharTable(kShiftedPairs, 'A');

// ---------------------------------------------------------------------------------------
// State

int32_t optJoystick = 0;
// -1 means that no hat is read; other values are a hat index, checked when the joystick is opened.
int32_t optJoystickHat = -1;

bool Keyboard[NUMCODES];
// Keeps the latest press even after the key is released, until IN_ClearKeysDown or IN_ClearKey
// resets it.
ScanCode LastScan = sc_None;
char LastASCII = 0;
bool Paused = false;
bool MousePresent = false;
int32_t JoyNumButtons = 0;
int32_t joyHatCount = 0;
bool inputGrabbed = false;
bool inputStarted = false;
MenuControlKeys menuControlKeys;

namespace {

constexpr int kAckButtons = 18;  // 4 mouse buttons, then joystick buttons 0..13
constexpr int kMaxJoyButtons = 32;

// Null whenever no joystick is open; the joystick readers test it and then report nothing pressed
// and no movement.
SDL_Joystick* joystickHandle = nullptr;
// True for a button that was already down when the wait began and has not been seen released
// since.
bool ackButtonsHeld[kAckButtons];

// SDL's button mask as the button events left it. SDL only updates its own mask from the
// video driver, so following the events keeps pushed and real clicks alike.
int mouseButtonState = 0;

void SetGrab(bool grab)
{
    inputGrabbed = grab;
    SDL_WM_GrabInput(grab ? SDL_GRAB_ON : SDL_GRAB_OFF);
}

// Right-hand modifiers act as the left ones, keypad Enter as Return, and without Num Lock
// the keypad arrows as the arrow keys.
ScanCode FoldKey(ScanCode k, SDLMod mod)
{
    switch (k) {
    case sc_KeypadEnter: return sc_Return;
    case sc_RShift: return sc_LShift;
    case sc_RAlt: return sc_Alt;
    case sc_RControl: return sc_Control;
    default: break;
    }
    if (!(mod & KMOD_NUM)) {
        switch (k) {
        case sc_Keypad2: return sc_DownArrow;
        case sc_Keypad4: return sc_LeftArrow;
        case sc_Keypad6: return sc_RightArrow;
        case sc_Keypad8: return sc_UpArrow;
        default: break;
        }
    }
    return k;
}

void HandleKeyDown(ScanCode k)
{
    // The grab toggle keys return early, so they never show up in Keyboard or LastScan and cannot
    // acknowledge a prompt.
    if (k == sc_F12 || k == sc_ScrollLock) {
        SetGrab(!inputGrabbed);
        return;
    }
    LastScan = k;
    const SDLMod mod = SDL_GetModState();
    if (Keyboard[sc_Alt] && k == sc_F4)
        ExitProgram(nullptr);

    k = FoldKey(k, mod);
    LastScan = k;

    // Letter key codes are the lower-case ones, and the tables are indexed by capitals: the Q key,
    // 113, becomes 81.
    int c = k;
    if (c >= sc_A && c <= sc_Z)
        c -= 32;
    if (c >= 0 && c < 128) {
        const char ch = (mod & (KMOD_SHIFT | KMOD_CAPS)) ? keyCharShifted[c] : keyCharPlain[c];
        // A key without a character leaves the previous LastASCII in place.
        if (ch)
            LastASCII = ch;
    }
    if (k >= 0 && k < NUMCODES)
        Keyboard[k] = true;
    if (k == sc_Pause)
        Paused = true;
}

void IN_HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // There is no break, so this case relies on ExitProgram not returning.
        ExitProgram(nullptr);
    case SDL_KEYDOWN:
        HandleKeyDown(event.key.keysym.sym);
        break;
    case SDL_KEYUP: {
        // Folded like the press, so that releasing the right Shift clears the left Shift entry
        // which its press set.
        const ScanCode k = FoldKey(event.key.keysym.sym, SDL_GetModState());
        if (k >= 0 && k < NUMCODES)
            Keyboard[k] = false;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button >= 1 && event.button.button <= 8)
            mouseButtonState |= SDL_BUTTON(event.button.button);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button >= 1 && event.button.button <= 8)
            mouseButtonState &= ~SDL_BUTTON(event.button.button);
        break;
    default:
        break;
    }
}

// Mouse buttons in bits 0..3, joystick buttons 0..13 in bits 4..17.
int AckButtonMask()
{
    int mask = IN_JoyButtons() << 4;
    if (MousePresent)
        mask |= IN_MouseButtons();
    return mask;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void IN_Startup()
{
    // A second call changes nothing until IN_Shutdown has run.
    if (inputStarted)
        return;
    IN_ClearKeysDown();
    mouseButtonState = 0;

    if (optJoystick >= 0 && optJoystick < IN_JoystickCount()) {
        joystickHandle = SDL_JoystickOpen(optJoystick);
        if (joystickHandle) {
            JoyNumButtons = std::min(SDL_JoystickNumButtons(joystickHandle), kMaxJoyButtons);
            joyHatCount = SDL_JoystickNumHats(joystickHandle);
            // The limit is known only once the device is open. With two hats, -1, 0 and 1 pass,
            // and 2 ends the program.
            if (optJoystickHat < -1 || optJoystickHat >= joyHatCount)
                ExitProgram("The joystickhat param must be between 0 and %i!", joyHatCount - 1);
        }
    }

    // Motion events would otherwise fill the queue and wake IN_WaitAndProcessEvents; the pointer
    // position is asked for directly instead.
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    if (fullscreen)
        SetGrab(true);
    MousePresent = true;
    inputStarted = true;
}

// Also the way back to the start state: nothing held, nothing grabbed, no joystick.
void IN_Shutdown()
{
    if (joystickHandle)
        SDL_JoystickClose(joystickHandle);
    joystickHandle = nullptr;
    // The grab is released through SDL only while its video part is still running; the flag is
    // cleared either way.
    if (inputGrabbed && SDL_WasInit(SDL_INIT_VIDEO))
        SetGrab(false);
    inputGrabbed = false;
    inputStarted = false;
    IN_ClearKeysDown();
    Paused = false;
    MousePresent = false;
    JoyNumButtons = 0;
    joyHatCount = 0;
    menuControlKeys = MenuControlKeys{};
    std::fill(std::begin(ackButtonsHeld), std::end(ackButtonsHeld), false);
    mouseButtonState = 0;
}

// ---------------------------------------------------------------------------------------
// Events and keys

void IN_ProcessEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        IN_HandleEvent(event);
}

void IN_WaitAndProcessEvents()
{
    // Polled rather than SDL_WaitEvent so the wait runs on the program's clock.
    SDL_Event event;
    while (!SDL_PollEvent(&event))
        PL_Delay(1);
    // The event that ended the wait has already left the queue, so it is handled here before the
    // rest are drained.
    IN_HandleEvent(event);
    IN_ProcessEvents();
}

void IN_ClearKeysDown()
{
    LastScan = sc_None;
    LastASCII = 0;
    std::fill(std::begin(Keyboard), std::end(Keyboard), false);
}

bool IN_KeyDown(ScanCode code)
{
    return code >= 0 && code < NUMCODES && Keyboard[code];
}

void IN_ClearKey(ScanCode code)
{
    if (code >= 0 && code < NUMCODES)
        Keyboard[code] = false;
    // Forgetting the last press too keeps IN_CheckAck from taking the cleared key as an answer.
    if (code == LastScan)
        LastScan = sc_None;
}

// ---------------------------------------------------------------------------------------
// Reading the devices

void IN_ReadControl(int /*player*/, ControlReading* info)
{
    IN_ProcessEvents();
    const MenuControlKeys& keys = menuControlKeys;
    int dx = 0, dy = 0, buttons = 0;

    if (Keyboard[keys.upLeftKey]) {
        dx = -1;
        dy = -1;
    } else if (Keyboard[keys.upRightKey]) {
        dx = 1;
        dy = -1;
    } else if (Keyboard[keys.downLeftKey]) {
        dx = -1;
        dy = 1;
    } else if (Keyboard[keys.downRightKey]) {
        dx = 1;
        dy = 1;
    }

    if (Keyboard[keys.upKey])
        dy = -1;
    else if (Keyboard[keys.downKey])
        dy = 1;
    if (Keyboard[keys.leftKey])
        dx = -1;
    else if (Keyboard[keys.rightKey])
        dx = 1;

    if (Keyboard[keys.button0Key])
        buttons += 1;
    if (Keyboard[keys.button1Key])
        buttons += 2;

    info->x = static_cast<int16_t>(dx * 127);
    info->y = static_cast<int16_t>(dy * 127);
    info->xaxis = static_cast<Motion>(dx);
    info->yaxis = static_cast<Motion>(dy);
    info->button0 = (buttons & 1) != 0;
    // Holds 2 when pressed, not 1, so test it for nonzero.
    info->button1 = static_cast<uint8_t>(buttons & 2);
    info->button2 = static_cast<uint8_t>(buttons & 4);
    info->button3 = static_cast<uint8_t>(buttons & 8);
    // Row by dy, column by dx: up-left is entry 0, no movement is entry 4, down-right is entry 8.
    info->dir = motionToDirection[(dy + 1) * 3 + dx + 1];
}

int IN_MouseButtons()
{
    if (!MousePresent)
        return 0;
    const int b = mouseButtonState;
    // SDL counts middle before right; the game wants right as button 1.
    return (b & ~6) | ((b & 2) << 1) | ((b & 4) >> 1);
}

int IN_JoyButtons()
{
    if (!joystickHandle)
        return 0;
    SDL_JoystickUpdate();
    int result = 0;
    for (int i = 0; i < JoyNumButtons; i++)
        if (SDL_JoystickGetButton(joystickHandle, i))
            result |= 1 << i;
    return result;
}

void IN_GetJoyDelta(int* dx, int* dy)
{
    if (!joystickHandle) {
        *dx = *dy = 0;
        return;
    }
    SDL_JoystickUpdate();
    // The shift brings the axis range of -32768 to 32767 down to -128 to 127.
    int x = SDL_JoystickGetAxis(joystickHandle, 0) >> 8;
    int y = SDL_JoystickGetAxis(joystickHandle, 1) >> 8;
    if (optJoystickHat != -1) {
        const Uint8 hat = SDL_JoystickGetHat(joystickHandle, optJoystickHat);
        if (hat & SDL_HAT_RIGHT)
            x += 127;
        else if (hat & SDL_HAT_LEFT)
            x -= 127;
        if (hat & SDL_HAT_DOWN)
            y += 127;
        else if (hat & SDL_HAT_UP)
            y -= 127;
        // Stick and hat add up, so both held fully right give 254, which is cut back to 127.
        x = std::clamp(x, -128, 127);
        y = std::clamp(y, -128, 127);
    }
    *dx = x;
    *dy = y;
}

bool IN_JoyPresent()
{
    return joystickHandle != nullptr;
}

int IN_JoystickCount()
{
    return SDL_NumJoysticks();
}

// ---------------------------------------------------------------------------------------
// Acknowledgement

void IN_StartAck()
{
    IN_ProcessEvents();
    IN_ClearKeysDown();
    const int mask = AckButtonMask();
    for (int i = 0; i < kAckButtons; i++)
        ackButtonsHeld[i] = (mask & (1 << i)) != 0;
}

bool IN_CheckAck()
{
    IN_ProcessEvents();
    // The key is not used up here: further calls keep returning true until LastScan is cleared.
    if (LastScan)
        return true;
    const int mask = AckButtonMask();
    for (int i = 0; i < kAckButtons; i++) {
        const int bit = 1 << i;
        if (!(mask & bit)) {
            ackButtonsHeld[i] = false;
        } else if (!ackButtonsHeld[i]) {
            // Waits for the release, so that one click does not also answer the next prompt.
            while (AckButtonMask() & bit)
                IN_WaitAndProcessEvents();
            return true;
        }
    }
    return false;
}

void IN_Ack()
{
    IN_StartAck();
    do
        IN_WaitAndProcessEvents();
    while (!IN_CheckAck());
}

// Returns true on a fresh key or button press and false once delay tics have passed. The test
// comes before the time check, so a delay of 0 still looks once.
bool IN_UserInput(uint32_t delay)
{
    const uint32_t lasttime = GetTimeCount();
    IN_StartAck();
    do {
        IN_ProcessEvents();
        if (IN_CheckAck())
            return true;
        // The unsigned difference stays right when the tic count passes its 32-bit limit.
        PL_Delay(5);
    } while (GetTimeCount() - lasttime < delay);
    return false;
}

// ---------------------------------------------------------------------------------------
// Grab, pointer and time

bool IN_IsInputGrabbed()
{
    return inputGrabbed;
}

void IN_GetMousePosition(int* x, int* y)
{
    SDL_GetMouseState(x, y);
}

void IN_CenterMouse()
{
    SDL_WarpMouse(static_cast<Uint16>(screenWidth / 2), static_cast<Uint16>(screenHeight / 2));
}

uint32_t GetTimeCount()
{
    // Converts clock ticks to tics at 7 per 100, so 1000 ticks make 70 tics.
    return PL_GetTicks() * 7 / 100;
}

void Delay(int32_t tics)
{
    // The reverse conversion, rounded down: 7 tics wait 100 ticks, and 1 tic waits 14. Zero and
    // negative counts return at once, which also keeps a negative value out of the unsigned cast.
    if (tics > 0)
        PL_Delay(static_cast<uint32_t>(tics) * 100 / 7);
}
