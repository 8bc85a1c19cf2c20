// Pictures, fonts, tiles and the fizzle dissolve, drawn from the graphics archive's chunks.
// Pictures are drawn from cached chunks or from latches (off-screen copies made once at
// start-up); text uses the proportional fonts of chunks 1 and 2.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "ks_vl.h"

// Entry 0: the 8 x 8 tiles (64 x 72, tile t at ((t % 8) * 8, (t / 8) * 8)); entry 1 unused;
// entry 2 + c - 79: the picture of chunk c, c = 79..127.
constexpr int NUMLATCHPICS = 100;
extern SDL_Surface* latchpics[NUMLATCHPICS];

// Font state, set by callers before drawing. px advances as text is drawn.
extern int32_t fontnumber;  // 0 or 1: font chunk 1 + fontnumber
extern uint8_t fontcolor, backcolor;
extern int32_t px, py;  // virtual pen position
#define SETFONTCOLOR(f, b) (fontcolor = (f), backcolor = (b))

// Pictures (the chunk must be cached). x is rounded down to a multiple of 8.
void VWB_DrawPic(int x, int y, int chunknum);
void VWB_DrawPicScaledCoord(int scx, int scy, int chunknum);

// Latches.
void LoadLatchMem();
// Frees the latches, puts the font state back as at start and shuts the screen down.
void VW_Shutdown();
void LatchDrawChar(int x, int y, int tile);
void LatchDrawPic(int x, int y, int chunknum);                // x counts 8-pixel columns
void LatchDrawPicScaledCoord(int scx, int scy, int chunknum);  // scx counts 8-pixel columns

// Proportional text in font 1 + fontnumber, at (px, py) in fontcolor; the background is left.
void VWB_DrawPropString(const char* string);
void VW_MeasurePropString(const char* string, uint16_t* width, uint16_t* height);

// Copies the rectangle from source to the same place on dest in a pseudo-random order spread
// over `frames` tics; true when the player aborted it (the whole of screenBuffer is then shown).
bool FizzleFade(SDL_Surface* source, SDL_Surface* dest, int x1, int y1, unsigned width,
                unsigned height, unsigned frames, bool abortable);
