// The toolkit's encoders against its own decoders: shape of the Huffman tree, compactness of
// the back-reference coder, and streams the decoders must refuse.
#include <gtest/gtest.h>

#include <random>

#include "encode.h"

namespace {

using hlv::Bytes;

std::vector<uint16_t> RandomWords(size_t n, uint32_t seed, uint16_t mask = 0xFFFF)
{
    std::mt19937 rng(seed);
    std::vector<uint16_t> w(n);
    for (uint16_t& x : w)
        x = uint16_t(rng() & mask);
    return w;
}

TEST(Huffman, TreeHasItsRootAtNode254AndReachesEveryByteOnce)
{
    hlv::ByteCounts counts{};
    counts['a'] = 100;
    counts['b'] = 50;
    counts['c'] = 1;
    const hlv::HuffmanTree tree = hlv::BuildHuffmanTree(counts);
    // Every byte value appears exactly once as a leaf and every node but the root is a child.
    std::array<int, 256> leaves{};
    std::array<int, hlv::kHuffNodes> parents{};
    for (const hlv::HuffNode& n : tree)
        for (uint16_t v : {n.bit0, n.bit1}) {
            if (v < 256)
                leaves[v]++;
            else
                parents[v - 256]++;
        }
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(leaves[b], 1) << b;
    for (int n = 0; n < hlv::kHuffNodes; n++)
        EXPECT_EQ(parents[n], n == hlv::kHuffRoot ? 0 : 1) << n;
}

TEST(Huffman, CodeLengthsAreOptimal)
{
    // Weights 8, 4, 2, 1, 1; the 251 unused bytes still need codes, so they hang as one
    // weightless subtree beside the last 1: lengths 1, 2, 3, 4, 5 give 8+8+6+4+5 = 31 bits.
    hlv::ByteCounts counts{};
    counts[10] = 8;
    counts[20] = 4;
    counts[30] = 2;
    counts[40] = 1;
    counts[50] = 1;
    const hlv::HuffmanTree tree = hlv::BuildHuffmanTree(counts);
    EXPECT_EQ(hlv::HuffmanBits(counts, tree), 31u);
}

TEST(Huffman, RoundTripAndLeastSignificantBitFirst)
{
    std::mt19937 rng(7);
    Bytes data(5000);
    for (uint8_t& b : data)
        b = uint8_t(rng() % 40 == 0 ? rng() : rng() % 6);
    hlv::ByteCounts counts{};
    hlv::CountBytes(data.data(), data.size(), counts);
    const hlv::HuffmanTree tree = hlv::BuildHuffmanTree(counts);
    const Bytes bits = hlv::HuffmanEncode(data, tree);
    EXPECT_EQ(bits.size(), (hlv::HuffmanBits(counts, tree) + 7) / 8);
    Bytes back(data.size());
    ASSERT_TRUE(hlv::HuffmanDecode(bits.data(), bits.size(), back.data(), back.size(), tree));
    EXPECT_EQ(back, data);

    // The first byte's code sits in the low bits of the first output byte: walking the
    // tree from the root with bit 0 of byte 0 first must give data[0].
    int node = hlv::kHuffRoot;
    for (int bit = 0;; bit++) {
        const uint16_t v = (bits[bit / 8] >> (bit % 8)) & 1 ? tree[node].bit1 : tree[node].bit0;
        if (v < 256) {
            EXPECT_EQ(v, data[0]);
            break;
        }
        node = v - 256;
    }
}

TEST(Huffman, DecoderRefusesShortInputAndNodesOutsideTheTree)
{
    hlv::ByteCounts counts{};
    counts[1] = 1;
    counts[2] = 1;
    hlv::HuffmanTree tree = hlv::BuildHuffmanTree(counts);
    const Bytes data(100, 1);
    const Bytes bits = hlv::HuffmanEncode(data, tree);
    Bytes out(100);
    EXPECT_FALSE(hlv::HuffmanDecode(bits.data(), bits.size() - 1, out.data(), out.size(), tree));
    tree[hlv::kHuffRoot].bit0 = 256 + 300;
    tree[hlv::kHuffRoot].bit1 = 256 + 300;
    EXPECT_FALSE(hlv::HuffmanDecode(bits.data(), bits.size(), out.data(), out.size(), tree));
}

struct BackrefCase {
    const char* name;
    std::vector<uint16_t> words;
};

TEST(Backref, RoundTripsEdgeCases)
{
    std::vector<uint16_t> longRepeat = RandomWords(300, 1);
    const std::vector<uint16_t> copy = longRepeat;
    longRepeat.insert(longRepeat.end(), copy.begin(), copy.end());  // a far match of 300
    const std::vector<BackrefCase> cases = {
        {"empty", {}},
        {"tag words", {0xA700, 0xA7FF, 0xA800, 0xA8A7, 0xA7A8, 0x00A7, 0xA8A8}},
        {"repeated tag words", std::vector<uint16_t>(600, 0xA712)},
        {"run of one word", std::vector<uint16_t>(1000, 0x1234)},
        {"pattern of three", {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2}},
        {"random", RandomWords(5000, 2)},
        {"random small alphabet", RandomWords(8000, 3, 0xA703)},
        {"long repeat", longRepeat},
    };
    for (const BackrefCase& c : cases) {
        const Bytes packed = hlv::BackrefCompress(c.words);
        std::vector<uint16_t> back;
        ASSERT_TRUE(hlv::BackrefExpand(packed.data(), packed.size(), back, c.words.size()))
            << c.name;
        EXPECT_EQ(back, c.words) << c.name;
    }
}

TEST(Backref, FindsLongMatchesNotOnlyRuns)
{
    // 2000 random words, then the same 2000 again: the second half must cost a few copies
    // (8 of 255 words, 4 bytes each), not 4000 bytes of literals.
    std::vector<uint16_t> words = RandomWords(2000, 4, 0x0FFF);
    const std::vector<uint16_t> first = words;
    words.insert(words.end(), first.begin(), first.end());
    const Bytes packed = hlv::BackrefCompress(words);
    EXPECT_LT(packed.size(), 2 * 2000 + 8 * 4 + 8);
}

TEST(Backref, DecoderRefusesCopiesOutsideTheOutput)
{
    struct Hostile {
        const char* name;
        Bytes stream;
        size_t words;
    };
    const std::vector<Hostile> cases = {
        {"near copy before the start", {0x11, 0x11, 0x02, 0xA7, 0x05}, 4},
        {"near copy of distance 0", {0x11, 0x11, 0x02, 0xA7, 0x00}, 4},
        {"far copy from ahead", {0x11, 0x11, 0x02, 0xA8, 0x01, 0x00}, 4},
        {"copy past the end", {0x11, 0x11, 0x09, 0xA7, 0x01}, 4},
        {"stream ends in a copy", {0x11, 0x11, 0x02, 0xA8, 0x00}, 4},
        {"stream ends early", {0x11, 0x11}, 4},
    };
    for (const Hostile& h : cases) {
        std::vector<uint16_t> out;
        EXPECT_FALSE(hlv::BackrefExpand(h.stream.data(), h.stream.size(), out, h.words))
            << h.name;
    }
}

TEST(Rlew, RoundTripsWithTheTagAsData)
{
    const uint16_t tag = 0xABCD;
    std::vector<uint16_t> plane(4096, 7);
    plane[5] = tag;
    plane[6] = tag;
    for (int i = 100; i < 200; i++)
        plane[i] = uint16_t(i);
    const std::vector<uint16_t> packed = hlv::RlewCompress(plane, tag);
    EXPECT_LT(packed.size(), 150u);
    std::vector<uint16_t> back;
    ASSERT_TRUE(hlv::RlewExpand(packed.data(), packed.size(), back, plane.size(), tag));
    EXPECT_EQ(back, plane);
    // A run past the end of the plane is refused.
    const std::vector<uint16_t> hostile = {tag, 5000, 1};
    EXPECT_FALSE(hlv::RlewExpand(hostile.data(), hostile.size(), back, 4096, tag));
}

}  // namespace
