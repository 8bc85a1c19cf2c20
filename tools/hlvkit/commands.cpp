/*
 * Runs the hlvkit subcommands: a path is matched by its base name or by being a folder, and the
 * bytes behind it are parsed and then printed as a table or written out as separate files. The
 * list and single-file extract routines load raw files, let a parser fill a structure and a list
 * of problems, and walk that structure. Archives kept in several files are found through the
 * folder of the given path, so naming one of them is enough. Build, check and the extraction of a
 * folder work on a complete DataSet instead. The exit status is 0 for success, 1 for a fault and 2
 * for a name that no routine takes.
 */
#include "commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "export.h"
#include "halvard.h"
#include "import.h"
#include "levels/levels.h"
#include "readers.h"
#include "writers.h"

namespace hlv {

namespace {

// "data/vswap.hlv" gives "vswap.hlv". A path without a slash comes back whole, and one ending in a
// slash gives an empty name.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A bare file name gives ".", so that names built as dir + "/maphead.hlv" still resolve. A file in
// the root folder gives an empty string, and the slash added by the callers then leads back to the
// root.
std::string DirName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// compare() clamps the length to the end of `s`, so a string shorter than the prefix compares
// unequal and is not read past its end.
bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Nothing stored gives 0 rather than a division by zero, so empty rows print as 0.00.
double Ratio(double expanded, double stored)
{
    return stored > 0 ? expanded / stored : 0.0;
}

// The message is printed here, so callers just return 1. Where they chain several loads with ||,
// the first file that cannot be read ends the chain and is the one reported.
bool Load(const std::string& path, Bytes* out)
{
    if (ReadWholeFile(path, out))
        return true;
    std::fprintf(stderr, "hlvkit: cannot read %s\n", path.c_str());
    return false;
}

// Problems go to standard error, which leaves a table on standard output fit for redirection.
void PrintProblems(const Problems& problems)
{
    for (const std::string& p : problems)
        std::fprintf(stderr, "%s\n", p.c_str());
}

// Creates a folder with its parents: for "a/b/c" it tries "a", "a/b" and "a/b/c" in turn. The
// results of mkdir are ignored because a folder that exists already also makes it fail; the stat
// at the end decides. An empty string gives false.
bool MakeDir(const std::string& dir)
{
    std::string partial;
    for (size_t i = 0; i <= dir.size(); i++) {
        // The test for an empty `partial` skips the leading slash of an absolute path. It comes
        // before the character is appended, so the path handed to mkdir does not end in the slash
        // just met.
        if ((i == dir.size() || dir[i] == '/') && !partial.empty())
            mkdir(partial.c_str(), 0755);
        if (i < dir.size())
            partial += dir[i];
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The bounds rise, so each test needs just its upper end: 0 to 80, 81 to 161, 162 to 242, and
// songs from 243 on. ExtractAudio and MissingContent use the same numbers and must change together
// with these.
const char* AudioKind(int c)
{
    if (c < 81)
        return "speaker effect";
    if (c < 162)
        return "FM effect";
    if (c < 243)
        return "digitized slot";
    return "song";
}

// Describes a chunk for the listing. Fixed chunk numbers are tested first; pictures take their
// size from the table in chunk 0, so without a complete table they fall through to the plain
// "chunk".
std::string PictureName(int c, const GraphicsFiles& gr)
{
    if (c == 0)
        return "picture table";
    if (c <= 2)
        return "font " + std::to_string(c - 1);
    if (c == kTilesChunk)
        return "72 tiles of 8x8";
    if (c == kTitlePaletteChunk)
        return "title palette";
    if (c == kDemoChunk) {
        // Byte 0 is the signed level number and bytes 1 and 2 the length, which counts the 4-byte
        // header and 3 bytes a frame: a length of 304 means 100 frames. A length below 4 is shown
        // as 0 frames, not as a negative count.
        const std::optional<Bytes>& d = gr.chunks[c];
        if (d && d->size() >= 4) {
            const int length = int(Get16(d->data() + 1));
            return "demo: level " + std::to_string(int8_t((*d)[0])) + ", " +
                   std::to_string(length >= 4 ? (length - 4) / 3 : 0) + " frames";
        }
        return "demo";
    }
    // The table has a 4-byte entry, width then height, for each of the chunks 3 to 127: 125
    // entries, hence 500 bytes. Chunk 5 has its entry at offset 8, and chunk 127 at 496, the last
    // that fits.
    if (c <= kLastPicture && gr.chunks[0] && gr.chunks[0]->size() >= 500) {
        const uint8_t* e = gr.chunks[0]->data() + 4 * (c - 3);
        return "picture " + std::to_string(int16_t(Get16(e))) + "x" +
               std::to_string(int16_t(Get16(e + 2)));
    }
    return "chunk";
}

// ---------------------------------------------------------------------------------------
// list

int ListPageFile(const std::string& path)
{
    // The table is printed even when the parser reports faults, so that a damaged file can still
    // be looked at. Success needs both a true result from the parser and an empty problem list.
    Bytes file;
    if (!Load(path, &file))
        return 1;
    PageFile pf;
    Problems problems;
    const bool ok = ParsePageFile(file, &pf, &problems);
    // Turns a half-open range into an inclusive one for display: 0 and 10 print as "0..9", and two
    // equal bounds as "none".
    auto range = [](int first, int end) {
        return first < end ? std::to_string(first) + ".." + std::to_string(end - 1)
                           : std::string("none");
    };
    std::printf("%s: %d pages: walls %s, sprites %s, sounds %s, directory %d\n",
                BaseName(path).c_str(), pf.pageCount, range(0, pf.firstSprite).c_str(),
                range(pf.firstSprite, pf.firstSound).c_str(),
                range(pf.firstSound, pf.pageCount - 1).c_str(), pf.pageCount - 1);
    std::printf("%6s  %-9s %9s %7s\n", "page", "kind", "offset", "bytes");
    double content = 0;
    for (int p = 0; p < int(pf.pages.size()); p++) {
        // The directory is the last page and would also pass as a sound, so it has to be tested
        // first.
        const char* kind = p == pf.pageCount - 1 ? "directory"
                           : p < pf.firstSprite  ? "wall"
                           : p < pf.firstSound   ? "sprite"
                                                 : "sound";
        std::printf("%6d  %-9s %9u %7zu\n", p, kind, pf.offsets[p], pf.pages[p].size());
        // Walls and sprites count as 4096 texels whatever their stored size, so a sprite page of
        // 1024 bytes adds 4096 and raises the ratio. Sounds and the directory count as they are
        // stored.
        content += p < pf.firstSound ? 64.0 * 64.0 : double(pf.pages[p].size());
    }
    std::printf(
        "content %.0f bytes (walls and sprites as 64x64 texels), file %zu bytes: "
        "ratio %.2f\n",
        content, file.size(), Ratio(content, double(file.size())));
    PrintProblems(problems);
    return ok && problems.empty() ? 0 : 1;
}

// Both files are read by their fixed names from the folder, whichever of them was given. The exit
// status follows the parser's result; the problems are printed in either case.
int ListMaps(const std::string& dir)
{
    Bytes head, maps;
    if (!Load(dir + "/maphead.hlv", &head) || !Load(dir + "/gamemaps.hlv", &maps))
        return 1;
    MapFiles mf;
    Problems problems;
    const bool ok = ParseMapFiles(head, maps, &mf, &problems);
    std::printf("maphead.hlv + gamemaps.hlv: run-length tag 0x%04X\n", mf.rlewTag);
    std::printf("%5s  %-16s %8s %8s %8s  %s\n", "slot", "name", "plane 0", "plane 1", "plane 2",
                "ratio");
    double expanded = 0;
    for (int s = 0; s < kMapSlots; s++) {
        const MapFiles::Slot& slot = mf.slots[s];
        if (!slot.present)
            continue;
        // What a level takes in the file is its header and its three compressed planes. Each plane
        // expands to 64 x 64 words, 8192 bytes, so a level stored in 4096 bytes has a ratio of
        // 24576 / 4096 = 6.00.
        double levelStored = kLevelHeaderBytes;
        for (uint16_t l : slot.planeLength)
            levelStored += l;
        std::printf("%5d  %-16s %8u %8u %8u  %.2f\n", s, slot.name.c_str(), slot.planeLength[0],
                    slot.planeLength[1], slot.planeLength[2], Ratio(3 * 8192.0, levelStored));
        expanded += 3 * 8192.0;
    }
    // This total is set against the full size of both files, so the header file counts here
    // although it is in none of the rows above.
    std::printf("planes %.0f bytes, stored %zu bytes: ratio %.2f\n", expanded,
                head.size() + maps.size(), Ratio(expanded, double(head.size() + maps.size())));
    PrintProblems(problems);
    return ok ? 0 : 1;
}

// The three files are loaded together because the parser needs the offsets, the dictionary and the
// packed data at once to expand a chunk.
int ListGraphics(const std::string& dir)
{
    Bytes head, dict, graph;
    if (!Load(dir + "/vgahead.hlv", &head) || !Load(dir + "/vgadict.hlv", &dict) ||
        !Load(dir + "/vgagraph.hlv", &graph))
        return 1;
    GraphicsFiles gr;
    Problems problems;
    const bool ok = ParseGraphicsFiles(head, dict, graph, &gr, &problems);
    std::printf("vgahead.hlv + vgadict.hlv + vgagraph.hlv: one Huffman tree for all chunks\n");
    std::printf("%6s %9s %8s %8s %6s  %s\n", "chunk", "offset", "stored", "expanded", "ratio",
                "content");
    double expanded = 0;
    for (int c = 0; c < kGraphicsChunks; c++) {
        // A chunk with a negative start has no place in the archive and so gets no row and adds
        // nothing to the total.
        if (gr.starts[c] < 0)
            continue;
        // A chunk that has a start but no expanded data still gets its row, with a size of 0 and a
        // ratio of 0.00.
        const double e = gr.chunks[c] ? double(gr.chunks[c]->size()) : 0;
        std::printf("%6d %9d %8d %8.0f %6.2f  %s\n", c, gr.starts[c], gr.compressed[c], e,
                    Ratio(e, gr.compressed[c]), PictureName(c, gr).c_str());
        expanded += e;
    }
    const double stored = double(head.size() + dict.size() + graph.size());
    std::printf("chunks %.0f bytes, stored %.0f bytes: ratio %.2f\n", expanded, stored,
                Ratio(expanded, stored));
    PrintProblems(problems);
    return ok ? 0 : 1;
}

int ListAudio(const std::string& dir)
{
    Bytes head, data;
    if (!Load(dir + "/audiohed.hlv", &head) || !Load(dir + "/audiot.hlv", &data))
        return 1;
    AudioFiles af;
    Problems problems;
    const bool ok = ParseAudioFiles(head, data, &af, &problems);
    // The list of starts has one entry more than there are chunks, the last one marking the end.
    // The empty case is tested first because 0 - 1 would wrap around in size_t.
    std::printf("audiohed.hlv + audiot.hlv: %zu chunks, stored uncompressed\n",
                af.starts.empty() ? 0 : af.starts.size() - 1);
    std::printf("%6s %9s %7s  %s\n", "chunk", "offset", "bytes", "content");
    // A chunk needs a start and a following entry, hence c + 1; the second bound holds the loop to
    // the chunk count of the data set.
    for (int c = 0; c + 1 < int(af.starts.size()) && c < kAudioChunks; c++)
        std::printf("%6d %9d %7zu  %s\n", c, af.starts[c], af.chunks[c].size(), AudioKind(c));
    // Nothing is compressed here, so the header file pulls the ratio below 1: 9000 bytes of chunks
    // with a 1000-byte header give 0.90.
    std::printf("chunks %zu bytes, stored %zu bytes: ratio %.2f\n", data.size(),
                head.size() + data.size(),
                Ratio(double(data.size()), double(head.size() + data.size())));
    PrintProblems(problems);
    return ok ? 0 : 1;
}

// Lists a demo kept as a file of its own, with the same header as the demo chunk that PictureName
// describes.
int ListDemo(const std::string& path)
{
    Bytes d;
    if (!Load(path, &d))
        return 1;
    // The header fields are read straight from the buffer below, so the size has to be checked
    // before them.
    if (d.size() < 4) {
        std::fprintf(stderr, "%s: too short for a demo header\n", path.c_str());
        return 1;
    }
    const size_t length = Get16(d.data() + 1);
    std::printf("%s: demo of level %d, length %zu bytes, %zu frames of 4 tics\n",
                BaseName(path).c_str(), int8_t(d[0]), length, length >= 4 ? (length - 4) / 3 : 0);
    // The summary line is already out at this point, so a wrong length can be seen. A length
    // shorter than the file passes; one that reaches beyond the file's end or does not cover the
    // header fails.
    if (length < 4 || length > d.size()) {
        std::fprintf(stderr, "%s: the length field does not fit the file\n", path.c_str());
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// extract

bool Report(bool ok, const std::string& error)
{
    // Hands `ok` back so that a call can be wrapped and its result assigned in one expression.
    // `error` must stay a reference: callers fill it inside the same argument list, and its text
    // is read here, after the wrapped call has finished.
    if (!ok)
        std::fprintf(stderr, "hlvkit extract: %s\n", error.c_str());
    return ok;
}

// Stem "wall", number 7 and "png" give "<dir>/wall_007.png". The padding keeps files in numeric
// order when sorted by name; numbers above 999 just get longer.
std::string Numbered(const std::string& dir, const char* stem, int n, const char* ext)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_%03d.%s", stem, n, ext);
    return dir + "/" + name;
}

// Lays the glyphs side by side in one row, with an empty column after each. Every glyph is
// expected to be no taller than the font, since the sheet has the font's height.
Image FontSheet(const Font& font)
{
    int width = 0;
    // Absent glyphs also add a column here but do not advance x0 below, so the width is an upper
    // bound: glyph widths 5, 0 and 3 reserve 11 columns, and x0 ends at 10.
    for (const Image& g : font.glyphs)
        width += g.width + 1;
    // The minimum of 1 keeps the sheet a real image when the font has no glyphs or no height.
    Image sheet(std::max(width, 1), std::max(font.height, 1), 0);
    sheet.opaque.assign(sheet.pixels.size(), 0);
    int x0 = 0;
    for (const Image& g : font.glyphs) {
        for (int y = 0; y < g.height; y++)
            for (int x = 0; x < g.width; x++) {
                // Glyph pixels just say ink or no ink, so ink gets palette index 15 and all else
                // is marked transparent.
                sheet.at(x0 + x, y) = g.at(x, y) ? 15 : 0;
                sheet.opaque[size_t(y) * sheet.width + x0 + x] = g.at(x, y) != 0;
            }
        x0 += g.width + (g.width ? 1 : 0);
    }
    return sheet;
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::string error;
    return Report(WriteFileAtomic(path, Bytes(text.begin(), text.end()), &error), error);
}

// Unlike the listing, this stops when the page file does not parse. After that, a failed write
// ends the work, while a page that cannot be decoded is passed over.
int ExtractPageFile(const std::string& path, const std::string& out)
{
    Bytes file;
    if (!Load(path, &file))
        return 1;
    PageFile pf;
    Problems problems;
    if (!ParsePageFile(file, &pf, &problems)) {
        PrintProblems(problems);
        return 1;
    }
    bool ok = MakeDir(out + "/walls") && MakeDir(out + "/sprites") && MakeDir(out + "/sounds");
    std::string error;
    // `ok` is part of the loop conditions, so the first failed write stops this loop and those
    // after it. The second page bound keeps the directory page out.
    for (int p = 0; ok && p < pf.firstSprite && p < pf.pageCount - 1; p++) {
        if (pf.pages[p].size() != kWallPageBytes)
            continue;
        // Wall pages are stored column by column and images row by row. With a side of 64, the
        // pixel at x = 2, y = 5 comes from byte 2 * 64 + 5 = 133. The size check above keeps these
        // reads inside the page.
        Image wall(kPageSide, kPageSide);
        for (int x = 0; x < kPageSide; x++)
            for (int y = 0; y < kPageSide; y++)
                wall.at(x, y) = pf.pages[p][size_t(x) * kPageSide + y];
        ok = Report(WriteImagePng(Numbered(out + "/walls", "wall", p, "png"), wall, &error), error);
    }
    for (int p = pf.firstSprite; ok && p < pf.firstSound && p < pf.pageCount - 1; p++) {
        Image sprite;
        if (!DecodeSprite(pf.pages[p], &sprite, &error)) {
            // Sprites are numbered from the first sprite page, in the file names as well: with
            // firstSprite at 100, page 106 is sprite 6.
            problems.push_back("vswap.hlv: sprite " + std::to_string(p - pf.firstSprite) + ": " +
                               error);
            continue;
        }
        ok = Report(WriteImagePng(Numbered(out + "/sprites", "sprite", p - pf.firstSprite, "png"),
                                  sprite, &error),
                    error);
    }
    const auto sounds = SoundsOf(pf, &problems);
    // The number in the name is the place in the list of sounds, not a page number. 7042 is the
    // sample rate in Hz that DataSet gives for digitized sounds.
    for (size_t i = 0; ok && i < sounds.size(); i++)
        ok = Report(
            WriteWav(Numbered(out + "/sounds", "sound", int(i), "wav"), sounds[i], 7042, &error),
            error);
    PrintProblems(problems);
    return ok ? 0 : 1;
}

int ExtractMaps(const std::string& dir, const std::string& out)
{
    Bytes head, maps;
    if (!Load(dir + "/maphead.hlv", &head) || !Load(dir + "/gamemaps.hlv", &maps))
        return 1;
    MapFiles mf;
    Problems problems;
    // The parser's result is not tested, because slots are judged one by one below and those that
    // were read can still be written.
    ParseMapFiles(head, maps, &mf, &problems);
    bool ok = MakeDir(out + "/maps");
    for (int s = 0; ok && s < kMapSlots; s++) {
        const MapFiles::Slot& slot = mf.slots[s];
        // Planes 0 and 1 are required; plane 2 may be empty, as Level allows.
        if (!slot.present || slot.planes[0].empty() || slot.planes[1].empty())
            continue;
        Level level;
        level.name = slot.name;
        level.planes = slot.planes;
        std::string text, error;
        // A level that does not fit the text format is not a failure of the command. The reason
        // goes into the first line of the fallback file, so slot 3 yields either level3.map or
        // level3.planes.txt.
        if (WriteTextMap(level, text, &error)) {
            ok = WriteText(out + "/maps/level" + std::to_string(s) + ".map", text);
            continue;
        }
        // Too many distinct cells for the map format: the planes as words instead.
        ok = WriteText(out + "/maps/level" + std::to_string(s) + ".planes.txt",
                       "# " + error + "\n" + FormatPlanes(s, level));
    }
    PrintProblems(problems);
    return ok ? 0 : 1;
}

// Writes what each chunk holds in the form that suits it. Chunks that are absent are passed over,
// so a partial archive still gives its other content.
int ExtractGraphics(const std::string& dir, const std::string& out)
{
    DataSet data;
    Problems problems;
    Bytes head, dict, graph;
    if (!Load(dir + "/vgahead.hlv", &head) || !Load(dir + "/vgadict.hlv", &dict) ||
        !Load(dir + "/vgagraph.hlv", &graph))
        return 1;
    GraphicsFiles gr;
    if (!ParseGraphicsFiles(head, dict, graph, &gr, &problems)) {
        PrintProblems(problems);
        return 1;
    }
    bool ok = MakeDir(out + "/pictures") && MakeDir(out + "/fonts");
    std::string error;
    const std::optional<Bytes>& table = gr.chunks[0];
    for (int c = kFirstPicture; ok && c <= kLastPicture; c++) {
        // Without the full 500-byte table no picture has a known size, so none is written. The
        // check also keeps the two reads below inside the table.
        if (!gr.chunks[c] || !table || table->size() < 500)
            continue;
        const int w = int16_t(Get16(table->data() + 4 * (c - 3)));
        const int h = int16_t(Get16(table->data() + 4 * (c - 3) + 2));
        // The signs are tested first, because a negative size would turn into a huge number in the
        // size_t product. The width must divide by 4 as the pixels are spread over four planes,
        // and width times height must equal the chunk's size, 64000 for 320 x 200, so that
        // FromPlanar stays within the data.
        if (w <= 0 || h <= 0 || w % 4 || size_t(w) * h != gr.chunks[c]->size()) {
            problems.push_back("picture " + std::to_string(c) + " does not match its size");
            continue;
        }
        ok = Report(WriteImagePng(Numbered(out + "/pictures", "chunk", c, "png"),
                                  FromPlanar(gr.chunks[c]->data(), w, h), &error),
                    error);
    }
    for (int f = 0; ok && f < 2; f++) {
        Font font;
        std::string text;
        // Font 0 is chunk 1 and font 1 is chunk 2. The text form is optional: if FormatFont fails,
        // the || is already true and the PNG stands alone; if it succeeds, the result is that of
        // writing the text.
        if (gr.chunks[1 + f] && DecodeFont(*gr.chunks[1 + f], &font, &error))
            ok = Report(WriteImagePng(out + "/fonts/font_" + std::to_string(f) + ".png",
                                      FontSheet(font), &error),
                        error) &&
                 (!FormatFont(font, &text, &error) ||
                  WriteText(out + "/fonts/font_" + std::to_string(f) + ".txt", text));
    }
    if (ok && gr.chunks[kTilesChunk]) {
        // The 72 tiles, 64 bytes each, form a sheet of 12 columns and 6 rows, 96 x 48 pixels. Tile
        // 30 falls in column 6 of row 2, with its corner at (48, 16).
        Image sheet(12 * 8, 6 * 8);
        for (int t = 0; t < 72; t++) {
            const Image tile = FromPlanar(gr.chunks[kTilesChunk]->data() + 64 * t, 8, 8);
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++)
                    sheet.at((t % 12) * 8 + x, (t / 12) * 8 + y) = tile.at(x, y);
        }
        ok = Report(WriteImagePng(out + "/pictures/tiles8.png", sheet, &error), error);
    }
    if (ok && gr.chunks[kTitlePaletteChunk])
        ok = WriteText(out + "/pictures/title_palette.txt",
                       FormatPalette(*gr.chunks[kTitlePaletteChunk]));
    // The demo folder is made just when there is a demo to put in it.
    if (ok && gr.chunks[kDemoChunk])
        ok = MakeDir(out + "/demo") &&
             WriteText(out + "/demo/demo0.txt", FormatDemo(*gr.chunks[kDemoChunk]));
    PrintProblems(problems);
    return ok ? 0 : 1;
}

int ExtractAudio(const std::string& dir, const std::string& out)
{
    Bytes head, data;
    if (!Load(dir + "/audiohed.hlv", &head) || !Load(dir + "/audiot.hlv", &data))
        return 1;
    AudioFiles af;
    Problems problems;
    if (!ParseAudioFiles(head, data, &af, &problems)) {
        PrintProblems(problems);
        return 1;
    }
    bool ok = MakeDir(out + "/audio");
    for (int c = 0; ok && c < kAudioChunks; c++) {
        const Bytes& b = af.chunks[c];
        // FM effects and songs are written even when empty, the other kinds just when they hold
        // bytes. Songs are numbered from 0, so chunk 250 becomes song_007.txt, while the rest keep
        // their chunk number, as in fm_081.txt.
        if (c >= 81 && c < 162)
            ok = WriteText(Numbered(out + "/audio", "fm", c, "txt"), FormatFmEffect(c, b));
        else if (c >= 243)
            ok = WriteText(Numbered(out + "/audio", "song", c - 243, "txt"), FormatSong(c, b));
        else if (!b.empty())
            ok = WriteText(Numbered(out + "/audio", c < 81 ? "speaker" : "digi", c, "txt"),
                           FormatHex(std::string(AudioKind(c)) + " " + std::to_string(c), b));
    }
    return ok ? 0 : 1;
}

// The whole data set, as the source tree build reads back.
int ExtractTree(const std::string& dir, const std::string& out)
{
    // A tree already there may hold a modder's edits: never write over it.
    if (TreeParts(out)) {
        std::fprintf(stderr,
                     "hlvkit extract: %s already holds a source tree; extract into a new folder\n",
                     out.c_str());
        return 1;
    }
    DataSet data;
    Problems problems;
    // A false result does not end the extraction: whatever was read still goes into the tree, and
    // the flag decides the exit status further down.
    const bool clean = ReadDataSet(dir, &data, &problems);
    PrintProblems(problems);
    std::vector<std::string> skipped;
    std::string error;
    if (!WriteSourceTree(data, out, &skipped, &error)) {
        std::fprintf(stderr, "hlvkit extract: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& s : skipped)
        std::fprintf(stderr, "hlvkit extract: not written: %s\n", s.c_str());
    // The tree exists at this point, yet the status is 1, so that a script does not take a partial
    // tree for a complete one.
    if (!clean || !skipped.empty()) {
        std::fprintf(stderr, "hlvkit extract: %s has faults; the tree holds what could be read\n",
                     dir.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Commands

int CmdBuild(const std::string& assetsDir, const std::string& outDir, bool strict)
{
    // Both message lists are printed whether or not the build succeeded; notes alone do not change
    // the exit status. WriteDataSet is reached after a successful build, so faults in the source
    // tree leave the files in `outDir` as they were.
    DataSet data;
    Messages errors, notes;
    ImportOptions options;
    options.strict = strict;
    const bool built = BuildDataSet(assetsDir, options, &data, &errors, &notes);
    for (const std::string& m : notes)
        std::fprintf(stderr, "hlvkit build: note: %s\n", m.c_str());
    for (const std::string& m : errors)
        std::fprintf(stderr, "hlvkit build: %s\n", m.c_str());
    if (!built) {
        std::fprintf(stderr, "hlvkit build: nothing was written (%zu %s)\n", errors.size(),
                     errors.size() == 1 ? "fault" : "faults");
        return 1;
    }
    std::string error;
    if (!WriteDataSet(data, outDir, &error)) {
        std::fprintf(stderr, "hlvkit build: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The prefixes end at the dot, so the extension is free, but case matters. For archives of several
// files just the folder is passed on, and the routine opens the .hlv names there, whatever
// extension was given.
int CmdList(const std::string& file)
{
    const std::string base = BaseName(file), dir = DirName(file);
    if (StartsWith(base, "vswap."))
        return ListPageFile(file);
    if (StartsWith(base, "maphead.") || StartsWith(base, "gamemaps."))
        return ListMaps(dir);
    if (StartsWith(base, "vgahead.") || StartsWith(base, "vgadict.") ||
        StartsWith(base, "vgagraph."))
        return ListGraphics(dir);
    if (StartsWith(base, "audiohed.") || StartsWith(base, "audiot."))
        return ListAudio(dir);
    if (StartsWith(base, "DEMO"))
        return ListDemo(file);
    std::fprintf(stderr, "hlvkit list: %s is not a file of the data set\n", file.c_str());
    return 2;
}

// The output folder is created before the input is looked at, so it exists even when the file
// turns out to be unknown.
int CmdExtract(const std::string& file, const std::string& outDir)
{
    const std::string base = BaseName(file), dir = DirName(file);
    if (!MakeDir(outDir)) {
        std::fprintf(stderr, "hlvkit extract: cannot create %s\n", outDir.c_str());
        return 1;
    }
    struct stat st;
    // Folders are recognised before any name test, so a folder called "vswap.d" is taken as a data
    // set. If stat fails, the name tests go on and Load then reports the file as unreadable.
    if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ExtractTree(file, outDir);
    if (StartsWith(base, "vswap."))
        return ExtractPageFile(file, outDir);
    if (StartsWith(base, "maphead.") || StartsWith(base, "gamemaps."))
        return ExtractMaps(dir, outDir);
    if (StartsWith(base, "vgahead.") || StartsWith(base, "vgadict.") ||
        StartsWith(base, "vgagraph."))
        return ExtractGraphics(dir, outDir);
    if (StartsWith(base, "audiohed.") || StartsWith(base, "audiot."))
        return ExtractAudio(dir, outDir);
    std::fprintf(stderr, "hlvkit extract: %s is not a file of the data set\n", file.c_str());
    return 2;
}

// Looks for gaps in a data set that has been read without faults, such as empty lists and absent
// chunks. CmdCheck prints each returned line as a missing item.
std::vector<std::string> MissingContent(const DataSet& data)
{
    std::vector<std::string> missing;
    if (data.walls.empty())
        missing.push_back("no wall pages");
    if (data.sprites.empty())
        missing.push_back("no sprite pages");
    if (data.digiSounds.empty())
        missing.push_back("no digitized sounds");
    for (int slot : {0, 1})
        if (!data.levels[slot])
            missing.push_back("level " + std::to_string(slot) + " is missing");
    // A height of 0 is what a Font has before anything is loaded into it.
    for (int f = 0; f < 2; f++)
        if (data.fonts[f].height == 0)
            missing.push_back("font " + std::to_string(f) + " is empty");
    int pictures = 0;
    std::string first;
    // Chunks 10 and 11 may be absent without being reported. The others are counted into a single
    // message, which names the first one to give a place to start.
    for (int c = kFirstPicture; c <= kLastPicture; c++)
        if (!data.pictures[c] && c != 10 && c != 11) {
            if (!pictures++)
                first = std::to_string(c);
        }
    if (pictures)
        missing.push_back(std::to_string(pictures) + " picture chunks are absent (the first is " +
                          first + ")");
    if (data.tiles8.empty())
        missing.push_back("the 8x8 tiles are absent");
    if (data.titlePalette.empty())
        missing.push_back("the title palette is absent");
    if (data.demo.empty())
        missing.push_back("the demo is absent");
    // The placeholders are made once and compared byte for byte. Each comparison adds 0 or 1, so
    // an empty chunk and a placeholder count alike.
    int effects = 0, songs = 0;
    const Bytes fm = PlaceholderFmEffect(), song = PlaceholderSong();
    for (int c = 81; c <= 161; c++)
        effects += data.audioChunks[c].empty() || data.audioChunks[c] == fm;
    for (int c = 243; c <= 266; c++)
        songs += data.audioChunks[c].empty() || data.audioChunks[c] == song;
    if (effects)
        missing.push_back(std::to_string(effects) + " FM effects are placeholders or empty");
    if (songs)
        missing.push_back(std::to_string(songs) + " songs are placeholders or empty");
    return missing;
}

// Checks in two stages: content is examined when the structure has no problems, because the later
// checks rely on a fully read DataSet. The findings are the output of this command and so go to
// standard output.
int CmdCheck(const std::string& dir)
{
    DataSet data;
    Problems problems;
    const bool structural = ReadDataSet(dir, &data, &problems);
    for (const std::string& p : problems)
        std::printf("error: %s\n", p.c_str());
    if (!structural || !problems.empty()) {
        std::printf("%s: %zu structural problems\n", dir.c_str(), problems.size());
        return 1;
    }
    std::printf("%s: every file parses and every reference lands inside its file\n", dir.c_str());
    // The counts are for information and do not affect the exit status.
    for (const std::string& line : LevelCountReport(data))
        std::printf("counts: %s\n", line.c_str());
    std::vector<std::string> content = MissingContent(data);
    for (const std::string& m : content)
        std::printf("missing: %s\n", m.c_str());
    // Faults from the registered checks join the missing items, so that one total decides the
    // result.
    for (const RegisteredCheck& c : ContentChecks())
        for (const std::string& m : c.check(data)) {
            std::printf("%s: %s\n", c.name.c_str(), m.c_str());
            content.push_back(m);
        }
    if (!content.empty()) {
        std::printf("%s: %zu content problems\n", dir.c_str(), content.size());
        return 1;
    }
    std::printf("%s: the data set is complete\n", dir.c_str());
    return 0;
}

}  // namespace hlv
