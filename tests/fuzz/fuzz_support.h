// Shared by the fuzz targets: the readers end the program on bad input, so exit is wrapped
// (-Wl,--wrap=exit) and jumps back to the target; the files are written to a private folder
// that is the current directory.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bytes.h"

namespace fuzz {

extern std::jmp_buf escape;
extern bool armed;

// Makes the folder, moves into it, silences standard output, selects the virtual clock and
// writes a valid data set there. With "--write-seed DIR" on the command line, `seed()` is
// written to DIR/seed and the program ends.
void Initialize(int* argc, char*** argv, hlv::Bytes (*seed)());
void WriteFile(const char* name, const uint8_t* data, size_t size);
void WriteFile(const char* name, const hlv::Bytes& data);
hlv::Bytes ValidFile(const char* name);  // a file of the valid data set
// Frees what a rejected run left behind (headers the archive keeps across start-ups).
void Reset();

}  // namespace fuzz

// Runs `body`; an ExitProgram inside it returns here.
#define FUZZ_GUARDED(body)                                                                     \
    do {                                                                                       \
        if (setjmp(fuzz::escape) == 0) {                                                       \
            fuzz::armed = true;                                                                \
            body;                                                                              \
        }                                                                                      \
        fuzz::armed = false;                                                                   \
        fuzz::Reset();                                                                         \
    } while (0)
