// The play screen around the 3D view: the border, its shaded lines, the status-bar frame, the
// bar itself with its fields, and the bar drawn over a view that fills the screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstring>

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_trig.h"
#include "br_view.h"
#include "ks_ca.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"

namespace {

// Draws the play screen into screenBuffer and reads single pixels back to check where each colour
// lands. Every test runs once per scale factor and works out its expected positions in 320x200
// units multiplied by that factor. Most tests first flood the buffer with 200, so a pixel still at
// 200 shows that the drawing call left it alone. SetUp fixes the screen size, border colour and
// progress values the expectations rely on; tests that compare pictures must also call
// LoadPictures before drawing.
uint8_t At(int x, int y) { return static_cast<uint8_t*>(screenBuffer->pixels)[y * screenBuffer->pitch + x]; }

class PlayScreen : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        PL_UseVirtualClock();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        const int s = GetParam();
        screenWidth = 320 * s;
        screenHeight = 200 * s;
        fullscreen = false;
        VL_SetVGAPlaneMode();
        // All expected positions are multiples of s, so a different scale would make every later
        // check meaningless.
        ASSERT_EQ(scaleFactor, static_cast<unsigned>(s));
        InitTrigTables();
        // The line colours expected below follow from this value: 125 is 127 - 2 and 124 is 127 -
        // 3.
        bordercolor = 127;
        // Zeroed progress gives known fields: levelnum 0 is shown as level 1, and no keys are
        // held.
        std::memset(&progress, 0, sizeof progress);
        progress.hitpoints = 100;
        progress.rounds = 8;
        progress.livesleft = 3;
        progress.gun = 1;
    }

    // The Halvard data set's pictures, as the start-up loads them.
    void LoadPictures()
    {
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        // The working directory belongs to the whole process, so it is changed only for the load
        // and then put back.
        ASSERT_EQ(chdir(BRAKMOR_DATA_DIR), 0);
        std::strcpy(extension, "hlv");
        std::strcpy(graphext, "hlv");
        std::strcpy(audioext, "hlv");
        CA_Startup();
        CA_CacheGrChunk(GR_STATUSBAR);
        LoadLatchMem();
        ASSERT_EQ(chdir(cwd), 0);
    }

    // Screen pixel of the status-bar picture's pixel (x, y), as drawn at the bottom centre.
    static int BarX(int x) { return static_cast<int>((screenWidth - 320 * scaleFactor) / 2 + x * scaleFactor); }
    // Rows count from the top of the 40-row bar: at scale 2, row 16 is 400 - 24 * 2 = 352.
    static int BarY(int y) { return static_cast<int>(screenHeight - (40 - y) * scaleFactor); }
};

TEST_P(PlayScreen, TheBorderFramesTheViewWithShadedLines)
{
    const int s = GetParam(), sw = 320 * s, sh = 200 * s;
    ChangeViewSize(15);
    const int vw = viewPixWidth, vh = viewPixHeight;
    // The view is centred across the screen and, vertically, in the space above the bar.
    const int x0 = sw / 2 - vw / 2, y0 = (sh - 40 * s - vh) / 2;
    // Leaves room for the left line and one border pixel beyond it, so x0 - s - 1 below cannot be
    // negative.
    ASSERT_GT(x0, s);
    SDL_FillRect(screenBuffer, nullptr, 200);
    DrawViewBorder();

    EXPECT_EQ(At(0, 0), 127);
    EXPECT_EQ(At(sw - 1, y0 + 5), 127);
    EXPECT_EQ(At(0, sh - 1), 127) << "the strip left of the bar";
    // The side strip is 8 units wide: at scale 2, column 14 is still border and column 16 is the
    // bar.
    EXPECT_EQ(At(7 * s, sh - 40 * s), 127);
    EXPECT_EQ(At(8 * s, sh - 40 * s), 200) << "the bar itself is left alone";
    EXPECT_EQ(At(sw - 8 * s, sh - 1), 127);
    EXPECT_EQ(At(x0 + vw / 2, y0 + vh / 2), 0) << "the view is cleared";
    EXPECT_EQ(At(x0 - s, y0 - s), 0) << "top and left lines are dark";
    EXPECT_EQ(At(x0 - s, y0 + vh - 1), 0);
    EXPECT_EQ(At(x0 + vw - 1, y0 - s), 0);
    // The right line owns the top-right corner; it runs from y0 - s down through y0 + vh + s - 1.
    EXPECT_EQ(At(x0 + vw, y0 - s), 125) << "bottom and right lines are light";
    EXPECT_EQ(At(x0 + vw, y0 + vh + s - 1), 125);
    EXPECT_EQ(At(x0, y0 + vh), 125);
    EXPECT_EQ(At(x0 - s, y0 + vh), 124) << "the bottom-left corner";
    EXPECT_EQ(At(x0 - s - 1, y0 + vh), 127);
    EXPECT_EQ(At(x0 + vw + s, y0 + vh + s), 127);

    // A full-width view keeps only its bottom line.
    ChangeViewSize(20);
    SDL_FillRect(screenBuffer, nullptr, 200);
    DrawViewBorder();
    // The view now starts at column 0, so there are no side lines and x = 0 already lies inside
    // it.
    const int y20 = (sh - 40 * s - viewPixHeight) / 2;
    EXPECT_EQ(At(0, y20 + viewPixHeight), 125);
    EXPECT_EQ(At(0, y20 + viewPixHeight - 1), 0);
    EXPECT_EQ(At(0, y20), 0);
}

TEST_P(PlayScreen, RefreshingTheSidesRepaintsAroundTheViewOnly)
{
    const int s = GetParam(), sw = 320 * s;
    ChangeViewSize(15);
    const int vw = viewPixWidth, vh = viewPixHeight;
    const int x0 = sw / 2 - vw / 2, y0 = (200 * s - 40 * s - vh) / 2;
    SDL_FillRect(screenBuffer, nullptr, 200);
    RefreshViewSides();
    EXPECT_EQ(At(0, 0), 127);
    EXPECT_EQ(At(x0 - s - 1, y0 + 1), 127);
    // Unlike DrawViewBorder, which clears the view to 0, this call must keep the frame already
    // drawn there.
    EXPECT_EQ(At(x0 + vw / 2, y0 + vh / 2), 200) << "the view itself is not touched";
    EXPECT_EQ(At(x0 - s, y0 - s), 0);
    EXPECT_EQ(At(x0 - s, y0 + vh), 124);
    EXPECT_EQ(At(sw / 2, 200 * s - 1), 200) << "nor is the bar";

    ChangeViewSize(21);
    SDL_FillRect(screenBuffer, nullptr, 200);
    RefreshViewSides();
    EXPECT_EQ(At(0, 0), 200) << "nothing around a view that fills the screen";
}

TEST_P(PlayScreen, ABorderColourOtherThanTheDefaultFramesTheBarToo)
{
    const int s = GetParam(), sw = 320 * s, sh = 200 * s;
    // Zero here, because the screen is exactly 320 * s wide; it keeps the positions relative to
    // the centred bar.
    const int b = (sw - 320 * s) / 2;
    SDL_FillRect(screenBuffer, nullptr, 200);
    DrawStatusFrame(40);
    // Last pixel row of the 3-unit top strip: at scale 2 the strip covers rows 320 to 325.
    EXPECT_EQ(At(0, sh - 37 * s - 1), 40);
    EXPECT_EQ(At(b + 8 * s - 1, sh - 20 * s), 40);
    EXPECT_EQ(At(b + 8 * s, sh - 20 * s), 200);
    EXPECT_EQ(At(sw / 2, sh - 1), 40);
    // The bottom line changes shade along its length, stepping from 40 - 1 to 40 - 2 to 40 - 3.
    EXPECT_EQ(At(b + 9 * s, sh - 3 * s), 39);
    EXPECT_EQ(At(b + 106 * s, sh - 3 * s), 38);
    EXPECT_EQ(At(b + 267 * s, sh - 3 * s), 37);
    EXPECT_EQ(At(b + 310 * s, sh - 4 * s), 200);
    EXPECT_EQ(At(sw - b - 9 * s, sh - 36 * s), 38);
    EXPECT_EQ(At(sw - b - 9 * s, sh - 16 * s), 37);
}

TEST_P(PlayScreen, ThePlayFrameShowsTheBarWithEveryField)
{
    LoadPictures();
    ChangeViewSize(19);
    // Seven digits for a six-column field: the leading 1 is dropped, so column 6 shows 2 and
    // column 11 shows 7.
    progress.points = 1234567;
    DrawPlayFrame();
    // Each field shows its latch picture: compare one pixel of each with the latch itself.
    auto latchPixel = [](int chunk, int x, int y) {
        // Latch pictures start at slot 2, so chunk GR_FIRST_LATCHPIC itself is latchpics[2].
        SDL_Surface* l = latchpics[2 + chunk - GR_FIRST_LATCHPIC];
        return static_cast<uint8_t*>(l->pixels)[y * l->pitch + x];
    };
    // Columns are 8 pixels wide but rows are single pixels: column 21 starts at x = 168. Short
    // numbers are padded on the left with blanks.
    const struct {
        int column, row, chunk;
    } fields[] = {
        {2, 16, GR_DIGIT_BLANK}, {3, 16, GR_DIGIT_0 + 1},  // level 1
        {6, 16, GR_DIGIT_0 + 2}, {11, 16, GR_DIGIT_0 + 7},  // score 234567
        {14, 16, GR_DIGIT_0 + 3},                           // lives
        {21, 16, GR_DIGIT_0 + 1}, {23, 16, GR_DIGIT_0},     // health 100
        {27, 16, GR_DIGIT_BLANK}, {28, 16, GR_DIGIT_0 + 8}, // rounds
        {30, 4, GR_KEY_NONE},     {30, 20, GR_KEY_NONE},
        {32, 8, GR_WEAPON_FIRST + 1}, {17, 4, GR_FACE_FIRST},
    };
    for (const auto& f : fields) {
        const SDL_Surface* l = latchpics[2 + f.chunk - GR_FIRST_LATCHPIC];
        // Every third pixel each way is enough to tell the pictures apart, and ASSERT stops at the
        // first mismatch.
        for (int y = 0; y < l->h; y += 3)
            for (int x = 0; x < l->w; x += 3)
                ASSERT_EQ(At(BarX(f.column * 8 + x), BarY(f.row + y)), latchPixel(f.chunk, x, y))
                    << "column " << f.column << " chunk " << f.chunk << " at " << x << "," << y;
    }
}

TEST_P(PlayScreen, TheBarOverAWholeScreenViewIsDrawnWithItsFields)
{
    LoadPictures();
    ChangeViewSize(21);
    // With a level running and the view filling the screen, DrawScore must leave the view's pixels
    // alone.
    inlevel = true;
    SDL_FillRect(screenBuffer, nullptr, 200);
    progress.points = 42;
    DrawScore();
    EXPECT_EQ(At(BarX(11 * 8), BarY(16)), 200) << "fields are hidden during play";

    // The fields must appear this time, and inlevel must still be true afterwards.
    RedrawStatusInView();
    EXPECT_TRUE(inlevel);
    // The score 42 ends in column 11, so the 2 is compared there, at its own pixel (2, 2).
    SDL_Surface* two = latchpics[2 + GR_DIGIT_0 + 2 - GR_FIRST_LATCHPIC];
    EXPECT_EQ(At(BarX(11 * 8 + 2), BarY(16 + 2)),
              static_cast<uint8_t*>(two->pixels)[2 * two->pitch + 2]);
    EXPECT_EQ(At(BarX(8), BarY(4)), 200) << "the picture's outer edge is left out";
    EXPECT_NE(At(BarX(9), BarY(4)), 200);
}

// Scales 2 and 6 run every test at 640x400 and 1920x1200, and those sizes become the test name
// suffixes.
INSTANTIATE_TEST_SUITE_P(Scales, PlayScreen, ::testing::Values(2, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(320 * info.param) + "x" +
                                    std::to_string(200 * info.param);
                         });

}  // namespace
