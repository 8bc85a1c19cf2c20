// The FM synthesis chip: one emulated YM3812 (OPL2) that the sound layer feeds with register
// writes and asks for output. Without an emulator every call is a safe no-op and the output
// is silence, so the rest of the sound layer never has to ask.
#pragma once
#include <cstdint>

constexpr int PL_FM_CLOCK = 3579545;  // the chip's master clock in Hz

// Creates the chip. Only one chip is supported; returns 0 on success, nonzero otherwise
// (then the chip stays absent). A chip made earlier is replaced. The emulator core is the one
// the environment variable BRAKMOR_OPL names, else the default (see PL_FmCoreName).
int PL_FmInit(int chips, int clock, int rate);
void PL_FmShutdown();
bool PL_FmPresent();

// The emulator cores there are, by BRAKMOR_OPL's names, the default (the fastest) first:
// "fmopl" (the YM3812 core driven directly), "temu", "emu", "kemu", "wemu" and "nuked" (the
// most accurate and the slowest). nullptr outside 0..count-1.
int PL_FmCoreCount();
const char* PL_FmCoreName(int index);
// The core of the chip made last, nullptr without a chip.
const char* PL_FmCurrentCore();
// True when the current core's output depends on how it is cut into blocks; the sound layer
// then renders it a timer tick at a time. Every other core gives the same samples for one
// long block as for many short ones.
bool PL_FmNeedsTickBlocks();

// One register write on chip 0 (address port, then data port).
void PL_FmWrite(int chip, int reg, int value);

// Writes `frames` stereo frames of signed 16-bit samples (left equal to right) to `buffer`.
// Allocates nothing, so it may run on the audio thread.
void PL_FmUpdate(int chip, int16_t* buffer, int frames);

// Frames chip 0 has rendered since it was made: with the observer below, where in the output
// each write took effect.
uint64_t PL_FmFramesRendered();

// Test seam: called with every register write that reaches the chip (nullptr: none).
using PL_FmWriteObserver = void (*)(int reg, int value);
// Not a table of calls: it is an atomic, read on the audio thread at every register write.
void PL_FmSetWriteObserver(PL_FmWriteObserver observer);
