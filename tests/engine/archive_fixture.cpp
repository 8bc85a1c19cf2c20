/*
 * Builds a data set in memory, writes data files into a temporary folder that becomes the current
 * directory, and runs reader code in a child process whose end it then judges. The generators here
 * use constant seeds, so the content they make is the same in each call and a test can compare
 * what the readers return with its own copy. An ArchiveDir must exist before the readers start,
 * since it sets both the current directory and the extensions of the file names. RunReader's
 * result goes to RejectedWith, which accepts an orderly refusal and explains what else happened.
 */
#include <gtest/gtest.h>

#include "archive_fixture.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <random>

#include "halvard.h"
#include "ks_ca.h"
#include "pl_clock.h"
#include "writers.h"

namespace {

// `colours` is a modulus and must not be 0: 4 gives pixels 0..3, the default 256 the whole byte
// range.
hlv::Image Noise(int w, int h, uint32_t seed, int colours = 256)
{
    std::mt19937 rng(seed);
    hlv::Image img(w, h);
    for (uint8_t& p : img.pixels)
        p = uint8_t(rng() % colours);
    return img;
}

std::vector<uint16_t> Plane(uint32_t seed, bool random)
{
    std::mt19937 rng(seed);
    std::vector<uint16_t> plane(64 * 64);
    // Without `random`, rows 0, 3, 6 and so on hold 1 and the others 108, or 109 where i is a
    // multiple of 7.
    for (int i = 0; i < 64 * 64; i++)
        plane[i] = random ? uint16_t(rng()) : uint16_t((i / 64) % 3 == 0 ? 1 : 108 + (i % 7 == 0));
    return plane;
}

}  // namespace

hlv::DataSet SmallDataSet()
{
    hlv::DataSet d;
    d.walls = {Noise(64, 64, 1), Noise(64, 64, 2, 4)};

    hlv::Image ring = Noise(64, 64, 3);
    ring.opaque.assign(64 * 64, 0);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const int dx = x - 31, dy = y - 40;
            // A ring around (31, 40): squared distances 65..399 are opaque, so columns through the
            // middle have a gap.
            ring.opaque[y * 64 + x] = dx * dx + dy * dy < 400 && dx * dx + dy * dy > 64;
        }
    hlv::Image dot = Noise(64, 64, 4);
    dot.opaque.assign(64 * 64, 0);
    dot.opaque[10 * 64 + 20] = 1;  // one texel: an odd-sized page
    hlv::Image solid = Noise(64, 64, 5);
    d.sprites = {ring, dot, solid};

    std::mt19937 rng(6);
    auto sound = [&](size_t n) {
        std::vector<uint8_t> s(n);
        for (uint8_t& b : s)
            b = uint8_t(rng());
        return s;
    };
    d.digiSounds = {sound(5000), sound(4096), sound(1), sound(70001)};

    d.rlewTag = 0xABCD;
    for (int slot : {0, 1, 5}) {
        hlv::Level level;
        level.name = "Level " + std::to_string(slot);
        // Random words barely compress, so this plane stays above 4096 packed bytes, which the map
        // size test needs.
        level.planes[0] = Plane(uint32_t(slot), slot == 5);
        level.planes[1] = Plane(uint32_t(slot + 10), false);
        level.planes[1][7] = 0xABCD;   // the run-length tag as data
        level.planes[1][8] = 0xA7A7;   // back-reference tags as data
        level.planes[1][9] = 0xA800;
        d.levels[slot] = level;
    }

    d.pictures[3] = Noise(8, 4, 7);
    d.pictures[6] = Noise(320, 200, 8, 16);  // a full-screen picture
    d.pictures[76] = Noise(320, 40, 9);
    for (int f = 0; f < 2; f++) {
        d.fonts[f].height = 5 + f;
        for (int c = 'A'; c <= 'Z'; c++)
            d.fonts[f].glyphs[c] = Noise(3 + c % 4, 5 + f, uint32_t(c), 2);
    }
    for (int t = 0; t < 72; t++)
        d.tiles8.push_back(Noise(8, 8, uint32_t(100 + t)));
    d.titlePalette.resize(768);
    for (size_t i = 0; i < 768; i++)
        d.titlePalette[i] = uint8_t(i % 64);
    d.demo = {0, 10, 0, 0, 1, 2, 3, 4, 5, 6};

    // Sizes run 0..4, so chunks such as 0, 5 and 10 are empty.
    for (int c = 0; c < hlv::kAudioChunks; c++)
        if (c < 81 || (c >= 162 && c < 243))
            d.audioChunks[c] = sound(size_t(c % 5));
    hlv::FillPlaceholders(d);
    return d;
}

ArchiveDir::ArchiveDir(const std::string& tag) : dir_(tag)
{
    // If getcwd fails, previous_ stays empty and the destructor does not change directory.
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd))
        previous_ = cwd;
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    std::strcpy(extension, "hlv");
    std::strcpy(graphext, "hlv");
    std::strcpy(audioext, "hlv");
}

ArchiveDir::~ArchiveDir()
{
    // dir_ is destroyed after this body, when the process has already left the folder. The `!`
    // consumes chdir's result, which a cast to void alone may not do for the compiler.
    if (!previous_.empty())
        (void)!chdir(previous_.c_str());
}

void ArchiveDir::Write(const std::string& name, const hlv::Bytes& data) const
{
    std::string error;
    ASSERT_TRUE(hlv::WriteFileAtomic(dir_.file(name), data, &error)) << error;
}

hlv::Bytes ArchiveDir::Read(const std::string& name) const
{
    hlv::Bytes b;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is recorded
    // and the caller goes on with b.
    EXPECT_TRUE(hlv::ReadWholeFile(dir_.file(name), &b)) << name;
    return b;
}

void ArchiveDir::WriteDataSet(const hlv::DataSet& data) const
{
    std::string error;
    ASSERT_TRUE(hlv::WriteDataSet(data, dir_.path(), &error)) << error;
}

ProcessResult RunReader(const std::function<void()>& body)
{
    return RunInChild([&] {
        PL_UseVirtualClock();
        body();
    });
}

bool SanitizerReported(const ProcessResult& r)
{
    return r.output.find("Sanitizer") != std::string::npos ||
           r.output.find("runtime error:") != std::string::npos;
}

::testing::AssertionResult RejectedWith(const ProcessResult& r, const std::string& text)
{
    // This check comes first because a sanitizer's exit status 1 would otherwise pass for a
    // refusal.
    if (SanitizerReported(r))
        return ::testing::AssertionFailure() << "sanitizer report: " << r.output;
    if (r.signal != 0)
        return ::testing::AssertionFailure() << "killed by signal " << r.signal << ": "
                                             << r.output;
    if (r.exitStatus != 1)
        return ::testing::AssertionFailure() << "exit status " << r.exitStatus << ": "
                                             << r.output;
    if (r.output.find(text) == std::string::npos)
        return ::testing::AssertionFailure() << "message lacks \"" << text << "\": " << r.output;
    return ::testing::AssertionSuccess();
}
