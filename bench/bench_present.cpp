// Presentation benchmark: frames shown in a real window of a 24-bit X display (an Xvfb server
// of its own), at 640x400 and 1920x1200. For the corridor scene it times render plus present,
// present alone, and a palette change (a damage flash) plus present, next to the headless
// render of the same scene and a memcpy of a frame at the display's pixel size, all in the
// same run, the steps of a window size timed in turns.
//
//   build/bench/bench_present [frames] [--display :N]
//
// The Xvfb server takes the first free display number unless --display names one (on a
// machine shared with others, one of your own).
//
// Exits 2 when a target is missed: at 1920x1200 a present within 3x the memcpy of its frame
// and a palette change plus present within 1.2x a present; at 640x400 render plus present at
// 2500 frames a second or more. Exits 1 when no Xvfb server can be started. It keeps to one
// core (the one taskset -c N gives it, or the one it started on), and the X server, started
// from here, shares that core: on this machine a server on other cores answers each update
// later, and the frames take longer.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <functional>

#include "br_view.h"
#include "one_cpu.h"
#include "scenes.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;

constexpr double kPresentFloorRatio = 3.0;  // 1920x1200, x the memcpy of the frame
constexpr double kPaletteRatio = 1.2;       // x a present
constexpr double kSmallFps = 2500.0;        // 640x400, render and present

// An Xvfb server on a display number it picks itself; `display` stays empty if none came up.
struct Xvfb {
    pid_t pid = -1;
    std::string display;

    Xvfb(const char* screen, const char* wanted)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            if (wanted)
                execlp("Xvfb", "Xvfb", wanted, "-displayfd", fd.c_str(), "-screen", "0", screen,
                       "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen,
                       "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

template <typename Step>
double TimeMs(int frames, Step step)
{
    std::vector<double> times;
    for (int f = -10; f < frames; f++) {
        const auto t0 = Clock::now();
        step(f);
        const auto t1 = Clock::now();
        if (f >= 0)
            times.push_back(Ms(t0, t1));
    }
    return Median(times);
}

// Median milliseconds of each step, the steps timed in turns: a block of frames each, round
// after round, so that a core switching between full and half speed weighs on every step
// alike and the ratios between them hold. Each block starts with a few frames not counted, so
// each step finds the cache as it leaves it itself (the memcpy its two frames, a present the
// window's).
std::vector<double> TimeInTurns(int frames, const std::vector<std::function<void(int)>>& steps)
{
    constexpr int kRounds = 10, kWarm = 3;
    const int block = std::max(1, (frames + kRounds - 1) / kRounds);
    std::vector<std::vector<double>> times(steps.size());
    int f = 0;
    for (int round = 0; round < kRounds; round++)
        for (size_t s = 0; s < steps.size(); s++)
            for (int i = -kWarm; i < block; i++, f++) {
                const auto t0 = Clock::now();
                steps[s](f);
                const auto t1 = Clock::now();
                if (i >= 0)
                    times[s].push_back(Ms(t0, t1));
            }
    std::vector<double> medians;
    for (auto& t : times)
        medians.push_back(Median(t));
    return medians;
}

void OpenScreen(uint32_t w, uint32_t h)
{
    screenWidth = w;
    screenHeight = h;
    VL_SetVGAPlaneMode();
    ChangeViewSize(21);
}

struct Size {
    uint32_t w, h;
};
constexpr Size kSizes[] = {{640, 400}, {1920, 1200}};
constexpr const bench::Scene& kScene = bench::kScenes[1];  // the corridor with doors

}  // namespace

int main(int argc, char* argv[])
{
    int frames = 300;
    const char* wantedDisplay = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--display") == 0 && i + 1 < argc)
            wantedDisplay = argv[++i];
        else
            frames = std::max(1, std::atoi(argv[i]));
    }
    bench::KeepToOneCpu();  // the X server started below shares it

    bench::Data data("bench_present");
    if (!data.ok)
        return 1;

    // The headless figures first, on the dummy driver's 8-bit display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::printf("SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    bench::PrepareGame();
    double headless[2];
    for (int i = 0; i < 2; i++) {
        OpenScreen(kSizes[i].w, kSizes[i].h);
        kScene.build(0);
        headless[i] = TimeMs(frames, [](int) { RenderFrame(); });
    }
    SDL_Quit();

    Xvfb x("1920x1200x24", wantedDisplay);
    if (x.display.empty()) {
        std::printf("bench_present: no Xvfb server could be started (package xvfb)\n");
        return 1;
    }
    setenv("DISPLAY", x.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::printf("SDL_Init on %s: %s\n", x.display.c_str(), SDL_GetError());
        return 1;
    }

    std::printf("Presentation in a window of a 24-bit Xvfb display, the %s scene, median of %d "
                "frames\n",
                kScene.name, frames);
    std::printf("%-10s %-32s %10s %10s %9s\n", "screen", "step", "ms", "per s", "x memcpy");
    bool met = true;
    for (int i = 0; i < 2; i++) {
        const Size size = kSizes[i];
        OpenScreen(size.w, size.h);
        SDL_Surface* window = VL_WindowSurface();
        const int bytes = window->format->BytesPerPixel;
        kScene.build(0);

        const size_t frameBytes = static_cast<size_t>(size.w) * size.h * bytes;
        std::vector<uint8_t> from(frameBytes, 1), to(frameBytes);
        // A damage flash: every other frame red, as the play loop shifts the palette.
        SDL_Color red[256];
        for (int c = 0; c < 256; c++)
            red[c] = {255, static_cast<uint8_t>(gamepal[c].g / 2),
                      static_cast<uint8_t>(gamepal[c].b / 2), 0};
        const std::vector<double> ms = TimeInTurns(
            frames, {[&](int f) {
                         from[static_cast<size_t>(f & 1023)] = static_cast<uint8_t>(f);
                         std::memcpy(to.data(), from.data(), frameBytes);
                     },
                     [](int) { RenderFrame(); },
                     [](int) { VH_UpdateScreen(); },
                     [&](int f) {
                         VL_SetPalette(f & 1 ? gamepal : red);
                         VH_UpdateScreen();
                     }});
        const double copy = ms[0], both = ms[1], present = ms[2], flash = ms[3];
        VL_SetPalette(gamepal);

        char screen[32];
        std::snprintf(screen, sizeof screen, "%ux%u", size.w, size.h);
        auto row = [&](const char* step, double ms) {
            std::printf("%-10s %-32s %10.4f %10.0f %9.2f\n", screen, step, ms, 1000 / ms,
                        ms / copy);
        };
        char what[64];
        std::snprintf(what, sizeof what, "memcpy of the frame (%d bytes/px)", bytes);
        row(what, copy);
        row("headless render (8-bit dummy)", headless[i]);
        row("render + present", both);
        row("present", present);
        row("palette change + present", flash);

        if (size.w == 1920) {
            const bool presentOk = present / copy <= kPresentFloorRatio;
            const bool flashOk = flash / present <= kPaletteRatio;
            std::printf("%-10s present %.2f x memcpy (target at most %.1f): %s; palette change "
                        "+ present %.2f x present (target at most %.1f): %s\n",
                        screen, present / copy, kPresentFloorRatio, presentOk ? "ok" : "MISSED",
                        flash / present, kPaletteRatio, flashOk ? "ok" : "MISSED");
            met &= presentOk && flashOk;
        } else {
            const bool ok = 1000 / both >= kSmallFps;
            std::printf("%-10s render + present %.0f frames/s (target at least %.0f): %s\n", screen,
                        1000 / both, kSmallFps, ok ? "ok" : "MISSED");
            met &= ok;
        }
        if (!VL_DisplayConverts())
            std::printf("%-10s note: the display came up 8-bit, so nothing was converted\n",
                        screen);
    }
    SDL_Quit();
    std::printf("bench_present: %s\n", met ? "every target met" : "TARGET MISSED");
    return met ? 0 : 2;
}
