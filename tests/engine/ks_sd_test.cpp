// Sound layer: start-up and mixer layout, the digitized list and its conversion, effect
// dispatch and priorities, the FM effect steps, music and its clock, and the whole path
// through the real mixer captured by the disk driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "pl_clock.h"
#include "pl_fm.h"
#include "support/process.h"
#include "writers.h"
#include "support/sound_fixture.h"

using namespace soundtest;

namespace {

constexpr int kSongChunk = 243;  // song 0

// Music writes of registers A1..A8 (the effect uses channel 0 only).
int CountWritesTo(int reg)
{
    int n = 0;
    for (const auto& w : fmWrites)
        n += w.first == reg;
    return n;
}

bool Wrote(int reg, int value)
{
    for (const auto& w : fmWrites)
        if (w.first == reg && w.second == value)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Start-up

TEST(SoundStartup, TickLengthFollowsTheOutputRate)
{
    struct Case {
        int rate, samplesPerTick;
    };
    for (const Case c : {Case{44100, 63}, Case{22050, 31}, Case{11025, 15}, Case{48000, 68}}) {
        SoundLayer layer(Options().Rate(c.rate));
        ASSERT_TRUE(layer.started()) << c.rate;
        EXPECT_EQ(samplesPerTick, c.samplesPerTick) << c.rate;
    }
}

TEST(SoundStartup, ClearsTheChipAndLeavesEveryDeviceOff)
{
    RecordFmWrites(true);
    SoundLayer layer{Options()};
    ASSERT_TRUE(layer.started());

    // Every register 1..245 zeroed, then waveform select; nothing else before the devices.
    ASSERT_GE(fmWrites.size(), 246u);
    for (int reg = 1; reg <= 245; reg++)
        EXPECT_EQ(fmWrites[size_t(reg - 1)], std::make_pair(reg, 0)) << reg;
    EXPECT_EQ(fmWrites[245], std::make_pair(1, 0x20));

    EXPECT_TRUE(adlibAvailable);
    EXPECT_TRUE(digiAvailable);
    EXPECT_EQ(fxDevice, FX_OFF);
    EXPECT_EQ(musicDevice, MUSIC_OFF);
    EXPECT_EQ(digiDevice, DIGI_OFF);
    EXPECT_NE(DigiList, nullptr);
}

TEST(SoundStartup, ReservesTwoChannelsAndGroupsTheOtherSix)
{
    SoundLayer layer(Options().Running());
    ASSERT_TRUE(layer.started());
    SD_PrepareSound(0);
    ASSERT_NE(SoundChunks[0], nullptr);

    EXPECT_EQ(Mix_AllocateChannels(-1), 8);
    EXPECT_EQ(Mix_GroupCount(1), 6);
    // Channels picked freely are 2..7 only; with all six busy none is left.
    for (int i = 0; i < 6; i++) {
        const int channel = Mix_PlayChannel(-1, SoundChunks[0], -1);
        EXPECT_GE(channel, 2);
        EXPECT_LE(channel, 7);
    }
    EXPECT_EQ(Mix_PlayChannel(-1, SoundChunks[0], -1), -1);
    EXPECT_EQ(Mix_GroupAvailable(1), -1);
    Mix_HaltChannel(-1);
}

TEST(SoundStartup, WithoutAudioTheGameGoesOnSilent)
{
    const ProcessResult r = RunInChild([] {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        optSampleRate = 44100;
        SD_Startup();
        if (soundStarted)
            std::exit(3);
        BuildDigiMap();
        for (int sound = 0; sound < NUMSOUNDS; sound++)
            if (DigiMap[sound] != -1)
                std::exit(4);
        SD_PlaySound(0);
        SD_Shutdown();
        std::exit(0);
    });
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("Unable to open audio: "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("DigiList not initialized"), std::string::npos) << r.output;
    EXPECT_FALSE(adlibAvailable || digiAvailable);
}

// ---------------------------------------------------------------------------------------
// The digitized list

// Writes a page file by hand: one wall, the given sound pages and directory entries.
struct DirEntry {
    uint16_t firstPage, lengthWord;
};

TEST(SoundDigiList, LengthWordsAndPageRunsGiveTheSampleCounts)
{
    // Relative pages: A 0..1 (5000 bytes), B 2..19 (70000), C 20..36 (65636 in the pages but
    // 65500 by its length word), G 37 (100 bytes with a length word of 300), D 38..39 (4097
    // bytes, odd, so the directory is padded), then an entry past the pages that ends the
    // list and one more that is ignored.
    const std::vector<size_t> lengths = {5000, 70000, 65636, 100, 4097};
    const std::vector<uint16_t> words = {5000, uint16_t(70000 & 0xFFFF), 65500, 300, 4097};
    std::vector<hlv::Bytes> pages{hlv::Bytes(4096, 1)};
    std::vector<DirEntry> dir;
    for (size_t s = 0; s < lengths.size(); s++) {
        dir.push_back({uint16_t(pages.size() - 1), words[s]});
        for (size_t at = 0; at < lengths[s]; at += 4096)
            pages.push_back(hlv::Bytes(std::min<size_t>(4096, lengths[s] - at), uint8_t(130 + s)));
    }
    dir.push_back({0xFFFF, 10});
    dir.push_back({0, 5000});
    hlv::Bytes directory;
    for (const DirEntry& e : dir) {
        for (uint16_t w : {e.firstPage, e.lengthWord}) {
            directory.push_back(uint8_t(w));
            directory.push_back(uint8_t(w >> 8));
        }
    }
    pages.push_back(directory);

    SoundLayer layer{Options()};
    ASSERT_TRUE(layer.started());
    {
        const hlv::Bytes file = hlv::BuildPageFile(pages, 1, 1);
        std::FILE* f = std::fopen("vswap.hlv", "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    PM_Close();
    PM_Open();
    ASSERT_TRUE(lastPagePadded);
    SD_BuildDigiList();

    struct Expect {
        uint32_t firstPage, byteLength;
    };
    const Expect expected[] = {{0, 5000}, {2, 70000}, {20, 65500}, {37, 100}, {38, 4097}};
    ASSERT_EQ(digiCount, 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(DigiList[i].firstPage, expected[i].firstPage) << i;
        EXPECT_EQ(DigiList[i].byteLength, expected[i].byteLength) << i;
    }
    for (int s = 0; s < NUMSOUNDS; s++)
        EXPECT_EQ(DigiMap[s], -1);
}

TEST(SoundDigiList, ConvertsToTheOutputRateAsAWaveImage)
{
    SoundLayer layer(Options().Rate(22050).Digi({SquareSamples(7042)}));
    ASSERT_TRUE(layer.started());
    SD_PrepareSound(0);

    // 7042 samples at 7042 Hz are one second: 22050 samples at 22050 Hz.
    const uint32_t n = 22050;
    const uint8_t* w = waveBuffers[0];
    ASSERT_NE(w, nullptr);
    auto le32 = [&](int at) { return uint32_t(w[at] | w[at + 1] << 8 | w[at + 2] << 16 | w[at + 3] << 24); };
    auto le16 = [&](int at) { return uint32_t(w[at] | w[at + 1] << 8); };
    EXPECT_EQ(std::memcmp(w, "RIFF", 4), 0);
    EXPECT_EQ(le32(4), 2 * n + 36);
    EXPECT_EQ(std::memcmp(w + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(16), 16u);
    EXPECT_EQ(le16(20), 1u);      // PCM
    EXPECT_EQ(le16(22), 1u);      // mono
    EXPECT_EQ(le32(24), 22050u);
    EXPECT_EQ(le32(28), 44100u);  // bytes per second
    EXPECT_EQ(le16(32), 2u);
    EXPECT_EQ(le16(34), 16u);
    EXPECT_EQ(std::memcmp(w + 36, "data", 4), 0);
    EXPECT_EQ(le32(40), 2 * n);

    // The mixer holds it as 16-bit stereo at the output rate.
    ASSERT_NE(SoundChunks[0], nullptr);
    EXPECT_EQ(SoundChunks[0]->alen, 4 * n);
}

TEST(SoundDigiList, InterpolatesThroughThreeNeighbours)
{
    const uint8_t ramp[] = {128, 132, 136, 140, 144, 148, 152, 156};
    const uint8_t up[] = {0, 255, 255};
    const uint8_t down[] = {255, 0, 0};
    struct Case {
        const uint8_t* samples;
        int size;
        float position;
        int16_t expected;
    };
    const Case cases[] = {
        {ramp, 8, 2.0f, 8 * 256},     // on a sample: the sample itself
        {ramp, 8, 2.5f, 10 * 256},    // a ramp stays a ramp
        {ramp, 8, 3.25f, 13 * 256},
        {ramp, 8, 0.5f, 384},         // no sample before the first: it counts as silence
        {ramp, 8, 7.0f, 28 * 256},
        {ramp, 8, 7.5f, 18 * 256},    // nor after the last
        {up, 3, 1.5f, 32767},         // the curve overshoots and is clamped
        {down, 3, 1.5f, -32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SD_InterpolateSample(c.position, c.samples, c.size), c.expected) << c.position;
}

// ---------------------------------------------------------------------------------------
// Positions

TEST(SoundPosition, RejectsPositionsOutsideTheScale)
{
    struct Case {
        int left, right;
        bool legal;
    };
    const Case cases[] = {{15, 15, false}, {-1, 0, false}, {0, 16, false}, {16, 0, false},
                          {0, -1, false},  {15, 0, true},  {0, 15, true},  {0, 0, true},
                          {8, 8, true}};
    for (const Case& c : cases) {
        const ProcessResult r = RunInChild([&] {
            SoundLayer layer{Options()};
            SD_SetDigiDevice(DIGI_MIXER);
            SD_SetPosition(3, c.left, c.right);
        });
        if (c.legal) {
            EXPECT_EQ(r.exitStatus, 0) << c.left << "," << c.right << r.output;
        } else {
            EXPECT_EQ(r.exitStatus, 1) << c.left << "," << c.right;
            EXPECT_NE(r.output.find("SD_SetPosition: Illegal position"), std::string::npos);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Effect dispatch

class SoundEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<Bytes> digi;
        for (int i = 0; i < 6; i++)
            digi.push_back(SquareSamples(400));
        layer = std::make_unique<SoundLayer>(Options().Digi(digi));
        ASSERT_TRUE(layer->started());
        BuildDigiMap();
        for (int s = 0; s < NUMSOUNDS; s++)
            layer->InstallFmEffect(s, FmEffectChunk(10, 4, Bytes(20, uint8_t(40 + s)), SineInstrument()));
        SD_SetSoundMode(FX_ADLIB);
    }
    std::unique_ptr<SoundLayer> layer;
};

TEST_F(SoundEffects, LowerPriorityIsRefusedAndEqualPriorityReplaces)
{
    layer->InstallFmEffect(1, FmEffectChunk(10, 4, Bytes(20, 71), SineInstrument()));
    layer->InstallFmEffect(2, FmEffectChunk(5, 4, Bytes(20, 72), SineInstrument()));
    layer->InstallFmEffect(3, FmEffectChunk(10, 4, Bytes(20, 73), SineInstrument()));

    EXPECT_EQ(SD_PlaySound(1), 0);
    EXPECT_EQ(SD_SoundPlaying(), 1);
    layer->Ticks(5);
    EXPECT_EQ(SD_SoundPlaying(), 1);

    RecordFmWrites(true);
    EXPECT_EQ(SD_PlaySound(2), 0);
    EXPECT_EQ(SD_SoundPlaying(), 1);
    EXPECT_TRUE(fmWrites.empty());  // refused without touching the chip

    EXPECT_EQ(SD_PlaySound(3), 0);
    EXPECT_EQ(SD_SoundPlaying(), 3);
    ASSERT_FALSE(fmWrites.empty());
    EXPECT_EQ(fmWrites.front(), std::make_pair(0xB0, 0));  // the old one is keyed off at once

    // The new one starts at the next effect step.
    fmWrites.clear();
    layer->Ticks(5);
    EXPECT_TRUE(Wrote(0xA0, 73));
    EXPECT_FALSE(Wrote(0xA0, 71));
}

TEST_F(SoundEffects, LengthOneEffectKeysOffAfterFiveTicks)
{
    layer->InstallFmEffect(7, FmEffectChunk(3, 5, Bytes{99}, SineInstrument()));
    ASSERT_EQ(SD_PlaySound(7), 0);
    RecordFmWrites(true);
    for (int tick = 1; tick <= 4; tick++) {
        layer->Ticks(1);
        EXPECT_EQ(SD_SoundPlaying(), 7) << tick;
        EXPECT_TRUE(fmWrites.empty()) << tick;
    }
    layer->Ticks(1);
    const std::vector<std::pair<int, int>> step = {{0xA0, 99}, {0xB0, 0x20 | 5 * 4}, {0xB0, 0}};
    EXPECT_EQ(fmWrites, step);
    EXPECT_EQ(SD_SoundPlaying(), 0);

    // Nothing more happens at later steps.
    fmWrites.clear();
    layer->Ticks(10);
    EXPECT_TRUE(fmWrites.empty());
}

TEST_F(SoundEffects, DigitizedVersionsWinWhenTheMixerIsOn)
{
    SD_SetDigiDevice(DIGI_MIXER);
    EXPECT_EQ(SD_PlaySound(-1), 0);

    // Sound 21 has a digitized version on any shared channel: channel + 1 comes back.
    const int c = SD_PlaySound(21);
    EXPECT_GE(c, 3);
    EXPECT_LE(c, 8);
    EXPECT_EQ(SD_SoundPlaying(), 0);  // digitized effects do not count

    // Sound 5 has none: it plays as an FM effect although the mixer is on.
    EXPECT_EQ(SD_PlaySound(5), 0);
    EXPECT_EQ(SD_SoundPlaying(), 5);

    // The weapons always take channel 0; a second shot replaces the first there.
    EXPECT_EQ(SD_PlaySound(24), 1);
    EXPECT_EQ(SD_PlaySound(24), 1);
    EXPECT_EQ(Mix_Playing(0), 1);
    // Sound 59 has channel 1 to itself (its list slot 8 is absent here, so it plays as FM).
    EXPECT_EQ(DigiMap[59], -1);

    SD_StopDigitized();
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SoundEffects, DevicesOffPlayNothing)
{
    SD_SetSoundMode(FX_OFF);
    RecordFmWrites(true);
    EXPECT_EQ(SD_PlaySound(21), 0);
    EXPECT_EQ(SD_PlaySound(5), 0);
    EXPECT_EQ(SD_SoundPlaying(), 0);
    layer->Ticks(20);
    EXPECT_TRUE(fmWrites.empty());
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SoundEffects, FailuresEndTheProgramWithTheirMessages)
{
    struct Case {
        const char* message;
        std::function<void(SoundLayer&)> act;
    };
    Instrument bad = SineInstrument();
    bad.modSustain = bad.carSustain = 0;
    const Case cases[] = {
        {"SD_PlaySound() - Uncached sound",
         [](SoundLayer&) {
             std::free(audiosegs[81 + 9]);
             audiosegs[81 + 9] = nullptr;
             SD_PlaySound(9);
         }},
        {"SD_PlaySound() - Zero length sound",
         [](SoundLayer& l) {
             l.InstallFmEffect(9, FmEffectChunk(1, 4, {}, SineInstrument()));
             SD_PlaySound(9);
         }},
        {"SDL_ALPlaySound() - Bad instrument",
         [bad](SoundLayer& l) {
             l.InstallFmEffect(9, FmEffectChunk(1, 4, {1}, bad));
             SD_PlaySound(9);
         }},
        {"SD_SetSoundMode: Invalid sound mode 7", [](SoundLayer&) { SD_SetSoundMode(7); }},
        {"SD_PlayDigitized: bad sound number 6",
         [](SoundLayer&) {
             SD_SetDigiDevice(DIGI_MIXER);
             SD_PlayDigitized(6, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunInChild([&] { c.act(*layer); });
        EXPECT_EQ(r.exitStatus, 1) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.message << ": " << r.output;
    }
}

// Level set-up replaces the effect set while an effect may still be playing; the hook must
// not go on reading the freed chunk (under ASan this was a use-after-free on the audio thread).
TEST_F(SoundEffects, ReleasingAChunkStopsOnlyTheEffectPlayedFromIt)
{
    layer->InstallFmEffect(1, FmEffectChunk(10, 4, Bytes(40, 71), SineInstrument()));
    ASSERT_EQ(SD_PlaySound(1), 0);
    layer->Ticks(5);
    ASSERT_EQ(SD_SoundPlaying(), 1);

    UNCACHEAUDIOCHUNK(81 + 2);  // another effect's chunk: the sound plays on
    EXPECT_EQ(SD_SoundPlaying(), 1);
    RecordFmWrites(true);
    layer->Ticks(5);
    EXPECT_TRUE(Wrote(0xA0, 71));

    UNCACHEAUDIOCHUNK(81 + 1);
    EXPECT_EQ(SD_SoundPlaying(), 0);
    fmWrites.clear();
    layer->Ticks(40);
    EXPECT_FALSE(Wrote(0xA0, 71));
    EXPECT_FALSE(Wrote(0xB0, 0x20 | 4 * 4));

    // The next effect plays normally.
    layer->InstallFmEffect(3, FmEffectChunk(10, 4, Bytes(20, 73), SineInstrument()));
    ASSERT_EQ(SD_PlaySound(3), 0);
    layer->Ticks(5);
    EXPECT_TRUE(Wrote(0xA0, 73));
}

// ---------------------------------------------------------------------------------------
// Music

class SoundMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        layer = std::make_unique<SoundLayer>(Options());
        ASSERT_TRUE(layer->started());
        ASSERT_TRUE(SD_SetMusicMode(MUSIC_ADLIB));
    }
    std::unique_ptr<SoundLayer> layer;
};

const std::vector<Command> kSong = {
    {0xA1, 0x11, 0},  // delay 0: the next command follows in the same tick
    {0xB1, 0x31, 2},
    {0xA2, 0x22, 1},
    {0xBD, 0x3F, 1},
    {0xB2, 0x25, 3},
};

TEST_F(SoundMusic, CommandsPlayOnTheirTicksAndTheSongLoops)
{
    layer->InstallAudioChunk(kSongChunk, SongChunk(kSong));
    SD_StartMusic(kSongChunk);
    EXPECT_TRUE(SD_MusicPlaying());
    RecordFmWrites(true);

    // Which commands each tick writes: 0+1 at 0, 2 at 2, 3 at 3, 4 at 4. The song starts again
    // in the tick after its last command; that command's delay is not waited.
    const std::vector<std::vector<int>> perTick = {{0, 1}, {}, {2}, {3}, {4}, {0, 1}, {}, {2}, {3}};
    for (size_t tick = 0; tick < perTick.size(); tick++) {
        fmWrites.clear();
        layer->Ticks(1);
        std::vector<std::pair<int, int>> expected;
        for (int i : perTick[tick])
            expected.emplace_back(kSong[size_t(i)].reg, kSong[size_t(i)].value);
        EXPECT_EQ(fmWrites, expected) << "tick " << tick;
    }
}

TEST_F(SoundMusic, OffReturnsThePositionAndContinueResumesThere)
{
    layer->InstallAudioChunk(kSongChunk, SongChunk(kSong));
    SD_StartMusic(kSongChunk);
    EXPECT_EQ(SD_MusicOff(), 0);
    EXPECT_FALSE(SD_MusicPlaying());

    // Music off keys everything off: the rhythm register, then B1..BA.
    std::vector<std::pair<int, int>> off = {{0xBD, 0}};
    for (int reg = 0xB1; reg <= 0xBA; reg++)
        off.emplace_back(reg, 0);

    // From position 0 the song starts over from its first command.
    RecordFmWrites(true);
    SD_ContinueMusic(kSongChunk, 0);
    EXPECT_EQ(fmWrites, off);
    fmWrites.clear();
    layer->Ticks(1);
    EXPECT_EQ(fmWrites, (std::vector<std::pair<int, int>>{{0xA1, 0x11}, {0xB1, 0x31}}));

    // Three ticks in, four commands have played: 8 words.
    layer->Ticks(3);
    fmWrites.clear();
    const int position = SD_MusicOff();
    EXPECT_EQ(position, 8);
    EXPECT_EQ(fmWrites, off);

    // Resuming replays those four at once with the keys up, then goes on with the fifth.
    fmWrites.clear();
    SD_ContinueMusic(kSongChunk, position);
    std::vector<std::pair<int, int>> resume = off;
    for (const auto& w : std::vector<std::pair<int, int>>{{0xA1, 0x11}, {0xB1, 0x11}, {0xA2, 0x22}, {0xBD, 0x20}})
        resume.push_back(w);
    EXPECT_EQ(fmWrites, resume);
    fmWrites.clear();
    layer->Ticks(1);
    EXPECT_EQ(fmWrites, (std::vector<std::pair<int, int>>{{0xB2, 0x25}}));

    // An odd position rounds up to whole commands.
    SD_ContinueMusic(kSongChunk, 3);
    EXPECT_EQ(SD_MusicOff(), 4);
}

TEST_F(SoundMusic, ChunkWithoutLengthWordIsAllCommands)
{
    // First word 0: the whole chunk is the stream, starting with a write of 0 to register 0.
    std::vector<Command> song = {{0x00, 0x00, 1}, {0xA3, 0x33, 1}};
    layer->InstallAudioChunk(kSongChunk, SongChunk(song, false));
    SD_StartMusic(kSongChunk);
    RecordFmWrites(true);
    layer->Ticks(4);
    EXPECT_EQ(CountWritesTo(0xA3), 2);
    EXPECT_EQ(CountWritesTo(0x00), 2);
}

TEST_F(SoundMusic, ResumeBeyondTheSongEndsTheProgram)
{
    layer->InstallAudioChunk(kSongChunk, SongChunk(kSong));
    // Five commands are ten words; 9 is the last legal position.
    const ProcessResult bad = RunInChild([] { SD_ContinueMusic(kSongChunk, 10); });
    EXPECT_EQ(bad.exitStatus, 1);
    EXPECT_NE(bad.output.find("SD_StartMusic: Illegal startoffs provided!"), std::string::npos);
    const ProcessResult good = RunInChild([] { SD_ContinueMusic(kSongChunk, 9); });
    EXPECT_EQ(good.exitStatus, 0) << good.output;
}

TEST_F(SoundMusic, ReleasingTheSongChunkStopsTheSong)
{
    layer->InstallAudioChunk(kSongChunk, SongChunk(kSong));
    SD_StartMusic(kSongChunk);
    layer->Ticks(3);
    ASSERT_TRUE(SD_MusicPlaying());
    UNCACHEAUDIOCHUNK(kSongChunk);
    EXPECT_FALSE(SD_MusicPlaying());
    RecordFmWrites(true);
    layer->Ticks(20);
    EXPECT_TRUE(fmWrites.empty());
    EXPECT_EQ(SD_MusicOff(), 0);
}

TEST_F(SoundMusic, DeviceOffStopsMusicAndCachesNothing)
{
    layer->InstallAudioChunk(kSongChunk, SongChunk(kSong));
    SD_StartMusic(kSongChunk);
    ASSERT_TRUE(SD_SetMusicMode(MUSIC_OFF));
    EXPECT_FALSE(SD_MusicPlaying());

    // Song 1 is not loaded; starting it with the device off must not load it.
    SD_StartMusic(kSongChunk + 1);
    EXPECT_EQ(audiosegs[kSongChunk + 1], nullptr);
    RecordFmWrites(true);
    layer->Ticks(20);
    EXPECT_TRUE(fmWrites.empty());
}

TEST(SoundClock, MusicAdvancesSevenHundredTicksPerSecondOfOutput)
{
    struct Case {
        int rate, commandsInOneSecond;
    };
    // At 22050 Hz a tick is 31 frames, so a second of output holds 712 ticks (1.6 % fast).
    for (const Case c : {Case{44100, 700}, Case{22050, 712}}) {
        SoundLayer layer(Options().Rate(c.rate));
        ASSERT_TRUE(layer.started());
        ASSERT_TRUE(SD_SetMusicMode(MUSIC_ADLIB));
        std::vector<Command> song;
        for (int i = 0; i < 2000; i++)
            song.push_back({0xA4, uint8_t(i), 1});
        layer.InstallAudioChunk(kSongChunk, SongChunk(song));
        SD_StartMusic(kSongChunk);
        RecordFmWrites(true);
        layer.Mix(c.rate, 512);  // block by block, as the mixer asks
        EXPECT_EQ(CountWritesTo(0xA4), c.commandsInOneSecond) << c.rate;
    }
}

// ---------------------------------------------------------------------------------------
// FM output

TEST(SoundFm, A440InstrumentSoundsAt440Hertz)
{
    SoundLayer layer{Options()};
    ASSERT_TRUE(layer.started());
    ASSERT_TRUE(SD_SetSoundMode(FX_ADLIB));
    // Block 6, frequency number 145: 145 * 49716 / 2^14 = 440.0 Hz.
    layer.InstallFmEffect(30, FmEffectChunk(1, 6, Bytes(300, 145), SineInstrument()));
    SD_PlaySound(30);

    const std::vector<int16_t> out = layer.Mix(44100 * 3 / 2);
    std::vector<int16_t> left(out.size() / 2);
    int peak = 0, unequal = 0;
    for (size_t i = 0; i < left.size(); i++) {
        left[i] = out[2 * i];
        unequal += out[2 * i] != out[2 * i + 1];
        peak = std::max(peak, std::abs(int(left[i])));
    }
    EXPECT_EQ(unequal, 0);
    EXPECT_GT(peak, 1000);
    const double f = MeasureFrequency(left, 4410, 4410 + 44100, 44100);
    EXPECT_NEAR(f, 440.0, 0.5);
}

// The hook renders the frames between register writes in one piece; what comes out must be
// what a tick-by-tick rendering gives, on every core and whatever blocks the mixer asks for.
// Blocks of one tick (63 frames at 44100 Hz) render every tick on its own. The one core whose
// output depends on its block lengths is rendered tick by tick; for it only blocks that end
// on a tick, or rarely inside one, compare.
TEST(SoundFm, OutputDoesNotDependOnTheMixerBlocks)
{
    std::vector<Command> song = {{0x20 + 1, 0x21, 0}, {0x23 + 1, 0x21, 0}, {0x40 + 1, 0x10, 0},
                                 {0x43 + 1, 0x00, 0}, {0x60 + 1, 0xF4, 0}, {0x63 + 1, 0xF3, 0},
                                 {0x80 + 1, 0x45, 0}, {0x83 + 1, 0x46, 0}};
    for (int i = 0; i < 60; i++) {
        song.push_back({0xB1, 0, 0});
        song.push_back({0xA1, uint8_t(40 + i * 7), 0});
        song.push_back({0xB1, uint8_t(0x20 | 4 << 2 | (i & 1)), uint16_t(1 + i % 9)});
    }
    for (int c = 0; c < PL_FmCoreCount(); c++) {
        SCOPED_TRACE(PL_FmCoreName(c));
        setenv("BRAKMOR_OPL", PL_FmCoreName(c), 1);
        std::vector<std::vector<int16_t>> outputs;
        bool tickBlocks = false;
        for (const int block : {63, 441, 4096, 100}) {
            SoundLayer layer{Options()};
            ASSERT_TRUE(layer.started());
            ASSERT_EQ(samplesPerTick, 63);
            tickBlocks = PL_FmNeedsTickBlocks();
            ASSERT_TRUE(SD_SetSoundMode(FX_ADLIB));
            ASSERT_TRUE(SD_SetMusicMode(MUSIC_ADLIB));
            layer.InstallAudioChunk(kSongChunk, SongChunk(song));
            layer.InstallFmEffect(30, FmEffectChunk(1, 5, Bytes{145, 0, 150, 160, 0, 170, 99},
                                                    SineInstrument()));
            SD_StartMusic(kSongChunk);
            SD_PlaySound(30);
            outputs.push_back(layer.Mix(22050, block));
        }
        int peak = 0;
        for (int16_t v : outputs[0])
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 1000);
        EXPECT_TRUE(outputs[1] == outputs[0]) << "blocks of 441 frames";
        EXPECT_TRUE(outputs[2] == outputs[0]) << "blocks of 4096 frames";
        if (!tickBlocks) {
            EXPECT_TRUE(outputs[3] == outputs[0]) << "blocks of 100 frames";
        }
    }
    unsetenv("BRAKMOR_OPL");
}

TEST(SoundFm, WithoutTheChipEverythingIsSilentAndSafe)
{
    SoundLayer layer{Options()};
    ASSERT_TRUE(layer.started());
    PL_FmShutdown();
    ASSERT_TRUE(SD_SetSoundMode(FX_ADLIB));
    ASSERT_TRUE(SD_SetMusicMode(MUSIC_ADLIB));
    layer.InstallFmEffect(30, FmEffectChunk(1, 6, Bytes(50, 145), SineInstrument()));
    layer.InstallAudioChunk(kSongChunk, SongChunk(kSong));
    SD_PlaySound(30);
    SD_StartMusic(kSongChunk);
    for (int16_t s : layer.Mix(22050))
        ASSERT_EQ(s, 0);
    // The effect still runs its course, so waiting for it ends; the song goes on.
    EXPECT_EQ(SD_SoundPlaying(), 0);
    EXPECT_TRUE(SD_MusicPlaying());
}

// ---------------------------------------------------------------------------------------
// The audio thread

TEST(SoundThreads, MainThreadControlWhileTheMixerRuns)
{
    SoundLayer layer(Options().Buffer(256).Running());
    ASSERT_TRUE(layer.started());
    ASSERT_TRUE(SD_SetSoundMode(FX_ADLIB));
    ASSERT_TRUE(SD_SetMusicMode(MUSIC_ADLIB));
    SD_SetDigiDevice(DIGI_MIXER);
    BuildDigiMap();
    for (int s = 0; s < NUMSOUNDS; s++)
        layer.InstallFmEffect(s, FmEffectChunk(uint16_t(s % 4), 4, Bytes(3, 60), SineInstrument()));
    std::vector<Command> song;
    for (int i = 0; i < 400; i++)
        song.push_back({uint8_t(0xA1 + i % 8), uint8_t(i), 1});
    layer.InstallAudioChunk(kSongChunk, SongChunk(song));

    for (int round = 0; round < 200; round++) {
        SD_PlaySound(round % NUMSOUNDS);
        if (round % 10 == 0)
            SD_StartMusic(kSongChunk);
        if (round % 10 == 5)
            SD_ContinueMusic(kSongChunk, SD_MusicOff());
        (void)SD_SoundPlaying();
        if (round % 50 == 49)
            SD_StopSound();
        SDL_Delay(1);
    }
    // The mixer keeps the song going on its own thread.
    SD_StartMusic(kSongChunk);
    SDL_Delay(200);
    EXPECT_GT(SD_MusicOff(), 0);
    SD_StopSound();
    EXPECT_EQ(SD_SoundPlaying(), 0);
}

// ---------------------------------------------------------------------------------------
// Through the real mixer, captured by the disk driver

class SoundCapture : public ::testing::Test {
protected:
    void Start(Options o)
    {
        o.Disk(capturePath);
        layer = std::make_unique<SoundLayer>(o);
        ASSERT_TRUE(layer->started());
        // Layers that know the sounds' priorities: every FM effect is loaded.
        for (int s = 0; s < NUMSOUNDS; s++)
            layer->InstallFmEffect(s, FmEffectChunk(1, 6, Bytes(141, 145), SineInstrument()));
        BuildDigiMap();
    }
    // Waits for `frames` more frames than written now, then stops and reads the capture.
    Capture Record(long frames)
    {
        const long now = FileBytes(capturePath);
        EXPECT_TRUE(WaitForCapture(capturePath, now + 4 * frames + 4 * 8192));
        layer.reset();
        return ReadCapture(capturePath);
    }

    TempDir out{"capture"};
    std::string capturePath = out.file("out.raw");
    std::unique_ptr<SoundLayer> layer;
};

TEST_F(SoundCapture, DigitizedEffectHasItsLengthAndStereoBalance)
{
    struct Case {
        int left, right;
        double rightOverLeft;
    };
    const Case cases[] = {{0, 0, 1.0}, {0, 8, 127.0 / 255.0}, {8, 0, 255.0 / 127.0}, {0, 4, 191.0 / 255.0}};
    for (const Case& c : cases) {
        // 1761 samples at 7042 Hz: 11028 frames at 44100 Hz.
        Start(Options().Digi({SquareSamples(1761, 8)}));
        SD_SetDigiDevice(DIGI_MIXER);
        SD_PositionSound(c.left, c.right);
        ASSERT_GT(SD_PlaySound(21), 0);
        const Capture cap = Record(11028 + 22050);

        const std::vector<Burst> bursts = FindBursts(cap, 200, 100);
        ASSERT_EQ(bursts.size(), 1u) << c.left << "," << c.right;
        EXPECT_NEAR(double(bursts[0].length()), 11028.0, 40.0);
        const double ratio = SideEnergy(cap.right, bursts[0].first, bursts[0].last) /
                             SideEnergy(cap.left, bursts[0].first, bursts[0].last);
        EXPECT_NEAR(ratio, c.rightOverLeft, 0.01 * c.rightOverLeft) << c.left << "," << c.right;
    }
}

TEST_F(SoundCapture, FmEffectHasItsLengthAndPitchOnBothSides)
{
    Start(Options());
    ASSERT_TRUE(SD_SetSoundMode(FX_ADLIB));
    SD_PlaySound(5);
    const Capture cap = Record(44100 + 22050);

    // 141 steps of 5 ticks: the last step keys off as it comes, so 140 steps sound: one second.
    const std::vector<Burst> bursts = FindBursts(cap, 200, 200);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_NEAR(double(bursts[0].length()), 44100.0, 441.0);
    EXPECT_EQ(cap.left, cap.right);
    EXPECT_NEAR(MeasureFrequency(cap.left, bursts[0].first + 2000, bursts[0].last - 2000, 44100),
                440.0, 0.5);
}

TEST_F(SoundCapture, SongLoopsWithItsNotesInPlace)
{
    Start(Options());
    ASSERT_TRUE(SD_SetMusicMode(MUSIC_ADLIB));
    // Channel 1 (operators 1 and 4): a sine held for half a second, then silent for half a
    // second; the song is one second long.
    const Instrument i = SineInstrument();
    const std::vector<Command> song = {
        {0x21, i.modChar, 0},    {0x24, i.carChar, 0},    {0x41, i.modScale, 0},
        {0x44, i.carScale, 0},   {0x61, i.modAttack, 0},  {0x64, i.carAttack, 0},
        {0x81, i.modSustain, 0}, {0x84, i.carSustain, 0}, {0xC1, 0, 0},
        {0xA1, 145, 0},          {0xB1, 0x20 | 6 << 2, 350}, {0xB1, 6 << 2, 349},
        {0xA1, 145, 0},  // at tick 699: the song starts again in the next tick
    };
    layer->InstallAudioChunk(kSongChunk, SongChunk(song));
    SD_StartMusic(kSongChunk);
    const Capture cap = Record(3 * 44100);

    const std::vector<Burst> bursts = FindBursts(cap, 200, 200);
    ASSERT_GE(bursts.size(), 2u);
    EXPECT_NEAR(double(bursts[0].length()), 22050.0, 300.0);
    EXPECT_NEAR(double(bursts[1].length()), 22050.0, 300.0);
    EXPECT_NEAR(double(bursts[1].first - bursts[0].first), 44100.0, 64.0);
    EXPECT_EQ(cap.left, cap.right);
}

TEST_F(SoundCapture, SilenceWhenTheDevicesAreOff)
{
    Start(Options().Digi({SquareSamples(1761, 8)}));
    EXPECT_EQ(SD_PlaySound(21), 0);
    EXPECT_EQ(SD_PlaySound(5), 0);
    layer->InstallAudioChunk(kSongChunk, SongChunk(kSong));
    SD_StartMusic(kSongChunk);
    const Capture cap = Record(44100);
    ASSERT_GT(cap.frames(), 44100u);
    EXPECT_TRUE(FindBursts(cap, 0, 0).empty());
}

}  // namespace
