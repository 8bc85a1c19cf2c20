// The page file reader against files written by hlvkit: contents, sizes with alignment bytes,
// the sound directory as the sound layer reads it, and files that must be refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "archive_fixture.h"
#include "ks_pm.h"
#include "writers.h"

namespace {

using hlv::Bytes;

// The values count up from first and wrap after 255, so a page read from the wrong offset or
// shifted by one byte does not compare equal.
Bytes Filled(size_t n, uint8_t first)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = uint8_t(first + i);
    return b;
}

// The copy has the size the reader reports, alignment byte included; callers that know the true
// length must cut it themselves.
Bytes PageBytes(int page)
{
    const uint8_t* p = PM_GetPage(page);
    return Bytes(p, p + PM_GetPageSize(page));
}

// The sound lengths as the sound layer derives them from the directory page.
std::vector<std::pair<uint32_t, uint32_t>> DigiRuns()
{
    // The directory is the last page, so n - 1 is both its number and the end of the sound pages.
    // Each entry is four bytes: a first page relative to firstSoundPage, then the low 16 bits of
    // the length.
    const int n = pageCount;
    const uint8_t* dir = PM_GetPage(n - 1);
    const int count = PM_GetPageSize(n - 1) / 4;
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (int i = 0; i < count; i++) {
        const uint32_t first = hlv::Get16(dir + 4 * i);
        // A first page this large cannot be a sound page and ends the list, even if more entries
        // follow.
        if (first >= uint32_t(n - 1))
            break;
        uint32_t end = uint32_t(n - 1);
        // A sound ends where the next entry starts. If there is no next entry, or it holds 0 or a
        // page past the directory, the sound runs up to the directory.
        if (i + 1 < count) {
            const uint32_t p = hlv::Get16(dir + 4 * (i + 1));
            if (p != 0 && p + uint32_t(firstSoundPage) <= uint32_t(n - 1))
                end = p + uint32_t(firstSoundPage);
        }
        uint32_t size = 0;
        for (uint32_t page = firstSoundPage + first; page < end; page++)
            size += uint32_t(PM_GetPageSize(int(page)));
        // The alignment byte in front of the directory is counted in the size of the last sound
        // page but is no sample.
        if (end == uint32_t(n - 1) && lastPagePadded)
            size--;
        const uint32_t low = hlv::Get16(dir + 4 * i + 2);
        // The pages may hold more bytes than the sound, and the surplus can cross a 64K boundary.
        // With 65636 bytes in the pages and a low word of 65500, the remainder 100 is below 65500,
        // so 65536 comes off and the result is 65500; without this step it would be 131036.
        if (size >= 65536 && (size & 0xFFFF) < low)
            size -= 65536;
        runs.emplace_back(first, (size & ~0xFFFFu) | low);
    }
    return runs;
}

TEST(PageFile, DataSetRoundTrip)
{
    ArchiveDir dir("pm-roundtrip");
    const hlv::DataSet data = SmallDataSet();
    dir.WriteDataSet(data);
    PM_Open();

    // Stops the test on a mismatch, because the sprite page numbers below are counted from this
    // value.
    ASSERT_EQ(firstSpritePage, int(data.walls.size()));
    for (size_t w = 0; w < data.walls.size(); w++)
        EXPECT_EQ(PageBytes(int(w)), hlv::EncodeWall(data.walls[w])) << w;

    for (size_t s = 0; s < data.sprites.size(); s++) {
        const int page = firstSpritePage + int(s);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(PM_GetPage(page)) % 2, 0u) << s;
        const Bytes encoded = hlv::EncodeSprite(data.sprites[s]);
        Bytes stored = PageBytes(page);
        // Checked before the resize, which would otherwise fill up a page that is too short with
        // zeros and could hide the loss.
        ASSERT_GE(stored.size(), encoded.size());
        stored.resize(encoded.size());  // drop a trailing alignment byte
        EXPECT_EQ(stored, encoded) << s;
    }

    // Every sound comes back whole from its run of pages, with its exact length.
    const auto runs = DigiRuns();
    ASSERT_EQ(runs.size(), data.digiSounds.size());
    for (size_t i = 0; i < runs.size(); i++) {
        // Must hold before the joining loop, which has no page limit of its own: too large a
        // length would send it past the last page.
        ASSERT_EQ(runs[i].second, data.digiSounds[i].size()) << i;
        Bytes joined;
        for (int page = firstSoundPage + int(runs[i].first); joined.size() < runs[i].second;
             page++) {
            const Bytes b = PageBytes(page);
            joined.insert(joined.end(), b.begin(), b.end());
        }
        // Cuts what the last page holds beyond the sound, such as the alignment byte.
        joined.resize(runs[i].second);
        EXPECT_EQ(joined, data.digiSounds[i]) << i;
    }
}

// One page file and what the reader should make of it. The pages are given as stored, while padded
// is the expected lastPagePadded.
struct LayoutCase {
    const char* name;
    std::vector<Bytes> pages;
    int firstSprite, firstSound;
    std::vector<int> sizes;  // in memory, alignment bytes included
    bool padded;
};

TEST(PageFile, AlignmentBytesAndSizes)
{
    const Bytes wall = Filled(4096, 1), dir = Filled(4, 9);
    const std::vector<LayoutCase> cases = {
        // An odd-sized sprite puts the next one at an odd file offset; in memory it moves up
        // one byte and the page before grows by that byte.
        {"sprite at an odd offset", {wall, Filled(7, 2), Filled(6, 3), dir}, 1, 3,
         {4096, 8, 6, 4}, false},
        {"padded directory", {wall, Filled(5, 4), dir}, 1, 1, {4096, 6, 4}, true},
        {"empty page", {wall, Filled(10, 5), {}, Filled(10, 6), dir}, 1, 4, {4096, 10, 0, 10, 4},
         false},
        // The last sprite is empty and follows an odd one: its alignment byte must be counted
        // when the block is sized.
        {"empty sprite after an odd one", {wall, Filled(7, 7), {}, Filled(5, 8), dir}, 1, 3,
         {4096, 8, 0, 6, 4}, true},
        {"directory only", {dir}, 0, 0, {4}, false},
    };
    for (const LayoutCase& c : cases) {
        // The check runs in a process of its own, so a reader that ends the program fails only
        // this case.
        ProcessResult r = RunReader([&] {
            ArchiveDir d("pm-layout");
            d.Write("vswap.hlv", hlv::BuildPageFile(c.pages, c.firstSprite, c.firstSound));
            PM_Open();
            bool ok = pageCount == int(c.pages.size()) && lastPagePadded == c.padded;
            for (size_t i = 0; i < c.pages.size(); i++) {
                const uint8_t* page = PM_GetPage(int(i));
                // Only the stored bytes are compared; an alignment byte counts in the size, but
                // its value is left open.
                ok = ok && PM_GetPageSize(int(i)) == c.sizes[i] &&
                     Bytes(page, page + c.pages[i].size()) == c.pages[i];
                // Sprites and the directory must start at an even distance from page 0. Sound
                // pages are not held to this.
                if (i >= size_t(c.firstSprite) && (i < size_t(c.firstSound) || i + 1 == c.pages.size()))
                    ok = ok && (PM_GetPage(int(i)) - PM_GetPage(0)) % 2 == 0;
            }
            // Status 3 tells a wrong layout from the status 1 of a refused file.
            std::exit(ok ? 0 : 3);
        });
        EXPECT_EQ(r.exitStatus, 0) << c.name << ": " << r.output;
    }
}

TEST(PageFile, PageBeforeAnEmptyPageTakesItsLengthFromTheTable)
{
    ArchiveDir dir("pm-length");
    Bytes file = hlv::BuildPageFile({Filled(4096, 1), Filled(100, 2), {}, Filled(50, 3),
                                     Filled(4, 4)}, 1, 1);
    // The position is the 6-byte header, five 4-byte offsets and one 2-byte length: byte 28.
    hlv::Set16(file, 6 + 4 * 5 + 2 * 1, 60);  // page 1 says 60 bytes; 40 more lie unused
    dir.Write("vswap.hlv", file);
    PM_Open();
    EXPECT_EQ(PM_GetPageSize(1), 60);
    EXPECT_EQ(PM_GetPageSize(2), 0);
    // An empty page takes no room, so it shares its address with the next one. Page 3 must still
    // come from its own file offset, 40 bytes after the end of the shortened page 1.
    EXPECT_EQ(PM_GetPage(2), PM_GetPage(3));
    EXPECT_EQ(PageBytes(3), Filled(50, 3));
}

// With two pages in the file, 2 is the first number too high and -1 the first too low. Both calls
// must check both ends and name themselves in the message.
TEST(PageFile, PageNumbersOutsideTheFileEndTheProgram)
{
    ArchiveDir dir("pm-range");
    dir.Write("vswap.hlv", hlv::BuildPageFile({Filled(4096, 1), Filled(4, 2)}, 1, 1));
    struct Case {
        bool size;
        int page;
        const char* message;
    };
    const Case cases[] = {
        {false, 2, "PM_GetPage: Tried to access illegal page: 2"},
        {false, -1, "PM_GetPage: Tried to access illegal page: -1"},
        {true, 2, "PM_GetPageSize: Tried to access illegal page: 2"},
        {true, -1, "PM_GetPageSize: Tried to access illegal page: -1"},
    };
    for (const Case& c : cases) {
        ProcessResult r = RunReader([&] {
            PM_Open();
            (void)PM_GetPage(1);  // the directory is legal
            if (c.size)
                (void)PM_GetPageSize(c.page);
            else
                (void)PM_GetPage(c.page);
        });
        EXPECT_TRUE(RejectedWith(r, c.message));
    }
}

// One way to spoil a good file, with a part of the message expected. An empty damage function
// means that no file is written at all.
struct Hostile {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* message;
};

TEST(PageFile, MalformedFilesAreRefused)
{
    // Pages: wall 4096 at 30, sprite 10 at 4126, sprite 20 at 4136, directory 4 at 4156.
    const Bytes good = hlv::BuildPageFile({Filled(4096, 1), Filled(10, 2), Filled(20, 3),
                                           Filled(4, 4)}, 1, 3);
    // Both give byte positions in the table of this four-page file: the offsets start at byte 6,
    // the lengths at byte 22.
    auto offsetAt = [](int page) { return size_t(6 + 4 * page); };
    auto lengthAt = [](int page) { return size_t(6 + 4 * 4 + 2 * page); };
    const std::vector<Hostile> cases = {
        {"no file", nullptr, "Can't open vswap.hlv!"},
        {"page count 0", [](Bytes& b) { hlv::Set16(b, 0, 0); }, "vswap.hlv: the page count is 0"},
        {"header cut", [](Bytes& b) { b.resize(4); }, "vswap.hlv: the file is too short"},
        {"table cut", [](Bytes& b) { b.resize(20); }, "vswap.hlv: the page table"},
        {"offset past the end",
         [&](Bytes& b) { hlv::Set32(b, offsetAt(2), 99999); },
         "Illegal page offset for page 2: 99999 (filesize: 4160)"},
        {"offset before the data",
         [&](Bytes& b) { hlv::Set32(b, offsetAt(1), 20); },
         "Illegal page offset for page 1: 20"},
        {"first page inside the table",
         [&](Bytes& b) { hlv::Set32(b, offsetAt(0), 10); },
         "vswap.hlv: page 0 starts inside the page table"},
        {"offsets out of order",
         [&](Bytes& b) {
             // Both offsets stay inside the file's data, so only their order is wrong.
             hlv::Set32(b, offsetAt(1), 4136);
             hlv::Set32(b, offsetAt(2), 4126);
         },
         "(offsets out of order)"},
        {"length overruns the next page",
         [&](Bytes& b) {
             hlv::Set32(b, offsetAt(2), 0);  // page 1 now takes its length from the table
             // Page 1 starts at 4126, so 32 bytes end at 4158, two bytes into the directory at
             // 4156.
             hlv::Set16(b, lengthAt(1), 32);
         },
         "vswap.hlv: page 3 at offset 4156 overlaps the page before it"},
        {"length runs past the end",
         [&](Bytes& b) {
             // With no offset for page 3, page 2 depends on its table length: 4136 + 5000 is far
             // beyond the 4160 bytes of the file.
             hlv::Set32(b, offsetAt(3), 0);
             hlv::Set16(b, lengthAt(2), 5000);
         },
         "vswap.hlv: page 2 (offset 4136, length 5000) runs past the end of the file"},
        {"truncated data", [](Bytes& b) { b.resize(b.size() > 30 ? b.size() - 30 : 0); }, "Illegal page offset"},
    };
    for (const Hostile& h : cases) {
        ProcessResult r = RunReader([&] {
            ArchiveDir d("pm-hostile");
            if (h.damage) {
                Bytes b = good;
                h.damage(b);
                d.Write("vswap.hlv", b);
            }
            PM_Open();
        });
        EXPECT_TRUE(RejectedWith(r, h.message)) << h.name;
    }
}

TEST(PageFile, CorruptedCopiesNeverCrash)
{
    ArchiveDir dir("pm-corpus");
    dir.WriteDataSet(SmallDataSet());
    const Bytes good = dir.Read("vswap.hlv");
    // The fixed seed gives the same damage on every run, so a trial number in a failure message is
    // enough to repeat it.
    std::mt19937 rng(42);
    int rejected = 0;
    for (int trial = 0; trial < 120; trial++) {
        Bytes b = good;
        // Trials go in threes: a cut at a random length, flips in the header and table, flips
        // anywhere in the file.
        if (trial % 3 == 0) {
            b.resize(rng() % b.size());
        } else {
            // Flips in the header and table, where they matter most.
            const size_t span = trial % 3 == 1 ? 6 + 6 * hlv::Get16(good.data()) : b.size();
            // One to four single-bit flips; two may hit the same bit and cancel out, so a copy can
            // end up unharmed.
            for (int k = 0; k < 1 + trial % 4; k++)
                b[rng() % span] ^= uint8_t(1u << (rng() % 8));
        }
        // The damage is done before this call, in the test's own process; drawn inside the child,
        // the random numbers would not advance from trial to trial.
        ProcessResult r = RunReader([&] {
            ArchiveDir d("pm-corrupt");
            d.Write("vswap.hlv", b);
            PM_Open();
            for (int p = 0; p < pageCount; p++)
                (void)PM_GetPageSize(p);
        });
        ASSERT_EQ(r.signal, 0) << "trial " << trial << ": " << r.output;
        ASSERT_FALSE(SanitizerReported(r)) << "trial " << trial << ": " << r.output;
        // Damage to page contents may go unnoticed, so acceptance is fine too; any other status is
        // not.
        ASSERT_TRUE(r.exitStatus == 0 || r.exitStatus == 1) << trial;
        if (r.exitStatus == 1) {
            rejected++;
            EXPECT_TRUE(r.output.find("vswap.hlv") != std::string::npos ||
                        r.output.find("Illegal page offset") != std::string::npos)
                << trial << ": " << r.output;
        }
    }
    // Only 40 of the 120 trials are truncations, so passing 40 takes at least one refusal caused
    // by flipped bits.
    EXPECT_GT(rejected, 40);  // truncations alone are a third of the trials
}

}  // namespace
