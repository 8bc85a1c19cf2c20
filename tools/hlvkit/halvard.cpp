#include "halvard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bytes.h"

namespace hlv {

namespace {

// Function-local so registration from other files' static objects is safe in any order.
std::vector<RegisteredStep>& StepList()
{
    static std::vector<RegisteredStep> steps;
    return steps;
}
std::vector<RegisteredCheck>& CheckList()
{
    static std::vector<RegisteredCheck> checks;
    return checks;
}

// The parts of a source tree that each generator step makes: a step is left out when the tree
// holds all of them, so a tree of extracted files builds without the generators' inputs.
struct StepParts {
    const char* step;
    unsigned parts;
};
constexpr StepParts kStepParts[] = {
    {"art", kTreeWalls | kTreeSprites | kTreePictures | kTreeFonts},
    {"levels", kTreeMaps},
    {"digisounds", kTreeSounds},
    {"audio", kTreeAudio},
    {"demo", kTreeDemo},
};

bool TreeMakes(const std::string& step, unsigned treeParts)
{
    for (const StepParts& s : kStepParts)
        if (step == s.step)
            return (s.parts & treeParts) == s.parts;
    return false;
}

constexpr int kFirstFmEffect = 81;
constexpr int kLastFmEffect = 161;
constexpr int kFirstSong = 243;
constexpr int kLastSong = 266;

}  // namespace

ContentStep::ContentStep(const char* name, int order, ContentStepFn step)
{
    StepList().push_back({name, order, step});
}

ContentCheck::ContentCheck(const char* name, ContentCheckFn check)
{
    CheckList().push_back({name, check});
}

std::vector<RegisteredStep> ContentSteps()
{
    std::vector<RegisteredStep> steps = StepList();
    std::sort(steps.begin(), steps.end(), [](const RegisteredStep& a, const RegisteredStep& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    return steps;
}

std::vector<RegisteredCheck> ContentChecks()
{
    std::vector<RegisteredCheck> checks = CheckList();
    std::sort(checks.begin(), checks.end(),
              [](const RegisteredCheck& a, const RegisteredCheck& b) { return a.name < b.name; });
    return checks;
}

std::vector<uint8_t> PlaceholderFmEffect()
{
    Bytes b;
    Put32(b, 1);  // one step
    Put16(b, 0);  // lowest priority
    // Instrument: characteristic, scale, attack, sustain, wave for modulator and carrier;
    // the sustain bytes must not both be 0.
    const uint8_t instrument[16] = {0x01, 0x01, 0x3F, 0x3F, 0xF0, 0xF0, 0x0F, 0x0F,
                                    0,    0,    0,    0,    0,    0,    0,    0};
    b.insert(b.end(), instrument, instrument + 16);
    Put8(b, 0);  // block
    Put8(b, 0);  // a silent step
    return b;
}

std::vector<uint8_t> PlaceholderSong()
{
    Bytes b;
    Put16(b, 4);  // stream length in bytes
    Put8(b, 0);   // a register write of no effect
    Put8(b, 0);
    Put16(b, 700);  // then one second of rest, so a looping song never spins
    return b;
}

std::vector<std::string> FillPlaceholders(DataSet& data)
{
    std::vector<std::string> filled;
    int effects = 0, songs = 0;
    for (int c = kFirstFmEffect; c <= kLastFmEffect; c++)
        if (data.audioChunks[c].empty()) {
            data.audioChunks[c] = PlaceholderFmEffect();
            effects++;
        }
    for (int c = kFirstSong; c <= kLastSong; c++)
        if (data.audioChunks[c].empty()) {
            data.audioChunks[c] = PlaceholderSong();
            songs++;
        }
    if (effects)
        filled.push_back(std::to_string(effects) + " FM effects filled with a silent step");
    if (songs)
        filled.push_back(std::to_string(songs) + " songs filled with a second of rest");
    return filled;
}

bool BuildDataSet(const std::string& dir, const ImportOptions& options, DataSet* data,
                  Messages* errors, Messages* notes)
{
    *data = DataSet{};
    const unsigned parts = TreeParts(dir);
    for (const RegisteredStep& s : ContentSteps())
        if (!TreeMakes(s.name, parts))
            s.step(*data, dir);
    if (parts && !ImportTree(dir, parts, options, data, errors, notes))
        return false;
    FillPlaceholders(*data);
    return true;
}

DataSet BuildHalvard(const std::string& assetsDir)
{
    DataSet data;
    Messages errors, notes;
    const bool ok = BuildDataSet(assetsDir, ImportOptions{}, &data, &errors, &notes);
    for (const std::string& m : notes)
        std::fprintf(stderr, "%s\n", m.c_str());
    for (const std::string& m : errors)
        std::fprintf(stderr, "%s\n", m.c_str());
    if (!ok)
        std::exit(1);
    return data;
}

}  // namespace hlv
