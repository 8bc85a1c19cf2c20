// Synthesis of the digitized effects. Everything is built from a few parts: seeded noise,
// one-pole and resonant filters, envelopes, and a formant voice whose harmonics are weighted
// by the vocal-tract resonances (so it stays free of aliasing at this low sample rate).
// Each effect ends by removing DC, normalizing and fading both ends, so none clicks.
#include "digisounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "halvard.h"

namespace hlv {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kDigiRate;
constexpr double kNyquist = kRate / 2;

using Buf = std::vector<double>;

// The part of full scale the loudest effect may take: the mixer adds two effects at once to
// the music, and together they must stay below full scale.
constexpr double kMixerShare = 0.33;

int Samples(double seconds)
{
    return std::max(1, int(seconds * kRate + 0.5));
}
double TimeOf(int i)
{
    return i / kRate;
}

// Deterministic noise: xorshift32, uniform in [-1, 1).
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    double next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return (s_ >> 8) * (2.0 / 16777216.0) - 1.0;
    }

private:
    uint32_t s_;
};

// Slowly wandering value in about [-1, 1], for jitter and grain.
class Drift {
public:
    Drift(uint32_t seed, double hz) : noise_(seed), a_(std::exp(-2 * kPi * hz / kRate)) {}
    double next()
    {
        y_ = a_ * y_ + (1 - a_) * noise_.next() * 6.0;
        return std::clamp(y_, -1.0, 1.0);
    }

private:
    Noise noise_;
    double a_;
    double y_ = 0;
};

void LowPass(Buf& b, double hz)
{
    double a = std::exp(-2 * kPi * hz / kRate), y = 0;
    for (double& x : b)
        x = y = (1 - a) * x + a * y;
}

void HighPass(Buf& b, double hz)
{
    double a = std::exp(-2 * kPi * hz / kRate), y = 0;
    for (double& x : b) {
        y = (1 - a) * x + a * y;
        x -= y;
    }
}

// Resonant band-pass (constant peak gain), retuned per sample so formants can glide.
class BandPass {
public:
    double run(double x, double hz, double q)
    {
        hz = std::clamp(hz, 20.0, kNyquist * 0.95);
        double w = 2 * kPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
        double y = b0 * x + b2 * x2_ - a1 * y1_ - a2 * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

void Mix(Buf& into, const Buf& from, double gain = 1.0, int at = 0)
{
    if (into.size() < from.size() + at)
        into.resize(from.size() + at, 0.0);
    for (size_t i = 0; i < from.size(); ++i)
        into[i + at] += gain * from[i];
}

// Attack, then exponential decay with time constant `tau`.
double Strike(double t, double attack, double tau)
{
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / tau);
}

// Rise, hold, fall with raised-cosine edges (0..1 over `length` seconds).
double Swell(double t, double length, double rise, double fall)
{
    if (t < 0 || t > length)
        return 0;
    if (t < rise)
        return 0.5 - 0.5 * std::cos(kPi * t / rise);
    if (t > length - fall)
        return 0.5 - 0.5 * std::cos(kPi * (length - t) / fall);
    return 1;
}

// ---- Parts -----------------------------------------------------------------------------

// A gunshot: a crack of bright noise whose colour darkens as it decays, a low thump that
// drops in pitch, and a dull room tail.
struct Shot {
    double length, crackTau, thumpHz, thump, tailTau, tail, bright;
    uint32_t seed;
};

Buf MakeShot(const Shot& s)
{
    int n = Samples(s.length);
    Buf out(n, 0.0);
    Noise noise(s.seed);
    double lp = 0, lpTail = 0, phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = TimeOf(i);
        double cutoff = 300 + s.bright * std::exp(-t / (s.crackTau * 1.5));
        double a = std::exp(-2 * kPi * cutoff / kRate);
        double w = noise.next();
        lp = (1 - a) * w + a * lp;
        double crack = lp * Strike(t, 0.0007, s.crackTau) * 1.6;
        double hz = s.thumpHz * (1 + 1.5 * std::exp(-t / 0.012));
        phase += 2 * kPi * hz / kRate;
        double thump = std::sin(phase) * Strike(t, 0.001, s.crackTau * 1.2) * s.thump;
        lpTail = 0.08 * w + 0.92 * lpTail;
        double tail = lpTail * Strike(t, 0.01, s.tailTau) * s.tail;
        out[i] = std::tanh(1.8 * (crack + thump + tail));
    }
    return out;
}

// A voice: harmonics of a wandering pitch weighted by three resonances that glide between
// vowel targets, plus breath noise through the same resonances.
struct Vowel {
    double at;  // seconds
    double f1, f2, f3;
};
struct Voice {
    double length;
    double pitchStart, pitchPeak, pitchEnd, peakAt;  // Hz, Hz, Hz, fraction of length
    std::array<Vowel, 4> vowels;
    int vowelCount;
    double breath;  // 0 voiced only .. 1 whisper
    double jitter;  // pitch wander, fraction
    double vibratoHz, vibrato;
    double gurgle;      // amplitude flutter depth (at ~22 Hz)
    double tilt;        // harmonic fall-off exponent: 1 relaxed, lower is a strained shout
    double rise, fall;  // seconds
    uint32_t seed;
};

Vowel VowelAt(const Voice& v, double t)
{
    if (t <= v.vowels[0].at || v.vowelCount == 1)
        return v.vowels[0];
    for (int k = 1; k < v.vowelCount; ++k) {
        const Vowel &a = v.vowels[k - 1], &b = v.vowels[k];
        if (t <= b.at) {
            double u = (t - a.at) / std::max(1e-6, b.at - a.at);
            u = u * u * (3 - 2 * u);
            return {t, a.f1 + (b.f1 - a.f1) * u, a.f2 + (b.f2 - a.f2) * u,
                    a.f3 + (b.f3 - a.f3) * u};
        }
    }
    return v.vowels[v.vowelCount - 1];
}

double Resonance(double f, double centre, double bandwidth)
{
    double r = f / centre;
    return 1.0 / std::sqrt((1 - r * r) * (1 - r * r) + (f * bandwidth / (centre * centre)) *
                                                           (f * bandwidth / (centre * centre)));
}

Buf MakeVoice(const Voice& v)
{
    int n = Samples(v.length);
    Buf out(n, 0.0);
    Drift jitter(v.seed, 6), shimmer(v.seed * 7 + 1, 30);
    Noise breath(v.seed * 13 + 5);
    BandPass b1, b2, b3;
    constexpr int kMaxHarmonics = 40;
    std::array<double, kMaxHarmonics> phase{};
    double f0phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = TimeOf(i), u = t / v.length;
        double pitch = u < v.peakAt ? v.pitchStart + (v.pitchPeak - v.pitchStart) *
                                                         std::sin(0.5 * kPi * u / v.peakAt)
                                    : v.pitchPeak + (v.pitchEnd - v.pitchPeak) * (u - v.peakAt) /
                                                        (1 - v.peakAt);
        pitch *= 1 + v.jitter * jitter.next() + v.vibrato * std::sin(2 * kPi * v.vibratoHz * t);
        f0phase += pitch / kRate;
        Vowel f = VowelAt(v, t);
        double voiced = 0;
        for (int k = 1; k <= kMaxHarmonics; ++k) {
            double hz = k * pitch;
            if (hz > kNyquist * 0.92)
                break;
            phase[k - 1] += 2 * kPi * hz / kRate;
            // Glottal tilt and lip radiation together fall off as about 1/k.
            double gain = Resonance(hz, f.f1, 90) * Resonance(hz, f.f2, 120) *
                          Resonance(hz, f.f3, 180) / std::pow(double(k), v.tilt);
            voiced += gain * std::sin(phase[k - 1]);
        }
        double air = breath.next();
        double noisy = b1.run(air, f.f1, 4) + 0.7 * b2.run(air, f.f2, 6) +
                       0.4 * b3.run(air, f.f3, 8);
        double flutter = 1 -
                         v.gurgle * (0.5 + 0.5 * std::sin(2 * kPi * 22 * t + 3 * shimmer.next()));
        double env = Swell(t, v.length, v.rise, v.fall);
        out[i] = env * flutter * ((1 - v.breath) * voiced * 0.08 + v.breath * noisy * 1.5);
    }
    return out;
}

// Struck metal or glass: inharmonic partials, each with its own decay.
struct Bell {
    double length, hz;
    std::array<double, 5> ratios;
    double tau;
    double at;  // seconds of silence before the strike
};

Buf MakeBell(const Bell& b)
{
    Buf out(Samples(b.length), 0.0);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = TimeOf(int(i)) - b.at;
        if (t < 0)
            continue;
        double s = 0;
        for (size_t k = 0; k < b.ratios.size(); ++k) {
            double hz = b.hz * b.ratios[k];
            if (hz >= kNyquist * 0.9)
                continue;
            s += std::sin(2 * kPi * hz * t) * Strike(t, 0.002, b.tau / (1 + 0.6 * k)) / (1 + k);
        }
        out[i] = s;
    }
    return out;
}

// A short mechanical click or clack: a band of noise ringing for a few milliseconds.
Buf MakeClick(double hz, double tau, double length, uint32_t seed)
{
    Buf out(Samples(length), 0.0);
    Noise noise(seed);
    BandPass ring;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = ring.run(noise.next(), hz, 3) * Strike(TimeOf(int(i)), 0.0005, tau) * 3;
    return out;
}

// Stone on stone: brown noise in grains, a low rumble, under a slow swell.
Buf MakeGrind(double length, double grainHz, double rumbleHz, uint32_t seed)
{
    int n = Samples(length);
    Buf out(n, 0.0);
    Noise noise(seed);
    Drift grain(seed + 3, grainHz), wobble(seed + 9, 2);
    double brown = 0, phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = TimeOf(i);
        brown = 0.97 * brown + 0.25 * noise.next();
        double g = 0.55 + 0.45 * grain.next();
        phase += 2 * kPi * rumbleHz * (1 + 0.05 * wobble.next()) / kRate;
        double rumble = 0.5 * std::sin(phase) + 0.2 * std::sin(2 * phase + 0.4);
        out[i] = Swell(t, length, 0.12, 0.35) * (brown * g * 1.2 + rumble * 0.6);
    }
    LowPass(out, 900);
    return out;
}

// A motor: a hum with a few harmonics whose pitch follows `from` -> `to`.
Buf MakeHum(double length, double from, double to, double rise, double fall, uint32_t seed)
{
    int n = Samples(length);
    Buf out(n, 0.0);
    Drift wow(seed, 3);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = TimeOf(i), u = t / length;
        phase += 2 * kPi * (from + (to - from) * u) * (1 + 0.01 * wow.next()) / kRate;
        double s = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase + 1) +
                   0.15 * std::sin(5 * phase);
        out[i] = s * Swell(t, length, rise, fall);
    }
    return out;
}

// A door panel sliding in its track: rumble in a band that rises with the panel's speed.
Buf MakeSlide(double length, double centre, uint32_t seed)
{
    int n = Samples(length);
    Buf out(n, 0.0);
    Noise noise(seed);
    BandPass band;
    Drift grit(seed + 1, 40);
    for (int i = 0; i < n; ++i) {
        double t = TimeOf(i), u = t / length;
        double speed = std::sin(kPi * std::min(1.0, u * 1.1));
        double x = band.run(noise.next(), centre * (0.8 + 0.4 * speed), 2.5);
        out[i] = x * (0.6 + 0.4 * grit.next()) * speed * Swell(t, length, 0.04, 0.08) * 2;
    }
    return out;
}

// A heavy knock: a low decaying tone with a burst of dull noise.
Buf MakeThud(double hz, double tau, double length, uint32_t seed)
{
    int n = Samples(length);
    Buf out(n, 0.0);
    Noise noise(seed);
    double lp = 0, phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = TimeOf(i);
        phase += 2 * kPi * hz * (1 + 0.6 * std::exp(-t / 0.02)) / kRate;
        lp = 0.15 * noise.next() + 0.85 * lp;
        out[i] = (std::sin(phase) + lp * 2.5 * std::exp(-t / (tau * 0.4))) * Strike(t, 0.001, tau);
    }
    return out;
}

// Stone rooms: a little reverberation (three feedback combs and an all-pass) mixed under the
// dry sound, over `tail` extra seconds.
Buf Room(Buf dry, double mix, double tail)
{
    dry.resize(dry.size() + Samples(tail), 0.0);
    Buf wet(dry.size(), 0.0);
    const double delays[3] = {0.0297, 0.0371, 0.0411};
    for (double d : delays) {
        int n = Samples(d);
        double feedback = std::pow(0.001, d / std::max(0.05, tail));  // -60 dB over the tail
        Buf line(dry.size(), 0.0);
        for (size_t i = 0; i < dry.size(); ++i) {
            double back = i >= size_t(n) ? line[i - n] : 0.0;
            line[i] = dry[i] + feedback * back;
            wet[i] += back / 3;
        }
    }
    int n = Samples(0.005);
    Buf out(dry.size(), 0.0);
    for (size_t i = 0; i < dry.size(); ++i) {
        double delayed = i >= size_t(n) ? wet[i - n] : 0.0,
               prior = i >= size_t(n) ? out[i - n] : 0.0;
        double diffused = -0.5 * wet[i] + delayed + 0.5 * prior;
        out[i] = diffused;
    }
    for (size_t i = 0; i < dry.size(); ++i)
        out[i] = dry[i] + mix * out[i];
    return out;
}

// ---- Finishing ---------------------------------------------------------------------------

std::vector<uint8_t> Finish(Buf b, double peak)
{
    HighPass(b, 25);  // no DC: silence sits at 128
    double top = 0;
    for (double x : b)
        top = std::max(top, std::abs(x));
    double gain = top > 0 ? peak / top : 0;
    // A tail below half a step would only be stored as silence.
    size_t end = b.size();
    while (end > 1 && std::abs(b[end - 1] * gain) * 127 < 0.5)
        --end;
    b.resize(end);
    int n = int(b.size());
    int fadeIn = std::min(n / 2, 4), fadeOut = std::min(n / 2, Samples(0.012));
    std::vector<uint8_t> out(n);
    for (int i = 0; i < n; ++i) {
        double edge = 1;
        if (i < fadeIn)
            edge = 0.5 - 0.5 * std::cos(kPi * i / fadeIn);
        if (i >= n - fadeOut)
            edge = std::min(edge, 0.5 - 0.5 * std::cos(kPi * (n - 1 - i) / fadeOut));
        out[i] = uint8_t(std::clamp(std::lround(128 + 127 * b[i] * gain * edge), 1L, 255L));
    }
    return out;
}

// ---- The effects --------------------------------------------------------------------------

// Vowel targets (Hz): open a, mid o, close u, front e, close i, near-open ae.
constexpr Vowel A{0, 760, 1220, 2500}, O{0, 520, 880, 2400}, U{0, 360, 820, 2300},
    E{0, 520, 1800, 2500}, I{0, 300, 2200, 2900}, AE{0, 680, 1650, 2450};

Vowel At(Vowel v, double t)
{
    v.at = t;
    return v;
}

Voice Cry(double length, double p0, double p1, double p2, Vowel v0, Vowel v1, double breath,
          double jitter, uint32_t seed)
{
    Voice v{};
    v.length = length;
    v.pitchStart = p0;
    v.pitchPeak = p1;
    v.pitchEnd = p2;
    v.peakAt = 0.2;
    v.vowels = {At(v0, 0.05 * length), At(v1, 0.85 * length), At(v1, length), At(v1, length)};
    v.vowelCount = 3;
    v.breath = breath;
    v.jitter = jitter;
    v.vibratoHz = 5.5;
    v.vibrato = 0.015;
    v.gurgle = 0;
    v.tilt = 0.85;
    v.rise = 0.03;
    v.fall = length * 0.35;
    v.seed = seed;
    return v;
}

// ---- Speech: consonants around the vowels --------------------------------------------

// The noisy and closed parts of speech. A stop is a short silence (the closure) and a burst;
// a fricative is hiss in a band (the sample rate keeps "s" below 3.5 kHz); "r" is a tongue
// trill (the voice fluttering at about 28 Hz); "m" and "n" are a muffled nasal hum.
enum Cons { cNone, cH, cK, cT, cP, cG, cD, cS, cSh, cF, cR, cM, cN };

struct Part {
    Cons cons = cNone;
    double length = 0;              // seconds (voiced parts and fricatives)
    Vowel from{}, to{};             // formants the voiced part glides between
    double p0 = 0, p1 = 0, p2 = 0;  // its pitch: start, peak, end (Hz)
    double breath = 0.12;
};

Part V(double length, Vowel from, Vowel to, double p0, double p1, double p2, double breath = 0.12)
{
    Part p;
    p.length = length, p.from = from, p.to = to, p.p0 = p0, p.p1 = p1, p.p2 = p2, p.breath = breath;
    return p;
}
Part K(Cons c, double length = 0)
{
    Part p;
    p.cons = c, p.length = length;
    return p;
}

Buf Hiss(double length, double hz, double q, double level, uint32_t seed)
{
    Buf out(Samples(length), 0.0);
    Noise noise(seed);
    BandPass band;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = band.run(noise.next(), hz, q) * level *
                 Swell(TimeOf(int(i)), length, length * 0.3, length * 0.4);
    return out;
}

Buf Burst(double hz, double tau, uint32_t seed)
{
    Buf out(Samples(tau * 5), 0.0);
    Noise noise(seed);
    BandPass band;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = band.run(noise.next(), hz, 1.5) * Strike(TimeOf(int(i)), 0.0006, tau) * 2.2;
    return out;
}

// Speaks the parts in order. `pitch` carries the voice from part to part for the nasals and
// the trill, which have no pitch of their own.
Buf Speak(std::initializer_list<Part> parts, uint32_t seed)
{
    Buf out;
    double at = 0, pitch = 150;
    Vowel last = A;
    for (const Part& p : parts) {
        ++seed;
        const int start = Samples(at);
        switch (p.cons) {
        case cNone: {
            Voice v = Cry(p.length, p.p0, p.p1, p.p2, p.from, p.to, p.breath, 0.03, seed);
            v.rise = 0.012, v.fall = std::min(0.08, p.length * 0.35), v.tilt = 0.7;
            Mix(out, MakeVoice(v), 1.0, start);
            at += p.length - 0.012;
            pitch = p.p2, last = p.to;
            break;
        }
        case cH:
            Mix(out,
                MakeVoice(Cry(p.length ? p.length : 0.07, pitch, pitch, pitch, last, last, 0.95, 0,
                              seed)),
                0.5, start);
            at += (p.length ? p.length : 0.07) - 0.02;
            break;
        case cK:
        case cT:
        case cP:
        case cG:
        case cD: {
            const bool voiced = p.cons == cG || p.cons == cD;
            const double hz = p.cons == cK || p.cons == cG   ? 1700
                              : p.cons == cT || p.cons == cD ? 2900
                                                             : 900;
            at += 0.035;  // the closure
            if (voiced)
                Mix(out, MakeVoice(Cry(0.035, pitch, pitch, pitch, U, U, 0.1, 0, seed)), 0.25,
                    start);
            Buf b = Burst(hz, voiced ? 0.004 : 0.007, seed);
            Mix(out, b, voiced ? 0.6 : 1.0, Samples(at));
            at += double(b.size()) / kRate * 0.6;
            if (!voiced) {  // aspiration after a voiceless stop
                Mix(out, Hiss(0.03, 1500, 0.8, 0.35, seed + 50), 1.0, Samples(at));
                at += 0.02;
            }
            break;
        }
        case cS:
        case cSh:
        case cF: {
            const double len = p.length ? p.length : 0.1;
            const double hz = p.cons == cS ? 3150 : p.cons == cSh ? 2300 : 1800;
            Mix(out, Hiss(len, hz, p.cons == cF ? 0.5 : 2.5, p.cons == cF ? 0.3 : 0.45, seed), 1.0,
                start);
            at += len - 0.015;
            break;
        }
        case cR: {
            Voice v = Cry(p.length ? p.length : 0.08, pitch, pitch, pitch * 0.97,
                          Vowel{0, 450, 1200, 1700}, last, 0.15, 0.02, seed);
            v.gurgle = 0.9, v.rise = 0.01, v.fall = 0.02;
            Mix(out, MakeVoice(v), 0.8, start);
            at += (p.length ? p.length : 0.08) - 0.01;
            break;
        }
        case cM:
        case cN: {
            const Vowel nasal{0, 270, p.cons == cM ? 1000.0 : 1500.0, 2300};
            Voice v = Cry(p.length ? p.length : 0.08, pitch, pitch, pitch * 0.95, nasal, nasal,
                          0.05, 0.01, seed);
            v.rise = 0.01, v.fall = 0.03;
            Mix(out, MakeVoice(v), 0.45, start);
            at += (p.length ? p.length : 0.08) - 0.012;
            break;
        }
        }
    }
    return out;
}

Buf Bark(double pitch, uint32_t seed)
{
    Voice v = Cry(0.17, pitch * 1.3, pitch * 1.5, pitch * 0.7, AE, O, 0.25, 0.05, seed);
    v.vowels[0].f1 = 900;
    v.rise = 0.008;
    v.fall = 0.09;
    v.peakAt = 0.15;
    return MakeVoice(v);
}

Buf Growl(double length, double pitch, uint32_t seed)
{
    Voice v = Cry(length, pitch, pitch * 1.1, pitch * 0.9, O, U, 0.35, 0.12, seed);
    v.gurgle = 0.6;
    v.rise = 0.05;
    return MakeVoice(v);
}

Buf Chime(std::initializer_list<double> notes, double step, double tau)
{
    Buf out;
    int k = 0;
    for (double hz : notes) {
        Bell b{step * double(notes.size() - k) + tau * 3, hz, {1, 2.0, 3.01, 4.2, 5.4}, tau, 0};
        Mix(out, MakeBell(b), 1.0, Samples(step * k));
        ++k;
    }
    return out;
}

using Make = Buf (*)();

struct Effect {
    const char* name;
    Make make;
    double peak;  // loudness relative to full scale
    double room;  // reverberation mixed in (0: dry; shots stay dry to stay short)
};

// The soldiers shout and die in a tongue of their own: short words with stops and hiss.
Buf GuardAlert()
{  // "Hakta!"
    return Speak({K(cH), V(0.17, A, A, 170, 215, 190), K(cK), K(cT), V(0.14, A, E, 200, 210, 150)},
                 101);
}
Buf DogBarks()
{
    Buf out = Bark(420, 111);
    Mix(out, Bark(380, 112), 0.9, Samples(0.24));
    return out;
}
Buf DoorClose()
{
    Buf out = MakeSlide(0.78, 260, 121);
    Mix(out, MakeThud(70, 0.09, 0.3, 122), 1.4, Samples(0.72));
    Mix(out, MakeClick(1400, 0.006, 0.05, 123), 0.4, Samples(0.73));
    return out;
}
Buf DoorOpen()
{
    Buf out = MakeClick(1800, 0.004, 0.04, 131);
    Mix(out, MakeSlide(0.86, 300, 132), 1.0, Samples(0.03));
    Mix(out, MakeHum(0.86, 55, 60, 0.05, 0.15, 133), 0.25, Samples(0.03));
    return out;
}
Buf MachineGun()
{
    return MakeShot({0.16, 0.022, 110, 0.5, 0.08, 0.25, 2600, 141});
}
Buf Pistol()
{
    return MakeShot({0.34, 0.035, 95, 0.6, 0.14, 0.35, 2300, 151});
}
// Long enough to be heard as a shot (the next one cuts its tail), front-loaded so a burst
// stays a rattle rather than a wash.
Buf ChainGun()
{
    return MakeShot({0.13, 0.016, 130, 0.5, 0.05, 0.3, 2900, 161});
}
Buf SSAlert()
{  // "Shtorrk!"
    return Speak({K(cSh, 0.11), K(cT), V(0.2, O, O, 125, 150, 130), K(cR, 0.09),
                  V(0.08, O, A, 130, 130, 110), K(cK)},
                 171);
}
Buf Impact()
{
    Buf out = MakeThud(55, 0.12, 0.4, 181);
    Mix(out, MakeClick(600, 0.01, 0.06, 182), 0.5);
    return out;
}
Buf SSShot()
{
    return MakeShot({0.3, 0.03, 80, 0.8, 0.12, 0.35, 2000, 191});
}
Buf GuardDeath1()
{  // "Akh-aaah"
    return Speak(
        {V(0.12, A, A, 240, 265, 240), K(cK), K(cH, 0.06), V(0.5, A, O, 250, 255, 105, 0.18)}, 201);
}
Buf GuardDeath2()
{  // "Nyekh-aah"
    return Speak({K(cN, 0.07), V(0.16, E, E, 265, 295, 270), K(cK), K(cH, 0.05),
                  V(0.36, A, A, 255, 260, 140, 0.2)},
                 211);
}
Buf Clank()
{
    Buf out = MakeBell({0.5, 420, {1, 2.76, 5.4, 8.9, 13.3}, 0.12, 0});
    Mix(out, MakeClick(2200, 0.005, 0.04, 221), 0.6);
    return out;
}
Buf PushWall()
{
    return MakeGrind(2.1, 18, 42, 231);
}
Buf DogDeath()
{
    Voice v = Cry(0.45, 700, 820, 380, I, U, 0.3, 0.06, 241);
    v.fall = 0.2;
    return MakeVoice(v);
}
Buf MutantDeath()
{
    Voice v = Cry(0.9, 95, 120, 70, U, O, 0.3, 0.1, 251);
    v.gurgle = 0.75;
    return MakeVoice(v);
}
Buf SSDeath()
{  // "Gahh... mmh"
    return Speak({K(cG), V(0.55, A, O, 165, 190, 95, 0.15), K(cM, 0.16)}, 261);
}
Buf EnemyShot()
{
    return MakeShot({0.3, 0.032, 90, 0.55, 0.13, 0.3, 1900, 271});
}
Buf DeepGroan()
{
    Voice v = Cry(1.4, 90, 100, 60, O, U, 0.25, 0.06, 281);
    v.gurgle = 0.3;
    v.vibrato = 0.03;
    return MakeVoice(v);
}
Buf KeyJingle()
{
    Buf out = MakeBell({0.45, 1650, {1, 1.52, 2.03, 2.71, 3.3}, 0.09, 0});
    Mix(out, MakeBell({0.4, 1930, {1, 1.41, 1.87, 2.5, 3.1}, 0.08, 0}), 0.8, Samples(0.07));
    return out;
}
Buf AmmoClack()
{
    Buf out = MakeClick(1500, 0.008, 0.06, 301);
    Mix(out, MakeClick(900, 0.012, 0.08, 302), 1.1, Samples(0.09));
    return out;
}
Buf TreasureChime()
{
    return Chime({880, 1320, 1760}, 0.07, 0.18);
}
Buf LiftSwitch()
{
    Buf out = MakeClick(700, 0.015, 0.08, 401);
    Mix(out, MakeThud(90, 0.05, 0.15, 402), 0.8, Samples(0.01));
    Mix(out, MakeHum(1.1, 70, 95, 0.25, 0.35, 403), 0.5, Samples(0.12));
    return out;
}
Buf GuardDeath3()
{  // "Oof-ah"
    return Speak({V(0.14, O, U, 215, 240, 220), K(cF, 0.08), V(0.32, A, A, 200, 205, 115, 0.22)},
                 411);
}
Buf GuardDeath4()
{  // "Dtaa-uhh"
    return Speak({K(cD), V(0.58, AE, U, 195, 220, 92, 0.18)}, 421);
}
Buf Yelp()
{
    Voice v = Cry(0.4, 420, 520, 300, I, E, 0.15, 0.03, 431);
    v.peakAt = 0.3;
    return MakeVoice(v);
}
Buf GuardDeath5()
{  // "Pyah! ...ss"
    return Speak({K(cP), V(0.42, I, A, 250, 305, 160), K(cS, 0.12)}, 441);
}
Buf GuardDeath6()
{  // "Krrah-uh"
    return Speak({K(cK), K(cR, 0.1), V(0.55, A, U, 205, 235, 88, 0.22)}, 451);
}
Buf GuardDeath7()
{  // "Heh-tho"
    return Speak({K(cH), V(0.16, E, E, 285, 315, 280), K(cT), V(0.3, O, O, 270, 275, 165, 0.2)},
                 461);
}
Buf HealthChime()
{
    return Chime({660, 990}, 0.09, 0.15);
}
Buf WeaponPickup()
{
    Buf out = MakeClick(1200, 0.01, 0.06, 471);
    Mix(out, MakeClick(800, 0.014, 0.08, 472), 1.0, Samples(0.11));
    Mix(out, Chime({587, 880}, 0.08, 0.14), 0.6, Samples(0.2));
    return out;
}
Buf OfficerAlert()
{  // "Kesht!"
    return Speak({K(cK), V(0.2, E, AE, 195, 240, 210), K(cSh, 0.1), K(cT)}, 481);
}
Buf MutantGrowl()
{
    return Growl(0.6, 85, 491);
}
Buf OfficerDeath()
{  // "Ghat-nooo"
    return Speak({K(cG), V(0.16, AE, A, 255, 285, 250), K(cT), K(cN, 0.07),
                  V(0.45, O, O, 240, 245, 118, 0.2)},
                 501);
}
Buf Snarl()
{
    return Growl(0.35, 160, 511);
}
Buf BossAlert()
{  // "Grrahn!"
    return Speak({K(cG), K(cR, 0.12), V(0.36, A, A, 96, 120, 98), K(cN, 0.12)}, 521);
}
Buf BossDeath()
{
    Voice v = Cry(1.5, 110, 130, 55, A, U, 0.2, 0.07, 531);
    v.fall = 0.7;
    return MakeVoice(v);
}
Buf SpectreWail()
{
    Voice v = Cry(1.3, 300, 480, 260, U, O, 0.55, 0.02, 541);
    v.peakAt = 0.45;
    v.vibratoHz = 4;
    v.vibrato = 0.05;
    v.rise = 0.25;
    v.fall = 0.5;
    return MakeVoice(v);
}
Buf ChainGunPickup()
{
    Buf out = MakeClick(1000, 0.012, 0.07, 551);
    Mix(out, MakeClick(700, 0.016, 0.09, 552), 1.2, Samples(0.12));
    Mix(out, Chime({523, 659, 784, 1046}, 0.11, 0.25), 0.7, Samples(0.25));
    return out;
}

// Entry i of the directory. Entries the game's digitized map does not use (1, 14, 19..21,
// 29..37) hold the remaining voices and item sounds, ready for a map that wants them.
constexpr std::array<Effect, kDigiSoundCount> kEffects = {{
    {"guard alert", &GuardAlert, 0.85, 0.2},           // 0
    {"dog barks", &DogBarks, 0.85, 0.2},               // 1
    {"door closes", &DoorClose, 0.8, 0.12},            // 2
    {"door opens", &DoorOpen, 0.7, 0.12},              // 3
    {"machine gun", &MachineGun, 0.95, 0},             // 4
    {"pistol", &Pistol, 0.95, 0},                      // 5
    {"chain gun", &ChainGun, 0.95, 0},                 // 6
    {"SS alert", &SSAlert, 0.85, 0.2},                 // 7
    {"heavy impact", &Impact, 0.85, 0.12},             // 8
    {"SS gunshot", &SSShot, 0.9, 0},                   // 9
    {"guard death cry 1", &GuardDeath1, 0.85, 0.2},    // 10
    {"guard death cry 2", &GuardDeath2, 0.85, 0.2},    // 11
    {"metal clank", &Clank, 0.75, 0.12},               // 12
    {"push-wall grind", &PushWall, 0.8, 0.12},         // 13
    {"dog death yelp", &DogDeath, 0.8, 0.2},           // 14
    {"mutant death", &MutantDeath, 0.85, 0.2},         // 15
    {"SS death cry", &SSDeath, 0.85, 0.2},             // 16
    {"enemy gunshot", &EnemyShot, 0.9, 0},             // 17
    {"deep groan", &DeepGroan, 0.85, 0.2},             // 18
    {"key jingle", &KeyJingle, 0.7, 0.08},             // 19
    {"ammunition clack", &AmmoClack, 0.75, 0.08},      // 20
    {"treasure chime", &TreasureChime, 0.7, 0.08},     // 21
    {"lift switch", &LiftSwitch, 0.8, 0.12},           // 22
    {"guard death cry 3", &GuardDeath3, 0.85, 0.2},    // 23
    {"guard death cry 4", &GuardDeath4, 0.85, 0.2},    // 24
    {"startled yelp", &Yelp, 0.85, 0.2},               // 25
    {"guard death cry 5", &GuardDeath5, 0.85, 0.2},    // 26
    {"guard death cry 6", &GuardDeath6, 0.85, 0.2},    // 27
    {"guard death cry 7", &GuardDeath7, 0.85, 0.2},    // 28
    {"health chime", &HealthChime, 0.7, 0.08},         // 29
    {"weapon pickup", &WeaponPickup, 0.75, 0.08},      // 30
    {"officer alert", &OfficerAlert, 0.85, 0.2},       // 31
    {"mutant growl", &MutantGrowl, 0.8, 0.2},          // 32
    {"officer death cry", &OfficerDeath, 0.85, 0.2},   // 33
    {"dog snarl", &Snarl, 0.8, 0.2},                   // 34
    {"boss alert", &BossAlert, 0.9, 0.2},              // 35
    {"boss death cry", &BossDeath, 0.9, 0.2},          // 36
    {"spectre wail", &SpectreWail, 0.75, 0.2},         // 37
    {"chain gun pickup", &ChainGunPickup, 0.8, 0.08},  // 38
}};

}  // namespace

std::string DigiSoundName(int index)
{
    if (index < 0 || index >= kDigiSoundCount)
        return "";
    return kEffects[index].name;
}

std::vector<uint8_t> SynthesizeDigiSound(int index)
{
    if (index < 0 || index >= kDigiSoundCount)
        return {};
    const Effect& e = kEffects[index];
    Buf b = e.make();
    if (e.room > 0)
        b = Room(std::move(b), e.room, 0.25);
    return Finish(std::move(b), e.peak * kMixerShare);
}

void AddDigiSounds(DataSet& data, const std::string&)
{
    data.digiSounds.clear();
    for (int i = 0; i < kDigiSoundCount; ++i)
        data.digiSounds.push_back(SynthesizeDigiSound(i));
}

static const ContentStep kDigiSoundsStep("digisounds", 40, &AddDigiSounds);

}  // namespace hlv
