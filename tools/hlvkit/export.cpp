/*
 * Writes a loaded data set out as a tree of editable files: PNG images, WAV sounds, and text for
 * palettes, fonts, maps, audio and the demo. WriteSourceTree makes the folders first, then goes
 * through the data kind by kind and stops at the first failed write. Images pass through
 * WriteImagePng, which picks a palette or RGBA file by whether an index is free for transparency.
 * Levels are parsed back and compared before the map format is accepted, and otherwise go out as
 * plane words.
 */
#include "export.h"

#include <png.h>

#include <sys/stat.h>

#include <cstdio>

#include "bytes.h"
#include "gamepal.h"
#include "import.h"
#include "levels/levels.h"

namespace hlv {

// Palette entries run from 0 to 63 and are scaled to 0 to 255 with the fraction dropped: 63 gives
// 255, 32 gives 129. Transparent pixels keep the colour of their index and get alpha 0.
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

// rgba must hold width * height * 4 bytes, rows from top to bottom without gaps.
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
    // libpng reports errors by jumping back to this setjmp, which then returns non-zero. A failure
    // in a png call below therefore lands in this cleanup, which also serves a failed create.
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
    // Closing flushes what stdio still buffers, so a write error may show only here.
    return std::fclose(f) == 0;
}

namespace {

// `clear` is the index written for transparent pixels, or -1.
bool WritePalettePng(const std::string& path, const Image& image, int clear, std::string* error)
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
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The whole palette is stored, so pixels keep the game's own colour indices.
    png_color palette[256];
    for (int c = 0; c < 256; c++) {
        palette[c].red = png_byte(kGamePalette6[3 * c] * 255 / 63);
        palette[c].green = png_byte(kGamePalette6[3 * c + 1] * 255 / 63);
        palette[c].blue = png_byte(kGamePalette6[3 * c + 2] * 255 / 63);
    }
    png_set_PLTE(png, info, palette, 256);
    png_byte alpha[256];
    // tRNS lists alpha from index 0 up, and entries left out count as opaque, so the list can stop
    // at clear. A clear of 3 writes 255, 255, 255, 0.
    if (clear >= 0) {
        for (int c = 0; c <= clear; c++)
            alpha[c] = c == clear ? 0 : 255;
        png_set_tRNS(png, info, alpha, clear + 1, nullptr);
    }
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(image.width));
    // Transparent pixels are replaced by clear, whatever index they held. With clear at -1 the
    // caller has found no such pixel, so the cast value is not used.
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++)
            row[size_t(x)] = image.isOpaque(x, y) ? image.at(x, y) : png_byte(clear);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

bool WriteImagePng(const std::string& path, const Image& image, std::string* error)
{
    // The highest index no opaque pixel uses stands for transparency (-1: none needed,
    // -2: none free).
    const int clear = [&] {
        // Only opaque pixels claim an index; one found solely under transparent pixels is still
        // free.
        bool used[256] = {};
        bool anyClear = false;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                if (image.isOpaque(x, y))
                    used[image.at(x, y)] = true;
                else
                    anyClear = true;
            }
        for (int c = 255; anyClear && c >= 0; c--)
            if (!used[c])
                return c;
        return anyClear ? -2 : -1;
    }();
    // With 256 colours in use and transparency besides, a palette has no room, so the image goes
    // out as RGBA.
    if (clear == -2)
        return WritePng(path, image.width, image.height, ImageRgba(image), error);

    return WritePalettePng(path, image, clear, error);
}

// Writes mono 8-bit PCM with the samples unchanged; rate is in samples per second.
bool WriteWav(const std::string& path, const std::vector<uint8_t>& samples, int rate,
              std::string* error)
{
    Bytes b;
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(t[i]));
    };
    // The RIFF size counts the pad byte that keeps an odd data chunk word-aligned.
    tag("RIFF");
    // 36 is what lies between this field and the samples: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header. Three samples give 36 + 3 + 1 = 40, in a file of 48 bytes.
    Put32(b, uint32_t(36 + samples.size() + samples.size() % 2));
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
    // The data size leaves out the pad byte, unlike the RIFF size above.
    Put32(b, uint32_t(samples.size()));
    b.insert(b.end(), samples.begin(), samples.end());
    if (samples.size() % 2)
        b.push_back(0);
    return WriteFileAtomic(path, b, error);
}

namespace {

// Creates each parent in turn: "a/b" makes "a", then "a/b". The mkdir results are ignored because
// a folder may already exist; the stat at the end decides success.
bool MakeFolder(const std::string& dir)
{
    std::string partial;
    for (size_t i = 0; i <= dir.size(); i++) {
        // partial is empty at the leading slash of an absolute path, so no mkdir is tried there.
        if ((i == dir.size() || dir[i] == '/') && !partial.empty())
            mkdir(partial.c_str(), 0755);
        if (i < dir.size())
            partial += dir[i];
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Pads with zeros to at least the given digits, so names sort in number order: stem "wall", 7 and
// 3 digits give "wall_007.png". Longer numbers are not cut.
std::string Numbered(const std::string& dir, const char* stem, int n, int digits, const char* ext)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_%0*d.%s", stem, digits, n, ext);
    return dir + "/" + name;
}

// An empty plane counts as equal to one filled with zeros, so a level does not fail the comparison
// just because one side leaves a blank plane out.
bool SameLevel(const Level& a, const Level& b)
{
    if (a.name != b.name)
        return false;
    for (int p = 0; p < 3; p++) {
        const std::vector<uint16_t> zeros(size_t(kMapSize) * kMapSize, 0);
        const auto& pa = a.planes[size_t(p)].empty() ? zeros : a.planes[size_t(p)];
        const auto& pb = b.planes[size_t(p)].empty() ? zeros : b.planes[size_t(p)];
        if (pa != pb)
            return false;
    }
    return true;
}

}  // namespace

bool WriteSourceTree(const DataSet& data, const std::string& out, std::vector<std::string>* skipped,
                     std::string* error)
{
    // Returns false so that callers can set the message and leave in one statement.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    auto text = [&](const std::string& path, const std::string& t) {
        return WriteFileAtomic(path, Bytes(t.begin(), t.end()), error);
    };
    // The folders must exist before the writes below. MakeFolder also creates out itself, as their
    // parent.
    for (const char* folder :
         {"walls", "sprites", "sounds", "pictures", "fonts", "maps", "audio", "demo"})
        if (!MakeFolder(out + "/" + folder))
            return fail("cannot create " + out + "/" + folder);

    for (size_t i = 0; i < data.walls.size(); i++)
        if (!WriteImagePng(Numbered(out + "/walls", "wall", int(i), 3, "png"), data.walls[i],
                           error))
            return false;
    for (size_t i = 0; i < data.sprites.size(); i++)
        if (!WriteImagePng(Numbered(out + "/sprites", "sprite", int(i), 3, "png"), data.sprites[i],
                           error))
            return false;
    for (size_t i = 0; i < data.digiSounds.size(); i++)
        if (!WriteWav(Numbered(out + "/sounds", "sound", int(i), 3, "wav"), data.digiSounds[i],
                      7042, error))
            return false;

    // Files carry the chunk number, so absent pictures leave gaps in the numbering and the others
    // keep their names.
    for (int c = 3; c <= 127; c++)
        if (data.pictures[size_t(c)] &&
            !WriteImagePng(Numbered(out + "/pictures", "chunk", c, 3, "png"),
                           *data.pictures[size_t(c)], error))
            return false;
    // The small tiles share one sheet, 12 across and 6 down, so at most 72 fit. Tile 13 lands in
    // column 1 of row 1, with its corner at pixel (8, 8).
    if (!data.tiles8.empty()) {
        Image sheet(12 * 8, 6 * 8);
        for (size_t t = 0; t < data.tiles8.size() && t < 72; t++)
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++)
                    sheet.at(int(t % 12) * 8 + x, int(t / 12) * 8 + y) = data.tiles8[t].at(x, y);
        if (!WriteImagePng(out + "/pictures/tiles8.png", sheet, error))
            return false;
    }
    if (!data.titlePalette.empty() &&
        !text(out + "/pictures/title_palette.txt", FormatPalette(data.titlePalette)))
        return false;

    for (int f = 0; f < 2; f++) {
        std::string t, why;
        // A height of 0 means there is no such font.
        if (data.fonts[size_t(f)].height == 0)
            continue;
        // A font the text format cannot hold is noted in skipped and the export goes on; a failed
        // write ends it.
        if (!FormatFont(data.fonts[size_t(f)], &t, &why))
            skipped->push_back("font " + std::to_string(f) + ": " + why);
        else if (!text(out + "/fonts/font_" + std::to_string(f) + ".txt", t))
            return false;
    }

    char tag[32];
    std::snprintf(tag, sizeof tag, "rlew 0x%04X\n", data.rlewTag);
    if (!text(out + "/maps/maphead.txt",
              std::string("# the run-length tag of the map archive\n") + tag))
        return false;
    // The slot number goes into the file name, so empty slots do not shift the levels after them.
    for (int slot = 0; slot < kMapSlots; slot++) {
        const std::optional<Level>& level = data.levels[size_t(slot)];
        if (!level)
            continue;
        // The map format where it holds the level exactly; the plane words otherwise.
        std::string t, why;
        Level back;
        std::vector<std::string> faults;
        const std::string map = out + "/maps/level" + std::to_string(slot) + ".map";
        // The order matters: the text must be produced before it can be parsed, and back is
        // compared only after a clean parse. A miss at any step leads to the plane words, and the
        // reasons in why and faults are dropped.
        if (WriteTextMap(*level, t, &why) && ParseTextMap(t, map, back, faults) &&
            SameLevel(*level, back)) {
            if (!text(map, t))
                return false;
        } else if (!text(out + "/maps/level" + std::to_string(slot) + ".planes.txt",
                         FormatPlanes(slot, *level))) {
            return false;
        }
    }

    // The chunk number decides the kind: 0 to 80 speaker effects, 81 to 161 FM effects, 162 to 242
    // digitized slots, 243 and up songs. Songs are renumbered from 0, so chunk 243 becomes
    // song_000, while the others keep their chunk number, as in fm_081.
    for (int c = 0; c < kAudioChunks; c++) {
        const Bytes& b = data.audioChunks[size_t(c)];
        bool ok = true;
        if (c >= 81 && c < 162)
            ok = text(Numbered(out + "/audio", "fm", c, 3, "txt"), FormatFmEffect(c, b));
        else if (c >= 243)
            ok = text(Numbered(out + "/audio", "song", c - 243, 3, "txt"), FormatSong(c, b));
        else if (!b.empty())
            ok = text(Numbered(out + "/audio", c < 81 ? "speaker" : "digi", c, 3, "txt"),
                      FormatHex(std::string(c < 81 ? "speaker effect " : "digitized slot ") +
                                    std::to_string(c),
                                b));
        if (!ok)
            return false;
    }
    // An empty demo writes no file and is not an error.
    if (!data.demo.empty() && !text(out + "/demo/demo0.txt", FormatDemo(data.demo)))
        return false;
    return true;
}

}  // namespace hlv
