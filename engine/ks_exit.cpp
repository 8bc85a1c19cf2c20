#include "ks_exit.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Weak, so that the game's ExitProgram replaces it wherever the game is linked; a program of
// the engine alone still links, and ends as the game would without a configuration to save.
__attribute__((weak)) void ExitProgram(const char* format, ...)
{
    char message[256] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    if (message[0] == '\0')
        std::exit(0);
    std::printf("%s\n", message);
    std::fflush(stdout);
    std::exit(1);
}
