#include "ks_sd.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ks_ca.h"
#include "ks_exit.h"
#include "ks_pm.h"
#include "le_bytes.h"
#include "pl_clock.h"
#include "pl_fm.h"

// ---------------------------------------------------------------------------------------
// Layer state

int32_t optSampleRate = SD_DEFAULTRATE;
int32_t optAudioBuffer = 2048 / (44100 / SD_DEFAULTRATE);

int32_t fxDevice = FX_OFF;
int32_t musicDevice = MUSIC_OFF;
int32_t digiDevice = DIGI_OFF;
bool adlibAvailable = false;
bool digiAvailable = false;
bool soundStarted = false;

DigiRun* DigiList = nullptr;
uint16_t digiCount = 0;
int32_t DigiMap[NUMSOUNDS];
int32_t DigiChannel[MAXDIGISOUNDS];
Mix_Chunk* SoundChunks[MAXDIGISOUNDS];
uint8_t* waveBuffers[MAXDIGISOUNDS];

int32_t samplesPerTick = 0;

namespace {

constexpr int kSpeakerChunks = 0;
constexpr int kFmEffectChunks = 81;
constexpr int kDigiSampleRate = 7042;
constexpr int kWaveHeaderBytes = 44;
constexpr int kFxTicksPerStep = 5;

// Current-sound bookkeeping (main thread; soundNumber and soundPriority are also cleared by
// the hook, so they are touched only under the audio lock).
bool digiPlaying = false;
int32_t digiNumber = 0;
uint16_t digiPriority = 0;
bool soundPositioned = false;
int32_t soundNumber = 0;
uint16_t soundPriority = 0;
int32_t pendingLeft = 0, pendingRight = 0;
bool pendingPositioned = false;

// Where sound n's FM or speaker chunk lives: audiosegs + 81 or + 0.
int effectTableBase = kFmEffectChunks;

// Shared with the music hook; changed only under the audio lock. fxChunk and musicChunk are
// the audio chunks the effect and the song are played from.
const void* fxChunk = nullptr;
const void* musicChunk = nullptr;
const uint8_t* fxData = nullptr;
uint32_t fxLength = 0;
uint8_t fxBlock = 0;
const uint8_t* fxCurrent = nullptr;
const uint8_t* fxPtr = nullptr;
uint32_t fxStepsLeft = 0;
int fxTickDivider = kFxTicksPerStep;

bool musicActive = false;
const uint8_t* musicStart = nullptr;
const uint8_t* musicPtr = nullptr;
uint16_t musicLength = 0;
uint16_t musicBytesLeft = 0;
int32_t musicNextTime = 0;
int32_t fmTickCount = 0;
int32_t framesLeftInTick = 0;

const Instrument silentInstrument{};

// The audio thread runs the hook with this lock held; the main thread holds it around each
// change of the shared state so the hook never sees half of one.
struct AudioLock {
    AudioLock() { SDL_LockAudio(); }
    ~AudioLock() { SDL_UnlockAudio(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

void PutWord(uint8_t*& p, uint16_t v)
{
    LE_Write16(p, v);
    p += 2;
}

void PutLong(uint8_t*& p, uint32_t v)
{
    LE_Write32(p, v);
    p += 4;
}

void PutTag(uint8_t*& p, const char* tag)
{
    std::memcpy(p, tag, 4);
    p += 4;
}

const FmEffect* EffectChunk(int sound)
{
    return reinterpret_cast<const FmEffect*>(audiosegs[effectTableBase + sound]);
}

// Callers hold the audio lock.
void FmStopEffectLocked()
{
    fxData = nullptr;
    fxChunk = nullptr;
    SD_FmWrite(0xB0, 0);
}

void FmSetInstrumentLocked(const Instrument* inst)
{
    SD_FmWrite(0x20, inst->modChar);
    SD_FmWrite(0x40, inst->modScale);
    SD_FmWrite(0x60, inst->modAttack);
    SD_FmWrite(0x80, inst->modSustain);
    SD_FmWrite(0xE0, inst->modWave);
    SD_FmWrite(0x23, inst->carChar);
    SD_FmWrite(0x43, inst->carScale);
    SD_FmWrite(0x63, inst->carAttack);
    SD_FmWrite(0x83, inst->carSustain);
    SD_FmWrite(0xE3, inst->carWave);
    SD_FmWrite(0xC0, 0);
}

void FmDeviceStart()
{
    AudioLock lock;
    SD_FmWrite(0xBD, 0);
    FmSetInstrumentLocked(&silentInstrument);
}

void FmDeviceStop()
{
    AudioLock lock;
    fxData = nullptr;
    fxChunk = nullptr;
    SD_FmWrite(0xBD, 0);
    SD_FmWrite(0xB0, 0);
    FmSetInstrumentLocked(&silentInstrument);
}

void MusicKeysOffLocked()
{
    SD_FmWrite(0xBD, 0);
    for (int reg = 0xB1; reg <= 0xBA; reg++)
        SD_FmWrite(reg, 0);
}

// Sets the song up from its chunk. A song shorter than its length word, or with a length
// that is not whole commands, would send the hook past its end; only whole commands that lie
// inside the chunk are played.
void SetUpSong(int chunk)
{
    const int32_t size = CA_CacheAudioChunk(chunk);
    const uint8_t* song = reinterpret_cast<const uint8_t*>(audiosegs[chunk]);
    int32_t length = 0;
    const uint8_t* start = song;
    if (size >= 2 && LE_Read16(song) != 0) {
        length = LE_Read16(song);
        start = song + 2;
        if (length > size - 2)
            length = size - 2;
    } else if (size > 0) {
        length = size > 0xFFFF ? 0xFFFF : size;
    }
    length &= ~3;
    AudioLock lock;
    musicChunk = song;
    musicStart = musicPtr = start;
    musicLength = musicBytesLeft = static_cast<uint16_t>(length);
    musicNextTime = 0;
    fmTickCount = 0;
}

// The hook renders the chip's output lazily: the frames of the ticks that pass without a
// register write are owed, and come out in one block just before the next write or at the end
// of the hook's block. Fewer, larger blocks cost the core less per sample, and the samples
// are the same as when every tick is rendered on its own. Touched only by the hook.
int16_t* hookOut = nullptr;
int hookOwed = 0;

void RenderOwedFrames()
{
    if (hookOwed > 0) {
        PL_FmUpdate(0, hookOut, hookOwed);
        hookOut += 2 * hookOwed;
        hookOwed = 0;
    }
}

// A register write from the hook: what the chip owes before it is rendered first.
void HookWrite(int reg, int value)
{
    RenderOwedFrames();
    SD_FmWrite(reg, value);
}

void StepFmEffect()
{
    if (fxCurrent != fxData) {
        fxCurrent = fxPtr = fxData;
        fxStepsLeft = fxLength;
    }
    if (!fxCurrent)
        return;
    if (*fxPtr) {
        HookWrite(0xA0, *fxPtr);
        HookWrite(0xB0, fxBlock);
    } else {
        HookWrite(0xB0, 0);
    }
    fxPtr++;
    if (--fxStepsLeft == 0) {
        fxData = fxCurrent = nullptr;
        fxChunk = nullptr;
        soundNumber = 0;
        soundPriority = 0;
        HookWrite(0xB0, 0);
    }
}

void StepMusic()
{
    while (musicBytesLeft > 0 && musicNextTime <= fmTickCount) {
        musicNextTime = fmTickCount + LE_Read16(musicPtr + 2);
        HookWrite(musicPtr[0], musicPtr[1]);
        musicPtr += 4;
        musicBytesLeft -= 4;
    }
    fmTickCount++;
    if (musicBytesLeft == 0) {
        musicPtr = musicStart;
        musicBytesLeft = musicLength;
        musicNextTime = 0;
        fmTickCount = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void SD_Startup()
{
    if (soundStarted)
        return;

    if (Mix_OpenAudio(optSampleRate, AUDIO_S16LSB, 2, optAudioBuffer) != 0) {
        std::printf("Unable to open audio: %s\n", Mix_GetError());
        return;
    }

    Mix_ReserveChannels(2);
    Mix_GroupChannels(2, SD_MIXCHANNELS - 1, 1);

    {
        // The hook may still be installed from an earlier start; it must not see the chip
        // or the tick length change under it.
        AudioLock lock;
        // A rate below the tick rate would give ticks of no frames and stall the hook.
        samplesPerTick = optSampleRate / SD_FMTICKRATE;
        if (samplesPerTick < 1)
            samplesPerTick = 1;

        if (PL_FmInit(1, PL_FM_CLOCK, optSampleRate) != 0)
            std::printf("Unable to create virtual OPL!!\n");
        for (int reg = 1; reg <= 0xF5; reg++)
            SD_FmWrite(reg, 0);
        SD_FmWrite(1, 0x20);  // waveform select on
        framesLeftInTick = 0;
        fxTickDivider = kFxTicksPerStep;
    }

    Mix_HookMusic(SD_MixFmOutput, nullptr);
    Mix_ChannelFinished(SD_OnChannelDone);

    adlibAvailable = digiAvailable = true;
    {
        AudioLock lock;
        fmTickCount = 0;
    }

    SD_SetSoundMode(FX_OFF);
    SD_SetMusicMode(MUSIC_OFF);
    SD_BuildDigiList();
    soundStarted = true;
}

void SD_Shutdown()
{
    if (!soundStarted)
        return;

    SD_MusicOff();
    SD_StopSound();

    for (int i = 0; i < MAXDIGISOUNDS; i++) {
        if (SoundChunks[i])
            Mix_FreeChunk(SoundChunks[i]);
        SoundChunks[i] = nullptr;
        std::free(waveBuffers[i]);
        waveBuffers[i] = nullptr;
    }
    std::free(DigiList);
    DigiList = nullptr;
    digiCount = 0;

    // The mixer outlives the layer; it must not call back into it.
    Mix_HookMusic(nullptr, nullptr);
    Mix_ChannelFinished(nullptr);
    soundStarted = false;
}

void SD_Reset()
{
    SD_Shutdown();
    // Whoever opened the mixer (the start-up, or a caller before it), it ends closed; every
    // open counts up, so it takes as many closes.
    while (Mix_QuerySpec(nullptr, nullptr, nullptr))
        Mix_CloseAudio();
    PL_FmShutdown();

    fxDevice = FX_OFF;
    musicDevice = MUSIC_OFF;
    digiDevice = DIGI_OFF;
    adlibAvailable = digiAvailable = false;
    std::fill(std::begin(DigiMap), std::end(DigiMap), 0);
    std::fill(std::begin(DigiChannel), std::end(DigiChannel), 0);
    samplesPerTick = 0;

    digiPlaying = false;
    digiNumber = 0;
    digiPriority = 0;
    soundPositioned = false;
    soundNumber = 0;
    soundPriority = 0;
    pendingLeft = pendingRight = 0;
    pendingPositioned = false;
    effectTableBase = kFmEffectChunks;
    fxChunk = musicChunk = nullptr;
    fxData = fxCurrent = fxPtr = nullptr;
    fxLength = fxStepsLeft = 0;
    fxBlock = 0;
    fxTickDivider = kFxTicksPerStep;
    musicActive = false;
    musicStart = musicPtr = nullptr;
    musicLength = musicBytesLeft = 0;
    musicNextTime = fmTickCount = framesLeftInTick = 0;
}

void SD_BuildDigiList()
{
    const int lastPage = pageCount - 1;
    const uint8_t* dir = static_cast<const uint8_t*>(PM_GetPage(lastPage));
    digiCount = static_cast<uint16_t>(PM_GetPageSize(lastPage) / 4);

    std::free(DigiList);
    DigiList = static_cast<DigiRun*>(std::malloc(sizeof(DigiRun) * (digiCount ? digiCount : 1)));
    CHECKMALLOCRESULT(DigiList);

    for (int i = 0; i < digiCount; i++) {
        const uint32_t first = LE_Read16(dir + 4 * i);
        if (first >= static_cast<uint32_t>(lastPage)) {
            digiCount = static_cast<uint16_t>(i);
            break;
        }
        DigiList[i].firstPage = first;

        int endPage = lastPage;
        if (i < digiCount - 1) {
            const int next = LE_Read16(dir + 4 * (i + 1));
            if (next != 0 && next + firstSoundPage <= lastPage)
                endPage = next + firstSoundPage;
        }

        uint32_t size = 0;
        for (int page = firstSoundPage + static_cast<int>(first); page < endPage; page++)
            size += static_cast<uint32_t>(PM_GetPageSize(page));
        if (endPage == lastPage && lastPagePadded && size > 0)
            size--;  // the alignment byte in front of the directory

        // The directory stores the length modulo 65536; the pages give the high part.
        const uint32_t lengthWord = LE_Read16(dir + 4 * i + 2);
        uint32_t length = size;
        if (length >= 0x10000 && (length & 0xFFFF) < lengthWord)
            length -= 0x10000;
        length = (length & 0xFFFF0000u) | lengthWord;
        // A length word beyond the pages would read past them; play what the pages hold.
        DigiList[i].byteLength = length <= size ? length : size;
    }

    for (int i = 0; i < NUMSOUNDS; i++)
        DigiMap[i] = -1;
    for (int i = 0; i < MAXDIGISOUNDS; i++)
        DigiChannel[i] = -1;
}

namespace {

struct DigiMapRow {
    int32_t sound;
    int32_t index;
    int32_t channel;  // -1: any channel of group 1
};

// Which sounds have a digitized version, in which list slot, and on which channel. The
// player's weapons share channel 0 so a new shot cuts off the last one.
constexpr DigiMapRow kDigiMap[] = {
    {21, 0, -1},  {19, 2, -1},  {18, 3, -1},  {26, 4, 0},   {24, 5, 0},   {11, 6, 0},
    {51, 7, -1},  {59, 8, 1},   {60, 9, -1},  {29, 10, -1}, {22, 11, -1}, {16, 12, -1},
    {46, 13, -1}, {52, 15, -1}, {56, 16, -1}, {58, 17, -1}, {61, 18, -1}, {40, 22, -1},
    {50, 23, -1}, {25, 23, -1}, {53, 24, -1}, {57, 25, -1}, {54, 26, -1}, {55, 27, -1},
    {63, 28, -1}, {38, 38, -1}, {NUMSOUNDS, 0, 0},
};

}  // namespace

void BuildDigiMap()
{
    // Without an audio device the layer never started and there is nothing to prepare; the
    // game goes on silent rather than refusing to run on a machine without sound.
    if (!soundStarted) {
        std::fill(std::begin(DigiMap), std::end(DigiMap), -1);
        return;
    }
    for (const DigiMapRow& row : kDigiMap) {
        if (row.sound == NUMSOUNDS)
            break;
        // A data set with fewer digitized sounds leaves the rest to the FM device.
        if (DigiList && row.index >= digiCount)
            continue;
        DigiMap[row.sound] = row.index;
        DigiChannel[row.index] = row.channel;
        SD_PrepareSound(row.index);
    }
}

// ---------------------------------------------------------------------------------------
// Digitized effects

int16_t SD_InterpolateSample(float position, const uint8_t* samples, int32_t size)
{
    const int32_t k = static_cast<int32_t>(position);
    const float t = position - static_cast<float>(k);
    const float s1 = k - 1 >= 0 ? static_cast<float>(samples[k - 1]) - 128.0f : 0.0f;
    const float s2 = static_cast<float>(samples[k]) - 128.0f;
    const float s3 = k + 1 < size ? static_cast<float>(samples[k + 1]) - 128.0f : 0.0f;
    const float v = s1 * t * (t - 1.0f) / 2.0f - (t * t - 1.0f) * s2 + (t + 1.0f) * s3 * t / 2.0f;
    int32_t result = static_cast<int32_t>(v * 256.0f);
    if (result > 32767)
        result = 32767;
    if (result < -32768)
        result = -32768;
    return static_cast<int16_t>(result);
}

void SD_PrepareSound(int index)
{
    if (!DigiList)
        ExitProgram("SD_PrepageSound(%i): DigiList not initialized!\n", index);
    if (index < 0 || index >= digiCount || index >= MAXDIGISOUNDS)
        ExitProgram("SD_PrepareSound(%i): no such digitized sound", index);

    const uint8_t* samples =
        static_cast<const uint8_t*>(PM_GetPage(firstSoundPage + static_cast<int>(DigiList[index].firstPage)));
    const int32_t size = static_cast<int32_t>(DigiList[index].byteLength);

    // In 64 bits: a long sound at a high rate overflows 32; the image must stay below 2 GB,
    // the most a memory stream takes.
    const int64_t frames = static_cast<int64_t>(size) * optSampleRate / kDigiSampleRate;
    if (optSampleRate <= 0 || kWaveHeaderBytes + 2 * frames > INT32_MAX)
        ExitProgram("SD_PrepareSound(%i): %i samples at %i Hz make too large a sound", index,
                    size, optSampleRate);
    const uint32_t n = static_cast<uint32_t>(frames);
    const uint32_t dataBytes = 2 * n;

    uint8_t* wave = static_cast<uint8_t*>(std::malloc(kWaveHeaderBytes + size_t(dataBytes)));
    if (!wave)
        ExitProgram("Unable to allocate wave buffer for sound %i!\n", index);

    uint8_t* p = wave;
    PutTag(p, "RIFF");
    PutLong(p, dataBytes + 36);
    PutTag(p, "WAVE");
    PutTag(p, "fmt ");
    PutLong(p, 16);
    PutWord(p, 1);  // PCM
    PutWord(p, 1);  // mono
    PutLong(p, static_cast<uint32_t>(optSampleRate));
    PutLong(p, static_cast<uint32_t>(optSampleRate) * 2);
    PutWord(p, 2);
    PutWord(p, 16);
    PutTag(p, "data");
    PutLong(p, dataBytes);
    for (uint32_t j = 0; j < n; j++) {
        const float position = static_cast<float>(size) * static_cast<float>(j) / static_cast<float>(n);
        int16_t sample = SD_InterpolateSample(position, samples, size);
        PutWord(p, static_cast<uint16_t>(sample));
    }

    // Index 23 is prepared twice; the second preparation replaces the first.
    if (SoundChunks[index])
        Mix_FreeChunk(SoundChunks[index]);
    std::free(waveBuffers[index]);
    waveBuffers[index] = wave;
    SoundChunks[index] = Mix_LoadWAV_RW(SDL_RWFromMem(wave, static_cast<int>(kWaveHeaderBytes + dataBytes)), 1);
}

int SD_GetChannelForDigi(int index)
{
    if (DigiChannel[index] != -1)
        return DigiChannel[index];
    int channel = Mix_GroupAvailable(1);
    if (channel == -1)
        channel = Mix_GroupOldest(1);
    if (channel == -1)
        channel = Mix_GroupAvailable(1);
    return channel;
}

void SD_SetPosition(int channel, int leftpos, int rightpos)
{
    if (leftpos < 0 || leftpos > 15 || rightpos < 0 || rightpos > 15 || (leftpos == 15 && rightpos == 15))
        ExitProgram("SD_SetPosition: Illegal position");
    if (digiDevice == DIGI_MIXER)
        Mix_SetPanning(channel, static_cast<Uint8>(255 - 16 * leftpos), static_cast<Uint8>(255 - 16 * rightpos));
}

int SD_PlayDigitized(uint16_t index, int leftpos, int rightpos)
{
    if (digiDevice == DIGI_OFF)
        return 0;
    if (index >= digiCount)
        ExitProgram("SD_PlayDigitized: bad sound number %i", index);

    const int channel = SD_GetChannelForDigi(index);
    SD_SetPosition(channel, leftpos, rightpos);
    digiPlaying = true;

    // Failures answer -1: 0 is a real channel (the weapons').
    if (!SoundChunks[index]) {
        std::printf("SoundChunks[%i] is NULL!\n", index);
        return -1;
    }
    const int played = Mix_PlayChannel(channel, SoundChunks[index], 0);
    if (played == -1) {
        std::printf("Unable to play sound: %s\n", Mix_GetError());
        return -1;
    }
    return played;
}

void SD_StopDigitized()
{
    digiPlaying = false;
    digiNumber = 0;
    digiPriority = 0;
    soundPositioned = false;
    if (digiDevice == DIGI_MIXER)
        Mix_HaltChannel(-1);
}

namespace {
// Set on the main thread, read on the mixer's.
std::atomic<SD_ChannelDoneNotice> channelDoneNotice{nullptr};
}  // namespace

void SD_SetChannelDoneNotice(SD_ChannelDoneNotice notice)
{
    channelDoneNotice.store(notice);
}

void SD_OnChannelDone(int channel)
{
    if (channel < 0 || channel >= SD_MIXCHANNELS)
        return;
    if (const SD_ChannelDoneNotice notice = channelDoneNotice.load())
        notice(channel);
}

// ---------------------------------------------------------------------------------------
// Devices and effect dispatch

bool SD_SetSoundMode(int32_t mode)
{
    SD_StopSound();
    if (mode == FX_ADLIB && !adlibAvailable)
        mode = FX_SPEAKER;

    int tableBase;
    switch (mode) {
    case FX_OFF:
    case FX_ADLIB: tableBase = kFmEffectChunks; break;
    case FX_SPEAKER: tableBase = kSpeakerChunks; break;
    default: ExitProgram("SD_SetSoundMode: Invalid sound mode %i", mode);
    }
    effectTableBase = tableBase;

    const bool acceptable = mode != FX_ADLIB || adlibAvailable;
    if (acceptable && mode != fxDevice) {
        if (fxDevice == FX_ADLIB)
            FmDeviceStop();
        fxDevice = mode;
        if (mode == FX_ADLIB)
            FmDeviceStart();
        AudioLock lock;
        soundNumber = 0;
        soundPriority = 0;
    }
    return acceptable;
}

bool SD_SetMusicMode(int32_t mode)
{
    SD_FadeOutMusic();
    while (SD_MusicPlaying())
        PL_Delay(5);

    const bool accepted = mode == MUSIC_OFF || (mode == MUSIC_ADLIB && adlibAvailable);
    if (accepted)
        musicDevice = mode;
    return accepted;
}

void SD_SetDigiDevice(int32_t mode)
{
    if (mode == digiDevice)
        return;
    SD_StopDigitized();
    if (!(mode == DIGI_MIXER && !digiAvailable))
        digiDevice = mode;
}

void SD_PositionSound(int32_t leftvol, int32_t rightvol)
{
    pendingLeft = leftvol;
    pendingRight = rightvol;
    pendingPositioned = true;
}

int SD_PlaySound(int sound)
{
    const int32_t left = pendingLeft, right = pendingRight;
    const bool positioned = pendingPositioned;
    pendingLeft = pendingRight = 0;
    pendingPositioned = false;

    if (sound == -1 || (digiDevice == DIGI_OFF && fxDevice == FX_OFF))
        return 0;
    // The tables below hold NUMSOUNDS entries; any other number would read past them.
    if (sound < 0 || sound >= NUMSOUNDS)
        ExitProgram("SD_PlaySound: bad sound number %i", sound);

    const FmEffect* effect = EffectChunk(sound);
    if (fxDevice != FX_OFF && !effect)
        ExitProgram("SD_PlaySound() - Uncached sound");

    if (digiDevice != DIGI_OFF && DigiMap[sound] != -1) {
        if (digiDevice == DIGI_SPEAKER && fxDevice == FX_SPEAKER)
            return 0;
        const int c = SD_PlayDigitized(static_cast<uint16_t>(DigiMap[sound]), left, right);
        soundPositioned = positioned;
        digiNumber = sound;
        digiPriority = effect && effectTableBase == kFmEffectChunks ? effect->priority : 0;
        return c + 1;
    }

    if (fxDevice == FX_OFF)
        return 0;
    if (effect->length == 0)
        ExitProgram("SD_PlaySound() - Zero length sound");
    {
        AudioLock lock;
        if (effect->priority < soundPriority)
            return 0;
    }
    if (fxDevice == FX_ADLIB)
        SDL_ALPlaySound(effect);
    AudioLock lock;
    soundNumber = sound;
    soundPriority = effect->priority;
    return 0;
}

void SD_StopSound()
{
    if (digiPlaying)
        SD_StopDigitized();
    AudioLock lock;
    FmStopEffectLocked();
    soundPositioned = false;
    soundNumber = 0;
    soundPriority = 0;
}

uint16_t SD_SoundPlaying()
{
    if (fxDevice != FX_ADLIB)
        return 0;
    AudioLock lock;
    return static_cast<uint16_t>(soundNumber);
}

void SD_WaitSoundDone()
{
    while (SD_SoundPlaying())
        PL_Delay(5);
}

// ---------------------------------------------------------------------------------------
// FM effects

void SD_FmWrite(int reg, int value)
{
    PL_FmWrite(0, reg, value);
}

void SDL_ALPlaySound(const FmEffect* effect)
{
    // Checked before the lock: the exit path waits for the audio thread.
    if (effect->instrument.modSustain == 0 && effect->instrument.carSustain == 0)
        ExitProgram("SDL_ALPlaySound() - Bad instrument");
    AudioLock lock;
    FmStopEffectLocked();
    fxLength = effect->length;
    fxBlock = static_cast<uint8_t>(0x20 | ((effect->block & 7) * 4));
    FmSetInstrumentLocked(&effect->instrument);
    fxData = effect->data;
    fxChunk = effect;
}

void SD_ReleaseAudioChunk(const void* chunk)
{
    if (!chunk)
        return;
    AudioLock lock;
    if (fxChunk == chunk) {
        FmStopEffectLocked();
        fxCurrent = fxPtr = nullptr;
        soundNumber = 0;
        soundPriority = 0;
    }
    if (musicChunk == chunk) {
        musicActive = false;
        if (musicDevice == MUSIC_ADLIB)
            MusicKeysOffLocked();
        musicChunk = nullptr;
        musicStart = musicPtr = nullptr;
        musicLength = musicBytesLeft = 0;
    }
}

void SD_FmStopEffect()
{
    AudioLock lock;
    FmStopEffectLocked();
}

void SD_FmSetEffectInstrument(const Instrument* instrument)
{
    AudioLock lock;
    FmSetInstrumentLocked(instrument);
}

// ---------------------------------------------------------------------------------------
// Music

void SD_StartMusic(int chunk)
{
    SD_MusicOff();
    if (musicDevice != MUSIC_ADLIB)
        return;
    SetUpSong(chunk);
    SD_MusicOn();
}

void SD_ContinueMusic(int chunk, int startoffs)
{
    SD_MusicOff();
    if (musicDevice != MUSIC_ADLIB)
        return;
    SetUpSong(chunk);
    if (startoffs < 0 || startoffs >= musicLength / 2)
        ExitProgram("SD_StartMusic: Illegal startoffs provided!");

    {
        // Replay the commands before the resume point at once, with every key up, so the
        // instruments are set as they were without a burst of notes.
        AudioLock lock;
        const int commands = (startoffs + 1) / 2;
        for (int i = 0; i < commands && musicBytesLeft > 0; i++) {
            const int reg = musicPtr[0];
            int value = musicPtr[1];
            if (reg >= 0xB1 && reg <= 0xB8)
                value &= ~0x20;
            else if (reg == 0xBD)
                value &= 0xE0;
            SD_FmWrite(reg, value);
            musicPtr += 4;
            musicBytesLeft -= 4;
        }
        musicNextTime = 0;
        fmTickCount = 0;
    }
    SD_MusicOn();
}

void SD_MusicOn()
{
    if (musicDevice != MUSIC_ADLIB)
        return;
    AudioLock lock;
    musicActive = true;
}

int SD_MusicOff()
{
    AudioLock lock;
    musicActive = false;
    if (musicDevice == MUSIC_ADLIB)
        MusicKeysOffLocked();
    return musicStart ? static_cast<int>((musicPtr - musicStart) / 2) : 0;
}

void SD_FadeOutMusic()
{
    if (musicDevice == MUSIC_ADLIB)
        SD_MusicOff();
}

bool SD_MusicPlaying()
{
    if (musicDevice != MUSIC_ADLIB)
        return false;
    AudioLock lock;
    return musicActive;
}

// ---------------------------------------------------------------------------------------
// The music hook (audio thread)

void SD_MixFmOutput(void*, uint8_t* stream, int bytes)
{
    hookOut = reinterpret_cast<int16_t*>(stream);
    hookOwed = 0;
    const bool tickBlocks = PL_FmNeedsTickBlocks();
    int frames = bytes / 4;
    for (;;) {
        if (framesLeftInTick > 0) {
            const int n = std::min(framesLeftInTick, frames);
            hookOwed += n;
            framesLeftInTick -= n;
            frames -= n;
            if (frames == 0)
                break;
        }
        if (tickBlocks)
            RenderOwedFrames();

        if (--fxTickDivider == 0) {
            fxTickDivider = kFxTicksPerStep;
            StepFmEffect();
        }
        if (musicActive)
            StepMusic();
        framesLeftInTick = samplesPerTick;
    }
    RenderOwedFrames();
    hookOut = nullptr;
}
