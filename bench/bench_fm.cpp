// FM synthesis benchmark, for every emulator core the FM adapter has: the music hook
// rendering a busy song on all eight music channels plus an FM effect on channel 0, and two
// digitized effects mixed in, as the mixer does for each block. Reports the seconds of audio
// made per second of CPU time on one core, the same for the chip work alone (the writes the
// hook made, replayed at the frames they took effect into a second chip of the same core,
// with the same output, checked), the hook's own share (how much its time exceeds the chip
// work alone), and how far the default core is ahead of each other core. A core's hook and
// its chip work alone take turns in slices of four blocks, and the cores take turns with one
// another, round after round, so that every figure is taken under the same changes of load
// and clock speed; each is a median over turns, with its quartiles beside it.
//
//   build/bench/bench_fm [seconds of audio per core, default 30] [core...]
//
// Core names (BRAKMOR_OPL's) after the seconds measure only those cores.
//
// Exits 2 when a target is missed: every core at 10 times real time or more, the hook within
// 10 % of its core's own cost, and the default the fastest core, at most 10 % behind any other
// core that meets the first two (the turns' spread is a few per cent); 1 when it cannot run
// or the chip alone did not give the hook's output. The targets are ratios, bar the floor for
// every core, because this machine's cores switch between full and half speed from one
// second to the next. The default made 230-350x real time when the cores were added, at full
// speed. Runs headless on SDL's dummy audio driver, paused, so only one thread does the work.
#include <SDL.h>
#include <SDL_mixer.h>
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
#include "one_cpu.h"
#include "pl_fm.h"
#include "writers.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 2048;
constexpr double kEveryRatio = 10.0;        // every core, x real time
constexpr double kHookShare = 0.10;         // the hook's cost beyond its core's, at most
constexpr double kFastestTolerance = 0.10;  // the default behind another core, at most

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

// The processes a core is measured in end through here: a plain exit would also run the main
// process's clean-up, and its page file's folder would go while the other cores still run.
[[noreturn]] void WorkerExit(int status)
{
    std::fflush(nullptr);
    _exit(status);
}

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
        WorkerExit(1);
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

// One turn of a core: a slice that only warms the caches up again after the other cores'
// turns, then pairs of slices, the hook first in the first of a pair and second in the other.
// Without the warm-up the first measured slice would run cold, the hook's side of it
// always, and the hook would seem to cost up to a tenth more after the larger cores' turns.
constexpr int kTurnPairs = 2;
constexpr long kTurnSlices = 1 + 2 * kTurnPairs;
struct Turn {
    Slice slices[2 * kTurnPairs];
};

// One core's hook and the same chip work without it, in a process of their own (the sound
// layer and the chip are one per process), answering each turn number it reads with the
// turn's times.
//
// A recording run first takes down every register write the chip gets and the frame it came
// before. A second process then replays them (ReplayServer) while this one runs the hook
// again from the same start, so that it makes the same writes at the same frames. The two
// take turns in short slices of a few blocks, on one CPU: the hook (with the digitized
// sounds mixed in, as the mixer does) and the same blocks replayed, each slice's output
// checked sample for sample against the hook's. The hook goes first in one slice of a pair
// and second in the other: both sides of a pair run under the same load and clock speed, so
// the hook's share holds on a machine whose load and clock change from second to second.
[[noreturn]] void CoreWorker(int commands, int answers, long turns, std::vector<uint8_t>& song,
                             std::vector<uint8_t>& effect)
{
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "bench_fm: cannot set up (%s)\n", SDL_GetError());
        WorkerExit(1);
    }
    PM_Open();
    const long slices = turns * kTurnSlices;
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

    int toReplay[2], fromReplay[2];
    if (pipe(toReplay) != 0 || pipe(fromReplay) != 0) {
        std::perror("bench_fm: pipe");
        WorkerExit(1);
    }
    std::fflush(nullptr);
    const pid_t replay = fork();
    if (replay < 0) {
        std::perror("bench_fm: fork");
        WorkerExit(1);
    }
    if (replay == 0) {
        close(commands);
        close(answers);
        close(toReplay[1]);
        close(fromReplay[0]);
        ReplayServer(toReplay[0], fromReplay[1], tickBlocks, tick);
    }
    close(toReplay[0]);
    close(fromReplay[1]);

    // The measured run.
    StartSound(song, effect);
    const char* core = PL_FmCurrentCore();
    const Mix_Chunk* chunks[2] = {SoundChunks[0], SoundChunks[1]};
    Uint32 digiAt[2] = {0, 4096};
    std::vector<int16_t> hooked(2 * kSliceFrames), replayed(2 * kSliceFrames);

    auto hookSlice = [&](long s, Slice& t) {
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
    auto replaySlice = [&](long s, Slice& t) {
        double seconds = -1;
        if (!WriteAll(toReplay[1], &s, sizeof s) ||
            !ReadAll(fromReplay[0], &seconds, sizeof seconds) ||
            !ReadAll(fromReplay[0], replayed.data(), replayed.size() * sizeof(int16_t)) ||
            seconds < 0) {
            std::fprintf(stderr, "bench_fm: core %s: the replay did not run\n", core);
            WorkerExit(1);
        }
        t.replay = seconds;
    };

    // Ready: the main process starts the next core's process only now, so no two set up at
    // once on the one CPU.
    const char ready = 1;
    if (!WriteAll(answers, &ready, 1))
        WorkerExit(1);
    long n;
    for (long expected = 0; ReadAll(commands, &n, sizeof n) && n >= 0; expected++) {
        if (n != expected || n >= turns)
            WorkerExit(1);  // the turns are called in order, each once
        Turn turn;
        Slice warmUp;
        for (int i = -1; i < 2 * kTurnPairs; i++) {
            const long s = n * kTurnSlices + 1 + i;
            // The warm-up ends with the hook, as the second of a pair does, so the first
            // slice of every pair follows the hook.
            Slice& t = i < 0 ? warmUp : turn.slices[i];
            if (i % 2 == 0) {
                hookSlice(s, t);
                replaySlice(s, t);
            } else {
                replaySlice(s, t);
                hookSlice(s, t);
            }
            if (hooked != replayed) {
                std::fprintf(stderr,
                             "bench_fm: core %s: the chip alone did not give the hook's output "
                             "in slice %ld, so the two did different work\n",
                             core, s);
                WorkerExit(1);
            }
        }
        if (!WriteAll(answers, &turn, sizeof turn))
            break;
    }
    const long end = -1;
    WriteAll(toReplay[1], &end, sizeof end);
    close(toReplay[1]);
    close(fromReplay[0]);
    waitpid(replay, nullptr, 0);
    WorkerExit(0);
}

// A core's process, seen from the main one.
struct Worker {
    int core;
    pid_t pid = -1;
    int commands = -1, answers = -1;
    std::vector<Turn> turns;
};

// Starts the process of `w.core` and waits until it is ready for its first turn. `others`
// are the main process's ends of the pipes to the processes started before; the new one
// closes its copies, or a process that ends would leave the others waiting on its pipes.
bool StartWorker(Worker& w, long turns, const std::vector<Worker>& others,
                 std::vector<uint8_t>& song, std::vector<uint8_t>& effect)
{
    int commands[2], answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0) {
        std::perror("bench_fm: pipe");
        return false;
    }
    std::fflush(nullptr);
    w.pid = fork();
    if (w.pid < 0) {
        std::perror("bench_fm: fork");
        return false;
    }
    if (w.pid == 0) {
        for (const Worker& o : others) {
            close(o.commands);
            close(o.answers);
        }
        close(commands[1]);
        close(answers[0]);
        setenv("BRAKMOR_OPL", PL_FmCoreName(w.core), 1);
        CoreWorker(commands[0], answers[1], turns, song, effect);
    }
    close(commands[0]);
    close(answers[1]);
    w.commands = commands[1];
    w.answers = answers[0];
    char ready = 0;
    return ReadAll(w.answers, &ready, 1) && ready == 1;
}

// A core's figures from the pairs of slices of its turns. Each pair has one slice with the
// hook first and one with it second: a slice that follows the other process's finds the
// caches less warm than one that follows its own, and the pair has one of each for both sides.
Result Summarize(const std::vector<Turn>& turns)
{
    std::vector<double> shares, replays, mixes;
    for (const Turn& t : turns)
        for (int p = 0; p < kTurnPairs; p++) {
            const Slice& a = t.slices[2 * p];
            const Slice& b = t.slices[2 * p + 1];
            shares.push_back((a.hook + b.hook) / (a.replay + b.replay) - 1);
            replays.push_back(a.replay + b.replay);
            mixes.push_back(a.hook + a.digi + b.hook + b.digi);
        }
    const double pairAudio = 2.0 * kSliceFrames / kRate;
    return {pairAudio / Quantile(mixes, 0.5), pairAudio / Quantile(replays, 0.5),
            Quantile(shares, 0.5), Quantile(shares, 0.25), Quantile(shares, 0.75)};
}

double MixSeconds(const Turn& t)
{
    double seconds = 0;
    for (const Slice& s : t.slices)
        seconds += s.hook + s.digi;
    return seconds;
}

// How much faster the default's whole mix ran than `other`'s, turn by turn (the two turns of
// a round are moments apart, under the same clock speed): median and quartiles, as a fraction.
struct Lead {
    double median, low, high;
};
Lead DefaultLead(const std::vector<Turn>& def, const std::vector<Turn>& other)
{
    std::vector<double> leads;
    for (size_t r = 0; r < def.size() && r < other.size(); r++)
        leads.push_back(MixSeconds(other[r]) / MixSeconds(def[r]) - 1);
    return {Quantile(leads, 0.5), Quantile(leads, 0.25), Quantile(leads, 0.75)};
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::signal(SIGPIPE, SIG_IGN);  // a replay that died is reported, not a silent end
    // The hook and the replay take turns on one CPU, or they would not share its load and
    // clock (the replay inherits the CPU).
    bench::KeepToOneCpu();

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
    if (chdir(dir) != 0) {
        std::perror("bench_fm: cannot go to its folder in /tmp");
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

    std::vector<uint8_t> song = BusySong(), effect = Effect();
    // The seconds are the audio measured; the warm-up slices come on top.
    const long turns = std::max(
        1L, long(seconds * kRate / kBlockFrames) / (2 * kTurnPairs * kSliceBlocks));
    std::vector<Worker> workers;
    for (int c = 0; c < PL_FmCoreCount(); c++) {
        const char* name = PL_FmCoreName(c);
        if (argc <= 2 || std::find_if(argv + 2, argv + argc, [&](const char* a) {
                             return std::strcmp(a, name) == 0;
                         }) != argv + argc)
            workers.push_back(Worker{c, -1, -1, -1, {}});
    }
    for (size_t i = 0; i < workers.size(); i++) {
        const std::vector<Worker> before(workers.begin(), workers.begin() + long(i));
        if (!StartWorker(workers[i], turns, before, song, effect)) {
            std::fprintf(stderr, "bench_fm: core %s did not start\n",
                         PL_FmCoreName(workers[i].core));
            return 1;
        }
    }

    // Round after round, every core takes its turn, the first of a round moving on by one
    // each round: all of them run under the same changes of load and clock speed.
    for (long r = 0; r < turns; r++) {
        for (size_t k = 0; k < workers.size(); k++) {
            Worker& w = workers[(size_t(r) + k) % workers.size()];
            Turn t;
            if (!WriteAll(w.commands, &r, sizeof r) || !ReadAll(w.answers, &t, sizeof t)) {
                int status = 0;
                waitpid(w.pid, &status, 0);
                std::fprintf(stderr, "bench_fm: core %s stopped in turn %ld\n",
                             PL_FmCoreName(w.core), r);
                return 1;
            }
            w.turns.push_back(t);
        }
    }
    for (Worker& w : workers) {
        const long end = -1;
        WriteAll(w.commands, &end, sizeof end);
        close(w.commands);
        close(w.answers);
        int status = 0;
        if (waitpid(w.pid, &status, 0) != w.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_fm: core %s did not end cleanly\n", PL_FmCoreName(w.core));
            return 1;
        }
    }

    std::printf(
        "bench_fm: %.0f s of 44100 Hz stereo audio (8 music channels, 1 effect, 2 "
        "digitized) per core, on one core's CPU time, the cores in turns\n",
        double(turns) * 2 * kTurnPairs * kSliceFrames / kRate);
    std::printf("%-8s %12s %12s %11s %17s %15s %17s\n", "core", "x real time", "core alone",
                "hook adds", "(quartiles)", "default ahead", "(quartiles)");
    // Every core against its own targets first; the default then against the cores that met
    // them.
    std::vector<Result> results;
    std::vector<bool> ok;
    for (const Worker& w : workers) {
        results.push_back(Summarize(w.turns));
        ok.push_back(results.back().mixRatio >= kEveryRatio && results.back().share <= kHookShare);
    }
    const Worker* def = workers.front().core == 0 ? &workers.front() : nullptr;
    std::vector<Lead> leads(workers.size());
    bool fastest = true;
    for (size_t i = 1; def && i < workers.size(); i++) {
        leads[i] = DefaultLead(def->turns, workers[i].turns);
        if (ok[i] && leads[i].median < -kFastestTolerance)
            fastest = false;
    }
    if (def)
        ok[0] = ok[0] && fastest;
    bool met = true;
    for (size_t i = 0; i < workers.size(); i++) {
        const Result& r = results[i];
        char lead[64] = "";
        if (def && i > 0)
            std::snprintf(lead, sizeof lead, "%14.1f%% %7.1f%% %7.1f%%", 100 * leads[i].median,
                          100 * leads[i].low, 100 * leads[i].high);
        const char* verdict = ok[i] ? "ok" : "MISSED";
        if (def && i == 0)
            verdict = !ok[0] && !fastest ? "MISSED  (default, not the fastest)"
                      : ok[0]            ? "ok  (default)"
                                         : "MISSED  (default)";
        std::printf("%-8s %12.0f %12.0f %10.1f%% %7.1f%% %7.1f%% %-33s  %s\n",
                    PL_FmCoreName(workers[i].core), r.mixRatio, r.coreRatio, 100 * r.share,
                    100 * r.shareLow, 100 * r.shareHigh, lead, verdict);
        met &= ok[i];
    }
    std::printf(
        "targets: every core at %.0fx real time or more, the hook within %.0f%% of its "
        "core's cost",
        kEveryRatio, 100 * kHookShare);
    if (def && workers.size() > 1)
        std::printf(", the default at most %.0f%% behind any core that meets those",
                    100 * kFastestTolerance);
    std::printf(": %s\n", met ? "met" : "MISSED");
    return met ? 0 : 2;
}
