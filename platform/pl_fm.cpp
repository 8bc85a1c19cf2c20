#include "pl_fm.h"

#include <atomic>
#include <cstring>

// The emulator core is C; its header declares no linkage of its own.
extern "C" {
#include <adplug/fmopl.h>
}

namespace {

FM_OPL* chip = nullptr;
// Set by tests on their thread while the audio thread may be writing registers.
std::atomic<PL_FmWriteObserver> writeObserver{nullptr};

}  // namespace

int PL_FmInit(int chips, int clock, int rate)
{
    PL_FmShutdown();
    if (chips != 1 || rate <= 0)
        return -1;
    chip = OPLCreate(OPL_TYPE_YM3812, clock, rate);
    return chip ? 0 : -1;
}

void PL_FmShutdown()
{
    if (chip)
        OPLDestroy(chip);
    chip = nullptr;
}

bool PL_FmPresent()
{
    return chip != nullptr;
}

void PL_FmWrite(int chipIndex, int reg, int value)
{
    if (!chip || chipIndex != 0)
        return;
    OPLWrite(chip, 0, reg & 0xFF);
    OPLWrite(chip, 1, value & 0xFF);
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
    // The core renders mono: render into the first half, then spread each sample to both
    // sides from the back, so no sample is overwritten before it is copied.
    YM3812UpdateOne(chip, buffer, frames);
    for (int i = frames - 1; i >= 0; i--) {
        buffer[2 * i + 1] = buffer[i];
        buffer[2 * i] = buffer[i];
    }
}

void PL_FmSetWriteObserver(PL_FmWriteObserver observer)
{
    writeObserver.store(observer, std::memory_order_relaxed);
}
