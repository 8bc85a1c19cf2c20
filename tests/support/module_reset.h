// Runs the whole test program as one process as well as one process per case: after every
// test, each module goes back to its start state, SDL is shut, the clock is the real one, and
// the working folder and the environment are as the program found them. A test that leaves a
// hook installed fails, naming it.
#pragma once

// Adds the listener that does it; test_main calls it once, before RUN_ALL_TESTS.
void InstallModuleReset();
