// The effect compiler: each FM effect is an instrument for channel 0, an octave, and a list of
// frequency steps played at 140 steps a second.
#include <algorithm>
#include <cmath>
#include <map>

#include "audio/audio.h"
#include "audio/common.h"
#include "bytes.h"

namespace hlv {
namespace {

using audio::Line;

// Counts the steps with repeats written out. The closing silent step that Run may add comes on
// top, so a chunk can carry 2001.
constexpr int kMaxSteps = 2000;

// An effect as read from the table, held until the whole text has passed its checks. The line is
// where the effect was opened, for messages about a second definition, an empty effect or a
// missing end.
struct Effect {
    bool defined = false;
    std::string name;
    int priority = 0, block = 0;
    int instrument[10] = {};
    std::vector<int> steps;
    int line = 0;
};

// Reads the table line by line. Outside an effect, Run accepts instrument and effect lines; inside
// one, it handles end, repeat and again itself and hands the rest to Step. A helper that returns
// false has already recorded its message, so callers only pass the failure up.
class EffectCompiler {
public:
    EffectCompiler(const std::string& source, std::vector<std::string>* errors)
        : source_(source), errors_(errors)
    {
    }
    bool Run(const std::string& text, std::array<CompiledEffect, kSoundCount>* out);

private:
    void Error(int line, const std::string& what)
    {
        errors_->push_back(source_ + ":" + std::to_string(line) + ": " + what);
    }
    // The lower bound of 1 matters beyond plain sense: Run takes a repeat count of 0 to mean that
    // no repeat is open.
    bool Count(const Line& line, const std::string& word, int* n)
    {
        if (!audio::ParseInt(word, n) || *n < 1 || *n > kMaxSteps) {
            Error(line.number, "'" + word + "' is not a step count");
            return false;
        }
        return true;
    }
    bool Value(const Line& line, const std::string& word, int* v)
    {
        // Zero is accepted here, and is the same byte that rest writes.
        if (!audio::ParseInt(word, v) || *v < 0 || *v > 255) {
            Error(line.number, "'" + word + "' is not a frequency byte 0..255");
            return false;
        }
        return true;
    }
    // The frequency byte of a note in the effect's octave.
    bool NoteValue(const Line& line, const std::string& word, int block, int* v)
    {
        int semitone = 0;
        if (!audio::ParseNoteName(word, &semitone)) {
            Error(line.number, "'" + word + "' is not a note");
            return false;
        }
        // The same formula as PitchOf, but with the block fixed by the effect and only one byte
        // for the result. For a4, block 6 gives 145, which fits; block 5 gives 290, which is
        // refused.
        const double f = 440.0 * std::pow(2.0, (semitone - 69) / 12.0);
        *v = int(std::lround(f * double(1 << (20 - block)) / (3579545.0 / 72.0)));
        // A note that rounds to 0 is refused too, as that byte would be a rest.
        if (*v < 1 || *v > 255) {
            Error(line.number, "note " + word + " does not fit block " + std::to_string(block) +
                                   " (frequency byte " + std::to_string(*v) + ")");
            return false;
        }
        return true;
    }
    bool Step(const Line& line, Effect* e, std::vector<int>* into);

    std::string source_;
    std::vector<std::string>* errors_;
    std::map<std::string, std::array<int, 10>> instruments_;
};

// Appends the steps of one line to the given list, which is either the effect's own or the body of
// an open repeat. The effect is needed only for its block, to turn note names into bytes. On
// failure the list may already hold part of the line; Run then gives up the whole table.
bool EffectCompiler::Step(const Line& line, Effect* e, std::vector<int>* into)
{
    const std::vector<std::string>& w = line.words;
    int a = 0, b = 0, n = 0;
    if (w[0] == "hold" && w.size() == 3) {
        if (!Value(line, w[1], &a) || !Count(line, w[2], &n))
            return false;
        into->insert(into->end(), size_t(n), a);
    } else if (w[0] == "rest" && w.size() == 2) {
        if (!Count(line, w[1], &n))
            return false;
        into->insert(into->end(), size_t(n), 0);
    } else if ((w[0] == "sweep" || w[0] == "glide") && w.size() == 4) {
        const bool notes = w[0] == "glide";
        // Both kinds share the code below; they differ only in whether the end points are notes or
        // plain bytes. The condition is true when either end point fails.
        if (notes ? !NoteValue(line, w[1], e->block, &a) || !NoteValue(line, w[2], e->block, &b)
                  : !Value(line, w[1], &a) || !Value(line, w[2], &b))
            return false;
        if (!Count(line, w[3], &n))
            return false;
        // Both ends are included, so the divisor is n - 1 and a single step must be handled apart.
        // Sweep 10 20 5 gives 10, 13, 15, 18, 20, with halves rounded away from zero.
        for (int i = 0; i < n; i++)
            into->push_back(n == 1 ? a : int(std::lround(a + double(b - a) * i / (n - 1))));
    } else if (w[0] == "trill" && w.size() == 4) {
        if (!Value(line, w[1], &a) || !Value(line, w[2], &b) || !Count(line, w[3], &n))
            return false;
        // The count is of steps, not of pairs: trill 40 60 3 gives 40, 60, 40.
        for (int i = 0; i < n; i++)
            into->push_back(i % 2 ? b : a);
    } else if (w[0] == "note" && w.size() == 3) {
        if (!NoteValue(line, w[1], e->block, &a) || !Count(line, w[2], &n))
            return false;
        into->insert(into->end(), size_t(n), a);
    } else if (w[0] == "steps" && w.size() >= 2) {
        for (size_t i = 1; i < w.size(); i++) {
            if (!Value(line, w[i], &a))
                return false;
            into->push_back(a);
        }
    } else {
        Error(line.number,
              "expected hold V N, rest N, sweep A B N, glide NOTE NOTE N, "
              "trill A B N, note NOTE N, steps V..., repeat K, again or end");
        return false;
    }
    return true;
}

// Checks the whole text before writing any result, so on failure the output array is unchanged.
bool EffectCompiler::Run(const std::string& text, std::array<CompiledEffect, kSoundCount>* out)
{
    std::array<Effect, kSoundCount> effects;
    // Points into the fixed-size array above, so it stays valid while an effect is open; null
    // means that the reader is between effects.
    Effect* open = nullptr;
    // A count other than 0 marks an open repeat, whose steps collect in repeatSteps until again.
    int repeatCount = 0, repeatLine = 0;
    std::vector<int> repeatSteps;

    for (const Line& line : audio::SplitLines(text)) {
        const std::vector<std::string>& w = line.words;
        if (!open) {
            if (w[0] == "instrument") {
                // The keyword, the name and ten bytes make twelve words; w[0] can be read without
                // a test because SplitLines keeps no empty lines.
                if (w.size() != 12) {
                    Error(line.number,
                          "instrument needs a name and 10 hex bytes (modChar carChar "
                          "modScale carScale modAttack carAttack modSustain "
                          "carSustain modWave carWave)");
                    return false;
                }
                std::array<int, 10> bytes{};
                for (int i = 0; i < 10; i++)
                    if (!audio::ParseHexByte(w[2 + size_t(i)], &bytes[size_t(i)])) {
                        Error(line.number, "'" + w[2 + size_t(i)] + "' is not a hex byte");
                        return false;
                    }
                if (bytes[6] == 0 && bytes[7] == 0) {
                    Error(line.number, "instrument " + w[1] + " has both sustain bytes 0");
                    return false;
                }
                // A second instrument of the same name replaces the first for the effects that
                // follow; earlier effects keep their own copy of the bytes.
                instruments_[w[1]] = bytes;
                continue;
            }
            // effect N NAME priority P block B instrument I
            int n = 0;
            if (w[0] != "effect" || w.size() != 9 || !audio::ParseInt(w[1], &n) || n < 0 ||
                n >= kSoundCount || w[3] != "priority" || w[5] != "block" || w[7] != "instrument") {
                Error(line.number, "expected: effect N NAME priority P block B instrument NAME");
                return false;
            }
            Effect& e = effects[size_t(n)];
            if (e.defined) {
                Error(line.number, "effect " + w[1] + " is defined twice (first at line " +
                                       std::to_string(e.line) + ")");
                return false;
            }
            e.defined = true;
            e.name = w[2];
            e.line = line.number;
            if (!audio::ParseInt(w[4], &e.priority) || e.priority < 0 || e.priority > 0xFFFF ||
                !audio::ParseInt(w[6], &e.block) || e.block < 0 || e.block > 7) {
                Error(line.number, "priority is 0..65535 and block 0..7");
                return false;
            }
            // Instruments are looked up at once, so each must stand above the first effect that
            // uses it.
            auto inst = instruments_.find(w[8]);
            if (inst == instruments_.end()) {
                Error(line.number, "no instrument named '" + w[8] + "'");
                return false;
            }
            std::copy(inst->second.begin(), inst->second.end(), e.instrument);
            open = &e;
            continue;
        }
        if (w[0] == "end" && w.size() == 1) {
            if (repeatCount) {
                Error(line.number,
                      "repeat from line " + std::to_string(repeatLine) + " has no again");
                return false;
            }
            if (open->steps.empty()) {
                Error(open->line, "effect has no steps");
                return false;
            }
            open = nullptr;
        } else if (w[0] == "repeat" && w.size() == 2) {
            if (repeatCount || !Count(line, w[1], &repeatCount)) {
                if (repeatCount)
                    Error(line.number, "repeats do not nest");
                return false;
            }
            repeatLine = line.number;
            repeatSteps.clear();
        } else if (w[0] == "again" && w.size() == 1) {
            if (!repeatCount) {
                Error(line.number, "again without repeat");
                return false;
            }
            // The body is added repeatCount times in all, not once plus that many repeats. A body
            // of two steps under repeat 3 adds six.
            for (int i = 0; i < repeatCount; i++)
                open->steps.insert(open->steps.end(), repeatSteps.begin(), repeatSteps.end());
            repeatCount = 0;
        } else if (!Step(line, open, repeatCount ? &repeatSteps : &open->steps)) {
            return false;
        }
        // Tested after each line on the effect's own list, so a repeat is measured once again has
        // written it out. After end there is no open effect to test.
        if (open && open->steps.size() > size_t(kMaxSteps)) {
            Error(line.number, "more than " + std::to_string(kMaxSteps) + " steps");
            return false;
        }
    }
    if (open) {
        Error(open->line, "effect " + open->name + " has no end");
        return false;
    }
    bool complete = true;
    for (int n = 0; n < kSoundCount; n++)
        if (!effects[size_t(n)].defined) {
            Error(0, "sound " + std::to_string(n) + " has no effect");
            complete = false;
        }
    if (!complete)
        return false;

    for (int n = 0; n < kSoundCount; n++) {
        const Effect& e = effects[size_t(n)];
        CompiledEffect& c = (*out)[size_t(n)];
        c.name = e.name;
        c.priority = uint16_t(e.priority);
        // The player keys off as it reaches the last step: a closing silent step lets every
        // written step be heard.
        std::vector<int> steps = e.steps;
        // An effect that already ends in silence gets no extra step. Hold 100 2 becomes 100, 100,
        // 0.
        if (steps.back() != 0)
            steps.push_back(0);
        c.chunk.clear();
        // The length counts steps only, with the closing silent one, and not the bytes of the
        // head.
        const uint32_t length = uint32_t(steps.size());
        Put32(c.chunk, length);
        Put16(c.chunk, uint32_t(e.priority));
        for (int b : e.instrument)
            c.chunk.push_back(uint8_t(b));
        // Six zero bytes fill the head between the instrument and the block: 4 + 2 + 10 + 6 + 1 =
        // 23 bytes before the first step.
        c.chunk.insert(c.chunk.end(), 6, 0);
        c.chunk.push_back(uint8_t(e.block));
        for (int s : steps)
            c.chunk.push_back(uint8_t(s));
    }
    return true;
}

}  // namespace

// Messages are appended to the caller's list, so those from other sources stay in it.
bool CompileEffects(const std::string& text, const std::string& source,
                    std::array<CompiledEffect, kSoundCount>* out, std::vector<std::string>* errors)
{
    EffectCompiler compiler(source, errors);
    return compiler.Run(text, out);
}

}  // namespace hlv
