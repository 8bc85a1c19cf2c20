/*
 * Runs the game's sound layer on generated data and measures what comes out. The builders make
 * sample, effect and song bytes; SoundLayer writes a page file into a temporary folder, enters it
 * and starts the sound modules, and its destructor undoes that. In between, a test installs audio
 * chunks and either pulls frames through Mix and Ticks or waits for a captured file and analyses
 * it. The modules, the working folder, fmWrites and ownedStarts are shared by the whole process,
 * so layers must not overlap.
 */
#include "support/sound_fixture.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "le_bytes.h"
#include "pl_clock.h"
#include "pl_fm.h"
#include "writers.h"

namespace soundtest {

// Switching recording on or off keeps what is here; the SoundLayer destructor empties it.
std::vector<std::pair<int, int>> fmWrites;

namespace {

void Observe(int reg, int value)
{
    fmWrites.emplace_back(reg, value);
}

// The offset table made by InstallAudioChunk. The destructor frees it only while audiostarts still
// points to it, so a table from elsewhere is left alone.
int32_t* ownedStarts = nullptr;

void PutLE16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

}  // namespace

void RecordFmWrites(bool on)
{
    PL_FmSetWriteObserver(on ? Observe : nullptr);
}

Bytes SquareSamples(int count, int halfPeriod, int amplitude)
{
    Bytes s(static_cast<size_t>(count));
    // Unsigned samples swing around 128: halfPeriod 8 and amplitude 40 give eight samples of 168,
    // then eight of 88. halfPeriod must not be 0, and an amplitude above 127 would wrap.
    for (int i = 0; i < count; i++)
        s[size_t(i)] = uint8_t(128 + ((i / halfPeriod) % 2 ? -amplitude : amplitude));
    return s;
}

Bytes FmEffectChunk(uint16_t priority, uint8_t block, const Bytes& steps,
                    const Instrument& instrument)
{
    Bytes b;
    // The length counts the steps alone, not the priority, instrument or block byte.
    const uint32_t length = uint32_t(steps.size());
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(length >> (8 * i)));
    PutLE16(b, priority);
    const uint8_t* inst = reinterpret_cast<const uint8_t*>(&instrument);
    b.insert(b.end(), inst, inst + sizeof instrument);
    b.push_back(block);
    b.insert(b.end(), steps.begin(), steps.end());
    return b;
}

Instrument SineInstrument()
{
    Instrument i{};
    i.modChar = 0x21;     // sustained, multiplier 1
    i.carChar = 0x21;
    i.modScale = 0x3F;    // modulator fully attenuated: the carrier is a plain sine
    i.carScale = 0x00;
    i.modAttack = 0xF0;   // instant attack, no decay
    i.carAttack = 0xF0;
    i.modSustain = 0x0F;  // sustain at full level, fastest release
    i.carSustain = 0x0F;
    return i;
}

Bytes SongChunk(const std::vector<Command>& commands, bool lengthPrefix)
{
    Bytes b;
    // The prefix counts bytes, four per command, so three commands give 12. It has 16 bits, which
    // limits a prefixed song to 16383 commands.
    if (lengthPrefix)
        PutLE16(b, uint32_t(commands.size() * 4));
    for (const Command& c : commands) {
        b.push_back(c.reg);
        b.push_back(c.value);
        PutLE16(b, c.delay);
    }
    return b;
}

SoundLayer::SoundLayer(const Options& options) : dir_("sound")
{
    // SDL picks its audio driver during SDL_Init, so the variable has to be set before it.
    if (!options.audioDriver.empty())
        setenv("SDL_AUDIODRIVER", options.audioDriver.c_str(), 1);
    if (!options.captureFile.empty()) {
        setenv("SDL_DISKAUDIOFILE", options.captureFile.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", std::to_string(options.diskDelayMs).c_str(), 1);
    }
    if (SDL_Init(SDL_INIT_AUDIO) != 0)
        return;

    optSampleRate = options.rate;
    optAudioBuffer = options.bufferFrames;

    std::vector<Bytes> digi = options.digiSounds;
    if (digi.empty())
        digi.push_back(SquareSamples(64));
    hlv::SoundPages sounds = hlv::SplitSounds(digi);
    std::vector<hlv::Bytes> pages;
    pages.push_back(hlv::Bytes(4096, 1));  // one wall
    for (hlv::Bytes& p : sounds.pages)
        pages.push_back(std::move(p));
    pages.push_back(sounds.directory);
    const hlv::Bytes file = hlv::BuildPageFile(pages, 1, 1);
    {
        // The inner scope closes the stream, so the whole file is on disk before PM_Open.
        std::ofstream out(dir_.file("vswap.hlv"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }

    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
        oldCwd_ = cwd;
    if (chdir(dir_.path().c_str()) != 0)
        return;
    std::strcpy(extension, "hlv");
    PM_Open();

    PL_UseVirtualClock();
    // Devices are module state that outlives a shut-down; every layer here starts with all off.
    fxDevice = FX_OFF;
    musicDevice = MUSIC_OFF;
    digiDevice = DIGI_OFF;
    if (options.pauseMixer) {
        // Opened here first, SD_Startup's own open only counts up. A callback that had
        // already passed the pause check finishes well within the wait.
        if (Mix_OpenAudio(optSampleRate, AUDIO_S16LSB, 2, optAudioBuffer) != 0)
            return;
        SDL_PauseAudio(1);
        SDL_Delay(30);
    }
    SD_Startup();
    started_ = soundStarted;
    // InstallAudioChunk indexes this vector, so it needs a constructor that got this far; the
    // early returns above leave it unsized.
    chunkSizes_.assign(NUMSOUNDCHUNKS, 0);
}

SoundLayer::~SoundLayer()
{
    RecordFmWrites(false);
    SD_Shutdown();
    // SDL_mixer counts its opens, and pauseMixer adds one, so closing goes on until none is left.
    while (Mix_QuerySpec(nullptr, nullptr, nullptr))
        Mix_CloseAudio();
    // A chunk installed twice is listed twice; the second pass frees a null pointer, which does
    // nothing.
    for (int c : installed_) {
        std::free(audiosegs[c]);
        audiosegs[c] = nullptr;
    }
    if (audiostarts == ownedStarts && ownedStarts) {
        std::free(ownedStarts);
        audiostarts = ownedStarts = nullptr;
        audiostartcount = 0;
    }
    PM_Close();
    SDL_Quit();
    // dir_ is deleted after this body, so the process must have left it by then. Going on from a
    // removed folder would upset later tests, hence the abort.
    if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0)
        std::abort();
    // A later layer without a capture file must not inherit these. SDL_AUDIODRIVER and the virtual
    // clock stay as they are until ModuleReset restores them at the test's end.
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    fmWrites.clear();
}

void SoundLayer::InstallAudioChunk(int chunk, const Bytes& bytes)
{
    std::free(audiosegs[chunk]);
    // The extra byte keeps the allocation from being of size zero when the chunk is empty.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    audiosegs[chunk] = copy;
    installed_.push_back(chunk);

    // The archive's offset table gives the chunk sizes.
    chunkSizes_[size_t(chunk)] = int32_t(bytes.size());
    if (!ownedStarts)
        ownedStarts = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (NUMSOUNDCHUNKS + 1)));
    ownedStarts[0] = 0;
    // Chunk i's size is the difference between entries i + 1 and i. With just chunk 2 installed,
    // at 10 bytes, the table reads 0, 0, 0, 10 and stays at 10 to the end.
    for (int i = 0; i < NUMSOUNDCHUNKS; i++)
        ownedStarts[i + 1] = ownedStarts[i] + chunkSizes_[size_t(i)];
    audiostarts = ownedStarts;
    audiostartcount = NUMSOUNDCHUNKS + 1;
}

std::vector<int16_t> SoundLayer::Mix(int frames, int block)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    for (int at = 0; at < frames; at += block) {
        // The last block may be shorter: 100 frames in blocks of 64 are mixed as 64 and 36. A
        // frame is two 16-bit samples, hence n * 4 bytes. block must be positive or the loop would
        // not advance.
        const int n = std::min(block, frames - at);
        SD_MixFmOutput(nullptr, reinterpret_cast<uint8_t*>(out.data() + 2 * at), n * 4);
    }
    return out;
}

void SoundLayer::Ticks(int ticks)
{
    for (int i = 0; i < ticks; i++)
        Mix(samplesPerTick, samplesPerTick);
}

long FileBytes(const std::string& path)
{
    struct stat st;
    // A missing file counts as empty, so WaitForCapture can start before the file exists.
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

bool WaitForCapture(const std::string& path, long bytes, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (FileBytes(path) >= bytes)
            return true;
        SDL_Delay(5);
    } while (std::chrono::steady_clock::now() < until);
    // Looks once more, as the file may have grown during the last sleep.
    return FileBytes(path) >= bytes;
}

Capture ReadCapture(const std::string& path)
{
    Capture c;
    std::ifstream in(path, std::ios::binary);
    uint8_t frame[4];
    // An incomplete frame at the end fails the read and is dropped.
    while (in.read(reinterpret_cast<char*>(frame), 4)) {
        c.left.push_back(LE_ReadS16(frame));
        c.right.push_back(LE_ReadS16(frame + 2));
    }
    return c;
}

std::vector<Burst> FindBursts(const Capture& c, int threshold, size_t gap)
{
    std::vector<Burst> bursts;
    for (size_t i = 0; i < c.frames(); i++) {
        if (std::abs(c.left[i]) <= threshold && std::abs(c.right[i]) <= threshold)
            continue;
        // The gap is measured from the last loud frame. With gap 10, loud frames 5, 12 and 30 give
        // the bursts 5..12 and 30..30.
        if (!bursts.empty() && i - bursts.back().last <= gap)
            bursts.back().last = i;
        else
            bursts.push_back({i, i});
    }
    return bursts;
}

double SideEnergy(const std::vector<int16_t>& side, size_t first, size_t last)
{
    double sum = 0;
    // last is inclusive, and a range reaching past the end is cut short.
    for (size_t i = first; i <= last && i < side.size(); i++)
        sum += std::abs(double(side[i]));
    return sum;
}

double MeasureFrequency(const std::vector<int16_t>& mono, size_t first, size_t last, int rate)
{
    double firstCross = -1, lastCross = -1;
    int crossings = 0;
    for (size_t i = first + 1; i <= last && i < mono.size(); i++) {
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            // Interpolates the upward crossing between two samples: from -100 to 300 it lies 0.25
            // of the way. The condition above keeps the divisor positive.
            const double frac = double(-mono[i - 1]) / double(mono[i] - mono[i - 1]);
            const double at = double(i - 1) + frac;
            if (firstCross < 0)
                firstCross = at;
            lastCross = at;
            crossings++;
        }
    }
    if (crossings < 2)
        return 0;
    // N crossings enclose N - 1 periods: 11 crossings spread over 1000 frames at 44100 give 10 *
    // 44100 / 1000 = 441 Hz.
    return double(crossings - 1) * rate / (lastCross - firstCross);
}

}  // namespace soundtest
