// Renderer benchmark: whole frames (floor, ceiling, walls, sprites, weapon and the copy to the
// display surface) of fixed scenes at three screen sizes, headless on SDL's dummy video driver,
// each against two floors of its frame size measured in the same run: the game's floor (every
// pixel written once, then the frame copied once through the copy the game uses) and the plain
// floor (one memset of the frame and one memcpy of it, as the C library does them).
//
//   build/bench/bench_render [frames] [--bmp DIR] [--scene NAME] [--size WIDTH]
//
// With --bmp the last frame of every scene is saved as DIR/SCENE-WxH.bmp for a look; with
// --scene only the scenes whose name contains NAME are drawn, and with --size only the screen
// of that width (both for a profiler).
// Exits 2 when a target is missed: at 1920x1200 every scene within 2x the game's floor, and at
// 640x400 every scene at 4000 frames a second or more. Run it on one core (taskset -c N).
#include "br_view.h"
#include "scenes.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;

constexpr double kWideFloorRatio = 2.0;  // 1920x1200, x the game's floor
constexpr double kSmallFps = 4000.0;     // 640x400

// The game's floor: every pixel of the frame written once, then shown as the game shows it.
double FloorFrameMs(int frames)
{
    std::vector<double> times;
    for (int f = -10; f < frames; f++) {
        const auto t0 = Clock::now();
        uint8_t* pixels = VL_LockSurface(screenBuffer);
        for (int y = 0; y < screenBuffer->h; y++)
            std::memset(pixels + y * screenBuffer->pitch, (f + y) & 0xFF,
                        static_cast<size_t>(screenBuffer->w));
        VL_UnlockSurface(screenBuffer);
        VH_UpdateScreen();
        const auto t1 = Clock::now();
        if (f >= 0)
            times.push_back(Ms(t0, t1));
    }
    return Median(times);
}

// The plain floor: one memset of a frame of this size and one memcpy of it.
double PlainFloorMs(int frames)
{
    const size_t bytes = static_cast<size_t>(screenWidth) * screenHeight;
    std::vector<uint8_t> frame(bytes), shown(bytes);
    std::vector<double> times;
    for (int f = -10; f < frames; f++) {
        const auto t0 = Clock::now();
        std::memset(frame.data(), f & 0xFF, bytes);
        std::memcpy(shown.data(), frame.data(), bytes);
        const auto t1 = Clock::now();
        if (f >= 0)
            times.push_back(Ms(t0, t1));
    }
    // Keeps the copy from being left out as unused.
    volatile uint8_t sink = shown[bytes / 2];
    (void)sink;
    return Median(times);
}

const char* bmpDir = nullptr;
const char* sceneFilter = nullptr;
uint32_t sizeFilter = 0;

double SceneFrameMs(const bench::Scene& scene, int frames)
{
    scene.build(0);
    std::vector<double> times;
    for (int f = -10; f < frames; f++) {
        if (f > 0)
            scene.build(f);
        const auto t0 = Clock::now();
        RenderFrame();
        const auto t1 = Clock::now();
        if (f >= 0)
            times.push_back(Ms(t0, t1));
    }
    if (bmpDir) {
        std::string file = std::string(scene.name) + "-" + std::to_string(screenWidth) + "x" +
                           std::to_string(screenHeight) + ".bmp";
        std::replace(file.begin(), file.end(), ' ', '_');
        const std::string name = std::string(bmpDir) + "/" + file;
        SDL_SaveBMP(screenBuffer, name.c_str());
    }
    return Median(times);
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
        const double floor = FloorFrameMs(frames);
        const double plain = PlainFloorMs(frames);
        char screen[32];
        std::snprintf(screen, sizeof screen, "%ux%u", size.w, size.h);
        std::printf("%-10s %-30s %10.4f %10.0f %9.2f %9.2f\n", screen, "floor (write + copy)",
                    floor, 1000 / floor, 1.0, floor / plain);
        std::printf("%-10s %-30s %10.4f %10.0f %9.2f %9.2f\n", screen,
                    "plain floor (memset + memcpy)", plain, 1000 / plain, plain / floor, 1.0);
        double worst = 0;
        const char* worstName = "";
        for (const bench::Scene& scene : bench::kScenes) {
            if (sceneFilter && !std::strstr(scene.name, sceneFilter))
                continue;
            const double ms = SceneFrameMs(scene, frames);
            std::printf("%-10s %-30s %10.4f %10.0f %9.2f %9.2f\n", screen, scene.name, ms,
                        1000 / ms, ms / floor, ms / plain);
            if (ms > worst) {
                worst = ms;
                worstName = scene.name;
            }
        }
        std::printf("%-10s %-30s %10.4f %10.0f %9.2f %9.2f", screen, "worst", worst, 1000 / worst,
                    worst / floor, worst / plain);
        if (size.w == 1920) {
            const bool ok = worst / floor <= kWideFloorRatio;
            std::printf("   %s: %s, target at most %.1f x floor", ok ? "ok" : "MISSED", worstName,
                        kWideFloorRatio);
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
