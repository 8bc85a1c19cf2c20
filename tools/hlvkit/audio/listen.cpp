/*
 * Measures how well short FM effects can be heard. ListenToEffect feeds one effect chunk to an
 * emulated YM3812, collects the samples of the whole run, then goes over them in short windows,
 * both as they are and through the HighPass filter. CheckEffectLoudness does this for the effect
 * chunks that are present and turns the figures into at most one message an effect. CheckEffects
 * adapts it to a DataSet and is handed to kEffectCheck. Chip, samples and filter state are made
 * anew for each effect, so the order of effects does not matter.
 */
#include "audio/listen.h"

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "bytes.h"
#include "dataset.h"
#include "halvard.h"

extern "C" {
#include <adplug/fmopl.h>
}

namespace hlv {
namespace {

constexpr int kRate = 44100;
constexpr int kFmClock = 3579545;
constexpr int kStepsPerSecond = 140;
// The division cuts 220.5 down to 220 samples, so a window really lasts about 4.99 ms; the
// conversion back to time has to use kWindow, not 5.
constexpr int kWindow = kRate / 200;  // 5 ms
// Audible: a 5 ms stretch whose level is above about -50 dB of full scale.
constexpr double kAudibleRms = 100;

// A second-order high-pass filter (the usual biquad design, Q = 0.707).
struct HighPass {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    explicit HighPass(double cutoff)
    {
        const double w = 2 * 3.14159265358979 * cutoff / kRate, alpha = std::sin(w) / (2 * 0.7071);
        const double a0 = 1 + alpha, c = std::cos(w);
        // Dividing by a0 here lets the filter step do without a division of its own.
        b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    }
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // Each older value must be moved before the newer one is overwritten; the commas run these
        // from left to right.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

}  // namespace

EffectLoudness ListenToEffect(const std::vector<uint8_t>& chunk)
{
    EffectLoudness out;
    constexpr size_t kHead = 23;
    // With the head size checked first, the unsigned subtraction below cannot wrap round.
    if (chunk.size() < kHead)
        return out;
    const uint32_t length = Get32(chunk.data());
    if (length == 0 || length > chunk.size() - kHead)
        return out;
    FM_OPL* chip = OPLCreate(OPL_TYPE_YM3812, kFmClock, kRate);
    if (!chip)
        return out;
    auto write = [&](int reg, int value) {
        OPLWrite(chip, 0, reg);
        OPLWrite(chip, 1, value);
    };
    write(1, 0x20);  // waveform select, as the game sets it
    write(0xBD, 0);
    // Head bytes 6 to 15 go to the two operators of channel 0, modulator and carrier in turn.
    static const int kRegs[10] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3};
    for (int i = 0; i < 10; i++)
        write(kRegs[i], chunk[6 + i]);
    write(0xC0, 0);
    // Key-on bit 0x20 with the octave block in bits 2 to 4: a block byte of 4 gives 0x20 | 16 =
    // 0x30.
    const int block = 0x20 | ((chunk[22] & 7) * 4);

    std::vector<int16_t> samples;
    std::vector<int16_t> buffer(kRate / kStepsPerSecond + 1);
    auto render = [&](int frames) {
        YM3812UpdateOne(chip, buffer.data(), frames);
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + frames);
    };
    for (uint32_t s = 0; s < length; s++) {
        const uint8_t v = chunk[kHead + s];
        // Successive nonzero steps keep the key down, so the pitch moves without the envelope
        // starting again; a 0 step releases the note.
        if (v) {
            write(0xA0, v);
            write(0xB0, block);
        } else {
            write(0xB0, 0);
        }
        // Steps fall on whole samples without drifting.
        render(int((s + 1) * kRate / kStepsPerSecond - s * kRate / kStepsPerSecond));
    }
    write(0xB0, 0);
    render(0);
    for (int i = 0; i < kStepsPerSecond / 2; i++)  // half a second of release
        render(kRate / kStepsPerSecond);
    OPLDestroy(chip);

    // One filter runs through all windows, since its state must follow the signal across their
    // borders.
    HighPass high(kEffectLowCutHz);
    int sounding = 0, highWindows = 0;
    double allEnergy = 0, highEnergy = 0;
    for (size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
        double all = 0, above = 0;
        for (size_t i = at; i < at + kWindow; i++) {
            const double x = samples[i], h = high(x);
            all += x * x, above += h * h;
            out.peak = std::max(out.peak, std::fabs(x));
        }
        allEnergy += all, highEnergy += above;
        sounding += std::sqrt(all / kWindow) >= kAudibleRms;
        highWindows += std::sqrt(above / kWindow) >= kAudibleRms;
    }
    const double windowMs = 1000.0 * kWindow / kRate;
    out.soundingMs = sounding * windowMs, out.highMs = highWindows * windowMs;
    // A silent effect has no energy to divide by and gets a share of 0.
    out.highShare = allEnergy > 0 ? highEnergy / allEnergy : 0;
    return out;
}

std::vector<std::string> CheckEffectLoudness(const std::vector<std::vector<uint8_t>>& audioChunks)
{
    std::vector<std::string> problems;
    for (int n = 0; n < kSoundCount && size_t(kFirstFmChunk + n) < audioChunks.size(); n++) {
        const std::vector<uint8_t>& chunk = audioChunks[size_t(kFirstFmChunk + n)];
        if (chunk.empty())
            continue;  // reported as missing elsewhere
        const EffectLoudness l = ListenToEffect(chunk);
        const std::string name = "FM effect " + std::to_string(kFirstFmChunk + n) + " (sound " +
                                 std::to_string(n) + ")";
        // Ten windows make 49.9 ms and fail, so eleven are needed. A malformed chunk measures 0 ms
        // and is reported here as well.
        if (l.soundingMs < kEffectMinimumMs)
            problems.push_back(name + ": sounds for " + std::to_string(int(l.soundingMs)) +
                               " ms, at least " + std::to_string(int(kEffectMinimumMs)) +
                               " are needed to hear it");
        else if (l.highShare < kEffectHighShare)
            problems.push_back(name + ": " + std::to_string(int(std::lround(l.highShare * 100))) +
                               "% of its energy lies above " +
                               std::to_string(int(kEffectLowCutHz)) + " Hz, at least " +
                               std::to_string(int(kEffectHighShare * 100)) +
                               "% are needed on small speakers");
        else if (l.highMs < kEffectMinimumMs)
            problems.push_back(name + ": " + std::to_string(int(l.highMs)) +
                               " ms of it lie above " + std::to_string(int(kEffectLowCutHz)) +
                               " Hz, at least " + std::to_string(int(kEffectMinimumMs)) +
                               " are needed on small speakers");
    }
    return problems;
}

namespace {

std::vector<std::string> CheckEffects(const DataSet& data)
{
    return CheckEffectLoudness(
        std::vector<std::vector<uint8_t>>(data.audioChunks.begin(), data.audioChunks.end()));
}

const ContentCheck kEffectCheck("fm effects", &CheckEffects);

}  // namespace

}  // namespace hlv
