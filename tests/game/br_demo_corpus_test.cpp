// The demo-regression corpus (tests/data/demos): every recorded demo, played back on the
// virtual clock, ends exactly as it did when it was recorded, twice in a row; one of them does
// so in a real window at its real pace. A failure lists what ended differently (README: "The
// demo-regression corpus").
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "br_game.h"
#include "br_play.h"
#include "corpus/demo_corpus.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(BRAKMOR_SOURCE_DIR) / "tests/data/demos";

struct Entry {
    std::string name;  // level1-hard
    std::vector<uint8_t> demo;
    corpus::EndState end;
    int skill = -1;
};

std::string Value(const corpus::EndState& s, const std::string& name)
{
    for (const corpus::Field& f : s)
        if (f.name == name)
            return f.value;
    return "";
}

std::vector<Entry> LoadCorpus()
{
    std::vector<Entry> entries;
    std::vector<fs::path> ends;
    for (const auto& f : fs::directory_iterator(kCorpus))
        if (f.path().extension() == ".end")
            ends.push_back(f.path());
    std::sort(ends.begin(), ends.end());
    for (const fs::path& p : ends) {
        Entry e;
        e.name = p.stem().string();
        std::string error;
        EXPECT_TRUE(corpus::ReadEndState(ReadFileText(p.string()), e.end, error)) << p << ": " << error;
        e.demo = corpus::ReadFile((kCorpus / (e.name + ".demo")).string());
        EXPECT_GE(e.demo.size(), 7u) << e.name << ".demo is missing or empty";
        e.skill = corpus::SkillNumber(Value(e.end, "skill"));
        EXPECT_GE(e.skill, 0) << p << " names no difficulty";
        entries.push_back(e);
    }
    return entries;
}

// Plays each demo in a child (a demo on a changed data set may end the program) and reports
// per demo either "NAME same on pass N" or the differences, one "NAME differs on pass N: ..."
// line each. `tweak` runs in the child once the game has started.
ProcessResult PlayInChild(const std::vector<Entry>& entries, int passes, bool window,
                          const std::string& displayEnv, int timeoutMs,
                          const std::function<void()>& tweak = {})
{
    TempDir dir(window ? "corpus-window" : "corpus");
    CopyDataSet(dir.path());
    return RunInChild(
        [&] {
            if (chdir(dir.path().c_str()) != 0)
                _exit(3);
            if (window) {
                // A fresh start even after other tests in this process: no SDL yet.
                SDL_Quit();
                setenv("DISPLAY", displayEnv.c_str(), 1);
                setenv("SDL_VIDEODRIVER", "x11", 1);
            }
            corpus::StartGame(window);
            if (tweak)
                tweak();
            for (const Entry& e : entries) {
                for (int pass = 1; pass <= passes; pass++) {
                    std::printf("playing %s, pass %d\n", e.name.c_str(), pass);
                    std::fflush(stdout);
                    const std::vector<std::string> d =
                        corpus::Differences(e.end, corpus::Play(e.demo, e.skill));
                    for (const std::string& line : d)
                        std::printf("%s differs on pass %d: %s\n", e.name.c_str(), pass, line.c_str());
                    if (d.empty())
                        std::printf("%s same on pass %d\n", e.name.c_str(), pass);
                    std::fflush(stdout);
                }
            }
            std::printf("corpus played\n");
            std::fflush(stdout);
            _exit(0);
        },
        timeoutMs);
}

void ExpectPlayedThrough(const ProcessResult& r)
{
    EXPECT_TRUE(r.exitStatus == 0 && r.output.find("corpus played\n") != std::string::npos)
        << "the game did not get through the corpus (exit status " << r.exitStatus
        << ", signal " << r.signal << "); it printed:\n"
        << r.output;
}

void ExpectSame(const std::string& output, const std::vector<Entry>& entries, int passes)
{
    for (const Entry& e : entries) {
        std::istringstream in(output);
        std::string differences;
        int same = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(e.name + " differs", 0) == 0)
                differences += "  " + line + "\n";
            same += line.rfind(e.name + " same", 0) == 0;
        }
        EXPECT_EQ(same, passes) << e.name << ".demo no longer ends as recorded:\n"
                                << differences
                                << "(if the change is meant, run scripts/record-demos)";
    }
}

TEST(DemoCorpus, CoversBothLevelsAtEveryDifficulty)
{
    std::set<std::pair<std::string, std::string>> seen;
    for (const Entry& e : LoadCorpus())
        seen.insert({Value(e.end, "level"), Value(e.end, "skill")});
    for (const char* level : {"1", "2"})
        for (const char* skill : {"baby", "easy", "normal", "hard"})
            EXPECT_TRUE(seen.count({level, skill})) << "no demo of level " << level << " at " << skill;

    // Every demo was made from a key script that is kept beside it.
    for (const auto& f : fs::directory_iterator(kCorpus))
        if (f.path().extension() == ".demo") {
            const std::string stem = f.path().stem().string();
            const std::string script = stem.substr(0, stem.rfind('-')) + ".keys";
            EXPECT_TRUE(fs::exists(kCorpus / script)) << f.path() << " has no " << script;
        }
}

// The finishing demos (finishN.keys) play level N from its start to its exit at normal
// difficulty without cheats; both Halvard levels have one. Their recorded end must be the level completed by the player, not
// the demo running out (which playback also reports as "level done"): so the run ended before
// its script did, and with the player alive. The replay test above checks they still end so.
TEST(DemoCorpus, EachLevelIsFinishedAliveAtNormalByItsFinishingDemo)
{
    std::map<std::string, const Entry*> byLevel;
    const std::vector<Entry> entries = LoadCorpus();
    for (const Entry& e : entries) {
        if (e.name.rfind("finish", 0) != 0)
            continue;
        SCOPED_TRACE(e.name);
        corpus::KeyScript script;
        std::string error;
        const std::string stem = e.name.substr(0, e.name.rfind('-'));
        ASSERT_TRUE(corpus::ParseKeyScript(ReadFileText((kCorpus / (stem + ".keys")).string()), stem,
                                           script, error))
            << error;
        EXPECT_EQ(Value(e.end, "skill"), "normal");
        EXPECT_EQ(stem, "finish" + Value(e.end, "level")) << "a finishing demo is named after its level";
        const std::string exit = Value(e.end, "exit");
        EXPECT_TRUE(exit == "level done" || exit == "victory") << "exit: " << exit;
        EXPECT_LT(std::stoi(Value(e.end, "frames")), static_cast<int>(script.frames.size()))
            << "the script ran out before the level was completed";
        EXPECT_GT(std::stoi(Value(e.end, "health")), 0);
        byLevel[Value(e.end, "level")] = &e;
    }
    for (const char* level : {"1", "2"})
        EXPECT_TRUE(byLevel.count(level)) << "no finishing demo of level " << level;
}

TEST(DemoCorpus, EveryDemoReplaysToItsRecordedEndTwice)
{
    const std::vector<Entry> entries = LoadCorpus();
    ASSERT_FALSE(entries.empty());
    const ProcessResult r = PlayInChild(entries, 2, false, "", 60000);
    ExpectPlayedThrough(r);
    ExpectSame(r.output, entries, 2);
}

// The shortest demo in a real X window on the real clock (a DemoWindow test, so it carries the
// label `slow`): pacing by real time and a real display change nothing about how it ends.
TEST(DemoWindow, ACorpusDemoPlayedAtItsOwnPaceEndsAsRecorded)
{
    if (!InPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (package xvfb), so no X display can be made";
    std::vector<Entry> entries = LoadCorpus();
    ASSERT_FALSE(entries.empty());
    const auto shortest = std::min_element(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.demo.size() < b.demo.size();
    });
    const std::vector<Entry> one{*shortest};
    XServer x("800x600x24");
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start a display that takes connections";
    const int frames = std::stoi(Value(one[0].end, "frames"));
    // 4 tics a frame at 70 a second, and time to start.
    const int ms = frames * 4 * 1000 / 70 + 20000;
    const ProcessResult r = PlayInChild(one, 1, true, x.display(), ms);
    ExpectPlayedThrough(r);
    ExpectSame(r.output, one, 1);
}

// A rule of the game changed on purpose shows as a list of what ended differently, not as a
// crash: here standing enemies are left out of every level, and a demo of a level the data set
// does not have ends the program with its message, which the report carries.
TEST(DemoCorpus, AChangedGameShowsWhatEndedDifferently)
{
    std::vector<Entry> entries = LoadCorpus();
    ASSERT_FALSE(entries.empty());
    entries.resize(1);
    const std::string name = entries[0].name;
    ProcessResult r = PlayInChild(entries, 1, false, "", 60000, [] {
        objectspawns.stand = [](enemy_t, int, int, int) {};
    });
    ExpectPlayedThrough(r);
    EXPECT_EQ(r.output.find(name + " same"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(name + " differs on pass 1: kills: recorded "), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(name + " differs on pass 1: enemies left: recorded "), std::string::npos)
        << r.output;

    entries[0].demo[0] = 17;
    r = PlayInChild(entries, 1, false, "", 60000);
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_NE(r.output.find("playing " + name + ", pass 1\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("corpus played"), std::string::npos) << r.output;
}

}  // namespace
