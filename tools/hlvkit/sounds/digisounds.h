// The digitized sound effects of the Halvard data set, synthesized in code: gunshots, doors,
// the push-wall grind, the lift, voice-like alerts and death cries (formant synthesis), the
// dog, and item sounds. Samples are 8-bit unsigned (128 = silence) at 7042 Hz. The test suite
// writes every effect as build/test-output/digisounds/NN.wav for listening (`play`, `sox --i`).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dataset.h"

namespace hlv {

constexpr int kDigiRate = 7042;
// Directory entries made; the game's digitized map uses entries 0..28 and 38.
constexpr int kDigiSoundCount = 39;

// What directory entry `index` sounds like ("pistol shot", ...); empty past the table.
std::string DigiSoundName(int index);

// The samples of directory entry `index` (0 .. kDigiSoundCount - 1); empty past the table.
// The same index always gives the same bytes.
std::vector<uint8_t> SynthesizeDigiSound(int index);

// The sound step of the data-set build: fills `digiSounds` with every entry.
void AddDigiSounds(DataSet& data, const std::string& assetsDir);

}  // namespace hlv
