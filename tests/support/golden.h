// Golden frames: a rendered 8-bit frame is compared with its expected hash. On a mismatch the
// frame is written as PNG under the build tree so a person can compare it with the expected one.
#pragma once
#include <cstdint>
#include <string>

// FNV-1a (64 bits) of the frame's rows, as 16 hexadecimal digits.
std::string FrameHash(const uint8_t* pixels, int width, int height, int pitch);

// Writes the frame in the game palette; false if the file could not be written.
bool WriteFramePng(const std::string& path, const uint8_t* pixels, int width, int height,
                   int pitch);

// Compares the frame with tests/golden/NAME.hash. On a mismatch (or a missing hash) writes
// BUILD/test-output/golden/NAME.actual.png and fails the current test. With
// BRAKMOR_UPDATE_GOLDEN set in the environment it writes NAME.hash and NAME.png instead (look at the picture first!).
void ExpectGoldenFrame(const std::string& name, const uint8_t* pixels, int width, int height,
                       int pitch);
