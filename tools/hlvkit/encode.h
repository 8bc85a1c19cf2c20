// The three compressions of the data set: Huffman coding of graphics chunks, the word-oriented
// back-reference compression and the word run-length compression of map planes. Each encoder
// has a decoder here too, used by the toolkit's own list, extract and check.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bytes.h"

namespace hlv {

// ---------------------------------------------------------------------------------------
// Huffman: 255 nodes of {value for a 0 bit, value for a 1 bit}; a value below 256 is a byte,
// a value v >= 256 continues at node v - 256; decoding starts at node 254.

constexpr int kHuffNodes = 255;
constexpr int kHuffRoot = 254;

struct HuffNode {
    uint16_t bit0 = 0;
    uint16_t bit1 = 0;
};
using HuffmanTree = std::array<HuffNode, kHuffNodes>;
using ByteCounts = std::array<uint64_t, 256>;

void CountBytes(const uint8_t* data, size_t length, ByteCounts& counts);
// An optimal code for the given byte frequencies (every byte gets a code, unused ones too).
HuffmanTree BuildHuffmanTree(const ByteCounts& counts);
// Bits of each byte's code, least significant bit of each output byte first; the last byte
// is padded with zero bits.
Bytes HuffmanEncode(const uint8_t* data, size_t length, const HuffmanTree& tree);
inline Bytes HuffmanEncode(const Bytes& data, const HuffmanTree& tree)
{
    return HuffmanEncode(data.data(), data.size(), tree);
}
// Number of bits HuffmanEncode would produce.
uint64_t HuffmanBits(const ByteCounts& counts, const HuffmanTree& tree);
// Decodes exactly `length` bytes; false when the input runs out or the tree is malformed.
bool HuffmanDecode(const uint8_t* source, size_t sourceLength, uint8_t* dest, size_t length,
                   const HuffmanTree& tree);
Bytes HuffmanTreeBytes(const HuffmanTree& tree);  // the 1020-byte dictionary file
HuffmanTree HuffmanTreeFromBytes(const uint8_t* bytes);

// ---------------------------------------------------------------------------------------
// Back-reference compression of 16-bit words. A word whose high byte is 0xA7 is a near copy
// (count in the low byte, then a one-byte distance back in words), 0xA8 a far copy (count,
// then a 16-bit word offset from the start); count 0 with either tag is a literal escape
// followed by the low byte of a word whose high byte is that tag.

constexpr uint8_t kBackrefNear = 0xA7;
constexpr uint8_t kBackrefFar = 0xA8;

Bytes BackrefCompress(const std::vector<uint16_t>& words);
// Expands to `wordCount` words; false on a malformed stream (never reads or writes outside).
bool BackrefExpand(const uint8_t* source, size_t sourceLength, std::vector<uint16_t>& out,
                   size_t wordCount);

// ---------------------------------------------------------------------------------------
// Run-length compression of 16-bit words: `tag`, count, value stands for count copies of
// value; every other word stands for itself.

std::vector<uint16_t> RlewCompress(const std::vector<uint16_t>& words, uint16_t tag);
bool RlewExpand(const uint16_t* source, size_t sourceWords, std::vector<uint16_t>& out,
                size_t wordCount, uint16_t tag);

// A map plane as stored: uint16 back-reference expanded size in bytes, then the
// back-reference stream of (uint16 plane size in bytes, run-length words).
Bytes CompressPlane(const std::vector<uint16_t>& plane, uint16_t tag);
bool ExpandPlane(const uint8_t* data, size_t length, uint16_t tag, size_t planeWords,
                 std::vector<uint16_t>& plane);

}  // namespace hlv
