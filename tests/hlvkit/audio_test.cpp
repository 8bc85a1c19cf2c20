// The FM content tools: the score compiler, the effect compiler, and the songs and effects of
// the Halvard data set, played through the engine's own music player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cstring>

#include "audio/audio.h"
#include "audio/listen.h"
#include "sounds/digisounds.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "pl_clock.h"
#include "support/process.h"
#include "support/sound_fixture.h"

namespace {

using hlv::CompiledSong;

struct Cmd {
    int reg, value, delay;
    bool operator==(const Cmd&) const = default;
};

std::vector<Cmd> Commands(const std::vector<uint8_t>& chunk)
{
    std::vector<Cmd> cmds;
    const size_t length = size_t(chunk[0] | chunk[1] << 8);
    EXPECT_EQ(length + 2, chunk.size());
    for (size_t at = 2; at + 4 <= chunk.size(); at += 4)
        cmds.push_back({chunk[at], chunk[at + 1], chunk[at + 2] | chunk[at + 3] << 8});
    return cmds;
}

// Absolute tick of every command.
std::vector<std::pair<int, Cmd>> Timed(const std::vector<Cmd>& cmds)
{
    std::vector<std::pair<int, Cmd>> out;
    int tick = 0;
    for (const Cmd& c : cmds) {
        out.push_back({tick, c});
        tick += c.delay;
    }
    return out;
}

std::string ReadAsset(const std::string& name)
{
    std::ifstream in(std::string(BRAKMOR_SOURCE_DIR) + "/assets/halvard/music/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------------------------------------------------------------------------------
// Pitches

TEST(FmPitch, NotesLandOnTheirFrequencies)
{
    struct Case {
        int semitone;
        double hertz;
    };
    for (const Case c : {Case{69, 440.0}, Case{57, 220.0}, Case{60, 261.63}, Case{33, 55.0}, Case{93, 1760.0}}) {
        const hlv::FmPitch p = hlv::PitchOf(c.semitone);
        EXPECT_LE(p.fnum, 1023);
        EXPECT_GE(p.fnum, 512) << "the lowest block that fits keeps the most resolution";
        EXPECT_NEAR(hlv::FrequencyOf(p.fnum, p.block), c.hertz, c.hertz * 0.002) << c.semitone;
    }
}

// ---------------------------------------------------------------------------------------
// Scores

const char* kSmallScore = R"(
title Test
tempo 105            # 400 ticks per beat, 100 per step
instrument plain 21 21 3F 00 F0 F0 0F 0F 00 00 0C
pattern up
  a4/4 -/2 r/2 | c5/8
end
drumpattern beat
  k/8 sh/8
end
voice 2 plain vol 3 : up up+12
drums : beat*2
)";

TEST(Score, CompilesNotesDrumsAndTheLoopEnd)
{
    CompiledSong song;
    std::vector<std::string> errors;
    ASSERT_TRUE(hlv::CompileScore(kSmallScore, "small", &song, &errors)) << errors[0];
    EXPECT_EQ(song.title, "Test");
    EXPECT_EQ(song.loopTicks, 32 * 100);
    EXPECT_EQ(song.voices, 1);
    EXPECT_TRUE(song.drums);
    EXPECT_EQ(song.notes, 4 + 4);

    const auto timed = Timed(Commands(song.chunk));
    // The values written to a register in one tick, in order.
    auto at = [&](int tick, int reg) {
        std::vector<int> values;
        for (const auto& t : timed)
            if (t.first == tick && t.second.reg == reg)
                values.push_back(t.second.value);
        return values;
    };
    using V = std::vector<int>;
    // Tick 0 opens with rhythm mode, then channel 2's operators (offsets 2 and 5) with the
    // carrier 3 quieter, then the first note: A4 is F-number 580 in block 4.
    EXPECT_EQ(timed.front().second, (Cmd{0xBD, 0x20, 0}));
    EXPECT_EQ(at(0, 0x45), V{0x03 + 6 + 14});  // the chip's headroom and the mixer's room
    EXPECT_EQ(at(0, 0x42), V{0x3F});  // the modulator is left alone in FM connection
    EXPECT_EQ(at(0, 0xC2), V{0x0C});
    EXPECT_EQ(at(0, 0xA2), V{580 & 0xFF});
    EXPECT_EQ(at(0, 0xB2), V{0x20 | 4 << 2 | 580 >> 8});
    // The tied note lasts 6 steps (600 ticks); its key goes up a tick early.
    EXPECT_EQ(at(599, 0xB2), V{4 << 2 | 580 >> 8});
    // C5 at step 8, then the pattern an octave up from step 16.
    EXPECT_EQ(at(800, 0xB2), V{0x20 | hlv::PitchOf(72).block << 2 | hlv::PitchOf(72).fnum >> 8});
    EXPECT_EQ(at(1600, 0xA2), V{hlv::PitchOf(81).fnum & 0xFF});
    // Drums: each hit clears the keys and sets its own, so a repeated drum sounds again.
    EXPECT_EQ(at(0, 0xBD), (V{0x20, 0x20, 0x20 | 0x10}));
    for (int tick : {800, 2400})
        EXPECT_EQ(at(tick, 0xBD), (V{0x20, 0x20 | 0x08 | 0x01})) << tick;
    // The pass ends with a command at its last tick, so the player starts over at 3200.
    EXPECT_EQ(timed.back().first, 3199);
    for (const auto& t : timed)
        EXPECT_LT(t.first, 3200);
}

TEST(Score, ErrorsNameTheLineAndTheFault)
{
    struct Case {
        const char* score;
        const char* message;
    };
    const Case cases[] = {
        {"tempo 100\ninstrument i 21 21 3F 00 F0 F0 0F 0F 00 00 0C\npattern p\n  h4/4\nend\nvoice 1 i : p\n",
         "t:4: 'h4' is not a note"},
        {"tempo 100\ninstrument i 21 21 3F 00 F0 F0 0F 0F 00 00 0C\npattern p\n  c4/4\nend\npattern q\n  c4/8\nend\n"
         "voice 1 i : p\nvoice 2 i : q\n",
         "t:9: this voice is 4 steps long, the song 8"},
        {"instrument i 21 21 3F 00 F0 F0 0F 0F 00 00 0C\npattern p\n  c4/4\nend\nvoice 1 i : p\n", "no tempo line"},
        {"tempo 100\ninstrument i 21 21 3F 00 F0 F0 00 00 00 00 0C\n", "t:2: both sustain bytes are 0"},
        {"tempo 100\ninstrument i 21 21 3F 00 F0 F0 0F 0F 00 00 0C\nvoice 1 i : nothing\n",
         "t:3: no pattern named 'nothing'"},
        {"tempo 100\ninstrument i 21 21 3F 00 F0 F0 0F 0F 00 00 0C\npattern p\n  c4/4\nend\nvoice 6 i : p\n"
         "drumpattern d\n  k/4\nend\ndrums : d\n",
         "channels 6..8 play the drums"},
        {"tempo 100\npattern p\n  r/4 - c4\nend\n", "t:3: a tie '-' must follow a note"},
    };
    for (const Case& c : cases) {
        CompiledSong song;
        std::vector<std::string> errors;
        EXPECT_FALSE(hlv::CompileScore(c.score, "t", &song, &errors)) << c.message;
        ASSERT_FALSE(errors.empty()) << c.message;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
}

// ---------------------------------------------------------------------------------------
// Effects

std::string EffectTable(const std::string& extra)
{
    std::string t = "instrument i 21 21 3F 00 F0 F0 0F 0F 00 00\n";
    for (int n = 1; n < hlv::kSoundCount; n++)
        t += "effect " + std::to_string(n) + " e" + std::to_string(n) + " priority 1 block 4 instrument i\n  hold 9 1\nend\n";
    return t + extra;
}

TEST(Effects, CompileToTheRecordWithAClosingSilentStep)
{
    std::array<hlv::CompiledEffect, hlv::kSoundCount> effects;
    std::vector<std::string> errors;
    const std::string table = EffectTable(
        "effect 0 first priority 300 block 6 instrument i\n"
        "  note a4 2\n  sweep 10 40 4\n  repeat 2\n  trill 1 2 3\n  again\n  rest 1\n  steps 7 8\nend\n");
    ASSERT_TRUE(hlv::CompileEffects(table, "fx", &effects, &errors)) << errors[0];
    const std::vector<uint8_t>& c = effects[0].chunk;
    const std::vector<uint8_t> steps = {145, 145, 10, 20, 30, 40, 1, 2, 1, 1, 2, 1, 0, 7, 8, 0};
    ASSERT_EQ(c.size(), 23 + steps.size());
    EXPECT_EQ(c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24, int(steps.size()));
    EXPECT_EQ(c[4] | c[5] << 8, 300);
    const std::vector<uint8_t> inst = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(c.begin() + 6, c.begin() + 22), inst);
    EXPECT_EQ(c[22], 6);
    EXPECT_EQ(std::vector<uint8_t>(c.begin() + 23, c.end()), steps);
    EXPECT_EQ(effects[0].priority, 300);
    EXPECT_EQ(effects[0].name, "first");
}

TEST(Effects, ErrorsNameTheFault)
{
    struct Case {
        std::string table;
        const char* message;
    };
    const Case cases[] = {
        {EffectTable(""), "sound 0 has no effect"},
        {EffectTable("effect 0 x priority 1 block 4 instrument i\n  note a5 2\nend\n"),
         "note a5 does not fit block 4"},
        {EffectTable("effect 1 x priority 1 block 4 instrument i\n  hold 9 1\nend\n"), "effect 1 is defined twice"},
        {"instrument z 21 21 3F 00 F0 F0 00 00 00 00\n", "fx:1: instrument z has both sustain bytes 0"},
        {EffectTable("effect 0 x priority 1 block 4 instrument i\nend\n"), "effect has no steps"},
        {EffectTable("effect 0 x priority 1 block 4 instrument i\n  hold 300 1\nend\n"),
         "'300' is not a frequency byte"},
    };
    for (const Case& c : cases) {
        std::array<hlv::CompiledEffect, hlv::kSoundCount> effects;
        std::vector<std::string> errors;
        EXPECT_FALSE(hlv::CompileEffects(c.table, "fx", &effects, &errors)) << c.message;
        ASSERT_FALSE(errors.empty()) << c.message;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
}

// The checker listens to each effect through the FM chip: the old push-wall (its instrument
// lacks the sustain bit and stops within milliseconds), the old grunt and breath (below 50 Hz)
// and a click too short to hear are reported; a plain tone of a third of a second is not.
TEST(Effects, TheCheckerHearsEffectsTooShortOrTooLow)
{
    struct Case {
        const char* effect;
        const char* message;  // nullptr: no problem
    };
    const Case cases[] = {
        {"instrument rumble 0F 01 00 00 F0 F0 0F 0F 03 00\n"
         "effect 0 push-wall priority 25 block 1 instrument rumble\n  repeat 30\n    trill 120 96 4\n  again\nend\n",
         "FM effect 81 (sound 0): sounds for"},
        {"instrument voice 61 61 18 00 A4 A4 14 14 00 00\n"
         "effect 0 nothing-to-use priority 15 block 3 instrument voice\n  sweep 130 118 14\nend\n",
         "of its energy lies above 150 Hz"},
        {"instrument voice 61 61 18 00 A4 A4 14 14 00 00\n"
         "effect 0 breath priority 40 block 3 instrument voice\n  sweep 110 90 40\nend\n",
         "of its energy lies above 150 Hz"},
        {"effect 0 blip priority 10 block 6 instrument i\n  note c5 6\nend\n", "sounds for 4"},
        {"effect 0 tone priority 10 block 6 instrument i\n  note a4 40\nend\n", nullptr},
    };
    for (const Case& c : cases) {
        std::array<hlv::CompiledEffect, hlv::kSoundCount> effects;
        std::vector<std::string> errors;
        ASSERT_TRUE(hlv::CompileEffects(EffectTable(c.effect), "fx", &effects, &errors)) << errors[0];
        std::vector<std::vector<uint8_t>> chunks(hlv::kFirstFmChunk + 1);
        chunks[hlv::kFirstFmChunk] = effects[0].chunk;
        const std::vector<std::string> found = hlv::CheckEffectLoudness(chunks);
        if (!c.message) {
            EXPECT_TRUE(found.empty()) << c.effect << found[0];
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.effect;
        EXPECT_NE(found[0].find(c.message), std::string::npos) << found[0];
    }
    // Every effect of the data set passes.
    std::array<hlv::CompiledEffect, hlv::kSoundCount> fx;
    std::vector<std::string> errors;
    ASSERT_TRUE(hlv::CompileEffects(ReadAsset("effects.txt"), "effects.txt", &fx, &errors)) << errors[0];
    std::vector<std::vector<uint8_t>> chunks(hlv::kFirstFmChunk + hlv::kSoundCount);
    for (int n = 0; n < hlv::kSoundCount; n++)
        chunks[size_t(hlv::kFirstFmChunk + n)] = fx[size_t(n)].chunk;
    for (const std::string& p : hlv::CheckEffectLoudness(chunks))
        ADD_FAILURE() << p;
}

// ---------------------------------------------------------------------------------------
// The Halvard sounds

TEST(HalvardAudio, ImportantEffectsOutrankRoutineOnes)
{
    std::array<hlv::CompiledEffect, hlv::kSoundCount> fx;
    std::vector<std::string> errors;
    ASSERT_TRUE(hlv::CompileEffects(ReadAsset("effects.txt"), "effects.txt", &fx, &errors)) << errors[0];
    const int important[] = {9, 21, 66, 51, 41, 29, 56, 77, 40, 44};  // deaths, alerts, the lift
    const int routine[] = {0, 5, 4, 39, 42, 18, 19, 24, 31};           // bumps, clicks, doors, shots
    for (int a : important)
        for (int b : routine)
            EXPECT_GT(fx[size_t(a)].priority, fx[size_t(b)].priority) << a << " over " << b;
    for (int n = 0; n < hlv::kSoundCount; n++) {
        const std::vector<uint8_t>& c = fx[size_t(n)].chunk;
        EXPECT_FALSE(c[6 + 6] == 0 && c[6 + 7] == 0) << n;
    }
}

struct SongFacts {
    int song;
    CompiledSong compiled;
};

std::vector<SongFacts> AllSongs()
{
    std::vector<SongFacts> songs;
    for (int n = 0; n < hlv::kSongCount; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "song%02d.score", n);
        SongFacts f{n, {}};
        std::vector<std::string> errors;
        EXPECT_TRUE(hlv::CompileScore(ReadAsset(name), name, &f.compiled, &errors))
            << (errors.empty() ? name : errors[0]);
        songs.push_back(f);
    }
    return songs;
}

TEST(HalvardAudio, TheMainSongsAreFullDistinctPieces)
{
    const std::vector<SongFacts> songs = AllSongs();
    std::set<std::vector<uint8_t>> distinct;
    for (int n : {14, 16, 20, 23, 4, 0}) {
        const CompiledSong& s = songs[size_t(n)].compiled;
        const double seconds = s.loopTicks / 700.0;
        EXPECT_GE(seconds, 30.0) << n;
        EXPECT_LE(seconds, 120.0) << n;
        EXPECT_TRUE(s.drums) << n;
        EXPECT_GE(s.voices, 3) << n << ": melody, bass and harmony";
        EXPECT_FALSE(s.title.empty()) << n;
        distinct.insert(s.chunk);
    }
    EXPECT_EQ(distinct.size(), 6u);
    for (const SongFacts& f : songs)
        EXPECT_GE(f.compiled.loopTicks, 700 * 10) << f.song;
}

// The share of the energy of the left channel of `samples` (stereo, `count` values) that lies
// between `low` and `high` Hz: two second-order filters, a high-pass then a low-pass.
double BandShare(const std::vector<int16_t>& samples, int count, double low, double high)
{
    struct Biquad {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        Biquad(double hz, bool highPass)
        {
            const double w = 2 * M_PI * hz / 44100, alpha = std::sin(w) / (2 * 0.7071), c = std::cos(w), a0 = 1 + alpha;
            b0 = (highPass ? (1 + c) / 2 : (1 - c) / 2) / a0;
            b1 = (highPass ? -(1 + c) : (1 - c)) / a0;
            b2 = b0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
        }
        double operator()(double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }
    } hp(low, true), lp(high, false);
    double all = 0, band = 0;
    for (int i = 0; i + 1 < count && size_t(i) < samples.size(); i += 2) {
        const double x = samples[size_t(i)], y = lp(hp(x));
        all += x * x, band += y * y;
    }
    return all > 0 ? band / all : 0;
}

// The root-mean-square level of the left channel of `samples` (stereo) in each of `count`
// blocks of 10 ms from frame `from` on.
std::vector<double> BlockLevels(const std::vector<int16_t>& samples, size_t from, int count)
{
    std::vector<double> levels;
    for (size_t block = 0; block < size_t(count); block++) {
        double energy = 0;
        for (size_t i = 0; i < 441; i++) {
            const double v = samples[2 * (from + block * 441 + i)];
            energy += v * v;
        }
        levels.push_back(std::sqrt(energy / 441));
    }
    return levels;
}

// Pearson's correlation of two series of the same length; 0 when either is flat.
double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double meanA = std::accumulate(a.begin(), a.end(), 0.0) / double(a.size());
    const double meanB = std::accumulate(b.begin(), b.end(), 0.0) / double(b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); i++) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Through the engine's music player: every song sounds without clipping and with presence,
// the main songs sound for nearly all of their pass, and a second pass starts as the first did.
TEST(HalvardAudio, SongsPlayCleanlyAndLoop)
{
    const std::vector<SongFacts> songs = AllSongs();
    soundtest::SoundLayer layer{soundtest::Options()};
    ASSERT_TRUE(layer.started());
    ASSERT_TRUE(SD_SetMusicMode(MUSIC_ADLIB));
    const std::set<int> main = {14, 16, 20, 23, 4, 0};

    for (const SongFacts& f : songs) {
        layer.InstallAudioChunk(STARTMUSIC + f.song, f.compiled.chunk);
        SD_StartMusic(STARTMUSIC + f.song);
        const int passFrames = f.compiled.loopTicks * samplesPerTick;
        const std::vector<int16_t> out = layer.Mix(passFrames + 44100);
        SD_MusicOff();

        int peak = 0;
        long quietBlocks = 0, blocks = 0;
        for (size_t at = 0; at + 2 * 4410 <= size_t(2 * passFrames); at += 2 * 4410) {
            int blockPeak = 0;
            for (size_t i = at; i < at + 2 * 4410; i++)
                blockPeak = std::max(blockPeak, std::abs(int(out[i])));
            peak = std::max(peak, blockPeak);
            quietBlocks += blockPeak < 500;
            blocks++;
        }
        // Presence: the share of the song's energy between 1 and 4 kHz, where small speakers
        // and the ear are most sensitive; a song without it sounds dull and far away.
        const double presence = BandShare(out, 2 * passFrames, 1000, 4000);
        EXPECT_GE(presence, 0.10) << "song " << f.song << " has little between 1 and 4 kHz";
        EXPECT_LT(peak, 32000) << "song " << f.song << " clips";
        EXPECT_GT(peak, 4000) << "song " << f.song;
        if (main.count(f.song)) {
            EXPECT_LE(quietBlocks, blocks / 10) << "song " << f.song << " is silent too long";
        }

        // The second pass starts as the first did: over the first second, its loudness rises
        // and falls with the first's, 10 ms at a time. Notes still releasing from the end of
        // the first pass add to the second's level, so the level itself is compared loosely.
        const std::vector<double> firstLevels = BlockLevels(out, 0, 100);
        const std::vector<double> secondLevels = BlockLevels(out, size_t(passFrames), 100);
        EXPECT_GE(Correlation(firstLevels, secondLevels), 0.85) << "song " << f.song;
        const double first = std::accumulate(firstLevels.begin(), firstLevels.end(), 0.0);
        const double second = std::accumulate(secondLevels.begin(), secondLevels.end(), 0.0);
        EXPECT_NEAR(second / first, 1.0, 0.25) << "song " << f.song;
    }
}

}  // namespace

namespace {

// The built data set as the game loads it: every FM effect is heard and ends, every
// digitized version is prepared.
TEST(HalvardAudio, EveryEffectOfTheDataSetSoundsAndEnds)
{
    const ProcessResult r = RunInChild([] {
        PL_UseVirtualClock();
        if (chdir(BRAKMOR_DATA_DIR) != 0 || SDL_Init(SDL_INIT_AUDIO) != 0)
            std::exit(3);
        std::strcpy(extension, "hlv");
        std::strcpy(graphext, "hlv");
        std::strcpy(audioext, "hlv");
        optSampleRate = 44100;
        optAudioBuffer = 1024;
        Mix_OpenAudio(optSampleRate, AUDIO_S16LSB, 2, optAudioBuffer);
        SDL_PauseAudio(1);  // this test runs the music hook itself
        SDL_Delay(30);
        PM_Open();
        SD_Startup();
        CA_Startup();
        BuildDigiMap();
        for (int s = 0; s < NUMSOUNDS; s++)
            if (DigiMap[s] != -1 && !SoundChunks[DigiMap[s]])
                std::printf("sound %d: digitized version %d not prepared\n", s, DigiMap[s]);
        SD_SetSoundMode(FX_ADLIB);
        CA_LoadAllSounds();

        std::vector<int16_t> block(2 * 441);
        for (int s = 0; s < NUMSOUNDS; s++) {
            SD_PlaySound(s);
            int peak = 0, blocks = 0;
            // Sound 0 cannot be told from "none" by SD_SoundPlaying: give it a fixed time.
            while ((s == 0 ? blocks < 20 : SD_SoundPlaying() != 0) && blocks < 400) {
                SD_MixFmOutput(nullptr, reinterpret_cast<uint8_t*>(block.data()), 441 * 4);
                for (int16_t v : block)
                    peak = std::max(peak, std::abs(int(v)));
                blocks++;
            }
            if (peak < 1500)
                std::printf("sound %d is too quiet (peak %d)\n", s, peak);
            if (blocks >= 400)
                std::printf("sound %d lasts more than 4 seconds\n", s);
            // Let the release die away before the next one.
            for (int i = 0; i < 20; i++)
                SD_MixFmOutput(nullptr, reinterpret_cast<uint8_t*>(block.data()), 441 * 4);
        }
        std::printf("done\n");
        std::fflush(stdout);
        std::_Exit(0);
    }, 60000);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "done\n");
}

}  // namespace

namespace {

// Through the real mixer (SDL_mixer adding the digitized channels to the FM music and
// saturating at full scale, captured by the disk driver): the loudest moment of any song plus
// the two loudest digitized effects stays below full scale, so nothing the game can play at
// once clips. Then the loudest song is played with two shots fired over and over, and no
// sample of the capture reaches full scale.
TEST(HalvardAudio, MusicAndTwoEffectsStayBelowFullScaleInTheMixer)
{
    const std::vector<SongFacts> songs = AllSongs();
    hlv::DataSet digi;
    hlv::AddDigiSounds(digi, "");
    TempDir out{"mixer-levels"};
    const std::string capture = out.file("out.raw");
    soundtest::Options o;
    o.Digi(digi.digiSounds).Disk(capture);
    o.diskDelayMs = 0;
    auto layer = std::make_unique<soundtest::SoundLayer>(o);
    ASSERT_TRUE(layer->started());
    BuildDigiMap();
    SD_SetDigiDevice(DIGI_MIXER);
    ASSERT_TRUE(SD_SetMusicMode(MUSIC_ADLIB));
    for (const SongFacts& f : songs)
        layer->InstallAudioChunk(STARTMUSIC + f.song, f.compiled.chunk);

    // Plays something for `frames`, then returns the range of the capture it filled.
    auto record = [&](long frames) {
        const long from = soundtest::FileBytes(capture) / 4;
        EXPECT_TRUE(soundtest::WaitForCapture(capture, (from + frames) * 4, 60000));
        return std::make_pair(from, soundtest::FileBytes(capture) / 4);
    };
    struct Range {
        int what;
        std::pair<long, long> frames;
    };
    std::vector<Range> songRanges, effectRanges;
    for (const SongFacts& f : songs) {
        SD_StartMusic(STARTMUSIC + f.song);
        songRanges.push_back({f.song, record(std::min(f.compiled.loopTicks * samplesPerTick, 44100 * 40))});
        SD_MusicOff();
    }
    record(22050);  // let the last notes die away
    for (int i = 0; i < hlv::kDigiSoundCount; i++) {
        SD_PlayDigitized(uint16_t(i), 0, 0);
        effectRanges.push_back({i, record(long(digi.digiSounds[size_t(i)].size()) * 44100 / hlv::kDigiRate + 4410)});
    }
    layer.reset();
    soundtest::Capture cap = soundtest::ReadCapture(capture);
    auto peak = [&](std::pair<long, long> r) {
        int top = 0;
        for (long i = r.first; i < r.second && size_t(i) < cap.frames(); i++)
            top = std::max({top, std::abs(int(cap.left[size_t(i)])), std::abs(int(cap.right[size_t(i)]))});
        return top;
    };
    int musicPeak = 0, loudestSong = 0;
    for (const Range& r : songRanges)
        if (peak(r.frames) > musicPeak)
            musicPeak = peak(r.frames), loudestSong = r.what;
    std::vector<std::pair<int, int>> effects;  // peak, index
    for (const Range& r : effectRanges)
        effects.push_back({peak(r.frames), r.what});
    std::sort(effects.rbegin(), effects.rend());
    const int worst = musicPeak + effects[0].first + effects[1].first;
    std::printf("mixer: loudest song %d peaks at %d; loudest effects %d (%s) and %d (%s); worst case %d of 32767\n",
                loudestSong, musicPeak, effects[0].first, hlv::DigiSoundName(effects[0].second).c_str(),
                effects[1].first, hlv::DigiSoundName(effects[1].second).c_str(), worst);
    EXPECT_LT(worst, 32767);

    // The loudest song with the two loudest effects struck together every 0.3 s.
    TempDir again{"mixer-fight"};
    o.captureFile = again.file("out.raw");
    layer = std::make_unique<soundtest::SoundLayer>(o);
    ASSERT_TRUE(layer->started());
    BuildDigiMap();
    SD_SetDigiDevice(DIGI_MIXER);
    ASSERT_TRUE(SD_SetMusicMode(MUSIC_ADLIB));
    layer->InstallAudioChunk(STARTMUSIC + loudestSong, songs[size_t(loudestSong)].compiled.chunk);
    SD_StartMusic(STARTMUSIC + loudestSong);
    for (int shot = 0; shot < 60; shot++) {
        SD_PlayDigitized(uint16_t(effects[0].second), 0, 0);
        SD_PlayDigitized(uint16_t(effects[1].second), 0, 0);
        const long now = soundtest::FileBytes(o.captureFile);
        soundtest::WaitForCapture(o.captureFile, now + 4 * 13230, 20000);
    }
    layer.reset();
    cap = soundtest::ReadCapture(o.captureFile);
    long clipped = 0;
    for (size_t i = 0; i < cap.frames(); i++)
        clipped += std::abs(int(cap.left[i])) >= 32767 || std::abs(int(cap.right[i])) >= 32767;
    std::printf("mixer: song %d with two effects for %.1f s: %ld clipped frames\n", loudestSong, cap.frames() / 44100.0, clipped);
    EXPECT_EQ(clipped, 0);
}

}  // namespace
