#include "br_main.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "br_game.h"
#include "br_play.h"
#include "br_signon.h"
#include "br_draw.h"
#include "ks_ca.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "ks_in.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"

// ---------------------------------------------------------------------------------------
// Option settings

constexpr int32_t kDefaultSampleRate = 44100;

bool optDebugMode = false;
int32_t optSkill = 1;
bool optNoWait = false;
int32_t optStartLevel = -1;
bool fullscreen = true;
uint32_t screenWidth = 640;
uint32_t screenHeight = 400;
int32_t optJoystick = 0;
int32_t optJoystickHat = -1;
int32_t optSampleRate = kDefaultSampleRate;
int32_t optAudioBuffer = 2048 / (44100 / kDefaultSampleRate);
int32_t optMission = 1;

char extension[5] = "";
char graphext[5] = "";
char audioext[5] = "";
char configname[13] = "config.";
char savename[13] = "savegam?.";
char demoname[13] = "DEMO?.";

// ---------------------------------------------------------------------------------------
// Game state and flags

progressstruct progress;
int32_t exitreason = EXIT_NONE;
bool resumingsave = false;
bool newgamerequested = false;
bool inlevel = false;
bool fizzlenext = false;
bool relictaken = false;
int32_t relicx = 0, relicy = 0;
int32_t relicangle = 0;
objstruct* killeractor = nullptr;

void ResetProgress(int skill, int episode)
{
    std::memset(&progress, 0, sizeof progress);
    progress.skill = static_cast<int16_t>(skill);
    progress.episodenum = static_cast<int16_t>(episode);
    progress.extralifeat = EXTRAPOINTS;
    progress.livesleft = 3;
    progress.hitpoints = 100;
    progress.rounds = 8;
    progress.bestgun = 1;
    progress.gun = 1;
    progress.pickedgun = 1;
    newgamerequested = true;
}

// ---------------------------------------------------------------------------------------
// Command line

namespace {

const char* const kUsage =
    "Brakmor v1.5 ($Revision: 215 $)\n"
    "\n"
    "Usage: Brakmor [options]\n"
    "Options:\n"
    " --help                 This help page\n"
    " --tedlevel <level>     Starts the game in the given level\n"
    " --baby                 Sets the difficulty to baby for tedlevel\n"
    " --easy                 Sets the difficulty to easy for tedlevel\n"
    " --normal               Sets the difficulty to normal for tedlevel\n"
    " --hard                 Sets the difficulty to hard for tedlevel\n"
    " --nowait               Skips intro screens\n"
    " --windowed             Starts the game in a window\n"
    "                        (Use this when you have palette problems)\n"
    " --res <width> <height> Sets the screen resolution\n"
    "                        (must be multiple of 320x200 or 320x240)\n"
    " --resf <w> <h>         Sets any screen resolution >= 320x200\n"
    "                        (which may result in graphic errors)\n"
    " --joystick <index>     Use the index-th joystick if available\n"
    "                        (-1 to disable joystick, default: 0)\n"
    " --joystickhat <index>  Enables movement with the given coolie hat\n"
    " --samplerate <rate>    Sets the sound sample rate (given in Hz, default: %i)\n"
    " --audiobuffer <size>   Sets the size of the audio buffer (-> sound latency)\n"
    "                        (given in bytes, default: 2048 / (44100 / samplerate))\n";

// The default rule 2048 / (44100 / rate) divides by zero above 44100 Hz and means nothing
// for rates of zero or below; such rates get a buffer that grows with the rate instead.
int32_t DefaultAudioBuffer(int32_t rate)
{
    if (rate <= 0)
        return 2048;
    if (rate > kDefaultSampleRate)
        return 2048 * (rate / kDefaultSampleRate);
    return 2048 / (kDefaultSampleRate / rate);
}

enum OptionKind {
    OPT_DEBUGMODE, OPT_BABY, OPT_EASY, OPT_NORMAL, OPT_HARD, OPT_NOWAIT, OPT_TEDLEVEL,
    OPT_WINDOWED, OPT_RES, OPT_RESF, OPT_JOYSTICK, OPT_JOYSTICKHAT, OPT_SAMPLERATE,
    OPT_AUDIOBUFFER, OPT_MISSION, OPT_HELP,
};

struct OptionSpec {
    const char* name;
    OptionKind kind;
    const char* missingMessage;  // options with arguments only
};

// Matched in this order; the first match wins.
constexpr OptionSpec kOptions[] = {
    {"--debugmode", OPT_DEBUGMODE, nullptr},
    {"--baby", OPT_BABY, nullptr},
    {"--easy", OPT_EASY, nullptr},
    {"--normal", OPT_NORMAL, nullptr},
    {"--hard", OPT_HARD, nullptr},
    {"--nowait", OPT_NOWAIT, nullptr},
    {"--tedlevel", OPT_TEDLEVEL, "The tedlevel option is missing thr level argument!"},
    {"--windowed", OPT_WINDOWED, nullptr},
    {"--res", OPT_RES, "The res option needs the width and/or the height argument!"},
    {"--resf", OPT_RESF, "The resf option needs the width and/or the height argument!"},
    {"--joystick", OPT_JOYSTICK, "The joystick option is missing the index argument!"},
    {"--joystickhat", OPT_JOYSTICKHAT, "The joystickhat option is missing the index argument!"},
    {"--samplerate", OPT_SAMPLERATE, "The samplerate option is missing the rate argument!"},
    {"--audiobuffer", OPT_AUDIOBUFFER, "The audiobuffer option is missing the size argument!"},
    {"--mission", OPT_MISSION, "The mission option is missing the mission argument!"},
    {"--help", OPT_HELP, nullptr},
};

const OptionSpec* FindOption(const char* arg)
{
    for (const OptionSpec& o : kOptions)
        if (std::strcmp(arg, o.name) == 0)
            return &o;
    return nullptr;
}

int32_t* SingleArgumentTarget(OptionKind kind)
{
    switch (kind) {
    case OPT_TEDLEVEL: return &optStartLevel;
    case OPT_JOYSTICK: return &optJoystick;
    case OPT_JOYSTICKHAT: return &optJoystickHat;
    case OPT_SAMPLERATE: return &optSampleRate;
    case OPT_AUDIOBUFFER: return &optAudioBuffer;
    case OPT_MISSION: return &optMission;
    default: return nullptr;
    }
}

}  // namespace

void ParseOptions(int argc, char* argv[])
{
    const int32_t defaultSampleRate = optSampleRate;
    bool hasError = false, showHelp = false;
    bool sampleRateGiven = false, audioBufferGiven = false;

    for (int i = 1; i < argc; i++) {
        const OptionSpec* opt = FindOption(argv[i]);
        if (!opt) {
            hasError = true;
            continue;
        }
        if (int32_t* target = SingleArgumentTarget(opt->kind)) {
            if (++i >= argc) {
                std::printf("%s\n", opt->missingMessage);
                hasError = true;
            } else {
                *target = std::atoi(argv[i]);
                sampleRateGiven |= opt->kind == OPT_SAMPLERATE;
                audioBufferGiven |= opt->kind == OPT_AUDIOBUFFER;
            }
            continue;
        }
        switch (opt->kind) {
        case OPT_DEBUGMODE: optDebugMode = true; break;
        case OPT_BABY: optSkill = 0; break;
        case OPT_EASY: optSkill = 1; break;
        case OPT_NORMAL: optSkill = 2; break;
        case OPT_HARD: optSkill = 3; break;
        case OPT_NOWAIT: optNoWait = true; break;
        case OPT_WINDOWED: fullscreen = false; break;
        case OPT_HELP: showHelp = true; break;
        case OPT_RES:
        case OPT_RESF:
            if (i + 2 >= argc) {
                std::printf("%s\n", opt->missingMessage);
                hasError = true;
                break;
            }
            screenWidth = static_cast<uint32_t>(std::atoi(argv[i + 1]));
            screenHeight = static_cast<uint32_t>(std::atoi(argv[i + 2]));
            i += 2;
            if (opt->kind == OPT_RES) {
                if (screenWidth % 320 != 0) {
                    std::printf("Screen width must be a multiple of 320!\n");
                    hasError = true;
                }
                if (screenHeight % 200 != 0 && screenHeight % 240 != 0) {
                    std::printf("Screen height must be a multiple of 200 or 240!\n");
                    hasError = true;
                }
            } else {
                if (screenWidth < 320) {
                    std::printf("Screen width must be at least 320!\n");
                    hasError = true;
                }
                if (screenHeight < 200) {
                    std::printf("Screen height must be at least 200!\n");
                    hasError = true;
                }
            }
            break;
        default: break;
        }
    }

    if (hasError || showHelp) {
        if (hasError)
            std::printf("\n");
        std::printf(kUsage, defaultSampleRate);
        std::fflush(stdout);
        std::exit(1);
    }

    if (sampleRateGiven && !audioBufferGiven)
        optAudioBuffer = DefaultAudioBuffer(optSampleRate);
}

void CheckForEpisodes()
{
    struct stat st;
    if (stat("vswap.hlv", &st) != 0)
        ExitProgram("NO HALVARD DEMO DATA FILES TO BE FOUND!");

    std::strcpy(extension, "hlv");
    std::strcpy(graphext, "hlv");
    std::strcpy(audioext, "hlv");
    std::strcat(configname, extension);
    std::strcat(savename, extension);
    std::strcat(demoname, extension);
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void StartupAll()
{
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::printf("Unable to init SDL: %s\n", SDL_GetError());
        std::exit(1);
    }
    std::atexit(SDL_Quit);

    const int numJoysticks = SDL_NumJoysticks();
    if (optJoystick != 0 && (optJoystick < -1 || optJoystick >= numJoysticks)) {
        if (numJoysticks == 0)
            std::printf("No joysticks are available to SDL!\n");
        else
            std::printf("The joystick index must be between -1 and %i!\n", numJoysticks - 1);
        std::exit(1);
    }

    IN_ProcessEvents();

    VL_SetVGAPlaneMode();
    uint8_t* signon = SignonPicture();
    VL_MungePic(signon, SIGNON_WIDTH, SIGNON_HEIGHT);
    VL_MemToScreen(signon, SIGNON_WIDTH, SIGNON_HEIGHT, 0, 0);

    IN_Startup();

    PM_Open();

    SD_Startup();

    CA_Startup();

    US_Setup();

    BuildDigiMap();

    DrawSignonStatus(MousePresent, IN_JoyPresent(), adlibAvailable, digiAvailable);

    // The first font and the status bar stay loaded for the whole run.
    CA_CacheGrChunk(GR_FONT0);
    CA_CacheGrChunk(GR_STATUSBAR);
    LoadLatchMem();

    InitTrigTables();
    BuildWallPageTables();
    ChangeViewSize(viewSizeStep);

    BuildFlashPalettes();

    VW_UpdateScreen();
    if (!optNoWait)
        PL_Delay(1680);
}

void ShutdownAll()
{
    US_Close();
    SD_Shutdown();
    PM_Close();
    IN_Shutdown();
    VW_Shutdown();
    CA_Shutdown();
}

// ---------------------------------------------------------------------------------------
// The single exit path

ModuleName ModuleNameOf(const char* path)
{
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    int length = dot ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name));
    return {name, length};
}

void ExitProgram(const char* format, ...)
{
    char message[256] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);  // cuts long messages
        va_end(args);
    }
    const bool hasMessage = message[0] != '\0';

    if (!pictable) {
        // Failure during early start-up: nothing worth saving exists yet.
        ShutdownAll();
        if (hasMessage) {
            std::printf("%s\n", message);
            std::fflush(stdout);
            PL_Delay(800);
        }
        std::exit(1);
    }

    ShutdownAll();
    if (hasMessage) {
        std::printf("%s\n", message);
        std::fflush(stdout);
        PL_Delay(1600);
        std::exit(1);
    }
    std::exit(0);
}

// ---------------------------------------------------------------------------------------
// Until the title sequence exists, the program waits for a key or the window to close; a
// start level plays one game from that level and ends the program.

void AttractLoop()
{
    if (optStartLevel != -1) {
        optNoWait = true;
        ResetProgress(optSkill, 0);
        progress.episodenum = 0;
        progress.levelnum = static_cast<int16_t>(optStartLevel);
        RunGame();
        ExitProgram(nullptr);
    }
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN)
                ExitProgram(nullptr);
        }
        PL_Delay(10);
    }
}
