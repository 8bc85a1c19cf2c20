/*
 * Opens the map, graphics and audio archives, checks their offset tables, and turns compressed
 * chunks into memory blocks the rest of the engine uses. CA_Startup runs the three archive
 * readers, which leave the data files open and the tables filled. The cache calls then look up a
 * chunk's offset, read its bytes, expand them and store the block in a global table until it is
 * uncached or CA_Shutdown runs. Malformed data ends the program through ExitProgram, so the
 * expanders return a fault text and their callers add file and chunk. Whole-file loading and
 * atomic replacement of files are independent of the archives. The readers share one scratch
 * buffer and each file's position, so they must not run concurrently.
 */
#include "ks_ca.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ks_exit.h"
#include "ks_sd.h"
#include "ks_vl.h"
#include "le_bytes.h"

namespace {

// The 16-bit run-length tag comes first, then one 32-bit offset per level slot.
constexpr int kMapHeadBytes = 2 + 4 * NUMMAPS;
// Three 32-bit plane offsets (12 bytes), three 16-bit plane lengths (6), width and height (4), and
// 16 bytes of name: 12 + 6 + 4 + 16 = 38.
constexpr int kLevelHeaderBytes = 38;
// 255 nodes with two 16-bit links each.
constexpr int kTreeBytes = 255 * 4;
// Offsets are 24-bit, and one extra entry marks the end of the data so that the last chunk has a
// size too.
constexpr int kGraphHeadBytes = (GR_CHUNKCOUNT + 1) * 3;
constexpr int kPicTableBytes = GR_PICTURES * 4;

bool caStarted = false;
long mapFileSize = 0;
// Holds the bound that the offsets from vgahead are checked against; mapFileSize does the same for
// level headers and, later, for each plane in CA_CacheMap.
long graphFileSize = 0;

// Kept after opening because later read and expansion errors name the file. Sixteen bytes suffice:
// the longest base has 9 characters and an extension at most 4, plus the terminator.
char mapFileName[16], graphFileName[16], audioFileName[16];

// A block freed when the function that holds it is left, also when a fault ends the program
// through ExitProgram (whose exit hook may unwind instead of exiting).
struct FreeLater {
    // May be null, in which case the destructor does nothing, since free accepts null.
    void* p;
    ~FreeLater() { std::free(p); }
    // Hands the block over to a longer-lived owner; after this the destructor no longer frees it.
    // Call it only once every step that can fail is done.
    template <typename T>
    T* release()
    {
        void* q = p;
        p = nullptr;
        return static_cast<T*>(q);
    }
};

// Leaves the file position at the end, so a caller must seek before reading. Gives -1 when the
// file cannot be positioned.
long FileSize(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(f);
}

// Reads exactly `bytes` at `offset`; anything less ends the program naming the file.
void ReadAt(std::FILE* f, long offset, void* dest, size_t bytes, const char* name,
            const char* what, int number)
{
    // An empty chunk needs no read, and its offset may equal the file's size.
    if (bytes == 0)
        return;
    if (std::fseek(f, offset, SEEK_SET) != 0 || std::fread(dest, 1, bytes, f) != bytes)
        ExitProgram("%s: short read of %s %i", name, what, number);
}

// Does not return null: a failed open ends the program in CA_CannotOpen. That function reads
// errno, so nothing that could change it may come between the open and the call.
std::FILE* OpenOrFail(const char* base, const char* ext, char* nameOut, size_t nameSize)
{
    std::snprintf(nameOut, nameSize, "%s%s", base, ext);
    std::FILE* f = CA_OpenRegularFile(nameOut);
    if (!f)
        CA_CannotOpen(nameOut);
    return f;
}

// ---------------------------------------------------------------------------------------
// Map archive

void CA_OpenMapArchive()
{
    char headName[16];
    std::FILE* head = OpenOrFail("maphead.", extension, headName, sizeof headName);
    // Sized exactly for the header, so a longer file is accepted and its extra bytes are ignored.
    uint8_t buffer[kMapHeadBytes];
    const size_t got = std::fread(buffer, 1, sizeof buffer, head);
    std::fclose(head);
    if (got != sizeof buffer)
        ExitProgram("%s: the file is shorter than its %i-byte header", headName, kMapHeadBytes);
    mapRlewTag = LE_Read16(buffer);

    mapfile = OpenOrFail("gamemaps.", extension, mapFileName, sizeof mapFileName);
    mapFileSize = FileSize(mapfile);
    for (int slot = 0; slot < NUMMAPS; slot++) {
        // A negative offset marks a slot without a level. Its mapheaders entry stays null, which
        // CA_CacheMap later refuses.
        const int32_t pos = LE_ReadS32(buffer + 2 + 4 * slot);
        if (pos < 0)
            continue;
        // The sum is made in long, so an offset near the 32-bit limit does not wrap around and
        // pass the test.
        if (long(pos) + kLevelHeaderBytes > mapFileSize)
            ExitProgram("%s: the header of level %i at offset %i lies outside the file",
                        mapFileName, slot, pos);
        // Decoded field by field instead of being read straight into maptype, so the structure's
        // padding does not matter. Plane offsets lie at 0, 4 and 8, lengths at 12, 14 and 16,
        // width at 18, height at 20 and the name at 22.
        uint8_t raw[kLevelHeaderBytes];
        ReadAt(mapfile, pos, raw, sizeof raw, mapFileName, "the header of level", slot);
        maptype* header = static_cast<maptype*>(std::malloc(sizeof(maptype)));
        CHECKMALLOCRESULT(header);
        for (int p = 0; p < 3; p++) {
            header->planestart[p] = LE_ReadS32(raw + 4 * p);
            header->planelength[p] = LE_Read16(raw + 12 + 2 * p);
        }
        header->width = LE_Read16(raw + 18);
        header->height = LE_Read16(raw + 20);
        std::memcpy(header->name, raw + 22, sizeof header->name);
        // The name in the file may fill its whole field, so a terminator is forced.
        header->name[sizeof header->name - 1] = '\0';
        mapheaders[slot] = header;
    }
    // The plane buffers are allocated once and reused: CA_CacheMap overwrites them for each level,
    // so a pointer into them stays valid across levels but its contents do not.
    for (uint16_t*& plane : mapsegs) {
        plane = static_cast<uint16_t*>(std::malloc(MAPPLANEBYTES));
        CHECKMALLOCRESULT(plane);
    }
}

// ---------------------------------------------------------------------------------------
// Graphics archive

int NextPresentChunk(int chunk)
{
    // Absent chunks have offset -1 and are skipped, so the distance to the result is the chunk's
    // compressed size. With offsets 100, -1, 250, chunk 0 leads to chunk 2 and a size of 150. The
    // loop stops because start-up insists that the end entry is present.
    int next = chunk + 1;
    while (CA_ChunkOffset(next) == -1)
        next++;
    return next;
}

void CA_OpenGraphicsArchive()
{
    char dictName[16], headName[16];
    std::FILE* dict = OpenOrFail("vgadict.", graphext, dictName, sizeof dictName);
    uint8_t tree[kTreeBytes];
    const size_t gotTree = std::fread(tree, 1, sizeof tree, dict);
    std::fclose(dict);
    if (gotTree != sizeof tree)
        ExitProgram("%s: the file is shorter than the %i-byte tree", dictName, kTreeBytes);
    // A link below 256 is an output byte; 256 + n leads to node n. With 255 nodes the highest
    // valid link is 510.
    for (int n = 0; n < 255; n++) {
        grTree[n].bit0 = LE_Read16(tree + 4 * n);
        grTree[n].bit1 = LE_Read16(tree + 4 * n + 2);
        // This check keeps later walks inside grTree and the nibble table.
        if (grTree[n].bit0 >= 256 + 255 || grTree[n].bit1 >= 256 + 255)
            ExitProgram("%s: node %i points outside the tree", dictName, n);
    }

    std::FILE* head = OpenOrFail("vgahead.", graphext, headName, sizeof headName);
    uint8_t starts[kGraphHeadBytes];
    const size_t gotHead = std::fread(starts, 1, sizeof starts, head);
    std::fclose(head);
    if (gotHead != sizeof starts)
        ExitProgram("%s: the file is shorter than its %i bytes", headName, kGraphHeadBytes);

    graphfile = OpenOrFail("vgagraph.", graphext, graphFileName, sizeof graphFileName);
    graphFileSize = FileSize(graphfile);

    // Present offsets must rise and stay inside the data file, and the end must be present:
    // then every chunk's compressed size is the distance to the next present chunk.
    int32_t previous = 0;
    for (int i = 0; i <= GR_CHUNKCOUNT; i++) {
        // The file marks an absent chunk with all 24 bits set; in memory that becomes -1.
        const uint32_t v = LE_Read24(starts + 3 * i);
        grstarts[i] = v == 0xFFFFFF ? -1 : int32_t(v);
        if (grstarts[i] < 0)
            continue;
        // Equal offsets pass and describe a chunk of zero bytes, which is refused when it is
        // cached.
        if (grstarts[i] < previous)
            ExitProgram("%s: chunk %i offset %i is out of order", headName, i, grstarts[i]);
        // An offset equal to the file size is allowed, as the end entry normally has that value.
        if (grstarts[i] > graphFileSize)
            ExitProgram("%s: chunk %i offset %i lies past the end of %s (%li bytes)", headName, i,
                        grstarts[i], graphFileName, graphFileSize);
        previous = grstarts[i];
    }
    // Without this entry NextPresentChunk would run off the table when asked about the last
    // present chunk.
    if (grstarts[GR_CHUNKCOUNT] < 0)
        ExitProgram("%s: the end of the data is absent", headName);
    if (grstarts[GR_PICTABLE] < 0)
        ExitProgram("%s: the picture table (chunk 0) is absent", headName);

    pictable = static_cast<pictabletype*>(std::malloc(kPicTableBytes));
    CHECKMALLOCRESULT(pictable);
    const int32_t pos = grstarts[GR_PICTABLE];
    // The first 4 bytes of the chunk are its size field. They are skipped here because the table's
    // expanded size is known from the number of pictures.
    const int32_t compressed = grstarts[NextPresentChunk(GR_PICTABLE)] - pos - 4;
    if (compressed <= 0)
        ExitProgram("%s: the picture table (chunk 0) is empty", graphFileName);
    uint8_t* source = static_cast<uint8_t*>(std::malloc(size_t(compressed)));
    CHECKMALLOCRESULT(source);
    // The guard covers the exits below, where ExitProgram may unwind.
    FreeLater ownSource{source};
    ReadAt(graphfile, pos + 4, source, size_t(compressed), graphFileName, "chunk", 0);
    // Expanded into raw bytes first and then converted entry by entry: picture i has its width at
    // 4 * i and its height at 4 * i + 2.
    uint8_t table[kPicTableBytes];
    if (const char* fault = CA_HuffmanExpand(source, table, kPicTableBytes, grTree, compressed))
        ExitProgram("%s: chunk 0: %s", graphFileName, fault);
    for (int i = 0; i < GR_PICTURES; i++) {
        pictable[i].width = LE_ReadS16(table + 4 * i);
        pictable[i].height = LE_ReadS16(table + 4 * i + 2);
    }
}

// Reads a chunk's compressed bytes into the shared buffer when they fit, else a new block
// (returned in `allocated` for the caller to free).
uint8_t* ReadCompressedChunk(int chunk, int32_t pos, int32_t compressed, uint8_t** allocated)
{
    // The result may point into the shared buffer, so it must be consumed before anything else
    // reads into that buffer.
    uint8_t* source = smallChunkBuffer;
    *allocated = nullptr;
    if (compressed > int32_t(sizeof smallChunkBuffer)) {
        source = static_cast<uint8_t*>(std::malloc(size_t(compressed)));
        CHECKMALLOCRESULT(source);
    }
    // Owns only a block from malloc, never the static buffer, while the read below can still fail.
    // On success the caller takes over through `allocated`, which is null when the shared buffer
    // was used.
    FreeLater own{source == smallChunkBuffer ? nullptr : source};
    ReadAt(graphfile, pos, source, size_t(compressed), graphFileName, "chunk", chunk);
    *allocated = own.release<uint8_t>();
    return source;
}

// The expanded size from a chunk's size field, refused when the data cannot hold it: every
// code is at least one bit, so n bytes of code give at most 8n bytes.
int32_t ExpandedSize(int chunk, const uint8_t* source, int32_t compressed, int32_t limit)
{
    // The field itself takes 4 bytes, so this must come before reading it.
    if (compressed < 4)
        ExitProgram("%s: chunk %i is too short for its size field", graphFileName, chunk);
    const int32_t expanded = LE_ReadS32(source);
    if (expanded < 0)
        ExitProgram("%s: chunk %i has a negative size %i", graphFileName, chunk, expanded);
    // A limit of 0 means no limit; CA_CacheScreen passes the size of its fixed picture buffer.
    if (limit > 0 && expanded > limit)
        ExitProgram("%s: chunk %i expands to %i bytes, more than the %i it is drawn from",
                    graphFileName, chunk, expanded, limit);
    // For 10 compressed bytes, 6 are code, so at most 48 bytes can come out. The 64-bit product
    // cannot overflow, and the test keeps a corrupt size from causing a huge allocation.
    if (int64_t(expanded) > 8 * int64_t(compressed - 4))
        ExitProgram("%s: chunk %i: %i bytes of code cannot expand to %i bytes", graphFileName,
                    chunk, compressed - 4, expanded);
    return expanded;
}

// What drawing reads from a picture or font chunk must lie inside it: a picture is
// width x height bytes that fit the 320 x 200 screen; a font's glyphs are width x height
// bytes at their offsets. Returns what is wrong, or null.
const char* CheckDrawnChunk(int chunk, const uint8_t* data, int32_t size)
{
    // Static so that the text outlives the call; the next fault overwrites it, so it must be used
    // at once.
    static char fault[128];
    if (chunk == GR_FONT0 || chunk == GR_FONT1) {
        // 2 + 512 + 256 = 770 bytes: the height, 256 glyph offsets of 16 bits, and 256 widths of
        // one byte.
        constexpr int kHeadBytes = 2 + 2 * 256 + 256;  // height, offsets, widths
        if (size < kHeadBytes) {
            std::snprintf(fault, sizeof fault, "the font holds %i bytes, less than its %i-byte "
                          "head", size, kHeadBytes);
            return fault;
        }
        const int height = LE_ReadS16(data);
        if (height < 0 || height > 200) {
            std::snprintf(fault, sizeof fault, "the font height %i is outside 0..200", height);
            return fault;
        }
        // Glyph offsets count from the start of the chunk. A glyph at 770 that is 8 wide in a font
        // 10 high needs the chunk to hold at least 850 bytes.
        for (int ch = 0; ch < 256; ch++) {
            const int64_t width = data[2 + 512 + ch];
            const int64_t offset = LE_Read16(data + 2 + 2 * ch);
            // A character of width 0 has no pixels to read, so its offset may hold anything.
            if (width > 0 && height > 0 && offset + width * height > size) {
                std::snprintf(fault, sizeof fault, "the glyph of character %i (offset %lli, "
                              "%lli x %i) runs past the %i-byte font", ch, (long long)offset,
                              (long long)width, height, size);
                return fault;
            }
        }
        return nullptr;
    }
    // Only fonts and the pictures listed in pictable have a known layout to check; other chunks
    // pass.
    if (chunk < GR_MENU_BACKDROP || chunk >= GR_MENU_BACKDROP + GR_PICTURES)
        return nullptr;
    // Pictures are numbered without gaps from GR_MENU_BACKDROP, so the difference is the index
    // into pictable.
    const pictabletype& pic = pictable[chunk - GR_MENU_BACKDROP];
    // Besides keeping the picture on screen, these bounds limit its area to 64000, so the int
    // product in the message below cannot overflow.
    if (pic.width <= 0 || pic.height <= 0 || pic.width > 320 || pic.height > 200) {
        std::snprintf(fault, sizeof fault, "the picture size %i x %i (from chunk 0) does not fit "
                      "the 320 x 200 screen", pic.width, pic.height);
        return fault;
    }
    // The status bar is also redrawn inside a full-screen view without its 9-pixel sides
    // and its top 4 and bottom 3 rows.
    if (chunk == GR_STATUSBAR && (pic.width < 18 || pic.height < 7)) {
        std::snprintf(fault, sizeof fault, "the status bar is %i x %i, smaller than 18 x 7",
                      pic.width, pic.height);
        return fault;
    }
    // A chunk larger than its picture is accepted; only the bytes that drawing reads must exist.
    if (int64_t(pic.width) * pic.height > size) {
        std::snprintf(fault, sizeof fault, "the %i x %i picture needs %i bytes but the chunk "
                      "holds %i", pic.width, pic.height, pic.width * pic.height, size);
        return fault;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Audio archive

void CA_OpenAudioArchive()
{
    char headName[16];
    std::FILE* head = OpenOrFail("audiohed.", audioext, headName, sizeof headName);
    const long size = FileSize(head);
    if (size <= 0) {
        std::fclose(head);
        ExitProgram("%s: the file is empty", headName);
    }
    // A generous ceiling of 1024 times the expected table size, so that a wrong file is refused
    // before memory is allocated for all of it.
    if (size > 4L * (NUMSOUNDCHUNKS + 1) * 1024) {
        std::fclose(head);
        ExitProgram("%s: the file is %li bytes, far more than its %i offsets", headName, size,
                    NUMSOUNDCHUNKS + 1);
    }
    void* block = std::malloc(size_t(size));
    CHECKMALLOCRESULT(block);
    // FileSize left the position at the end, so the seek back is needed before reading.
    const bool whole = std::fseek(head, 0, SEEK_SET) == 0 &&
                       std::fread(block, 1, size_t(size), head) == size_t(size);
    std::fclose(head);
    if (!whole) {
        // The block has no guard here, so it is freed by hand before ExitProgram, which may
        // unwind.
        std::free(block);
        ExitProgram("%s: short read of the offsets", headName);
    }
    // Stored in the global at once, so CA_Shutdown frees it even if a check below ends the reading
    // early.
    audiostarts = static_cast<int32_t*>(block);
    // Rounds down: a file of 10 bytes gives 2 offsets and its last 2 bytes are ignored.
    audiostartcount = int32_t(size / 4);

    audiofile = OpenOrFail("audiot.", audioext, audioFileName, sizeof audioFileName);
    const long dataSize = FileSize(audiofile);
    // The same block seen as bytes. Converting in place works because entry i is read from exactly
    // the four bytes it then overwrites.
    const uint8_t* raw = static_cast<const uint8_t*>(block);
    int32_t previous = 0;
    for (int i = 0; i < audiostartcount; i++) {
        audiostarts[i] = LE_ReadS32(raw + 4 * i);
        // As `previous` starts at 0, this refuses a negative offset as well as a falling one.
        // Equal offsets are allowed and mean an empty chunk.
        if (audiostarts[i] < previous)
            ExitProgram("%s: the offset of chunk %i (%i) decreases", headName, i,
                        audiostarts[i]);
        if (audiostarts[i] > dataSize)
            ExitProgram("%s: the offset of chunk %i (%i) points past the end of %s (%li bytes)",
                        headName, i, audiostarts[i], audioFileName, dataSize);
        previous = audiostarts[i];
    }
}

int32_t AudioChunkSize(int chunk)
{
    // Also guards the callers' indexing of audiosegs, which has NUMSOUNDCHUNKS entries.
    if (chunk < 0 || chunk >= NUMSOUNDCHUNKS)
        ExitProgram("CA_CacheAudioChunk: illegal chunk %i", chunk);
    // A size needs the following offset too. A table of 5 offsets therefore describes chunks 0 to
    // 3.
    if (chunk + 1 >= audiostartcount)
        ExitProgram("audiohed.%s: no offset for chunk %i", audioext, chunk);
    return audiostarts[chunk + 1] - audiostarts[chunk];
}

// `mode` is the mode the set was loaded under, not the current device, which may already have
// changed. Modes other than the two below release nothing.
void ReleaseSoundSet(int32_t mode)
{
    int first;
    if (mode == FX_SPEAKER)
        first = STARTPCSOUNDS;
    else if (mode == FX_ADLIB)
        first = STARTADLIBSOUNDS;
    else
        return;
    for (int c = first; c < first + NUMSOUNDS; c++)
        UNCACHEAUDIOCHUNK(c);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// State

char extension[5] = "";
// Four characters and a terminator at most, as for the other two extensions. File names are built
// from them, so they must be set before CA_Startup.
char graphext[5] = "";
char audioext[5] = "";

pictabletype* pictable = nullptr;
// File offset of each chunk, -1 when absent. The last entry is the end of the data, not a chunk.
int32_t grstarts[GR_CHUNKCOUNT + 1];
// Expanded chunks, owned here; null until CA_CacheGrChunk succeeds and again after UNCACHEGRCHUNK.
uint8_t* grsegs[GR_CHUNKCOUNT];
// Decoding starts at node 254, the root, and returns there after every output byte.
huffnode grTree[255];
std::FILE* graphfile = nullptr;

maptype* mapheaders[NUMMAPS];
uint16_t* mapsegs[MAPPLANES];
// The level whose planes were last requested, or -1 for none.
int32_t mapon = -1;
uint16_t mapRlewTag = 0;
std::FILE* mapfile = nullptr;

// Scratch for compressed data and effect heads, shared by the map, graphics and audio readers. Its
// contents last only until the next read.
uint8_t smallChunkBuffer[4096];

int32_t* audiostarts = nullptr;
// Counts offsets, not chunks: one more than the chunks that can be read.
int32_t audiostartcount = 0;
uint8_t* audiosegs[NUMSOUNDCHUNKS];
std::FILE* audiofile = nullptr;
// The device setting in force when the effects were last loaded, which tells CA_LoadAllSounds what
// to release. It can differ from fxDevice until then.
int32_t loadedFxMode = 0;

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void CA_Startup()
{
    // A repeated call does nothing until CA_Shutdown has cleared the flag.
    if (caStarted)
        return;
    caStarted = true;
    CA_OpenMapArchive();
    CA_OpenGraphicsArchive();
    CA_OpenAudioArchive();
    mapon = -1;
}

// Also the way back to the start state: it releases whatever an archive reader left, also
// one run without CA_Startup, so a later start-up reads the files afresh.
void CA_Shutdown()
{
    caStarted = false;
    if (mapfile)
        std::fclose(mapfile);
    if (graphfile)
        std::fclose(graphfile);
    if (audiofile)
        std::fclose(audiofile);
    // Cleared with the tables below so that calling this twice does not close or free anything a
    // second time.
    mapfile = graphfile = audiofile = nullptr;
    for (maptype*& header : mapheaders) {
        std::free(header);
        header = nullptr;
    }
    for (uint16_t*& plane : mapsegs) {
        std::free(plane);
        plane = nullptr;
    }
    for (int c = 0; c < GR_CHUNKCOUNT; c++)
        UNCACHEGRCHUNK(c);
    std::free(pictable);
    pictable = nullptr;
    for (int c = 0; c < NUMSOUNDCHUNKS; c++)
        UNCACHEAUDIOCHUNK(c);  // the effect set, and any song still loaded
    loadedFxMode = 0;
    std::free(audiostarts);
    audiostarts = nullptr;
    audiostartcount = 0;
    std::fill(std::begin(grstarts), std::end(grstarts), 0);
    // The nibble table needs no reset: it keeps its own copy of the tree it was built from, and
    // CA_HuffmanExpand rebuilds it when the two differ.
    std::memset(grTree, 0, sizeof grTree);
    mapon = -1;
    mapRlewTag = 0;
    mapFileSize = graphFileSize = 0;
    mapFileName[0] = graphFileName[0] = audioFileName[0] = '\0';
}

// ---------------------------------------------------------------------------------------
// Files

std::FILE* CA_OpenRegularFile(const char* filename)
{
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO; fstat then refuses anything
    // that is not a regular file, and reads go on blocking as usual.
    const int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Testing the open descriptor rather than the path means that the file checked is the file
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        // CA_CannotOpen turns this value into its message about a file that is not regular. It is
        // set after close, which may change errno.
        errno = EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes both; on failure the descriptor
    // must be closed here.
    std::FILE* f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

// On success the caller owns the block and frees it with free. A missing, irregular, empty or
// oversized file and a short read all give false and leave `ptr` and `size` untouched, but lack of
// memory ends the program.
bool CA_LoadFile(const char* filename, void** ptr, int32_t* size)
{
    std::FILE* f = CA_OpenRegularFile(filename);
    if (!f)
        return false;
    const long length = FileSize(f);
    // The size is reported as a 32-bit signed number, hence the upper limit.
    if (length <= 0 || length > 0x7FFFFFFFL || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return false;
    }
    void* block = std::malloc(size_t(length));
    CHECKMALLOCRESULT(block);
    const size_t got = std::fread(block, 1, size_t(length), f);
    std::fclose(f);
    if (got != size_t(length)) {
        std::free(block);
        return false;
    }
    *ptr = block;
    if (size)
        *size = int32_t(length);
    return true;
}

namespace {

// write may take fewer bytes than offered, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, as otherwise the loop might not
// end.
bool WriteAll(int fd, const uint8_t* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

// Makes the rename durable. Some file systems cannot sync a folder; the file itself is safe
// by then, so that is not a failure.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "save/a.cfg" gives "save", "/a.cfg" gives "/", and a bare "a.cfg" gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

}  // namespace

// Writes a temporary file, flushes it and renames it over the target, so the name refers to either
// the complete old content or the complete new one. On failure before the rename takes effect the
// old file is untouched, the temporary one is removed and errno holds the cause.
bool CA_WriteFileAtomic(const char* filename, const void* data, size_t length)
{
    // Placed beside the target because rename works only within one file system.
    const std::string temp = std::string(filename) + ".tmp";
    // Left by a crash, or put there by someone else: never written through (it may be a link
    // or a FIFO), always replaced.
    unlink(temp.c_str());
    // O_EXCL makes the open fail if the name has reappeared since the unlink.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), length);
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    ok = ok && fsync(fd) == 0;
    int savedErrno = errno;
    // close stands first in the condition so that the descriptor is closed even when writing
    // failed. Its own result matters because it can report a late write error.
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), filename) != 0)
        ok = false;
    if (!ok) {
        savedErrno = errno ? errno : savedErrno;
        unlink(temp.c_str());
        // unlink may have changed errno, so the earlier cause is put back for the caller.
        errno = savedErrno;
        return false;
    }
    SyncFolderOf(filename);
    return true;
}

// Replaces the first `length` bytes and keeps the rest: writing 4 bytes over a file of 10 gives
// the 4 new ones followed by old bytes 4 to 9. The merged content is built in memory and then
// written atomically.
bool CA_WriteFile(const char* filename, const void* ptr, int32_t length)
{
    if (length <= 0)
        return false;
    // What lies beyond `length` in an existing file is kept, as an in-place write would.
    std::vector<uint8_t> content(static_cast<const uint8_t*>(ptr),
                                 static_cast<const uint8_t*>(ptr) + length);
    // A file that cannot be opened is treated as having no tail to keep.
    if (std::FILE* old = CA_OpenRegularFile(filename)) {
        const long oldLength = FileSize(old);
        bool ok = oldLength >= 0;
        if (ok && oldLength > length) {
            content.resize(size_t(oldLength));
            ok = std::fseek(old, length, SEEK_SET) == 0 &&
                 std::fread(content.data() + length, 1, size_t(oldLength - length), old) ==
                     size_t(oldLength - length);
        }
        std::fclose(old);
        // Gives up before anything is written, because going on would lose the part of the old
        // file that could not be read.
        if (!ok)
            return false;
    }
    return CA_WriteFileAtomic(filename, content.data(), content.size());
}

// Must directly follow the failed open, since it picks its message from errno. It does not return.
void CA_CannotOpen(const char* filename)
{
    if (errno == ENOENT || errno == 0)
        ExitProgram("Can't open %s!\n", filename);
    if (errno == EINVAL)
        ExitProgram("Can't open %s! It is not a regular file.", filename);
    ExitProgram("Can't open %s! %s.", filename, std::strerror(errno));
}

// ---------------------------------------------------------------------------------------
// Expanders

namespace {

// Decoding four bits at a time: for every node and nibble, the bytes it yields and the node
// it ends at. A nibble that would finish the output or meet a value outside the tree is
// decoded bit by bit instead, so the result is exactly that of the bitwise walk.
struct NibbleStep {
    // Up to four bytes, because a code can be a single bit long.
    uint8_t out[4];
    uint8_t count;
    // Node numbers run from 0 to 254 and so fit a byte.
    uint8_t end;
    bool slow;
};
NibbleStep nibbleTable[255][16];
// The tree the table was built from, compared on each expansion to notice a different one.
huffnode nibbleTree[255];
bool nibbleTableReady = false;

// Walks each nibble from each node, lowest bit first. Suppose the root's links are byte 65 and
// node 10, and node 10's are bytes 66 and 67: nibble 0101 from the root goes to node 10, yields
// 66, goes to node 10 and yields 66 again, giving count 2 and end node 254.
void BuildNibbleTable(const huffnode* tree)
{
    for (int n = 0; n < 255; n++)
        for (int nibble = 0; nibble < 16; nibble++) {
            NibbleStep& step = nibbleTable[n][nibble];
            step = {};
            int node = n;
            for (int bit = 0; bit < 4 && !step.slow; bit++) {
                const uint32_t value = nibble >> bit & 1 ? tree[node].bit1 : tree[node].bit0;
                if (value < 256) {
                    step.out[step.count++] = uint8_t(value);
                    node = 254;
                } else if (value < 256 + 255) {
                    node = int(value - 256);
                } else {
                    // Whatever the step has gathered so far is not used, as the bitwise walk
                    // repeats the whole nibble from its starting node.
                    step.slow = true;
                }
            }
            step.end = uint8_t(node);
        }
    std::memcpy(nibbleTree, tree, sizeof nibbleTree);
    nibbleTableReady = true;
}

}  // namespace

// Writes exactly `length` bytes and returns null, or returns a fault text, in which case `dest`
// may be partly filled. Input left over after the last output byte is ignored. A zero length or
// null `dest` ends the program instead, so callers check for empty chunks first.
const char* CA_HuffmanExpand(const uint8_t* source, uint8_t* dest, int32_t length,
                             const huffnode* tree, int32_t sourceLength)
{
    if (length == 0 || !dest)
        ExitProgram("length or dest is null!");
    if (length < 0)
        return "negative length";
    if (!nibbleTableReady || std::memcmp(nibbleTree, tree, sizeof nibbleTree) != 0)
        BuildNibbleTable(tree);
    const uint8_t* in = source;
    const uint8_t* const inEnd = source + (sourceLength > 0 ? sourceLength : 0);
    uint8_t* out = dest;
    uint8_t* const outEnd = dest + length;
    int node = 254;
    for (;;) {
        // Tested only when another byte is needed, so code that ends exactly with the output is
        // accepted.
        if (in == inEnd)
            return "the Huffman data runs out";
        const uint32_t byte = *in++;
        for (int shift = 0; shift < 8; shift += 4) {
            const uint32_t nibble = byte >> shift & 15;
            const NibbleStep& step = nibbleTable[node][nibble];
            // Strictly greater: with 2 bytes left, a step yielding 2 goes to the bitwise walk,
            // which returns at the exact bit that completes the output. The fast path therefore
            // never fills the output.
            if (!step.slow && outEnd - out > step.count) {
                for (int k = 0; k < step.count; k++)
                    out[k] = step.out[k];
                out += step.count;
                node = step.end;
                continue;
            }
            // `node` is still the one the nibble began at, so the walk starts from the same state
            // as the table entry.
            for (int bit = 0; bit < 4; bit++) {
                const uint32_t value = nibble >> bit & 1 ? tree[node].bit1 : tree[node].bit0;
                if (value < 256) {
                    *out++ = uint8_t(value);
                    if (out == outEnd)
                        return nullptr;
                    node = 254;
                } else if (value < 256 + 255) {
                    node = int(value - 256);
                } else {
                    return "a Huffman tree node points outside the tree";
                }
            }
        }
    }
}

// Works in 16-bit words: `length` is in bytes and an odd last byte is dropped. An input word whose
// high byte is neither tag is copied as it stands; with a tag there, the low byte is the number of
// words to copy from earlier output. Returns null or a fault text.
const char* CA_BackrefExpand(const uint8_t* source, uint16_t* dest, int32_t length,
                             int32_t sourceLength)
{
    const uint8_t* in = source;
    const uint8_t* const inEnd = source + (sourceLength > 0 ? sourceLength : 0);
    int32_t wordsLeft = length / 2;
    uint16_t* out = dest;
    while (wordsLeft > 0) {
        if (inEnd - in < 2)
            return "the back-reference data runs out";
        const uint32_t w = LE_Read16(in);
        in += 2;
        const uint32_t tag = w >> 8, count = w & 0xFF;
        if (tag != BACKREF_NEAR && tag != BACKREF_FAR) {
            *out++ = uint16_t(w);
            wordsLeft--;
            continue;
        }
        // A count of 0 is the escape for a plain word whose high byte happens to equal a tag. Its
        // low byte follows, so such a word takes three bytes.
        if (count == 0) {
            if (in == inEnd)
                return "the back-reference data runs out";
            *out++ = uint16_t(tag << 8 | *in++);
            wordsLeft--;
            continue;
        }
        const uint16_t* from;
        if (tag == BACKREF_NEAR) {
            if (in == inEnd)
                return "the back-reference data runs out";
            const int32_t distance = *in++;
            // The distance counts words back from the write position, so it may not exceed the
            // number already written; 0 would mean a word not yet written.
            if (distance == 0 || distance > out - dest)
                return "a near copy reaches before the start";
            from = out - distance;
        } else {
            if (inEnd - in < 2)
                return "the back-reference data runs out";
            const int32_t offset = int32_t(LE_Read16(in));
            in += 2;
            // The offset counts words from the start of the output. It must lie before the write
            // position, though the copy may run on into words it has just produced.
            if (offset >= out - dest)
                return "a far copy reaches past the words written";
            from = dest + offset;
        }
        // Deducted and tested before copying, so a bad count is refused without writing past
        // `dest`.
        wordsLeft -= int32_t(count);
        if (wordsLeft < 0)
            return "a copy runs past the end";
        // After a single word 7, a near copy with distance 1 and count 3 gives 7 7 7 7.
        for (uint32_t k = 0; k < count; k++)
            *out++ = *from++;  // one at a time: overlapping copies repeat the pattern
    }
    return nullptr;
}

// A word equal to the tag starts a run and is followed by a count and a value: tag, 5, 0 writes
// five zeros. A plain word equal to the tag has to be stored as a run of one. Decoding stops when
// `length` bytes are filled and ignores what follows.
const char* CA_RLEWexpand(const uint8_t* source, uint16_t* dest, int32_t length,
                          uint16_t rlewtag, int32_t sourceLength)
{
    const uint8_t* in = source;
    const uint8_t* const inEnd = source + (sourceLength > 0 ? sourceLength : 0);
    uint16_t* out = dest;
    uint16_t* const end = dest + length / 2;
    while (out < end) {
        if (inEnd - in < 2)
            return "the run-length data runs out";
        const uint16_t value = LE_Read16(in);
        in += 2;
        if (value != rlewtag) {
            *out++ = value;
            continue;
        }
        if (inEnd - in < 4)
            return "the run-length data runs out";
        const uint32_t count = LE_Read16(in);
        const uint16_t repeated = LE_Read16(in + 2);
        in += 4;
        // Compared with the room left before writing, so a run that ends exactly at the plane's
        // end is still accepted.
        if (count > uint32_t(end - out))
            return "a run passes the end of the plane";
        for (uint32_t k = 0; k < count; k++)
            *out++ = repeated;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Map archive

void CA_CacheMap(int mapnum)
{
    if (mapnum < 0 || mapnum >= NUMMAPS || !mapheaders[mapnum])
        ExitProgram("%s: level %i has no header", mapFileName, mapnum);
    mapon = mapnum;
    const maptype* header = mapheaders[mapnum];
    for (int plane = 0; plane < MAPPLANES; plane++) {
        const int32_t pos = header->planestart[plane];
        const int32_t compressed = header->planelength[plane];
        // The first two bytes hold the expanded size, so anything shorter cannot be a plane.
        if (pos < 0 || compressed < 2 || long(pos) + compressed > mapFileSize)
            ExitProgram("%s: plane %i of level %i (offset %i, %i bytes) lies outside the file",
                        mapFileName, plane, mapnum, pos, compressed);
        uint8_t* source = smallChunkBuffer;
        uint8_t* allocated = nullptr;
        if (compressed > int32_t(sizeof smallChunkBuffer)) {
            source = allocated = static_cast<uint8_t*>(std::malloc(size_t(compressed)));
            CHECKMALLOCRESULT(source);
        }
        // Declared inside the loop, so a large block is freed after each plane; it holds null when
        // the shared buffer is in use.
        FreeLater ownSource{allocated};
        ReadAt(mapfile, pos, source, size_t(compressed), mapFileName, "plane data of level",
               mapnum);

        // The size in bytes after the first expansion only; the final size is the fixed
        // MAPPLANEBYTES.
        const int32_t expanded = int32_t(LE_Read16(source));
        if (expanded < 2)
            ExitProgram("%s: plane %i of level %i has an expanded size of %i", mapFileName,
                        plane, mapnum, expanded);
        uint16_t* buffer = static_cast<uint16_t*>(std::malloc(size_t(expanded)));
        CHECKMALLOCRESULT(buffer);
        FreeLater ownBuffer{buffer};
        // A plane is packed twice, so back references are undone first and runs second. The first
        // output word is skipped: with an expanded size of 10 there are 5 words, and the last 4,
        // or 8 bytes, go to the run-length stage.
        const char* fault = CA_BackrefExpand(source + 2, buffer, expanded, compressed - 2);
        if (!fault)
            fault = CA_RLEWexpand(reinterpret_cast<const uint8_t*>(buffer + 1), mapsegs[plane],
                                  MAPPLANEBYTES, mapRlewTag, (expanded / 2 - 1) * 2);
        if (fault)
            ExitProgram("%s: plane %i of level %i: %s", mapFileName, plane, mapnum, fault);
    }
}

// ---------------------------------------------------------------------------------------
// Graphics archive

int32_t CA_ChunkOffset(int chunk)
{
    // GR_CHUNKCOUNT itself is a valid argument, because the end entry is what gives the last chunk
    // its size.
    if (chunk < 0 || chunk >= GR_CHUNKCOUNT + 1)
        VL_AssertFailed("idx < lengthof(grstarts)", __FILE__, __LINE__);
    return grstarts[chunk];
}

// Reads only the size field, without caching or checking it, and gives -1 when the chunk is absent
// or unreadable. The tile chunk stores no size, so its constant is returned.
int32_t CA_GrChunkSize(int chunk)
{
    if (chunk == GR_TILES8)
        return GR_TILES8_BYTES;
    const int32_t pos = CA_ChunkOffset(chunk);
    uint8_t field[4];
    if (pos < 0 || !graphfile || std::fseek(graphfile, pos, SEEK_SET) != 0 ||
        std::fread(field, 1, sizeof field, graphfile) != sizeof field)
        return -1;
    return LE_ReadS32(field);
}

// Does nothing when the chunk is already cached. An absent chunk also returns quietly and leaves
// its grsegs entry null, so a caller cannot assume that the entry is filled.
void CA_CacheGrChunk(int chunk)
{
    if (chunk < 0 || chunk >= GR_CHUNKCOUNT)
        ExitProgram("CA_CacheGrChunk: illegal chunk %i", chunk);
    if (grsegs[chunk])
        return;
    const int32_t pos = CA_ChunkOffset(chunk);
    if (pos < 0)
        return;
    const int32_t compressed = CA_ChunkOffset(NextPresentChunk(chunk)) - pos;
    uint8_t* allocated;
    const uint8_t* source = ReadCompressedChunk(chunk, pos, compressed, &allocated);
    FreeLater ownSource{allocated};

    int32_t expanded;
    // The tile chunk has no size field: its code starts at the first byte and its expanded size is
    // fixed.
    if (chunk == GR_TILES8) {
        expanded = GR_TILES8_BYTES;
    } else {
        expanded = ExpandedSize(chunk, source, compressed, 0);
        source += 4;
    }
    const int32_t codeBytes = chunk == GR_TILES8 ? compressed : compressed - 4;
    // Caught here so that the message names the chunk, before CA_HuffmanExpand would end the
    // program over a zero length.
    if (expanded == 0)
        ExitProgram("%s: chunk %i is empty", graphFileName, chunk);
    uint8_t* dest = static_cast<uint8_t*>(std::malloc(size_t(expanded)));
    CHECKMALLOCRESULT(dest);
    FreeLater ownDest{dest};
    if (const char* fault = CA_HuffmanExpand(source, dest, expanded, grTree, codeBytes))
        ExitProgram("%s: chunk %i: %s", graphFileName, chunk, fault);
    if (const char* fault = CheckDrawnChunk(chunk, dest, expanded))
        ExitProgram("%s: chunk %i: %s", graphFileName, chunk, fault);
    // Stored only after expansion and checking, so a non-null entry is a complete chunk.
    grsegs[chunk] = ownDest.release<uint8_t>();
}

// Pointers taken from this entry are invalid afterwards. The index is not checked, but a chunk
// that is not cached is fine, since free accepts null.
void UNCACHEGRCHUNK(int chunk)
{
    std::free(grsegs[chunk]);
    grsegs[chunk] = nullptr;
}

// Expands a full-screen picture and draws it straight into screenBuffer without caching it. The
// display changes only when the buffer is next shown.
void CA_CacheScreen(int chunk)
{
    if (chunk < 0 || chunk >= GR_CHUNKCOUNT)
        ExitProgram("CA_CacheScreen: illegal chunk %i", chunk);
    const int32_t pos = CA_ChunkOffset(chunk);
    if (pos < 0)
        ExitProgram("%s: full-screen chunk %i is absent", graphFileName, chunk);
    const int32_t compressed = CA_ChunkOffset(NextPresentChunk(chunk)) - pos;
    // At least one byte is requested because malloc may return null for 0, which would be reported
    // as lack of memory. An empty chunk is then refused by ExpandedSize.
    uint8_t* source = static_cast<uint8_t*>(std::malloc(size_t(compressed > 0 ? compressed : 1)));
    CHECKMALLOCRESULT(source);
    FreeLater ownSource{source};
    ReadAt(graphfile, pos, source, size_t(compressed), graphFileName, "chunk", chunk);
    const int32_t expanded = ExpandedSize(chunk, source, compressed, GR_SCREEN_BYTES);
    // Zeroed, so a picture that expands to less than the full screen leaves colour 0 in the rest.
    uint8_t* pic = static_cast<uint8_t*>(std::calloc(GR_SCREEN_BYTES, 1));
    CHECKMALLOCRESULT(pic);
    FreeLater ownPic{pic};
    if (const char* fault = CA_HuffmanExpand(source + 4, pic, expanded, grTree, compressed - 4))
        ExitProgram("%s: chunk %i: %s", graphFileName, chunk, fault);

    if (uint8_t* pixels = VL_LockSurface(screenBuffer)) {
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                // The picture is stored as four planes of 16000 bytes, plane p holding the columns
                // with x % 4 == p at 80 bytes a row. Pixel x = 5, y = 1 is in plane 1 at 16000 +
                // 80 + 1 = 16081.
                const uint8_t colour = pic[(x % 4) * 16000 + y * 80 + x / 4];
                // Each pixel becomes a square of scaleFactor pixels: at factor 2, x = 5, y = 1
                // fills columns 10 and 11 of rows 2 and 3.
                for (unsigned j = 0; j < scaleFactor; j++) {
                    uint8_t* row = pixels + (y * scaleFactor + j) * bufferPitch + x * scaleFactor;
                    std::memset(row, colour, scaleFactor);
                }
            }
        VL_UnlockSurface(screenBuffer);
    }
}

// ---------------------------------------------------------------------------------------
// Audio archive

int32_t CA_CacheAudioChunk(int chunk)
{
    // Worked out before the cache test, so the size is returned and the chunk number checked on
    // every call.
    const int32_t size = AudioChunkSize(chunk);
    if (audiosegs[chunk])
        return size;
    // An empty chunk still gets one byte, so its entry is not null and counts as cached.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(size > 0 ? size : 1)));
    CHECKMALLOCRESULT(data);
    FreeLater own{data};
    ReadAt(audiofile, audiostarts[chunk], data, size_t(size), audioFileName, "chunk", chunk);
    audiosegs[chunk] = own.release<uint8_t>();
    return size;
}

// Unlike CA_CacheAudioChunk, checks that the step count in the head fits the chunk, so that
// playing the effect stays inside the block. The head is read into the shared buffer first, and
// memory is allocated only when it is valid.
void CA_CacheFmEffect(int chunk)
{
    const int32_t size = AudioChunkSize(chunk);
    if (audiosegs[chunk])
        return;
    if (size < FMEFFECT_HEAD)
        ExitProgram("%s: FM effect chunk %i is %i bytes, shorter than its %i-byte head",
                    audioFileName, chunk, size, FMEFFECT_HEAD);
    ReadAt(audiofile, audiostarts[chunk], smallChunkBuffer, FMEFFECT_HEAD, audioFileName,
           "chunk", chunk);
    const uint32_t length = LE_Read32(smallChunkBuffer);
    // The size is known to be at least the head, so the difference is not negative and the
    // unsigned comparison holds. Bytes beyond the steps are allowed.
    if (length > uint32_t(size - FMEFFECT_HEAD))
        ExitProgram("%s: FM effect chunk %i: its length of %u steps exceeds its %i data bytes",
                    audioFileName, chunk, length, size - FMEFFECT_HEAD);
    uint8_t* effect = static_cast<uint8_t*>(std::malloc(size_t(size)));
    CHECKMALLOCRESULT(effect);
    FreeLater own{effect};
    std::memcpy(effect, smallChunkBuffer, FMEFFECT_HEAD);
    ReadAt(audiofile, audiostarts[chunk] + FMEFFECT_HEAD, effect + FMEFFECT_HEAD,
           size_t(size - FMEFFECT_HEAD), audioFileName, "chunk", chunk);
    audiosegs[chunk] = own.release<uint8_t>();
}

// Swaps the cached effect set for the one fxDevice calls for, so it has to run after the device is
// chosen.
void CA_LoadAllSounds()
{
    // Releasing a chunk stops whatever the audio thread still plays from it.
    ReleaseSoundSet(loadedFxMode);
    loadedFxMode = fxDevice;
    if (fxDevice == FX_SPEAKER) {
        for (int c = STARTPCSOUNDS; c < STARTPCSOUNDS + NUMSOUNDS; c++)
            CA_CacheAudioChunk(c);
    } else {
        // Any setting other than FX_SPEAKER, FX_OFF included, loads this set. Chunks that are
        // still cached are not read again.
        for (int c = STARTADLIBSOUNDS; c < STARTADLIBSOUNDS + NUMSOUNDS; c++)
            CA_CacheFmEffect(c);
    }
}

// Playback from the chunk must stop before the block is freed, because the music hook reads it on
// the mixer's thread. The null entry makes the next cache call read the chunk from the file again.
void UNCACHEAUDIOCHUNK(int chunk)
{
    SD_ReleaseAudioChunk(audiosegs[chunk]);
    std::free(audiosegs[chunk]);
    audiosegs[chunk] = nullptr;
}
