// Intermission screens and the high-score table.
#pragma once
#include <cstdint>

constexpr int MaxHighName = 57;
constexpr int MaxScores = 7;
constexpr int HIGHSCORERECORDSIZE = 66;  // as stored in the configuration file
constexpr int SCORETABLEBYTES = MaxScores * HIGHSCORERECORDSIZE;

#pragma pack(push, 1)
struct HighScore {
    char playername[MaxHighName + 1];  // zero-terminated
    int32_t score;
    uint16_t completed;  // level index + 1 at the end of the game; 21 = the whole game
    uint16_t episode;
};
#pragma pack(pop)
static_assert(sizeof(HighScore) == HIGHSCORERECORDSIZE, "a high-score record is 66 bytes");

// Best first. Holds the built-in table until the configuration file replaces it.
extern HighScore scoretable[MaxScores];
extern const HighScore defaultscoretable[MaxScores];

// The stored form of the table, little-endian field by field. Reading keeps every name
// terminated whatever the bytes hold.
void WriteScoreTable(uint8_t out[SCORETABLEBYTES]);
void ReadScoreTable(const uint8_t in[SCORETABLEBYTES]);

// The ratios and time of the last completion of each level index; kept for the whole game
// and stored in saved games.
constexpr int LRpack = 20;
struct LRstruct {
    int32_t kill, secret, treasure, time;  // percentages, and the level time in seconds
};
extern LRstruct LevelRatios[LRpack];

// Draws the high-score screen into the screen buffer (no fade).
void DrawScoreTable();
