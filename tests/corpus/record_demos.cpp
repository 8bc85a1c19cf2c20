// Records the demo-regression corpus again: every key script of the corpus folder is played
// through the game's recorder at each of its difficulties, the demo is played back to make
// sure it ends the same way, and the demos and their end states replace the old ones.
//
//   record_demos CORPUSDIR DATADIR      (scripts/record-demos runs it on the build)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus/demo_corpus.h"

namespace fs = std::filesystem;

namespace {

struct Recorded {
    std::string name;  // e.g. level1-hard
    std::vector<uint8_t> demo;
    corpus::EndState end;
    std::string script;
};

std::string Value(const corpus::EndState& s, const std::string& name)
{
    for (const corpus::Field& f : s)
        if (f.name == name)
            return f.value;
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CORPUSDIR DATADIR\n", argv[0]);
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path corpusDir = fs::absolute(argv[1]);
    const fs::path dataDir = fs::absolute(argv[2]);

    std::vector<corpus::KeyScript> scripts;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(corpusDir))
        if (entry.path().extension() == ".keys")
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        std::fprintf(stderr, "record_demos: no key scripts (*.keys) in %s\n", corpusDir.c_str());
        return 1;
    }
    for (const fs::path& p : paths) {
        std::ifstream in(p);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        corpus::KeyScript script;
        std::string error;
        if (!corpus::ParseKeyScript(text, p.stem().string(), script, error)) {
            std::fprintf(stderr, "record_demos: %s\n", error.c_str());
            return 1;
        }
        scripts.push_back(script);
    }

    // A scratch folder with the data set and nothing else: no configuration, so every
    // recording starts from the default settings as the tests' playback does.
    char scratch[] = "/tmp/record-demos-XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("record_demos: mkdtemp");
        return 1;
    }
    for (const char* name : {"vswap", "maphead", "gamemaps", "vgahead", "vgadict", "vgagraph",
                             "audiohed", "audiot"}) {
        std::error_code ec;
        fs::copy_file(dataDir / (std::string(name) + ".hlv"), fs::path(scratch) / (std::string(name) + ".hlv"), ec);
        if (ec) {
            std::fprintf(stderr, "record_demos: cannot copy %s.hlv from %s: %s\n", name,
                         dataDir.c_str(), ec.message().c_str());
            fs::remove_all(scratch);
            return 1;
        }
    }
    if (chdir(scratch) != 0) {
        std::perror("record_demos: chdir");
        return 1;
    }
    corpus::StartGame();

    std::vector<Recorded> recorded;
    bool ok = true;
    for (const corpus::KeyScript& script : scripts) {
        for (int skill : script.skills) {
            Recorded r;
            r.name = script.name + "-" + corpus::SkillName(skill);
            r.script = script.name + ".keys";
            r.demo = corpus::Record(script, skill, r.end);
            if (r.demo.size() < 4) {
                std::fprintf(stderr, "record_demos: %s: the recorder wrote no demo\n", r.name.c_str());
                ok = false;
                continue;
            }
            // A demo that does not replay the way it was played would fail its test at once.
            const corpus::EndState played = corpus::Play(r.demo, skill);
            for (const std::string& d : corpus::Differences(r.end, played)) {
                std::fprintf(stderr, "record_demos: %s does not replay as recorded: %s\n",
                             r.name.c_str(), d.c_str());
                ok = false;
            }
            std::printf("%-14s %5s frames, exit %-10s kills %-8s health %-4s score %s\n",
                        r.name.c_str(), Value(r.end, "frames").c_str(),
                        Value(r.end, "exit").c_str(), Value(r.end, "kills").c_str(),
                        Value(r.end, "health").c_str(), Value(r.end, "score").c_str());
            recorded.push_back(std::move(r));
        }
    }
    if (chdir("/") != 0)
        ok = false;
    fs::remove_all(scratch);
    if (!ok) {
        std::fprintf(stderr, "record_demos: nothing written\n");
        return 1;
    }

    for (const auto& entry : fs::directory_iterator(corpusDir))
        if (entry.path().extension() == ".demo" || entry.path().extension() == ".end")
            fs::remove(entry.path());
    for (const Recorded& r : recorded) {
        std::ofstream demo(corpusDir / (r.name + ".demo"), std::ios::binary);
        demo.write(reinterpret_cast<const char*>(r.demo.data()), std::streamsize(r.demo.size()));
        std::ofstream end(corpusDir / (r.name + ".end"));
        end << corpus::WriteEndState(
            r.end, "# How " + r.name + ".demo ends, recorded from " + r.script +
                       " by scripts/record-demos.\n# Written whole by every recording; do not "
                       "edit by hand.\n");
        if (!demo || !end) {
            std::fprintf(stderr, "record_demos: cannot write %s in %s\n", r.name.c_str(),
                         corpusDir.c_str());
            return 1;
        }
    }
    std::printf("%zu demos written to %s\n", recorded.size(), corpusDir.c_str());
    std::fflush(stdout);
    // The game's own shut-down is not needed for a tool; leave without running it.
    _exit(0);
}
