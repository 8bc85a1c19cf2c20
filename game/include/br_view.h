// The 3D view: its size on the screen, the projection derived from it and the eye placed at
// the start of every frame (br_main_view.cpp).
#pragma once
#include <cstdint>

constexpr int32_t EYE_SETBACK = 0x5700;
constexpr int32_t STATUSLINES = 40;
constexpr double HEIGHTRATIO = 0.50;

extern int32_t viewSizeStep;  // 4..21; 20 = full width over the status bar, 21 = whole screen
// The view covers the whole screen, status bar included (view size 21).
bool ViewFillsScreen();
extern int32_t viewPixWidth;
extern int32_t viewPixHeight;
extern int16_t viewMidX;
extern int32_t aimSlack;
extern int32_t eyeSetback;
extern int32_t projScale;
extern int32_t heightDividend;
extern int32_t viewLeft;
extern int32_t viewTop;
extern int32_t viewBufOffset;

// The eye, placed at the start of every frame; positional sound reads it between frames.
extern int16_t eyeAngle;
extern int16_t eyeFine;
extern int32_t eyeSin;
extern int32_t eyeCos;
extern int32_t eyeX;
extern int32_t eyeY;
extern int16_t eyeTileX;
extern int16_t eyeTileY;

void InitProjection(int32_t setback);
bool ApplyViewSize(uint32_t width, uint32_t height);
void ChangeViewSize(int32_t step);
void PreviewViewSize(int32_t step);
void PlaceEye();

// Back to the start state: the view size, projection, eye and tables.
void ResetView();
