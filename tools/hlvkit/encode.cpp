/*
 * Packs and unpacks the data set's contents: Huffman coding for bytes, and two word compressions
 * that are stacked for map planes. Byte counts become a tree, which is turned into one bit path
 * per byte for encoding and walked bit by bit for decoding. A plane is run-length packed first and
 * back-reference packed second, with a size word in front of each stage, and expansion undoes the
 * stages in reverse. The functions share no state; the decoders are told the output length and
 * return false when the input cannot fill it.
 */
#include "encode.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <tuple>

namespace hlv {

// ---------------------------------------------------------------------------------------
// Huffman

void CountBytes(const uint8_t* data, size_t length, ByteCounts& counts)
{
    // Adds to the counts already there, so one tree can cover several chunks; the caller must
    // start from zeroed counts.
    for (size_t i = 0; i < length; i++)
        counts[data[i]]++;
}

HuffmanTree BuildHuffmanTree(const ByteCounts& counts)
{
    // (weight, id): ids below 256 are bytes, 256 + n is node n. Ties go to the lower id so
    // the same counts always give the same tree (the data set is built deterministically).
    using Entry = std::tuple<uint64_t, uint32_t>;
    // std::greater makes this a min-heap, so top() is the lightest entry.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (uint32_t b = 0; b < 256; b++)
        queue.emplace(counts[b], b);
    HuffmanTree tree{};
    // Each round takes two entries and puts one back, so 256 bytes shrink to a single entry after
    // 255 rounds. The last node made is 254, which is why the root can be a constant. With all
    // counts zero, node 0 joins bytes 0 and 1, and node 1 joins bytes 2 and 3.
    for (int n = 0; n < kHuffNodes; n++) {
        auto [w0, id0] = queue.top();
        queue.pop();
        auto [w1, id1] = queue.top();
        queue.pop();
        tree[n].bit0 = uint16_t(id0);
        tree[n].bit1 = uint16_t(id1);
        queue.emplace(w0 + w1, 256 + n);
    }
    return tree;
}

namespace {

// A length of 0 marks a byte value the tree does not reach.
struct Code {
    uint32_t length = 0;
    std::vector<uint8_t> bits;  // root first
};

// Walks depth first, with path holding the bits from the root to here. Push and pop must stay
// paired, or the sibling's codes would carry stray bits.
void CollectCodes(const HuffmanTree& tree, int node, std::vector<uint8_t>& path,
                  std::array<Code, 256>& codes, int depth)
{
    if (depth > kHuffNodes)
        return;  // a cycle in a foreign tree; such codes stay unused
    for (int bit = 0; bit < 2; bit++) {
        uint16_t v = bit ? tree[node].bit1 : tree[node].bit0;
        path.push_back(uint8_t(bit));
        if (v < 256) {
            // If a tree names a byte twice, the first path found is kept.
            if (codes[v].length == 0) {
                codes[v].length = uint32_t(path.size());
                codes[v].bits = path;
            }
        } else if (v - 256 < kHuffNodes) {
            CollectCodes(tree, v - 256, path, codes, depth + 1);
        }
        path.pop_back();
    }
}

std::array<Code, 256> CodesOf(const HuffmanTree& tree)
{
    std::array<Code, 256> codes;
    std::vector<uint8_t> path;
    CollectCodes(tree, kHuffRoot, path, codes, 0);
    return codes;
}

}  // namespace

Bytes HuffmanEncode(const uint8_t* data, size_t length, const HuffmanTree& tree)
{
    const std::array<Code, 256> codes = CodesOf(tree);
    Bytes out;
    uint8_t current = 0;
    int used = 0;
    for (size_t i = 0; i < length; i++) {
        // Bits fill each output byte from bit 0 up, the order HuffmanDecode reads them: a code of
        // 1, 0, 1 at the start of a byte sets 0x05. Codes may run across byte ends.
        for (uint8_t bit : codes[data[i]].bits) {
            current |= uint8_t(bit << used);
            if (++used == 8) {
                out.push_back(current);
                current = 0;
                used = 0;
            }
        }
    }
    if (used)
        out.push_back(current);
    return out;
}

// Gets the size from counts and code lengths alone: 10 uses of a 3-bit code add 30. Padding of the
// last byte is not included.
uint64_t HuffmanBits(const ByteCounts& counts, const HuffmanTree& tree)
{
    const std::array<Code, 256> codes = CodesOf(tree);
    uint64_t bits = 0;
    for (int b = 0; b < 256; b++)
        bits += counts[b] * codes[b].length;
    return bits;
}

bool HuffmanDecode(const uint8_t* source, size_t sourceLength, uint8_t* dest, size_t length,
                   const HuffmanTree& tree)
{
    size_t in = 0, out = 0;
    // The node outlives each input byte, because a code may begin in one byte and end in the next.
    int node = kHuffRoot;
    while (out < length) {
        if (in >= sourceLength)
            return false;
        const uint8_t byte = source[in++];
        // Testing the output length here too keeps the padding bits from being decoded as further
        // bytes.
        for (int bit = 0; bit < 8 && out < length; bit++) {
            const uint16_t v = (byte >> bit) & 1 ? tree[node].bit1 : tree[node].bit0;
            if (v < 256) {
                dest[out++] = uint8_t(v);
                node = kHuffRoot;
            } else if (v - 256 < kHuffNodes) {
                node = v - 256;
            } else {
                return false;
            }
        }
    }
    return true;
}

Bytes HuffmanTreeBytes(const HuffmanTree& tree)
{
    Bytes b;
    for (const HuffNode& n : tree) {
        Put16(b, n.bit0);
        Put16(b, n.bit1);
    }
    return b;
}

// Reads 255 * 4 = 1020 bytes, which the caller must provide since no length is passed. Node values
// are not checked here; HuffmanDecode refuses an out-of-range one when it reaches it.
HuffmanTree HuffmanTreeFromBytes(const uint8_t* bytes)
{
    HuffmanTree tree;
    for (int n = 0; n < kHuffNodes; n++) {
        tree[n].bit0 = uint16_t(Get16(bytes + 4 * n));
        tree[n].bit1 = uint16_t(Get16(bytes + 4 * n + 2));
    }
    return tree;
}

// ---------------------------------------------------------------------------------------
// Back-reference compression

namespace {

// The count is stored in one byte, and 0 is taken by the literal escape.
constexpr int kMaxCount = 255;
constexpr int kMaxChain = 256;  // candidates examined per position: plenty for map planes

bool IsTagWord(uint16_t w)
{
    const uint8_t hi = uint8_t(w >> 8);
    return hi == kBackrefNear || hi == kBackrefFar;
}

}  // namespace

Bytes BackrefCompress(const std::vector<uint16_t>& words)
{
    const size_t n = words.size();
    Bytes out;
    // Hash chains over pairs of words find long matches anywhere earlier in the stream.
    constexpr uint32_t kHashSize = 1u << 16;
    // head holds the newest position for each hash and prev links to the next older one; -1 ends a
    // chain.
    std::vector<int32_t> head(kHashSize, -1), prev(n, -1);
    // Reads words[i + 1], so callers must make sure i is not the last word.
    auto hashAt = [&](size_t i) -> uint32_t {
        uint32_t h = uint32_t(words[i]) * 2654435761u ^ uint32_t(words[i + 1]) * 40503u;
        return (h >> 8) & (kHashSize - 1);
    };
    auto insert = [&](size_t i) {
        if (i + 1 < n) {
            uint32_t h = hashAt(i);
            prev[i] = head[h];
            head[h] = int32_t(i);
        }
    };

    size_t i = 0;
    while (i < n) {
        size_t bestLen = 0, bestFrom = 0;
        const size_t limit = std::min<size_t>(kMaxCount, n - i);
        if (i + 1 < n) {
            int chain = 0;
            // Candidates run from newest to oldest. Different pairs can share a hash, so the words
            // themselves are compared below.
            for (int32_t c = head[hashAt(i)]; c >= 0 && chain < kMaxChain; c = prev[c], chain++) {
                const size_t from = size_t(c);
                const bool near = i - from <= 255;
                // A far copy stores its source as a 16-bit offset, so later positions can be
                // reached only by near copies.
                if (!near && from > 0xFFFF)
                    continue;
                size_t len = 0;
                // The match may run past i into the words being packed. Four equal words become
                // one literal and a near copy of 3 at distance 1.
                while (len < limit && words[from + len] == words[i + len])
                    len++;
                // A near copy costs 3 bytes, a far copy 4: prefer near on equal length.
                if (len > bestLen || (len == bestLen && near && i - bestFrom > 255)) {
                    bestLen = len;
                    bestFrom = from;
                }
                if (bestLen == limit && near)
                    break;
            }
        }
        const bool near = bestLen > 0 && i - bestFrom <= 255;
        const size_t literalCost = IsTagWord(words[i]) ? 3 : 2;
        // Copies must beat literals of 2 bytes a word. Two words make a near copy pay (3 against
        // 4) and three a far one (4 against 6); an escaped word costs 3, so even a single-word
        // near copy is no worse.
        const bool useCopy = near ? (bestLen >= 2 || literalCost == 3) : bestLen >= 3;
        if (bestLen > 0 && useCopy) {
            if (near) {
                Put8(out, uint32_t(bestLen));
                Put8(out, kBackrefNear);
                Put8(out, uint32_t(i - bestFrom));
            } else {
                Put8(out, uint32_t(bestLen));
                Put8(out, kBackrefFar);
                Put16(out, uint32_t(bestFrom));
            }
            // Positions inside the copy are indexed too, so later matches can start there.
            // Indexing comes after the search, so a position never finds itself.
            for (size_t k = 0; k < bestLen; k++)
                insert(i + k);
            i += bestLen;
        } else {
            const uint16_t w = words[i];
            if (IsTagWord(w)) {
                // The zero count marks the escape: 0xA712 is written as 00 A7 12.
                Put8(out, 0);
                Put8(out, uint32_t(w >> 8));
                Put8(out, uint32_t(w & 0xFF));
            } else {
                Put16(out, w);
            }
            insert(i);
            i++;
        }
    }
    return out;
}

bool BackrefExpand(const uint8_t* source, size_t sourceLength, std::vector<uint16_t>& out,
                   size_t wordCount)
{
    out.assign(wordCount, 0);
    size_t in = 0, o = 0;
    auto need = [&](size_t bytes) { return in + bytes <= sourceLength; };
    while (o < wordCount) {
        if (!need(2))
            return false;
        const uint16_t w = uint16_t(Get16(source + in));
        in += 2;
        const uint8_t tag = uint8_t(w >> 8);
        const size_t count = w & 0xFF;
        if (tag == kBackrefNear || tag == kBackrefFar) {
            if (count == 0) {
                if (!need(1))
                    return false;
                out[o++] = uint16_t(tag << 8 | source[in++]);
                continue;
            }
            size_t from;
            if (tag == kBackrefNear) {
                if (!need(1))
                    return false;
                const size_t d = source[in++];
                // The source must lie in words already written: distance 0 would point at the word
                // being produced, and one above o before the start.
                if (d == 0 || d > o)
                    return false;
                from = o - d;
            } else {
                if (!need(2))
                    return false;
                from = Get16(source + in);
                in += 2;
                if (from >= o)
                    return false;
            }
            if (count > wordCount - o)
                return false;
            // Must go word by word in rising order, since a source range that overlaps the target
            // reads words this loop has just written.
            for (size_t k = 0; k < count; k++)
                out[o + k] = out[from + k];
            o += count;
        } else {
            out[o++] = w;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Run-length compression

std::vector<uint16_t> RlewCompress(const std::vector<uint16_t>& words, uint16_t tag)
{
    std::vector<uint16_t> out;
    size_t i = 0;
    while (i < words.size()) {
        const uint16_t v = words[i];
        size_t run = 1;
        while (i + run < words.size() && words[i + run] == v && run < 0xFFFF)
            run++;
        // A run record takes three words, so it pays from four on. A word equal to the tag needs
        // one at any length: a lone tag becomes tag, 1, tag.
        if (run > 3 || v == tag) {
            out.insert(out.end(), {tag, uint16_t(run), v});
        } else {
            out.insert(out.end(), run, v);
        }
        i += run;
    }
    return out;
}

bool RlewExpand(const uint16_t* source, size_t sourceWords, std::vector<uint16_t>& out,
                size_t wordCount, uint16_t tag)
{
    out.assign(wordCount, 0);
    size_t in = 0, o = 0;
    while (o < wordCount) {
        if (in >= sourceWords)
            return false;
        const uint16_t v = source[in++];
        if (v != tag) {
            out[o++] = v;
            continue;
        }
        if (in + 2 > sourceWords)
            return false;
        const size_t count = source[in];
        const uint16_t value = source[in + 1];
        in += 2;
        // Compared against the room left, so an oversized count fails before the fill writes
        // beyond out.
        if (count > wordCount - o)
            return false;
        std::fill_n(out.begin() + ptrdiff_t(o), count, value);
        o += count;
    }
    return true;
}

Bytes CompressPlane(const std::vector<uint16_t>& plane, uint16_t tag)
{
    // The plane's size in bytes leads the run-length words and is itself back-reference packed:
    // 4096 words store 8192.
    std::vector<uint16_t> rlew{uint16_t(plane.size() * 2)};
    const std::vector<uint16_t> runs = RlewCompress(plane, tag);
    rlew.insert(rlew.end(), runs.begin(), runs.end());
    Bytes out;
    Put16(out, uint32_t(rlew.size() * 2));
    const Bytes stream = BackrefCompress(rlew);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

bool ExpandPlane(const uint8_t* data, size_t length, uint16_t tag, size_t planeWords,
                 std::vector<uint16_t>& plane)
{
    if (length < 2)
        return false;
    const size_t expandedBytes = Get16(data);
    std::vector<uint16_t> rlew;
    // At least one word is required, so that the size word skipped below exists and size() - 1
    // cannot wrap.
    if (expandedBytes < 2 || !BackrefExpand(data + 2, length - 2, rlew, expandedBytes / 2))
        return false;
    // The stored plane size is skipped; planeWords decides how much is expanded.
    return RlewExpand(rlew.data() + 1, rlew.size() - 1, plane, planeWords, tag);
}

}  // namespace hlv
