#include "br_inter.h"

#include <cstdio>
#include <cstring>

#include "br_menu.h"
#include "ks_ca.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"

const HighScore defaultscoretable[MaxScores] = {
    {"Tarn Works-'92", 10000, 1, 0},
    {"Orla Venn", 10000, 1, 0},
    {"Piet Marrow", 10000, 1, 0},
    {"Cass Dulwin", 10000, 1, 0},
    {"Ned Ostrum", 10000, 1, 0},
    {"Ida Fenwick", 10000, 1, 0},
    {"Rolf Quayle", 10000, 1, 0},
};

HighScore scoretable[MaxScores] = {
    defaultscoretable[0], defaultscoretable[1], defaultscoretable[2], defaultscoretable[3],
    defaultscoretable[4], defaultscoretable[5], defaultscoretable[6],
};

LRstruct LevelRatios[LRpack];

namespace {

void PutLE(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLE(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

constexpr int kScoreAt = MaxHighName + 1;
constexpr int kCompletedAt = kScoreAt + 4;
constexpr int kEpisodeAt = kCompletedAt + 2;

}  // namespace

void WriteScoreTable(uint8_t out[SCORETABLEBYTES])
{
    for (int i = 0; i < MaxScores; i++) {
        uint8_t* p = out + i * HIGHSCORERECORDSIZE;
        std::memcpy(p, scoretable[i].playername, kScoreAt);
        PutLE(p + kScoreAt, static_cast<uint32_t>(scoretable[i].score), 4);
        PutLE(p + kCompletedAt, scoretable[i].completed, 2);
        PutLE(p + kEpisodeAt, scoretable[i].episode, 2);
    }
}

void ReadScoreTable(const uint8_t in[SCORETABLEBYTES])
{
    for (int i = 0; i < MaxScores; i++) {
        const uint8_t* p = in + i * HIGHSCORERECORDSIZE;
        std::memcpy(scoretable[i].playername, p, kScoreAt);
        // A name without its terminator would run into the score when printed.
        scoretable[i].playername[MaxHighName] = '\0';
        scoretable[i].score = static_cast<int32_t>(GetLE(p + kScoreAt, 4));
        scoretable[i].completed = static_cast<uint16_t>(GetLE(p + kCompletedAt, 2));
        scoretable[i].episode = static_cast<uint16_t>(GetLE(p + kEpisodeAt, 2));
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
        textX = static_cast<uint16_t>(194 - width);
        if (s.completed == 21)
            VWB_DrawPic(textX + 8, textY - 1, GR_SCORES_HEAD);
        else
            US_PrintText(buffer);

        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(s.score));
        VW_MeasurePropString(buffer, &width, &height);
        textX = static_cast<uint16_t>(292 - width);
        US_PrintText(buffer);
    }

    VW_UpdateScreen();
    UNCACHEGRCHUNK(GR_SCORES_TITLE);
    UNCACHEGRCHUNK(GR_SCORES_HEAD);
    fontnumber = 0;
}
