/*
 * Checks the little-endian read, write and append helpers against fixed byte patterns. The first
 * test reads overlapping fields from one constant buffer, so signed and unsigned results can be
 * compared on the same bytes. The second runs a table of cases through both a raw buffer and a
 * vector, then reads the value back from the buffer.
 */
#include "le_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The values sit at an odd offset inside a larger buffer, framed by bytes that must stay.
TEST(LittleEndianBytes, ReadsEachWidthAtAnOddOffset)
{
    const uint8_t b[] = {0xEE, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xEE};
    EXPECT_EQ(LE_Read16(b + 1), 0x1234u);
    // FE FF is 0xFFFE: -2 as a signed 16-bit value, 65534 in the unsigned read below.
    EXPECT_EQ(LE_ReadS16(b + 3), -2);
    EXPECT_EQ(LE_Read16(b + 3), 0xFFFEu);
    EXPECT_EQ(LE_Read24(b + 5), 0x345678u);
    EXPECT_EQ(LE_Read32(b + 5), 0x12345678u);
    EXPECT_EQ(LE_ReadS32(b + 1), static_cast<int32_t>(0xFFFE1234u));
    EXPECT_LT(LE_ReadS32(b + 1), 0);
}

TEST(LittleEndianBytes, WritesEachWidthAndReadsItBack)
{
    struct Case {
        int width;
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {2, 0xBEEF, {0xEF, 0xBE}},
        {2, 0x1FFFF, {0xFF, 0xFF}},  // only the low 16 bits are stored
        {3, 0xFFFFFF, {0xFF, 0xFF, 0xFF}},
        {3, 0x0A0B0C, {0x0C, 0x0B, 0x0A}},
        {4, 0x80000001, {0x01, 0x00, 0x00, 0x80}},
        {4, static_cast<uint32_t>(-300), {0xD4, 0xFE, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " bytes of " << c.value);
        uint8_t buffer[7] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        std::vector<uint8_t> appended = {0x55};
        uint32_t back = 0;
        switch (c.width) {
        case 2:
            LE_Write16(buffer + 1, c.value);
            LE_Append16(appended, c.value);
            back = LE_Read16(buffer + 1);
            break;
        case 3:
            LE_Write24(buffer + 1, c.value);
            LE_Append24(appended, c.value);
            back = LE_Read24(buffer + 1);
            break;
        case 4:
            LE_Write32(buffer + 1, c.value);
            LE_Append32(appended, c.value);
            back = LE_Read32(buffer + 1);
            break;
        }
        EXPECT_EQ(std::vector<uint8_t>(buffer + 1, buffer + 1 + c.width), c.bytes);
        EXPECT_EQ(buffer[0], 0xAA);
        // The byte just past the value must keep its 0xAA; for width 4 that is index 5, still
        // inside the buffer.
        EXPECT_EQ(buffer[1 + c.width], 0xAA);
        ASSERT_EQ(appended.size(), 1u + c.bytes.size());
        EXPECT_EQ(appended[0], 0x55);
        EXPECT_EQ(std::vector<uint8_t>(appended.begin() + 1, appended.end()), c.bytes);
        // Narrow widths lose their high bits: for width 2 the mask is 0xFFFF, so 0x1FFFF comes
        // back as 0xFFFF. Width 4 skips the mask because shifting a 32-bit 1 by 32 is undefined.
        EXPECT_EQ(back, c.width == 4 ? c.value : c.value & ((1u << 8 * c.width) - 1));
    }
    uint8_t s[2];
    LE_Write16(s, static_cast<uint16_t>(int16_t{-32768}));
    EXPECT_EQ(LE_ReadS16(s), -32768);
}

}  // namespace
