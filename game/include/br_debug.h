// Cheat and debug keys: the key combinations the play loop checks every frame, the debug
// commands reached with Tab held, and screenshots.
#pragma once
#include <cstdint>

// Set by the enabling combination (only when started with --debugmode); never cleared.
extern bool debugKeysOn;

// "BSHOT000.BMP"; characters 5..7 are rewritten with the number of the next free file.
constexpr int SCREENSHOTNAMESIZE = 13;
extern char screenshotName[SCREENSHOTNAMESIZE];

// The key combinations of a frame, checked before the pause and menu keys: god mode
// (Tab + J + F11), the full-status cheat (R + U + Y), the debug-key switch (Insert + Ctrl +
// Alt) and the joke (Z + A + N). Returns true when the rest of the frame's key check is to be
// skipped (after the god-mode toggle).
bool CheckCheatKeys();

// The debug commands of a frame: with Tab held and the debug keys enabled, runs
// HandleDebugKey and puts the screen and the clock right again afterwards.
void CheckDebugKeys();

// The command of the letter held with Tab; true when it showed a window over the view (the
// caller redraws the border).
bool HandleDebugKey();

void ShowObjectCounts();
void ShowTileMaps();

// Saves the screen buffer as the first free BSHOTnnn.BMP of the current folder, never
// replacing a file, and shows how that went.
void SaveScreenshot();

// Back to the start state (tests).
void ResetDebugKeys();

// Back to the start state: debug keys off, screenshots numbered from 0.
void ResetDebug();
