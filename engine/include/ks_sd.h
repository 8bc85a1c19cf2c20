// Sound: the mixer, the three sound devices, digitized effects from the page file, FM effects
// and FM music synthesized in the mixer's music hook.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ks_ca.h"

struct Mix_Chunk;

// Sound numbers are 0..NUMSOUNDS - 1 (ks_ca.h): the effects of the data set by what they
// sound for. Numbers without a name (2, 7, 13..17, 27, 28, 49) are spare slots.
enum soundnames : int {
    BUMPSND = 0,  // the player walks into a wall
    EXPLOSIONSND = 1,
    SPECTREWAKESSND = 3,
    MOVECURSORSND = 4,  // menus
    HALFSTEPSND = 5,
    REFUSESND = 6,  // locked door without its key, blocked push-wall
    ROCKETLAUNCHSND = 8,
    PLAYERDEATHSND = 9,
    DOGDEATHSND = 10,
    CHAINGUNSND = 11,
    KEYSND = 12,
    OPENDOORSND = 18,
    CLOSEDOORSND = 19,
    NOTHINGTOUSESND = 20,
    GUARDALERTSND = 21,
    GUARDDEATH2SND = 22,
    KNIFESND = 23,
    PISTOLSND = 24,
    GUARDDEATH3SND = 25,
    MACHINEGUNSND = 26,
    GUARDDEATH1SND = 29,
    MACHINEGUNPICKUPSND = 30,
    AMMOSND = 31,
    SHOOTSND = 32,  // menus: a choice is taken
    FOODSND = 33,
    FIRSTAIDSND = 34,
    CROSSSND = 35,
    CHALICESND = 36,
    BOOKSND = 37,
    CHAINGUNPICKUPSND = 38,  // the face grins while it plays
    ESCPRESSEDSND = 39,      // menus: back or cancel
    LIFTSWITCHSND = 40,
    DOGBARKSND = 41,
    TALLYCOUNTSND = 42,  // every tenth step of a count
    TALLYDONESND = 43,   // a count ended between 0 and 100
    EXTRALIFESND = 44,
    CROWNSND = 45,
    PUSHWALLSND = 46,
    TALLYNOTHINGSND = 47,  // a ratio of 0
    TALLYPERFECTSND = 48,  // a ratio of 100
    GUARDDEATH4SND = 50,
    SSALERTSND = 51,
    MUTANTDEATHSND = 52,
    GUARDDEATH5SND = 53,
    GUARDDEATH6SND = 54,
    GUARDDEATH7SND = 55,
    SSDEATHSND = 56,
    SPECIALDEATHSND = 57,
    ENEMYSHOTSND = 58,
    BOSSGUNSND = 59,
    SSSHOTSND = 60,
    GIBSSND = 61,
    SPECTREDEATHSND = 62,
    GUARDDEATH8SND = 63,
    AMMOBOXSND = 64,
    FINALBOSSWAKESSND = 65,
    OFFICERALERTSND = 66,
    OFFICERDEATHSND = 67,
    DOGBITESND = 68,
    ENERGYBALLSND = 69,
    GUNBOSSWAKESSND = 70,
    GUNBOSSDEATHSND = 71,
    ROCKETBOSSWAKESSND = 72,
    ROCKETBOSSDEATHSND = 73,
    MELEEBOSSDEATHSND = 74,
    VOLLEYBOSSWAKESSND = 75,
    VOLLEYBOSSDEATHSND = 76,
    FINALBOSSDEATHSND = 77,
    VOLLEYLAUNCHSND = 78,
    TELEPORTSND = 79,  // the relic that ends a level
    FINALBOSSBREATHESSND = 80,
};
constexpr int MAXDIGISOUNDS = 81;  // digitized-list slots that can be prepared
constexpr int SD_MIXCHANNELS = 8;  // channels 0 and 1 reserved, 2..7 the shared group 1
constexpr int SD_FMTICKRATE = 700; // music and effect clock, ticks per second

// FM effect device.
enum : int32_t { FX_OFF = 0, FX_SPEAKER = 1, FX_ADLIB = 2 };
// Music device.
enum : int32_t { MUSIC_OFF = 0, MUSIC_ADLIB = 1 };
// Digitized device.
enum : int32_t { DIGI_OFF = 0, DIGI_SPEAKER = 1, DIGI_MIXER = 2 };

// Operator settings of channel 0 for an FM effect; the last six bytes are not read.
struct Instrument {
    uint8_t modChar, carChar;
    uint8_t modScale, carScale;
    uint8_t modAttack, carAttack;
    uint8_t modSustain, carSustain;
    uint8_t modWave, carWave;
    uint8_t unused[6];
};
static_assert(sizeof(Instrument) == 16, "an instrument is 16 bytes");

// An FM effect as held in memory: the 23-byte head of its chunk followed by its steps.
#pragma pack(push, 1)
struct FmEffect {
    uint32_t length;      // steps in data
    uint16_t priority;    // higher interrupts lower
    Instrument instrument;
    uint8_t block;        // octave, bits 0..2
    uint8_t data[1];      // `length` frequency low bytes; 0 = a silent step
};
#pragma pack(pop)
static_assert(offsetof(FmEffect, data) == 23, "an FM effect head is 23 bytes");

// One digitized sound: a run of pages from the first sound page, and its sample count.
struct DigiRun {
    uint32_t firstPage;
    uint32_t byteLength;
};

// The mixer's output rate and buffer, set by the game's option parser before SD_Startup. The
// buffer's default follows the rate by the rule the parser applies: 2048 at SD_DEFAULTRATE.
constexpr int32_t SD_DEFAULTRATE = 44100;
extern int32_t optSampleRate;
extern int32_t optAudioBuffer;

extern int32_t fxDevice;
extern int32_t musicDevice;
extern int32_t digiDevice;
extern bool adlibAvailable;
extern bool digiAvailable;
extern bool soundStarted;

extern DigiRun* DigiList;
extern uint16_t digiCount;
extern int32_t DigiMap[NUMSOUNDS];
extern int32_t DigiChannel[MAXDIGISOUNDS];
extern Mix_Chunk* SoundChunks[MAXDIGISOUNDS];
extern uint8_t* waveBuffers[MAXDIGISOUNDS];

extern int32_t samplesPerTick;  // output frames per FM tick

// Start-up and shut-down.
void SD_Startup();
void SD_Shutdown();
// Back to the state at program start: the layer shut down, the mixer closed, the FM chip
// released, every device off. SD_Startup may follow.
void SD_Reset();
void SD_BuildDigiList();
void BuildDigiMap();

// Devices.
bool SD_SetSoundMode(int32_t mode);
bool SD_SetMusicMode(int32_t mode);
void SD_SetDigiDevice(int32_t mode);

// Sound effects (digitized or FM by device).
void SD_PositionSound(int32_t leftvol, int32_t rightvol);
int SD_PlaySound(int sound);
void SD_StopSound();
uint16_t SD_SoundPlaying();
void SD_WaitSoundDone();

// Digitized effects.
void SD_PrepareSound(int index);
int16_t SD_InterpolateSample(float position, const uint8_t* samples, int32_t size);
int SD_PlayDigitized(uint16_t index, int leftpos, int rightpos);
int SD_GetChannelForDigi(int index);
void SD_SetPosition(int channel, int leftpos, int rightpos);
void SD_StopDigitized();
// The mixer's channel-finished notification, on the mixer's thread: passes the channel on to
// the notice installed by SD_SetChannelDoneNotice, if any.
void SD_OnChannelDone(int channel);
// Who is told, on the mixer's thread, that a channel 0..SD_MIXCHANNELS - 1 has stopped; the
// game's positional sound listens here (null: nobody). The notice must not take the audio lock.
using SD_ChannelDoneNotice = void (*)(int channel);
void SD_SetChannelDoneNotice(SD_ChannelDoneNotice notice);

// An audio chunk is about to be freed or replaced: whatever the music hook plays from it (the
// FM effect or the song) is stopped under the audio lock first, so the hook never reads it
// after it is gone.
void SD_ReleaseAudioChunk(const void* chunk);

// FM effects.
void SDL_ALPlaySound(const FmEffect* effect);
void SD_FmStopEffect();
void SD_FmSetEffectInstrument(const Instrument* instrument);
void SD_FmWrite(int reg, int value);

// Music: songs are audio chunks; positions are counts of 16-bit words into the song.
void SD_StartMusic(int chunk);
void SD_ContinueMusic(int chunk, int startoffs);
void SD_MusicOn();
int SD_MusicOff();
void SD_FadeOutMusic();
bool SD_MusicPlaying();

// The mixer's music hook: advances effects and music by the block and fills it with FM output.
void SD_MixFmOutput(void* udata, uint8_t* stream, int bytes);
