// Runs a program as a user would and collects what it printed and how it ended.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
    int exitStatus = -1;  // -1 when the program did not exit normally (a signal)
    int signal = 0;
    std::string output;   // standard output and standard error, interleaved
};

// Runs `argv` in `workdir` (empty: the current folder) with extra environment entries
// ("NAME=value"); gives up after `timeoutMs` (five times that in a sanitized build).
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workdir = "",
                         const std::vector<std::string>& env = {}, int timeoutMs = 30000);

// For a forked child: goes to `workdir`, adds the environment entries and runs `argv`
// (looked up in PATH when `searchPath`); ends the child with 126 or 127 if that fails.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const std::string& workdir,
                            const std::vector<std::string>& env, bool searchPath);

// Runs `body` in a forked child (stdout and stderr captured), for code that ends the process,
// such as ExitProgram. A body that returns exits with status 0.
ProcessResult RunInChild(const std::function<void()>& body, int timeoutMs = 30000);

// The folder under the build tree that holds this test process's temporary folders; made on
// the first call (test_main makes it before any test) and removed when the process exits.
const std::string& TestTempRoot();

// A path under the build tree's test-output folder, its folder made (a NAME ending in / is a
// folder), for what a test keeps for a person: screenshots, mismatching frames, sounds.
std::string TestOutputPath(const std::string& name);

// A fresh empty folder under TestTempRoot(), removed when the object goes (or with the root,
// when the process that made it ends without running destructors).
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFileText(const std::string& path);

// Copies the files of the data set the build made into `dir`, for a test that runs the game
// there (whatever the game writes stays out of the build's data set).
void CopyDataSet(const std::string& dir);
