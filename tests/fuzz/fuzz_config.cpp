// The configuration reader: the input is config.hlv. Whatever it holds, every setting must
// come out in range (checked here by using them as the game does) and saving writes them back.
#include <cstring>

#include "br_main.h"
#include "br_play.h"
#include "br_view.h"
#include "fuzz_support.h"
#include "ks_in.h"
#include "ks_sd.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Initialize(argc, argv, [] {
        hlv::Bytes seed(CONFIGFILESIZE, 0);
        seed[0] = 0xFA;
        seed[1] = 0xFE;
        return seed;
    });
    std::strcpy(configname, "config.hlv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteFile("config.hlv", data, size);
    FUZZ_GUARDED({
        LoadSettings();
        // Used as indexes wherever the game reads them: out of range would read past tables.
        volatile int sum = 0;
        for (int k : keyfordir)
            sum = sum + Keyboard[k];
        for (int k : keyforbutton)
            sum = sum + Keyboard[k];
        for (int b : mousebuttonmap)
            sum = sum + (b == BTN_NONE ? 0 : buttondown[b]);
        for (int b : joybuttonmap)
            sum = sum + (b == BTN_NONE ? 0 : buttondown[b]);
        if (viewSizeStep < 4 || viewSizeStep > 21 || mousesens < 0 || mousesens > 9)
            __builtin_trap();
        SaveSettings();
    });
    return 0;
}
