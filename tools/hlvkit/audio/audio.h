// The FM sound of the Halvard data set: text scores compiled to register streams (songs) and
// a table of FM effects (instrument + step list), both described in docs/music.md.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dataset.h"

namespace hlv {

constexpr int kFmTicksPerSecond = 700;
constexpr int kSoundCount = 81;
constexpr int kSongCount = 24;
constexpr int kFirstSpeakerChunk = 0;
constexpr int kFirstFmChunk = 81;
constexpr int kFirstDigiSlot = 162;
constexpr int kFirstSongChunk = 243;

// A compiled song and what the compiler learned about it.
struct CompiledSong {
    std::vector<uint8_t> chunk;  // length word, then 4-byte commands
    std::string title;
    int loopTicks = 0;  // one pass, in 1/700 s; the song starts again after it
    int voices = 0;     // melodic voices used
    bool drums = false;
    int notes = 0;  // melodic notes and drum hits in one pass
};

// Compiles a score. `source` names it in error messages ("song14.score:12: ...").
bool CompileScore(const std::string& text, const std::string& source, CompiledSong* out,
                  std::vector<std::string>* errors);

// One FM effect, as compiled from the effect table.
struct CompiledEffect {
    std::string name;
    uint16_t priority = 0;
    std::vector<uint8_t> chunk;  // the 23-byte head and the steps
};

// Compiles the effect table; every sound number 0..80 must be defined exactly once.
bool CompileEffects(const std::string& text, const std::string& source,
                    std::array<CompiledEffect, kSoundCount>* out, std::vector<std::string>* errors);

// The F-number and block that sound `semitone` (MIDI numbering: 69 = A 440 Hz), with the
// F-number as large as fits in 10 bits for the best resolution.
struct FmPitch {
    int fnum = 0, block = 0;
};
FmPitch PitchOf(int semitone);
double FrequencyOf(int fnum, int block);

// Fills audio chunks 0..266 from ASSETS/halvard/music (effects.txt, song00.score ..
// song23.score); ends the build with the messages when a source is wrong.
void AddAudio(DataSet& data, const std::string& assetsDir);

}  // namespace hlv
