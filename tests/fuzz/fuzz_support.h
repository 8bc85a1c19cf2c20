// Shared by the fuzz targets: the readers end the program on bad input; the exit hook of
// ExitProgram throws fuzz::Exited back to the target, unwinding the functions in between so
// their locals are freed. The files are written to a private folder that is the current
// directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "bytes.h"
#include "dataset.h"

namespace fuzz {

// What the exit hook throws.
struct Exited {
    int status;
};

// Makes the folder, moves into it, silences standard output, selects the virtual clock and
// writes a valid data set there. With "--write-seed DIR" on the command line, `seed()` is
// written to DIR/seed and the program ends.
void Initialize(int* argc, char*** argv, hlv::Bytes (*seed)());
void WriteFile(const char* name, const uint8_t* data, size_t size);
void WriteFile(const char* name, const hlv::Bytes& data);
hlv::Bytes ValidFile(const char* name);  // a file of the valid data set
// The valid data set itself: every picture the game draws (small ones), both fonts, a status
// bar, two levels, sounds and a demo; what the whole start-up and a level need.
const hlv::DataSet& ValidData();
// Shuts every layer down, as the end of the program would, so the next input starts afresh.
void Reset();

}  // namespace fuzz

// Runs `body`; an ExitProgram inside it returns here. Then every layer is shut down.
#define FUZZ_GUARDED(body)                                                                     \
    do {                                                                                       \
        try {                                                                                  \
            body;                                                                              \
        } catch (const fuzz::Exited&) {                                                        \
        }                                                                                      \
        fuzz::Reset();                                                                         \
    } while (0)
