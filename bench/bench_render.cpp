// Renderer benchmark: whole frames (floor, ceiling, walls, sprites, weapon and the copy to the
// display surface) of fixed scenes at three screen sizes, headless on SDL's dummy video driver,
// each against two floors of its frame size, measured frame by frame beside it: the game's
// floor (every pixel written once, then the frame copied once through SDL's 8-bit blit and
// shown, as the game showed its frames when these targets were set; the game now copies with
// the C library, which is faster) and the plain floor (one memset of the frame and one memcpy
// of it, as the C library does them).
//
//   build/bench/bench_render [frames] [--bmp DIR] [--scene NAME] [--size WIDTH]
//
// With --bmp the last frame of every scene is saved as DIR/SCENE-WxH.bmp for a look; with
// --scene only the scenes whose name contains NAME are drawn, and with --size only the screen
// of that width (both for a profiler).
// Exits 2 when a target is missed: at 1920x1200 every scene within 2x the game's floor, and at
// 640x400 every scene at 4000 frames a second or more. It keeps to one core (the one
// taskset -c N gives it, or the one it started on).
#include "br_view.h"
#include "one_cpu.h"
#include "scenes.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;

constexpr double kWideFloorRatio = 2.0;  // 1920x1200, x the game's floor
constexpr double kSmallFps = 4000.0;     // 640x400

// The game's floor: every pixel of the frame written once, then copied through SDL's 8-bit
// blit and shown. It stays the blit the targets were set against, not the game's own copy,
// so that a faster copy in the game does not move the floor it is measured by.
double FloorFrame(int f)
{
    const auto t0 = Clock::now();
    uint8_t* pixels = VL_LockSurface(screenBuffer);
    for (int y = 0; y < screenBuffer->h; y++)
        std::memset(pixels + y * screenBuffer->pitch, (f + y) & 0xFF,
                    static_cast<size_t>(screenBuffer->w));
    VL_UnlockSurface(screenBuffer);
    SDL_BlitSurface(screenBuffer, nullptr, displaySurface, nullptr);
    SDL_UpdateRect(displaySurface, 0, 0, 0, 0);
    return Ms(t0, Clock::now());
}

// The plain floor: one memset of a frame of this size and one memcpy of it.
struct PlainFloor {
    std::vector<uint8_t> frame, shown;
    PlainFloor()
        : frame(static_cast<size_t>(screenWidth) * screenHeight),
          shown(static_cast<size_t>(screenWidth) * screenHeight)
    {
    }
    ~PlainFloor()
    {
        // Keeps the copy from being left out as unused.
        volatile uint8_t sink = shown[shown.size() / 2];
        (void)sink;
    }
    double Frame(int f)
    {
        const auto t0 = Clock::now();
        std::memset(frame.data(), f & 0xFF, frame.size());
        std::memcpy(shown.data(), frame.data(), frame.size());
        return Ms(t0, Clock::now());
    }
};

const char* bmpDir = nullptr;
const char* sceneFilter = nullptr;
uint32_t sizeFilter = 0;

struct Figures {
    double scene, floor, plain;  // medians, ms
};

// A scene's frames, each after a frame of both floors: on a shared machine the load changes
// from one moment to the next, and a ratio means something only when the frames it compares
// ran under the same load.
Figures MeasureScene(const bench::Scene& scene, int frames)
{
    PlainFloor plain;
    scene.build(0);
    std::vector<double> times, floors, plains;
    for (int f = -10; f < frames; f++) {
        const double floor = FloorFrame(f);
        const double plainMs = plain.Frame(f);
        if (f > 0)
            scene.build(f);
        const auto t0 = Clock::now();
        RenderFrame();
        const auto t1 = Clock::now();
        if (f >= 0) {
            times.push_back(Ms(t0, t1));
            floors.push_back(floor);
            plains.push_back(plainMs);
        }
    }
    if (bmpDir) {
        std::string file = std::string(scene.name) + "-" + std::to_string(screenWidth) + "x" +
                           std::to_string(screenHeight) + ".bmp";
        std::replace(file.begin(), file.end(), ' ', '_');
        const std::string name = std::string(bmpDir) + "/" + file;
        SDL_SaveBMP(screenBuffer, name.c_str());
    }
    return {Median(times), Median(floors), Median(plains)};
}

}  // namespace

int main(int argc, char* argv[])
{
    int frames = 400;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--bmp") == 0 && i + 1 < argc)
            bmpDir = argv[++i];
        else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc)
            sceneFilter = argv[++i];
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            sizeFilter = static_cast<uint32_t>(std::atoi(argv[++i]));
        else
            frames = std::max(1, std::atoi(argv[i]));
    }
    bench::KeepToOneCpu();
    setenv("SDL_VIDEODRIVER", "dummy", 0);

    bench::Data data("bench_render");
    if (!data.ok)
        return 1;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::printf("SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    bench::PrepareGame();

    std::printf("Renderer, whole frames at view size 21 (the whole screen), median of %d frames\n"
                "Scenes from Halvard level 1; walls and sprites from %s\n",
                frames, data.ownPages ? "a generated page file" : "the data set");
    std::printf("%-10s %-30s %10s %10s %9s %9s\n", "screen", "scene", "ms/frame", "frames/s",
                "x floor", "x plain");
    struct Size {
        uint32_t w, h;
    } const sizes[] = {{320, 200}, {640, 400}, {1920, 1200}};
    bool met = true;
    for (const Size& size : sizes) {
        if (sizeFilter && size.w != sizeFilter)
            continue;
        screenWidth = size.w;
        screenHeight = size.h;
        VL_SetVGAPlaneMode();
        ChangeViewSize(21);
        char screen[32];
        std::snprintf(screen, sizeof screen, "%ux%u", size.w, size.h);
        std::vector<Figures> figures;
        std::vector<const char*> names;
        for (const bench::Scene& scene : bench::kScenes) {
            if (sceneFilter && !std::strstr(scene.name, sceneFilter))
                continue;
            figures.push_back(MeasureScene(scene, frames));
            names.push_back(scene.name);
        }
        if (figures.empty())
            continue;
        // The floors over all the scenes' runs, for the record; each scene's ratios are to the
        // floors measured beside it.
        std::vector<double> floors, plains;
        for (const Figures& g : figures) {
            floors.push_back(g.floor);
            plains.push_back(g.plain);
        }
        const double floor = Median(floors), plain = Median(plains);
        std::printf("%-10s %-30s %10.4f %10.0f %9.2f %9.2f\n", screen, "floor (write + copy)",
                    floor, 1000 / floor, 1.0, floor / plain);
        std::printf("%-10s %-30s %10.4f %10.0f %9.2f %9.2f\n", screen,
                    "plain floor (memset + memcpy)", plain, 1000 / plain, plain / floor, 1.0);
        double worst = 0, worstFloor = 0, worstPlain = 0;
        const char* worstName = "";
        const char* worstRatioName = "";
        for (size_t i = 0; i < figures.size(); i++) {
            const Figures& g = figures[i];
            std::printf("%-10s %-30s %10.4f %10.0f %9.2f %9.2f\n", screen, names[i], g.scene,
                        1000 / g.scene, g.scene / g.floor, g.scene / g.plain);
            if (g.scene > worst) {
                worst = g.scene;
                worstName = names[i];
            }
            if (g.scene / g.floor > worstFloor) {
                worstFloor = g.scene / g.floor;
                worstRatioName = names[i];
            }
            worstPlain = std::max(worstPlain, g.scene / g.plain);
        }
        // Each column's worst.
        std::printf("%-10s %-30s %10.4f %10.0f %9.2f %9.2f", screen, "worst", worst, 1000 / worst,
                    worstFloor, worstPlain);
        if (size.w == 1920) {
            const bool ok = worstFloor <= kWideFloorRatio;
            std::printf("   %s: %s, target at most %.1f x floor", ok ? "ok" : "MISSED",
                        worstRatioName, kWideFloorRatio);
            met &= ok;
        } else if (size.w == 640) {
            const bool ok = 1000 / worst >= kSmallFps;
            std::printf("   %s: %s, target at least %.0f frames/s", ok ? "ok" : "MISSED",
                        worstName, kSmallFps);
            met &= ok;
        }
        std::printf("\n");
    }
    std::printf("bench_render: %s\n", met ? "every target met" : "TARGET MISSED");
    return met ? 0 : 2;
}
