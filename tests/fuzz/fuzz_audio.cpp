// Audio archive reader: the input is a 16-bit length n, then n bytes of audiohed.hlv, then
// audiot.hlv.
#include "fuzz_support.h"
#include "ks_ca.h"
#include "ks_sd.h"


extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Initialize(argc, argv, [] {
        const hlv::Bytes head = fuzz::ValidFile("audiohed.hlv");
        const hlv::Bytes data = fuzz::ValidFile("audiot.hlv");
        hlv::Bytes seed;
        // The target reads this prefix to find where audiohed.hlv ends and audiot.hlv begins.
        hlv::Put16(seed, uint32_t(head.size()));
        seed.insert(seed.end(), head.begin(), head.end());
        seed.insert(seed.end(), data.begin(), data.end());
        return seed;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t head = hlv::Get16(data);
    // The prefix may claim more than the input holds. With size 10 and a prefix of 500, head
    // becomes 8 and audiot.hlv is written empty; without the cap, size - 2 - head below would wrap
    // around.
    if (head > size - 2)
        head = size - 2;
    fuzz::WriteFile("audiohed.hlv", data + 2, head);
    fuzz::WriteFile("audiot.hlv", data + 2 + head, size - 2 - head);
    FUZZ_GUARDED({
        CA_Startup();
        for (int device : {0, 1, 2}) {
            // Set before the load, so each pass runs it with a different value.
            fxDevice = device;
            CA_LoadAllSounds();
        }
        for (int c = STARTMUSIC; c < NUMSOUNDCHUNKS; c++)
            CA_CacheAudioChunk(c);
    });
    return 0;
}
