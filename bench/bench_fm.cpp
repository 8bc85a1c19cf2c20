// FM synthesis benchmark: the music hook rendering a busy song on all eight music channels
// plus an FM effect on channel 0, and two digitized effects mixed in, as the mixer does for
// each block. Reports the seconds of audio made per second of CPU time on one core.
//
//   build/bench/bench_fm [seconds of audio, default 120]
//
// Runs headless on SDL's dummy audio driver, paused, so only this thread does the work.
#include <SDL.h>
#include <SDL_mixer.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "br_main.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "writers.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 2048;
constexpr double kRequiredRatio = 200.0;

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

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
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

    optSampleRate = kRate;
    optAudioBuffer = kBlockFrames;
    Mix_OpenAudio(kRate, AUDIO_S16LSB, 2, kBlockFrames);
    SDL_PauseAudio(1);  // the audio thread stays out of the measurement
    SDL_Delay(50);
    SD_Startup();
    if (!soundStarted) {
        std::fprintf(stderr, "bench_fm: the sound layer did not start\n");
        return 1;
    }
    SD_PrepareSound(0);
    SD_PrepareSound(1);

    // The song and the effect go where the archive would have put them.
    std::vector<uint8_t> song = BusySong(), effect = Effect();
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

    const double start = ThreadSeconds();
    for (long b = 0; b < blocks; b++) {
        if (b % 40 == 0)
            SD_PlaySound(1);  // the effect restarts now and then
        SD_MixFmOutput(nullptr, reinterpret_cast<uint8_t*>(block.data()), kBlockFrames * 4);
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
    const double audio = double(blocks) * kBlockFrames / kRate;
    const double ratio = audio / cpu;

    std::printf("bench_fm: %.1f s of 44100 Hz stereo audio (8 music channels, 1 effect, 2 "
                "digitized) in %.3f s of CPU: %.0f times real time (needed: %.0f) %s\n",
                audio, cpu, ratio, kRequiredRatio, ratio >= kRequiredRatio ? "ok" : "TOO SLOW");

    audiosegs[STARTMUSIC] = nullptr;
    audiosegs[STARTADLIBSOUNDS + 1] = nullptr;
    SD_Shutdown();
    Mix_CloseAudio();
    Mix_CloseAudio();
    PM_Close();
    std::free(audiostarts);
    audiostarts = nullptr;
    SDL_Quit();
    unlink("vswap.hlv");
    rmdir(dir);
    return ratio >= kRequiredRatio ? 0 : 2;
}
