// Text layer start-up and the random-number source.
#include <gtest/gtest.h>

#include <vector>

#include "ks_us.h"
#include "pl_clock.h"

namespace {

// ---------------------------------------------------------------------------------------
// Random numbers

TEST(RandomTest, ResetSequenceStartsAtTheSecondEntryAndWrapsAfter256Calls)
{
    US_SeedRandom(false);
    EXPECT_EQ(US_Random(), 8);
    EXPECT_EQ(US_Random(), 109);
    EXPECT_EQ(US_Random(), 220);

    US_SeedRandom(false);
    std::vector<int> first;
    for (int i = 0; i < 256; i++)
        first.push_back(US_Random());
    EXPECT_EQ(first.back(), 0) << "entry 0 comes back as the 256th value";
    EXPECT_EQ(randomIndex, 0);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(US_Random(), first[i]) << "second lap differs at call " << i;
}

TEST(RandomTest, RandomSeedTakesTheClockInSixteenthsModulo256)
{
    struct Case {
        uint32_t ms;
        int32_t index;
    };
    const Case cases[] = {{0, 0}, {15, 0}, {16, 1}, {0x1234, 0x23}, {4096, 0}, {4095, 255}};
    for (const Case& c : cases) {
        PL_UseVirtualClock(c.ms);
        US_SeedRandom(true);
        EXPECT_EQ(randomIndex, c.index) << "at " << c.ms << " ms";
        EXPECT_EQ(US_Random(), randomTable[(c.index + 1) & 0xFF]);
    }
    PL_UseRealClock();
}

// ---------------------------------------------------------------------------------------
// Start-up

TEST(TextLayerTest, SetupSeedsOnceUntilClosed)
{
    PL_UseVirtualClock(16 * 40);
    US_Setup();
    EXPECT_TRUE(textLayerStarted);
    EXPECT_EQ(randomIndex, 40);

    US_Random();
    PL_UseVirtualClock(16 * 90);
    US_Setup();  // already started: the sequence is left alone
    EXPECT_EQ(randomIndex, 41);

    US_Close();
    EXPECT_FALSE(textLayerStarted);
    US_Setup();
    EXPECT_EQ(randomIndex, 90);
    US_Close();
    PL_UseRealClock();
}

}  // namespace
