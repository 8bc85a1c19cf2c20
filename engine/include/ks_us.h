// User-interface text layer (a text window with a print position, centred printing, framed
// windows, a one-line editor) and the random-number source. Coordinates are virtual 320x200.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------------------
// Random numbers: a fixed table walked by an index, so a level started with the index reset
// replays the same decisions (demos depend on it).

extern const uint8_t randomTable[256];
extern int32_t randomIndex;  // position of the value last returned, 0..255

void US_SeedRandom(bool randomize);  // randomize: start from the clock, else from 0
int US_Random();                     // next table byte, 0..255

// ---------------------------------------------------------------------------------------
// Start-up

extern bool textLayerStarted;

void US_Setup();  // seeds the random numbers once
void US_Close();

// ---------------------------------------------------------------------------------------
// Text window and print position

extern uint16_t winX, winY, winWidth, winHeight;
extern uint16_t textX, textY;

void US_PrintText(const char* string);  // line feeds return to winX on the next line
void US_PrintUnsignedNum(uint32_t n);
void US_PrintSignedNum(int32_t n);
void US_PrintCenteredIn(const char* string, int x1, int y1, int x2, int y2);
void US_PrintWindowCentered(const char* string);
void US_CPrintLine(const char* string);   // centred in the window at textY
void US_CPrintLines(const char* string);  // one centred line per line feed

// ---------------------------------------------------------------------------------------
// Windows

void US_WipeWindow();
void US_OpenWindow(int x, int y, int w, int h);  // in 8-pixel units; framed with tiles 0..7

// ---------------------------------------------------------------------------------------
// Controls of the menus and the line editor

struct ControlReading;
// The keyboard (IN_ReadControl) merged with the mouse, when it is enabled and input is
// grabbed (60 pixels from the screen centre are a direction, and the pointer is re-centred),
// and with the joystick, when it is enabled and the mouse did nothing.
void ReadAnyControl(ControlReading* ci);

// ---------------------------------------------------------------------------------------
// Line editor

constexpr int US_MAXSTRING = 128;  // edited text: up to US_MAXSTRING - 1 characters

// Edits at (x, y), starting from `defaultText` (may be null). maxChars 0: only the buffer
// limit; maxWidth 0: no width limit. On acceptance the text goes to `buffer` (room for
// maxChars + 1 bytes, or US_MAXSTRING) and the result is true; cancelling (if allowed) gives
// false and leaves `buffer` alone.
bool US_EditLine(int x, int y, char* buffer, const char* defaultText, bool allowCancel,
                 int maxChars, int maxWidth);
void US_ToggleEditCursor(int x, int y, const char* s, int cursor);
