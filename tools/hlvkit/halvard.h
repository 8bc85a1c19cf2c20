// The Halvard data set: assembled from the content steps that the generators register.
//
// A generator file registers its step with a static object, so adding content never means
// editing a shared list:
//
//     static const hlv::ContentStep kArt("art", 10, &hlv::AddArt);
//
// Steps run in ascending `order` (then by name), each filling its part of the DataSet from
// the assets folder. A generator may also register checks that `hlvkit check` runs on the
// data set it reads back from the files:
//
//     static const hlv::ContentCheck kArtCheck("art", &hlv::CheckArt);
#pragma once
#include <string>
#include <vector>

#include "dataset.h"

namespace hlv {

using ContentStepFn = void (*)(DataSet& data, const std::string& assetsDir);
using ContentCheckFn = std::vector<std::string> (*)(const DataSet& data);

struct ContentStep {
    ContentStep(const char* name, int order, ContentStepFn step);
};
struct ContentCheck {
    ContentCheck(const char* name, ContentCheckFn check);
};

struct RegisteredStep {
    std::string name;
    int order;
    ContentStepFn step;
};
struct RegisteredCheck {
    std::string name;
    ContentCheckFn check;
};
std::vector<RegisteredStep> ContentSteps();    // in the order BuildHalvard runs them
std::vector<RegisteredCheck> ContentChecks();  // sorted by name

// Runs every registered step on an empty DataSet, then fills what the files cannot do
// without (FillPlaceholders).
DataSet BuildHalvard(const std::string& assetsDir);

// Sound-effect and song chunks the game cannot play when empty get a minimal valid chunk
// (one silent FM step; a song that waits one second). Returns what was filled, one line each.
std::vector<std::string> FillPlaceholders(DataSet& data);
// The chunks FillPlaceholders writes, so the checker can recognise them.
std::vector<uint8_t> PlaceholderFmEffect();
std::vector<uint8_t> PlaceholderSong();

}  // namespace hlv
