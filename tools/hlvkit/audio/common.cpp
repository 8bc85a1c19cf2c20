/*
 * Turns source text into numbered lines of words, and words into integers, hex bytes, real numbers
 * and semitones, and converts between semitones and the FM chip's frequency settings. The parsers
 * share one contract: the whole word must be used up, and on failure they return false without
 * writing the output. PitchOf inverts the formula in FrequencyOf, frequency = fnum * 49715.9 /
 * 2^(20 - block), so the two must change together.
 */
#include "audio/common.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "audio/audio.h"

namespace hlv::audio {

std::vector<Line> SplitLines(const std::string& text)
{
    std::vector<Line> lines;
    int number = 0;
    size_t at = 0;
    // When the text ends in a newline this runs once more on an empty line; lines without words
    // are counted but not kept, so it adds nothing.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        number++;
        Line line;
        line.number = number;
        std::string word;
        bool quoted = false, hadQuote = false;
        for (size_t i = at; i < end; i++) {
            const char c = text[i];
            if (quoted) {
                if (c == '"')
                    quoted = false;
                else
                    word += c;
                continue;
            }
            if (c == '#' && word.empty())  // a comment starts a word; f#4 is a note
                break;
            if (c == '"') {
                // hadQuote remembers the quotes, so that "" still gives an empty word.
                quoted = hadQuote = true;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (!word.empty() || hadQuote)
                    line.words.push_back(word);
                word.clear();
                hadQuote = false;
                continue;
            }
            word += c;
        }
        if (!word.empty() || hadQuote)
            line.words.push_back(word);
        if (!line.words.empty())
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

bool ParseInt(const std::string& s, int* out)
{
    // At most nine characters keep the value below a billion, so the cast to int cannot overflow.
    if (s.empty() || s.size() > 9)
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0')
        return false;
    *out = int(v);
    return true;
}

bool ParseHexByte(const std::string& s, int* out)
{
    std::string digits = s;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 2)
        return false;
    char* end = nullptr;
    const long v = std::strtol(digits.c_str(), &end, 16);
    if (*end != '\0')
        return false;
    *out = int(v);
    return true;
}

bool ParseNumber(const std::string& s, double* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != '\0')
        return false;
    *out = v;
    return true;
}

bool ParseNoteName(const std::string& s, int* semitone)
{
    static const int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (s.size() < 2)
        return false;
    const char letter = char(std::tolower(static_cast<unsigned char>(s[0])));
    if (letter < 'a' || letter > 'g')
        return false;
    int pc = kPitchClass[letter - 'a'];
    size_t at = 1;
    if (s[at] == '#') {
        pc++;
        at++;
    } else if (s[at] == 'b' && at + 1 < s.size()) {
        // A b is a flat only if more text follows: bb2 takes pitch class 11 down to 10 and gives
        // 12 * 3 + 10 = 46.
        pc--;
        at++;
    }
    int octave = 0;
    if (!ParseInt(s.substr(at), &octave) || octave < -1 || octave > 8)
        return false;
    *semitone = 12 * (octave + 1) + pc;
    return true;
}

}  // namespace hlv::audio

namespace hlv {

double FrequencyOf(int fnum, int block)
{
    return fnum * (3579545.0 / 72.0) / double(1 << (20 - block));
}

FmPitch PitchOf(int semitone)
{
    const double f = 440.0 * std::pow(2.0, (semitone - 69) / 12.0);
    // Each block halves the F-number, so the first fit is the largest. For a4 the values run 9280,
    // 4640, 2320, 1160, 580: the result is 580 in block 4.
    for (int block = 0; block < 8; block++) {
        const int fnum = int(std::lround(f * double(1 << (20 - block)) / (3579545.0 / 72.0)));
        if (fnum <= 1023)
            return {fnum, block};
    }
    // Too high even for block 7: the highest setting stands in.
    return {1023, 7};
}

}  // namespace hlv
