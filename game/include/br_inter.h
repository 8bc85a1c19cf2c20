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
// The end of a game: places the result in the table and, when it enters, lets the player
// type a name there. completed: the level index + 1 reached.
void EnterHighScore(int32_t score, int completed);
// Where the result would go in the table, or -1 when it does not enter.
int HighScorePlace(int32_t score, int completed);

// ---------------------------------------------------------------------------------------
// Between the levels

// Par time of each level index: minutes as a number and as the text shown.
struct partime_t {
    float parminutes;  // 0: the level has no par time
    char partext[6];
};
constexpr int NUMPARTIMES = 20;
extern const partime_t partable[NUMPARTIMES];

// The tally lettering group, loaded for the tally only.
constexpr int GR_TALLY_LAST = 73;

// After a completed level: the time bonus and the three ratios counted up, the bonus given
// and the ratios stored. After the last level of the data set it ends with the demo's end.
void ShowLevelTally();
// Before a level: the get-ready picture with its progress bar for a second.
void ShowLevelEntryScreen();
void DrawEntryProgress(int current, int total);
// Text in the large tally lettering; x and y count 8-pixel units of the 320 x 200 screen.
void Write(int x, int y, const char* text);
void AnimateBreathing();
void SetTallyWindow();

extern int32_t breathclock;  // GetTimeCount when the picture last changed
extern int32_t breathframe;  // 0 or 1
extern int32_t breathwait;   // tics until the next change: 10 at first, then 35

// The sounds the screens play and wait on. Tests install their own to hear them on the
// virtual clock; the defaults are the sound layer's.
struct intersounds_t {
    int (*playsound)(int sound);
    uint16_t (*soundplaying)();
    void (*stopsound)();
};
extern intersounds_t intersounds;
extern const intersounds_t defaultintersounds;

// Back to the start state: the high-score table, ratios, the breathing picture and the calls.
void ResetIntermission();
