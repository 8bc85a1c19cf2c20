#include "pl_fm.h"

#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/temuopl.h>
#include <adplug/wemuopl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// The emulator core is C; its header declares no linkage of its own.
extern "C" {
#include <adplug/fmopl.h>
}

namespace {

// One chip on one of the library's cores. Every core renders mono except the OPL3 one, which
// always renders both sides, the right a little behind the left; its left side is used for
// both, as the chip has one output.
class Core {
public:
    virtual ~Core() = default;
    virtual void Write(int reg, int value) = 0;
    // Renders `frames` (at most kChunk) stereo frames into `buffer`.
    virtual void Render(int16_t* buffer, int frames) = 0;
};

// Blocks handed to the library's cores at a time: the ones that keep a mixing buffer size it
// on their first block, done at creation, so rendering on the audio thread allocates nothing.
constexpr int kChunk = 512;

// Spreads `frames` mono samples to both sides of `stereo`. The mono samples are rendered
// into a buffer of their own, so this is one forward pass the compiler turns into vector
// code (in place it would have to run backwards, a sample at a time).
void SpreadMono(const int16_t* __restrict mono, int16_t* __restrict stereo, int frames)
{
    for (int i = 0; i < frames; i++) {
        stereo[2 * i] = mono[i];
        stereo[2 * i + 1] = mono[i];
    }
}

// The fmopl.h core driven directly, without the library's class around it.
class DirectCore : public Core {
public:
    DirectCore(int clock, int rate) : chip_(OPLCreate(OPL_TYPE_YM3812, clock, rate)) {}
    ~DirectCore() override
    {
        if (chip_)
            OPLDestroy(chip_);
    }
    bool ok() const { return chip_ != nullptr; }
    void Write(int reg, int value) override
    {
        OPLWrite(chip_, 0, reg);
        OPLWrite(chip_, 1, value);
    }
    void Render(int16_t* buffer, int frames) override
    {
        YM3812UpdateOne(chip_, mono_, frames);
        SpreadMono(mono_, buffer, frames);
    }

private:
    FM_OPL* chip_;
    int16_t mono_[kChunk];
};

// A core behind the library's Copl interface.
template <typename Opl, bool kStereo>
class CoplCore : public Core {
public:
    template <typename... Args>
    explicit CoplCore(Args... args) : opl_(args...)
    {
        opl_.init();
        int16_t scratch[2 * kChunk];
        opl_.update(scratch, kChunk);
        opl_.init();
    }
    void Write(int reg, int value) override { opl_.write(reg, value); }
    void Render(int16_t* buffer, int frames) override
    {
        if (!kStereo) {
            opl_.update(mono_, frames);
            SpreadMono(mono_, buffer, frames);
        } else {
            opl_.update(buffer, frames);
            for (int i = 0; i < frames; i++)
                buffer[2 * i + 1] = buffer[2 * i];
        }
    }

private:
    Opl opl_;
    int16_t mono_[kChunk];
};

struct CoreKind {
    const char* name;
    std::unique_ptr<Core> (*make)(int clock, int rate);
    // The output depends on the lengths of the blocks it is rendered in (the Ken Silverman
    // core): it is then rendered tick by tick, as the chip is fed.
    bool tickBlocks = false;
};

// Fastest first; the first is the default.
const CoreKind kCores[] = {
    {"fmopl",
     [](int clock, int rate) -> std::unique_ptr<Core> {
         auto core = std::make_unique<DirectCore>(clock, rate);
         return core->ok() ? std::move(core) : nullptr;
     }},
    {"temu",
     [](int, int rate) -> std::unique_ptr<Core> {
         return std::make_unique<CoplCore<CTemuopl, false>>(rate, true, false);
     }},
    {"emu",
     [](int, int rate) -> std::unique_ptr<Core> {
         return std::make_unique<CoplCore<CEmuopl, false>>(rate, true, false);
     }},
    {"kemu",
     [](int, int rate) -> std::unique_ptr<Core> {
         return std::make_unique<CoplCore<CKemuopl, false>>(rate, true, false);
     },
     true},
    {"wemu",
     [](int, int rate) -> std::unique_ptr<Core> {
         return std::make_unique<CoplCore<CWemuopl, false>>(rate, true, false);
     }},
    {"nuked",
     [](int, int rate) -> std::unique_ptr<Core> {
         return std::make_unique<CoplCore<CNemuopl, true>>(rate);
     }},
};
constexpr int kCoreCount = static_cast<int>(std::size(kCores));

std::unique_ptr<Core> chip;
int chipCore = -1;
// Frames chip 0 has rendered since it was made; read on the thread that renders.
uint64_t framesRendered = 0;
// Set by tests on their thread while the audio thread may be writing registers.
std::atomic<PL_FmWriteObserver> writeObserver{nullptr};

// The core BRAKMOR_OPL names; an unknown name is reported once and the default used.
int ChosenCore()
{
    const char* want = std::getenv("BRAKMOR_OPL");
    if (!want || !*want)
        return 0;
    for (int i = 0; i < kCoreCount; i++)
        if (std::strcmp(want, kCores[i].name) == 0)
            return i;
    static std::string reported;
    if (reported != want) {
        reported = want;
        std::string names;
        for (const CoreKind& k : kCores)
            names += std::string(names.empty() ? "" : ", ") + k.name;
        std::fprintf(stderr, "BRAKMOR_OPL: no FM core named \"%s\" (there are %s); using %s\n",
                     want, names.c_str(), kCores[0].name);
    }
    return 0;
}

}  // namespace

int PL_FmInit(int chips, int clock, int rate)
{
    PL_FmShutdown();
    if (chips != 1 || rate <= 0)
        return -1;
    const int core = ChosenCore();
    chip = kCores[core].make(clock, rate);
    // Four of the library's cores (fmopl, temu, emu, wemu) draw the drums' noise from the C
    // library's rand(). Seeded with each new chip, a song sounds the same every time it is
    // played from the start, whatever else the process did before; nothing else uses rand().
    std::srand(1);
    chipCore = chip ? core : -1;
    return chip ? 0 : -1;
}

void PL_FmShutdown()
{
    chip.reset();
    chipCore = -1;
    framesRendered = 0;
}

bool PL_FmPresent()
{
    return chip != nullptr;
}

int PL_FmCoreCount()
{
    return kCoreCount;
}

const char* PL_FmCoreName(int index)
{
    return index >= 0 && index < kCoreCount ? kCores[index].name : nullptr;
}

const char* PL_FmCurrentCore()
{
    return chipCore >= 0 ? kCores[chipCore].name : nullptr;
}

bool PL_FmNeedsTickBlocks()
{
    return chipCore >= 0 && kCores[chipCore].tickBlocks;
}

void PL_FmWrite(int chipIndex, int reg, int value)
{
    if (!chip || chipIndex != 0)
        return;
    chip->Write(reg & 0xFF, value & 0xFF);
    if (PL_FmWriteObserver observe = writeObserver.load(std::memory_order_relaxed))
        observe(reg & 0xFF, value & 0xFF);
}

void PL_FmUpdate(int chipIndex, int16_t* buffer, int frames)
{
    if (frames <= 0)
        return;
    if (!chip || chipIndex != 0) {
        std::memset(buffer, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
        return;
    }
    for (int done = 0; done < frames;) {
        const int n = std::min(kChunk, frames - done);
        chip->Render(buffer + 2 * done, n);
        done += n;
    }
    framesRendered += static_cast<uint64_t>(frames);
}

uint64_t PL_FmFramesRendered()
{
    return framesRendered;
}

void PL_FmSetWriteObserver(PL_FmWriteObserver observer)
{
    writeObserver.store(observer, std::memory_order_relaxed);
}
