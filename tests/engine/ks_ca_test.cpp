// The archive readers against files written by hlvkit: maps, graphics and audio chunks come
// back as written, the expanders' edge cases behave, and malformed files are refused.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <tuple>

#include "archive_fixture.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "ks_vl.h"
#include "writers.h"


namespace {

using hlv::Bytes;

// Makes two bytes of each word, so that streams can be written as words: {tag, 3, 8} becomes 6
// bytes.
Bytes Words(std::initializer_list<uint16_t> words)
{
    Bytes b;
    for (uint16_t w : words)
        hlv::Put16(b, w);
    return b;
}

// ---------------------------------------------------------------------------------------
// Expanders

struct BackrefCase {
    const char* name;
    // The packed bytes alone, without the size word that precedes them in a map file.
    Bytes stream;
    // The whole output buffer after the call. Its length is also the length asked for, and
    // trailing zeros are words the expander must leave unwritten.
    std::vector<uint16_t> expected;
    const char* fault;  // null: expands cleanly
};

// Calls the expander directly, so a fault comes back as a string and no child process is needed.
TEST(BackrefExpand, EdgeCases)
{
    // A word whose high byte is 0xA7 or 0xA8 starts a copy, with the count in its low byte. 0xA7
    // is followed by a one-byte distance back, 0xA8 by a word index from the start of the output:
    // 02 A8 01 00 copies two words from index 1, so 5 6 7 goes on with 6 7. Count 0 instead makes
    // a literal from the next byte: 00 A7 12 is 0xA712. The faulty copies leave their words at
    // zero, so a copy must be checked before its first word is written.
    const std::vector<BackrefCase> cases = {
        {"literal tag words", {0x00, 0xA7, 0x12, 0x00, 0xA8, 0xA7, 0x34, 0x12},
         {0xA712, 0xA8A7, 0x1234}, nullptr},
        // Distance 2, count 5 repeats the last two words: 1 2 1 2 1 2 1.
        {"overlapping near copy", {0x01, 0x00, 0x02, 0x00, 0x05, 0xA7, 0x02},
         {1, 2, 1, 2, 1, 2, 1}, nullptr},
        {"far copy", {0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x02, 0xA8, 0x01, 0x00},
         {5, 6, 7, 6, 7}, nullptr},
        {"copy longer than the words left", {0x01, 0x00, 0x09, 0xA7, 0x01}, {1, 0, 0},
         "a copy runs past the end"},
        {"near copy before the start", {0x01, 0x00, 0x02, 0xA7, 0x02}, {1, 0, 0},
         "a near copy reaches before the start"},
        {"far copy of unwritten words", {0x01, 0x00, 0x02, 0xA8, 0x01, 0x00}, {1, 0, 0},
         "a far copy reaches past the words written"},
        {"stream runs out", {0x01, 0x00, 0x02}, {1, 0, 0}, "the back-reference data runs out"},
    };
    for (const BackrefCase& c : cases) {
        std::vector<uint16_t> out(c.expected.size(), 0);
        // The output length is given in bytes, hence twice the number of words.
        const char* fault = CA_BackrefExpand(c.stream.data(), out.data(), int32_t(2 * out.size()),
                                             int32_t(c.stream.size()));
        // EXPECT_STREQ takes two null pointers as equal, so this one check serves both the clean
        // and the faulty cases.
        EXPECT_STREQ(fault, c.fault) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// Runs are three words: tag, count, value. A literal tag therefore has to be stored as a run of
// one.
TEST(RLEWexpand, RunsAndTheirLimits)
{
    const uint16_t tag = 0xFEFE;
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<uint16_t> expected;
        const char* fault;
    };
    // In the first case 7 is literal, the run of no 9s adds nothing and three 8s fill the plane.
    // In the third, five words do not fit into four, and none of them may be written. In the last,
    // the run lacks its value, so just the literal 1 before it appears.
    const std::vector<Case> cases = {
        {"run of count 0 writes nothing", Words({7, tag, 0, 9, tag, 3, 8}), {7, 8, 8, 8}, nullptr},
        {"tag as data", Words({tag, 1, tag, 5, 6, 7}), {tag, 5, 6, 7}, nullptr},
        {"run past the plane", Words({tag, 5, 1}), {0, 0, 0, 0}, "a run passes the end of the plane"},
        {"stream runs out", Words({1, 2}), {1, 2, 0, 0}, "the run-length data runs out"},
        {"run cut short", Words({1, tag, 2}), {1, 0, 0, 0}, "the run-length data runs out"},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> out(c.expected.size(), 0);
        EXPECT_STREQ(CA_RLEWexpand(c.stream.data(), out.data(), int32_t(2 * out.size()), tag,
                                   int32_t(c.stream.size())),
                     c.fault)
            << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // A stream of zero-count runs ends when its input does, instead of looping.
    Bytes zeros;
    // 6000 bytes of input that yield no output at all, so the count of words written can never end
    // the loop.
    for (int i = 0; i < 1000; i++) {
        const Bytes run = Words({tag, 0, 0});
        zeros.insert(zeros.end(), run.begin(), run.end());
    }
    std::vector<uint16_t> out(4);
    // Asks for 8 bytes, the four words of `out`.
    EXPECT_NE(CA_RLEWexpand(zeros.data(), out.data(), 8, tag, int32_t(zeros.size())), nullptr);
}

// Checks where decoding ends, then three kinds of bad call: too little input, a tree that leads
// outside itself, and a length of zero.
TEST(HuffmanExpand, StopsMidByteAndRefusesBadInput)
{
    hlv::ByteCounts counts{};
    counts['x'] = 10;
    counts['y'] = 5;
    counts['z'] = 1;
    const hlv::HuffmanTree tree = hlv::BuildHuffmanTree(counts);
    // The toolkit and the game have their own node types, so the tree is copied field by field.
    // 255 inner nodes are what a binary tree with 256 leaves has. A value below 256 is a decoded
    // byte, and 256 + n leads on to node n.
    huffnode nodes[255];
    for (int n = 0; n < 255; n++)
        nodes[n] = {tree[n].bit0, tree[n].bit1};
    const Bytes text = {'x', 'y', 'x', 'z', 'x', 'x', 'y'};
    const Bytes bits = hlv::HuffmanEncode(text, tree);
    ASSERT_LT(bits.size() * 8, text.size() * 8);  // the code ends inside a byte

    // One byte more than the text needs, filled with a marker that shows a write past the end.
    Bytes out(text.size() + 1, 0xEE);
    EXPECT_EQ(CA_HuffmanExpand(bits.data(), out.data(), int32_t(text.size()), nodes,
                               int32_t(bits.size())),
              nullptr);
    EXPECT_EQ(Bytes(out.begin(), out.end() - 1), text);
    EXPECT_EQ(out.back(), 0xEE);  // nothing past the requested length

    // A symbol takes at least one bit and the assertion above left fewer than 56 bits, so 100
    // bytes cannot be decoded from them.
    EXPECT_STREQ(CA_HuffmanExpand(bits.data(), out.data(), 100, nodes, int32_t(bits.size())),
                 "the Huffman data runs out");
    huffnode loop[255];
    // 256 + 300 names node 300, while the last one is 254.
    for (huffnode& n : loop)
        n = {256 + 300, 256 + 300};
    EXPECT_STREQ(CA_HuffmanExpand(bits.data(), out.data(), 4, loop, int32_t(bits.size())),
                 "a Huffman tree node points outside the tree");
    // A zero length ends the process with a message instead of returning a fault, so this call
    // needs a child.
    EXPECT_TRUE(RejectedWith(RunReader([&] {
                                 CA_HuffmanExpand(bits.data(), out.data(), 0, nodes, 1);
                             }),
                             "length or dest is null!"));
}

TEST(Expanders, RandomPlanesAndChunksRoundTrip)
{
    // Planes over alphabets that stress the coders: tag words of both layers, long runs,
    // repeats far apart; and chunks coded with trees fitted to other data than their own.
    std::mt19937 rng(2024);
    const uint16_t rlewTag = 0xABCD;
    const std::vector<uint16_t> alphabet = {0, 1, 0xA700, 0xA7FF, 0xA801, rlewTag, 0x1234, 0xA8A7};
    for (int trial = 0; trial < 60; trial++) {
        std::vector<uint16_t> plane(4096);
        for (size_t i = 0; i < plane.size();) {
            // In every third trial runs are 1 to 300 words long, otherwise 1 to 4, so both long
            // runs and near-literal data occur.
            const size_t run = 1 + rng() % (trial % 3 == 0 ? 300 : 4);
            // Every fifth trial draws from all 65536 values instead of the tag-heavy alphabet.
            const uint16_t v = trial % 5 == 0 ? uint16_t(rng()) : alphabet[rng() % alphabet.size()];
            for (size_t k = 0; k < run && i < plane.size(); k++)
                plane[i++] = v;
        }
        // Words 100..899 reappear at 3000, a distance of 2900, which is more than the one-byte
        // distance of a near copy can express.
        if (trial % 4 == 1)  // a block repeated from far back
            std::copy(plane.begin() + 100, plane.begin() + 900, plane.begin() + 3000);
        // The packed plane is nested: a size word, then the back-reference stream, which expands
        // to a second size word and the run-length stream.
        const Bytes packed = hlv::CompressPlane(plane, rlewTag);
        const int32_t expanded = int32_t(hlv::Get16(packed.data()));
        std::vector<uint16_t> middle(size_t(expanded) / 2);
        // Skips the size word just read, in the pointer and in the input length alike.
        ASSERT_EQ(CA_BackrefExpand(packed.data() + 2, middle.data(), expanded,
                                   int32_t(packed.size() - 2)),
                  nullptr)
            << trial;
        // Filled with a value other than zero, so that words left unwritten do not pass for zeros
        // of the plane.
        std::vector<uint16_t> out(4096, 0xEEEE);
        // middle[0] is the size word of the run-length layer. Starting at middle + 1 leaves
        // expanded - 2 bytes of input, and 8192 is the plane's 4096 words in bytes.
        ASSERT_EQ(CA_RLEWexpand(reinterpret_cast<const uint8_t*>(middle.data() + 1), out.data(),
                                8192, rlewTag, expanded - 2),
                  nullptr)
            << trial;
        EXPECT_EQ(out, plane) << trial;
    }

    for (int trial = 0; trial < 40; trial++) {
        // One byte at least, because the expander refuses a length of zero.
        Bytes data(1 + rng() % 9000);
        // Ranges over 1..255. With a spread of 1 the data is all zeros, and small spreads give
        // trees fitted to the data very short codes.
        const int spread = 1 + int(rng() % 255);
        for (uint8_t& b : data)
            b = uint8_t(rng() % spread);
        hlv::ByteCounts counts{};
        if (trial % 2)
            hlv::CountBytes(data.data(), data.size(), counts);
        else
            for (uint64_t& c : counts)
                c = rng() % 50;  // a tree fitted to something else still codes every byte
        const hlv::HuffmanTree tree = hlv::BuildHuffmanTree(counts);
        huffnode nodes[255];
        for (int n = 0; n < 255; n++)
            nodes[n] = {tree[n].bit0, tree[n].bit1};
        const Bytes bits = hlv::HuffmanEncode(data, tree);
        Bytes out(data.size());
        ASSERT_EQ(CA_HuffmanExpand(bits.data(), out.data(), int32_t(out.size()), nodes,
                                   int32_t(bits.size())),
                  nullptr)
            << trial;
        EXPECT_EQ(out, data) << trial;
    }
}

// ---------------------------------------------------------------------------------------
// Round trips through the whole archive module

TEST(Archives, DataSetRoundTrip)
{
    // The order matters: the folder becomes current, the files are written into it, and then
    // CA_Startup opens them by bare name.
    ArchiveDir dir("ca-roundtrip");
    const hlv::DataSet data = SmallDataSet();
    dir.WriteDataSet(data);
    CA_Startup();
    // No map is current until the first CA_CacheMap.
    EXPECT_EQ(mapon, -1);

    for (int slot = 0; slot < NUMMAPS; slot++) {
        // Slots 0, 1 and 5 have levels in this data set. The others must have a null header and
        // are not cached.
        ASSERT_EQ(mapheaders[slot] != nullptr, data.levels[slot].has_value()) << slot;
        if (!data.levels[slot])
            continue;
        CA_CacheMap(slot);
        EXPECT_EQ(mapon, slot);
        // A plane is 64 x 64 = 4096 words, compared whole, including the tag words that the data
        // set plants in plane 1.
        for (int p = 0; p < MAPPLANES; p++)
            EXPECT_EQ(std::vector<uint16_t>(mapsegs[p], mapsegs[p] + 4096),
                      data.levels[slot]->planes[p])
                << slot << " " << p;
    }

    hlv::GraphicsChunks chunks;
    std::string error;
    // The toolkit's expanded chunks are the reference here. They are made from the data set in
    // memory, not read back from the files.
    ASSERT_TRUE(hlv::MakeGraphicsChunks(data, &chunks, &error)) << error;
    for (int i = 0; i < GR_PICTURES; i++) {
        // Picture i is chunk 3 + i, and data.pictures is indexed by chunk number. An absent
        // picture must show as 0 x 0.
        const auto& pic = data.pictures[3 + i];
        EXPECT_EQ(pictable[i].width, pic ? pic->width : 0) << i;
        EXPECT_EQ(pictable[i].height, pic ? pic->height : 0) << i;
    }
    for (int c = 0; c < GR_CHUNKCOUNT; c++) {
        // The size is known before the chunk is loaded, and agrees with what it expands to.
        EXPECT_EQ(CA_GrChunkSize(c), chunks[c] ? int32_t(chunks[c]->size()) : -1) << c;
        // This is also called for absent chunks, which must leave their pointer null and not end
        // the program.
        CA_CacheGrChunk(c);
        ASSERT_EQ(grsegs[c] != nullptr, chunks[c].has_value()) << c;
        if (chunks[c]) {
            EXPECT_EQ(0, std::memcmp(grsegs[c], chunks[c]->data(), chunks[c]->size())) << c;
        }
    }
    EXPECT_EQ(CA_ChunkOffset(4), -1);  // absent pictures 4 and 5 lie between 3 and 6
    EXPECT_EQ(0, std::memcmp(grsegs[GR_TILES8], chunks[GR_TILES8]->data(), GR_TILES8_BYTES));
    // Releasing a chunk must also clear its pointer, since the tests here take a null pointer to
    // mean not loaded.
    UNCACHEGRCHUNK(3);
    EXPECT_EQ(grsegs[3], nullptr);

    for (int c = 0; c < NUMSOUNDCHUNKS; c++) {
        // The return value is the chunk's size, which is 0 for the empty chunks of the set.
        ASSERT_EQ(CA_CacheAudioChunk(c), int32_t(data.audioChunks[c].size())) << c;
        EXPECT_EQ(hlv::Bytes(audiosegs[c], audiosegs[c] + data.audioChunks[c].size()),
                  data.audioChunks[c])
            << c;
    }
    // One pointer of each kind is checked to be cleared after shutdown: the picture table, a
    // graphics chunk and an audio chunk.
    CA_Shutdown();
    EXPECT_EQ(pictable, nullptr);
    EXPECT_EQ(grsegs[GR_FONT0], nullptr);
    EXPECT_EQ(audiosegs[STARTMUSIC], nullptr);
}

// Two chunks on either side of the limit show which buffer a read went through: 4 + 4092 = 4096
// bytes still fit, 4 + 4093 = 4097 do not.
TEST(Archives, SmallChunksUseTheSharedBufferUpTo4096Bytes)
{
    // With every byte equally frequent the tree gives 8-bit codes, so n data bytes make a
    // chunk of exactly 4 + n compressed bytes.
    hlv::ByteCounts even{};
    even.fill(1);
    const hlv::HuffmanTree tree = hlv::BuildHuffmanTree(even);
    hlv::GraphicsChunks chunks;
    // Chunk 0 is the table of picture sizes, 4 bytes for each picture, width before height.
    // Entries 2 and 3 belong to chunks 5 and 6. The sizes must be plausible because loading a
    // picture checks it against this table.
    chunks[0] = Bytes(500, 0);
    // Picture sizes that the two chunks hold (62 x 66 = 4092, 64 x 63 <= 4093).
    for (auto [entry, w, h] : {std::tuple{2, 62, 66}, std::tuple{3, 64, 63}}) {
        (*chunks[0])[size_t(4 * entry)] = uint8_t(w);
        (*chunks[0])[size_t(4 * entry + 2)] = uint8_t(h);
    }
    // Varied bytes, so that a misplaced or partial copy shows up in the comparison.
    auto ramp = [](size_t n) {
        Bytes b(n);
        for (size_t i = 0; i < n; i++)
            b[i] = uint8_t(i * 7);
        return b;
    };
    chunks[5] = ramp(4092);
    chunks[6] = ramp(4093);
    // The even tree is passed in, because the exact sizes depend on its 8-bit codes and not on how
    // often the bytes really occur.
    const hlv::GraphicsArchive archive = hlv::BuildGraphicsArchive(chunks, &tree);

    ArchiveDir dir("ca-small");
    // An empty data set supplies the map and audio files that CA_Startup also opens. The three
    // graphics files are written after it, so that these versions remain.
    dir.WriteDataSet(hlv::DataSet{});
    dir.Write("vgahead.hlv", archive.head);
    dir.Write("vgadict.hlv", archive.dict);
    dir.Write("vgagraph.hlv", archive.graph);
    CA_Startup();
    ASSERT_EQ(CA_ChunkOffset(6) - CA_ChunkOffset(5), 4096);
    // Chunk 7 is absent, so its offset reads as -1. The size of chunk 6 therefore has to come from
    // the end entry, as the next line does.
    ASSERT_EQ(CA_ChunkOffset(7) - CA_ChunkOffset(6), -1 - CA_ChunkOffset(6));
    ASSERT_EQ(CA_ChunkOffset(GR_CHUNKCOUNT) - CA_ChunkOffset(6), 4097);

    // The marker fill tells a buffer that was used from one that was not.
    std::memset(smallChunkBuffer, 0x5A, sizeof smallChunkBuffer);
    CA_CacheGrChunk(5);
    // The shared buffer holds the chunk as it is in the file, with its size field and still
    // compressed.
    EXPECT_EQ(0, std::memcmp(smallChunkBuffer, archive.graph.data() + CA_ChunkOffset(5), 4096));
    std::memset(smallChunkBuffer, 0x5A, sizeof smallChunkBuffer);
    CA_CacheGrChunk(6);
    // After chunk 6 the marker is intact at both ends, so its 4097 bytes were read elsewhere.
    EXPECT_EQ(smallChunkBuffer[0], 0x5A);
    EXPECT_EQ(smallChunkBuffer[4095], 0x5A);
    EXPECT_EQ(Bytes(grsegs[5], grsegs[5] + 4092), *chunks[5]);
    EXPECT_EQ(Bytes(grsegs[6], grsegs[6] + 4093), *chunks[6]);
}

TEST(Archives, MapPlanesOfMoreAndLessThan4096Bytes)
{
    ArchiveDir dir("ca-mapsize");
    const hlv::DataSet data = SmallDataSet();
    dir.WriteDataSet(data);
    CA_Startup();
    // These two assertions guard the premise: if the packing changed and both planes fell on one
    // side of the limit, the test would no longer cover both buffers.
    ASSERT_GT(mapheaders[5]->planelength[0], 4096);  // random words: the big buffer
    ASSERT_LE(mapheaders[0]->planelength[0], 4096);  // the shared buffer
    std::memset(smallChunkBuffer, 0, sizeof smallChunkBuffer);
    CA_CacheMap(0);
    // Plane 1 was read last and fits: its compressed bytes are left in the shared buffer.
    const Bytes maps = dir.Read("gamemaps.hlv");
    const size_t plane1 = size_t(mapheaders[0]->planestart[1]);
    EXPECT_EQ(0, std::memcmp(smallChunkBuffer, maps.data() + plane1, mapheaders[0]->planelength[1]));
    std::memset(smallChunkBuffer, 0x5A, sizeof smallChunkBuffer);
    // Plane 0 of slot 5 is too big for the shared buffer, and its content must come back the same
    // by that route.
    CA_CacheMap(5);
    EXPECT_EQ(std::vector<uint16_t>(mapsegs[0], mapsegs[0] + 4096), data.levels[5]->planes[0]);
}

TEST(Archives, MapPlaneOfExactly4096BytesUsesTheSharedBuffer)
{
    // Planes built by hand, all literal words: 2043 of them and a run of zeros fill the plane;
    // with the two size words that is exactly 4096 bytes. Plane 1 has one byte more.
    const uint16_t tag = 0xABCD;
    auto plane = [&](uint16_t seed, bool extraByte) {
        // 8192 is the plane's size in bytes, which begins the run-length layer.
        std::vector<uint16_t> words{8192};
        for (uint16_t i = 0; i < 2043; i++)
            words.push_back(uint16_t(seed + i));
        // 2043 literals and a run of 2053 zeros make 4096 words.
        words.insert(words.end(), {tag, 4096 - 2043, 0});
        Bytes b;
        // 2 x 2047 = 4094: the size word, 2043 literals and the run's three words. With this word
        // in front the plane takes 4096 bytes.
        hlv::Put16(b, uint32_t(2 * words.size()));
        for (uint16_t w : words)
            hlv::Put16(b, w);
        // The extra byte lies behind the complete stream. It raises the stored length to 4097
        // without changing what the plane expands to.
        if (extraByte)
            b.push_back(0x77);
        return b;
    };
    const Bytes p0 = plane(1, false), p1 = plane(5000, true);
    ASSERT_EQ(p0.size(), 4096u);
    ASSERT_EQ(p1.size(), 4097u);
    Bytes maps = p0;
    maps.insert(maps.end(), p1.begin(), p1.end());
    // The level header follows the two planes, at offset 8193.
    const uint32_t header = uint32_t(maps.size());
    // The three plane offsets come first, then the three lengths. Plane 2 has length 0.
    hlv::Put32(maps, 0);
    hlv::Put32(maps, 4096);
    hlv::Put32(maps, 0);
    hlv::Put16(maps, 4096);
    hlv::Put16(maps, 4097);
    hlv::Put16(maps, 0);
    // The rest of the level header, left at zero.
    maps.resize(maps.size() + 20, 0);
    Bytes head;
    hlv::Put16(head, tag);
    hlv::Put32(head, header);
    // 0xFFFFFFFF marks a slot without a level, so slot 0 is the single map in the file.
    for (int slot = 1; slot < NUMMAPS; slot++)
        hlv::Put32(head, 0xFFFFFFFFu);

    ArchiveDir dir("ca-map4096");
    // The full set provides the graphics and audio files; its two map files are then replaced by
    // the ones built above.
    dir.WriteDataSet(SmallDataSet());
    dir.Write("maphead.hlv", head);
    dir.Write("gamemaps.hlv", maps);
    CA_Startup();
    std::memset(smallChunkBuffer, 0x5A, sizeof smallChunkBuffer);
    CA_CacheMap(0);
    // Plane 1 went to its own block, so plane 0's bytes are still in the shared buffer.
    EXPECT_EQ(Bytes(smallChunkBuffer, smallChunkBuffer + 4096), p0);
    for (int p = 0; p < 2; p++) {
        // Word 2042 is the last literal and word 2043 the first of the run, so these checks cover
        // both ends of both parts.
        EXPECT_EQ(mapsegs[p][0], p ? 5000 : 1);
        EXPECT_EQ(mapsegs[p][2042], (p ? 5000 : 1) + 2042);
        EXPECT_EQ(mapsegs[p][2043], 0);
        EXPECT_EQ(mapsegs[p][4095], 0);
    }
}

TEST(Archives, CacheScreenDrawsTheScaledPicture)
{
    ArchiveDir dir("ca-screen");
    const hlv::DataSet data = SmallDataSet();
    dir.WriteDataSet(data);
    // The window settings have to be in place before VL_SetVGAPlaneMode creates the screen from
    // them. 640 x 400 is exactly twice the picture's 320 x 200.
    fullscreen = false;
    screenWidth = 640;
    screenHeight = 400;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    VL_SetVGAPlaneMode();
    CA_Startup();
    CA_CacheScreen(6);
    EXPECT_EQ(grsegs[6], nullptr);  // nothing cached
    const hlv::Image& pic = *data.pictures[6];
    const uint8_t* pixels = static_cast<const uint8_t*>(screenBuffer->pixels);
    // Mismatches are counted, so a wrong picture gives one failure and not up to 256000 of them.
    int wrong = 0;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            wrong += pixels[y * screenBuffer->pitch + x] != pic.at(x / 2, y / 2);
    EXPECT_EQ(wrong, 0);
}

// The steps build on one another: what a call loads or releases depends on the device that was set
// at the call before it.
TEST(Archives, AudioSetsFollowTheEffectDevice)
{
    ArchiveDir dir("ca-audio");
    const hlv::DataSet data = SmallDataSet();
    dir.WriteDataSet(data);
    CA_Startup();
    // Counts the loaded chunks in one effect set, which is NUMSOUNDS chunks long from `first`.
    auto loaded = [](int first) {
        int n = 0;
        for (int c = first; c < first + NUMSOUNDS; c++)
            n += audiosegs[c] != nullptr;
        return n;
    };
    fxDevice = FX_OFF;  // off: the FM set is still loaded, for the priorities
    CA_LoadAllSounds();
    EXPECT_EQ(loaded(STARTADLIBSOUNDS), NUMSOUNDS);
    EXPECT_EQ(loaded(STARTPCSOUNDS), 0);
    EXPECT_EQ(0, std::memcmp(audiosegs[STARTADLIBSOUNDS + 3],
                             data.audioChunks[STARTADLIBSOUNDS + 3].data(),
                             data.audioChunks[STARTADLIBSOUNDS + 3].size()));
    fxDevice = FX_SPEAKER;  // speaker: nothing was loaded "for" off, so nothing is released
    CA_LoadAllSounds();
    EXPECT_EQ(loaded(STARTADLIBSOUNDS), NUMSOUNDS);
    EXPECT_EQ(loaded(STARTPCSOUNDS), NUMSOUNDS);
    fxDevice = FX_ADLIB;  // FM: the speaker set goes
    CA_LoadAllSounds();
    EXPECT_EQ(loaded(STARTPCSOUNDS), 0);
    EXPECT_EQ(loaded(STARTADLIBSOUNDS), NUMSOUNDS);

    // A loaded chunk is never read again: changing the file does not reach it.
    const int song = STARTMUSIC + 2;
    const int32_t size = CA_CacheAudioChunk(song);
    // Kept to show later that the second request returns the same block and does not allocate a
    // new one.
    uint8_t* first = audiosegs[song];
    Bytes changed = dir.Read("audiot.hlv");
    for (uint8_t& b : changed)
        b ^= 0xFF;
    // "r+b" overwrites the existing file in place, so the new bytes would reach even a handle that
    // is still open on it.
    FILE* f = std::fopen("audiot.hlv", "r+b");
    ASSERT_TRUE(f);
    std::fwrite(changed.data(), 1, changed.size(), f);
    std::fclose(f);
    EXPECT_EQ(CA_CacheAudioChunk(song), size);
    EXPECT_EQ(audiosegs[song], first);
    EXPECT_EQ(0, std::memcmp(first, data.audioChunks[song].data(), size_t(size)));
}

// CA_WriteFile overwrites from the start without shortening the file: 4 bytes written into 100
// leave the last 96 as they were.
TEST(Archives, LoadAndWriteFile)
{
    ArchiveDir dir("ca-files");
    const Bytes longer(100, 0x11);
    dir.Write("DEMO0.hlv", longer);
    const Bytes demo = {1, 2, 3, 4};
    ASSERT_TRUE(CA_WriteFile("DEMO0.hlv", demo.data(), int32_t(demo.size())));
    Bytes expected = longer;
    std::copy(demo.begin(), demo.end(), expected.begin());  // the longer file keeps its tail
    EXPECT_EQ(dir.Read("DEMO0.hlv"), expected);

    void* block = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(CA_LoadFile("DEMO0.hlv", &block, &size));
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size), expected);
    // The block belongs to the caller, who releases it with free.
    std::free(block);
    dir.Write("empty.hlv", {});
    // An empty file counts as a failure to load, just like a missing one.
    EXPECT_FALSE(CA_LoadFile("empty.hlv", &block));
    EXPECT_FALSE(CA_LoadFile("missing.hlv", &block));
    EXPECT_FALSE(CA_WriteFile("no/such/folder/DEMO1.hlv", demo.data(), 4));
}

TEST(Archives, FilesAreReadOnlyWhenRegularAndWrittenThroughATemporary)
{
    ArchiveDir dir("ca-regular");
    // A FIFO is refused at once instead of blocking for a writer; so is a folder.
    ASSERT_EQ(mkfifo("fifo.hlv", 0644), 0);
    ASSERT_EQ(mkdir("folder.hlv", 0755), 0);
    void* block = nullptr;
    for (const char* name : {"fifo.hlv", "folder.hlv"}) {
        // errno is cleared first, so the value checked below must come from this call.
        errno = 0;
        EXPECT_EQ(CA_OpenRegularFile(name), nullptr) << name;
        EXPECT_EQ(errno, EINVAL) << name;
        EXPECT_FALSE(CA_LoadFile(name, &block)) << name;
    }
    errno = 0;
    EXPECT_EQ(CA_OpenRegularFile("missing.hlv"), nullptr);
    EXPECT_EQ(errno, ENOENT);

    // A stale temporary is replaced, even a link, which is never written through.
    dir.Write("victim", {9, 9});
    // The temporary's name is the target's name with .tmp added. A write that opened this link
    // would land in `victim`.
    ASSERT_EQ(symlink("victim", "DEMO2.hlv.tmp"), 0);
    const Bytes demo = {1, 2, 3};
    ASSERT_TRUE(CA_WriteFileAtomic("DEMO2.hlv", demo.data(), demo.size()));
    EXPECT_EQ(dir.Read("DEMO2.hlv"), demo);
    EXPECT_EQ(dir.Read("victim"), (Bytes{9, 9}));
    struct stat st;
    // lstat looks at the name itself, so it would also find a leftover link, where stat would
    // follow it.
    EXPECT_NE(lstat("DEMO2.hlv.tmp", &st), 0);
    // The whole buffer replaces a longer file; an empty buffer makes an empty file.
    ASSERT_TRUE(CA_WriteFileAtomic("DEMO2.hlv", demo.data(), 1));
    EXPECT_EQ(dir.Read("DEMO2.hlv"), Bytes{1});
    // A null pointer is accepted together with a size of 0.
    ASSERT_TRUE(CA_WriteFileAtomic("DEMO2.hlv", nullptr, 0));
    EXPECT_TRUE(dir.Read("DEMO2.hlv").empty());
    // A FIFO in the file's place is replaced, not written into.
    ASSERT_TRUE(CA_WriteFileAtomic("fifo.hlv", demo.data(), demo.size()));
    EXPECT_EQ(dir.Read("fifo.hlv"), demo);
    // A folder in its place is reported, with nothing left behind.
    EXPECT_FALSE(CA_WriteFileAtomic("folder.hlv", demo.data(), demo.size()));
    EXPECT_NE(lstat("folder.hlv.tmp", &st), 0);
}

// ---------------------------------------------------------------------------------------
// Malformed archives

struct Hostile {
    const char* name;
    // The file to damage or remove, by bare name within the child's own folder.
    const char* file;
    std::function<void(Bytes&)> damage;  // null: the file is removed
    // Text that the child's output must contain. Some entries give just the beginning of the
    // message.
    const char* message;
};

// Opens everything and reads every map, chunk and effect set, as a session would.
void ReadEverything()
{
    CA_Startup();
    // Empty slots have no header to load from. The chunk loop below needs no such test, since
    // absent chunks are accepted there.
    for (int slot = 0; slot < NUMMAPS; slot++)
        if (mapheaders[slot])
            CA_CacheMap(slot);
    for (int c = 0; c < GR_CHUNKCOUNT; c++)
        CA_CacheGrChunk(c);
    // Going through the three devices in turn makes CA_LoadAllSounds both load and release sets.
    for (int device : {0, 1, 2}) {
        fxDevice = device;
        CA_LoadAllSounds();
    }
    // The chunks from STARTMUSIC on are not part of the effect sets and have to be requested one
    // by one.
    for (int c = STARTMUSIC; c < NUMSOUNDCHUNKS; c++)
        CA_CacheAudioChunk(c);
}

TEST(Archives, MalformedFilesAreRefused)
{
    ArchiveDir dir("ca-hostile-src");
    const hlv::DataSet data = SmallDataSet();
    dir.WriteDataSet(data);
    const Bytes maphead = dir.Read("maphead.hlv");
    const Bytes gamemaps = dir.Read("gamemaps.hlv");
    // maphead.hlv is a tag word followed by a 4-byte offset for each slot, so slot 0's is at byte
    // 2. The level header there begins with the offset of plane 0. Both places are looked up here
    // once, and hold in the children because they write the same data set.
    const uint32_t level0 = hlv::Get32(maphead.data() + 2);
    const uint32_t plane0 = hlv::Get32(gamemaps.data() + level0);

    // The messages follow from the numbers written. 0x7FFFFE at entry 133 is 8388606, and 1 << 24
    // is 16777216. 256 + 255 names the node just after the last one, 254. Raising the offset of
    // chunk 2 makes chunk 3 the one out of order, since an offset is compared with those before
    // it. Level header bytes 12 and 13 are plane 0's length, after three 4-byte offsets; a length
    // of 4 leaves one word of stream.
    const std::vector<Hostile> cases = {
        {"maphead missing", "maphead.hlv", nullptr, "Can't open maphead.hlv!"},
        {"gamemaps missing", "gamemaps.hlv", nullptr, "Can't open gamemaps.hlv!"},
        {"vgadict missing", "vgadict.hlv", nullptr, "Can't open vgadict.hlv!"},
        {"vgahead missing", "vgahead.hlv", nullptr, "Can't open vgahead.hlv!"},
        {"vgagraph missing", "vgagraph.hlv", nullptr, "Can't open vgagraph.hlv!"},
        {"audiohed missing", "audiohed.hlv", nullptr, "Can't open audiohed.hlv!"},
        {"audiot missing", "audiot.hlv", nullptr, "Can't open audiot.hlv!"},
        {"maphead short", "maphead.hlv", [](Bytes& b) { b.resize(100); },
         "maphead.hlv: the file is shorter than its 242-byte header"},
        {"level header outside", "maphead.hlv", [](Bytes& b) { hlv::Set32(b, 2 + 4, 1 << 30); },
         "gamemaps.hlv: the header of level 1 at offset 1073741824 lies outside the file"},
        {"plane outside", "gamemaps.hlv",
         [&](Bytes& b) { hlv::Set32(b, level0, uint32_t(b.size())); },
         "gamemaps.hlv: plane 0 of level 0"},
        {"back-reference before the start", "gamemaps.hlv",
         [&](Bytes& b) {
             // The first word becomes a near copy of 3 words, with nothing before it to copy.
             b[plane0 + 2] = 0x03;
             // Bytes 0 and 1 of the plane are its size word, so the stream starts at byte 2 with
             // the count, then the tag.
             b[plane0 + 3] = BACKREF_NEAR;
         },
         "gamemaps.hlv: plane 0 of level 0: a near copy reaches before the start"},
        {"back-reference stream cut", "gamemaps.hlv",
         [&](Bytes& b) { hlv::Set16(b, level0 + 12, 4); },
         "gamemaps.hlv: plane 0 of level 0: the back-reference data runs out"},
        {"run past the plane", "gamemaps.hlv",
         [&](Bytes& b) {
             // Rewrite plane 0 as one run of 5000 words (uncompressed back-reference layer).
             const Bytes words = Words({8, 2 + 8192, 0xABCD, 5000, 1});
             for (size_t i = 0; i < words.size(); i++)
                 b[plane0 + i] = words[i];
         },
         "gamemaps.hlv: plane 0 of level 0: a run passes the end of the plane"},
        {"tree outside itself", "vgadict.hlv", [](Bytes& b) { hlv::Set16(b, 4 * 17, 256 + 255); },
         "vgadict.hlv: node 17 points outside the tree"},
        {"tree short", "vgadict.hlv", [](Bytes& b) { b.resize(1000); },
         "vgadict.hlv: the file is shorter than the 1020-byte tree"},
        {"offsets out of order", "vgahead.hlv", [](Bytes& b) { b[3 * 2] = 0xFF, b[3 * 2 + 1] = 0x7F; },
         "vgahead.hlv: chunk 3 offset"},
        {"offset past the data", "vgahead.hlv",
         [](Bytes& b) { b[3 * 133] = 0xFE, b[3 * 133 + 1] = 0xFF, b[3 * 133 + 2] = 0x7F; },
         "vgahead.hlv: chunk 133 offset 8388606 lies past the end of vgagraph.hlv"},
        {"end absent", "vgahead.hlv", [](Bytes& b) { b[3 * 133] = b[3 * 133 + 1] = b[3 * 133 + 2] = 0xFF; },
         "vgahead.hlv: the end of the data is absent"},
        {"graph truncated", "vgagraph.hlv", [](Bytes& b) { b.resize(b.size() / 2); },
         "lies past the end of vgagraph.hlv"},
        {"size larger than the code can hold", "vgagraph.hlv",
         [&](Bytes& b) {
             const Bytes head = dir.Read("vgahead.hlv");
             // Offsets in vgahead.hlv take 3 bytes, so chunk 3's is at byte 9, and the chunk
             // starts with its 4-byte expanded size. A megabyte would need at least 131072 bytes
             // of code at one bit per byte.
             hlv::Set32(b, hlv::Get24(head.data() + 3 * 3), 1 << 20);
         },
         "vgagraph.hlv: chunk 3: "},
        {"zero size", "vgagraph.hlv",
         [&](Bytes& b) {
             const Bytes head = dir.Read("vgahead.hlv");
             hlv::Set32(b, hlv::Get24(head.data() + 3 * 3), 0);
         },
         "vgagraph.hlv: chunk 3 is empty"},
        {"negative size", "vgagraph.hlv",
         [&](Bytes& b) {
             const Bytes head = dir.Read("vgahead.hlv");
             // The top bit alone makes the size negative when it is read as a signed 32-bit
             // number.
             hlv::Set32(b, hlv::Get24(head.data() + 3 * 76), 0x80000000u);
         },
         "vgagraph.hlv: chunk 76 has a negative size"},
        {"code runs out", "vgagraph.hlv",
         [&](Bytes& b) {
             const Bytes head = dir.Read("vgahead.hlv");
             const uint32_t at = hlv::Get24(head.data() + 3 * 76);
             // Chunk 76 expands to 320 x 40 = 12800 bytes. Asking for 2000 more exhausts the code
             // before the output is full.
             hlv::Set32(b, at, hlv::Get32(b.data() + at) + 2000);
         },
         "vgagraph.hlv: chunk 76: the Huffman data runs out"},
        {"audio offsets decrease", "audiohed.hlv", [](Bytes& b) { hlv::Set32(b, 4 * 100, 1); },
         "audiohed.hlv: the offset of chunk 100 (1) decreases"},
        {"audio offset past the file", "audiohed.hlv",
         [](Bytes& b) { hlv::Set32(b, 4 * 267, 1 << 24); },
         "audiohed.hlv: the offset of chunk 267 (16777216) points past the end of audiot.hlv"},
        {"audio header short", "audiohed.hlv", [](Bytes& b) { b.resize(4 * 200); },
         "audiohed.hlv: no offset for chunk 243"},
        {"FM effect longer than its chunk", "audiot.hlv",
         [&](Bytes& b) {
             const Bytes head = dir.Read("audiohed.hlv");
             // An effect starts with its length. Chunk 90 has one data byte after the 23-byte
             // head, so a length of 2 is just too long.
             hlv::Set32(b, hlv::Get32(head.data() + 4 * 90), 2);
         },
         "audiot.hlv: FM effect chunk 90: its length of 2 steps exceeds its 1 data bytes"},
        {"FM effect without its head", "audiohed.hlv",
         [&](Bytes& b) { hlv::Set32(b, 4 * 91, hlv::Get32(b.data() + 4 * 92) - 10); },
         "audiot.hlv: FM effect chunk 91 is 10 bytes, shorter than its 23-byte head"},
    };
    for (const Hostile& h : cases) {
        // Each case gets a child because a refusal ends the process, and a fresh folder so that
        // damage does not carry over.
        ProcessResult r = RunReader([&] {
            ArchiveDir d("ca-hostile");
            d.WriteDataSet(data);
            if (h.damage) {
                Bytes b = d.Read(h.file);
                h.damage(b);
                d.Write(h.file, b);
            } else {
                // The new ArchiveDir has made its folder the current one, so the bare name is
                // enough.
                std::remove(h.file);
            }
            ReadEverything();
        });
        EXPECT_TRUE(RejectedWith(r, h.message)) << h.name;
    }
    // The undamaged set reads cleanly.
    EXPECT_EQ(RunReader([&] { ReadEverything(); }).exitStatus, 0);
}

// Sizes that drawing trusts are checked when the chunk is loaded, naming the file and chunk.
TEST(Archives, DrawnChunksAreCheckedAgainstTheirSizesWhenLoaded)
{
    const hlv::DataSet data = SmallDataSet();
    hlv::GraphicsChunks valid;
    std::string error;
    ASSERT_TRUE(hlv::MakeGraphicsChunks(data, &valid, &error)) << error;
    // Writes width and height into chunk 0's table. A negative value is stored as its 16-bit
    // pattern, -4 as 0xFFFC, and the reader must take it as signed again.
    auto setPicSize = [](hlv::GraphicsChunks& c, int chunk, int w, int h) {
        hlv::Set16(*c[0], size_t(4 * (chunk - GR_MENU_BACKDROP)), uint16_t(w));
        hlv::Set16(*c[0], size_t(4 * (chunk - GR_MENU_BACKDROP) + 2), uint16_t(h));
    };
    struct Case {
        const char* name;
        int chunk;
        std::function<void(hlv::GraphicsChunks&)> damage;
        const char* message;
    };
    // The picture cases go wrong in the table or in the chunk: 8 x 5 needs 40 bytes where 8 x 4
    // gave 32. The font's 770-byte head is the height word, 256 offset words and 256 width bytes.
    // The offset of 'Q', character 81, is set 3 bytes before the end, but its glyph is 4 x 6 and
    // needs 24.
    const Case cases[] = {
        {"picture wider than the screen", 3, [&](auto& c) { setPicSize(c, 3, 321, 4); },
         "vgagraph.hlv: chunk 3: the picture size 321 x 4 (from chunk 0) does not fit the 320 x "
         "200 screen"},
        {"picture of negative height", 3, [&](auto& c) { setPicSize(c, 3, 8, -4); },
         "vgagraph.hlv: chunk 3: the picture size 8 x -4"},
        {"picture of zero width", 76, [&](auto& c) { setPicSize(c, 76, 0, 40); },
         "vgagraph.hlv: chunk 76: the picture size 0 x 40"},
        {"status bar too small for its redraw", 76, [&](auto& c) { setPicSize(c, 76, 17, 40); },
         "vgagraph.hlv: chunk 76: the status bar is 17 x 40, smaller than 18 x 7"},
        {"picture bigger than its chunk", 3, [&](auto& c) { setPicSize(c, 3, 8, 5); },
         "vgagraph.hlv: chunk 3: the 8 x 5 picture needs 40 bytes but the chunk holds 32"},
        {"picture chunk of one byte", 76, [](auto& c) { c[76]->resize(1); },
         "vgagraph.hlv: chunk 76: the 320 x 40 picture needs 12800 bytes but the chunk holds 1"},
        {"font shorter than its head", GR_FONT0, [](auto& c) { c[GR_FONT0]->resize(700); },
         "vgagraph.hlv: chunk 1: the font holds 700 bytes, less than its 770-byte head"},
        {"glyph past the font", GR_FONT1,
         [](auto& c) { hlv::Set16(*c[GR_FONT1], 2 + 2 * 'Q', uint16_t(c[GR_FONT1]->size() - 3)); },
         "vgagraph.hlv: chunk 2: the glyph of character 81"},
        {"negative font height", GR_FONT0, [](auto& c) { hlv::Set16(*c[GR_FONT0], 0, 0xFFFF); },
         "vgagraph.hlv: chunk 1: the font height -1 is outside 0..200"},
    };
    for (const Case& c : cases) {
        // Damage is done to a copy, so the cases stay independent and `valid` can be used again at
        // the end.
        hlv::GraphicsChunks chunks = valid;
        c.damage(chunks);
        // The archive is packed after the damage, so its offsets and Huffman code are consistent
        // and the size checks are what has to refuse it.
        const hlv::GraphicsArchive archive = hlv::BuildGraphicsArchive(chunks);
        const ProcessResult r = RunReader([&] {
            ArchiveDir d("ca-drawn");
            d.WriteDataSet(data);
            d.Write("vgahead.hlv", archive.head);
            d.Write("vgadict.hlv", archive.dict);
            d.Write("vgagraph.hlv", archive.graph);
            CA_Startup();
            // Just the damaged chunk is loaded, which shows that the check happens at loading and
            // not at drawing.
            CA_CacheGrChunk(c.chunk);
        });
        EXPECT_TRUE(RejectedWith(r, c.message)) << c.name;
    }
    // The same archive undamaged loads every chunk.
    const hlv::GraphicsArchive archive = hlv::BuildGraphicsArchive(valid);
    const ProcessResult ok = RunReader([&] {
        ArchiveDir d("ca-drawn");
        d.WriteDataSet(data);
        d.Write("vgagraph.hlv", archive.graph);
        d.Write("vgahead.hlv", archive.head);
        d.Write("vgadict.hlv", archive.dict);
        CA_Startup();
        for (int chunk = 0; chunk < GR_CHUNKCOUNT; chunk++)
            CA_CacheGrChunk(chunk);
    });
    EXPECT_EQ(ok.exitStatus, 0) << ok.output;
}

TEST(Archives, ChunkOffsetAssertsItsRange)
{
    // GR_CHUNKCOUNT itself is a valid index, since the table has one more entry for the end of the
    // data. Nothing is opened here, so that entry is still 0. The child reports the result through
    // its exit status.
    const ProcessResult ok = RunReader([] { std::exit(CA_ChunkOffset(GR_CHUNKCOUNT) == 0 ? 0 : 3); });
    EXPECT_EQ(ok.exitStatus, 0);
    const ProcessResult r = RunReader([] { (void)CA_ChunkOffset(GR_CHUNKCOUNT + 1); });
    // A failed assertion ends in abort, so this child dies by signal and RejectedWith would not
    // fit.
    EXPECT_EQ(r.signal, SIGABRT);
    // The text of the assertion's condition must appear, to tell it from an abort for another
    // reason.
    EXPECT_NE(r.output.find("idx < lengthof(grstarts)"), std::string::npos) << r.output;
}

TEST(Archives, StartupOpensMapsThenGraphicsThenAudio)
{
    // With several files missing, the first one in opening order is the one reported.
    const std::vector<std::pair<std::vector<const char*>, const char*>> cases = {
        {{"audiot.hlv", "vgagraph.hlv", "gamemaps.hlv"}, "Can't open gamemaps.hlv!"},
        {{"audiohed.hlv", "vgahead.hlv"}, "Can't open vgahead.hlv!"},
        {{"audiot.hlv", "vgadict.hlv"}, "Can't open vgadict.hlv!"},
        {{"audiot.hlv"}, "Can't open audiot.hlv!"},
    };
    const hlv::DataSet data = SmallDataSet();
    // An audio file is missing in each case, yet it is reported just in the last one, where maps
    // and graphics are complete.
    for (const auto& c : cases) {
        ProcessResult r = RunReader([&] {
            ArchiveDir d("ca-order");
            d.WriteDataSet(data);
            for (const char* f : c.first)
                std::remove(f);
            CA_Startup();
        });
        EXPECT_TRUE(RejectedWith(r, c.second));
    }
}

TEST(Archives, TheBuiltDataSetReadsCleanly)
{
    const std::string dir = BRAKMOR_DATA_DIR;
    // Without a built data set the test is skipped, not failed.
    if (!std::ifstream(dir + "/vswap.hlv"))
        GTEST_SKIP() << "no data set built in " << dir;
    ProcessResult r = RunReader([&] {
        // The directory changes in the child alone. Status 3 stands for a failed chdir and 4 for
        // the page check below, so the parent can tell them apart.
        if (chdir(dir.c_str()) != 0)
            std::exit(3);
        // No ArchiveDir is used here, so the extensions have to be set by hand before the files
        // are opened.
        std::strcpy(extension, "hlv");
        std::strcpy(graphext, "hlv");
        std::strcpy(audioext, "hlv");
        PM_Open();
        ReadEverything();
        // The last page's size must be a multiple of 4.
        std::exit(PM_GetPageSize(pageCount - 1) % 4 == 0 ? 0 : 4);
    });
    EXPECT_EQ(r.exitStatus, 0) << r.output;
}

TEST(Archives, ScreenLargerThan64000BytesIsRefused)
{
    ProcessResult r = RunReader([] {
        ArchiveDir d("ca-bigscreen");
        hlv::DataSet data = SmallDataSet();
        // 320 x 204 = 65280 bytes, four rows more than the 64000 of a 320 x 200 screen.
        data.pictures[6] = hlv::Image(320, 204, 3);
        d.WriteDataSet(data);
        fullscreen = false;
        SDL_Init(SDL_INIT_VIDEO);
        // CA_CacheScreen draws directly, so the screen is set up before it, as in the drawing
        // test.
        VL_SetVGAPlaneMode();
        CA_Startup();
        CA_CacheScreen(6);
    });
    EXPECT_TRUE(RejectedWith(
        r, "vgagraph.hlv: chunk 6 expands to 65280 bytes, more than the 64000 it is drawn from"));
}

TEST(Archives, CorruptedCopiesNeverCrash)
{
    ArchiveDir dir("ca-corpus");
    const hlv::DataSet data = SmallDataSet();
    dir.WriteDataSet(data);
    const char* files[] = {"maphead.hlv", "gamemaps.hlv", "vgahead.hlv", "vgadict.hlv",
                           "vgagraph.hlv", "audiohed.hlv", "audiot.hlv"};
    // A constant seed, so that the file and trial number in a failure message lead back to the
    // same damage on the next run.
    std::mt19937 rng(99);
    for (const char* file : files) {
        const Bytes good = dir.Read(file);
        // Trials 0, 4, 8 and so on cut the file to a random shorter length, possibly 0. The others
        // flip 1 to 5 single bits: trial 7 flips 1 + 7 % 5 = 3. Odd trials aim at the first 600
        // bytes, even ones at the whole file. The min keeps the index inside files shorter than
        // 600 bytes.
        for (int trial = 0; trial < 24; trial++) {
            Bytes b = good;
            if (trial % 4 == 0)
                b.resize(rng() % b.size());
            else
                for (int k = 0; k < 1 + trial % 5; k++)
                    b[rng() % std::min<size_t>(b.size(), trial % 2 ? 600 : b.size())] ^=
                        uint8_t(1u << (rng() % 8));
            ProcessResult r = RunReader([&] {
                ArchiveDir d("ca-corrupt");
                // The whole set is written first and then one file is overwritten, so a refusal
                // stems from this file's damage.
                d.WriteDataSet(data);
                d.Write(file, b);
                ReadEverything();
            });
            ASSERT_EQ(r.signal, 0) << file << " trial " << trial << ": " << r.output;
            ASSERT_FALSE(SanitizerReported(r)) << file << " trial " << trial << ": " << r.output;
            // Both ends are allowed, because a flipped bit in a pixel or a sound may still give a
            // well-formed file.
            ASSERT_TRUE(r.exitStatus == 0 || r.exitStatus == 1) << file << " " << trial;
            if (r.exitStatus == 1) {
                // A refusal has to name a data file, whichever check raised it.
                EXPECT_NE(r.output.find(".hlv"), std::string::npos)
                    << file << " " << trial << ": " << r.output;
            }
        }
    }
}

}  // namespace
