/*
 * Runs the screens between levels and at the end of a game, and keeps the high-score table.
 * ShowLevelTally counts up the time bonus and the three ratios for the level in mapon, awards the
 * points and records the result in LevelRatios. ShowLevelEntryScreen introduces the next level
 * with a progress bar drawn inside the window it has set. EnterHighScore ranks a finished game,
 * inserts it and lets the player type a name straight into the table. The tally's sounds go
 * through the intersounds pointers, and its breathing picture keeps its timing in globals shared
 * by the counts and the final wait.
 */
#include "br_inter.h"

#include <cstdio>
#include <cstring>

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_menu.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "le_bytes.h"
#include "pl_clock.h"
#include "pl_startstate.h"

const HighScore defaultscoretable[MaxScores] = {
    {"Tarn Works-'92", 10000, 1, 0},
    {"Orla Venn", 10000, 1, 0},
    {"Piet Marrow", 10000, 1, 0},
    {"Cass Dulwin", 10000, 1, 0},
    {"Ned Ostrum", 10000, 1, 0},
    {"Ida Fenwick", 10000, 1, 0},
    {"Rolf Quayle", 10000, 1, 0},
};

// An array cannot be initialised from another array, so the defaults are listed one by one; a
// change of MaxScores has to be followed here.
HighScore scoretable[MaxScores] = {
    defaultscoretable[0], defaultscoretable[1], defaultscoretable[2], defaultscoretable[3],
    defaultscoretable[4], defaultscoretable[5], defaultscoretable[6],
};

// Indexed by level: kill, secret and treasure percentages, then seconds taken. Levels without a
// tally count leave their entry untouched.
LRstruct LevelRatios[LRpack];

namespace {

// Byte offsets within a stored record: the name with its terminator, four bytes of score, two of
// completed, two of episode. They are spelled out so the stored form doesn't depend on how the
// compiler pads HighScore.
constexpr int kScoreAt = MaxHighName + 1;
constexpr int kCompletedAt = kScoreAt + 4;
constexpr int kEpisodeAt = kCompletedAt + 2;

}  // namespace

// Must stay in step with ReadScoreTable, as both walk the records with the same offsets and record
// size.
void WriteScoreTable(uint8_t out[SCORETABLEBYTES])
{
    for (int i = 0; i < MaxScores; i++) {
        uint8_t* p = out + i * HIGHSCORERECORDSIZE;
        std::memcpy(p, scoretable[i].playername, kScoreAt);
        LE_Write32(p + kScoreAt, static_cast<uint32_t>(scoretable[i].score));
        LE_Write16(p + kCompletedAt, scoretable[i].completed);
        LE_Write16(p + kEpisodeAt, scoretable[i].episode);
    }
}

void ReadScoreTable(const uint8_t in[SCORETABLEBYTES])
{
    for (int i = 0; i < MaxScores; i++) {
        const uint8_t* p = in + i * HIGHSCORERECORDSIZE;
        std::memcpy(scoretable[i].playername, p, kScoreAt);
        // A name without its terminator would run into the score when printed.
        scoretable[i].playername[MaxHighName] = '\0';
        scoretable[i].score = LE_ReadS32(p + kScoreAt);
        scoretable[i].completed = LE_Read16(p + kCompletedAt);
        scoretable[i].episode = LE_Read16(p + kEpisodeAt);
    }
}

void DrawScoreTable()
{
    CacheLump(GR_MENU_BACKDROP, GR_MENU_OPTION_ON);
    ClearMScreen();
    DrawStripes(10);
    UnCacheLump(GR_MENU_BACKDROP, GR_MENU_OPTION_ON);

    CA_CacheGrChunk(GR_SCORES_TITLE);
    CA_CacheGrChunk(GR_SCORES_HEAD);
    CA_CacheGrChunk(GR_FONT1);
    VWB_DrawPic(0, 0, GR_SCORES_TITLE);

    fontnumber = 1;
    SETFONTCOLOR(19, 41);
    for (int i = 0; i < MaxScores; i++) {
        const HighScore& s = scoretable[i];
        textY = static_cast<uint16_t>(76 + 16 * i);

        textX = 16;
        US_PrintText(s.playername);

        char buffer[16];
        uint16_t width, height;
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(s.completed));
        VW_MeasurePropString(buffer, &width, &height);
        // Numbers are right-aligned by measuring first: a 20-pixel-wide text starts at 174 and
        // ends at 194. The score below does the same against 292.
        textX = static_cast<uint16_t>(194 - width);
        // A count of 21 is shown as a picture instead of the number.
        if (s.completed == 21)
            VWB_DrawPic(textX + 8, textY - 1, GR_SCORES_HEAD);
        else
            US_PrintText(buffer);

        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(s.score));
        VW_MeasurePropString(buffer, &width, &height);
        textX = static_cast<uint16_t>(292 - width);
        US_PrintText(buffer);
    }

    VH_UpdateScreen();
    UNCACHEGRCHUNK(GR_SCORES_TITLE);
    UNCACHEGRCHUNK(GR_SCORES_HEAD);
    fontnumber = 0;
}

// ---------------------------------------------------------------------------------------
// The end of a game

namespace {
constexpr int ROSTERSONG = 20;
}

// Returns the first row the result beats, or -1 when it beats none. Completed levels break a tie
// in score, and a full tie ranks below the older entry: against the default table, 10000 points
// with 2 levels takes place 0, while 10000 with 1 level gets -1.
int HighScorePlace(int32_t score, int completed)
{
    for (int n = 0; n < MaxScores; n++) {
        const HighScore& s = scoretable[n];
        if (s.score < score || (s.score == score && s.completed < completed))
            return n;
    }
    return -1;
}

void EnterHighScore(int32_t score, int completed)
{
    HighScore entry{};
    entry.score = score;
    entry.completed = static_cast<uint16_t>(completed);
    entry.episode = static_cast<uint16_t>(progress.episodenum);

    const int n = HighScorePlace(score, completed);
    if (n >= 0) {
        // Moves rows down from the bottom up, so none is overwritten before it has been copied;
        // the last row drops out.
        for (int i = MaxScores - 1; i > n; i--)
            scoretable[i] = scoretable[i - 1];
        scoretable[n] = entry;
    }

    StartCPMusic(ROSTERSONG);
    DrawScoreTable();
    VW_FadeIn();

    if (n < 0) {
        IN_ClearKeysDown();
        IN_UserInput(500);
        return;
    }

    // The same row position as in DrawScoreTable, so the editor opens exactly where the empty name
    // was drawn.
    textY = static_cast<uint16_t>(76 + 16 * n);
    textX = 16;
    fontnumber = 1;
    CA_CacheGrChunk(GR_FONT1);  // the editor writes in it (DrawScoreTable has it loaded)
    VWB_Bar(textX - 2, textY - 2, 145, 15, 156);
    VH_UpdateScreen();
    // Matches the bar just drawn, so the edited text blends into it.
    backcolor = 156;
    fontcolor = 15;
    // Edits the name in place in the table. The entry was inserted before this and stays there
    // whatever the editor returns.
    US_EditLine(textX, textY, scoretable[n].playername, nullptr, true, MaxHighName, 130);
    fontnumber = 0;
}

// ---------------------------------------------------------------------------------------
// Between the levels

const partime_t partable[NUMPARTIMES] = {
    {1.5f, "01:30"},  {3.5f, "03:30"}, {2.75f, "02:45"}, {3.5f, "03:30"}, {0, "??:??"},
    {4.5f, "04:30"},  {3.25f, "03:15"}, {2.75f, "02:45"}, {4.75f, "04:45"}, {0, "??:??"},
    {6.5f, "06:30"},  {4.5f, "04:30"}, {2.75f, "02:45"}, {4.5f, "04:30"}, {6.0f, "06:00"},
    {0, "??:??"},     {6.0f, "06:00"}, {0, "??:??"},     {0, "??:??"},     {0, "??:??"},
};

// Time of the last frame change, the frame shown (0 or 1), and the ticks to wait before the next.
// The wait starts at 10 and becomes 35 after the first change.
int32_t breathclock = 0;
int32_t breathframe = 0;
int32_t breathwait = 10;

// The tally reaches the sound layer only through this replaceable set of calls, and its pace
// depends on soundplaying: one that stayed true would hold the counts.
const intersounds_t defaultintersounds = {SD_PlaySound, SD_SoundPlaying, SD_StopSound};
intersounds_t intersounds = defaultintersounds;

namespace {

constexpr int ENDLEVELSONG = 16;

constexpr int GR_TALLY_PLAYER = GR_TALLY_FIRST;  // breathing frame 1
constexpr int GR_TALLY_COLON = 32;
constexpr int GR_TALLY_DIGIT0 = 33;
constexpr int GR_TALLY_PERCENT = 43;
constexpr int GR_TALLY_LETTERA = 44;
constexpr int GR_TALLY_BANG = 70;
constexpr int GR_TALLY_APOSTROPHE = 71;
constexpr int GR_TALLY_PLAYER2 = 72;  // breathing frame 2

// Sounds of the tally.

constexpr int TIMEBONUS = 500;       // points for every second under par
constexpr int PERCENT100BONUS = 10000;
constexpr int NOPARBONUS = 15000;    // the levels without a par time
constexpr int MAXLEVELSECONDS = 5940;  // 99 minutes: what the two-digit clock shows

// Has to agree with the rows of partable whose par is 0: 4, 9, 15 and 17 to 19.
bool NoParLevel(int level) { return level == 4 || level == 9 || level == 15 || level >= 17; }

// This is what paces the counts: the next number waits until the current sound ends, and the
// picture keeps moving meanwhile.
void BreatheWhileSoundPlays()
{
    while (intersounds.soundplaying())
        AnimateBreathing();
}

// A number right-aligned so that its last digit ends at unit `right`.
void WriteNumber(int right, int y, int32_t n)
{
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
    Write(right - 2 * length, y, text);
}

void DrawBigDigit(int x, int digit)
{
    VWB_DrawPic(x, 80, GR_TALLY_DIGIT0 + digit);
}

constexpr const char* DEMOENDTEXT =
    "This concludes your demo\nof Halvard! Now,\ngo to your local software\nstore and buy it!";

// The count of one ratio; false when the player acknowledged during it.
bool CountRatio(int row, int percent, int32_t& bonus)
{
    for (int i = 0; i <= percent; i++) {
        WriteNumber(37, row, i);
        if (i % 10 == 0)
            intersounds.playsound(TALLYCOUNTSND);
        VH_UpdateScreen();
        BreatheWhileSoundPlays();
        if (IN_CheckAck())
            return false;
    }
    if (percent >= 100) {
        PL_Delay(240);
        intersounds.stopsound();
        bonus += PERCENT100BONUS;
        WriteNumber(36, 7, bonus);
        VH_UpdateScreen();
        intersounds.playsound(TALLYPERFECTSND);
    } else if (percent == 0) {
        PL_Delay(240);
        intersounds.stopsound();
        intersounds.playsound(TALLYNOTHINGSND);
    } else {
        intersounds.playsound(TALLYDONESND);
    }
    VH_UpdateScreen();
    BreatheWhileSoundPlays();
    return true;
}

// The count of the time bonus, one step a second left; false when the player acknowledged
// during it.
bool CountTime(int32_t timeleft, int32_t& bonus)
{
    if (timeleft == 0)
        return true;
    for (int i = 0; i <= timeleft; i++) {
        WriteNumber(36, 7, i * TIMEBONUS);
        if (i % 50 == 0)
            intersounds.playsound(TALLYCOUNTSND);
        VH_UpdateScreen();
        BreatheWhileSoundPlays();
        if (IN_CheckAck())
            return false;
    }
    // Set only after a full count. An interrupted one leaves it alone, which does no harm because
    // CountTally computes the final bonus itself.
    bonus = timeleft * TIMEBONUS;
    VH_UpdateScreen();
    intersounds.playsound(TALLYDONESND);
    BreatheWhileSoundPlays();
    return true;
}

// A level with nothing to find scores 0, not 100, and avoids dividing by zero. Fractions are
// dropped: 2 of 3 gives 66.
int Percent(int part, int total) { return total ? part * 100 / total : 0; }

// The counts of the tally: the time bonus, then the three ratios; the player may cut them
// short, which shows and gives the same as counting to the end.
void CountTally(int level)
{
    Write(14, 2, "floor\ncompleted");
    Write(14, 7, "bonus     0");
    Write(16, 10, "time");
    Write(16, 12, " par");
    // The gaps put all three percent signs at unit 37, where WriteNumber ends the ratios: 9 + 2 *
    // 14, 5 + 2 * 16 and 1 + 2 * 18.
    Write(9, 14, "kill ratio    %");
    Write(5, 16, "secret ratio    %");
    Write(1, 18, "treasure ratio    %");
    char number[8];
    std::snprintf(number, sizeof number, "%d", level + 1);
    Write(26, 2, number);
    Write(26, 12, partable[level].partext);

    int32_t sec = progress.leveltics / 70;
    if (sec > MAXLEVELSECONDS)
        sec = MAXLEVELSECONDS;
    const float parminutes = partable[level].parminutes;
    int32_t timeleft = 0;
    // A minute is 4200 ticks at 70 a second. With a par of 1.5 minutes and 4235 ticks taken, 4235
    // is below 6300, sec is 60, and 90 - 60 leaves 30 seconds, worth 15000 points.
    if (parminutes * 4200 > static_cast<float>(progress.leveltics))
        timeleft = static_cast<int32_t>(parminutes * 4200 / 70 - static_cast<float>(sec));
    const int m = sec / 60, s = sec % 60;
    DrawBigDigit(208, m / 10);
    DrawBigDigit(224, m % 10);
    Write(30, 10, ":");
    DrawBigDigit(248, s / 10);
    DrawBigDigit(264, s % 10);
    VH_UpdateScreen();
    VW_FadeIn();

    const int kill = Percent(progress.killsmade, progress.killsum);
    const int secret = Percent(progress.secretcount, progress.secretsum);
    const int treasure = Percent(progress.treasurefound, progress.treasuretotal);

    int32_t running = 0;  // the bonus as the counts show it
    // The && chain skips the remaining counts once one has been acknowledged.
    if (CountTime(timeleft, running) && CountRatio(14, kill, running) &&
        CountRatio(16, secret, running))
        CountRatio(18, treasure, running);

    // The final values, also where an acknowledgement jumps to.
    WriteNumber(37, 14, kill);
    WriteNumber(37, 16, secret);
    WriteNumber(37, 18, treasure);
    // Computed afresh, not taken from running, which is incomplete when the counts were cut short.
    // With 30 seconds left and two full ratios it is 15000 + 20000 = 35000.
    int32_t bonus = timeleft * TIMEBONUS;
    for (int percent : {kill, secret, treasure})
        if (percent >= 100)
            bonus += PERCENT100BONUS;
    GivePoints(bonus);
    WriteNumber(36, 7, bonus);
    LevelRatios[level] = {kill, secret, treasure, m * 60 + s};
}

}  // namespace

// Positions are in units of 8 pixels. Letters, digits, spaces and '%' advance 16 pixels, other
// punctuation 8. A newline returns to the starting column, 16 pixels down, and both letter cases
// share one set of pictures.
void Write(int x, int y, const char* text)
{
    const int startx = 8 * x;
    int penx = startx, peny = 8 * y;
    for (const char* c = text; *c; c++) {
        const char ch = *c;
        if (ch == '\n') {
            penx = startx;
            peny += 16;
        } else if (ch == ' ') {
            penx += 16;
        } else if (ch == '!') {
            VWB_DrawPic(penx, peny, GR_TALLY_BANG);
            penx += 8;
        } else if (ch == '\'') {
            VWB_DrawPic(penx, peny, GR_TALLY_APOSTROPHE);
            penx += 8;
        } else if (ch == ':') {
            VWB_DrawPic(penx, peny, GR_TALLY_COLON);
            penx += 8;
        } else if (ch == '%') {
            VWB_DrawPic(penx, peny, GR_TALLY_PERCENT);
            penx += 16;
        } else if (ch >= '0' && ch <= '9') {
            VWB_DrawPic(penx, peny, GR_TALLY_DIGIT0 + (ch - '0'));
            penx += 16;
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
            const int letter = (ch >= 'a' ? ch - 'a' : ch - 'A');
            VWB_DrawPic(penx, peny, GR_TALLY_LETTERA + letter);
            penx += 16;
        }
        // Any other character has no picture and takes no room.
    }
}

// Delays on every call, so loops that call it don't spin, but swaps the picture only once more
// than breathwait ticks have passed.
void AnimateBreathing()
{
    PL_Delay(5);
    const int32_t now = static_cast<int32_t>(GetTimeCount());
    if (now - breathclock <= breathwait)
        return;
    breathframe = 1 - breathframe;
    VWB_DrawPic(0, 16, breathframe ? GR_TALLY_PLAYER2 : GR_TALLY_PLAYER);
    VH_UpdateScreen();
    breathclock = static_cast<int32_t>(GetTimeCount());
    breathwait = 35;
}

void SetTallyWindow()
{
    winX = 0;
    winY = 0;
    winWidth = 320;
    winHeight = 160;
}

void ShowLevelTally()
{
    const int level = mapon;
    CacheLump(GR_TALLY_FIRST, GR_TALLY_LAST);
    SetTallyWindow();
    VWB_Bar(0, 0, 320, static_cast<int>(screenHeight / scaleFactor) - 39, 127);
    if (bordercolor != 127)
        DrawStatusFrame(127);
    StartCPMusic(ENDLEVELSONG);
    IN_ClearKeysDown();
    IN_StartAck();
    VWB_DrawPic(0, 16, GR_TALLY_PLAYER);

    // The range test also protects partable, which CountTally indexes without checking.
    if (level < 0 || level >= NUMPARTIMES || NoParLevel(level)) {
        Write(10, 16, "15000 bonus!");
        VH_UpdateScreen();
        VW_FadeIn();
        GivePoints(NOPARBONUS);
    } else {
        CountTally(level);
    }

    DrawScore();
    VH_UpdateScreen();
    breathclock = static_cast<int32_t>(GetTimeCount());
    // Started again for the finished tally, apart from the acknowledgement that may have ended the
    // counts.
    IN_StartAck();
    while (!IN_CheckAck())
        AnimateBreathing();

    if (level == 1) {
        intersounds.playsound(EXTRALIFESND);
        CA_CacheGrChunk(GR_FONT1);
        Message(DEMOENDTEXT);
        UNCACHEGRCHUNK(GR_FONT1);
        IN_ClearKeysDown();
        IN_Ack();
    }

    VW_FadeOut();
    DrawViewBorder();
    UnCacheLump(GR_TALLY_FIRST, GR_TALLY_LAST);
}

void ShowLevelEntryScreen()
{
    const int s = static_cast<int>(scaleFactor);
    const int sw = static_cast<int>(screenWidth), sh = static_cast<int>(screenHeight);
    DrawLevel();
    SetTallyWindow();
    VL_BarScaledCoord(0, 0, sw, sh - 39 * s, bordercolor);
    // The horizontal position is in units of 8 pixels, hence 16 instead of 2: at width 640 and
    // scale 2 it is 192 / 16 = 12, the same place as the window's 96 pixels below.
    LatchDrawPicScaledCoord((sw - 224 * s) / 16, (sh - 88 * s) / 2, GR_GETREADY_PIC);
    // DrawEntryProgress places its bar by this window, so it must be set before that call. Unlike
    // the tally window it is in real screen pixels.
    winX = static_cast<uint16_t>((sw - 224 * s) / 2);
    winY = static_cast<uint16_t>((sh - 88 * s) / 2);
    winWidth = static_cast<uint16_t>(224 * s);
    winHeight = static_cast<uint16_t>(48 * s);

    VH_UpdateScreen();
    VW_FadeIn();
    DrawEntryProgress(10, 10);
    IN_UserInput(70);

    VW_FadeOut();
    DrawViewBorder();
    VH_UpdateScreen();
    // The palette comes back over the empty view, so the level's first frame is seen
    // dissolving in rather than drawn while the screen is still black.
    VW_FadeIn();
}

void DrawEntryProgress(int current, int total)
{
    const int s = static_cast<int>(scaleFactor);
    const int w = winWidth - 10 * s;
    const int x = winX + 5 * s, y = winY + winHeight - 3 * s;
    VL_BarScaledCoord(x, y, w, 2 * s, 0);
    // A total of zero or less gives an empty bar. At scale 2 the window is 448 wide and the bar
    // 428, so 5 of 10 fills 214 pixels.
    const int v = total > 0 ? current * w / total : 0;
    if (v != 0) {
        VL_BarScaledCoord(x, y, v, 2 * s, 55);
        // The highlight is one scaled pixel shorter than the fill, so it is left out when no width
        // would remain.
        if (v > s)
            VL_BarScaledCoord(x, y, v - s, s, 50);
    }
    VH_UpdateScreen();
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// Comes after the variables it covers so that it sees them initialised, scoretable with its
// defaults included.
const PL_StartState startState(
    scoretable, LevelRatios, breathclock, breathframe, breathwait, intersounds);
}  // namespace

void ResetIntermission()
{
    startState.Restore();
}
