// The score compiler: patterns of notes and drum hits, laid out on a grid of sixteenth-note
// steps, turned into the register stream the game's music player runs at 700 ticks a second.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "audio/audio.h"
#include "audio/common.h"
#include "bytes.h"

namespace hlv {
namespace {

using audio::Line;

// Register offset of each channel's modulator; the carrier sits 3 higher, so channel 6 has 0x10
// and 0x13.
constexpr int kOperator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
constexpr int kDefaultStepLength = 4;
// Every voice is this much quieter than its instrument (0.75 dB a unit), so that five voices
// and the drums at once stay inside the chip's output range.
constexpr int kHeadroom = 6;
// And every voice and drum this much more, so that the music leaves room in the mixer for
// two digitized effects at once on top of its loudest chord.
constexpr int kMixerRoom = 14;
// The largest multiple of four that the 16-bit length in front of the stream can hold: 65532
// bytes, or 16383 commands of four bytes.
constexpr size_t kMaxStreamBytes = 0xFFFC;

// Rhythm-mode key bits in register 0xBD.
constexpr int kRhythmOn = 0x20;
constexpr int kBassBit = 0x10, kSnareBit = 0x08, kTomBit = 0x04, kCymbalBit = 0x02,
              kHihatBit = 0x01;

// Interleaved as in the effect record: char, scale, attack, sustain, wave (modulator, carrier).
struct Voice {
    int bytes[10] = {};
    int feedback = 0;
};

// One rhythm operator: char, scale, attack, sustain, wave.
struct DrumOp {
    int reg;  // operator offset
    int bytes[5];
};

// A note or drum hit, timed in grid steps: from the pattern's start while in a Pattern, from the
// song's start once copied to a Track. A drum hit's length matters for ties but does not reach the
// register stream.
struct Event {
    int step, length;
    int semitone;  // melodic; -1 for a drum hit
    int drums;     // drum bits
};

struct Pattern {
    bool drums = false;
    std::vector<Event> events;  // steps relative to the pattern start
    int length = 0;
    int line = 0;
};

// One voice or the drums line, with its patterns already unrolled. The length is also the step at
// which the next pattern is placed.
struct Track {
    int channel = 0;  // 1..8, 0 = drums
    std::string instrument;
    int volume = 0;
    std::vector<Event> events;
    int length = 0;
    int line = 0;
};

// A register write waiting to be sorted. The tick decides first, then the order within the tick,
// then seq, which keeps writes of the same rank as they were added.
struct Command {
    int tick, order, seq;
    int reg, value;
};

// Gathers the definitions of one score and then emits its stream. The members are not reset
// between runs, so an object serves for one Run. Parsing stops at the first error.
class Compiler {
public:
    Compiler(const std::string& source, std::vector<std::string>* errors)
        : source_(source), errors_(errors)
    {
    }

    bool Run(const std::string& text, CompiledSong* out);

private:
    void Error(int line, const std::string& what)
    {
        errors_->push_back(source_ + ":" + std::to_string(line) + ": " + what);
    }
    bool ParsePatternLine(const Line& line, Pattern* p, int* stepLength);
    bool ParseSequence(const Line& line, size_t from, Track* t, bool drums);
    bool ParseVoice(const Line& line, const std::vector<std::string>& w, Voice* v, size_t at);

    std::string source_;
    std::vector<std::string>* errors_;
    std::string title_;
    // 0 stands for no tempo line read yet; a valid tempo is at least 20.
    double tempo_ = 0;
    std::map<std::string, Voice> instruments_;
    std::map<std::string, Pattern> patterns_;
    std::vector<Track> tracks_;
    bool drums_ = false;
    // The default kit: bass drum on channel 6's two operators, the four others one each.
    Voice bass_{{0x01, 0x01, 0x10, 0x06, 0xF8, 0xF6, 0x87, 0x86, 0x00, 0x00}, 0x08};
    // In rhythm mode the snare and hi-hat are the two operators of channel 7 (0x14 and 0x11), the
    // tom and cymbal those of channel 8 (0x12 and 0x15).
    DrumOp snare_{0x14, {0x00, 0x14, 0xF8, 0x77, 0x00}};
    DrumOp hihat_{0x11, {0x01, 0x0A, 0xF9, 0xA9, 0x00}};
    DrumOp tom_{0x12, {0x02, 0x0C, 0xF6, 0x66, 0x00}};
    DrumOp cymbal_{0x15, {0x01, 0x10, 0xF4, 0x44, 0x00}};
};

// Reads the voice from the words starting at index at, which must be the last eleven of the line.
// Values go straight into v, so after a failure it may be half changed; Run gives up in that case.
bool Compiler::ParseVoice(const Line& line, const std::vector<std::string>& w, Voice* v, size_t at)
{
    if (w.size() != at + 11) {
        Error(line.number,
              "an instrument needs 11 hex bytes: char, scale, attack, sustain, wave "
              "(modulator then carrier each) and the feedback byte");
        return false;
    }
    for (int i = 0; i < 11; i++) {
        int b = 0;
        if (!audio::ParseHexByte(w[at + size_t(i)], &b)) {
            Error(line.number, "'" + w[at + size_t(i)] + "' is not a hex byte");
            return false;
        }
        if (i < 10)
            v->bytes[i] = b;
        else
            v->feedback = b;
    }
    // A sustain byte also holds the release rate in its low half. With 0 in both, neither operator
    // would fade after the key goes up.
    if (v->bytes[6] == 0 && v->bytes[7] == 0) {
        Error(line.number, "both sustain bytes are 0");
        return false;
    }
    return true;
}

// Appends one line to the pattern, with p->length as the write position: notes, hits, rests and
// ties all move it on. stepLength belongs to the caller, so a length given once holds for later
// words and lines of the same pattern: in "c4/2 d4" both notes last 2 steps.
bool Compiler::ParsePatternLine(const Line& line, Pattern* p, int* stepLength)
{
    for (const std::string& word : line.words) {
        if (word == "|")
            continue;
        std::string head = word;
        int length = *stepLength;
        const size_t slash = word.find('/');
        if (slash != std::string::npos) {
            head = word.substr(0, slash);
            if (!audio::ParseInt(word.substr(slash + 1), &length) || length < 1 || length > 256) {
                Error(line.number, "bad length in '" + word + "'");
                return false;
            }
            *stepLength = length;
        }
        // A rest leaves no event, just a gap between the events around it.
        if (head == "r" || head == ".") {
            p->length += length;
            continue;
        }
        if (head == "-") {
            // The last event must end exactly at the write position; after a rest it does not, and
            // there is nothing to prolong. "c4/4 -/2" gives one note of 6 steps.
            if (p->events.empty() || p->events.back().step + p->events.back().length != p->length) {
                Error(line.number, "a tie '-' must follow a note");
                return false;
            }
            p->events.back().length += length;
            p->length += length;
            continue;
        }
        Event e{p->length, length, -1, 0};
        if (p->drums) {
            // Letters add up to one event, so "kh" strikes bass drum and hi-hat together with bits
            // 0x11.
            for (char c : head) {
                switch (c) {
                case 'k': e.drums |= kBassBit; break;
                case 's': e.drums |= kSnareBit; break;
                case 'h': e.drums |= kHihatBit; break;
                case 't': e.drums |= kTomBit; break;
                case 'c': e.drums |= kCymbalBit; break;
                default:
                    Error(line.number, "'" + head + "' is not a drum hit (letters k s h t c)");
                    return false;
                }
            }
        } else if (!audio::ParseNoteName(head, &e.semitone)) {
            Error(line.number, "'" + head + "' is not a note (like c4, f#3, bb2), r, - or |");
            return false;
        }
        p->events.push_back(e);
        p->length += length;
    }
    return true;
}

// Unrolls the pattern names from word index from onwards into the track. An item is a name, then
// an optional transposition in semitones, then an optional repeat, as in "lead-12*2". Since the
// text is cut at these signs, a pattern name containing *, + or - cannot be used here.
bool Compiler::ParseSequence(const Line& line, size_t from, Track* t, bool drums)
{
    for (size_t i = from; i < line.words.size(); i++) {
        std::string item = line.words[i];
        int repeat = 1, transpose = 0;
        // The repeat is cut off first, so that what follows the sign below is a bare number.
        const size_t star = item.find('*');
        if (star != std::string::npos) {
            if (!audio::ParseInt(item.substr(star + 1), &repeat) || repeat < 1) {
                Error(line.number, "bad repeat in '" + line.words[i] + "'");
                return false;
            }
            item = item.substr(0, star);
        }
        const size_t sign = item.find_first_of("+-");
        if (sign != std::string::npos) {
            if (!audio::ParseInt(item.substr(sign + 1), &transpose)) {
                Error(line.number, "bad transposition in '" + line.words[i] + "'");
                return false;
            }
            if (item[sign] == '-')
                transpose = -transpose;
            item = item.substr(0, sign);
        }
        // Patterns are looked up while the text is still being read, so they have to be defined
        // above the line that plays them.
        auto found = patterns_.find(item);
        if (found == patterns_.end()) {
            Error(line.number, "no pattern named '" + item + "'");
            return false;
        }
        const Pattern& p = found->second;
        if (p.drums != drums) {
            Error(line.number,
                  "pattern '" + item + (drums ? "' is not a drum pattern" : "' is a drum pattern"));
            return false;
        }
        for (int r = 0; r < repeat; r++) {
            // The event is copied, because the pattern may be played again at another place or
            // pitch. With a 16-step pattern and "*2", a note at step 4 lands at steps 4 and 20.
            for (Event e : p.events) {
                e.step += t->length;
                // A transposition on a drum pattern is accepted but has no effect.
                if (!drums)
                    e.semitone += transpose;
                // Checked after transposing, and also for notes that were not transposed, so each
                // melodic event in a track lies within 12 to 119.
                if (!drums && (e.semitone < 12 || e.semitone > 119)) {
                    Error(line.number, "pattern '" + item + "' transposed leaves the chip's range");
                    return false;
                }
                t->events.push_back(e);
            }
            t->length += p.length;
        }
    }
    return true;
}

// Works in two halves: first the lines are parsed into instruments, patterns and tracks, then the
// tracks become timed commands, which are sorted and written as a stream. Checks that need the
// whole score wait until the last line is read. The result is filled in at the very end, so a
// failed run leaves out untouched.
bool Compiler::Run(const std::string& text, CompiledSong* out)
{
    const size_t errorsBefore = errors_->size();
    const std::vector<Line> lines = audio::SplitLines(text);
    Pattern* open = nullptr;
    int stepLength = kDefaultStepLength;
    std::string openName;

    for (const Line& line : lines) {
        // The first word is read without a test, so SplitLines must not hand over lines without
        // words.
        const std::vector<std::string>& w = line.words;
        if (open) {
            // While a pattern is open, keywords mean nothing and each line is taken as notes,
            // until "end" stands alone on a line.
            if (w[0] == "end" && w.size() == 1) {
                open = nullptr;
                continue;
            }
            if (!ParsePatternLine(line, open, &stepLength))
                return false;
            continue;
        }
        if (w[0] == "title") {
            title_.clear();
            for (size_t i = 1; i < w.size(); i++)
                title_ += (i > 1 ? " " : "") + w[i];
        } else if (w[0] == "tempo") {
            if (w.size() != 2 || !audio::ParseNumber(w[1], &tempo_) || tempo_ < 20 ||
                tempo_ > 400) {
                Error(line.number, "tempo needs beats per minute from 20 to 400");
                return false;
            }
        } else if (w[0] == "instrument") {
            if (w.size() < 2) {
                Error(line.number, "instrument needs a name");
                return false;
            }
            Voice v;
            if (!ParseVoice(line, w, &v, 2))
                return false;
            // A second definition of the same name replaces the first. Voices look up their
            // instrument after parsing, so the last definition also applies to voices written
            // above it.
            instruments_[w[1]] = v;
        } else if (w[0] == "drum") {
            if (w.size() >= 2 && w[1] == "bass") {
                if (!ParseVoice(line, w, &bass_, 2))
                    return false;
                continue;
            }
            // The word count is tested before w[1] is read; a missing or unknown name ends up as a
            // null pointer and is refused below.
            DrumOp* op = w.size() < 2       ? nullptr
                         : w[1] == "snare"  ? &snare_
                         : w[1] == "hihat"  ? &hihat_
                         : w[1] == "tom"    ? &tom_
                         : w[1] == "cymbal" ? &cymbal_
                                            : nullptr;
            if (!op || w.size() != 7) {
                Error(line.number,
                      "drum needs bass (11 bytes) or snare, hihat, tom, cymbal (5 bytes)");
                return false;
            }
            for (int i = 0; i < 5; i++)
                if (!audio::ParseHexByte(w[2 + size_t(i)], &op->bytes[i])) {
                    Error(line.number, "'" + w[2 + size_t(i)] + "' is not a hex byte");
                    return false;
                }
        } else if (w[0] == "pattern" || w[0] == "drumpattern") {
            if (w.size() != 2 || patterns_.count(w[1])) {
                Error(line.number, w.size() != 2 ? "pattern needs one name"
                                                 : "pattern '" + w[1] + "' defined twice");
                return false;
            }
            // Creates the entry. The pointer stays valid, as a std::map does not move its elements
            // when others are added.
            open = &patterns_[w[1]];
            open->drums = w[0] == "drumpattern";
            open->line = line.number;
            openName = w[1];
            stepLength = kDefaultStepLength;
        } else if (w[0] == "voice") {
            // voice CHANNEL INSTRUMENT [vol N] : PATTERN ...
            Track t;
            t.line = line.number;
            // The colon has to be a word of its own. It is expected at index 3, or at index 5 as
            // in "voice 2 lead vol 8 : a b*2".
            size_t colon = std::find(w.begin(), w.end(), ":") - w.begin();
            if (w.size() < 4 || colon >= w.size() || !audio::ParseInt(w[1], &t.channel) ||
                t.channel < 1 || t.channel > 8) {
                Error(line.number, "voice needs a channel 1..8, an instrument and ': patterns'");
                return false;
            }
            t.instrument = w[2];
            if (!instruments_.count(t.instrument)) {
                Error(line.number, "no instrument named '" + t.instrument + "'");
                return false;
            }
            if (colon == 5 && w[3] == "vol") {
                if (!audio::ParseInt(w[4], &t.volume) || t.volume < 0 || t.volume > 63) {
                    Error(line.number, "vol is an attenuation from 0 to 63");
                    return false;
                }
            } else if (colon != 3) {
                Error(line.number, "expected ':' after the instrument (or after vol N)");
                return false;
            }
            for (const Track& other : tracks_)
                if (other.channel == t.channel) {
                    Error(line.number, "channel " + w[1] + " has two voices");
                    return false;
                }
            if (!ParseSequence(line, colon + 1, &t, false))
                return false;
            tracks_.push_back(t);
        } else if (w[0] == "drums") {
            if (w.size() < 3 || w[1] != ":" || drums_) {
                Error(line.number, drums_ ? "only one drums line" : "drums needs ': patterns'");
                return false;
            }
            // The channel stays 0, and that is how the later steps tell the drums track from a
            // voice.
            Track t;
            t.line = line.number;
            if (!ParseSequence(line, 2, &t, true))
                return false;
            tracks_.push_back(t);
            drums_ = true;
        } else {
            Error(line.number, "unknown line '" + w[0] + "'");
            return false;
        }
    }
    if (open) {
        Error(lines.empty() ? 0 : lines.back().number, "pattern '" + openName + "' has no end");
        return false;
    }
    if (tempo_ == 0) {
        Error(1, "no tempo line");
        return false;
    }
    if (tracks_.empty()) {
        Error(1, "no voices");
        return false;
    }
    int totalSteps = 0;
    for (const Track& t : tracks_) {
        totalSteps = std::max(totalSteps, t.length);
        // This has to wait until here because the drums line may come after the voices. Rhythm
        // mode takes over channels 6 to 8.
        if (drums_ && t.channel >= 6) {
            Error(t.line, "channels 6..8 play the drums in a song with a drums line");
            return false;
        }
    }
    // A second pass, as the longest length is not known before the first one ends.
    for (const Track& t : tracks_)
        if (t.length != totalSteps) {
            Error(t.line, "this voice is " + std::to_string(t.length) + " steps long, the song " +
                              std::to_string(totalSteps) + "; a looping song needs them equal");
            return false;
        }

    // Steps to ticks from absolute positions, so rounding never drifts.
    const double ticksPerStep = kFmTicksPerSecond * 60.0 / (tempo_ * 4.0);
    // At 120 beats a minute and 700 ticks a second a step is 87.5 ticks, so steps 1, 2 and 3 start
    // at ticks 88, 175 and 263.
    auto tickOf = [&](int step) { return int(std::lround(step * ticksPerStep)); };
    const int loopTicks = tickOf(totalSteps);

    std::vector<Command> cmds;
    int seq = 0;
    auto add = [&](int tick, int order, int reg, int value) {
        cmds.push_back({tick, order, seq++, reg, value});
    };
    // Order within a tick: keys off, set-up, drum keys cleared, notes on.
    enum { kOff = 0, kSetup = 1, kDrumClear = 2, kOn = 3 };

    // Comes first in the stream. On each new pass it also clears the drum bits left set by the
    // last hit.
    add(0, kSetup, 0xBD, drums_ ? kRhythmOn : 0);
    int notes = 0;
    for (const Track& t : tracks_) {
        if (t.channel == 0) {
            const int m = kOperator[6], c = kOperator[6] + 3;
            const int regs[5] = {0x20, 0x40, 0x60, 0x80, 0xE0};
            // The top two bits are the key scaling and stay as they are; the low six are the
            // attenuation, capped at 63 so that it cannot spill into them. A scale of 0x14 becomes
            // 0x22.
            auto quieter = [](int scale) {
                return (scale & 0xC0) | std::min(63, (scale & 0x3F) + kMixerRoom);
            };
            for (int i = 0; i < 5; i++) {
                add(0, kSetup, regs[i] + m, bass_.bytes[2 * i]);
                // The bass drum's modulator keeps its level, since that shapes the tone; the
                // carrier is the one made quieter.
                add(0, kSetup, regs[i] + c,
                    i == 1 ? quieter(bass_.bytes[2 * i + 1]) : bass_.bytes[2 * i + 1]);
            }
            add(0, kSetup, 0xC6, bass_.feedback);
            for (const DrumOp* op : {&snare_, &hihat_, &tom_, &cymbal_})
                for (int i = 0; i < 5; i++)
                    add(0, kSetup, regs[i] + op->reg,
                        i == 1 ? quieter(op->bytes[i]) : op->bytes[i]);
            // Drum pitches: bass drum, snare and hi-hat, tom and cymbal.
            const int pitch[3][2] = {{0x150, 2}, {0x200, 3}, {0x140, 3}};
            for (int ch = 6; ch <= 8; ch++) {
                add(0, kSetup, 0xA0 + ch, pitch[ch - 6][0] & 0xFF);
                // The block goes in bits 2 to 4 and the top F-number bits below it: 0x150 in block
                // 2 gives 0x50 and 0x09. Key-on bit 0x20 is left out because the bits in 0xBD
                // strike the drums.
                add(0, kSetup, 0xB0 + ch, pitch[ch - 6][1] << 2 | pitch[ch - 6][0] >> 8);
            }
            for (const Event& e : t.events) {
                const int tick = tickOf(e.step);
                // Clears all five drum bits, so a hit also ends the key of whatever drum was
                // struck before it.
                add(tick, kDrumClear, 0xBD, kRhythmOn);
                add(tick, kOn, 0xBD, kRhythmOn | e.drums);
                notes++;
            }
            continue;
        }
        const Voice& v = instruments_[t.instrument];
        const int m = kOperator[t.channel], c = kOperator[t.channel] + 3;
        // Bit 0 of the feedback byte connects both operators to the output. The modulator is then
        // heard directly and must be attenuated too; otherwise its level sets the timbre and is
        // left alone.
        const bool additive = v.feedback & 1;
        auto level = [&](int scale, bool apply) {
            // With scale 0x4A and vol 5 the low bits become 10 + 5 + 6 + 14 = 35, which gives 0x63
            // with the key scaling kept.
            return apply ? (scale & 0xC0) |
                               std::min(63, (scale & 0x3F) + t.volume + kHeadroom + kMixerRoom)
                         : scale;
        };
        add(0, kSetup, 0x20 + m, v.bytes[0]);
        add(0, kSetup, 0x20 + c, v.bytes[1]);
        add(0, kSetup, 0x40 + m, level(v.bytes[2], additive));
        add(0, kSetup, 0x40 + c, level(v.bytes[3], true));
        add(0, kSetup, 0x60 + m, v.bytes[4]);
        add(0, kSetup, 0x60 + c, v.bytes[5]);
        add(0, kSetup, 0x80 + m, v.bytes[6]);
        add(0, kSetup, 0x80 + c, v.bytes[7]);
        add(0, kSetup, 0xE0 + m, v.bytes[8]);
        add(0, kSetup, 0xE0 + c, v.bytes[9]);
        add(0, kSetup, 0xC0 + t.channel, v.feedback);
        for (const Event& e : t.events) {
            const FmPitch p = PitchOf(e.semitone);
            const int start = tickOf(e.step), end = tickOf(e.step + e.length);
            // The key goes up a tick early so repeated notes are heard as two.
            int off = end - start >= 3 ? end - 1 : end;
            off = std::min(off, loopTicks - 1);
            // Block and top F-number bits share the register with the key bit. The key-off write
            // repeats them, so the note keeps its pitch while it fades.
            const int b = p.block << 2 | p.fnum >> 8;
            // The low pitch byte goes first, so the pitch is complete when the next write presses
            // the key. Both have the same tick and order, and seq keeps them in this sequence.
            add(start, kOn, 0xA0 + t.channel, p.fnum & 0xFF);
            add(start, kOn, 0xB0 + t.channel, 0x20 | b);
            add(off, kOff, 0xB0 + t.channel, b);
            notes++;
        }
    }
    std::stable_sort(cmds.begin(), cmds.end(), [](const Command& a, const Command& b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        if (a.order != b.order)
            return a.order < b.order;
        return a.seq < b.seq;
    });
    // The player starts over in the tick after the last command: end the pass at loopTicks - 1.
    if (cmds.back().tick < loopTicks - 1)
        add(loopTicks - 1, kSetup, 0x00, 0x00);

    std::vector<uint8_t> stream;
    auto put = [&](int reg, int value, int delay) {
        stream.push_back(uint8_t(reg));
        stream.push_back(uint8_t(value));
        Put16(stream, uint32_t(delay));
    };
    for (size_t i = 0; i < cmds.size(); i++) {
        // The delay is the wait after a command. The first command is at tick 0 and the last one
        // waits 1 tick, so the delays add up to loopTicks.
        int delay = i + 1 < cmds.size() ? cmds[i + 1].tick - cmds[i].tick : 1;
        // A wait longer than one command holds goes on in writes of nothing.
        put(cmds[i].reg, cmds[i].value, std::min(delay, 0xFFFF));
        // A wait of 70000 ticks becomes 65535 on the command itself and 4465 on one filler;
        // exactly 65535 needs no filler.
        for (delay -= 0xFFFF; delay > 0; delay -= 0xFFFF)
            put(0x00, 0x00, std::min(delay, 0xFFFF));
    }
    // Fillers count towards the limit, so the test has to follow the splitting of long waits.
    if (stream.size() > kMaxStreamBytes) {
        Error(1, "the song needs " + std::to_string(stream.size() / 4) + " commands, more than " +
                     std::to_string(kMaxStreamBytes / 4) + " fit");
        return false;
    }

    out->chunk.clear();
    // The chunk starts with the stream's length in bytes, which does not include these two bytes.
    Put16(out->chunk, uint32_t(stream.size()));
    out->chunk.insert(out->chunk.end(), stream.begin(), stream.end());
    out->title = title_;
    out->loopTicks = loopTicks;
    // The drums line is a track as well, but is not counted as a voice.
    out->voices = int(tracks_.size()) - (drums_ ? 1 : 0);
    out->drums = drums_;
    out->notes = notes;
    // Compared with the count at the start, since the caller's list may already hold messages from
    // elsewhere.
    return errors_->size() == errorsBefore;
}

}  // namespace

// Uses a new Compiler for each score, so no names or tempo carry over. The source text serves as
// the prefix of messages; errors must not be null, as Run reads its size at once.
bool CompileScore(const std::string& text, const std::string& source, CompiledSong* out,
                  std::vector<std::string>* errors)
{
    Compiler compiler(source, errors);
    return compiler.Run(text, out);
}

}  // namespace hlv
