// The toolkit's own readers of the eight files: they parse without trusting anything, report
// every structural fault they find, and turn what parses back into a DataSet (for list,
// extract and check).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "bytes.h"
#include "dataset.h"
#include "encode.h"

namespace hlv {

using Problems = std::vector<std::string>;

struct PageFile {
    int pageCount = 0, firstSprite = 0, firstSound = 0;
    std::vector<uint32_t> offsets;
    std::vector<uint16_t> lengths;
    std::vector<Bytes> pages;  // each page's bytes as stored (empty pages empty)
};
bool ParsePageFile(const Bytes& file, PageFile* out, Problems* problems);

struct MapFiles {
    uint16_t rlewTag = 0;
    std::array<int32_t, kMapSlots> headerOffsets{};
    struct Slot {
        bool present = false;
        std::string name;
        std::array<int32_t, 3> planeStart{};
        std::array<uint16_t, 3> planeLength{};
        std::array<std::vector<uint16_t>, 3> planes;  // empty when it did not expand
    };
    std::array<Slot, kMapSlots> slots;
};
bool ParseMapFiles(const Bytes& head, const Bytes& maps, MapFiles* out, Problems* problems);

struct GraphicsFiles {
    HuffmanTree tree{};
    std::array<int32_t, kGraphicsChunks + 1> starts{};  // -1: absent
    std::array<int32_t, kGraphicsChunks> compressed{};  // bytes in the file, size field included
    std::array<std::optional<Bytes>, kGraphicsChunks> chunks;  // expanded
};
bool ParseGraphicsFiles(const Bytes& head, const Bytes& dict, const Bytes& graph,
                        GraphicsFiles* out, Problems* problems);

struct AudioFiles {
    std::vector<int32_t> starts;
    std::array<Bytes, kAudioChunks> chunks;
};
bool ParseAudioFiles(const Bytes& head, const Bytes& data, AudioFiles* out, Problems* problems);

// Decoders of single pieces, refusing what does not fit (false with a reason).
bool DecodeSprite(const Bytes& page, Image* out, std::string* why);
bool DecodeFont(const Bytes& chunk, Font* out, std::string* why);

// The sounds as the game's sound layer finds them from the directory page.
std::vector<std::vector<uint8_t>> SoundsOf(const PageFile& pf, Problems* problems);

// Reads the eight files in `dir` into `data`; every fault is added to `problems`. True when
// all files parsed and nothing was found wrong.
bool ReadDataSet(const std::string& dir, DataSet* data, Problems* problems);

}  // namespace hlv
