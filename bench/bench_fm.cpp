// FM synthesis benchmark, for every emulator core the FM adapter has: the music hook
// rendering a busy song on all eight music channels plus an FM effect on channel 0, and two
// digitized effects mixed in, as the mixer does for each block. Reports the seconds of audio
// made per second of CPU time on one core, the same for the chip work alone (the writes the
// hook made, replayed at the frames they took effect into a second chip of the same core,
// with the same output, checked), and the hook's own share: how much its time exceeds the
// chip work alone. The two are timed in alternating slices of four blocks; every figure is
// a median over pairs of slices, the share with its quartiles beside it (see RunCore).
//
//   build/bench/bench_fm [seconds of audio per core, default 30] [core...]
//
// Core names (BRAKMOR_OPL's) after the seconds measure only those cores.
//
// Exits 2 when a target is missed: the default core at 200 times real time or more, every
// core at 10 times or more, and the hook within 10 % of its core's own cost; 1 when it cannot
// run or the chip alone did not give the hook's output. Runs headless on SDL's dummy audio
// driver, paused, so only this thread does the work.
#include <SDL.h>
#include <SDL_mixer.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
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

// Every register write the chip got in the recording run, with the frame of its output it
// came before.
struct Write {
    uint64_t frame;
    int reg, value;
};
std::vector<Write> recorded;

// The sound layer started as the game starts it, playing the song, with the effect ready.
void StartSound(std::vector<uint8_t>& song, std::vector<uint8_t>& effect)
{
    optSampleRate = kRate;
    optAudioBuffer = kBlockFrames;
    Mix_OpenAudio(kRate, AUDIO_S16LSB, 2, kBlockFrames);
    SDL_PauseAudio(1);  // the audio thread stays out of the measurement
    SDL_Delay(50);
    SD_Startup();
    if (!soundStarted || !PL_FmPresent()) {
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
}

void StopSound()
{
    audiosegs[STARTMUSIC] = nullptr;
    audiosegs[STARTADLIBSOUNDS + 1] = nullptr;
    SD_Reset();  // the next start begins where this one did, so it makes the same writes
    std::free(audiostarts);
    audiostarts = nullptr;
}

// What happens before block b: the effect restarts now and then.
void BeforeBlock(long b)
{
    if (b % 40 == 0)
        SD_PlaySound(1);
}

constexpr long kSliceBlocks = 4;
constexpr int kSliceFrames = int(kSliceBlocks) * kBlockFrames;

// Times per slice of kSliceBlocks blocks, in seconds of thread CPU time.
struct Slice {
    double hook = 0;    // the music hook
    double digi = 0;    // the two digitized sounds mixed in
    double replay = 0;  // the same chip work without the hook
};

struct Result {
    double mixRatio;   // the whole mix, x real time
    double coreRatio;  // the chip work alone, x real time
    double share;      // the hook's cost beyond its core's: median, quartiles
    double shareLow, shareHigh;
};

double Quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t i = size_t(at);
    return i + 1 < v.size() ? v[i] + (at - double(i)) * (v[i + 1] - v[i]) : v[i];
}

bool ReadAll(int fd, void* data, size_t size)
{
    for (auto* p = static_cast<char*>(data); size > 0;) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    for (auto* p = static_cast<const char*>(data); size > 0;) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The chip work alone, in a process of its own: a fresh chip of the same core (one of the
// cores is a single chip per process), fed the recorded writes at their frames and rendered
// in the pieces the hook renders: between two writes, at most to the end of a block, and for
// a core that renders tick by tick, at most to the end of a tick. Answers each slice number
// it reads with the slice's time and output.
[[noreturn]] void ReplayServer(int commands, int answers, bool tickBlocks, uint64_t tick)
{
    double seconds = PL_FmInit(1, PL_FM_CLOCK, kRate) == 0 ? 0 : -1;
    std::vector<int16_t> out(2 * kSliceFrames);
    size_t next = 0;   // the next recorded write
    uint64_t at = 0;   // frames rendered
    long s;
    while (ReadAll(commands, &s, sizeof s) && s >= 0) {
        const uint64_t sliceStart = uint64_t(s) * kSliceFrames;
        auto renderTo = [&](uint64_t to) {
            while (at < to) {
                const uint64_t end = tickBlocks ? std::min(to, (at / tick + 1) * tick) : to;
                PL_FmUpdate(0, out.data() + 2 * (at - sliceStart), int(end - at));
                at = end;
            }
        };
        if (seconds >= 0) {
            seconds = 0;
            for (long b = s * kSliceBlocks; b < (s + 1) * kSliceBlocks; b++) {
                // Timed block by block, as the hook is.
                const double t0 = ThreadSeconds();
                const uint64_t blockEnd = uint64_t(b + 1) * kBlockFrames;
                for (; next < recorded.size() && recorded[next].frame < blockEnd; next++) {
                    renderTo(recorded[next].frame);
                    PL_FmWrite(0, recorded[next].reg, recorded[next].value);
                }
                renderTo(blockEnd);
                seconds += ThreadSeconds() - t0;
            }
        }
        if (!WriteAll(answers, &seconds, sizeof seconds) ||
            !WriteAll(answers, out.data(), out.size() * sizeof(int16_t)))
            break;
    }
    _exit(0);  // nothing of the parent's to clean up here
}

// The hook and the same chip work without it, timed side by side.
//
// A recording run first takes down every register write the chip gets and the frame it came
// before. A second process then replays them (ReplayServer) while this one runs the hook
// again from the same start, so that it makes the same writes at the same frames. The two
// take turns in short slices of a few blocks, on one CPU: the hook (with the digitized
// sounds mixed in, as the mixer does) and the same blocks replayed, each slice's output
// checked sample for sample against the hook's. The hook goes first in one slice and second
// in the next, and each figure is a median over such pairs of slices: both sides of a pair
// run under the same load and clock speed, so the hook's share holds on a machine whose load
// and clock change from second to second.
Result RunCore(double seconds, std::vector<uint8_t>& song, std::vector<uint8_t>& effect)
{
    const long slices = 2 * std::max(1L, long(seconds * kRate / kBlockFrames) / (2 * kSliceBlocks));
    const long blocks = slices * kSliceBlocks;

    // The recording run: the writes from the chip's first on.
    std::vector<int16_t> block(2 * kBlockFrames);
    recorded.clear();
    PL_FmSetWriteObserver(
        [](int reg, int value) { recorded.push_back({PL_FmFramesRendered(), reg, value}); });
    StartSound(song, effect);
    const bool tickBlocks = PL_FmNeedsTickBlocks();
    const uint64_t tick = uint64_t(samplesPerTick);
    for (long b = 0; b < blocks; b++) {
        BeforeBlock(b);
        SD_MixFmOutput(nullptr, reinterpret_cast<uint8_t*>(block.data()), kBlockFrames * 4);
    }
    PL_FmSetWriteObserver(nullptr);
    StopSound();  // the mixer's thread has ended: this process may fork

    int commands[2], answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0) {
        std::perror("bench_fm: pipe");
        std::exit(1);
    }
    std::fflush(nullptr);
    const pid_t replay = fork();
    if (replay < 0) {
        std::perror("bench_fm: fork");
        std::exit(1);
    }
    if (replay == 0) {
        close(commands[1]);
        close(answers[0]);
        ReplayServer(commands[0], answers[1], tickBlocks, tick);
    }
    close(commands[0]);
    close(answers[1]);

    // The measured run.
    StartSound(song, effect);
    const Mix_Chunk* chunks[2] = {SoundChunks[0], SoundChunks[1]};
    Uint32 digiAt[2] = {0, 4096};
    std::vector<int16_t> hooked(2 * kSliceFrames), replayed(2 * kSliceFrames);
    std::vector<Slice> times(static_cast<size_t>(slices));

    auto hookSlice = [&](long s) {
        Slice& t = times[size_t(s)];
        for (long b = s * kSliceBlocks; b < (s + 1) * kSliceBlocks; b++) {
            BeforeBlock(b);
            int16_t* out = hooked.data() + 2 * (b - s * kSliceBlocks) * kBlockFrames;
            const double t0 = ThreadSeconds();
            SD_MixFmOutput(nullptr, reinterpret_cast<uint8_t*>(out), kBlockFrames * 4);
            const double t1 = ThreadSeconds();
            std::copy(out, out + 2 * kBlockFrames, block.begin());
            const double t2 = ThreadSeconds();
            for (int c = 0; c < 2; c++) {
                const Uint32 bytes = kBlockFrames * 4;
                if (digiAt[c] + bytes > chunks[c]->alen)
                    digiAt[c] = 0;
                SDL_MixAudio(reinterpret_cast<Uint8*>(block.data()), chunks[c]->abuf + digiAt[c],
                             bytes, MIX_MAX_VOLUME);
                digiAt[c] += bytes;
            }
            t.hook += t1 - t0;
            t.digi += ThreadSeconds() - t2;
        }
    };
    auto replaySlice = [&](long s) {
        double t = -1;
        if (!WriteAll(commands[1], &s, sizeof s) || !ReadAll(answers[0], &t, sizeof t) ||
            !ReadAll(answers[0], replayed.data(), replayed.size() * sizeof(int16_t)) || t < 0) {
            std::fprintf(stderr, "bench_fm: core %s: the replay did not run\n",
                         PL_FmCurrentCore());
            std::exit(1);
        }
        times[size_t(s)].replay = t;
    };

    for (long s = 0; s < slices; s++) {
        if (s % 2 == 0) {
            hookSlice(s);
            replaySlice(s);
        } else {
            replaySlice(s);
            hookSlice(s);
        }
        if (hooked != replayed) {
            std::fprintf(stderr,
                         "bench_fm: core %s: the chip alone did not give the hook's output in "
                         "slice %ld, so the two did different work\n",
                         PL_FmCurrentCore(), s);
            std::exit(1);
        }
    }
    StopSound();
    const long end = -1;
    WriteAll(commands[1], &end, sizeof end);
    close(commands[1]);
    close(answers[0]);
    waitpid(replay, nullptr, 0);

    // Each figure from two slices together, one with the hook first and one with it second:
    // a slice that follows the other process's finds the caches less warm than one that
    // follows its own, and the pair has one of each for both sides.
    std::vector<double> shares, replays, mixes;
    for (size_t s = 0; s + 1 < times.size(); s += 2) {
        const Slice& a = times[s];
        const Slice& b = times[s + 1];
        shares.push_back((a.hook + b.hook) / (a.replay + b.replay) - 1);
        replays.push_back(a.replay + b.replay);
        mixes.push_back(a.hook + a.digi + b.hook + b.digi);
    }
    const double pairAudio = 2.0 * kSliceFrames / kRate;
    return {pairAudio / Quantile(mixes, 0.5), pairAudio / Quantile(replays, 0.5),
            Quantile(shares, 0.5), Quantile(shares, 0.25), Quantile(shares, 0.75)};
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::signal(SIGPIPE, SIG_IGN);  // a replay that died is reported, not a silent end
    // The hook and the replay take turns on one CPU, or they would not share its load and
    // clock: unpinned, this process stays on the CPU it started on (the replay inherits it).
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1 &&
        sched_getcpu() >= 0) {
        CPU_ZERO(&cpus);
        CPU_SET(sched_getcpu(), &cpus);
        sched_setaffinity(0, sizeof cpus, &cpus);
    }

    for (int a = 2; a < argc; a++) {
        int c = 0;
        while (c < PL_FmCoreCount() && std::strcmp(argv[a], PL_FmCoreName(c)) != 0)
            c++;
        if (c == PL_FmCoreCount()) {
            std::fprintf(stderr, "bench_fm: no FM core named \"%s\"\n", argv[a]);
            return 1;
        }
    }

    // The page file's folder goes on every exit of this process, the ones on an error too.
    static char dir[] = "/tmp/bench_fm-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("bench_fm: cannot make a folder in /tmp");
        return 1;
    }
    std::atexit([] {
        unlink((std::string(dir) + "/vswap.hlv").c_str());
        rmdir(dir);
    });
    if (chdir(dir) != 0 || SDL_Init(SDL_INIT_AUDIO) != 0) {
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
    std::printf("%-8s %12s %12s %11s %17s\n", "core", "x real time", "core alone",
                "hook adds", "(quartiles)");
    bool met = true;
    for (int c = 0; c < PL_FmCoreCount(); c++) {
        const char* name = PL_FmCoreName(c);
        if (argc > 2 && std::find_if(argv + 2, argv + argc, [&](const char* a) {
                            return std::strcmp(a, name) == 0;
                        }) == argv + argc)
            continue;
        setenv("BRAKMOR_OPL", name, 1);
        const Result r = RunCore(seconds, song, effect);
        const double needed = c == 0 ? kDefaultRatio : kEveryRatio;
        const bool ok = r.mixRatio >= needed && r.share <= kHookShare;
        std::printf("%-8s %12.0f %12.0f %10.1f%% %7.1f%% %7.1f%%  %s%s\n", name, r.mixRatio,
                    r.coreRatio, 100 * r.share, 100 * r.shareLow, 100 * r.shareHigh,
                    ok ? "ok" : "MISSED", c == 0 ? "  (default)" : "");
        std::fflush(stdout);
        met &= ok;
    }
    unsetenv("BRAKMOR_OPL");
    std::printf("targets: the default at %.0fx real time or more, every core at %.0fx or more, "
                "the hook within %.0f%% of its core's cost: %s\n",
                kDefaultRatio, kEveryRatio, 100 * kHookShare, met ? "met" : "MISSED");

    PM_Close();
    SDL_Quit();
    return met ? 0 : 2;
}
