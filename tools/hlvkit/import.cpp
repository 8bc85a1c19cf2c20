/*
 * Reads a source tree of PNG, WAV and text files into a DataSet, and holds the text forms in which
 * fonts, maps, audio and the demo are written and read back. TreeParts finds which part folders
 * exist; ImportTree then runs one Importer method for each requested part, and these methods
 * replace the items a file was given for and leave the others as the content steps made them.
 * Faults go to a shared message list while reading goes on, so one run can report many, and the
 * final result is false if the importer noted one. The Format functions and their Parse partners
 * must agree on layout: several formatters parse their own output and fall back to plain hex when
 * the bytes differ.
 */
#include "import.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "gamepal.h"
#include "levels/levels.h"

namespace hlv {

namespace {

// Taking a long makes a uint8_t or int8_t argument print as a number; appended to a string
// directly it would become a character.
std::string Str(long v)
{
    return std::to_string(v);
}

// A failed stat counts as no directory, so a missing path and an unreachable one look the same
// here. A symbolic link to a directory is accepted, because stat follows links.
bool IsDir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The digits argument is a minimum width padded with zeros: ("wall", 7, 3, "png") gives
// wall_007.png. Importer has a member of the same name that hides this one, which is why its
// methods call hlv::Numbered.
std::string Numbered(const char* stem, int n, int digits, const char* ext)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_%0*d.%s", stem, digits, n, ext);
    return name;
}

// Reports a read failure itself, so callers must not add a second message; they still have to note
// the failure in their own state.
bool ReadText(const std::string& path, std::string* text, Messages* errors)
{
    Bytes b;
    if (!ReadWholeFile(path, &b)) {
        errors->push_back(path + ": cannot be read");
        return false;
    }
    text->assign(b.begin(), b.end());
    return true;
}

// ---------------------------------------------------------------------------------------
// Text: lines with their numbers, `#` comments and blank lines left out.

struct Line {
    // Counted from 1 over all lines of the text, blank and comment lines included, so that fault
    // messages match what an editor shows.
    int number;
    std::vector<std::string> words;
};

// Each returned line holds at least one word, so parsers may look at words[0] without a check.
// With comments set to false a `#` is kept as text, which ParseFont uses to apply its own comment
// rule.
std::vector<Line> Lines(const std::string& text, bool comments = true)
{
    std::vector<Line> lines;
    int number = 0;
    size_t at = 0;
    // A last line without a newline is still read: end becomes the text size and at then moves
    // past it, which ends the loop. An empty line after a final newline is dropped below.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        number++;
        if (comments && line.find('#') != std::string::npos)
            line.erase(line.find('#'));
        Line l{number, {}};
        size_t i = 0;
        while (i < line.size()) {
            // The cast keeps bytes above 127 from reaching isspace as negative values, which is
            // undefined. A carriage return counts as space, so files with CRLF line ends read the
            // same.
            while (i < line.size() && std::isspace(uint8_t(line[i])))
                i++;
            size_t j = i;
            while (j < line.size() && !std::isspace(uint8_t(line[j])))
                j++;
            if (j > i)
                l.words.push_back(line.substr(i, j - i));
            i = j;
        }
        if (!l.words.empty())
            lines.push_back(l);
        at = end + 1;
    }
    return lines;
}

// A number in decimal or 0x hexadecimal within [lo, hi].
bool Number(const std::string& word, long lo, long hi, long* out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes the base from the prefix: 0x1F is 31, and a leading zero means octal, so 010 is
    // 8. errno is cleared first because strtol sets it on overflow but does not reset it on
    // success.
    const long v = std::strtol(word.c_str(), &end, 0);
    // A nonzero *end means characters were left over, as in `12a`. On each failure *out keeps its
    // old value.
    if (errno || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// Collects the faults of one text. ok stays false once a fault is noted, while most parsers go on
// to the next line so that later faults are listed too; their return value is this flag.
struct Reader {
    std::string source;
    Messages* errors;
    bool ok = true;
    void Fault(int line, const std::string& what)
    {
        errors->push_back(source + ":" + Str(line) + ": " + what);
        ok = false;
    }
    // Gives 0 after a fault, even where 0 lies outside lo..hi, so a caller must test ok before it
    // relies on the range. ParseFont does so before it makes a glyph of the given width.
    long Get(const Line& l, size_t word, long lo, long hi, const char* what)
    {
        long v = 0;
        if (word >= l.words.size())
            Fault(l.number, std::string("missing ") + what);
        else if (!Number(l.words[word], lo, hi, &v))
            Fault(l.number, "`" + l.words[word] + "` is not a " + what + " (" + Str(lo) + ".." +
                                Str(hi) + ")");
        return v;
    }
    void HexBytes(const Line& l, size_t from, Bytes* out)
    {
        for (size_t w = from; w < l.words.size(); w++) {
            const std::string& word = l.words[w];
            long v = 0;
            // The length and digit tests are needed because Number alone would take `5` or `005`
            // after the 0x prefix, and a dropped or doubled digit would then pass unnoticed.
            if (word.size() != 2 || !std::isxdigit(uint8_t(word[0])) ||
                !std::isxdigit(uint8_t(word[1])) || !Number("0x" + word, 0, 255, &v)) {
                Fault(l.number, "`" + word + "` is not a byte in two hexadecimal digits");
                // The bad word adds no byte, so the output comes out shorter, but ok is already
                // false and the rest of the line is still examined.
                continue;
            }
            out->push_back(uint8_t(v));
        }
    }
};

// The `hex` form every text piece may take: `hex` on the first line, then the bytes.
bool IsHexForm(const std::vector<Line>& lines)
{
    // The word must stand alone on the first line that is neither blank nor a comment, so a title
    // comment above it is fine.
    return !lines.empty() && lines[0].words.size() == 1 && lines[0].words[0] == "hex";
}

// The argument first skips the `hex` line when there is one. No lines after it gives an empty
// chunk and success.
bool HexBody(const std::vector<Line>& lines, size_t first, Reader& r, Bytes* out)
{
    out->clear();
    for (size_t i = first; i < lines.size(); i++)
        r.HexBytes(lines[i], 0, out);
    return r.ok;
}

std::string HexLines(const Bytes& b, size_t from = 0)
{
    std::string t;
    char hex[4];
    for (size_t i = from; i < b.size(); i++) {
        std::snprintf(hex, sizeof hex, "%02x", b[i]);
        t += hex;
        // Rows are counted from the first byte printed, not from the start of the chunk: 33 bytes
        // make one row of 32 and one row of 1. The last byte ends with a newline, and no bytes
        // give an empty string.
        t += ((i - from) % 32 == 31 || i + 1 == b.size()) ? "\n" : " ";
    }
    return t;
}

std::string HexForm(const std::string& title, const Bytes& b)
{
    // The title line starts with `#`, so Lines drops it and `hex` is the first line that IsHexForm
    // sees.
    return "# " + title + ", " + Str(long(b.size())) + " bytes, as they are stored\nhex\n" +
           HexLines(b);
}

// The readable form when it reads back to the same bytes, the hex form otherwise.
std::string Checked(const std::string& readable, const std::string& title, const Bytes& b,
                    bool (*parse)(const std::string&, const std::string&, Bytes*, Messages*))
{
    // A parse fault here is no error for the user, it just selects the hex form, so its messages
    // are thrown away. A demo whose level byte is 0xFF is an example: it prints as `level -1`,
    // ParseDemo refuses that, and the hex form is kept.
    Bytes back;
    Messages ignored;
    if (parse(readable, "", &back, &ignored) && back == b)
        return readable;
    return HexForm(title, b);
}

// The order is the byte order in the chunk: entry i is stored at offset 6 + i, by FormatFmEffect
// and ParseFmEffect alike. Moving a name changes which byte it stands for.
const char* const kFmFields[] = {"modChar",   "carChar",    "modScale",   "carScale", "modAttack",
                                 "carAttack", "modSustain", "carSustain", "modWave",  "carWave"};

// Font pixels: `.` no ink, `X` ink of value 1, then 2..9 and a..z for other values.
const char kInk[] = ".X23456789abcdefghijklmnopqrstuvwxyz";

// ---------------------------------------------------------------------------------------
// PNG

struct PngFile {
    int width = 0, height = 0;
    bool indexed = false;             // indices in the game palette (exactly)
    std::vector<uint8_t> index;       // when indexed
    std::vector<uint8_t> rgba;        // otherwise
    std::vector<uint8_t> clearIndex;  // when indexed: 1 where the palette entry is transparent
};

// On failure *why gets a phrase without the path, which the caller puts in front. On success
// either index and clearIndex are filled or rgba is, as the indexed flag tells.
bool LoadPng(const std::string& path, PngFile* out, std::string* why)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        *why = "cannot be read";
        return false;
    }
    uint8_t sig[8];
    if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8)) {
        *why = "is not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error in the calls below by jumping back to this setjmp with a nonzero
    // value, so a file cut off in the middle ends here as damaged.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *why = "is a damaged PNG file";
        return false;
    }
    png_init_io(png, f.get());
    // The signature was already read from the file above; without this call libpng would look for
    // it in the bytes that follow.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Checked before the buffers are made, so the pixels take at most 4096 x 4096 x 4 bytes, which
    // is 64 MiB.
    if (w == 0 || h == 0 || w > 4096 || h > 4096) {
        png_destroy_read_struct(&png, &info, nullptr);
        *why = "has an unusable size";
        return false;
    }
    out->width = int(w);
    out->height = int(h);
    // An 8-bit indexed PNG whose palette is the game's keeps its indices: colours the game
    // palette holds twice then stay the index they were.
    bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                   png_get_bit_depth(png, info) == 8;
    // The 6-bit palette is scaled to 8 bits with integer division, so 63 becomes 255 and 32
    // becomes 129. The stored palette must use that same rounding, since a difference of 1 in one
    // channel sends the picture down the RGBA path.
    if (indexed) {
        png_colorp plte = nullptr;
        int entries = 0;
        png_get_PLTE(png, info, &plte, &entries);
        // Only the entries present are compared, so a palette shorter than 256 still counts when
        // it matches the start of the game's.
        for (int i = 0; i < entries && indexed; i++)
            indexed = plte[i].red == kGamePalette6[3 * i] * 255 / 63 &&
                      plte[i].green == kGamePalette6[3 * i + 1] * 255 / 63 &&
                      plte[i].blue == kGamePalette6[3 * i + 2] * 255 / 63;
        if (indexed) {
            // The transparency list may be shorter than the palette; entries it does not reach
            // stay 0, which means opaque. Alpha 127 counts as clear and 128 as opaque, the same
            // limit that ReadImagePng uses for RGBA.
            out->clearIndex.assign(256, 0);
            png_bytep alpha = nullptr;
            int alphas = 0;
            if (png_get_tRNS(png, info, &alpha, &alphas, nullptr))
                for (int i = 0; i < alphas && i < 256; i++)
                    out->clearIndex[size_t(i)] = alpha[i] < 128;
        }
    }
    // Brings the other formats to 8-bit RGBA: palettes and low-depth grey are expanded, 16-bit
    // channels cut to 8, grey spread to three channels, and an alpha of 255 added where the file
    // has none. An indexed PNG with a foreign palette comes this way too.
    if (!indexed) {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Must come before png_read_update_info; it lets png_read_image put the passes of an
    // interlaced file together.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(w) * (indexed ? 1 : 4);
    // The row pointers below are spaced by rowBytes, so libpng must be about to write exactly that
    // many bytes a row; a longer row would run into the next one and past the end of the buffer.
    if (png_get_rowbytes(png, info) != rowBytes) {
        png_destroy_read_struct(&png, &info, nullptr);
        *why = "has an unsupported pixel format";
        return false;
    }
    std::vector<uint8_t>& pixels = indexed ? out->index : out->rgba;
    pixels.assign(rowBytes * h, 0);
    // These point into the pixel buffer, which must not be resized until the image has been read.
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; y++)
        rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out->indexed = indexed;
    return true;
}

// Squared distance in 8-bit RGB between a pixel and a palette entry: off by 2 in red and 1 in
// green gives 5. It is 0 just for an exact match, which ReadImagePng uses to stop its search and
// to tell whether a colour was in the palette.
int Distance(const uint8_t* rgb, int index)
{
    int d = 0;
    for (int k = 0; k < 3; k++) {
        const int e = int(rgb[k]) - kGamePalette6[3 * index + k] * 255 / 63;
        d += e * e;
    }
    return d;
}

// ---------------------------------------------------------------------------------------
// WAV

constexpr int kGameRate = 7042;

// Walks the chunks until the first data chunk and copies its bytes as stored. The format values
// are handed over unjudged, apart from the compression code; ReadWavSamples decides which of them
// it can use.
bool ParseWav(const Bytes& b, int* channels, int* rate, int* bits, Bytes* data, std::string* why)
{
    // The bounds test comes first so that a short file compares as no match instead of being read
    // past its end.
    auto tag = [&](size_t at, const char* t) {
        return at + 4 <= b.size() && !std::memcmp(&b[at], t, 4);
    };
    if (!tag(0, "RIFF") || !tag(8, "WAVE")) {
        *why = "is not a RIFF/WAVE file";
        return false;
    }
    bool haveFormat = false;
    // The first chunk follows the 12 bytes of `RIFF`, size and `WAVE`. The loop condition ensures
    // that the 8-byte chunk header lies inside the file before its size is read.
    for (size_t at = 12; at + 8 <= b.size();) {
        const size_t size = Get32(&b[at + 4]);
        const size_t body = at + 8;
        // Written as a subtraction because body + size could wrap where size_t has 32 bits; body
        // is at most b.size() here, so the difference cannot go below zero.
        if (size > b.size() - body) {
            *why = "has a chunk that runs past the end of the file";
            return false;
        }
        if (tag(at, "fmt ")) {
            // The last field used is the 16-bit sample size at offset 14, which needs 16 bytes.
            // Longer format chunks are accepted and the extra bytes ignored.
            if (size < 16) {
                *why = "has a format chunk too short to read";
                return false;
            }
            const int format = int(Get16(&b[body]));
            *channels = int(Get16(&b[body + 2]));
            *rate = int(Get32(&b[body + 4]));
            *bits = int(Get16(&b[body + 14]));
            if (format != 1) {
                *why = "is compressed (format " + Str(format) + "); only PCM can be read";
                return false;
            }
            haveFormat = true;
        } else if (tag(at, "data")) {
            if (!haveFormat) {
                *why = "has its samples before its format";
                return false;
            }
            data->assign(b.begin() + ptrdiff_t(body), b.begin() + ptrdiff_t(body + size));
            return true;
        }
        // RIFF chunks start at even offsets, so an odd size is followed by a pad byte: after a
        // chunk of 5 bytes the next header is 6 bytes past body. Chunks of other kinds are passed
        // over this way.
        at = body + size + (size & 1);
    }
    *why = haveFormat ? "has no samples (no data chunk)" : "has no format chunk";
    return false;
}

// ---------------------------------------------------------------------------------------
// Parts

struct Importer {
    std::string dir;
    ImportOptions options;
    DataSet* data;
    Messages* errors;
    Messages* notes;
    // The result of the whole import. Helpers that push their own message do not touch it, so the
    // methods that call them have to clear it themselves; Fail does both at once.
    bool ok = true;

    void Fail(const std::string& what)
    {
        errors->push_back(what);
        ok = false;
    }

    // Files stem_000.ext, stem_001.ext ... into `list`, replacing and growing it. A file that
    // leaves a gap after the list's end is refused.
    template <typename T, typename LoadFn>
    void Numbered(const std::string& folder, const char* stem, const char* ext,
                  std::vector<T>& list, LoadFn load)
    {
        const std::string path = dir + "/" + folder;
        int highest = -1;
        // Finds the last file before loading, so that a gap below it can be told from the end of
        // the series. No files at all leaves highest at -1 and the list unchanged.
        for (int n = 0; n < 1000; n++)
            if (IsFile(path + "/" + hlv::Numbered(stem, n, 3, ext)))
                highest = n;
        for (int n = 0; n <= highest; n++) {
            const std::string file = path + "/" + hlv::Numbered(stem, n, 3, ext);
            if (!IsFile(file)) {
                // A missing file is fine while the list already has an item in that place, which
                // is then kept. With 10 items and files 000 and 012, numbers 1 to 9 keep their
                // items and 010 is refused.
                if (size_t(n) >= list.size()) {
                    Fail(file +
                         ": missing; the files must be numbered from 000 without a gap up to " +
                         hlv::Numbered(stem, highest, 3, ext));
                    return;
                }
                continue;
            }
            T item{};
            // The loader has already reported the fault and cleared ok; going on lets the
            // remaining files be checked in the same run.
            if (!load(file, &item))
                continue;
            if (size_t(n) >= list.size())
                list.resize(size_t(n) + 1);
            list[size_t(n)] = std::move(item);
        }
    }

    // A needW or needH of 0 means that side may have any size. The masked flag decides whether
    // transparent pixels are allowed.
    bool Picture(const std::string& file, bool masked, int needW, int needH, Image* out)
    {
        // ReadImagePng has pushed its own message, so only the flag is cleared; calling Fail would
        // report the same fault twice.
        if (!ReadImagePng(file, masked, options, out, errors, notes)) {
            ok = false;
            return false;
        }
        if ((needW && out->width != needW) || (needH && out->height != needH)) {
            Fail(file + ": the picture is " + Str(out->width) + "x" + Str(out->height) +
                 " pixels; it must be " + (needW ? Str(needW) : std::string("any width")) + "x" +
                 (needH ? Str(needH) : std::string("any height")));
            return false;
        }
        return true;
    }

    // Reads a file and runs one of the Parse functions on it, passing the path as the source so
    // that messages begin with file and line. The output may be partly filled after a failure, so
    // callers parse into a local and store it only on true.
    template <typename T>
    bool Text(const std::string& file, T* out,
              bool (*parse)(const std::string&, const std::string&, T*, Messages*))
    {
        std::string text;
        if (!ReadText(file, &text, errors) || !parse(text, file, out, errors)) {
            ok = false;
            return false;
        }
        return true;
    }

    void Walls()
    {
        // Walls are drawn without a mask, so a transparent pixel is refused.
        Numbered("walls", "wall", "png", data->walls,
                 [&](const std::string& f, Image* im) { return Picture(f, false, 64, 64, im); });
    }
    void Sprites()
    {
        Numbered("sprites", "sprite", "png", data->sprites, [&](const std::string& f, Image* im) {
            if (!Picture(f, true, 64, 64, im))
                return false;
            // ReadImagePng leaves the mask empty when no pixel is transparent. Filling it with 1
            // gives each loaded sprite a mask as large as its pixels.
            if (im->opaque.empty())
                im->opaque.assign(im->pixels.size(), 1);
            return true;
        });
    }
    void Sounds()
    {
        Numbered("sounds", "sound", "wav", data->digiSounds,
                 [&](const std::string& f, std::vector<uint8_t>* s) {
                     const bool read = ReadWavSamples(f, options, s, errors, notes);
                     // The conjunction keeps an earlier failure; assigning read alone would let a
                     // later good sound hide it.
                     ok = ok && read;
                     return read;
                 });
    }
    void Pictures()
    {
        const std::string path = dir + "/pictures/";
        // The number in the file name is the index in data->pictures. Gaps are allowed here,
        // unlike in the numbered lists, and a number without a file keeps the picture it had.
        for (int c = 3; c <= 127; c++) {
            const std::string file = path + hlv::Numbered("chunk", c, 3, "png");
            Image im;
            if (!IsFile(file) || !Picture(file, false, 0, 0, &im))
                continue;
            if (im.width % 4) {
                Fail(file + ": the picture is " + Str(im.width) +
                     " pixels wide; picture widths must be a multiple of 4");
                continue;
            }
            data->pictures[size_t(c)] = std::move(im);
        }
        Image sheet;
        if (IsFile(path + "tiles8.png") && Picture(path + "tiles8.png", false, 96, 48, &sheet)) {
            data->tiles8.assign(72, Image(8, 8));
            // The sheet holds 72 tiles of 8x8 in 12 columns and 6 rows, hence 96x48 pixels. Tile
            // 13 is in column 1 of row 1, so its top left pixel is (8, 8).
            for (int t = 0; t < 72; t++)
                for (int y = 0; y < 8; y++)
                    for (int x = 0; x < 8; x++)
                        data->tiles8[size_t(t)].at(x, y) = sheet.at((t % 12) * 8 + x,
                                                                    (t / 12) * 8 + y);
        }
        Bytes palette;
        if (IsFile(path + "title_palette.txt") &&
            Text(path + "title_palette.txt", &palette, &ParsePalette))
            data->titlePalette = palette;
    }
    void Fonts()
    {
        // A font without a file, or with one that is refused, leaves the font in the data set as
        // it is.
        for (int f = 0; f < 2; f++) {
            const std::string file = dir + "/fonts/font_" + Str(f) + ".txt";
            Font font;
            if (IsFile(file) && Text(file, &font, &ParseFont))
                data->fonts[size_t(f)] = font;
        }
    }
    void Maps()
    {
        const std::string path = dir + "/maps/";
        std::string text;
        if (IsFile(path + "maphead.txt") && ReadText(path + "maphead.txt", &text, errors)) {
            Reader r{path + "maphead.txt", errors};
            bool found = false;
            for (const Line& l : Lines(text))
                if (l.words[0] == "rlew") {
                    data->rlewTag = uint16_t(r.Get(l, 1, 0, 0xFFFF, "16-bit run-length tag"));
                    found = true;
                } else {
                    r.Fault(l.number,
                            "`" + l.words[0] + "` is not a setting of the map head (rlew)");
                }
            // The setting is required once the file exists; leaving out maphead.txt altogether
            // keeps the tag that the data set has.
            if (!found)
                r.Fault(1, "no `rlew` line");
            ok = ok && r.ok;
        }
        for (int slot = 0; slot < kMapSlots; slot++) {
            const std::string map = path + "level" + Str(slot) + ".map";
            const std::string planes = path + "level" + Str(slot) + ".planes.txt";
            Level level;
            if (IsFile(map) && IsFile(planes)) {
                // A slot has two possible sources, and choosing one quietly would drop the other's
                // edits, so both together are refused. With neither file the slot keeps its level.
                Fail(map + ": level " + Str(slot) + " is also given as " + planes + "; keep one");
            } else if (IsFile(map)) {
                if (ReadText(map, &text, errors) && ParseTextMap(text, map, level, *errors))
                    data->levels[size_t(slot)] = level;
                else
                    ok = false;
            } else if (IsFile(planes) && Text(planes, &level, &ParsePlanes)) {
                data->levels[size_t(slot)] = level;
            }
        }
    }
    void Audio()
    {
        const std::string path = dir + "/audio/";
        for (int c = 0; c < kAudioChunks; c++) {
            std::string file;
            // Speaker and digi chunks have no form of their own and are read as hex; FM effects
            // and songs replace this default below.
            bool (*parse)(const std::string&, const std::string&, Bytes*, Messages*) = &ParseHex;
            if (c < 81) {
                file = hlv::Numbered("speaker", c, 3, "txt");
            } else if (c < 162) {
                file = hlv::Numbered("fm", c, 3, "txt");
                parse = &ParseFmEffect;
            } else if (c < 243) {
                file = hlv::Numbered("digi", c, 3, "txt");
            } else {
                // Only songs are numbered from 0, while the other kinds use the audio chunk
                // number: chunk 90 is fm_090.txt and chunk 250 is song_007.txt.
                file = hlv::Numbered("song", c - 243, 3, "txt");
                parse = &ParseSong;
            }
            Bytes chunk;
            if (IsFile(path + file) && Text(path + file, &chunk, parse))
                data->audioChunks[size_t(c)] = chunk;
        }
    }
    void Demo()
    {
        const std::string file = dir + "/demo/demo0.txt";
        Bytes demo;
        if (IsFile(file) && Text(file, &demo, &ParseDemo))
            data->demo = demo;
    }
};

struct PartFolder {
    TreePart part;
    const char* folder;
};
// Shared by TreeParts and ImportTree. A new part needs a row here, its file names in KnownNames
// and a call in ImportTree; without the names its files would be noted as foreign.
constexpr PartFolder kPartFolders[] = {
    {kTreeWalls, "walls"},       {kTreeSprites, "sprites"}, {kTreeSounds, "sounds"},
    {kTreePictures, "pictures"}, {kTreeFonts, "fonts"},     {kTreeMaps, "maps"},
    {kTreeAudio, "audio"},       {kTreeDemo, "demo"},
};

// The names a part's folder may hold; anything else is noted, since a misnamed file would
// otherwise be left out without a word.
std::set<std::string> KnownNames(TreePart part)
{
    std::set<std::string> names;
    auto numbered = [&](const char* stem, int first, int last, int digits, const char* ext) {
        for (int n = first; n <= last; n++)
            names.insert(Numbered(stem, n, digits, ext));
    };
    // These ranges must follow what the Importer methods look for. A name missing here is reported
    // as left out although it was loaded, and a name too many hides a file that nothing reads.
    switch (part) {
    case kTreeWalls: numbered("wall", 0, 999, 3, "png"); break;
    case kTreeSprites: numbered("sprite", 0, 999, 3, "png"); break;
    case kTreeSounds: numbered("sound", 0, 999, 3, "wav"); break;
    case kTreePictures:
        numbered("chunk", 3, 127, 3, "png");
        names.insert({"tiles8.png", "title_palette.txt"});
        break;
    case kTreeFonts:
        // The sheets are for looking at; the text is what build reads.
        names.insert({"font_0.txt", "font_1.txt", "font_0.png", "font_1.png"});
        break;
    case kTreeMaps:
        names.insert("maphead.txt");
        for (int slot = 0; slot < kMapSlots; slot++)
            names.insert({"level" + Str(slot) + ".map", "level" + Str(slot) + ".planes.txt"});
        break;
    case kTreeAudio:
        numbered("speaker", 0, 80, 3, "txt");
        numbered("fm", 81, 161, 3, "txt");
        numbered("digi", 162, 242, 3, "txt");
        // Songs 0 to 23 are audio chunks 243 to 266.
        numbered("song", 0, 23, 3, "txt");
        break;
    case kTreeDemo: names.insert("demo0.txt"); break;
    }
    return names;
}

}  // namespace

// The presence of the folder alone sets the bit, even if it is empty. BuildDataSet uses the same
// bits to decide which generator steps to leave out, so an empty folder can also switch off a
// step.
unsigned TreeParts(const std::string& dir)
{
    unsigned parts = 0;
    for (const PartFolder& p : kPartFolders)
        if (IsDir(dir + "/" + p.folder))
            parts |= p.part;
    return parts;
}

// Unknown names are noted first, then the parts are loaded. A part that fails does not stop the
// ones after it; each fills its own fields of the data set, which may therefore be partly changed
// when the result is false.
bool ImportTree(const std::string& dir, unsigned parts, const ImportOptions& options, DataSet* data,
                Messages* errors, Messages* notes)
{
    Importer im{dir, options, data, errors, notes};
    for (const PartFolder& p : kPartFolders) {
        if (!(parts & p.part))
            continue;
        const std::set<std::string> known = KnownNames(p.part);
        // A set sorts the names, because a directory is listed in no fixed order and the notes
        // should come out the same on each run.
        std::set<std::string> unknown;
        // With an error code, a folder that cannot be opened gives an empty listing instead of an
        // exception.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir + "/" + p.folder, ec))
            if (!known.count(e.path().filename().string()))
                unknown.insert(e.path().filename().string());
        for (const std::string& name : unknown)
            notes->push_back(
                dir + "/" + p.folder + "/" + name +
                ": not a file of the source tree; left out (docs/modding.md lists the names)");
    }
    if (parts & kTreeWalls)
        im.Walls();
    if (parts & kTreeSprites)
        im.Sprites();
    if (parts & kTreeSounds)
        im.Sounds();
    if (parts & kTreePictures)
        im.Pictures();
    if (parts & kTreeFonts)
        im.Fonts();
    if (parts & kTreeMaps)
        im.Maps();
    if (parts & kTreeAudio)
        im.Audio();
    if (parts & kTreeDemo)
        im.Demo();
    return im.ok;
}

// Turns a PNG into palette indices and, for masked pictures, an opaque mask. *out is assigned only
// on success, so a refused file leaves the caller's image alone.
bool ReadImagePng(const std::string& path, bool masked, const ImportOptions& options, Image* out,
                  Messages* errors, Messages* notes)
{
    PngFile png;
    std::string why;
    if (!LoadPng(path, &png, &why)) {
        errors->push_back(path + ": " + why);
        return false;
    }
    Image im(png.width, png.height);
    // One byte a pixel, 1 where it is drawn and 0 where it is transparent.
    std::vector<uint8_t> opaque(im.pixels.size(), 1);
    bool anyClear = false;
    int matched = 0, firstX = 0, firstY = 0;
    uint8_t firstRgb[3] = {};
    for (int y = 0; y < png.height; y++)
        for (int x = 0; x < png.width; x++) {
            const size_t i = size_t(y) * png.width + x;
            bool clear;
            if (png.indexed) {
                im.pixels[i] = png.index[i];
                clear = png.clearIndex[png.index[i]];
            } else {
                const uint8_t* p = &png.rgba[i * 4];
                clear = p[3] < 128;
                // Searches for the nearest palette colour and stops at an exact match. Only a
                // smaller distance replaces the best so far, so the lowest index wins a tie; a
                // colour that the palette holds twice becomes the first of the two.
                int best = 0, bestDistance = Distance(p, 0);
                for (int c = 1; c < 256 && bestDistance; c++)
                    if (const int d = Distance(p, c); d < bestDistance)
                        best = c, bestDistance = d;
                im.pixels[i] = uint8_t(best);
                // The order of the tests matters: matched goes up only for visible pixels with a
                // colour outside the palette, and its old value of 0 marks the first of them,
                // whose place and colour are kept for the message. Colours under transparent
                // pixels are not counted.
                if (bestDistance && !clear && !matched++) {
                    firstX = x, firstY = y;
                    std::memcpy(firstRgb, p, 3);
                }
            }
            // Done after the colour search so that index 0 replaces whatever was found; colour
            // hidden under transparency does not reach the data.
            if (clear) {
                anyClear = true;
                opaque[i] = 0;
                im.pixels[i] = 0;
            }
        }
    if (anyClear && !masked) {
        // Looks for the first clear pixel to name it: in a picture 64 wide, i = 130 is pixel (2,
        // 2).
        for (size_t i = 0; i < opaque.size(); i++)
            if (!opaque[i]) {
                errors->push_back(path + ": pixel (" + Str(long(i % png.width)) + ", " +
                                  Str(long(i / png.width)) +
                                  ") is transparent, but this picture is drawn opaque");
                return false;
            }
    }
    if (matched) {
        char rgb[16];
        std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", firstRgb[0], firstRgb[1], firstRgb[2]);
        const std::string what = path + ": " + Str(matched) +
                                 " pixels have colours outside the game palette, the first at (" +
                                 Str(firstX) + ", " + Str(firstY) + "): " + rgb;
        // In strict mode an approximated colour is an error; otherwise the picture is accepted and
        // the change is noted.
        if (options.strict) {
            errors->push_back(what + " (refused: --strict)");
            return false;
        }
        notes->push_back(what + "; the nearest palette colours were taken");
    }
    // An empty mask stands for a picture that is opaque throughout, so the mask is stored only
    // when a pixel is clear. Sprites() fills it in where it needs one.
    if (masked && anyClear)
        im.opaque = std::move(opaque);
    *out = std::move(im);
    return true;
}

// Gives 8-bit mono samples at the game's rate, converting other PCM unless strict is set. Each
// conversion is noted, so the user learns that the samples are not the ones in the file.
bool ReadWavSamples(const std::string& path, const ImportOptions& options,
                    std::vector<uint8_t>* out, Messages* errors, Messages* notes)
{
    Bytes file, data;
    int channels = 0, rate = 0, bits = 0;
    std::string why;
    if (!ReadWholeFile(path, &file)) {
        errors->push_back(path + ": cannot be read");
        return false;
    }
    if (!ParseWav(file, &channels, &rate, &bits, &data, &why)) {
        errors->push_back(path + ": " + why);
        return false;
    }
    // Besides naming what is supported, these limits protect the arithmetic below: the frame size
    // and the rate are divisors and must not be 0.
    if ((bits != 8 && bits != 16) || channels < 1 || channels > 2 || rate < 1000 || rate > 192000) {
        errors->push_back(path + ": " + Str(bits) + "-bit PCM in " + Str(channels) +
                          " channels at " + Str(rate) +
                          " Hz cannot be read; give 8- or 16-bit PCM, mono or stereo");
        return false;
    }
    // Samples already in the game's format skip the conversion and stay byte for byte as they
    // were.
    if (bits == 8 && channels == 1 && rate == kGameRate) {
        *out = data;
        return true;
    }
    const std::string format = Str(bits) + "-bit " + (channels == 1 ? "mono" : "stereo") + " at " +
                               Str(rate) + " Hz";
    if (options.strict) {
        errors->push_back(path + ": the sound is " + format +
                          "; the game plays 8-bit mono at 7042 Hz (refused: --strict)");
        return false;
    }
    // Mix to mono in [-1, 1], then resample linearly to the game's rate.
    const size_t frameBytes = size_t(bits / 8) * channels;
    // The division drops an incomplete frame at the end: 7 bytes of 16-bit stereo, at 4 bytes a
    // frame, give one frame.
    const size_t frames = data.size() / frameBytes;
    std::vector<double> mono(frames);
    for (size_t f = 0; f < frames; f++) {
        double sum = 0;
        for (int ch = 0; ch < channels; ch++) {
            const uint8_t* s = &data[f * frameBytes + size_t(ch) * (bits / 8)];
            // In WAV files 8-bit samples are unsigned with silence at 128, while 16-bit samples
            // are signed. Both scales put the lowest value at exactly -1.
            sum += bits == 8 ? (s[0] - 128) / 128.0 : int16_t(Get16(s)) / 32768.0;
        }
        mono[f] = sum / channels;
    }
    // Keeps the duration: 44100 frames at 44100 Hz become 7042. No input gives no output, and then
    // the loop below, which uses frames - 1, does not run.
    const size_t outFrames = frames ? size_t(std::llround(double(frames) * kGameRate / rate)) : 0;
    out->assign(outFrames, 128);
    for (size_t i = 0; i < outFrames; i++) {
        // The place of output sample i on the input's time axis. From a 3521 Hz file, sample 1
        // falls at 0.5 and becomes the mean of frames 0 and 1.
        const double at = double(i) * rate / kGameRate;
        // Both neighbours are held to the last frame, since rounding the output length up can put
        // the final position beyond it.
        const size_t a = std::min(size_t(at), frames - 1), b = std::min(a + 1, frames - 1);
        // Interpolated in floating point and rounded once at the end. The scaling puts 0 at 128
        // and -1 at 0; the highest 16-bit value rounds to 256, which is why the result is clamped
        // to 255.
        const double v = mono[a] + (mono[b] - mono[a]) * (at - double(a));
        (*out)[i] = uint8_t(std::clamp(std::lround(v * 128.0) + 128, 0L, 255L));
    }
    notes->push_back(path + ": converted from " + format + " to 8-bit mono at 7042 Hz");
    return true;
}

// ---------------------------------------------------------------------------------------
// Text forms

std::string FormatHex(const std::string& title, const Bytes& bytes)
{
    // Unlike HexForm this writes no `hex` line, because ParseHex expects bytes anyway and takes
    // the text with or without it.
    return "# " + title + ", " + Str(long(bytes.size())) + " bytes\n" + HexLines(bytes);
}

bool ParseHex(const std::string& text, const std::string& source, Bytes* out, Messages* errors)
{
    const std::vector<Line> lines = Lines(text);
    Reader r{source, errors};
    return HexBody(lines, IsHexForm(lines) ? 1 : 0, r, out);
}

// The chunk is a 4-byte length, a 2-byte priority, ten instrument bytes at 6 to 15, six spare
// bytes at 16 to 21, the block at 22 and then the step bytes.
std::string FormatFmEffect(int chunk, const Bytes& e)
{
    const std::string title = "FM effect, audio chunk " + Str(chunk);
    // Below 23 bytes the head is incomplete and its fields cannot all be read.
    if (e.size() < 23)
        return HexForm(title, e);
    std::string t = "# " + title + "\n";
    char line[96];
    std::snprintf(line, sizeof line, "length %u\npriority %u\n", Get32(e.data()),
                  Get16(e.data() + 4));
    t += line;
    for (int i = 0; i < 10; i++) {
        std::snprintf(line, sizeof line, "%s 0x%02X\n", kFmFields[i], e[6 + size_t(i)]);
        t += line;
    }
    t += "spare";
    for (int i = 16; i < 22; i++) {
        std::snprintf(line, sizeof line, " 0x%02X", e[size_t(i)]);
        t += line;
    }
    std::snprintf(line, sizeof line, "\nblock 0x%02X\n# one frequency byte a step\nsteps", e[22]);
    t += line;
    for (size_t i = 23; i < e.size(); i++) {
        // Starts a new indented row before each 16th step. The parser takes all lines after
        // `steps` as step bytes, so the rows need no keyword.
        std::snprintf(line, sizeof line, "%s%u", (i - 23) % 16 ? " " : "\n  ", e[i]);
        t += line;
    }
    // A length above 0x7FFFFFFF is one case that ends in hex, since the parser does not accept it.
    return Checked(t + "\n", title, e, &ParseFmEffect);
}

bool ParseFmEffect(const std::string& text, const std::string& source, Bytes* out, Messages* errors)
{
    const std::vector<Line> lines = Lines(text);
    Reader r{source, errors};
    if (IsHexForm(lines))
        return HexBody(lines, 1, r, out);
    // The head starts as zeros, so a text without a `spare` line gets six zero bytes there.
    Bytes head(23, 0);
    // Places 0 to 9 follow kFmFields, 10 is length, 11 priority and 12 block. `spare` has no place
    // and is therefore optional.
    std::vector<bool> seen(13, false);
    Bytes steps;
    bool inSteps = false;
    for (const Line& l : lines) {
        const std::string& key = l.words[0];
        int field = -1;
        for (int i = 0; i < 10; i++)
            if (key == kFmFields[i])
                field = i;
        // Tested before the keywords, so `steps` has to be the last field: a `block` line after it
        // would be read as step bytes and refused.
        if (inSteps) {
            for (size_t w = 0; w < l.words.size(); w++)
                steps.push_back(uint8_t(r.Get(l, w, 0, 255, "step byte")));
        } else if (key == "length") {
            // Stored as given and not compared with the number of step bytes, so an edit that adds
            // steps must change this line too.
            Set32(head, 0, uint32_t(r.Get(l, 1, 0, 0x7FFFFFFF, "length")));
            seen[10] = true;
        } else if (key == "priority") {
            Set16(head, 4, uint32_t(r.Get(l, 1, 0, 0xFFFF, "priority")));
            seen[11] = true;
        } else if (field >= 0) {
            head[6 + size_t(field)] = uint8_t(r.Get(l, 1, 0, 255, "byte"));
            seen[size_t(field)] = true;
        } else if (key == "spare") {
            for (size_t w = 1; w <= 6; w++)
                head[15 + w] = uint8_t(r.Get(l, w, 0, 255, "byte"));
        } else if (key == "block") {
            head[22] = uint8_t(r.Get(l, 1, 0, 255, "byte"));
            seen[12] = true;
        } else if (key == "steps") {
            inSteps = true;
            for (size_t w = 1; w < l.words.size(); w++)
                steps.push_back(uint8_t(r.Get(l, w, 0, 255, "step byte")));
        } else {
            r.Fault(l.number, "`" + key + "` is not a field of an FM effect");
        }
    }
    for (int i = 0; i < 13; i++)
        if (!seen[size_t(i)])
            r.Fault(lines.empty() ? 1 : lines.back().number, std::string("the effect has no `") +
                                                                 (i < 10    ? kFmFields[i]
                                                                  : i == 10 ? "length"
                                                                  : i == 11 ? "priority"
                                                                            : "block") +
                                                                 "` line");
    if (!inSteps)
        r.Fault(lines.empty() ? 1 : lines.back().number, "the effect has no `steps` line");
    head.insert(head.end(), steps.begin(), steps.end());
    *out = head;
    return r.ok;
}

// The chunk is a 2-byte length, then events of four bytes: register, value and a 16-bit delay.
std::string FormatSong(int chunk, const Bytes& s)
{
    const std::string title = "song " + Str(chunk - 243) + ", audio chunk " + Str(chunk);
    if (s.size() < 2)
        return HexForm(title, s);
    const size_t length = Get16(s.data());
    std::string t = "# " + title + "\n# length: bytes of register writes that the song plays\n" +
                    "length " + Str(long(length)) + "\n# register value delay (in 1/700 s)\n";
    // The length counts from after its own two bytes and may claim more than the chunk holds, so
    // the smaller end is used.
    const size_t end = std::min(s.size(), 2 + length);
    size_t at = 2;
    char line[48];
    for (; at + 4 <= end; at += 4) {
        std::snprintf(line, sizeof line, "0x%02X 0x%02X %u\n", s[at], s[at + 1],
                      Get16(s.data() + at + 2));
        t += line;
    }
    // Bytes past the length, or an event cut short, are kept as hex. A chunk of 12 bytes with
    // length 8 has events at 2 and 6, and the bytes from 10 on become the tail.
    if (at < s.size())
        t += "tail " + HexLines(s, at);
    return Checked(t, title, s, &ParseSong);
}

bool ParseSong(const std::string& text, const std::string& source, Bytes* out, Messages* errors)
{
    const std::vector<Line> lines = Lines(text);
    Reader r{source, errors};
    if (IsHexForm(lines))
        return HexBody(lines, 1, r, out);
    // Room for the length, which is set when its line is met or worked out at the end; events and
    // tail bytes are appended behind it.
    Bytes b(2, 0);
    bool haveLength = false, tail = false;
    for (const Line& l : lines) {
        if (l.words[0] == "length") {
            Set16(b, 0, uint32_t(r.Get(l, 1, 0, 0xFFFF, "length")));
            haveLength = true;
        } else if (l.words[0] == "tail" || tail) {
            // On the `tail` line itself word 0 is the keyword; the hex rows after it begin with a
            // byte, so they are read from word 0. No events can follow a tail.
            r.HexBytes(l, tail ? 0 : 1, &b);
            tail = true;
        } else if (l.words.size() != 3) {
            r.Fault(l.number, "a song event is `register value delay`, three numbers");
        } else {
            Put8(b, uint32_t(r.Get(l, 0, 0, 255, "register")));
            Put8(b, uint32_t(r.Get(l, 1, 0, 255, "value")));
            Put16(b, uint32_t(r.Get(l, 2, 0, 0xFFFF, "delay")));
        }
    }
    if (!haveLength) {
        // The length word does not count itself: two events make 10 bytes and a length of 8.
        Set16(b, 0, uint32_t(b.size() - 2));  // an edited song may leave the count to us
    }
    *out = b;
    return r.ok;
}

// The head is the level in byte 0, the length in bytes 1 and 2 and a spare byte; frames of three
// bytes follow.
std::string FormatDemo(const Bytes& d)
{
    if (d.size() < 4)
        return HexForm("demo", d);
    const size_t length = Get16(d.data() + 1);
    std::string t =
        "# demo: the level it plays, the length in bytes with this head of four, and\n"
        "# one frame a line (every 4 tics): buttons steerx steery\n";
    t += "level " + Str(int8_t(d[0])) + "\nlength " + Str(long(length)) + "\nspare " + Str(d[3]) +
         "\n";
    size_t at = 4;
    // Here the length includes the head, unlike in a song. A length under 4 leaves no frames, and
    // the whole body is written as the tail.
    const size_t end = std::min(d.size(), std::max<size_t>(length, 4));
    // Steering bytes are shown as signed numbers, so 0xFF is written as -1; ParseDemo takes the
    // same range of -128 to 127.
    for (; at + 3 <= end; at += 3)
        t += Str(d[at]) + " " + Str(int8_t(d[at + 1])) + " " + Str(int8_t(d[at + 2])) + "\n";
    if (at < d.size())
        t += "tail " + HexLines(d, at);
    return Checked(t, "demo", d, &ParseDemo);
}

bool ParseDemo(const std::string& text, const std::string& source, Bytes* out, Messages* errors)
{
    const std::vector<Line> lines = Lines(text);
    Reader r{source, errors};
    if (IsHexForm(lines))
        return HexBody(lines, 1, r, out);
    Bytes b(4, 0);
    bool haveLevel = false, haveLength = false, tail = false;
    for (const Line& l : lines) {
        const std::string& key = l.words[0];
        if (key == "level") {
            b[0] = uint8_t(r.Get(l, 1, 0, kMapSlots - 1, "level"));
            haveLevel = true;
        } else if (key == "length") {
            Set16(b, 1, uint32_t(r.Get(l, 1, 0, 0xFFFF, "length")));
            haveLength = true;
        } else if (key == "spare") {
            b[3] = uint8_t(r.Get(l, 1, 0, 255, "byte"));
        } else if (key == "tail" || tail) {
            r.HexBytes(l, tail ? 0 : 1, &b);
            tail = true;
        } else if (l.words.size() != 3) {
            r.Fault(l.number, "a demo frame is `buttons steerx steery`, three numbers");
        } else {
            Put8(b, uint32_t(r.Get(l, 0, 0, 255, "button byte")));
            Put8(b, uint32_t(r.Get(l, 1, -128, 127, "steering value")));
            Put8(b, uint32_t(r.Get(l, 2, -128, 127, "steering value")));
        }
    }
    // The level has no sensible default, so it is required, while `spare` stays 0 when its line is
    // absent.
    if (!haveLevel)
        r.Fault(1, "the demo has no `level` line");
    // The count takes in the four head bytes: two frames give 4 + 6 = 10.
    if (!haveLength)
        Set16(b, 1, uint32_t(b.size()));  // an edited demo may leave the count to us
    *out = b;
    return r.ok;
}

std::string FormatPalette(const Bytes& p)
{
    // Without whole triples there is no `index red green blue` line for the last bytes.
    if (p.size() % 3)
        return HexForm("title palette", p);
    std::string t = "# title palette: index red green blue (6-bit, 0..63)\n";
    for (size_t i = 0; i + 2 < p.size(); i += 3)
        t += Str(long(i / 3)) + " " + Str(p[i]) + " " + Str(p[i + 1]) + " " + Str(p[i + 2]) + "\n";
    // A value above 63 is refused by the parser, so such a palette is kept in hex.
    return Checked(t, "title palette", p, &ParsePalette);
}

bool ParsePalette(const std::string& text, const std::string& source, Bytes* out, Messages* errors)
{
    const std::vector<Line> lines = Lines(text);
    Reader r{source, errors};
    if (IsHexForm(lines))
        return HexBody(lines, 1, r, out);
    out->clear();
    for (const Line& l : lines) {
        if (l.words.size() != 4) {
            r.Fault(l.number, "a palette line is `index red green blue`");
            continue;
        }
        // The index is a check, not an address: it must equal the number of colours read so far,
        // so the fourth line must start with 3. After a malformed line, which adds no colour, the
        // following lines are reported as well.
        if (r.Get(l, 0, 0, 255, "palette index") != long(out->size() / 3))
            r.Fault(l.number, "colour " + l.words[0] + " is out of order; expected " +
                                  Str(long(out->size() / 3)));
        for (size_t k = 1; k <= 3; k++)
            out->push_back(uint8_t(r.Get(l, k, 0, 63, "6-bit colour value")));
    }
    return r.ok;
}

// There is no hex form for fonts, so ink that has no character is an error; *text is then left as
// it was.
bool FormatFont(const Font& font, std::string* text, std::string* error)
{
    std::string t =
        "# font: `height H`, then each glyph as `glyph CODE WIDTH` and H rows;\n"
        "# `.` no ink, `X` ink (other values 2..9, a..z)\nheight " +
        Str(font.height) + "\n";
    for (int c = 0; c < 256; c++) {
        const Image& g = font.glyphs[size_t(c)];
        // Width 0 marks a code without a glyph; ParseFont leaves codes that are not listed in that
        // state.
        if (g.width == 0 || g.height != font.height)
            continue;
        t += "glyph " + Str(c) + " " + Str(g.width) + "\n";
        for (int y = 0; y < g.height; y++) {
            for (int x = 0; x < g.width; x++) {
                // The size less 1 leaves out the closing zero of the string. There are 36
                // characters, so ink values 0 to 35 can be written, with `a` standing for 10.
                if (g.at(x, y) >= sizeof kInk - 1) {
                    *error = "glyph " + Str(c) + " has ink of value " + Str(g.at(x, y));
                    return false;
                }
                t += kInk[g.at(x, y)];
            }
            t += "\n";
        }
    }
    *text = t;
    return true;
}

bool ParseFont(const std::string& text, const std::string& source, Font* out, Messages* errors)
{
    // Glyph rows begin with `.` or `X`, so comments here are whole lines starting with `#`.
    std::vector<Line> lines;
    for (Line& l : Lines(text, false))
        if (l.words[0][0] != '#')
            lines.push_back(std::move(l));
    Reader r{source, errors};
    Font font;
    size_t i = 0;
    // Returns at once, because the height tells how many rows belong to each glyph and nothing
    // after it can be read without it.
    if (lines.empty() || lines[0].words[0] != "height") {
        r.Fault(lines.empty() ? 1 : lines[0].number, "a font begins with `height H`");
        return false;
    }
    font.height = int(r.Get(lines[0], 1, 1, 255, "glyph height"));
    // Stops at the first fault, unlike the other parsers: once a glyph is malformed it is unclear
    // where the next one begins. The index is shared with the row loop, which leaves it on the
    // glyph's last row.
    for (i = 1; r.ok && i < lines.size(); i++) {
        const Line& l = lines[i];
        if (l.words[0] != "glyph" || l.words.size() != 3) {
            r.Fault(l.number, "expected `glyph CODE WIDTH`");
            break;
        }
        const long code = r.Get(l, 1, 0, 255, "character code");
        const long width = r.Get(l, 2, 1, 255, "glyph width");
        // Tested before use, since a bad width comes back as 0.
        if (!r.ok)
            break;
        // Width is at least 1 for a glyph that was read, so a nonzero width means the code was
        // used before.
        if (font.glyphs[size_t(code)].width)
            r.Fault(l.number, "glyph " + Str(code) + " is given twice");
        Image g(int(width), font.height);
        for (int y = 0; y < font.height && r.ok; y++) {
            if (++i >= lines.size()) {
                r.Fault(l.number, "glyph " + Str(code) + " has " + Str(y) + " of its " +
                                      Str(font.height) + " rows");
                break;
            }
            const Line& row = lines[i];
            if (row.words.size() != 1 || long(row.words[0].size()) != width) {
                r.Fault(row.number, "the row is " + Str(long(row.words[0].size())) +
                                        " pixels long; glyph " + Str(code) + " is " + Str(width) +
                                        " wide");
                break;
            }
            for (int x = 0; x < width; x++) {
                // The position in kInk is the ink value. strchr also finds the closing zero of the
                // string, so a zero byte in the row has to be refused by the second test.
                const char* p = std::strchr(kInk, row.words[0][size_t(x)]);
                if (!p || !*p) {
                    r.Fault(row.number, std::string("`") + row.words[0][size_t(x)] +
                                            "` at column " + Str(x + 1) +
                                            " is not a pixel of a glyph (. X 2-9 a-z)");
                    // Leaves only the pixel loop; the row loop and the glyph loop end through
                    // r.ok.
                    break;
                }
                g.at(x, y) = uint8_t(p - kInk);
            }
        }
        font.glyphs[size_t(code)] = std::move(g);
    }
    *out = font;
    return r.ok;
}

std::string FormatPlanes(int slot, const Level& level)
{
    std::string t = "# level " + Str(slot) +
                    " as its planes of 64x64 words in hexadecimal, row by row\nname " + level.name +
                    "\n";
    char word[8];
    for (int p = 0; p < 3; p++) {
        const std::vector<uint16_t>& plane = level.planes[size_t(p)];
        // A plane that is not full size is left out, so the text has either all rows of a plane or
        // none.
        if (plane.size() != size_t(kMapSize) * kMapSize)
            continue;
        t += "plane " + Str(p) + "\n";
        for (int i = 0; i < kMapSize * kMapSize; i++) {
            std::snprintf(word, sizeof word, "%04x%c", plane[size_t(i)],
                          i % kMapSize == kMapSize - 1 ? '\n' : ' ');
            t += word;
        }
    }
    return t;
}

bool ParsePlanes(const std::string& text, const std::string& source, Level* out, Messages* errors)
{
    Reader r{source, errors};
    Level level;
    int plane = -1;
    bool named = false;
    for (const Line& l : Lines(text)) {
        if (l.words[0] == "name") {
            // The name was split into words, so it is put together again with single spaces.
            for (size_t w = 1; w < l.words.size(); w++)
                level.name += (w > 1 ? " " : "") + l.words[w];
            named = true;
        } else if (l.words[0] == "plane") {
            // After a fault this is 0, which is still a valid plane, so the lookup below stays in
            // range.
            plane = int(r.Get(l, 1, 0, 2, "plane number"));
            if (!level.planes[size_t(plane)].empty())
                r.Fault(l.number, "plane " + Str(plane) + " is given twice");
        } else if (plane < 0) {
            r.Fault(l.number, "words before the first `plane N` line");
        } else {
            std::vector<uint16_t>& words = level.planes[size_t(plane)];
            if (l.words.size() != size_t(kMapSize)) {
                r.Fault(l.number,
                        "the row has " + Str(long(l.words.size())) + " words; a row has 64");
                continue;
            }
            for (size_t w = 0; w < l.words.size(); w++) {
                long v = 0;
                // The words carry no prefix in the file; adding 0x makes Number read them as
                // hexadecimal. A bad word is stored as 0 so that the row keeps its 64 words and no
                // second fault about the plane's size follows.
                if (!Number("0x" + l.words[w], 0, 0xFFFF, &v))
                    r.Fault(l.number, "`" + l.words[w] + "` is not a word in hexadecimal");
                words.push_back(uint16_t(v));
            }
            // Checked after each row, so surplus rows are reported where they stand.
            if (words.size() > size_t(kMapSize) * kMapSize)
                r.Fault(l.number, "plane " + Str(plane) + " has more than 64 rows");
        }
    }
    if (!named)
        r.Fault(1, "no `name` line");
    // Only planes 0 and 1 must be complete; a level without plane 2 is accepted, which fits
    // FormatPlanes leaving out a plane that is not full size.
    for (int p = 0; p < 2; p++)
        if (level.planes[size_t(p)].size() != size_t(kMapSize) * kMapSize)
            r.Fault(1, "plane " + Str(p) + " does not have 64 rows of 64 words");
    *out = level;
    return r.ok;
}

}  // namespace hlv
