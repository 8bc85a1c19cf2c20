// Test entry: every test runs headless on SDL's dummy drivers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/module_reset.h"
#include "support/process.h"

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef BRAKMOR_LSAN_SUPPRESSIONS
    // For the programs the tests start (the game on a real X display, make run): leaks inside
    // system libraries are not the game's.
    setenv("LSAN_OPTIONS", "suppressions=" BRAKMOR_LSAN_SUPPRESSIONS ":print_suppressions=0", 0);
#endif
    // Made here, in the process that runs the tests, so forked children share and never own it.
    TestTempRoot();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    InstallModuleReset();
    return RUN_ALL_TESTS();
}
