// The FM chip adapter: one chip or none, and mono output spread to both sides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pl_fm.h"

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

}  // namespace
