// Test entry: every test runs headless on SDL's dummy drivers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/process.h"

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Made here, in the process that runs the tests, so forked children share and never own it.
    TestTempRoot();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
