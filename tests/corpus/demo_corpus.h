// The demo-regression corpus: demos recorded from key scripts through the game's own recorder,
// each kept with the state the game ended in, and played back to check that the game still
// ends there. Shared by the playback tests and the recording tool (scripts/record-demos).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corpus {

// A key script (NAME.keys): the level, the difficulties to record it at, and the keys held in
// each frame. Lines: "level N" (1-based), "skills NAME...", and "FRAMES [KEY...]" for keys held
// over that many 4-tic frames (none: standing still); "repeat N" ... "end" plays the lines
// between N times. ';' starts a comment. Keys: up, down,
// left, right, fire, strafe, run, use, 1..4 (the default key map's keys for these).
struct KeyScript {
    std::string name;
    int level = 0;                        // level index
    std::vector<int> skills;              // 0 baby .. 3 hard
    std::vector<std::vector<int>> frames;  // key codes held in each frame
};
bool ParseKeyScript(const std::string& text, const std::string& name, KeyScript& out,
                    std::string& error);

const char* SkillName(int skill);  // "baby", "easy", "normal", "hard"
int SkillNumber(const std::string& name);  // -1 if unknown

// What a demo's run ended with, as named lines in a fixed order: the inputs (level, skill),
// the exit reason, frame count, level statistics, score, health, rounds, lives, keys, weapon,
// enemies left, position and facing; then a checkpoint line every CHECKPOINT frames.
struct Field {
    std::string name, value;
};
using EndState = std::vector<Field>;
constexpr int CHECKPOINT = 100;

std::string WriteEndState(const EndState& state, const std::string& header);
bool ReadEndState(const std::string& text, EndState& out, std::string& error);
// "name: recorded X, played Y" for each line that differs (or is missing on one side); for the
// checkpoints only the first that differs, which tells when the game went another way.
std::vector<std::string> Differences(const EndState& recorded, const EndState& played);

// Starts the game's layers as the program does, in the current folder (which must hold the
// data set and no configuration, so every run starts from the same settings): on the virtual
// clock unless `realClock`, in a 640 x 400 window.
void StartGame(bool realClock = false);

// Records the script's level at `skill` with its keys pushed as key events through the play
// loop's input poll and the game's recorder, saved through the demo-number prompt. Returns the
// demo file's bytes and fills the end state.
std::vector<uint8_t> Record(const KeyScript& script, int skill, EndState& end);

// Plays a demo buffer at `skill` through the play loop's demo playback and returns its end.
EndState Play(const std::vector<uint8_t>& demo, int skill);

std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace corpus
