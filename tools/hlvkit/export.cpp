#include "export.h"

#include <png.h>

#include <cstdio>

#include "bytes.h"
#include "gamepal.h"

namespace hlv {

std::vector<uint8_t> ImageRgba(const Image& image)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(image.width) * image.height * 4);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            const uint8_t c = image.at(x, y);
            for (int k = 0; k < 3; k++)
                rgba.push_back(uint8_t(kGamePalette6[3 * c + k] * 255 / 63));
            rgba.push_back(image.isOpaque(x, y) ? 255 : 0);
        }
    return rgba;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error)
            *error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, rgba.data() + size_t(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool WriteImagePng(const std::string& path, const Image& image, std::string* error)
{
    return WritePng(path, image.width, image.height, ImageRgba(image), error);
}

bool WriteWav(const std::string& path, const std::vector<uint8_t>& samples, int rate,
              std::string* error)
{
    Bytes b;
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(t[i]));
    };
    tag("RIFF");
    Put32(b, uint32_t(36 + samples.size()));
    tag("WAVE");
    tag("fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, uint32_t(rate));
    Put32(b, uint32_t(rate));  // one byte per sample
    Put16(b, 1);
    Put16(b, 8);
    tag("data");
    Put32(b, uint32_t(samples.size()));
    b.insert(b.end(), samples.begin(), samples.end());
    if (samples.size() % 2)
        b.push_back(0);
    return WriteFileAtomic(path, b, error);
}

}  // namespace hlv
