// Menu framework: the small routines the menus and the screens around them share.
#pragma once
#include <cstdint>

// Songs of the menus.
constexpr int MENUSONG = 14;
constexpr int INTROSONG = 23;

extern int32_t menusong;  // song last started by StartCPMusic

// Stops the music, drops the song's cached chunk and starts the song from its beginning.
// Returns where the previous music stopped, so the caller can resume it from there.
int StartCPMusic(int song);

// The menu backdrop over the whole screen (chunk GR_MENU_BACKDROP must be cached).
void ClearMScreen();
// A black bar 320 x 22 at y and a black line at y + 23.
void DrawStripes(int y);
// Loads graphics chunks first..last; UnCacheLump frees those of them that are loaded.
void CacheLump(int first, int last);
void UnCacheLump(int first, int last);
