// User-interface text layer and the random-number source.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------------------
// Random numbers: a fixed table walked by an index, so a level started with the index reset
// replays the same decisions (demos depend on it).

extern const uint8_t randomTable[256];
extern int32_t randomIndex;  // position of the value last returned, 0..255

void US_SeedRandom(bool randomize);  // randomize: start from the clock, else from 0
int US_Random();                     // next table byte, 0..255

// ---------------------------------------------------------------------------------------
// Start-up

extern bool textLayerStarted;

void US_Setup();  // seeds the random numbers once
void US_Close();
