/*
 * Gives the window tests a display of their own and the tools to look at it. An XServer starts
 * Xvfb through Spawn, learns its display number over a pipe and publishes it only once a probe
 * connects; its destructor ends the server through Reap. FindWindow and Screenshot run
 * command-line tools against that display, and Screenshot hands the resulting file to ReadPpm.
 * Waiting is done by polling against a steady clock, so changes to the system time do not alter
 * the limits.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/process.h"

bool InPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // For "/a:/b" (size 5) start goes 0, 3, 6: the step past the last entry's end is what stops
    // the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& workdir,
            const std::vector<std::string>& env, int keepFd, const std::string& log)
{
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        int out = log.empty() ? devnull : open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (devnull >= 0)
            dup2(devnull, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // Descriptors 0 to 2 are already duplicates, so the originals can go too. The default
        // keepFd of -1 matches nothing.
        for (int fd = 3; fd < 256; fd++)
            if (fd != keepFd)
                close(fd);
        ExecChild(argv, workdir, env, true);
    }
    return pid;
}

bool Reap(pid_t pid, int ms, int* status)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The check comes before the clock, so even with ms 0 a process that has already ended is
    // collected with its status.
    do {
        if (waitpid(pid, status, WNOHANG) == pid)
            return true;
        SleepMs(20);
    } while (std::chrono::steady_clock::now() < until);
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends and leaves no zombie; *status is not
    // written here.
    waitpid(pid, nullptr, 0);
    return false;
}

XServer::XServer(const std::string& screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                  "-nolisten", "tcp", "-noreset"},
                 "", {}, fds[1]);
    // While the parent held a write end, the read below would never see end of file if the server
    // died without reporting a number.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return;
    // Wait until the server takes connections before anyone depends on it (-noreset: the
    // server must not restart, refusing connections, when this probe disconnects).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        if (RunProcess({"/usr/bin/env", "DISPLAY=:" + number, "xdpyinfo"}).exitStatus == 0) {
            display_ = ":" + number;
            return;
        }
        SleepMs(50);
    } while (std::chrono::steady_clock::now() < until);
}

XServer::~XServer()
{
    // pid_ stays -1 when the pipe or fork failed, and kill(-1, ...) would signal every process the
    // user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        Reap(pid_, 3000);
    }
}

bool ReadPpm(const std::string& path, Image& img)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.width >> img.height >> maxval;
    if (!in || magic != "P6" || maxval != 255 || img.width <= 0 || img.height <= 0)
        return false;
    // Exactly one whitespace byte separates the header from the pixels; skipping more could
    // swallow pixel bytes such as 10 or 32.
    in.get();
    img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
    in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    return static_cast<bool>(in);
}

void WritePpm(const std::string& path, const Image& img)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << img.width << " " << img.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(img.rgb.data()),
              static_cast<std::streamsize>(img.rgb.size()));
}

std::string FindWindow(const std::string& displayEnv, const std::string& title, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        // xdotool matches names as a regular expression, so the anchors rule out longer titles
        // containing this one.
        ProcessResult r = RunProcess({"/usr/bin/env", displayEnv, "xdotool", "search", "--name",
                                      "^" + title + "$"});
        if (r.exitStatus == 0 && !r.output.empty())
            return r.output.substr(0, r.output.find('\n'));
        SleepMs(50);
    } while (std::chrono::steady_clock::now() < until);
    return "";
}

bool Screenshot(const std::string& displayEnv, const std::string& window, const std::string& path,
                Image& img)
{
    // Eight bits per channel gives the maxval of 255 that ReadPpm insists on.
    RunProcess({"/usr/bin/env", displayEnv, "import", "-window", window, "-depth", "8",
                "ppm:" + path});
    return ReadPpm(path, img);
}
