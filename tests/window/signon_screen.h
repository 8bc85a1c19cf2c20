// The sign-on screen as the real program must show it in a window, for the tests that start it.
#pragma once
#include "support/xvfb.h"

// The sign-on screen at `scale` times 320 x 200: the picture, three full meters, and the
// lights of what the program finds under Xvfb (a mouse, a joystick if `joystick`, and
// digitized sound on the dummy audio driver).
Image ExpectedSignon(bool joystick, int scale);

// Whether SDL finds a joystick on this machine (the sign-on lights its light then).
bool JoystickPresent();
