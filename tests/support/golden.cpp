/*
 * Reduces an 8-bit frame to a hash and compares it with the text stored under the frame's name.
 * Pixels are hashed as palette indices, so a change in gamepal alone does not alter the result;
 * the palette matters just for the PNG written when goldens are updated or a frame mismatches.
 * Expected hashes come from the source tree, while mismatch pictures go to the test output folder.
 */
#include "support/golden.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "ks_vl.h"
#include "support/process.h"

namespace {

std::string GoldenPath(const std::string& name, const char* suffix)
{
    return std::string(BRAKMOR_SOURCE_DIR) + "/tests/golden/" + name + suffix;
}

// A mismatching frame goes to the build tree: a test run never writes into the sources.
std::string MismatchName(const std::string& name)
{
    return "golden/" + name + ".actual.png";
}

}  // namespace

std::string FrameHash(const uint8_t* pixels, int width, int height, int pitch)
{
    uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Rows start pitch bytes apart but only width bytes of each are read, so padding does
            // not affect the hash. FNV-1a needs the XOR before the multiply.
            h ^= pixels[y * pitch + x];
            h *= 1099511628211ull;
        }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

bool WriteFramePng(const std::string& path, const uint8_t* pixels, int width, int height,
                   int pitch)
{
    // Closes the file on each return below, including the one reached through longjmp.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // With no error handlers given above, a libpng error in the later calls jumps back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; i++)
        palette[i] = {gamepal[i].r, gamepal[i].g, gamepal[i].b};
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, const_cast<png_bytep>(pixels + y * pitch));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void ExpectGoldenFrame(const std::string& name, const uint8_t* pixels, int width, int height,
                       int pitch)
{
    const std::string hash = FrameHash(pixels, width, height, pitch);
    if (std::getenv("BRAKMOR_UPDATE_GOLDEN")) {
        std::ofstream(GoldenPath(name, ".hash")) << hash << "\n";
        ASSERT_TRUE(WriteFramePng(GoldenPath(name, ".png"), pixels, width, height, pitch));
        return;
    }
    // Stays empty when the hash file is missing, which cannot equal 16 digits, so a new frame
    // fails until its golden is made.
    std::string expected;
    std::ifstream(GoldenPath(name, ".hash")) >> expected;
    if (hash == expected) {
        // Drops the picture left by an earlier mismatch of this frame.
        std::remove((std::string(BRAKMOR_TEST_OUTPUT) + "/" + MismatchName(name)).c_str());
        return;
    }
    const std::string actual = TestOutputPath(MismatchName(name));
    WriteFramePng(actual, pixels, width, height, pitch);
    ADD_FAILURE() << "frame " << name << " hashes to " << hash << ", expected "
                  << (expected.empty() ? "(none)" : expected) << "; see " << actual;
}
