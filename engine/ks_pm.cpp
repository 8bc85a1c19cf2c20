#include "ks_pm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ks_ca.h"
#include "ks_exit.h"
#include "le_bytes.h"

int32_t pageCount = 0;
int32_t firstSpritePage = 0;
int32_t firstSoundPage = 0;
bool lastPagePadded = false;

namespace {

uint8_t* pageBlock = nullptr;
uint8_t** pagePointers = nullptr;
// Open only while PM_Open runs; a fault on the way leaves it to PM_Close (via ExitProgram).
std::FILE* pageFile = nullptr;

constexpr size_t kHeaderBytes = 6;

struct File {
    std::FILE*& f;
    ~File()
    {
        if (f)
            std::fclose(f);
        f = nullptr;
    }
};

void ReadExact(std::FILE* f, long offset, void* dest, size_t bytes, const char* name,
               const char* what)
{
    if (bytes == 0)
        return;
    if (std::fseek(f, offset, SEEK_SET) != 0 || std::fread(dest, 1, bytes, f) != bytes)
        ExitProgram("%s: short read of %s", name, what);
}

// Per page: 1 for a sprite page the renderer may draw, worked out once when the file is read.
std::vector<uint8_t> spriteSound;

// True when every word the drawer reads from a sprite page of `size` (at least 4) bytes, and
// every texel its posts name, lies inside the page: the header, the column offsets, each post
// list up to its end mark.
bool SpritePageIsSound(const uint8_t* page, int32_t size)
{
    const int32_t firstColumn = int32_t(LE_Read16(page));
    const int32_t lastColumn = int32_t(LE_Read16(page + 2));
    if (firstColumn > lastColumn)
        return true;  // nothing to draw
    if (lastColumn > 63 || 4 + 2 * (lastColumn - firstColumn + 1) > size)
        return false;
    for (int32_t i = firstColumn; i <= lastColumn; i++) {
        for (int32_t post = LE_Read16(page + 4 + 2 * (i - firstColumn));; post += 6) {
            if (post + 2 > size)
                return false;
            const int32_t end = LE_Read16(page + post) >> 1;
            if (end == 0)
                break;
            if (post + 6 > size || end > 64)
                return false;
            const int32_t base = LE_ReadS16(page + post + 2);
            const int32_t start = LE_Read16(page + post + 4) >> 1;
            if (start < end && (base + start < 0 || base + end > size))
                return false;
        }
    }
    return true;
}


}  // namespace

void PM_Open()
{
    if (pagePointers)
        return;
    char name[13];
    std::snprintf(name, sizeof name, "vswap.%s", extension);
    File file{pageFile};
    file.f = CA_OpenRegularFile(name);
    if (!file.f)
        CA_CannotOpen(name);

    if (std::fseek(file.f, 0, SEEK_END) != 0)
        ExitProgram("%s: cannot take the file size", name);
    const long fileLength = std::ftell(file.f);
    if (fileLength < long(kHeaderBytes) || fileLength > 0x7FFFFFFFL)
        ExitProgram("%s: the file is too short for its header", name);
    const uint32_t fileSize = uint32_t(fileLength);

    uint8_t header[kHeaderBytes];
    ReadExact(file.f, 0, header, sizeof header, name, "the header");
    const uint32_t count = LE_Read16(header);
    if (count == 0)
        ExitProgram("%s: the page count is 0", name);
    const uint32_t tableEnd = uint32_t(kHeaderBytes + 6 * count);
    if (tableEnd > fileSize)
        ExitProgram("%s: the page table of %u pages runs past the end of the file", name,
                    count);

    std::vector<uint8_t> table(6 * count);
    ReadExact(file.f, long(kHeaderBytes), table.data(), table.size(), name, "the page table");
    std::vector<uint32_t> offsets(count + 1), lengths(count);
    for (uint32_t i = 0; i < count; i++) {
        offsets[i] = LE_Read32(&table[4 * i]);
        lengths[i] = LE_Read16(&table[4 * count + 2 * i]);
    }
    offsets[count] = fileSize;

    const uint32_t dataStart = offsets[0] ? offsets[0] : tableEnd;
    if (dataStart < tableEnd)
        ExitProgram("%s: page 0 starts inside the page table (offset %u)", name, dataStart);
    for (uint32_t i = 0; i < count; i++)
        if (offsets[i] != 0 && (offsets[i] < dataStart || offsets[i] >= fileSize))
            ExitProgram("Illegal page offset for page %i: %u (filesize: %u)", int(i), offsets[i],
                        fileSize);

    // Each page's size in the file; pages must follow one another without overlapping, so
    // the block below is never overrun.
    std::vector<uint32_t> sizes(count, 0);
    uint32_t previousEnd = dataStart;
    for (uint32_t i = 0; i < count; i++) {
        if (offsets[i] == 0)
            continue;
        const uint32_t next = offsets[i + 1];
        if (next != 0 && next < offsets[i])
            ExitProgram("%s: page %u at offset %u lies after page %u at offset %u (offsets out of "
                        "order)", name, i, offsets[i], i + 1, next);
        sizes[i] = next != 0 ? next - offsets[i] : lengths[i];
        if (offsets[i] < previousEnd)
            ExitProgram("%s: page %u at offset %u overlaps the page before it", name, i,
                        offsets[i]);
        if (sizes[i] > fileSize - offsets[i])
            ExitProgram("%s: page %u (offset %u, length %u) runs past the end of the file", name,
                        i, offsets[i], sizes[i]);
        previousEnd = offsets[i] + sizes[i];
    }

    // Sprite pages and the directory start at even positions in the block. The layout is
    // worked out once and then filled, so the block always has exactly the room it needs
    // (an empty sprite page after an odd-sized page gets its alignment byte counted too).
    const uint32_t firstSprite = LE_Read16(header + 2), firstSound = LE_Read16(header + 4);
    auto alignsPage = [&](uint32_t i) {
        return (i >= firstSprite && i < firstSound) || i == count - 1;
    };
    size_t blockSize = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (alignsPage(i) && blockSize % 2)
            blockSize++;
        blockSize += sizes[i];
    }

    pageCount = int32_t(count);
    firstSpritePage = int32_t(firstSprite);
    firstSoundPage = int32_t(firstSound);
    lastPagePadded = false;
    pageBlock = static_cast<uint8_t*>(std::malloc(blockSize ? blockSize : 1));
    CHECKMALLOCRESULT(pageBlock);
    pagePointers = static_cast<uint8_t**>(std::malloc((count + 1) * sizeof(uint8_t*)));
    CHECKMALLOCRESULT(pagePointers);

    uint8_t* p = pageBlock;
    for (uint32_t i = 0; i < count; i++) {
        if (alignsPage(i) && (p - pageBlock) % 2) {
            *p++ = 0;
            if (i == count - 1)
                lastPagePadded = true;
        }
        pagePointers[i] = p;
        if (offsets[i] == 0)
            continue;
        char what[32];
        std::snprintf(what, sizeof what, "page %u", i);
        ReadExact(file.f, long(offsets[i]), p, sizes[i], name, what);
        p += sizes[i];
    }
    pagePointers[count] = p;

    spriteSound.assign(count, 0);
    for (uint32_t i = firstSprite; i < firstSound && i < count; i++) {
        const int size = PM_GetPageSize(int(i));
        spriteSound[i] = size >= 4 && SpritePageIsSound(pagePointers[i], size);
    }
}

void PM_Close()
{
    if (pageFile)
        std::fclose(pageFile);
    pageFile = nullptr;
    std::free(pagePointers);
    std::free(pageBlock);
    pagePointers = nullptr;
    pageBlock = nullptr;
    spriteSound.clear();
    pageCount = firstSpritePage = firstSoundPage = 0;
    lastPagePadded = false;
}

uint8_t* PM_GetPage(int page)
{
    if (page < 0 || page >= pageCount || !pagePointers)
        ExitProgram("PM_GetPage: Tried to access illegal page: %i", page);
    return pagePointers[page];
}

int PM_GetPageSize(int page)
{
    if (page < 0 || page >= pageCount || !pagePointers)
        ExitProgram("PM_GetPageSize: Tried to access illegal page: %i", page);
    return int(pagePointers[page + 1] - pagePointers[page]);
}

bool PM_SpritePageIsSound(int page)
{
    return page >= 0 && size_t(page) < spriteSound.size() && spriteSound[size_t(page)];
}
