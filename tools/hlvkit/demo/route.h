// Demo routes: a readable script of moves compiled to the game's demo buffer (docs/demo.md).
#pragma once
#include <string>
#include <vector>

#include "bytes.h"

namespace hlv {

// One 4-tic frame of recorded input: buttons 0..7 as bits, steering per tic.
struct DemoFrame {
    uint8_t buttons = 0;
    int8_t steerx = 0;
    int8_t steery = 0;
};

constexpr int kDemoHeaderBytes = 4;
constexpr int kDemoFrameBytes = 3;
// The most frames the game's own recording buffer can hold (8192 bytes, ended 8 before).
constexpr int kDemoMaxFrames = 2727;

struct CompiledRoute {
    int level = 0;
    std::vector<DemoFrame> frames;
};

// Compiles the text of a route; faults go to `errors` as "name:line: what" and the result is
// then incomplete.
CompiledRoute CompileRoute(const std::string& text, const std::string& name,
                           std::vector<std::string>& errors);

// The demo buffer: level byte, uint16 total length, 0, then three bytes per frame.
Bytes EncodeDemo(const CompiledRoute& route);

struct DataSet;
// What is wrong with the data set's demo chunk, one message each: its header must give its own
// length in whole frames, name a level the data set has, and fit a recording.
std::vector<std::string> CheckDemo(const DataSet& data);

}  // namespace hlv
