// FM synthesis benchmark, for every emulator core the FM adapter has: the music hook
// rendering a busy song on all eight music channels plus an FM effect on channel 0, and two
// digitized effects mixed in, as the mixer does for each block. Reports the seconds of audio
// made per second of CPU time on one core, and the hook's own share: the same register
// writes replayed straight into a chip of the same core, timed without the hook.
//
//   build/bench/bench_fm [seconds of audio per round, default 30]
//
// Each figure is the best of three rounds.
//
// Exits 2 when a target is missed: the default core at 200 times real time or more, every
// core at 10 times or more, and the hook within 10 % of its core's own cost. Runs headless on
// SDL's dummy audio driver, paused, so only this thread does the work.
#include <SDL.h>
#include <SDL_mixer.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "pl_fm.h"
#include "writers.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 2048;
constexpr double kDefaultRatio = 200.0;  // the default core, x real time
constexpr double kEveryRatio = 10.0;     // every core
constexpr double kHookShare = 0.10;      // the hook's cost beyond its core's, at most

double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void Put16(std::vector<uint8_t>& b, int v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// Eight channels with a plain two-operator voice, each retriggered on its own beat with a
// changing pitch, so every channel is busy for the whole song.
std::vector<uint8_t> BusySong()
{
    std::vector<uint8_t> cmds;
    auto cmd = [&](int reg, int value, int delay) {
        cmds.push_back(uint8_t(reg));
        cmds.push_back(uint8_t(value));
        Put16(cmds, delay);
    };
    constexpr int kOp[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    for (int ch = 1; ch <= 8; ch++) {
        const int m = kOp[ch], c = kOp[ch] + 3;
        cmd(0x20 + m, 0x21, 0);
        cmd(0x20 + c, 0x21, 0);
        cmd(0x40 + m, 0x18, 0);
        cmd(0x40 + c, 0x00, 0);
        cmd(0x60 + m, 0xF3, 0);
        cmd(0x60 + c, 0xF4, 0);
        cmd(0x80 + m, 0x45, 0);
        cmd(0x80 + c, 0x46, 0);
        cmd(0xE0 + c, ch % 4, 0);
        cmd(0xC0 + ch, 0x06, 0);
    }
    for (int step = 0; step < 2000; step++) {
        const int ch = 1 + step % 8;
        const int fnum = 300 + (step * 37) % 400;
        cmd(0xB0 + ch, 0, 0);
        cmd(0xA0 + ch, fnum & 0xFF, 0);
        cmd(0xB0 + ch, 0x20 | (4 << 2) | (fnum >> 8), 5);
    }
    std::vector<uint8_t> song;
    Put16(song, int(cmds.size()));
    song.insert(song.end(), cmds.begin(), cmds.end());
    return song;
}

std::vector<uint8_t> Effect()
{
    // 255 steps, priority 5, a plain instrument, block 5.
    std::vector<uint8_t> e = {0xFF, 0, 0, 0, 5, 0, 0x21, 0x21, 0x10, 0x00, 0xF2, 0xF2,
                              0x44, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    for (int i = 0; i < 255; i++)
        e.push_back(uint8_t(60 + (i * 13) % 180));
    return e;
}

// Register writes seen during the hook run, with the block they came before.
struct Write {
    long block;
    int reg, value;
};
std::vector<Write> writes;
long currentBlock = 0;

struct Result {
    double hookRatio;   // the whole mix, x real time
    double hookCpu;     // seconds in the hook
    double coreCpu;     // seconds for the same chip work without it
};

Result RunCore(double seconds, std::vector<uint8_t>& song, std::vector<uint8_t>& effect)
{
    optSampleRate = kRate;
    optAudioBuffer = kBlockFrames;
    Mix_OpenAudio(kRate, AUDIO_S16LSB, 2, kBlockFrames);
    SDL_PauseAudio(1);  // the audio thread stays out of the measurement
    SDL_Delay(50);
    SD_Startup();
    if (!soundStarted) {
        std::fprintf(stderr, "bench_fm: the sound layer did not start\n");
        std::exit(1);
    }
    SD_PrepareSound(0);
    SD_PrepareSound(1);

    // The song and the effect go where the archive would have put them.
    audiostarts = static_cast<int32_t*>(std::calloc(NUMSOUNDCHUNKS + 1, sizeof(int32_t)));
    audiostartcount = NUMSOUNDCHUNKS + 1;
    for (int i = STARTMUSIC + 1; i <= NUMSOUNDCHUNKS; i++)
        audiostarts[i] = int32_t(song.size());
    audiosegs[STARTMUSIC] = song.data();
    audiosegs[STARTADLIBSOUNDS + 1] = effect.data();

    SD_SetSoundMode(FX_ADLIB);
    SD_SetMusicMode(MUSIC_ADLIB);
    SD_StartMusic(STARTMUSIC);

    const Mix_Chunk* chunks[2] = {SoundChunks[0], SoundChunks[1]};
    std::vector<int16_t> block(2 * kBlockFrames);
    const long blocks = long(seconds * kRate / kBlockFrames);
    Uint32 digiAt[2] = {0, 4096};

    writes.clear();
    currentBlock = -1;
    PL_FmSetWriteObserver([](int reg, int value) { writes.push_back({currentBlock, reg, value}); });
    double hook = 0;
    const double start = ThreadSeconds();
    for (long b = 0; b < blocks; b++) {
        currentBlock = b;
        if (b % 40 == 0)
            SD_PlaySound(1);  // the effect restarts now and then
        const double h0 = ThreadSeconds();
        SD_MixFmOutput(nullptr, reinterpret_cast<uint8_t*>(block.data()), kBlockFrames * 4);
        hook += ThreadSeconds() - h0;
        for (int c = 0; c < 2; c++) {
            const Uint32 bytes = kBlockFrames * 4;
            if (digiAt[c] + bytes > chunks[c]->alen)
                digiAt[c] = 0;
            SDL_MixAudio(reinterpret_cast<Uint8*>(block.data()), chunks[c]->abuf + digiAt[c],
                         bytes, MIX_MAX_VOLUME);
            digiAt[c] += bytes;
        }
    }
    const double cpu = ThreadSeconds() - start;
    PL_FmSetWriteObserver(nullptr);

    audiosegs[STARTMUSIC] = nullptr;
    audiosegs[STARTADLIBSOUNDS + 1] = nullptr;
    SD_Shutdown();
    Mix_CloseAudio();
    Mix_CloseAudio();
    std::free(audiostarts);
    audiostarts = nullptr;

    // The chip's own work: the same writes before the same blocks, on a fresh chip. The hook
    // renders a block in pieces between its timer steps; the core's cost barely depends on
    // the piece size, so whole blocks are rendered here.
    PL_FmInit(1, PL_FM_CLOCK, kRate);
    size_t w = 0;
    const double c0 = ThreadSeconds();
    for (long b = 0; b < blocks; b++) {
        for (; w < writes.size() && writes[w].block <= b; w++)
            PL_FmWrite(0, writes[w].reg, writes[w].value);
        PL_FmUpdate(0, block.data(), kBlockFrames);
    }
    const double core = ThreadSeconds() - c0;
    PL_FmShutdown();

    const double audio = double(blocks) * kBlockFrames / kRate;
    return {audio / cpu, hook, core};
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    char dir[] = "/tmp/bench_fm-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0 || SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "bench_fm: cannot set up (%s)\n", SDL_GetError());
        return 1;
    }

    // A page file with two digitized sounds of a second each.
    std::vector<std::vector<uint8_t>> digi(2, std::vector<uint8_t>(7042));
    for (size_t i = 0; i < digi[0].size(); i++) {
        digi[0][i] = uint8_t(128 + 90 * ((i / 9) % 2 ? 1 : -1));
        digi[1][i] = uint8_t(128 + (i * 5) % 120 - 60);
    }
    hlv::SoundPages sounds = hlv::SplitSounds(digi);
    std::vector<hlv::Bytes> pages{hlv::Bytes(4096, 1)};
    for (hlv::Bytes& p : sounds.pages)
        pages.push_back(std::move(p));
    pages.push_back(sounds.directory);
    const hlv::Bytes file = hlv::BuildPageFile(pages, 1, 1);
    std::ofstream("vswap.hlv", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::strcpy(extension, "hlv");
    PM_Open();

    std::vector<uint8_t> song = BusySong(), effect = Effect();
    std::printf("bench_fm: %.0f s of 44100 Hz stereo audio (8 music channels, 1 effect, 2 "
                "digitized) per core, on one core's CPU time\n",
                seconds);
    std::printf("%-8s %14s %14s %12s %10s\n", "core", "x real time", "core alone", "hook adds",
                "");
    bool met = true;
    for (int c = 0; c < PL_FmCoreCount(); c++) {
        const char* name = PL_FmCoreName(c);
        setenv("BRAKMOR_OPL", name, 1);
        // The least of three rounds of each figure: other work on the machine only ever
        // adds time.
        Result r = RunCore(seconds, song, effect);
        for (int round = 1; round < 3; round++) {
            const Result again = RunCore(seconds, song, effect);
            r.hookRatio = std::max(r.hookRatio, again.hookRatio);
            r.hookCpu = std::min(r.hookCpu, again.hookCpu);
            r.coreCpu = std::min(r.coreCpu, again.coreCpu);
        }
        const double share = (r.hookCpu - r.coreCpu) / r.coreCpu;
        const double coreRatio = seconds / r.coreCpu;
        const double needed = c == 0 ? kDefaultRatio : kEveryRatio;
        const bool ok = r.hookRatio >= needed && share <= kHookShare;
        std::printf("%-8s %14.0f %14.0f %11.1f%% %10s%s\n", name, r.hookRatio, coreRatio,
                    100 * share, ok ? "ok" : "MISSED", c == 0 ? "  (default)" : "");
        met &= ok;
    }
    unsetenv("BRAKMOR_OPL");
    std::printf("targets: the default at %.0fx real time or more, every core at %.0fx or more, "
                "the hook within %.0f%% of its core's cost: %s\n",
                kDefaultRatio, kEveryRatio, 100 * kHookShare, met ? "met" : "MISSED");

    PM_Close();
    SDL_Quit();
    unlink("vswap.hlv");
    rmdir(dir);
    return met ? 0 : 2;
}
