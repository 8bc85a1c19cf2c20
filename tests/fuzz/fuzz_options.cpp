// The option parser: the input is the command line, words separated by zero bytes. A usage
// error ends through the exit hook; an accepted line must leave every value within its bounds.
#include <string>
#include <vector>

#include "br_main.h"
#include "fuzz_support.h"
#include "ks_sd.h"
#include "ks_vl.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Initialize(argc, argv, [] {
        const std::string line = std::string("--tedlevel\0" "1\0" "--res\0" "640\0" "400\0" "--samplerate\0" "22050\0" "--hard", 45);
        return hlv::Bytes(line.begin(), line.end());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words{"brakmor"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; i++) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    if (!word.empty())
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    optStartLevel = -1;
    optSampleRate = 44100;
    optAudioBuffer = 2048;
    screenWidth = 640;
    screenHeight = 400;
    try {
        ParseOptions(int(words.size()), argv.data());
        if (optStartLevel < -1 || optStartLevel >= 60 || optSampleRate < 8000 ||
            optSampleRate > 192000 || optAudioBuffer < 64 || optAudioBuffer > 32768 ||
            screenWidth < 320 || screenWidth > 7680 || screenHeight < 200 || screenHeight > 4800)
            __builtin_trap();
    } catch (const fuzz::Exited&) {
    }
    return 0;
}
