#include "support/process.h"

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

TempDir::TempDir(const std::string& tag)
{
    std::filesystem::path base = BRAKMOR_TEST_TMP;
    std::filesystem::create_directories(base);
    std::string templ = (base / (tag + "-XXXXXX")).string();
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
    for (const auto& f : std::filesystem::directory_iterator(BRAKMOR_DATA_DIR))
        if (f.is_regular_file())
            std::filesystem::copy_file(f.path(), std::filesystem::path(dir) / f.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}
