// hlvkit: builds, lists, extracts and checks the data set.
#include <cstdio>
#include <cstring>
#include <string>

#include "halvard.h"
#include "writers.h"

namespace {

const char* const kUsage =
    "usage: hlvkit build ASSETS OUTDIR    assemble the data set from a source tree\n";

int Build(const std::string& assets, const std::string& outDir)
{
    const hlv::DataSet data = hlv::BuildHalvard(assets);
    std::string error;
    if (!hlv::WriteDataSet(data, outDir, &error)) {
        std::fprintf(stderr, "hlvkit build: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "build") == 0)
        return Build(argv[2], argv[3]);
    std::fputs(kUsage, stderr);
    return 2;
}
