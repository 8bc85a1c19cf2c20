// Map archive reader: the input is maphead.hlv (its first 242 bytes) followed by gamemaps.hlv.
#include "fuzz_support.h"
#include "ks_ca.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Initialize(argc, argv, [] {
        hlv::Bytes seed = fuzz::ValidFile("maphead.hlv");
        const hlv::Bytes maps = fuzz::ValidFile("gamemaps.hlv");
        seed.insert(seed.end(), maps.begin(), maps.end());
        return seed;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An input shorter than 242 bytes goes wholly into maphead.hlv and leaves gamemaps.hlv empty;
    // 300 bytes split into 242 and 58.
    const size_t head = size < 242 ? size : 242;
    fuzz::WriteFile("maphead.hlv", data, head);
    fuzz::WriteFile("gamemaps.hlv", data + head, size - head);
    // Slots without a header are passed over, so CA_CacheMap is asked just for maps that
    // CA_Startup found in the input.
    FUZZ_GUARDED({
        CA_Startup();
        for (int slot = 0; slot < NUMMAPS; slot++)
            if (mapheaders[slot])
                CA_CacheMap(slot);
    });
    return 0;
}
