// The view's numeric ground: trigonometric tables, projection constants, the view size and
// the eye placed behind the player each frame.
#include <cmath>

#include "br_game.h"
#include "br_play.h"
#include "br_trig.h"
#include "br_view.h"
#include "ks_vl.h"
#include "pl_startstate.h"

int32_t sinByDegree[ANGLES + ANGLEQUAD];
int32_t* const cosByDegree = sinByDegree + ANGLEQUAD;
int32_t tanByFine[ANG90];

int32_t viewSizeStep = 19;
int32_t viewPixWidth;
int32_t viewPixHeight;
int16_t viewMidX;
int32_t aimSlack;
int32_t eyeSetback;
int32_t projScale;
int32_t heightDividend;
int32_t viewLeft;
int32_t viewTop;
int32_t viewBufOffset;

int16_t eyeAngle;
int16_t eyeFine;
int32_t eyeSin;
int32_t eyeCos;
int32_t eyeX;
int32_t eyeY;
int16_t eyeTileX;
int16_t eyeTileY;

namespace {

// Fine angles per radian and one degree in radians, both kept in single precision: the
// tables are defined by the float values, not by the exact constants.
constexpr float kFinePerRadian = 572.9578f;  // FINEANGLES / 2 pi
constexpr float kRadPerDegree = 0.017453292f;

struct ViewPixels {
    uint32_t width;
    uint32_t height;
};

ViewPixels PixelSizeOfStep(int32_t step)
{
    if (step == 21)
        return {screenWidth, screenHeight};
    if (step == 20)
        return {screenWidth, screenHeight - scaleFactor * STATUSLINES};
    const uint32_t s = static_cast<uint32_t>(step);
    return {s * 16 * screenWidth / 320,
            static_cast<uint32_t>(s * 16 * HEIGHTRATIO * screenHeight / 200)};
}

}  // namespace

void InitTrigTables()
{
    for (int i = 0; i < ANG90 / 2; i++) {
        const double t = std::tan((i + 0.5) / kFinePerRadian);
        tanByFine[i] = static_cast<int32_t>(t * GLOBAL1);
        tanByFine[ANG90 - 1 - i] = static_cast<int32_t>((1 / t) * GLOBAL1);
    }

    float angle = 0;
    for (int i = 0; i < ANGLEQUAD; i++) {
        const int32_t v = static_cast<int32_t>(std::sin(static_cast<double>(angle)) * GLOBAL1);
        sinByDegree[180 - i] = v;
        sinByDegree[i + 360] = v;
        sinByDegree[i] = v;
        sinByDegree[i + 180] = -v;
        sinByDegree[360 - i] = -v;
        angle += kRadPerDegree;
    }
    sinByDegree[90] = GLOBAL1;
    sinByDegree[270] = -GLOBAL1;
}

void InitProjection(int32_t setback)
{
    eyeSetback = setback;
    const double d = setback + MINDIST;
    const int32_t half = viewPixWidth / 2;
    projScale = static_cast<int32_t>(half * d / 32768);
    heightDividend = (projScale << 16) >> 6;
    for (int32_t i = 0; i < half; i++) {
        const int32_t q = (i * GLOBAL1) / viewPixWidth;
        const double a = std::atan(q / d);
        const int16_t f = static_cast<int16_t>(a * kFinePerRadian);
        columnFineOffset[half - 1 - i] = f;
        columnFineOffset[half + i] = static_cast<int16_t>(-f);
    }
}

bool ApplyViewSize(uint32_t width, uint32_t height)
{
    viewPixWidth = static_cast<int32_t>(width & ~15u);
    viewPixHeight = static_cast<int32_t>(height & ~1u);
    viewMidX = static_cast<int16_t>(viewPixWidth / 2 - 1);
    aimSlack = viewPixWidth / 10;

    // An odd screen height makes the whole-screen view one line short of the screen; it still
    // belongs at the top-left corner, not above the screen.
    if (static_cast<uint32_t>(viewPixHeight) == (screenHeight & ~1u)) {
        viewLeft = viewTop = viewBufOffset = 0;
    } else {
        viewLeft = static_cast<int32_t>((screenWidth - viewPixWidth) >> 1);
        viewTop = static_cast<int32_t>(
            (screenHeight - scaleFactor * STATUSLINES - viewPixHeight) >> 1);
        // Rows of the buffer are bufferPitch bytes apart, which is more than screenWidth when
        // the width is not a multiple of four.
        viewBufOffset = viewTop * static_cast<int32_t>(bufferPitch) + viewLeft;
    }

    InitProjection(EYE_SETBACK);
    return true;
}

void ChangeViewSize(int32_t step)
{
    viewSizeStep = step;
    const ViewPixels size = PixelSizeOfStep(step);
    ApplyViewSize(size.width, size.height);
}

bool ViewFillsScreen() { return viewSizeStep == 21; }

void PreviewViewSize(int32_t step)
{
    const int32_t oldWidth = viewPixWidth;
    const int32_t oldHeight = viewPixHeight;
    const ViewPixels size = PixelSizeOfStep(step);
    viewPixWidth = static_cast<int32_t>(size.width);
    viewPixHeight = static_cast<int32_t>(size.height);
    if (step == 21)
        VL_BarScaledCoord(0, 0, screenWidth, screenHeight, 0);
    else
        DrawViewBorder();
    viewPixWidth = oldWidth;
    viewPixHeight = oldHeight;
}

void PlaceEye()
{
    eyeAngle = playeractor->facing;
    eyeFine = static_cast<int16_t>(eyeAngle * 10);
    eyeSin = sinByDegree[eyeAngle];
    eyeCos = cosByDegree[eyeAngle];
    eyeX = playeractor->posx - FixedMul(eyeSetback, eyeCos);
    eyeY = playeractor->posy + FixedMul(eyeSetback, eyeSin);
    eyeTileX = static_cast<int16_t>(eyeX >> TILESHIFT);
    eyeTileY = static_cast<int16_t>(eyeY >> TILESHIFT);
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
const PL_StartState startState(
    sinByDegree, tanByFine, viewSizeStep, viewPixWidth, viewPixHeight, viewMidX, aimSlack,
    eyeSetback, projScale, heightDividend, viewLeft, viewTop, viewBufOffset, eyeAngle, eyeFine,
    eyeSin, eyeCos, eyeX, eyeY, eyeTileX, eyeTileY);
}  // namespace

void ResetView()
{
    startState.Restore();
}
