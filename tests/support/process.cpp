#include "support/process.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef BRAKMOR_TIMEOUT_SCALE
#define BRAKMOR_TIMEOUT_SCALE 1
#endif

namespace {

ProcessResult CollectChild(pid_t pid, int readFd, int timeoutMs)
{
    // A sanitized build runs the same work several times slower.
    timeoutMs *= BRAKMOR_TIMEOUT_SCALE;
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd pfd{readFd, POLLIN, 0};
        if (poll(&pfd, 1, left) <= 0)
            continue;
        ssize_t n = read(readFd, buf, sizeof buf);
        if (n <= 0)
            break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    close(readFd);

    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // In a sanitized build a report in a program or child the test ran is a fault of its own,
    // even where the test only looks at how it ended (a report can end it with status 1, as a
    // rejected file does).
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "WARNING: ThreadSanitizer", ": runtime error: "})
        if (result.output.find(report) != std::string::npos) {
            ADD_FAILURE() << "a sanitizer reported in a program this test ran:\n" << result.output;
            break;
        }
    return result;
}

}  // namespace

ProcessResult RunInChild(const std::function<void()>& body, int timeoutMs)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return {};
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        body();
        fflush(stdout);
        _exit(0);
    }
    close(pipefd[1]);
    return CollectChild(pid, pipefd[0], timeoutMs);
}

void ExecChild(const std::vector<std::string>& argv, const std::string& workdir,
               const std::vector<std::string>& env, bool searchPath)
{
    if (!workdir.empty() && chdir(workdir.c_str()) != 0)
        _exit(126);
    for (const std::string& e : env)
        putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (searchPath)
        execvp(args[0], args.data());
    else
        execv(args[0], args.data());
    _exit(127);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workdir,
                         const std::vector<std::string>& env, int timeoutMs)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return {};

    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, 0);
        ExecChild(argv, workdir, env, false);
    }
    close(pipefd[1]);
    return CollectChild(pid, pipefd[0], timeoutMs);
}

namespace {

// Every temporary folder of a test process lives under one folder of that process, made before
// any test runs and removed when the process exits. A forked child that makes folders and then
// ends the process itself (ExitProgram, _exit) never runs their destructors; its folders go
// with its parent's. Folders of processes that died without exiting (a crash, a kill) are
// removed by the next test process that starts or exits.
std::string processRoot;
pid_t processRootOwner = 0;

const char kRootPrefix[] = "run-";

bool ProcessGone(const std::string& name)
{
    // run-PID-XXXXXX
    if (name.rfind(kRootPrefix, 0) != 0)
        return false;
    const long pid = std::strtol(name.c_str() + sizeof kRootPrefix - 1, nullptr, 10);
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void SweepDeadRoots()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(BRAKMOR_TEST_TMP, ec))
        if (ProcessGone(entry.path().filename().string()))
            std::filesystem::remove_all(entry.path(), ec);
}

void RemoveProcessRoot()
{
    // Forked children exit through here too; only the process that made the folder removes it.
    if (getpid() != processRootOwner)
        return;
    std::error_code ec;
    std::filesystem::remove_all(processRoot, ec);
    SweepDeadRoots();
}

}  // namespace

const std::string& TestTempRoot()
{
    if (processRootOwner == 0) {
        std::error_code ec;
        std::filesystem::create_directories(BRAKMOR_TEST_TMP, ec);
        SweepDeadRoots();
        std::string templ = std::string(BRAKMOR_TEST_TMP) + "/" + kRootPrefix +
                            std::to_string(getpid()) + "-XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) {
            processRoot = name.data();
            processRootOwner = getpid();
            std::atexit(RemoveProcessRoot);
        } else {
            processRoot = BRAKMOR_TEST_TMP;
        }
    }
    return processRoot;
}

std::string TestOutputPath(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(BRAKMOR_TEST_OUTPUT) / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return path.string();
}

TempDir::TempDir(const std::string& tag)
{
    std::string templ = TestTempRoot() + "/" + tag + "-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (mkdtemp(name.data()))
        path_ = name.data();
}

TempDir::~TempDir()
{
    if (!path_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void CopyDataSet(const std::string& dir)
{
    // Only the data files: a configuration, saved games or demos that a game started from the
    // build's data folder left there must not change what a test sees.
    static const char* const kDataFiles[] = {"vswap",   "maphead",  "gamemaps", "vgahead",
                                             "vgadict", "vgagraph", "audiohed", "audiot"};
    for (const char* name : kDataFiles) {
        const std::string file = std::string(name) + ".hlv";
        std::filesystem::copy_file(std::filesystem::path(BRAKMOR_DATA_DIR) / file,
                                   std::filesystem::path(dir) / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}
