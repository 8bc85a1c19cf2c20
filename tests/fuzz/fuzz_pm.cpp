// Page file reader: the input is vswap.hlv.
#include "fuzz_support.h"
#include "ks_pm.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Initialize(argc, argv, [] { return fuzz::ValidFile("vswap.hlv"); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteFile("vswap.hlv", data, size);
    // Adding the bytes to a volatile sum keeps the compiler from dropping the reads, so each page
    // is touched up to the length PM_GetPageSize reports for it.
    FUZZ_GUARDED({
        PM_Open();
        volatile unsigned sum = 0;
        for (int p = 0; p < pageCount; p++) {
            const uint8_t* page = PM_GetPage(p);
            for (int i = 0; i < PM_GetPageSize(p); i++)
                sum = sum + page[i];
        }
    });
    return 0;
}
