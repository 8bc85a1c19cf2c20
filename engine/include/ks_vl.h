// Screen, palette and drawing primitives.
// Game code draws into screenBuffer in a virtual 320x200 space (or in real screen pixels
// through the *ScaledCoord forms); VH_UpdateScreen copies the buffer to the display.
// Palette effects touch only the display's physical palette, so pixel indices never change
// when surfaces are copied.
#pragma once
#include <SDL.h>

#include <cstdint>

// The display the game asks for, set by its option parser before VL_SetVGAPlaneMode.
extern bool fullscreen;
extern uint32_t screenWidth;
extern uint32_t screenHeight;

// The indices on show, 8-bit. On an 8-bit display it is the window itself; on any other it is
// ours, and every update converts it to the window's format.
extern SDL_Surface* displaySurface;
extern SDL_Surface* screenBuffer;
extern SDL_Surface* curSurface;  // always screenBuffer
extern unsigned screenPitch, bufferPitch, curPitch;
extern unsigned scaleFactor;

extern const SDL_Color (&gamepal)[256];
extern SDL_Color currentPalette[256];  // last colours sent to the physical palette
extern bool screenfaded;

// Per-column tables of the renderer, screenWidth entries each.
extern int16_t* columnFineOffset;
extern int32_t* columnWallHeight;

// Programming errors in the primitives: prints the condition and the message and aborts,
// in every build type.
[[noreturn]] void VL_AssertFailed(const char* text, const char* file, int line);
#define VL_ASSERT(cond, message)                                                               \
    do {                                                                                       \
        if (!(cond))                                                                           \
            VL_AssertFailed(#cond " && \"" message "\"", __FILE__, __LINE__);                  \
    } while (0)

// ---------------------------------------------------------------------------------------
// Set-up and update

void VL_SetVGAPlaneMode();
void VL_Shutdown();
// Shows screenBuffer: its indices become displaySurface's and reach the window in one pass.
void VH_UpdateScreen();
// Shows `surface` after it was written directly (displaySurface, by the fizzle).
void VL_ShowSurface(SDL_Surface* surface);
// True when the display is not 8-bit and frames are converted to its format.
bool VL_DisplayConverts();
// The window's own surface, in the display's format.
SDL_Surface* VL_WindowSurface();
// Test seam: the display depth to use instead of the video driver's (0: the driver's).
extern int displayDepthOverride;
extern const int defaultDisplayDepthOverride;  // 0
// Test seam: whether the 32-bit conversion takes its AVX2 form (the default where the
// processor has AVX2); false takes the SSE2 form every x86-64 processor has.
extern bool wideConversion;
extern const bool defaultWideConversion;

uint8_t* VL_LockSurface(SDL_Surface* surface);
void VL_UnlockSurface(SDL_Surface* surface);
void VL_WaitVBL(int vbls);

// Reorders a row-major picture in place into the four-plane layout the picture copies read.
void VL_MungePic(uint8_t* source, unsigned width, unsigned height);

// ---------------------------------------------------------------------------------------
// Palette

void VL_ConvertPalette(const uint8_t* srcpal, SDL_Color* destpal, int numColors);
void VL_FillPalette(int red, int green, int blue);
// On an 8-bit display the colours change at once. Otherwise the next update, VL_WaitVBL or
// the end of a fade shows them: a frame drawn after a flash is converted once, not twice.
void VL_SetPalette(const SDL_Color* palette);
void VL_GetPalette(SDL_Color* palette);
// red, green, blue are 6-bit (0..63).
void VL_FadeOut(int start, int end, int red, int green, int blue, int steps);
void VL_FadeIn(int start, int end, const SDL_Color* palette, int steps);

#define VW_FadeOut() VL_FadeOut(0, 255, 0, 0, 0, 30)
#define VW_FadeIn() VL_FadeIn(0, 255, gamepal, 30)
#define MenuFadeOut() VL_FadeOut(0, 255, 0, 0, 51, 10)
#define MenuFadeIn() VL_FadeIn(0, 255, gamepal, 10)

// ---------------------------------------------------------------------------------------
// Primitives in real screen coordinates

void VL_Hlin(int x, int y, int width, int color);
void VL_Vlin(int x, int y, int height, int color);
void VL_BarScaledCoord(int scx, int scy, int scwidth, int scheight, int color);
void VL_MemToLatch(const uint8_t* source, int width, int height, SDL_Surface* destSurface, int x,
                   int y);
void VL_MemToScreenScaledCoord(const uint8_t* source, int width, int height, int destx, int desty);
void VL_MemToScreenScaledCoord(const uint8_t* source, int origwidth, int origheight, int srcx,
                               int srcy, int destx, int desty, int width, int height);
void VL_LatchToScreenScaledCoord(SDL_Surface* source, int xsrc, int ysrc, int width, int height,
                                 int scxdest, int scydest);
void VL_LatchToScreenScaledCoord(SDL_Surface* source, int scx, int scy);

// ---------------------------------------------------------------------------------------
// Primitives in virtual 320x200 coordinates

void VL_Bar(int x, int y, int width, int height, int color);
void VL_MemToScreen(const uint8_t* source, int width, int height, int x, int y);
void VL_LatchToScreen(SDL_Surface* source, int xsrc, int ysrc, int width, int height, int xdest,
                      int ydest);
void VL_LatchToScreen(SDL_Surface* source, int x, int y);
void VWB_Bar(int x, int y, int width, int height, int color);
void VWB_Hlin(int x1, int x2, int y, int color);
void VWB_Vlin(int y1, int y2, int x, int color);
