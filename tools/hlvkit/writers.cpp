/*
 * Turns a DataSet held in memory into the archive files of a game data set and writes them to a
 * directory. WriteDataSet drives the work: the page file, maps and graphics chunks are built
 * first, by functions that check their input and report through an error string; the graphics and
 * audio archives follow, and only then is the disk touched. The map, graphics and audio builders
 * note the current output size as an offset before appending a piece, while the page file works
 * its offsets out ahead. The functions share no mutable state and pass their results on as byte
 * buffers.
 */
#include "writers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gamepal.h"

namespace hlv {

const std::array<const char*, 8> kDataSetFiles = {
    "vswap.hlv",   "maphead.hlv",  "gamemaps.hlv", "vgahead.hlv",
    "vgadict.hlv", "vgagraph.hlv", "audiohed.hlv", "audiot.hlv",
};

// ---------------------------------------------------------------------------------------
// Files

bool ReadWholeFile(const std::string& path, Bytes* out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // Cleared only after the open succeeds, so a missing file leaves the caller's buffer as it
    // was. A read error further on returns false with the bytes read so far still in it.
    out->clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out->insert(out->end(), buffer, buffer + got);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFileAtomic(const std::string& path, const Bytes& data, std::string* error)
{
    // The temporary file sits beside the target, which keeps both on one file system as rename
    // needs. Readers of the target see either the old contents or the complete new ones.
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        if (error)
            *error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered bytes may reach the disk only here.
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
    }
    return ok;
}

namespace {

// Always returns false, so a caller can store the reason and leave in one return statement. A null
// error pointer just drops the text.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Creates each level of the path in turn, since mkdir makes only the last component. "a/b" makes
// "a" at the slash and "a/b" at the end, which is why the loop runs one step past the last
// character. A leading slash leaves the partial path empty and is skipped, and a level that
// already exists is no error.
bool MakeDirectories(const std::string& dir)
{
    std::string partial;
    for (size_t i = 0; i <= dir.size(); i++) {
        if (i == dir.size() || dir[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        if (i < dir.size())
            partial += dir[i];
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Pictures

uint8_t MatchPalette(uint8_t red, uint8_t green, uint8_t blue)
{
    int best = 0;
    // Minus one means no candidate yet; real squared distances are never negative, so entry 0 is
    // always taken first.
    long bestDistance = -1;
    for (int c = 0; c < 256; c++) {
        // Palette components are 6-bit and are scaled to 0..255 before comparing: 63 becomes 255
        // and 32 becomes 129. The signed type matters because the differences can be negative.
        const long dr = long(kGamePalette6[3 * c] * 255 / 63) - red;
        const long dg = long(kGamePalette6[3 * c + 1] * 255 / 63) - green;
        const long db = long(kGamePalette6[3 * c + 2] * 255 / 63) - blue;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return uint8_t(best);
}

Image FromRgba(const std::vector<uint8_t>& rgba, int width, int height)
{
    Image image(width, height);
    std::vector<uint8_t> mask(image.pixels.size());
    bool anyTransparent = false;
    for (size_t i = 0; i < image.pixels.size() && 4 * i + 3 < rgba.size(); i++) {
        image.pixels[i] = MatchPalette(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
        // A pixel below the alpha limit still gets a palette index above; only the mask tells that
        // it is not to be drawn.
        mask[i] = rgba[4 * i + 3] >= 128;
        anyTransparent |= !mask[i];
    }
    if (anyTransparent)
        image.opaque = std::move(mask);
    return image;
}

// Writes the whole of plane 0, then planes 1 to 3. A row of 8 pixels comes out in the order 0 4 1
// 5 2 6 3 7.
Bytes ToPlanar(const Image& image)
{
    const int quarter = image.width / 4;
    Bytes out(size_t(image.width) * image.height);
    size_t o = 0;
    for (int p = 0; p < 4; p++)
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < quarter; x++)
                out[o++] = image.at(4 * x + p, y);
    return out;
}

// The inverse of ToPlanar, with the same loop order. The caller must supply width * height
// readable bytes, as the pointer carries no length, and a width divisible by 4.
Image FromPlanar(const uint8_t* planar, int width, int height)
{
    Image image(width, height);
    const int quarter = width / 4;
    size_t o = 0;
    for (int p = 0; p < 4; p++)
        for (int y = 0; y < height; y++)
            for (int x = 0; x < quarter; x++)
                image.at(4 * x + p, y) = planar[o++];
    return image;
}

// ---------------------------------------------------------------------------------------
// Page file

Bytes EncodeWall(const Image& wall)
{
    // Texel (x, y) lands at 64 * x + y, so (2, 3) is byte 131 and each column is one contiguous
    // run.
    Bytes out(kWallPageBytes);
    for (int x = 0; x < kPageSide; x++)
        for (int y = 0; y < kPageSide; y++)
            out[size_t(x) * kPageSide + y] = wall.at(x, y);
    return out;
}

// Layout: first and last used column, one 16-bit offset per column in that range, the opaque
// texels, then a post list per column. A post is a vertical run of opaque texels, so transparent
// ones take no space. The texels must go out before the lists because each post refers to the
// position of its texels.
Bytes EncodeSprite(const Image& sprite)
{
    struct Post {
        int start, end;
        size_t pixels;  // page offset of the post's first texel
    };
    std::array<std::vector<Post>, kPageSide> posts;
    int first = -1, last = -1;
    for (int x = 0; x < kPageSide; x++) {
        // No increment here: the body moves y past either one transparent texel or a whole run, so
        // runs in a column never touch or overlap.
        for (int y = 0; y < kPageSide;) {
            if (!sprite.isOpaque(x, y)) {
                y++;
                continue;
            }
            int end = y;
            while (end < kPageSide && sprite.isOpaque(x, end))
                end++;
            posts[x].push_back({y, end, 0});
            y = end;
        }
        if (!posts[x].empty()) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    if (first < 0)
        first = last = 0;  // nothing opaque: one column with an empty post list

    const int columns = last - first + 1;
    Bytes out;
    Put16(out, uint32_t(first));
    Put16(out, uint32_t(last));
    // Reserves the column offsets, which are known only once the texels are placed; they are
    // filled in at 4 + 2 * (x - first) below.
    out.resize(out.size() + 2 * size_t(columns));
    // Texels first, then the post lists (kept at even offsets for 16-bit reads).
    for (int x = first; x <= last; x++)
        for (Post& post : posts[x]) {
            post.pixels = out.size();
            for (int y = post.start; y < post.end; y++)
                out.push_back(sprite.at(x, y));
        }
    if (out.size() % 2)
        out.push_back(0);
    // Transparent columns between first and last get a list too, holding just the terminator, so
    // that each reserved offset is filled.
    for (int x = first; x <= last; x++) {
        Set16(out, 4 + 2 * size_t(x - first), uint32_t(out.size()));
        for (const Post& post : posts[x]) {
            Put16(out, uint32_t(post.end * 2));
            // Stored relative to row 0, so adding a row number gives the texel's offset directly.
            // With one column and a run over rows 5 to 7, the texels start at byte 6 and 6 - 5 = 1
            // is stored; row 7 is then at 1 + 7 = 8. The value may be negative when a run starts
            // low in an early column, and it is kept as 16-bit two's complement.
            Put16(out, uint16_t(int16_t(int(post.pixels) - post.start)));
            Put16(out, uint32_t(post.start * 2));
        }
        // Zero can end the list because a real post begins with twice its end row, which is at
        // least 2.
        Put16(out, 0);
    }
    return out;
}

Bytes BuildPageFile(const std::vector<Bytes>& pages, int firstSpritePage, int firstSoundPage)
{
    const size_t n = pages.size();
    Bytes out;
    Put16(out, uint32_t(n));
    Put16(out, uint32_t(firstSpritePage));
    Put16(out, uint32_t(firstSoundPage));
    // The header is three 16-bit counts, then 4 bytes of offset and 2 of length per page. Three
    // pages thus put the first data byte at 6 + 18 = 24.
    size_t offset = 6 + 6 * n;
    for (const Bytes& page : pages) {
        Put32(out, page.empty() ? 0 : uint32_t(offset));
        offset += page.size();
    }
    for (const Bytes& page : pages)
        Put16(out, uint32_t(page.size()));
    for (const Bytes& page : pages)
        out.insert(out.end(), page.begin(), page.end());
    return out;
}

SoundPages SplitSounds(const std::vector<std::vector<uint8_t>>& sounds)
{
    SoundPages result;
    for (const std::vector<uint8_t>& sound : sounds) {
        // Taken before the sound's pages are added, so it is the index of its first page. A sound
        // of 10000 bytes fills pages of 4096, 4096 and 1808, and the next entry starts three
        // higher. An empty sound adds an entry but no page, which keeps the directory index equal
        // to the sound index.
        Put16(result.directory, uint32_t(result.pages.size()));
        // 70000 bytes are recorded as 4464; the 18 pages up to the next sound's start still show
        // the larger size.
        Put16(result.directory, uint32_t(sound.size() & 0xFFFF));
        for (size_t at = 0; at < sound.size(); at += kSoundPageBytes) {
            const size_t len = std::min(kSoundPageBytes, sound.size() - at);
            result.pages.emplace_back(sound.begin() + ptrdiff_t(at),
                                      sound.begin() + ptrdiff_t(at + len));
        }
    }
    return result;
}

// Page numbers follow from the order of appending: walls, sprites, sound pages, directory. The
// sprite start is therefore the wall count, and the sound start is the page count just before the
// first sound page is added.
bool BuildPageFile(const DataSet& data, Bytes* out, std::string* error)
{
    std::vector<Bytes> pages;
    for (size_t i = 0; i < data.walls.size(); i++) {
        const Image& w = data.walls[i];
        if (w.width != kPageSide || w.height != kPageSide || w.pixels.size() != kWallPageBytes)
            return Fail(error, "wall " + std::to_string(i) + " is not 64x64");
        pages.push_back(EncodeWall(w));
    }
    for (size_t i = 0; i < data.sprites.size(); i++) {
        const Image& s = data.sprites[i];
        if (s.width != kPageSide || s.height != kPageSide || s.pixels.size() != kWallPageBytes ||
            (!s.opaque.empty() && s.opaque.size() != s.pixels.size()))
            return Fail(error, "sprite " + std::to_string(i) + " is not 64x64");
        pages.push_back(EncodeSprite(s));
    }
    SoundPages sounds = SplitSounds(data.digiSounds);
    const size_t firstSound = pages.size();
    for (Bytes& p : sounds.pages)
        pages.push_back(std::move(p));
    pages.push_back(std::move(sounds.directory));
    if (pages.size() > 0xFFFF)
        return Fail(error, "too many pages for the page file");
    *out = BuildPageFile(pages, int(data.walls.size()), int(firstSound));
    // Offsets are 32-bit, so a file beyond that range is refused here, after building, and before
    // WriteDataSet writes anything.
    if (out->size() > 0xFFFFFFFFull)
        return Fail(error, "page file too large");
    return true;
}

// ---------------------------------------------------------------------------------------
// Map archive

bool BuildMapArchive(const DataSet& data, MapArchive* out, std::string* error)
{
    out->head.clear();
    out->maps.clear();
    Put16(out->head, data.rlewTag);
    const size_t planeWords = size_t(kMapSide) * kMapSide;
    for (int slot = 0; slot < kMapSlots; slot++) {
        const std::optional<Level>& level = data.levels[slot];
        if (!level) {
            // An absent level still takes its place in the head, so entry i always belongs to slot
            // i.
            Put32(out->head, 0xFFFFFFFFu);
            continue;
        }
        if (level->width != kMapSide || level->height != kMapSide)
            return Fail(error, "level " + std::to_string(slot) + " is not 64x64");
        uint32_t starts[3];
        uint32_t lengths[3];
        for (int p = 0; p < 3; p++) {
            std::vector<uint16_t> plane = level->planes[p];
            // An empty plane stands for 4096 zero words; a plane of another wrong size is an
            // error. The work is done on a copy, leaving the level unchanged.
            if (plane.empty())
                plane.assign(planeWords, 0);
            if (plane.size() != planeWords)
                return Fail(error, "level " + std::to_string(slot) + " plane " + std::to_string(p) +
                                       " is not 64x64 words");
            const Bytes packed = CompressPlane(plane, data.rlewTag);
            if (packed.size() > 0xFFFF)
                return Fail(error, "level " + std::to_string(slot) + " does not compress");
            starts[p] = uint32_t(out->maps.size());
            lengths[p] = uint32_t(packed.size());
            out->maps.insert(out->maps.end(), packed.begin(), packed.end());
        }
        // The head points at the level header, which follows the three packed planes because it
        // needs their offsets and lengths. It takes 12 + 6 + 4 + 16 = 38 bytes.
        Put32(out->head, uint32_t(out->maps.size()));
        for (uint32_t s : starts)
            Put32(out->maps, s);
        for (uint32_t l : lengths)
            Put16(out->maps, l);
        Put16(out->maps, kMapSide);
        Put16(out->maps, kMapSide);
        char name[16] = {};
        // Copies at most 15 characters, so the zeroed array keeps a terminating null, and a longer
        // name is cut.
        std::strncpy(name, level->name.c_str(), sizeof name - 1);
        out->maps.insert(out->maps.end(), name, name + sizeof name);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Graphics archive

Bytes EncodeFont(const Font& font)
{
    Bytes out;
    Put16(out, uint32_t(font.height));
    // After the height come 256 glyph offsets and 256 width bytes, so the pixels start at byte
    // 770. With height 10, a first glyph 8 wide puts the second at 850.
    out.resize(2 + 2 * 256 + 256);
    for (int c = 0; c < 256; c++) {
        const Image& g = font.glyphs[c];
        // A glyph whose height differs from the font's is stored with width 0 and no pixels; its
        // offset then equals that of the next glyph.
        const int width = g.height == font.height ? g.width : 0;
        Set16(out, 2 + 2 * size_t(c), uint32_t(out.size()));
        out[2 + 512 + c] = uint8_t(width);
        for (int y = 0; y < font.height && width > 0; y++)
            for (int x = 0; x < width; x++)
                out.push_back(g.at(x, y));
    }
    return out;
}

bool MakeGraphicsChunks(const DataSet& data, GraphicsChunks* out, std::string* error)
{
    GraphicsChunks& chunks = *out;
    chunks = {};
    Bytes table;
    for (int c = kFirstPicture; c <= kLastPicture; c++) {
        const std::optional<Image>& pic = data.pictures[c];
        // Absent pictures get a 0 x 0 entry, so picture c is always entry c - 3 of the table that
        // becomes chunk 0.
        Put16(table, pic ? uint32_t(pic->width) : 0);
        Put16(table, pic ? uint32_t(pic->height) : 0);
        if (!pic)
            continue;
        if (pic->width <= 0 || pic->height <= 0 || pic->width % 4 != 0 ||
            pic->pixels.size() != size_t(pic->width) * pic->height)
            return Fail(error, "picture " + std::to_string(c) +
                                   " must have a width that is a multiple of 4");
        chunks[c] = ToPlanar(*pic);
    }
    chunks[0] = table;
    for (int f = 0; f < 2; f++) {
        const Bytes font = EncodeFont(data.fonts[f]);
        if (font.size() > 0x7FFF)
            return Fail(error, "font " + std::to_string(f) + " is too large");
        chunks[1 + f] = font;
    }
    if (!data.tiles8.empty()) {
        if (data.tiles8.size() > kTilesBytes / 64)
            return Fail(error, "more than 72 tiles");
        Bytes tiles;
        for (const Image& t : data.tiles8) {
            if (t.width != 8 || t.height != 8 || t.pixels.size() != 64)
                return Fail(error, "tiles must be 8x8");
            const Bytes planar = ToPlanar(t);
            tiles.insert(tiles.end(), planar.begin(), planar.end());
        }
        // Fewer than 72 tiles are padded with zeros to the full chunk size. The size has to be
        // constant because this chunk is stored without a length.
        tiles.resize(kTilesBytes, 0);
        chunks[kTilesChunk] = tiles;
    }
    if (!data.titlePalette.empty()) {
        if (data.titlePalette.size() != 768)
            return Fail(error, "the title palette must hold 256 x 3 values");
        chunks[kTitlePaletteChunk] = data.titlePalette;
    }
    if (!data.demo.empty())
        chunks[kDemoChunk] = data.demo;
    return true;
}

GraphicsArchive BuildGraphicsArchive(const GraphicsChunks& chunks, const HuffmanTree* tree)
{
    // Declared outside the branch because tree may point to it until the function returns.
    HuffmanTree fitted;
    if (!tree) {
        ByteCounts counts{};
        for (const std::optional<Bytes>& c : chunks)
            if (c)
                CountBytes(c->data(), c->size(), counts);
        fitted = BuildHuffmanTree(counts);
        tree = &fitted;
    }
    GraphicsArchive out;
    out.dict = HuffmanTreeBytes(*tree);
    for (int c = 0; c < kGraphicsChunks; c++) {
        // A chunk that is present but empty is marked absent as well.
        if (!chunks[c] || chunks[c]->empty()) {
            Put24(out.head, kAbsentChunk);
            continue;
        }
        Put24(out.head, uint32_t(out.graph.size()));
        if (c != kTilesChunk)
            Put32(out.graph, uint32_t(chunks[c]->size()));
        const Bytes bits = HuffmanEncode(*chunks[c], *tree);
        out.graph.insert(out.graph.end(), bits.begin(), bits.end());
    }
    // One extra offset marks the end of the data, so the last stored chunk has an upper bound like
    // the others.
    Put24(out.head, uint32_t(out.graph.size()));
    return out;
}

// ---------------------------------------------------------------------------------------
// Audio archive

AudioArchive BuildAudioArchive(const std::array<std::vector<uint8_t>, kAudioChunks>& chunks)
{
    AudioArchive out;
    for (const std::vector<uint8_t>& c : chunks) {
        // Chunks of 10, 0 and 5 bytes give the offsets 0, 10, 10 and 15: an empty chunk shows as
        // two equal offsets, and the final entry is the total size.
        Put32(out.head, uint32_t(out.data.size()));
        out.data.insert(out.data.end(), c.begin(), c.end());
    }
    Put32(out.head, uint32_t(out.data.size()));
    return out;
}

// ---------------------------------------------------------------------------------------
// The whole data set

bool WriteDataSet(const DataSet& data, const std::string& outDir, std::string* error)
{
    Bytes vswap;
    MapArchive maps;
    GraphicsChunks chunks;
    if (!BuildPageFile(data, &vswap, error) || !BuildMapArchive(data, &maps, error) ||
        !MakeGraphicsChunks(data, &chunks, error))
        return false;
    const GraphicsArchive graphics = BuildGraphicsArchive(chunks);
    // Offsets are 3 bytes wide and 0xFFFFFF means absent, so the archive must end below that value
    // for no real offset to be mistaken for the marker.
    if (graphics.graph.size() >= kAbsentChunk)
        return Fail(error, "graphics archive too large");
    const AudioArchive audio = BuildAudioArchive(data.audioChunks);

    if (!MakeDirectories(outDir))
        return Fail(error, "cannot create " + outDir + ": " + std::strerror(errno));
    // Must keep the order of kDataSetFiles, since the loop pairs names and contents by index.
    const Bytes* files[8] = {&vswap,         &maps.head,      &maps.maps,  &graphics.head,
                             &graphics.dict, &graphics.graph, &audio.head, &audio.data};
    // Each file is replaced on its own; a failure stops the loop, and files written before it keep
    // their new contents.
    for (size_t i = 0; i < kDataSetFiles.size(); i++)
        if (!WriteFileAtomic(outDir + "/" + kDataSetFiles[i], *files[i], error))
            return false;
    return true;
}

}  // namespace hlv
