// Harness for the real-window tests: an Xvfb server of the test's own, the program started on
// it, and screenshots read back as RGB.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Whether `program` is an executable in a folder of PATH.
bool InPath(const std::string& program);

void SleepMs(int ms);

// Starts `argv` (looked up in PATH) in `workdir` with extra environment entries, its output
// to `log` (empty: /dev/null); every descriptor but `keepFd` is closed in the child.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& workdir,
            const std::vector<std::string>& env, int keepFd = -1, const std::string& log = "");

// Waits up to `ms` for the process to end; kills it if it does not.
bool Reap(pid_t pid, int ms, int* status = nullptr);

// An Xvfb server on a display it picks itself, with one screen of the given size and depth,
// gone with the object. display() is empty when the server did not come up taking connections.
class XServer {
public:
    explicit XServer(const std::string& screen = "1024x768x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }
    // "DISPLAY=:n", for the environment of a program run on this server.
    std::string env() const { return "DISPLAY=" + display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Binary PPM (P6, maxval 255), as ImageMagick writes it.
bool ReadPpm(const std::string& path, Image& img);
void WritePpm(const std::string& path, const Image& img);

// The id of the first window titled exactly `title`, looked for until `seconds` have passed
// (empty if none appeared).
std::string FindWindow(const std::string& displayEnv, const std::string& title, int seconds);

// Takes a screenshot of the window with ImageMagick's import into the PPM file `path`.
bool Screenshot(const std::string& displayEnv, const std::string& window, const std::string& path,
                Image& img);
