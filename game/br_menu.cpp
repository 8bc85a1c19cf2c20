#include "br_menu.h"

#include "ks_ca.h"
#include "ks_sd.h"
#include "ks_vh.h"
#include "ks_vl.h"

int32_t menusong = 0;

int StartCPMusic(int song)
{
    menusong = song;
    const int lastoffs = SD_MusicOff();
    // The music is off, so the audio thread no longer reads the chunk.
    UNCACHEAUDIOCHUNK(STARTMUSIC + song);
    SD_StartMusic(STARTMUSIC + song);
    return lastoffs;
}

void ClearMScreen()
{
    VWB_DrawPic(0, 0, GR_MENU_BACKDROP);
}

void DrawStripes(int y)
{
    VWB_Bar(0, y, 320, 22, 0);
    VWB_Hlin(0, 319, y + 23, 0);
}

void CacheLump(int first, int last)
{
    for (int i = first; i <= last; i++)
        CA_CacheGrChunk(i);
}

void UnCacheLump(int first, int last)
{
    for (int i = first; i <= last; i++)
        if (grsegs[i])
            UNCACHEGRCHUNK(i);
}
