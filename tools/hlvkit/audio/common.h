// Shared by the score and effect compilers: line splitting, numbers, note names.
#pragma once
#include <string>
#include <vector>

namespace hlv::audio {

// One source line split into words, comments (a word starting with '#' and the rest of the
// line) removed; quoted text stays one word without its quotes.
struct Line {
    int number = 0;
    std::vector<std::string> words;
};
std::vector<Line> SplitLines(const std::string& text);

bool ParseInt(const std::string& s, int* out);      // decimal
bool ParseHexByte(const std::string& s, int* out);  // two hex digits, optional 0x
bool ParseNumber(const std::string& s, double* out);
// "c4" (middle C, 60), "a4" (69), "f#3", "bb2": the semitone number.
bool ParseNoteName(const std::string& s, int* semitone);

}  // namespace hlv::audio
