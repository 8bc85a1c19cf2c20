// The sign-on screen shown while the layers start: a 320x200 picture drawn here in code,
// with the status meters and device lights of the start-up drawn over it.
#pragma once
#include <cstdint>

constexpr int SIGNON_WIDTH = 320;
constexpr int SIGNON_HEIGHT = 200;

// The picture, row by row (64000 bytes), built on the first call. Start-up munges it in place
// into the planar layout and draws it once.
uint8_t* SignonPicture();

// Frames the picture leaves for the status drawing, in 320x200 coordinates.
constexpr int SIGNON_METER_X[3] = {49, 89, 129};
constexpr int SIGNON_LIGHT_X = 164;
constexpr int SIGNON_LIGHT_Y[4] = {82, 105, 128, 151};  // mouse, joystick, FM only, digitized

// The three full meters and the lights of the devices found.
void DrawSignonStatus(bool mouse, bool joystick, bool adlib, bool digi);

// Back to the start state: the picture is drawn again when next asked for.
void ResetSignon();
