// The 3D view: walls by ray casting, scaled sprites and the weapon, and the frame that
// paints floor and ceiling, draws everything and presents it.
#pragma once
#include <cstdint>

#include "br_def.h"

// ---------------------------------------------------------------------------------------
// Drawing target, set by the frame while the screen buffer is locked.

extern uint8_t* viewPixels;  // top-left pixel of the view
extern int32_t viewPitch;    // bytes from one row of the view to the next

// ---------------------------------------------------------------------------------------
// Walls

constexpr int MAXWALLTILES = 64;
constexpr int32_t TEXTUREFROMFIXEDSHIFT = 4;
constexpr int32_t TEXTUREMASK = 4032;  // texture column * 64, from a crossing >> 4

extern uint16_t horizWallPage[MAXWALLTILES];  // faces met at a horizontal grid line
extern uint16_t vertWallPage[MAXWALLTILES];   // faces met at a vertical grid line

void BuildWallPageTables();
// Casts one ray per view column, draws the wall columns, fills columnWallHeight and marks
// the tiles the rays pass in spotseen.
void DrawWalls();

// ---------------------------------------------------------------------------------------
// Sprites and the weapon

constexpr int MAX_VISIBLE_SPRITES = 250;  // the last record is never filled
constexpr int SPRITESCALEFACTOR = 2;
constexpr int SPR_DEMO = 0;
constexpr int SPR_KNIFEREADY = 401;
constexpr int SPR_PISTOLREADY = 406;
constexpr int SPR_MACHINEGUNREADY = 411;
constexpr int SPR_CHAINREADY = 416;

struct visobj_t {
    int16_t screenx;
    int16_t scaledheight;  // the unit of columnWallHeight: 8 times half the drawn height
    int16_t sprite;
};

extern visobj_t visibleSprites[MAX_VISIBLE_SPRITES];
extern const int16_t weaponReadySprite[4];
extern const int32_t headingDegrees[9];

void DrawSprites();
void DrawWeaponSprite();
void ProjectActor(objstruct* ob);
bool ProjectStatic(int tilex, int tiley, int16_t* screenx, int16_t* scaledheight);
int ViewRotationFrame(const objstruct* ob);
void DrawScaledSprite(int centrex, int sprite, int height);
void DrawSpriteUnclipped(int centrex, int sprite, int pixelheight);

// ---------------------------------------------------------------------------------------
// The frame

constexpr int32_t MAXTICS = 10;
constexpr uint8_t FLOORCOLOUR = 25;

extern int32_t lasttickcount;  // GetTimeCount at the previous frame
extern bool fpsVisible;
extern int32_t fpsValue;
extern int32_t fpsFrames;
extern int32_t fpsTics;
extern const uint8_t ceilingColour[21];

// Draws one complete frame of the 3D view into the screen buffer and presents it.
void RenderFrame();
// Sets frametics to the tics since the previous frame (waiting for at least one).
void MeasureFrameTics();
void PaintFloorCeiling();

// Back to the start state: wall tables, sprites, the frame counter.
void ResetRenderer();
