// The FM chip adapter: one chip or none, and mono output spread to both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pl_fm.h"
#include "support/sound_fixture.h"

namespace {

// Channel 0 as a held sine (modulator silenced), key on at block 4, frequency number 0x200.
void KeyOnTone()
{
    const int writes[][2] = {{0x01, 0x20}, {0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00},
                             {0x60, 0xF0}, {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x00},
                             {0xA0, 0x00}, {0xB0, 0x20 | 4 << 2 | 2}};
    for (const auto& w : writes)
        PL_FmWrite(0, w[0], w[1]);
}

TEST(FmAdapter, OneChipMakesSoundOnBothSidesAlike)
{
    ASSERT_EQ(PL_FmInit(1, PL_FM_CLOCK, 44100), 0);
    EXPECT_TRUE(PL_FmPresent());
    KeyOnTone();
    std::vector<int16_t> out(2 * 4096, 12345);
    PL_FmUpdate(0, out.data(), 4096);
    int peak = 0;
    for (size_t i = 0; i < 4096; i++) {
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
        peak = std::max(peak, std::abs(int(out[2 * i])));
    }
    EXPECT_GT(peak, 1000);
    PL_FmShutdown();
}

TEST(FmAdapter, WithoutAChipWritesAreIgnoredAndOutputIsSilence)
{
    struct Case {
        int chips, rate;
    };
    for (const Case c : {Case{2, 44100}, Case{1, 0}, Case{0, 44100}}) {
        EXPECT_NE(PL_FmInit(c.chips, PL_FM_CLOCK, c.rate), 0) << c.chips << " " << c.rate;
        EXPECT_FALSE(PL_FmPresent());
        KeyOnTone();
        std::vector<int16_t> out(2 * 512, 12345);
        PL_FmUpdate(0, out.data(), 512);
        for (int16_t s : out)
            ASSERT_EQ(s, 0);
    }
}

TEST(FmAdapter, ObserverSeesEveryWriteThatReachesTheChip)
{
    static std::vector<std::pair<int, int>> seen;
    seen.clear();
    PL_FmSetWriteObserver([](int reg, int value) { seen.emplace_back(reg, value); });
    PL_FmShutdown();
    PL_FmWrite(0, 0xA0, 1);  // no chip: not written, not seen
    ASSERT_EQ(PL_FmInit(1, PL_FM_CLOCK, 22050), 0);
    PL_FmWrite(0, 0xA0, 2);
    PL_FmWrite(1, 0xA0, 3);  // there is no second chip
    PL_FmWrite(0, 0x1B0, 0x104);
    PL_FmSetWriteObserver(nullptr);
    PL_FmShutdown();
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0xA0, 2}, {0xB0, 0x04}}));
}

// The count places each observed write in the output, so it counts every frame rendered
// (blocks longer than the adapter's chunks included) from the chip's making on, and nothing
// without a chip.
TEST(FmAdapter, FramesRenderedCountFromTheChipsMaking)
{
    std::vector<int16_t> out(2 * 2000);
    ASSERT_EQ(PL_FmInit(1, PL_FM_CLOCK, 44100), 0);
    EXPECT_EQ(PL_FmFramesRendered(), 0u);
    PL_FmUpdate(0, out.data(), 63);
    PL_FmUpdate(0, out.data(), 2000);
    PL_FmUpdate(0, out.data(), 0);
    EXPECT_EQ(PL_FmFramesRendered(), 2063u);
    ASSERT_EQ(PL_FmInit(1, PL_FM_CLOCK, 44100), 0);
    EXPECT_EQ(PL_FmFramesRendered(), 0u) << "a new chip starts its own count";
    PL_FmUpdate(0, out.data(), 10);
    PL_FmShutdown();
    PL_FmUpdate(0, out.data(), 10);
    EXPECT_EQ(PL_FmFramesRendered(), 0u) << "no chip, no count";
}

// Peak of the left side over frames first..last of an interleaved stereo block.
int Peak(const std::vector<int16_t>& out, size_t first, size_t last)
{
    int peak = 0;
    for (size_t i = first; i < last; i++)
        peak = std::max(peak, std::abs(int(out[2 * i])));
    return peak;
}

// Renders `frames` frames, checking on the way that both sides are alike.
std::vector<int16_t> Render(int frames)
{
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    PL_FmUpdate(0, out.data(), frames);
    for (int i = 0; i < frames; i++)
        if (out[2 * i] != out[2 * i + 1]) {
            ADD_FAILURE() << "the sides differ at frame " << i;
            break;
        }
    return out;
}

// Each core makes the A above middle C at its pitch, holds a sustained note steady and lets
// it fade after the key is released, neither at once nor never.
TEST(FmCores, EveryCorePlaysInTuneAndFollowsTheEnvelope)
{
    ASSERT_GE(PL_FmCoreCount(), 6);
    EXPECT_STREQ(PL_FmCoreName(0), "fmopl");
    EXPECT_EQ(PL_FmCoreName(PL_FmCoreCount()), nullptr);
    constexpr int kRate = 44100;
    for (int c = 0; c < PL_FmCoreCount(); c++) {
        const std::string name = PL_FmCoreName(c);
        SCOPED_TRACE(name);
        setenv("BRAKMOR_OPL", name.c_str(), 1);
        ASSERT_EQ(PL_FmInit(1, PL_FM_CLOCK, kRate), 0);
        EXPECT_EQ(PL_FmCurrentCore(), name);

        // Channel 0: the carrier alone (modulator at total level 63), sustained, attack 15,
        // release 8; block 6, frequency number 145: 145 * 49716 / 2^14 = 440.0 Hz.
        const int voice[][2] = {{0x01, 0x20}, {0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F},
                                {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0}, {0x80, 0x08},
                                {0x83, 0x08}, {0xC0, 0x01}, {0xA0, 145},  {0xB0, 0x20 | 6 << 2}};
        for (const auto& w : voice)
            PL_FmWrite(0, w[0], w[1]);
        const std::vector<int16_t> held = Render(kRate);
        PL_FmWrite(0, 0xB0, 6 << 2);  // key off
        const std::vector<int16_t> released = Render(kRate);
        PL_FmShutdown();

        std::vector<int16_t> left(kRate);
        for (int i = 0; i < kRate; i++)
            left[i] = held[2 * i];
        EXPECT_NEAR(soundtest::MeasureFrequency(left, kRate / 10, kRate - 1, kRate), 440.0, 0.5);

        const int early = Peak(held, kRate / 10, kRate / 5);
        const int late = Peak(held, kRate * 4 / 5, kRate - 1);
        EXPECT_GT(early, 1000);
        EXPECT_NEAR(late, early, early / 10) << "the held note does not stay at its level";
        EXPECT_GT(Peak(released, 0, kRate / 100), early / 5) << "the release cut the note off";
        EXPECT_LT(Peak(released, kRate / 2, kRate), early / 100) << "the note did not fade";
    }
    unsetenv("BRAKMOR_OPL");
}

// The drums' noise is part of the chip: the same writes to a new chip give the same samples,
// whatever the process drew from the C library's generator in between.
TEST(FmCores, EveryCoreRepeatsItsDrumsOnANewChip)
{
    // Rhythm mode with the hi-hat and snare (channel 7's operators) and the cymbal and tom
    // (channel 8's) struck.
    auto strikeDrums = [] {
        PL_FmWrite(0, 0x01, 0x20);
        for (int op : {0x11, 0x14, 0x12, 0x15}) {
            PL_FmWrite(0, 0x20 + op, 0x01);
            PL_FmWrite(0, 0x40 + op, 0x00);
            PL_FmWrite(0, 0x60 + op, 0xF0);
            PL_FmWrite(0, 0x80 + op, 0x0F);
        }
        for (int ch : {7, 8}) {
            PL_FmWrite(0, 0xA0 + ch, 0x41);
            PL_FmWrite(0, 0xB0 + ch, 0x12);
        }
        PL_FmWrite(0, 0xBD, 0x20 | 0x0F);
    };
    for (int c = 0; c < PL_FmCoreCount(); c++) {
        const std::string name = PL_FmCoreName(c);
        SCOPED_TRACE(name);
        setenv("BRAKMOR_OPL", name.c_str(), 1);
        std::vector<int16_t> takes[2];
        for (int take = 0; take < 2; take++) {
            std::srand(unsigned(100 + take));
            for (int i = 0; i < 7 * take; i++)
                std::rand();
            ASSERT_EQ(PL_FmInit(1, PL_FM_CLOCK, 44100), 0);
            strikeDrums();
            takes[take] = Render(22050);
            PL_FmShutdown();
        }
        EXPECT_GT(Peak(takes[0], 0, 22050), 1000) << "the drums are silent";
        EXPECT_TRUE(takes[0] == takes[1]) << "the second chip's drums sound different";
    }
    unsetenv("BRAKMOR_OPL");
}

TEST(FmCores, UnknownOrEmptyCoreNameGivesTheDefault)
{
    for (const char* value : {"no-such-core", ""}) {
        setenv("BRAKMOR_OPL", value, 1);
        ASSERT_EQ(PL_FmInit(1, PL_FM_CLOCK, 44100), 0) << value;
        EXPECT_STREQ(PL_FmCurrentCore(), "fmopl") << value;
    }
    unsetenv("BRAKMOR_OPL");
    PL_FmShutdown();
    EXPECT_EQ(PL_FmCurrentCore(), nullptr);
}

}  // namespace
