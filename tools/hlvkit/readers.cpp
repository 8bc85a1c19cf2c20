/*
 * Takes the data set's eight files apart and fills a DataSet with images, sounds, maps, fonts and
 * audio chunks. Each archive has a parser that checks offsets and lengths before following them
 * and returns raw pages, planes or chunks; DecodeSprite, SoundsOf and DecodeFont turn some of
 * those into finished content. ReadDataSet drives it all: it loads the files first, then goes
 * through pages, maps, graphics and audio, so a broken archive does not hide faults in the next.
 * Faults are worded into an optional Problems list, and some are listed without the parser itself
 * returning false.
 */
#include "readers.h"

#include <cstring>

#include "writers.h"

namespace hlv {

namespace {

std::string Str(long v)
{
    return std::to_string(v);
}

void Add(Problems* problems, const std::string& text)
{
    if (problems)
        problems->push_back(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Page file

bool ParsePageFile(const Bytes& file, PageFile* out, Problems* problems)
{
    // False means an unusable header or table, or at least one rejected page, which stays empty in
    // out->pages. The 6-byte header is followed by n 4-byte offsets and then n 2-byte lengths:
    // with 3 pages the lengths begin at byte 18 and no page may start before byte 24.
    const std::string name = "vswap.hlv";
    *out = PageFile{};
    if (file.size() < 6) {
        Add(problems, name + ": the file is too short for its header");
        return false;
    }
    const uint32_t n = Get16(file.data());
    out->pageCount = int(n);
    out->firstSprite = int(Get16(file.data() + 2));
    out->firstSound = int(Get16(file.data() + 4));
    if (n == 0) {
        Add(problems, name + ": the page count is 0");
        return false;
    }
    const size_t tableEnd = 6 + 6 * size_t(n);
    if (tableEnd > file.size()) {
        Add(problems, name + ": the page table runs past the end of the file");
        return false;
    }
    // This does not fail the parse, so users of firstSprite and firstSound must bound their own
    // loops, as ReadDataSet does by stopping before the last page.
    if (out->firstSprite > out->firstSound || out->firstSound > int(n) - 1)
        Add(problems, name + ": first sprite page " + Str(out->firstSprite) +
                          " and first sound page " + Str(out->firstSound) + " do not fit " +
                          Str(n) + " pages");
    for (uint32_t i = 0; i < n; i++) {
        out->offsets.push_back(Get32(&file[6 + 4 * i]));
        out->lengths.push_back(uint16_t(Get16(&file[6 + 4 * size_t(n) + 2 * i])));
    }
    bool ok = true;
    // Pages must lie in ascending order behind the table. This moves on only for accepted pages,
    // so a rejected or absent one does not make its successors look overlapping.
    size_t previousEnd = tableEnd;
    out->pages.resize(n);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t off = out->offsets[i];
        if (off == 0)
            continue;
        const std::string page = name + ": page " + Str(i);
        if (off < previousEnd) {
            Add(problems, page + " at offset " + Str(off) + " overlaps what lies before it");
            ok = false;
            continue;
        }
        if (off >= file.size()) {
            Add(problems, page + " offset " + Str(off) + " lies past the end of the file");
            ok = false;
            continue;
        }
        // A page reaches to the start of the next one, or to the end of the file if it is the
        // last. When the next page is absent there is no such boundary and the length entry
        // decides. Where both are known, a mismatch is only reported: offsets 1000 and 5096 give
        // 4096 bytes whatever the entry says.
        const uint32_t next = i + 1 < n ? out->offsets[i + 1] : uint32_t(file.size());
        if (next != 0 && next < off) {
            Add(problems, page + ": offsets out of order");
            ok = false;
            continue;
        }
        const size_t size = next != 0 ? next - off : out->lengths[i];
        if (size > file.size() - off) {
            Add(problems, page + " runs past the end of the file");
            ok = false;
            continue;
        }
        if (next != 0 && size != out->lengths[i] && i + 1 < n)
            Add(problems, page + ": length entry " + Str(out->lengths[i]) + " differs from its " +
                              Str(long(size)) + " bytes");
        out->pages[i].assign(file.begin() + long(off), file.begin() + long(off + size));
        previousEnd = off + size;
    }
    return ok;
}

// Draws a sprite column by column from posts, which are runs of opaque rows. The header gives the
// first and last column, followed by a 16-bit offset to each column's list of posts. Any fault
// abandons the image, and `out` is written only on success.
bool DecodeSprite(const Bytes& page, Image* out, std::string* why)
{
    auto fail = [&](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    if (page.size() < 6)
        return fail("too short for a sprite header");
    const uint32_t first = Get16(page.data()), last = Get16(page.data() + 2);
    if (first > last || last >= uint32_t(kPageSide))
        return fail("columns " + Str(first) + ".." + Str(last) + " lie outside 0..63");
    if (4 + 2 * (last - first + 1) > page.size())
        return fail("column offsets run past the page");
    Image img(kPageSide, kPageSide, 0);
    // The mask is kept apart from the colours, so a texel of value 0 inside a post still counts as
    // opaque.
    img.opaque.assign(size_t(kPageSide) * kPageSide, 0);
    for (uint32_t x = first; x <= last; x++) {
        size_t at = Get16(page.data() + 4 + 2 * (x - first));
        for (int post = 0;; post++) {
            // Two bytes are enough here because a list may finish with its 0 word at the very end
            // of the page. A real post needs six and is tested again below.
            if (at + 2 > page.size())
                return fail("column " + Str(x) + ": post list runs past the page");
            const uint32_t end = Get16(page.data() + at);
            if (end == 0)
                break;
            if (post >= kPageSide / 2 + 1 || at + 6 > page.size())
                return fail("column " + Str(x) + ": post list runs past the page");
            const int base = int16_t(Get16(page.data() + at + 2));
            const uint32_t start = Get16(page.data() + at + 4);
            // Rows are stored doubled, so both ends must be even and the end may reach 128. The
            // start is inclusive, the end exclusive.
            if (start % 2 || end % 2 || start >= end || end > 2 * uint32_t(kPageSide))
                return fail("column " + Str(x) + ": post rows " + Str(start / 2) + ".." +
                            Str(end / 2) + " are not inside 0..64");
            for (uint32_t y = start / 2; y < end / 2; y++) {
                // base is the offset for row 0, not for the post's first row, so it may be
                // negative while the texels are in range. With base 790, start 20 and end 28, rows
                // 10 to 13 take bytes 800 to 803.
                const long texel = long(base) + long(y);
                if (texel < 0 || size_t(texel) >= page.size())
                    return fail("column " + Str(x) + ": texel of row " + Str(y) +
                                " lies outside the page");
                img.at(int(x), int(y)) = page[size_t(texel)];
                img.opaque[y * kPageSide + x] = 1;
            }
            at += 6;
        }
    }
    *out = img;
    return true;
}

// Reads the directory in the last page, where a 4-byte entry holds a first page, counted from
// firstSound, and the low 16 bits of the sound's length. A sound runs up to the start of the next:
// with firstSound 100 and entries starting at 0 and 3, the first takes pages 100 to 102. `pages`
// must have pageCount elements, as a successful ParsePageFile leaves it.
std::vector<std::vector<uint8_t>> SoundsOf(const PageFile& pf, Problems* problems)
{
    std::vector<std::vector<uint8_t>> sounds;
    const int n = pf.pageCount;
    if (n < 1)
        return sounds;
    const Bytes& dir = pf.pages[size_t(n - 1)];
    const size_t count = dir.size() / 4;
    for (size_t i = 0; i < count; i++) {
        const uint32_t first = Get16(dir.data() + 4 * i);
        if (first >= uint32_t(n - 1))
            break;
        // The directory page serves as the end when there is no next entry or its start is 0 or
        // too large. end therefore never passes n - 1, which keeps the page loop inside `pages`.
        uint32_t end = uint32_t(n - 1);
        if (i + 1 < count) {
            const uint32_t p = Get16(dir.data() + 4 * (i + 1));
            if (p != 0 && p + uint32_t(pf.firstSound) <= uint32_t(n - 1))
                end = p + uint32_t(pf.firstSound);
        }
        std::vector<uint8_t> sound;
        const uint32_t begin = first + uint32_t(pf.firstSound);
        // The loop below then adds nothing, and the empty sound is still stored so that later
        // sounds keep their numbers.
        if (begin > end)
            Add(problems, "vswap.hlv: sound " + Str(long(i)) + " starts after its end page");
        for (uint32_t page = begin; page < end; page++)
            sound.insert(sound.end(), pf.pages[page].begin(), pf.pages[page].end());
        // Only the low word of the length is stored, so a sound of 70000 bytes is compared as
        // 4464.
        const uint32_t low = Get16(dir.data() + 4 * i + 2);
        if ((sound.size() & 0xFFFF) != low)
            Add(problems, "vswap.hlv: sound " + Str(long(i)) + " has " + Str(long(sound.size())) +
                              " bytes but its length word says " + Str(low));
        sounds.push_back(std::move(sound));
    }
    return sounds;
}

// ---------------------------------------------------------------------------------------
// Map archive

bool ParseMapFiles(const Bytes& head, const Bytes& maps, MapFiles* out, Problems* problems)
{
    *out = MapFiles{};
    // The head holds the tag and then a 4-byte offset per slot, negative for a slot without a
    // level. A slot counts as present once its header lies inside the file, even if its planes
    // fail.
    if (head.size() < kMapHeadBytes) {
        Add(problems, "maphead.hlv: the file is shorter than its 242-byte header");
        return false;
    }
    out->rlewTag = uint16_t(Get16(head.data()));
    bool ok = true;
    for (int slot = 0; slot < kMapSlots; slot++) {
        const int32_t pos = int32_t(Get32(head.data() + 2 + 4 * slot));
        out->headerOffsets[slot] = pos;
        if (pos < 0)
            continue;
        const std::string level = "gamemaps.hlv: level " + Str(slot);
        if (size_t(pos) + kLevelHeaderBytes > maps.size()) {
            Add(problems, level + ": its header lies outside the file");
            ok = false;
            continue;
        }
        MapFiles::Slot& s = out->slots[slot];
        s.present = true;
        const uint8_t* h = maps.data() + pos;
        const char* name = reinterpret_cast<const char*>(h + 22);
        s.name.assign(name, strnlen(name, 16));
        for (int p = 0; p < 3; p++) {
            s.planeStart[p] = int32_t(Get32(h + 4 * p));
            s.planeLength[p] = uint16_t(Get16(h + 12 + 2 * p));
            if (s.planeStart[p] < 0 || size_t(s.planeStart[p]) + s.planeLength[p] > maps.size()) {
                Add(problems, level + " plane " + Str(p) + " lies outside the file");
                ok = false;
                continue;
            }
            if (!ExpandPlane(maps.data() + s.planeStart[p], s.planeLength[p], out->rlewTag,
                             size_t(kMapSide) * kMapSide, s.planes[p])) {
                Add(problems, level + " plane " + Str(p) + " does not expand to 64x64 words");
                // Drops whatever a failed expansion left, because ReadDataSet takes an empty plane
                // 0 or 1 as the sign to leave the level out. A plane 2 that does not expand is
                // listed without clearing ok.
                s.planes[p].clear();
                ok = p == 2 ? ok : false;  // the game never reads plane 2
            }
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------------------
// Graphics archive

bool ParseGraphicsFiles(const Bytes& head, const Bytes& dict, const Bytes& graph,
                        GraphicsFiles* out, Problems* problems)
{
    *out = GraphicsFiles{};
    // Faults in the tree or the offset table end the parse, since the chunks depend on them. A
    // fault inside one chunk leaves that chunk unset, and the others are still read.
    if (dict.size() < size_t(4 * kHuffNodes)) {
        Add(problems, "vgadict.hlv: the file is shorter than the 1020-byte tree");
        return false;
    }
    if (head.size() < size_t(3 * kGraphicsStarts)) {
        Add(problems, "vgahead.hlv: the file is shorter than its 402 bytes");
        return false;
    }
    out->tree = HuffmanTreeFromBytes(dict.data());
    for (int n = 0; n < kHuffNodes; n++)
        if (out->tree[n].bit0 >= 256 + kHuffNodes || out->tree[n].bit1 >= 256 + kHuffNodes) {
            Add(problems, "vgadict.hlv: node " + Str(n) + " points outside the tree");
            return false;
        }
    // Present offsets may not decrease, so no size computed below is negative. Absent chunks do
    // not move this value.
    int32_t previous = 0;
    for (int i = 0; i < kGraphicsStarts; i++) {
        const uint32_t v = Get24(head.data() + 3 * i);
        out->starts[i] = v == kAbsentChunk ? -1 : int32_t(v);
        if (out->starts[i] < 0)
            continue;
        if (out->starts[i] < previous || size_t(out->starts[i]) > graph.size()) {
            Add(problems, "vgahead.hlv: chunk " + Str(i) + " offset " + Str(out->starts[i]) +
                              " is out of order or past the end of vgagraph.hlv");
            return false;
        }
        previous = out->starts[i];
    }
    // The entry after the last chunk marks the end of the data. The search for the next present
    // offset relies on it to stop, as the final chunks may all be absent.
    if (out->starts[kGraphicsChunks] < 0) {
        Add(problems, "vgahead.hlv: the end of the data is absent");
        return false;
    }
    bool ok = true;
    for (int c = 0; c < kGraphicsChunks; c++) {
        if (out->starts[c] < 0)
            continue;
        int next = c + 1;
        while (out->starts[next] < 0)
            next++;
        const int32_t size = out->starts[next] - out->starts[c];
        out->compressed[c] = size;
        const uint8_t* data = graph.data() + out->starts[c];
        size_t expanded = kTilesBytes, codeBytes = size_t(size);
        // The tiles chunk has no size field, so its expanded size is fixed. The other chunks begin
        // with theirs in 4 bytes, which are not part of the Huffman codes.
        if (c != kTilesChunk) {
            if (size < 4) {
                Add(problems, "vgagraph.hlv: chunk " + Str(c) + " is too short for its size field");
                ok = false;
                continue;
            }
            expanded = Get32(data);
            data += 4;
            codeBytes -= 4;
        }
        // A Huffman code takes at least one bit, so 10 bytes of codes cannot make more than 80.
        // The test must precede the allocation, which a corrupt size field could otherwise make
        // enormous.
        if (expanded == 0 || expanded > 8 * codeBytes) {
            Add(problems, "vgagraph.hlv: chunk " + Str(c) + " cannot expand to " +
                              Str(long(expanded)) + " bytes");
            ok = false;
            continue;
        }
        Bytes bytes(expanded);
        if (!HuffmanDecode(data, codeBytes, bytes.data(), expanded, out->tree)) {
            Add(problems, "vgagraph.hlv: chunk " + Str(c) + ": the Huffman data runs out");
            ok = false;
            continue;
        }
        out->chunks[c] = std::move(bytes);
    }
    return ok;
}

// The 770-byte head is a 2-byte height, 256 glyph locations of 2 bytes and 256 one-byte widths, so
// the widths begin at byte 514. Locations count from the start of the chunk, and a glyph has one
// byte per pixel. `out` is written only when all glyphs fit.
bool DecodeFont(const Bytes& chunk, Font* out, std::string* why)
{
    if (chunk.size() < 770) {
        if (why)
            *why = "shorter than its 770-byte head";
        return false;
    }
    Font font;
    font.height = int16_t(Get16(chunk.data()));
    if (font.height < 0) {
        if (why)
            *why = "negative height";
        return false;
    }
    for (int c = 0; c < 256; c++) {
        const size_t location = Get16(chunk.data() + 2 + 2 * c);
        const int width = chunk[514 + size_t(c)];
        // A character of width 0 has no glyph, and its location is not examined.
        if (width == 0)
            continue;
        if (location < 770 || location + size_t(width) * font.height > chunk.size()) {
            if (why)
                *why = "glyph " + Str(c) + " lies outside the chunk";
            return false;
        }
        Image g(width, font.height);
        std::memcpy(g.pixels.data(), chunk.data() + location, g.pixels.size());
        font.glyphs[c] = g;
    }
    *out = font;
    return true;
}

// ---------------------------------------------------------------------------------------
// Audio archive

bool ParseAudioFiles(const Bytes& head, const Bytes& data, AudioFiles* out, Problems* problems)
{
    *out = AudioFiles{};
    // A chunk ends where the next one starts, so one more offset than chunks is needed. Extra
    // offsets are checked and kept in starts, but no chunks are cut out for them.
    const size_t count = head.size() / 4;
    if (count < size_t(kAudioChunks) + 1) {
        Add(problems, "audiohed.hlv: holds " + Str(long(count)) + " offsets, " +
                          Str(kAudioChunks + 1) + " needed");
        return false;
    }
    int32_t previous = 0;
    for (size_t i = 0; i < count; i++) {
        const int32_t v = int32_t(Get32(head.data() + 4 * i));
        // Because previous starts at 0, the first test also rejects negative offsets before the
        // conversion to size_t.
        if (v < previous || size_t(v) > data.size()) {
            Add(problems, "audiohed.hlv: the offset of chunk " + Str(long(i)) + " (" + Str(v) +
                              ") decreases or points past the end of audiot.hlv");
            return false;
        }
        out->starts.push_back(v);
        previous = v;
    }
    for (int c = 0; c < kAudioChunks; c++)
        out->chunks[c].assign(data.begin() + out->starts[c], data.begin() + out->starts[c + 1]);
    return true;
}

// ---------------------------------------------------------------------------------------
// The whole data set

namespace {

// Returns no status: the caller learns of faults only by seeing the list grow. The chunk ranges
// are fixed, so `chunks` must reach at least index 266.
void CheckAudioChunks(const AudioFiles& audio, Problems* problems)
{
    for (int c = 81; c <= 161; c++) {
        const Bytes& e = audio.chunks[c];
        const std::string what = "audiot.hlv: FM effect chunk " + Str(c);
        if (e.size() < 23) {
            Add(problems, what + " is shorter than its 23-byte head");
            continue;
        }
        if (Get32(e.data()) > e.size() - 23)
            Add(problems, what + ": its length exceeds its data");
        if (e[6 + 6] == 0 && e[6 + 7] == 0)
            Add(problems, what + ": both sustain bytes of its instrument are 0");
    }
    for (int c = 243; c <= 266; c++) {
        const Bytes& s = audio.chunks[c];
        const std::string what = "audiot.hlv: song chunk " + Str(c);
        if (s.size() < 2) {
            Add(problems, what + " is too short");
            continue;
        }
        const size_t length = Get16(s.data());
        // A nonzero first word is the stream's length, and the stream starts after it. A zero word
        // means that the stream fills the chunk from byte 0, that word included. A length of 8
        // makes bytes 2 to 9 the stream, two commands.
        const size_t begin = length ? 2 : 0;
        const size_t streamBytes = length ? length : s.size();
        if (begin + streamBytes > s.size()) {
            Add(problems, what + ": its stream length runs past the chunk");
            continue;
        }
        if (streamBytes % 4)
            Add(problems, what + ": its stream is not a whole number of 4-byte commands");
        uint64_t delay = 0;
        // The second word of each command is its delay; the sum only has to show that at least one
        // of them is not 0.
        for (size_t at = begin; at + 4 <= begin + streamBytes; at += 4)
            delay += Get16(s.data() + at + 2);
        if (delay == 0)
            Add(problems, what + ": its commands never wait, so it cannot loop");
    }
}

}  // namespace

// `data` is reset at the start and then filled as far as the files allow, so after false it may be
// partly filled.
bool ReadDataSet(const std::string& dir, DataSet* data, Problems* problems)
{
    *data = DataSet{};
    const size_t problemsBefore = problems ? problems->size() : 0;
    std::array<Bytes, 8> files;
    bool ok = true;
    // The fixed indexes used below, 0 for pages, 1 and 2 for maps, 3 to 5 for graphics, 6 and 7
    // for audio, rely on the order of kDataSetFiles. The loop carries on past an unreadable file
    // so that all of them are named.
    for (size_t i = 0; i < kDataSetFiles.size(); i++)
        if (!ReadWholeFile(dir + "/" + kDataSetFiles[i], &files[i])) {
            Add(problems, std::string(kDataSetFiles[i]) + ": cannot be read");
            ok = false;
        }
    if (!ok)
        return false;

    PageFile pf;
    if (ParsePageFile(files[0], &pf, problems)) {
        for (int p = 0; p < pf.firstSprite && p < pf.pageCount - 1; p++) {
            if (pf.pages[p].size() != kWallPageBytes) {
                Add(problems, "vswap.hlv: wall page " + Str(p) + " is not 4096 bytes");
                ok = false;
                continue;
            }
            Image wall(kPageSide, kPageSide);
            // Wall pages are stored by column: the pixel at x = 2, y = 5 is byte 2 * 64 + 5 = 133.
            for (int x = 0; x < kPageSide; x++)
                for (int y = 0; y < kPageSide; y++)
                    wall.at(x, y) = pf.pages[p][size_t(x) * kPageSide + y];
            data->walls.push_back(wall);
        }
        for (int p = pf.firstSprite; p < pf.firstSound && p < pf.pageCount - 1; p++) {
            Image sprite;
            std::string why;
            if (!DecodeSprite(pf.pages[p], &sprite, &why)) {
                Add(problems, "vswap.hlv: sprite " + Str(p - pf.firstSprite) + ": " + why);
                ok = false;
                // A blank, fully transparent image takes the place of a bad sprite, so those after
                // it keep their numbers.
                sprite = Image(kPageSide, kPageSide);
                sprite.opaque.assign(sprite.pixels.size(), 0);
            }
            data->sprites.push_back(sprite);
        }
        // SoundsOf has no status, so the growth of the list shows whether it met a fault. Without
        // a list its faults do not affect the result.
        const size_t before = problems ? problems->size() : 0;
        data->digiSounds = SoundsOf(pf, problems);
        ok = ok && (!problems || problems->size() == before);
    } else {
        ok = false;
    }

    MapFiles maps;
    // The call stands to the left of && so that the maps are parsed even if ok is already false.
    ok = ParseMapFiles(files[1], files[2], &maps, problems) && ok;
    data->rlewTag = maps.rlewTag;
    for (int slot = 0; slot < kMapSlots; slot++) {
        const MapFiles::Slot& s = maps.slots[slot];
        if (!s.present || s.planes[0].empty() || s.planes[1].empty())
            continue;
        Level level;
        level.name = s.name;
        level.planes = s.planes;
        data->levels[slot] = level;
    }

    GraphicsFiles gr;
    if (ParseGraphicsFiles(files[3], files[4], files[5], &gr, problems)) {
        const std::optional<Bytes>& table = gr.chunks[0];
        if (!table || table->size() < size_t(4 * kPicTableEntries)) {
            Add(problems, "vgagraph.hlv: the picture table (chunk 0) is missing or short");
            ok = false;
        } else {
            for (int c = kFirstPicture; c <= kLastPicture; c++) {
                if (!gr.chunks[c])
                    continue;
                const int w = int16_t(Get16(table->data() + 4 * (c - 3)));
                const int h = int16_t(Get16(table->data() + 4 * (c - 3) + 2));
                // The sign tests come first because the product is unsigned. The chunk must hold
                // exactly one byte per pixel, so 320x200 needs 64000.
                if (w <= 0 || h <= 0 || w % 4 || size_t(w) * h != gr.chunks[c]->size()) {
                    Add(problems, "vgagraph.hlv: picture " + Str(c) + " holds " +
                                      Str(long(gr.chunks[c]->size())) +
                                      " bytes but the picture table says " + Str(w) + "x" + Str(h));
                    ok = false;
                    continue;
                }
                data->pictures[c] = FromPlanar(gr.chunks[c]->data(), w, h);
            }
        }
        for (int f = 0; f < 2; f++) {
            std::string why;
            if (!gr.chunks[1 + f]) {
                Add(problems, "vgagraph.hlv: font chunk " + Str(1 + f) + " is absent");
                ok = false;
            } else if (!DecodeFont(*gr.chunks[1 + f], &data->fonts[f], &why)) {
                Add(problems, "vgagraph.hlv: font chunk " + Str(1 + f) + ": " + why);
                ok = false;
            }
        }
        if (gr.chunks[kTilesChunk])
            for (size_t t = 0; t < kTilesBytes / 64; t++)
                data->tiles8.push_back(FromPlanar(gr.chunks[kTilesChunk]->data() + 64 * t, 8, 8));
        if (gr.chunks[kTitlePaletteChunk]) {
            if (gr.chunks[kTitlePaletteChunk]->size() != 768) {
                Add(problems, "vgagraph.hlv: the title palette is not 768 bytes");
                ok = false;
            } else {
                data->titlePalette = *gr.chunks[kTitlePaletteChunk];
            }
        }
        if (const std::optional<Bytes>& demo = gr.chunks[kDemoChunk]) {
            // The length word sits at byte 1 and counts a 4-byte head plus 3 bytes per record, so
            // 10 stands for 2 records. A chunk under 4 bytes is given length 0 and fails the test
            // below.
            const size_t length = demo->size() >= 4 ? Get16(demo->data() + 1) : 0;
            if (length < 4 || length > demo->size() || (length - 4) % 3) {
                Add(problems, "vgagraph.hlv: the demo's length field " + Str(long(length)) +
                                  " does not fit its " + Str(long(demo->size())) + " bytes");
                ok = false;
            }
            data->demo = *demo;
        }
    } else {
        ok = false;
    }

    AudioFiles audio;
    if (ParseAudioFiles(files[6], files[7], &audio, problems)) {
        data->audioChunks = audio.chunks;
        const size_t before = problems ? problems->size() : 0;
        CheckAudioChunks(audio, problems);
        ok = ok && (!problems || problems->size() == before);
    } else {
        ok = false;
    }
    // Problems that left ok alone, such as a wrong page length entry, still make the result false
    // when there is a list. With a null list only ok counts.
    return ok && (!problems || problems->size() == problemsBefore);
}

}  // namespace hlv
