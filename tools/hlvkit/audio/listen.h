// Listening to the FM effects: each is played through the emulated FM chip with the register
// writes the game makes, and measured (audio module internal, used by the checker and tests).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hlv {

constexpr double kEffectMinimumMs = 50;    // an effect shorter than this is a click at best
constexpr double kEffectLowCutHz = 150;    // small speakers give next to nothing below this
constexpr double kEffectHighShare = 0.25;  // the part of an effect's energy that must lie above it

struct EffectLoudness {
    double soundingMs = 0;  // time the output is audible, the release after the last step included
    double highMs = 0;      // the same for what lies above kEffectLowCutHz
    double highShare = 0;   // the part of the energy that lies above kEffectLowCutHz
    double peak = 0;        // largest sample, full scale 32767
};

// Renders the effect chunk (head, instrument, block, steps) at 44100 Hz and measures it.
// A malformed chunk gives all zeros.
EffectLoudness ListenToEffect(const std::vector<uint8_t>& chunk);

// The effect problems the checker reports, one line each ("FM effect 46 (sound 46) ...").
std::vector<std::string> CheckEffectLoudness(const std::vector<std::vector<uint8_t>>& audioChunks);

}  // namespace hlv
