// Graphics archive reader: the input is vgadict.hlv (1020 bytes), vgahead.hlv (402 bytes)
// and vgagraph.hlv, one after the other.
#include "fuzz_support.h"
#include "ks_ca.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Initialize(argc, argv, [] {
        hlv::Bytes seed = fuzz::ValidFile("vgadict.hlv");
        // Appended after vgadict.hlv in the same order in which the target cuts them apart.
        for (const char* f : {"vgahead.hlv", "vgagraph.hlv"}) {
            const hlv::Bytes b = fuzz::ValidFile(f);
            seed.insert(seed.end(), b.begin(), b.end());
        }
        return seed;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each length is capped by what remains, so the subtractions cannot wrap. An input of 1100
    // bytes gives 1020 to vgadict.hlv, 80 to vgahead.hlv and none to vgagraph.hlv; one under 1020
    // leaves both later files empty.
    const size_t dict = size < 1020 ? size : 1020;
    const size_t head = size - dict < 402 ? size - dict : 402;
    fuzz::WriteFile("vgadict.hlv", data, dict);
    fuzz::WriteFile("vgahead.hlv", data + dict, head);
    fuzz::WriteFile("vgagraph.hlv", data + dict + head, size - dict - head);
    FUZZ_GUARDED({
        CA_Startup();
        for (int c = 0; c < GR_CHUNKCOUNT; c++)
            CA_CacheGrChunk(c);
    });
    return 0;
}
