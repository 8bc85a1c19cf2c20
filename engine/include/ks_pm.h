// Page file: every wall texture, sprite and digitized sound, read whole at start-up.
// Pages are numbered walls first, then sprites from firstSpritePage, then sound from
// firstSoundPage; the last page is the sound directory.
#pragma once
#include <cstdint>

extern int32_t pageCount;
extern int32_t firstSpritePage;
extern int32_t firstSoundPage;
// True when an alignment byte was placed in front of the directory page; it then counts as
// the last byte of page pageCount - 2.
extern bool lastPagePadded;

// Loads "vswap." + extension; a missing or malformed file ends the program with a message.
void PM_Open();
void PM_Close();

// Start of a page; sprite pages and the directory start at even addresses. A page number
// outside 0..pageCount-1 ends the program.
uint8_t* PM_GetPage(int page);
// Distance to the next page's start, including an alignment byte placed after the page.
int PM_GetPageSize(int page);
// True when `page` is a sprite page of at least 4 bytes whose header, column offsets, posts
// and texels all lie inside it, so the renderer can draw it without reading past its end.
// Checked once for every sprite page when the file is read.
bool PM_SpritePageIsSound(int page);
