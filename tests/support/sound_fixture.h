// A running sound layer over a small page file and hand-made audio chunks, for the sound
// tests. The mixer can be held paused so a test drives the music hook tick by tick on its own
// thread; register writes that reach the FM chip can be recorded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ks_sd.h"
#include "support/process.h"

namespace soundtest {

using Bytes = std::vector<uint8_t>;

// 8-bit unsigned samples: a square wave of the given half period around 128.
Bytes SquareSamples(int count, int halfPeriod = 4, int amplitude = 100);

// An FM effect chunk as stored in the audio archive.
Bytes FmEffectChunk(uint16_t priority, uint8_t block, const Bytes& steps,
                    const Instrument& instrument);
// A pure sine on the carrier (the modulator is silenced), held while the key is down.
Instrument SineInstrument();

struct Command {
    uint8_t reg, value;
    uint16_t delay;
};
// A song chunk; with `lengthPrefix` the stream follows a word holding its length.
Bytes SongChunk(const std::vector<Command>& commands, bool lengthPrefix = true);

// Register writes recorded from the FM adapter.
extern std::vector<std::pair<int, int>> fmWrites;
void RecordFmWrites(bool on);

struct Options {
    int rate = 44100;
    int bufferFrames = 1024;
    std::vector<Bytes> digiSounds;  // the page file's digitized sounds
    std::string audioDriver;        // empty: the environment's (dummy in ctest)
    std::string captureFile;        // for the disk driver
    // Milliseconds the disk driver waits after each buffer. At 1 it mixes many times faster
    // than real time, so a test that changes something while a sound plays would race the
    // audio thread; RealTime() paces it like a sound card.
    int diskDelayMs = 1;
    // The device is opened and paused before the sound layer starts, so the mixer never runs
    // the music hook and the test drives SD_MixFmOutput itself, tick by tick.
    bool pauseMixer = true;

    Options& Rate(int r) { rate = r; return *this; }
    Options& Buffer(int frames) { bufferFrames = frames; return *this; }
    Options& Digi(std::vector<Bytes> sounds) { digiSounds = std::move(sounds); return *this; }
    Options& Disk(const std::string& file)
    {
        audioDriver = "disk";
        captureFile = file;
        pauseMixer = false;
        return *this;
    }
    Options& Running() { pauseMixer = false; return *this; }
    Options& RealTime()
    {
        diskDelayMs = bufferFrames * 1000 / rate;
        return *this;
    }
};

// Starts SDL audio, writes and opens the page file, runs SD_Startup; the destructor shuts
// everything down again (also the audio chunks given to InstallAudioChunk).
class SoundLayer {
public:
    explicit SoundLayer(const Options& options);
    ~SoundLayer();
    SoundLayer(const SoundLayer&) = delete;
    SoundLayer& operator=(const SoundLayer&) = delete;

    bool started() const { return started_; }
    const std::string& dir() const { return dir_.path(); }

    // Puts bytes into audio chunk `chunk` as if the archive had loaded them.
    void InstallAudioChunk(int chunk, const Bytes& bytes);
    void InstallFmEffect(int sound, const Bytes& bytes) { InstallAudioChunk(81 + sound, bytes); }

    // Runs the hook for `frames` output frames in blocks of `block` frames; returns them.
    std::vector<int16_t> Mix(int frames, int block = 512);
    // Runs exactly `ticks` FM ticks (the hook starts a tick at every samplesPerTick frames).
    void Ticks(int ticks);

private:
    TempDir dir_;
    std::string oldCwd_;
    bool started_ = false;
    std::vector<int> installed_;
    std::vector<int32_t> chunkSizes_;
};

// Stereo frames captured by the disk driver: left and right channel separately.
struct Capture {
    std::vector<int16_t> left, right;
    size_t frames() const { return left.size(); }
};
Capture ReadCapture(const std::string& path);
// Waits (real time, at most `timeoutMs` by the clock) until the capture file holds at least
// `bytes` bytes.
bool WaitForCapture(const std::string& path, long bytes, int timeoutMs = 20000);
long FileBytes(const std::string& path);

// A run of frames where either side exceeds the threshold, with gaps shorter than `gap`
// frames bridged.
struct Burst {
    size_t first, last;  // inclusive
    size_t length() const { return last - first + 1; }
};
std::vector<Burst> FindBursts(const Capture& c, int threshold, size_t gap);
// Sum of absolute sample values of each side over [first, last].
double SideEnergy(const std::vector<int16_t>& side, size_t first, size_t last);
// Frequency from rising zero crossings of a mono signal over [first, last].
double MeasureFrequency(const std::vector<int16_t>& mono, size_t first, size_t last, int rate);

}  // namespace soundtest
