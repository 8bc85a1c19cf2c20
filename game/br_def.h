// Records, limits and codes shared by the game modules.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------------------
// Game state

constexpr int32_t EXTRAPOINTS = 40000;  // score step between extra lives

// Why the play loop ended.
enum : int32_t {
    EXIT_NONE = 0,
    EXIT_LEVELDONE = 1,
    EXIT_DIED = 2,
    EXIT_WARPED = 3,
    EXIT_VICTORY = 6,
    EXIT_ABORT = 7,
    EXIT_SECRETLEVEL = 9,
};

// The game in progress. Saved games store it byte for byte, so the layout is packed and fixed.
#pragma pack(push, 1)
struct progressstruct {
    int16_t skill;
    int16_t levelnum;
    int32_t startscore;
    int32_t points;
    int32_t extralifeat;
    int16_t livesleft;
    int16_t hitpoints;
    int16_t rounds;
    int16_t keys;
    int32_t bestgun;
    int32_t gun;
    int32_t pickedgun;
    int16_t faceindex;
    int16_t firestage;
    int16_t firetics;
    int16_t gunframe;
    int16_t episodenum;
    int16_t secretcount;
    int16_t treasurefound;
    int16_t killsmade;
    int16_t secretsum;
    int16_t treasuretotal;
    int16_t killsum;
    int32_t leveltics;
    int32_t spareword1;
    int32_t spareword2;
    uint8_t victoryflag;
};
#pragma pack(pop)
static_assert(sizeof(progressstruct) == 71, "the saved game-state record is 71 bytes");
