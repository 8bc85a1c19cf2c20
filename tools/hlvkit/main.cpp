// hlvkit: builds, lists, extracts and checks the data set.
#include <cstdio>
#include <cstring>
#include <string>

#include "art/art.h"
#include "commands.h"
#include "levels/levels.h"

namespace {

// Turns the command line into one call of an hlv::Cmd function and passes its result on as the
// exit status. A command is chosen by its name together with the argument count, so a count that
// fits none of the forms falls through to the usage text and status 2.
const char* const kUsage =
    "usage: hlvkit build [--strict] ASSETS OUTDIR\n"
    "                                     assemble the data set from a source tree; --strict\n"
    "                                     refuses off-palette colours and other WAV formats\n"
    "       hlvkit list FILE              a table of what a data file holds\n"
    "       hlvkit extract FILE OUTDIR    pictures as PNG, sounds as WAV, maps and music as text\n"
    "       hlvkit extract DIR OUTDIR     the whole data set as a source tree build reads back\n"
    "       hlvkit check DIR              validate a data set and report missing content\n"
    "       hlvkit sheet DIR OUT.png      contact sheets of every picture for review\n"
    "       hlvkit map DIR LEVEL OUT.png  a top-down plan of one level, with its counts\n";

bool Is(const char* arg, const char* name)
{
    return std::strcmp(arg, name) == 0;
}

}  // namespace

// argc includes the program name, so `build ASSETS OUTDIR` makes 4 and the strict form 5.
// `--strict` is recognised only directly after `build`. Paths and the level are handed on as raw
// strings.
int main(int argc, char* argv[])
{
    if (argc == 4 && Is(argv[1], "build"))
        return hlv::CmdBuild(argv[2], argv[3]);
    if (argc == 5 && Is(argv[1], "build") && Is(argv[2], "--strict"))
        return hlv::CmdBuild(argv[3], argv[4], true);
    if (argc == 3 && Is(argv[1], "list"))
        return hlv::CmdList(argv[2]);
    if (argc == 4 && Is(argv[1], "extract"))
        return hlv::CmdExtract(argv[2], argv[3]);
    if (argc == 3 && Is(argv[1], "check"))
        return hlv::CmdCheck(argv[2]);
    if (argc == 4 && Is(argv[1], "sheet"))
        return hlv::CmdSheet(argv[2], argv[3]);
    if (argc == 5 && Is(argv[1], "map"))
        return hlv::CmdMap(argv[2], argv[3], argv[4]);
    std::fputs(kUsage, stderr);
    return 2;
}
