// The single exit path, as the layers below the game see it. The game implements ExitProgram
// in its start-up module (br_main.cpp): without a message it saves the configuration and ends
// the run normally; with one it prints it and ends with status 1. It never returns. A program
// built on the engine alone (a benchmark) gets the plain fallback in ks_exit.cpp instead.
#pragma once

#include <cstring>

[[noreturn]] void ExitProgram(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Module name of a source path: the file name without folder and extension.
struct ModuleName {
    const char* text;
    int length;
};
inline ModuleName ModuleNameOf(const char* path)
{
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    int length = dot ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name));
    return {name, length};
}

#define CHECKMALLOCRESULT(x)                                                                   \
    do {                                                                                       \
        if (!(x)) {                                                                            \
            ModuleName br_module_ = ModuleNameOf(__FILE__);                                    \
            ExitProgram("Out of memory at %.*s:%i", br_module_.length, br_module_.text,        \
                        __LINE__);                                                             \
        }                                                                                      \
    } while (0)
