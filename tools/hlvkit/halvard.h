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
#include "import.h"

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

// Builds the data set of a source tree: every registered step runs on an empty DataSet,
// except the steps whose parts the tree holds in full (import.h); then the tree's files
// replace what the steps made, and FillPlaceholders fills what the files cannot do without.
// False, with every fault in `errors`, when a file of the tree is refused.
bool BuildDataSet(const std::string& dir, const ImportOptions& options, DataSet* data,
                  Messages* errors, Messages* notes);
// BuildDataSet with the default options; a refused file ends the program with status 1.
DataSet BuildHalvard(const std::string& assetsDir);

// Sound-effect and song chunks the game cannot play when empty get a minimal valid chunk
// (one silent FM step; a song that waits one second). Returns what was filled, one line each.
std::vector<std::string> FillPlaceholders(DataSet& data);
// The chunks FillPlaceholders writes, so the checker can recognise them.
std::vector<uint8_t> PlaceholderFmEffect();
std::vector<uint8_t> PlaceholderSong();

}  // namespace hlv
