// Latches and fonts read from a graphics archive written by the toolkit: the planar layout
// and font records of the writer and of the drawing code agree.
#include <gtest/gtest.h>

#include <string>

#include "archive_fixture.h"
#include "ks_ca.h"
#include "ks_vh.h"
#include "ks_vl.h"

namespace {

// Pixels are row-major and below `colours`, so the default 250 fits a byte. With seed 1, pixel (1,
// 0) is 31 + 7 = 38. Steps of 31 across and 17 down make neighbours differ, so swapped columns or
// rows show up.
hlv::Image Pattern(int w, int h, int seed, int colours = 250)
{
    hlv::Image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            img.pixels.push_back(static_cast<uint8_t>((x * 31 + y * 17 + seed * 7) % colours));
    return img;
}

// The small data set with every picture the latches need.
hlv::DataSet LatchDataSet()
{
    hlv::DataSet data = SmallDataSet();
    // Widths run from 4 to 20 in steps of four, because the planar layout splits each row into
    // four planes. Chunk 100 becomes 4 x 3.
    for (int c = GR_FIRST_LATCHPIC; c <= GR_LAST_LATCHPIC; c++)
        data.pictures[c] = Pattern(4 * (1 + c % 5), 2 + c % 3, c);
    return data;
}

// Returns void because ASSERT_EQ needs that. 640 x 400 gives scale factor 2, which the font check
// relies on.
void OpenScreen()
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    screenWidth = 640;
    screenHeight = 400;
    fullscreen = false;
    VL_SetVGAPlaneMode();
}

// Valid for 8-bit surfaces only; rows are stepped by pitch, which may exceed the width.
uint8_t Pixel(SDL_Surface* s, int x, int y)
{
    return static_cast<uint8_t*>(s->pixels)[y * s->pitch + x];
}

TEST(LatchArchive, LatchesAndFontMatchTheWrittenImages)
{
    ArchiveDir dir("vh-latches");
    const hlv::DataSet data = LatchDataSet();
    dir.WriteDataSet(data);
    OpenScreen();
    CA_Startup();
    LoadLatchMem();

    // The tiles form a sheet of 8 columns and 9 rows: tile 13 starts at (40, 8).
    for (int t = 0; t < 72; t++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(Pixel(latchpics[0], (t % 8) * 8 + x, (t / 8) * 8 + y),
                          data.tiles8[t].pixels[y * 8 + x])
                    << "tile " << t << " at " << x << "," << y;
    for (int c = GR_FIRST_LATCHPIC; c <= GR_LAST_LATCHPIC; c++) {
        const hlv::Image& img = *data.pictures[c];
        // Slot 0 is the tile sheet; pictures start at slot 2.
        SDL_Surface* s = latchpics[2 + c - GR_FIRST_LATCHPIC];
        ASSERT_EQ(s->w, img.width) << c;
        ASSERT_EQ(s->h, img.height) << c;
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++)
                ASSERT_EQ(Pixel(s, x, y), img.pixels[y * img.width + x]) << c;
        EXPECT_EQ(grsegs[c], nullptr) << "chunk " << c << " stays cached";
    }

    // Font 0's 'A' drawn at scale 2 shows ink where the written glyph is nonzero.
    CA_CacheGrChunk(GR_FONT0);
    fontnumber = 0;
    const hlv::Image& a = data.fonts[0].glyphs['A'];
    uint16_t w = 0, h = 0;
    VW_MeasurePropString("AA", &w, &h);
    // Measured in virtual pixels, before scaling.
    EXPECT_EQ(w, 2 * a.width);
    EXPECT_EQ(h, data.fonts[0].height);
    // Only ink is drawn, so blank glyph pixels must already be 0.
    SDL_FillRect(screenBuffer, nullptr, 0);
    px = 20;
    py = 10;
    fontcolor = 222;
    VWB_DrawPropString("A");
    EXPECT_EQ(px, 20 + a.width);
    // Pen (20, 10) is screen (40, 20), and each glyph pixel covers a 2 x 2 block. The + 1 samples
    // its lower right corner: glyph pixel (3, 2) is read at (47, 25).
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            EXPECT_EQ(Pixel(screenBuffer, 40 + 2 * x + 1, 20 + 2 * y + 1),
                      a.pixels[y * a.width + x] ? 222 : 0)
                << x << "," << y;

    CA_Shutdown();
}

TEST(LatchArchive, MissingChunksAreRejected)
{
    struct Case {
        int chunk;
        const char* message;
    };
    const Case cases[] = {
        {GR_TILES8, "LoadLatchMem: graphics chunk 128 is missing!"},
        {100, "LoadLatchMem: graphics chunk 100 is missing!"},
    };
    for (const Case& c : cases) {
        // Each case starts from a full data set, so just the chunk under test is absent.
        ArchiveDir dir("vh-missing");
        hlv::DataSet data = LatchDataSet();
        if (c.chunk == GR_TILES8)
            data.tiles8.clear();
        else
            data.pictures[c.chunk].reset();
        dir.WriteDataSet(data);
        ProcessResult r = RunReader([] {
            OpenScreen();
            CA_Startup();
            LoadLatchMem();
        });
        EXPECT_TRUE(RejectedWith(r, c.message)) << c.chunk;
    }
}

}  // namespace
