// The synthesized digitized effects: complete, clean at both ends, loud enough without
// clipping, deterministic, and each family with the character it is meant to have.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>

#include "bytes.h"
#include "export.h"
#include "sounds/digisounds.h"
#include "support/process.h"

namespace {

using Samples = std::vector<uint8_t>;

double Seconds(const Samples& s) { return double(s.size()) / hlv::kDigiRate; }

double Centred(uint8_t v) { return (double(v) - 128.0) / 127.0; }

// Fraction of the total energy that lies in the first `seconds`.
double EnergyBefore(const Samples& s, double seconds) {
    double early = 0, all = 0;
    size_t cut = size_t(seconds * hlv::kDigiRate);
    for (size_t i = 0; i < s.size(); ++i) {
        double e = Centred(s[i]) * Centred(s[i]);
        all += e;
        if (i < cut) early += e;
    }
    return all > 0 ? early / all : 0;
}

// Spectral centroid in Hz (power-weighted mean frequency), from a plain DFT of up to 4096
// samples taken from the loudest part.
double Centroid(const Samples& s) {
    size_t n = std::min<size_t>(s.size(), 4096);
    size_t start = 0;
    double best = -1;
    for (size_t at = 0; at + n <= s.size(); at += 256) {
        double e = 0;
        for (size_t i = at; i < at + n; ++i) e += Centred(s[i]) * Centred(s[i]);
        if (e > best) best = e, start = at;
    }
    double weighted = 0, total = 0;
    for (size_t k = 1; k < n / 2; k += 2) {
        std::complex<double> acc = 0;
        for (size_t i = 0; i < n; ++i)
            acc += Centred(s[start + i]) * std::polar(1.0, -2 * M_PI * double(k * i) / double(n));
        double p = std::norm(acc);
        weighted += p * double(k) * hlv::kDigiRate / double(n);
        total += p;
    }
    return total > 0 ? weighted / total : 0;
}

// Start of the loudest 20 ms, in seconds.
double LoudestAt(const Samples& s) {
    size_t w = size_t(0.02 * hlv::kDigiRate), best = 0;
    double top = -1;
    for (size_t at = 0; at + w <= s.size(); at += 16) {
        double e = 0;
        for (size_t i = at; i < at + w; ++i) e += Centred(s[i]) * Centred(s[i]);
        if (e > top) top = e, best = at;
    }
    return double(best) / hlv::kDigiRate;
}

// Strength (0..1) of the best normalized autocorrelation peak for pitches of 60..800 Hz in
// the loudest 50 ms: voices are periodic, noise is not.
double Periodicity(const Samples& s) {
    size_t w = size_t(0.05 * hlv::kDigiRate), start = 0;
    double best = -1;
    for (size_t at = 0; at + 2 * w < s.size(); at += 64) {
        double e = 0;
        for (size_t i = at; i < at + w; ++i) e += Centred(s[i]) * Centred(s[i]);
        if (e > best) best = e, start = at;
    }
    double peak = 0;
    for (size_t lag = hlv::kDigiRate / 800; lag <= size_t(hlv::kDigiRate / 60); ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = start; i < start + w; ++i) {
            double a = Centred(s[i]), b = Centred(s[i + lag]);
            xy += a * b, xx += a * a, yy += b * b;
        }
        if (xx > 0 && yy > 0) peak = std::max(peak, xy / std::sqrt(xx * yy));
    }
    return peak;
}

TEST(DigiSounds, EveryEntryIsCleanAndLevelled) {
    hlv::DataSet data;
    hlv::AddDigiSounds(data, "");
    ASSERT_EQ(data.digiSounds.size(), size_t(hlv::kDigiSoundCount));
    ASSERT_GE(hlv::kDigiSoundCount, 39);
    for (int i = 0; i < hlv::kDigiSoundCount; ++i) {
        const Samples& s = data.digiSounds[i];
        SCOPED_TRACE(std::to_string(i) + " " + hlv::DigiSoundName(i));
        ASSERT_GT(s.size(), size_t(0.05 * hlv::kDigiRate));
        EXPECT_LT(s.size(), size_t(3 * hlv::kDigiRate));
        // Starts and ends at silence: no click when it starts or when it stops.
        EXPECT_NEAR(s.front(), 128, 1);
        EXPECT_NEAR(s.back(), 128, 1);
        int top = 0, clipped = 0;
        for (uint8_t v : s) {
            top = std::max(top, std::abs(int(v) - 128));
            clipped += (v <= 1 || v >= 255) ? 1 : 0;
        }
        // Two effects at once must fit on top of the music in the mixer: none takes more than a
        // third of full scale, none far less.
        EXPECT_GE(top, 25) << "too quiet";
        EXPECT_LE(top, 42) << "more than its share of the mixer";
        EXPECT_LE(clipped, 2) << "clipped";
        // Balanced around silence: no DC offset worth hearing.
        double mean = 0;
        for (uint8_t v : s) mean += Centred(v);
        EXPECT_LT(std::abs(mean / double(s.size())), 0.02);
    }
    EXPECT_TRUE(hlv::SynthesizeDigiSound(hlv::kDigiSoundCount).empty());
    EXPECT_EQ(hlv::DigiSoundName(-1), "");
}

TEST(DigiSounds, SameIndexSameBytes) {
    for (int i : {0, 5, 13, 38}) EXPECT_EQ(hlv::SynthesizeDigiSound(i), hlv::SynthesizeDigiSound(i));
    EXPECT_NE(hlv::SynthesizeDigiSound(10), hlv::SynthesizeDigiSound(11));
}

// Shots are over almost at once and short enough for their weapon's rate of fire; voices
// carry a pitch; the grind and the doors are long and low.
TEST(DigiSounds, EachFamilyHasItsCharacter) {
    struct Shot {
        int index;
        double maxSeconds;  // the weapon fires again after this
    };
    // The chain gun fires every 6 tics and cuts its own tail, but a shot shorter than a tenth of
    // a second is heard as a tick rather than a shot.
    for (Shot s : {Shot{6, 0.2}, Shot{4, 12 / 70.0}, Shot{5, 0.4}, Shot{9, 0.4}, Shot{17, 0.4}}) {
        Samples x = hlv::SynthesizeDigiSound(s.index);
        SCOPED_TRACE(hlv::DigiSoundName(s.index));
        EXPECT_LE(Seconds(x), s.maxSeconds);
        EXPECT_GE(Seconds(x), 0.1);
        EXPECT_GT(EnergyBefore(x, 0.06), 0.6);
        EXPECT_LT(Periodicity(x), 0.35);
    }
    for (int voice : {0, 7, 10, 11, 15, 16, 23, 24, 26, 27, 28, 31, 33}) {
        Samples x = hlv::SynthesizeDigiSound(voice);
        SCOPED_TRACE(hlv::DigiSoundName(voice));
        EXPECT_GT(Periodicity(x), 0.4);
        double c = Centroid(x);
        EXPECT_GT(c, 250);
        EXPECT_LT(c, 2200);
    }
    Samples grind = hlv::SynthesizeDigiSound(13);
    EXPECT_GE(Seconds(grind), 1.8) << "covers the wall's first tile of travel";
    EXPECT_LT(Centroid(grind), 700);
    for (int door : {2, 3}) {
        Samples x = hlv::SynthesizeDigiSound(door);
        EXPECT_GT(Seconds(x), 0.6) << door;
        EXPECT_LT(Seconds(x), 1.5) << door;
    }
    // The closing door ends its slide with a slam: its loudest moment comes after 0.6 s.
    EXPECT_GT(LoudestAt(hlv::SynthesizeDigiSound(2)), 0.6);
}

// Periodicity (as above) of the 20 ms window at `at`, and its energy.
struct Window {
    double energy = 0, periodicity = 0;
};
Window WindowAt(const Samples& s, size_t at, size_t w) {
    Window out;
    for (size_t i = at; i < at + w; ++i) out.energy += Centred(s[i]) * Centred(s[i]);
    for (size_t lag = hlv::kDigiRate / 800; lag <= size_t(hlv::kDigiRate / 60) && at + w + lag <= s.size(); ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = at; i < at + w; ++i) {
            double a = Centred(s[i]), b = Centred(s[i + lag]);
            xy += a * b, xx += a * a, yy += b * b;
        }
        if (xx > 0 && yy > 0) out.periodicity = std::max(out.periodicity, xy / std::sqrt(xx * yy));
    }
    return out;
}

// Speech is more than vowels: every shout and cry has a consonant, heard either as a stretch
// of hiss or burst (loud but not periodic) or as a stop's closure (a near-silent gap inside
// the word). A gliding vowel has neither.
TEST(DigiSounds, VoicesSpeakWithConsonants) {
    for (int voice : {0, 7, 10, 11, 16, 23, 24, 26, 27, 28, 31, 33, 35}) {
        Samples x = hlv::SynthesizeDigiSound(voice);
        SCOPED_TRACE(hlv::DigiSoundName(voice));
        const size_t w = size_t(0.02 * hlv::kDigiRate), step = w / 2;
        std::vector<Window> windows;
        for (size_t at = 0; at + 2 * w < x.size(); at += step) windows.push_back(WindowAt(x, at, w));
        ASSERT_GT(windows.size(), 4u);
        double top = 0;
        for (const Window& win : windows) top = std::max(top, win.energy);
        bool noisy = false, closure = false;
        for (size_t i = 0; i < windows.size(); ++i) {
            noisy |= windows[i].energy > top * 0.02 && windows[i].periodicity < 0.3;
            if (windows[i].energy < top * 0.01)
                for (size_t a = 0; a < i; ++a)
                    for (size_t b = i + 1; b < windows.size(); ++b)
                        closure |= windows[a].energy > top * 0.1 && windows[b].energy > top * 0.1;
        }
        EXPECT_TRUE(noisy || closure) << "no consonant heard";
    }
}

TEST(DigiSounds, WavFilesCarryTheSamples) {
    // Every effect, kept in the build tree for listening.
    const std::string dir = TestOutputPath("digisounds/");
    for (int i = 0; i < hlv::kDigiSoundCount; ++i) {
        std::string error;
        char name[32];
        std::snprintf(name, sizeof name, "/%02d.wav", i);
        ASSERT_TRUE(hlv::WriteWav(dir + name, hlv::SynthesizeDigiSound(i), hlv::kDigiRate, &error))
            << error;
    }
    Samples odd = {128, 200, 56};
    ASSERT_TRUE(hlv::WriteWav(dir + "/odd.wav", odd, hlv::kDigiRate));
    std::string bytes = ReadFileText(dir + "/odd.wav");
    ASSERT_EQ(bytes.size(), 44u + 4u);  // padded to an even chunk
    auto u32 = [&](size_t at) {
        return hlv::Get32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), 40u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(24), uint32_t(hlv::kDigiRate));
    EXPECT_EQ(uint8_t(bytes[34]), 8);  // bits per sample
    EXPECT_EQ(u32(40), 3u);
    EXPECT_EQ(bytes.substr(44, 3), std::string("\x80\xC8\x38", 3));
    EXPECT_FALSE(hlv::WriteWav(dir + "/no/such/dir/x.wav", odd, hlv::kDigiRate));
}

}  // namespace
