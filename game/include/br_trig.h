// Fixed point and angles: the 16.16 unit, the angle constants, FixedMul and the sine, cosine
// and tangent tables (built by InitTrigTables, in br_main_view.cpp).
#pragma once
#include <cstdint>

// Units: positions are 16.16 fixed point in tiles; angles in degrees (actors) and tenths
// of a degree (rays), counter-clockwise from east.
constexpr int32_t GLOBAL1 = 1 << 16;
constexpr int32_t ANGLES = 360;
constexpr int32_t ANGLEQUAD = ANGLES / 4;
constexpr int32_t FINEANGLES = 3600;
constexpr int32_t ANG90 = FINEANGLES / 4;
constexpr int32_t ANG180 = ANG90 * 2;
constexpr int32_t ANG270 = ANG90 * 3;
constexpr int32_t ANG360 = ANG90 * 4;

extern int32_t sinByDegree[ANGLES + ANGLEQUAD];  // degrees 0..449
extern int32_t* const cosByDegree;                // sinByDegree + 90
extern int32_t tanByFine[ANG90];

inline int32_t FixedMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b + 0x8000) >> 16);
}

void InitTrigTables();
