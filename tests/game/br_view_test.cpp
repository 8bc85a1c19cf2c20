// Trigonometric tables, projection constants, view sizes and the eye placement.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "br_def.h"
#include "br_game.h"
#include "br_play.h"
#include "br_trig.h"
#include "br_view.h"
#include "ks_vl.h"

namespace {

// ---------------------------------------------------------------------------------------
// Fixed point

TEST(FixedMul, RoundsHalfUpAndKeepsTheLowWord)
{
    // The cases fit a 64-bit product plus 0x8000, shifted right by 16. For -3 * 0x8000 that is
    // -98304 + 32768 = -65536, which shifts to -1.
    struct Case {
        int32_t a, b, expected;
    } const cases[] = {
        {0x10000, 0x10000, 0x10000},
        {0x18000, 0x20000, 0x30000},
        {1, 0x8000, 1},            // exactly one half rounds up
        {1, 0x7FFF, 0},
        {-1, 0x8000, 0},           // -0.5 rounds towards +infinity
        {-3, 0x8000, -1},          // -1.5 as well
        {-0x10000, 0x5700, -0x5700},
        {0x40000000, 0x40000000, 0},  // 2^44: only the low 32 bits survive
        {0x7FFFFFFF, 0x10000, 0x7FFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedMul(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

// ---------------------------------------------------------------------------------------
// Tables

TEST(TrigTables, SinesCarryTheSinglePrecisionAccumulation)
{
    // The exact sine of 30 degrees would be 32768; the expected 32767 keeps the error of the
    // summed single-precision angle, so a more accurate way of filling the table would fail here.
    InitTrigTables();
    struct Row {
        int degree;
        int32_t value;
    } const rows[] = {
        {0, 0},       {180, 0},     {360, 0},      {1, 1143},      {30, 32767},
        {45, 46340},  {89, 65526},  {90, 65536},   {91, 65526},    {270, -65536},
        {359, -1143}, {449, 65526}, {150, 32767},  {210, -32767},  {330, -32767},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sinByDegree[r.degree], r.value) << "degree " << r.degree;
    // The table runs a quarter turn past 360 so that a cosine can be read as the sine 90 entries
    // further on, without wrapping the index.
    for (int i = 0; i < 90; i++)
        EXPECT_EQ(sinByDegree[i + 360], sinByDegree[i]) << "degree " << i;
    for (int i = 0; i < 360; i++)
        EXPECT_EQ(cosByDegree[i], sinByDegree[i + 90]) << "degree " << i;
}

TEST(TrigTables, TangentsOfTheMiddleOfEachStep)
{
    // Entry i is the tangent at i + 0.5 tenths of a degree. Entry 0 is tan(0.05) * 65536 = 57, and
    // 449 and 450 lie on either side of 45 degrees, just below and above 65536. Sampling the
    // middle also keeps the last entry finite.
    InitTrigTables();
    struct Row {
        int fine;
        int32_t value;
    } const rows[] = {
        {0, 57}, {1, 171}, {449, 65421}, {450, 65650}, {898, 25032852}, {899, 75098708},
    };
    for (const Row& r : rows)
        EXPECT_EQ(tanByFine[r.fine], r.value) << "fine angle " << r.fine;
    for (int i = 1; i < ANG90; i++)
        EXPECT_GT(tanByFine[i], tanByFine[i - 1]) << "fine angle " << i;
}

// ---------------------------------------------------------------------------------------
// Projection and view sizes on a real (dummy-driver) screen

class ViewScreen : public ::testing::Test {
protected:
    // Returns void because ASSERT_EQ needs that. A failed assertion leaves just this helper, and
    // the calling test would run on. The size goes into screenWidth and screenHeight before the
    // mode is set.
    void OpenScreen(uint32_t width, uint32_t height)
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screenWidth = width;
        screenHeight = height;
        VL_SetVGAPlaneMode();
        InitTrigTables();
    }
    // GoogleTest calls this even after a failed assertion in the test body, so the next test can
    // open a screen of another size.
    void TearDown() override { SDL_Quit(); }
};

TEST_F(ViewScreen, ProjectionOfA640And320WideView)
{
    OpenScreen(640, 400);
    ApplyViewSize(640, 400);
    EXPECT_EQ(eyeSetback, EYE_SETBACK);
    // Half the width times 44800 / 32768 gives 437.5, cut to 437. The height dividend follows from
    // the cut value: 437 * 1024 = 447488.
    EXPECT_EQ(projScale, 437);
    EXPECT_EQ(heightDividend, 447488);
    EXPECT_EQ(columnFineOffset[0], 360);
    EXPECT_EQ(columnFineOffset[319], 0);
    EXPECT_EQ(columnFineOffset[320], 0);
    EXPECT_EQ(columnFineOffset[639], -360);
    for (int i = 0; i < 320; i++) {
        // The offsets mirror about the middle, left positive and right negative, in tenths of a
        // degree. An even width has no single centre column, so both middle columns hold 0.
        EXPECT_EQ(columnFineOffset[639 - i], -columnFineOffset[i]) << "column " << i;
        if (i > 0) {
            EXPECT_LE(columnFineOffset[i], columnFineOffset[i - 1]) << "column " << i;
        }
    }

    ApplyViewSize(320, 160);
    EXPECT_EQ(projScale, 218);
    EXPECT_EQ(heightDividend, 223232);
    EXPECT_EQ(columnFineOffset[0], 360);
    EXPECT_EQ(columnFineOffset[159], 0);
    EXPECT_EQ(columnFineOffset[160], 0);
    EXPECT_EQ(columnFineOffset[319], -360);
}

TEST_F(ViewScreen, ApplyViewSizeRoundsToSixteenColumnsAndEvenRows)
{
    OpenScreen(640, 400);
    // 623 is cut down to 38 * 16 = 608 columns and 301 to 300 rows. The view is centred in the
    // width, (640 - 608) / 2 = 16, and in the 320 rows above the status bar, (320 - 300) / 2 = 10.
    EXPECT_TRUE(ApplyViewSize(623, 301));
    EXPECT_EQ(viewPixWidth, 608);
    EXPECT_EQ(viewPixHeight, 300);
    EXPECT_EQ(viewMidX, 303);
    EXPECT_EQ(viewLeft, 16);
    EXPECT_EQ(viewTop, 10);
}

// One screen size and step with the rectangle expected from it. The offset counts bytes from the
// start of the buffer, so it depends on the buffer's row length and not just on the screen width.
struct ViewCase {
    uint32_t screenW, screenH;
    int32_t step;
    int32_t width, height, left, top, offset, midX, slack;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ViewCase; without it a failing case is shown as raw bytes.
void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.screenW << "x" << c.screenH << " step " << c.step;
}

class ViewSizeSteps : public ViewScreen, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewSizeSteps, StepGivesTheViewRectangle)
{
    const ViewCase& c = GetParam();
    OpenScreen(c.screenW, c.screenH);
    ChangeViewSize(c.step);
    EXPECT_EQ(viewSizeStep, c.step);
    EXPECT_EQ(viewPixWidth, c.width);
    EXPECT_EQ(viewPixHeight, c.height);
    EXPECT_EQ(viewLeft, c.left);
    EXPECT_EQ(viewTop, c.top);
    EXPECT_EQ(viewBufOffset, c.offset);
    // Ties the offset to the real pitch, which for the 322-wide screen is 324: using the width
    // would land two bytes short on each row.
    EXPECT_EQ(viewBufOffset, viewTop * screenBuffer->pitch + viewLeft);
    EXPECT_EQ(viewMidX, c.midX);
    EXPECT_EQ(aimSlack, c.slack);
    // Truncated, not rounded: for a 752-wide view, 376 * 44800 / 32768 = 514.06 becomes 514.
    EXPECT_EQ(projScale, static_cast<int32_t>(c.width / 2 * 44800.0 / 32768));
    EXPECT_EQ(columnFineOffset[c.width / 2 - 1], 0);
    EXPECT_EQ(columnFineOffset[c.width / 2], 0);
}

// Worked case, 800x600 at step 19: the width 19 * 16 * 800 / 320 = 760 is cut to 752, the height
// is 19 * 16 * 0.5 * 600 / 200 = 456. Left is (800 - 752) / 2 = 24, top is (520 - 456) / 2 = 32,
// and the slack is a tenth of the width, 75.
INSTANTIATE_TEST_SUITE_P(
    Screens, ViewSizeSteps,
    ::testing::Values(
        ViewCase{640, 400, 19, 608, 304, 16, 8, 5136, 303, 60},
        ViewCase{640, 400, 20, 640, 320, 0, 0, 0, 319, 64},
        ViewCase{640, 400, 21, 640, 400, 0, 0, 0, 319, 64},
        ViewCase{640, 400, 4, 128, 64, 256, 128, 128 * 640 + 256, 63, 12},
        // 600 is not twice 200 plus a status bar's worth: step 20 fills the space above it.
        ViewCase{800, 600, 20, 800, 520, 0, 0, 0, 399, 80},
        ViewCase{800, 600, 19, 752, 456, 24, 32, 32 * 800 + 24, 375, 75},
        // 4*16*0.5*768/200 = 122.88, truncated (and already even).
        ViewCase{1024, 768, 4, 192, 122, 416, 263, 263 * 1024 + 416, 95, 19},
        ViewCase{320, 200, 21, 320, 200, 0, 0, 0, 159, 32},
        // An odd screen height: the whole-screen view is one line short and stays at the
        // top-left corner instead of being placed above the screen.
        ViewCase{640, 401, 21, 640, 400, 0, 0, 0, 319, 64},
        // A width that is not a multiple of four: buffer rows are 324 bytes apart.
        ViewCase{322, 200, 19, 304, 152, 9, 4, 4 * 324 + 9, 151, 30}));

TEST_F(ViewScreen, PreviewLeavesTheGeometryAsItWas)
{
    OpenScreen(640, 400);
    ChangeViewSize(19);
    // Copied by value, since the preview could overwrite the global table in place.
    const std::vector<int16_t> offsets(columnFineOffset, columnFineOffset + screenWidth);
    const int32_t before[] = {viewPixWidth, viewPixHeight, projScale, heightDividend,
                              viewLeft,     viewTop,       viewBufOffset, viewSizeStep};

    // The filler 55 is not black, so a pixel that the preview failed to touch shows up as an
    // error. The size uses the pitch to cover any padding at the row ends.
    std::memset(screenBuffer->pixels, 55, screenBuffer->pitch * screenBuffer->h);
    PreviewViewSize(21);
    const int32_t after[] = {viewPixWidth, viewPixHeight, projScale, heightDividend,
                             viewLeft,     viewTop,       viewBufOffset, viewSizeStep};
    for (size_t i = 0; i < std::size(before); i++)
        EXPECT_EQ(after[i], before[i]) << "value " << i;
    EXPECT_EQ(std::vector<int16_t>(columnFineOffset, columnFineOffset + screenWidth), offsets);

    // The whole-screen preview blacks out the screen.
    const auto* pixels = static_cast<const uint8_t*>(screenBuffer->pixels);
    // Steps of 37 and 29 sample scattered points over the whole screen instead of testing each
    // pixel.
    for (int y = 0; y < screenBuffer->h; y += 37)
        for (int x = 0; x < screenBuffer->w; x += 29)
            ASSERT_EQ(pixels[y * screenBuffer->pitch + x], 0) << x << "," << y;

    // A smaller step draws the border round a view of that step's size (128x64 here), in the
    // border colour, with the view itself cleared; the geometry stays that of step 19.
    std::memset(screenBuffer->pixels, 55, screenBuffer->pitch * screenBuffer->h);
    PreviewViewSize(4);
    EXPECT_EQ(pixels[0], bordercolor);
    // The 128x64 view covers columns 256 to 383 and rows 128 to 191, so (200, 100) lies in the
    // border and (320, 160) in the middle of the view.
    EXPECT_EQ(pixels[100 * screenBuffer->pitch + 200], bordercolor) << "outside the 128x64 view";
    EXPECT_EQ(pixels[160 * screenBuffer->pitch + 320], 0) << "inside the 128x64 view";
    const int32_t afterSmall[] = {viewPixWidth, viewPixHeight, projScale, heightDividend,
                                  viewLeft,     viewTop,       viewBufOffset, viewSizeStep};
    for (size_t i = 0; i < std::size(before); i++)
        EXPECT_EQ(afterSmall[i], before[i]) << "value " << i;
    EXPECT_EQ(std::vector<int16_t>(columnFineOffset, columnFineOffset + screenWidth), offsets);
}

// ---------------------------------------------------------------------------------------
// The eye

TEST(PlaceEye, SitsBehindThePlayerAlongItsFacing)
{
    // PlaceEye reads the sine tables and eyeSetback. No view size is applied in this test, so both
    // must be set up by hand first.
    InitTrigTables();
    eyeSetback = EYE_SETBACK;
    // PlaceEye finds the player through playeractor; the loop below changes the same record
    // through this reference.
    objstruct& player = objlist[0];
    playeractor = &player;

    // Builds a coordinate with the tile in the high 16 bits and the fraction in the low 16. In the
    // first case 0x30100 - 0x5700 = 0x2AA00, so the eye's tile becomes 2 although the player
    // stands in 3.
    auto T = [](int tile, int32_t fraction) { return (tile << 16) + fraction; };
    struct Case {
        int16_t facing;
        int32_t posx, posy;
        int32_t eyeX, eyeY;
        int16_t tileX, tileY;
    } const cases[] = {
        // Facing east: the eye moves west, across the tile's west edge.
        {0, T(3, 0x100), T(5, 0x8000), T(3, 0x100) - 0x5700, T(5, 0x8000), 2, 5},
        // Facing north (towards smaller y): the eye moves south.
        {90, T(3, 0x8000), T(5, 0xA900), T(3, 0x8000), T(6, 0), 3, 6},
        {180, T(3, 0x8000), T(5, 0x8000), T(3, 0x8000) + 0x5700, T(5, 0x8000), 3, 5},
        {270, T(3, 0x8000), T(5, 0x8000), T(3, 0x8000), T(5, 0x8000) - 0x5700, 3, 5},
        // 45 degrees: sine = cosine = 46340; 0x5700 * 46340 / 65536 = 15748.36, rounded to 15748.
        {45, 10 << 16, 10 << 16, (10 << 16) - 15748, (10 << 16) + 15748, 9, 10},
    };
    for (const Case& c : cases) {
        player.facing = c.facing;
        player.posx = c.posx;
        player.posy = c.posy;
        PlaceEye();
        EXPECT_EQ(eyeAngle, c.facing);
        // Fine angles count ten to the degree, so facing 45 gives 450.
        EXPECT_EQ(eyeFine, c.facing * 10);
        EXPECT_EQ(eyeSin, sinByDegree[c.facing]);
        EXPECT_EQ(eyeCos, cosByDegree[c.facing]);
        EXPECT_EQ(eyeX, c.eyeX) << "facing " << c.facing;
        EXPECT_EQ(eyeY, c.eyeY) << "facing " << c.facing;
        // The tile comes from the eye's position and not the player's. Facing 90, 0x5A900 + 0x5700
        // = 0x60000, exactly the first point of tile 6.
        EXPECT_EQ(eyeTileX, c.tileX) << "facing " << c.facing;
        EXPECT_EQ(eyeTileY, c.tileY) << "facing " << c.facing;
    }
}

}  // namespace
