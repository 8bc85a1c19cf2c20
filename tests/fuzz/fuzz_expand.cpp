// The three expanders on raw streams: the first byte picks one, the rest is its input; the
// output size is fixed so every run ends quickly.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "ks_ca.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Initialize(argc, argv, [] {
        hlv::Bytes seed = {0};
        const hlv::Bytes tree = fuzz::ValidFile("vgadict.hlv");
        seed.insert(seed.end(), tree.begin(), tree.end());
        seed.insert(seed.end(), 64, 0x5A);
        return seed;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t* in = data + 1;
    int32_t inSize = int32_t(size - 1);
    switch (data[0] % 3) {
    case 0: {
        // A tree from the input (when long enough), then the code.
        huffnode tree[255];
        std::memset(tree, 0, sizeof tree);
        if (inSize >= int32_t(sizeof tree)) {
            for (int n = 0; n < 255; n++)
                tree[n] = {uint16_t(in[4 * n] | in[4 * n + 1] << 8),
                           uint16_t(in[4 * n + 2] | in[4 * n + 3] << 8)};
            in += sizeof tree;
            inSize -= int32_t(sizeof tree);
        }
        std::vector<uint8_t> out(777);
        CA_HuffmanExpand(in, out.data(), int32_t(out.size()), tree, inSize);
        break;
    }
    case 1: {
        std::vector<uint16_t> out(4096);
        CA_BackrefExpand(in, out.data(), 8192, inSize);
        break;
    }
    default: {
        std::vector<uint16_t> out(4096);
        CA_RLEWexpand(in, out.data(), 8192, 0xABCD, inSize);
        break;
    }
    }
    return 0;
}
