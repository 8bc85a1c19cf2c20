// Input: held keys, the last key and character, mouse buttons, one joystick, the combined
// menu control reading and the acknowledgement waits. Events are drained only when a caller
// asks (IN_ProcessEvents) or waits for one (IN_WaitAndProcessEvents).
#pragma once
#include <array>
#include <cstdint>

// Key codes are the SDL 1.2 key symbols.
using ScanCode = int32_t;

constexpr int32_t NUMCODES = 323;  // key codes 0..322 reach Keyboard

enum : ScanCode {
    sc_None = 0,
    sc_BackSpace = 8,
    sc_Tab = 9,
    sc_Return = 13,
    sc_Pause = 19,
    sc_Escape = 27,
    sc_Space = 32,
    sc_0 = 48, sc_1, sc_2, sc_3, sc_4, sc_5, sc_6, sc_7, sc_8, sc_9,
    sc_A = 97, sc_B, sc_C, sc_D, sc_E, sc_F, sc_G, sc_H, sc_I, sc_J, sc_K, sc_L, sc_M,
    sc_N, sc_O, sc_P, sc_Q, sc_R, sc_S, sc_T, sc_U, sc_V, sc_W, sc_X, sc_Y, sc_Z,
    sc_Delete = 127,
    sc_Keypad2 = 258,
    sc_Keypad4 = 260,
    sc_Keypad5 = 261,
    sc_Keypad6 = 262,
    sc_Keypad8 = 264,
    sc_KeypadEnter = 271,
    sc_UpArrow = 273,
    sc_DownArrow = 274,
    sc_RightArrow = 275,
    sc_LeftArrow = 276,
    sc_Insert = 277,
    sc_Home = 278,
    sc_End = 279,
    sc_PgUp = 280,
    sc_PgDn = 281,
    sc_F1 = 282, sc_F2, sc_F3, sc_F4, sc_F5, sc_F6, sc_F7, sc_F8, sc_F9, sc_F10, sc_F11,
    sc_F12,
    sc_ScrollLock = 302,
    sc_RShift = 303,
    sc_LShift = 304,
    sc_RControl = 305,
    sc_Control = 306,
    sc_RAlt = 307,
    sc_Alt = 308,
};

enum Motion : int32_t { motion_Left = -1, motion_Up = -1, motion_None = 0, motion_Right = 1, motion_Down = 1 };

enum Direction : int32_t {
    dir_North, dir_NorthEast, dir_East, dir_SouthEast, dir_South, dir_SouthWest, dir_West,
    dir_NorthWest, dir_None,
};

// Indexed by (yaxis + 1) * 3 + (xaxis + 1).
constexpr Direction motionToDirection[9] = {
    dir_NorthWest, dir_North, dir_NorthEast,
    dir_West,      dir_None,  dir_East,
    dir_SouthWest, dir_South, dir_SouthEast,
};

struct ControlReading {
    bool button0;
    uint8_t button1;  // 2 while held
    uint8_t button2, button3;
    int16_t x, y;     // motion * 127
    Motion xaxis, yaxis;
    Direction dir;
};

// Keys read by IN_ReadControl.
struct MenuControlKeys {
    ScanCode button0Key = sc_Control;
    ScanCode button1Key = sc_Alt;
    ScanCode upLeftKey = sc_Home;
    ScanCode upKey = sc_UpArrow;
    ScanCode upRightKey = sc_PgUp;
    ScanCode leftKey = sc_LeftArrow;
    ScanCode rightKey = sc_RightArrow;
    ScanCode downLeftKey = sc_End;
    ScanCode downKey = sc_DownArrow;
    ScanCode downRightKey = sc_PgDn;
};

// Characters of the keys below 128 (a..z folded to A..Z); 0 = no character.
extern const std::array<char, 128> keyCharPlain;
extern const std::array<char, 128> keyCharShifted;  // while Shift or Caps Lock is on

// The joystick to open (-1: none) and the hat to read (-1: none), set by the game's option
// parser before IN_Startup.
extern int32_t optJoystick;
extern int32_t optJoystickHat;

extern bool Keyboard[NUMCODES];
extern ScanCode LastScan;  // callers clear it
extern char LastASCII;     // callers clear it
extern bool Paused;        // the game clears it
extern bool MousePresent;
extern int32_t JoyNumButtons;
extern int32_t joyHatCount;
extern bool inputGrabbed;
extern bool inputStarted;
extern MenuControlKeys menuControlKeys;

void IN_Startup();
void IN_Shutdown();

void IN_ProcessEvents();
void IN_WaitAndProcessEvents();
void IN_ClearKeysDown();
bool IN_KeyDown(ScanCode code);
void IN_ClearKey(ScanCode code);

void IN_ReadControl(int player, ControlReading* info);
int IN_MouseButtons();  // bit 0 left, bit 1 right, bit 2 middle, higher bits as SDL has them
int IN_JoyButtons();
void IN_GetJoyDelta(int* dx, int* dy);
bool IN_JoyPresent();
// Joysticks the platform offers (the option --joystick picks one of them).
int IN_JoystickCount();

void IN_StartAck();
bool IN_CheckAck();
void IN_Ack();
bool IN_UserInput(uint32_t delay);  // delay in tics; true when acknowledged in time

bool IN_IsInputGrabbed();
// The pointer's position in the window, in real screen pixels.
void IN_GetMousePosition(int* x, int* y);
void IN_CenterMouse();

uint32_t GetTimeCount();  // 70 tics per second of the platform clock
void Delay(int32_t tics);
