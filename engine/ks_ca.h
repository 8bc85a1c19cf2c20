// Archives: graphics, maps and audio chunks, and general file loading.
#pragma once
#include <cstdint>

// Width and height of a picture chunk, from chunk 0 of the graphics archive.
struct pictabletype {
    int16_t width;
    int16_t height;
};

// Null until the graphics archive has been opened; ExitProgram tells early faults by it.
extern pictabletype* pictable;
