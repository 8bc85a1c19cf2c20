// The sign-on picture and the status drawn over it.
#include <gtest/gtest.h>

#include "br_signon.h"
#include "ks_vl.h"

namespace {

// One byte per pixel, row after row. The coordinates are not checked, so callers must stay inside
// the picture.
uint8_t PicturePixel(int x, int y)
{
    return SignonPicture()[y * SIGNON_WIDTH + x];
}

// Every pixel of the rectangle has the colour.
bool AllOf(int x, int y, int w, int h, uint8_t color)
{
    // Stops at the first pixel that differs; an empty rectangle counts as matching.
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            if (PicturePixel(i, j) != color)
                return false;
    return true;
}

TEST(SignonPicture, MetersAndLightsSitInDarkSlots)
{
    // A one-pixel black margin round each meter's column of bars and round each light, with
    // a lighter frame outside it.
    for (int x : SIGNON_METER_X) {
        // Eight columns are one of margin, six of bar and one of margin, from x - 1 to x + 6.
        EXPECT_TRUE(AllOf(x - 1, 89, 8, 80, 0)) << "meter at " << x;
        EXPECT_NE(PicturePixel(x - 2, 120), 0);
        EXPECT_NE(PicturePixel(x + 7, 120), 0);
        EXPECT_NE(PicturePixel(x + 3, 87), 0);
    }
    for (int y : SIGNON_LIGHT_Y) {
        // A light is 12 by 2 pixels, so with its margin the slot measures 14 by 4.
        EXPECT_TRUE(AllOf(SIGNON_LIGHT_X - 1, y - 1, 14, 4, 0)) << "light at " << y;
        EXPECT_NE(PicturePixel(SIGNON_LIGHT_X - 2, y), 0);
        EXPECT_NE(PicturePixel(SIGNON_LIGHT_X + 13, y), 0);
    }
}

class SignonStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The mode is set up from these globals, so they have to be filled in before
        // VL_SetVGAPlaneMode.
        screenWidth = 320;
        screenHeight = 200;
        fullscreen = false;
        VL_SetVGAPlaneMode();
    }
    void TearDown() override { SDL_Quit(); }

    static uint8_t Pixel(int x, int y)
    {
        // Rows are pitch bytes apart, which may be more than the visible width.
        return static_cast<uint8_t*>(screenBuffer->pixels)[y * screenBuffer->pitch + x];
    }
};

TEST_F(SignonStatus, MetersAreFullAndLightsFollowTheDevices)
{
    struct Case {
        bool mouse, joystick, adlib, digi;
        bool lit[4];
    };
    const Case cases[] = {
        {false, false, false, false, {false, false, false, false}},
        {true, false, true, true, {true, false, false, true}},  // digitized wins over FM only
        {false, true, true, false, {false, true, true, false}},
        {true, true, false, true, {true, true, false, true}},
    };
    for (const Case& c : cases) {
        // Wiped for each case, or a light lit by the case before would still show.
        SDL_FillRect(screenBuffer, nullptr, 0);
        DrawSignonStatus(c.mouse, c.joystick, c.adlib, c.digi);
        for (int l = 0; l < 4; l++) {
            const int y = SIGNON_LIGHT_Y[l];
            const uint8_t want = c.lit[l] ? 14 : 0;
            EXPECT_EQ(Pixel(SIGNON_LIGHT_X, y), want) << "light " << l;
            // The first and last pixel of the 12 by 2 light; the two checks after it look just
            // outside.
            EXPECT_EQ(Pixel(SIGNON_LIGHT_X + 11, y + 1), want) << "light " << l;
            EXPECT_EQ(Pixel(SIGNON_LIGHT_X + 12, y), 0);
            EXPECT_EQ(Pixel(SIGNON_LIGHT_X, y + 2), 0);
        }
    }
    for (int x : SIGNON_METER_X) {
        // Bars are 5 rows high and 8 rows apart. From row 163 up to row 91 that makes 72 / 8 + 1 =
        // 10 bars, and the colour drops by one each time, from 79 to 70.
        EXPECT_EQ(Pixel(x, 163), 79);      // bottom bar
        EXPECT_EQ(Pixel(x + 5, 167), 79);
        EXPECT_EQ(Pixel(x, 168), 0);
        EXPECT_EQ(Pixel(x, 91), 70);       // top bar
        EXPECT_EQ(Pixel(x, 90), 0);
        EXPECT_EQ(Pixel(x + 2, 155), 78);  // second bar, and the gap below it
        EXPECT_EQ(Pixel(x + 2, 160), 0);
        EXPECT_EQ(Pixel(x + 6, 163), 0);
    }
}

}  // namespace
