#include "br_world.h"

#include "br_game.h"
#include "br_main.h"
#include "br_play.h"

// ---------------------------------------------------------------------------------------
// Static objects

namespace {
constexpr uint32_t BRIGHT = FL_FULLBRIGHT;
}

// Entry i is placed by object code 23 + i; the last one only by enemies dropping ammunition.
const statinfo_t statinfo[NUMSTATINFO + 1] = {
    {2, none, 0},           {3, obstacle, 0},      {4, obstacle, 0},       {5, obstacle, BRIGHT},
    {6, none, BRIGHT},      {7, obstacle, 0},      {8, bo_alpo, 0},        {9, obstacle, 0},
    {10, obstacle, 0},      {11, none, 0},         {12, obstacle, 0},      {13, obstacle, 0},
    {14, obstacle, 0},      {15, obstacle, 0},     {16, none, BRIGHT},     {17, obstacle, 0},
    {18, obstacle, 0},      {19, obstacle, 0},     {20, obstacle, 0},      {21, none, 0},
    {22, bo_key1, 0},       {23, bo_key2, 0},      {24, obstacle, 0},      {25, none, 0},
    {26, bo_food, 0},       {27, bo_firstaid, 0},  {28, bo_clip, 0},       {29, bo_machinegun, 0},
    {30, bo_chaingun, 0},   {31, bo_cross, 0},     {32, bo_chalice, 0},    {33, bo_bible, 0},
    {34, bo_crown, 0},      {35, bo_fullheal, BRIGHT}, {36, bo_gibs, 0},   {37, obstacle, 0},
    {38, obstacle, 0},      {39, obstacle, 0},     {40, bo_gibs, 0},       {41, obstacle, 0},
    {42, none, 0},          {43, none, 0},         {44, none, 0},          {45, none, 0},
    {46, obstacle, 0},      {47, obstacle, 0},     {48, obstacle, 0},      {49, none, 0},
    {50, obstacle, 0},      {51, bo_25clip, 0},    {52, obstacle, 0},      {53, bo_relic, 0},
    {28, bo_clip2, 0},
    {-1, none, 0},
};

statobj_t statobjlist[MAXSTATS];
statobj_t* laststatobj = statobjlist;

void InitStaticList()
{
    laststatobj = statobjlist;
}

void SpawnStatic(int tilex, int tiley, int type)
{
    const statinfo_t& info = statinfo[type];
    statobj_t* stat = laststatobj;
    stat->spritenum = info.picnum;
    stat->tilex = static_cast<uint8_t>(tilex);
    stat->tiley = static_cast<uint8_t>(tiley);
    stat->visspot = &spotseen[tilex][tiley];

    switch (info.type) {
    case obstacle:
        tileowner[tilex][tiley] = BLOCKINGSTATIC;
        stat->statflags = 0;
        break;
    case none:
        stat->statflags = 0;
        break;
    case bo_cross:
    case bo_chalice:
    case bo_bible:
    case bo_crown:
    case bo_fullheal:
        if (!resumingsave)
            progress.treasuretotal++;
        [[fallthrough]];
    default:
        stat->statflags = FL_BONUS;
        stat->itemnumber = static_cast<uint8_t>(info.type);
        break;
    }
    stat->statflags |= info.specialFlags;

    // The last record of the table is never filled: the map that reaches it is too big.
    laststatobj++;
    if (laststatobj == &statobjlist[MAXSTATS])
        ExitProgram("Too many static objects!\n");
}

void PlaceItemType(br_stat_t itemtype, int tilex, int tiley)
{
    const statinfo_t* info = statinfo;
    while (info->type != itemtype) {
        if (info->picnum == -1)
            ExitProgram("PlaceItemType: couldn't find type!");
        info++;
    }

    statobj_t* spot = nullptr;
    for (statobj_t* stat = statobjlist; stat != laststatobj; stat++) {
        if (stat->spritenum == -1) {
            spot = stat;
            break;
        }
    }
    if (!spot) {
        if (laststatobj == &statobjlist[MAXSTATS])
            return;  // table full: the item is lost
        spot = laststatobj++;
    }

    spot->spritenum = info->picnum;
    spot->tilex = static_cast<uint8_t>(tilex);
    spot->tiley = static_cast<uint8_t>(tiley);
    spot->visspot = &spotseen[tilex][tiley];
    spot->statflags = info->specialFlags | FL_BONUS;
    spot->itemnumber = static_cast<uint8_t>(info->type);
}

void SaveStaticRecord(const statobj_t& stat, uint8_t out[STATICRECORDSIZE])
{
    uint32_t spot = stat.visspot ? static_cast<uint32_t>(stat.visspot - &spotseen[0][0]) : 0;
    uint16_t sprite = static_cast<uint16_t>(stat.spritenum);
    out[0] = stat.tilex;
    out[1] = stat.tiley;
    out[2] = static_cast<uint8_t>(sprite);
    out[3] = static_cast<uint8_t>(sprite >> 8);
    for (int i = 0; i < 4; i++) {
        out[4 + i] = static_cast<uint8_t>(spot >> (8 * i));
        out[8 + i] = static_cast<uint8_t>(stat.statflags >> (8 * i));
    }
    out[12] = stat.itemnumber;
}

void LoadStaticRecord(const uint8_t in[STATICRECORDSIZE], statobj_t& stat)
{
    uint32_t spot = 0, flags = 0;
    for (int i = 0; i < 4; i++) {
        spot |= static_cast<uint32_t>(in[4 + i]) << (8 * i);
        flags |= static_cast<uint32_t>(in[8 + i]) << (8 * i);
    }
    stat.tilex = in[0];
    stat.tiley = in[1];
    stat.spritenum = static_cast<int16_t>(in[2] | (in[3] << 8));
    // A cell outside the grid (a damaged file) points at the first cell instead.
    stat.visspot = &spotseen[0][0] + (spot < MAPSIZE * MAPSIZE ? spot : 0);
    stat.statflags = flags;
    stat.itemnumber = in[12];
}

// ---------------------------------------------------------------------------------------
// Areas and doors

uint8_t areaconnect[NUMAREAS][NUMAREAS];
bool areabyplayer[NUMAREAS];

doorrecord doorobjlist[MAXDOORS];
doorrecord* lastdoorobj = doorobjlist;
int16_t doornum = 0;
uint16_t doorposition[MAXDOORS];

// ---------------------------------------------------------------------------------------
// Push-wall

uint16_t pwallstate = 0;
uint16_t pwallpos = 0;
uint16_t pwallx = 0, pwally = 0;
uint8_t pwalldir = di_north;
uint8_t pwalltile = 0;

const dirstep_t dirs[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// ---------------------------------------------------------------------------------------
// Sounds

void (*worldsoundwatch)(int sound, bool positional, int32_t x, int32_t y) = nullptr;

void WorldSound(int sound, bool positional, int32_t x, int32_t y)
{
    if (worldsoundwatch)
        worldsoundwatch(sound, positional, x, y);
    // The sound layer is not connected yet: PlaySoundAt(sound, x, y) for positional sounds,
    // SD_PlaySound(sound) for the others, belong here.
}
