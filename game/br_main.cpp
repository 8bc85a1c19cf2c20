#include "br_main.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "br_game.h"
#include "br_inter.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_save.h"
#include "br_signon.h"
#include "br_draw.h"
#include "br_trig.h"
#include "br_view.h"
#include "ks_ca.h"
#include "ks_exit.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "ks_in.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "le_bytes.h"
#include "pl_clock.h"
#include "pl_startstate.h"

// ---------------------------------------------------------------------------------------
// Option settings

bool optDebugMode = false;
int32_t optSkill = 1;
bool optNoWait = false;
int32_t optStartLevel = -1;
int32_t optMission = 1;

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
// The end of the process

const exitcalls_t defaultexitcalls = {[](int status) { std::exit(status); }};
exitcalls_t exitcalls = defaultexitcalls;

namespace {

[[noreturn]] void EndProcess(int status)
{
    exitcalls.end(status);
    std::exit(status);
}

}  // namespace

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

// The default rule 2048 / (44100 / rate) divides by zero above 44100 Hz; such rates get a
// buffer that grows with the rate instead.
int32_t DefaultAudioBuffer(int32_t rate)
{
    if (rate <= 0)
        return 2048;
    if (rate > SD_DEFAULTRATE)
        return 2048 * (rate / SD_DEFAULTRATE);
    return 2048 / (SD_DEFAULTRATE / rate);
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

// Bounds of the numeric options. Beyond them the audio device, the video mode or the level
// table cannot work, or the sizes computed from them would not fit in memory: SDL needs
// width x height below 2^31 and rows shorter than 65536 bytes, far above these limits.
constexpr int64_t kMinSampleRate = 8000, kMaxSampleRate = 192000;
constexpr int64_t kMinAudioBuffer = 64, kMaxAudioBuffer = 32768;
constexpr int64_t kMaxScreenWidth = 7680, kMaxScreenHeight = 4800;
constexpr int64_t kMaxJoystick = 99;

struct OptionBounds {
    OptionKind kind;
    int64_t min, max;
    int64_t shownMin;     // -1 for the level means "none", as if the option were not given
    const char* message;  // printed with shownMin and max
};

constexpr OptionBounds kBounds[] = {
    {OPT_TEDLEVEL, -1, NUMMAPS - 1, 0, "The tedlevel must be between %lld and %lld!"},
    {OPT_JOYSTICK, -1, kMaxJoystick, -1, "The joystick index must be between %lld and %lld!"},
    {OPT_JOYSTICKHAT, -1, kMaxJoystick, -1,
     "The joystickhat index must be between %lld and %lld!"},
    {OPT_SAMPLERATE, kMinSampleRate, kMaxSampleRate, kMinSampleRate,
     "The samplerate must be between %lld and %lld Hz!"},
    {OPT_AUDIOBUFFER, kMinAudioBuffer, kMaxAudioBuffer, kMinAudioBuffer,
     "The audiobuffer must be between %lld and %lld!"},
    {OPT_MISSION, INT32_MIN, INT32_MAX, INT32_MIN, "The mission must be between %lld and %lld!"},
};

// The C library's decimal conversion, as atoi reads it (text that is no number gives 0), but
// saturating instead of overflowing, so the bounds see what was typed.
int64_t ToNumber(const char* text)
{
    return std::strtoll(text, nullptr, 10);
}

// Stores the value when it lies within the option's bounds; otherwise prints why not.
bool StoreBounded(OptionKind kind, const char* text, int32_t* target)
{
    const int64_t value = ToNumber(text);
    for (const OptionBounds& b : kBounds) {
        if (b.kind != kind)
            continue;
        if (value < b.min || value > b.max) {
            std::printf(b.message, static_cast<long long>(b.shownMin),
                        static_cast<long long>(b.max));
            std::printf("\n");
            return false;
        }
    }
    *target = static_cast<int32_t>(value);
    return true;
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
                if (!StoreBounded(opt->kind, argv[i], target))
                    hasError = true;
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
        {
            const int64_t width = ToNumber(argv[i + 1]), height = ToNumber(argv[i + 2]);
            screenWidth = static_cast<uint32_t>(width);
            screenHeight = static_cast<uint32_t>(height);
            i += 2;
            // Sizes the video mode and the buffers can hold (0 is a multiple of 320 but
            // gives no picture); within them, each option's own rule.
            const bool res = opt->kind == OPT_RES;
            if (width < (res ? 1 : 0) || width > kMaxScreenWidth) {
                std::printf("Screen width must be between 320 and %lld!\n",
                            static_cast<long long>(kMaxScreenWidth));
                hasError = true;
            } else if (res ? screenWidth % 320 != 0 : screenWidth < 320) {
                std::printf(res ? "Screen width must be a multiple of 320!\n"
                                : "Screen width must be at least 320!\n");
                hasError = true;
            }
            if (height < (res ? 1 : 0) || height > kMaxScreenHeight) {
                std::printf("Screen height must be between 200 and %lld!\n",
                            static_cast<long long>(kMaxScreenHeight));
                hasError = true;
            } else if (res ? screenHeight % 200 != 0 && screenHeight % 240 != 0
                           : screenHeight < 200) {
                std::printf(res ? "Screen height must be a multiple of 200 or 240!\n"
                                : "Screen height must be at least 200!\n");
                hasError = true;
            }
            break;
        }
        default: break;
        }
    }

    if (hasError || showHelp) {
        if (hasError)
            std::printf("\n");
        std::printf(kUsage, defaultSampleRate);
        std::fflush(stdout);
        EndProcess(1);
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
// Configuration file

namespace {

// The sound devices pass through these on their way between the file and the sound layer,
// which only takes a device through its own set-up calls.
int32_t configFxDevice, configMusicDevice, configDigiDevice;

enum ConfigFieldKind { CF_SCORES, CF_INT32, CF_FLAG, CF_RESERVED };

struct ConfigField {
    int offset;
    int size;  // bytes in the file
    ConfigFieldKind kind;
    int32_t* ints;  // CF_INT32: size / 4 values
    bool* flag;     // CF_FLAG
};

constexpr uint16_t kConfigMagic = 0xFEFA;

// Every field of the file in order, after the two-byte magic.
constexpr ConfigField kConfigFields[] = {
    {2, SCORETABLEBYTES, CF_SCORES, nullptr, nullptr},
    {464, 4, CF_INT32, &configFxDevice, nullptr},
    {468, 4, CF_INT32, &configMusicDevice, nullptr},
    {472, 4, CF_INT32, &configDigiDevice, nullptr},
    {476, 1, CF_FLAG, nullptr, &usemouse},
    {477, 1, CF_FLAG, nullptr, &usejoystick},
    {478, 1, CF_RESERVED, nullptr, nullptr},
    {479, 1, CF_RESERVED, nullptr, nullptr},
    {480, 4, CF_RESERVED, nullptr, nullptr},
    {484, 4 * 4, CF_INT32, keyfordir, nullptr},
    {500, 4 * NUMBUTTONS, CF_INT32, keyforbutton, nullptr},
    {572, 4 * 4, CF_INT32, mousebuttonmap, nullptr},
    {588, 4 * 32, CF_INT32, joybuttonmap, nullptr},
    {716, 4, CF_INT32, &viewSizeStep, nullptr},
    {720, 4, CF_INT32, &mousesens, nullptr},
};

constexpr bool FieldsAreContiguous()
{
    int at = 2;
    for (const ConfigField& f : kConfigFields) {
        if (f.offset != at)
            return false;
        at += f.size;
    }
    return at == CONFIGFILESIZE;
}
static_assert(FieldsAreContiguous(), "the configuration fields fill the file without gaps");

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void ReplaceOutside(int32_t* values, int count, int32_t lo, int32_t hi, int32_t replacement)
{
    for (int i = 0; i < count; i++)
        if (values[i] < lo || values[i] > hi)
            values[i] = replacement;
}

void DefaultSettings()
{
    const bool sound = digiAvailable || adlibAvailable;
    configFxDevice = sound ? FX_ADLIB : FX_SPEAKER;
    configMusicDevice = sound ? MUSIC_ADLIB : MUSIC_OFF;
    configDigiDevice = digiAvailable ? DIGI_MIXER : DIGI_OFF;
    if (MousePresent)
        usemouse = true;
    if (IN_JoyPresent())
        usejoystick = true;
    viewSizeStep = 19;
    mousesens = 5;
}

// Leaves every value of a file in the range the game can use.
void CorrectSettings()
{
    // Device numbers the sound layer does not know would end the program there.
    if (configFxDevice < FX_OFF || configFxDevice > FX_ADLIB)
        configFxDevice = FX_OFF;
    if (configMusicDevice != MUSIC_OFF && configMusicDevice != MUSIC_ADLIB)
        configMusicDevice = MUSIC_OFF;
    if (configDigiDevice != DIGI_OFF && configDigiDevice != DIGI_MIXER)
        configDigiDevice = DIGI_OFF;

    if ((configFxDevice == FX_ADLIB || configMusicDevice == MUSIC_ADLIB) && !adlibAvailable &&
        !digiAvailable) {
        configFxDevice = FX_SPEAKER;
        configMusicDevice = MUSIC_OFF;
    }
    if (configDigiDevice == DIGI_MIXER && !digiAvailable)
        configDigiDevice = DIGI_OFF;

    if (!MousePresent)
        usemouse = false;
    if (!IN_JoyPresent())
        usejoystick = false;
    mousesens = Clamp(mousesens, 0, 9);
    viewSizeStep = Clamp(viewSizeStep, 4, 21);

    // Key codes index the key table and buttons the button table wherever they are used.
    ReplaceOutside(keyfordir, 4, 0, NUMCODES - 1, sc_None);
    ReplaceOutside(keyforbutton, NUMBUTTONS, 0, NUMCODES - 1, sc_None);
    ReplaceOutside(mousebuttonmap, 4, BTN_NONE, NUMBUTTONS - 1, BTN_NONE);
    ReplaceOutside(joybuttonmap, 32, BTN_NONE, NUMBUTTONS - 1, BTN_NONE);
}

}  // namespace

void LoadSettings()
{
    configFxDevice = fxDevice;
    configMusicDevice = musicDevice;
    configDigiDevice = digiDevice;

    // What a crash left half written is of no use; the file itself is whole.
    char temp[sizeof configname + 4];
    std::snprintf(temp, sizeof temp, "%s.tmp", configname);
    unlink(temp);

    uint8_t file[CONFIGFILESIZE];
    size_t got = 0;
    if (std::FILE* f = CA_OpenRegularFile(configname)) {
        got = std::fread(file, 1, sizeof file, f);
        std::fclose(f);
    } else if (errno != ENOENT) {
        std::printf("%s: %s; using the default settings\n", configname,
                    errno == EINVAL ? "not a regular file" : std::strerror(errno));
    }

    if (got < 2 || LE_Read16(file) != kConfigMagic) {
        DefaultSettings();
    } else {
        // A short file sets the fields it holds whole; the rest keep their built-in values.
        for (const ConfigField& field : kConfigFields) {
            if (static_cast<size_t>(field.offset + field.size) > got)
                break;
            const uint8_t* p = file + field.offset;
            switch (field.kind) {
            case CF_SCORES: ReadScoreTable(p); break;
            case CF_INT32:
                for (int i = 0; i < field.size / 4; i++)
                    field.ints[i] = LE_ReadS32(p + 4 * i);
                break;
            case CF_FLAG: *field.flag = *p != 0; break;
            case CF_RESERVED: break;
            }
        }
        CorrectSettings();
    }

    SD_SetMusicMode(configMusicDevice);
    SD_SetSoundMode(configFxDevice);
    SD_SetDigiDevice(configDigiDevice);
}

void SaveSettings()
{
    configFxDevice = fxDevice;
    configMusicDevice = musicDevice;
    configDigiDevice = digiDevice;

    uint8_t file[CONFIGFILESIZE] = {};
    LE_Write16(file, kConfigMagic);
    for (const ConfigField& field : kConfigFields) {
        uint8_t* p = file + field.offset;
        switch (field.kind) {
        case CF_SCORES: WriteScoreTable(p); break;
        case CF_INT32:
            for (int i = 0; i < field.size / 4; i++)
                LE_Write32(p + 4 * i, static_cast<uint32_t>(field.ints[i]));
            break;
        case CF_FLAG: *p = *field.flag ? 1 : 0; break;
        case CF_RESERVED: break;
        }
    }

    // A failed write never costs the settings already saved; it is said, not hidden.
    if (!CA_WriteFileAtomic(configname, file, sizeof file))
        std::printf("Unable to save %s: %s\n", configname, std::strerror(errno));
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void StartupAll()
{
    // Past a file-size limit a write must fail and be reported, not kill the game.
    std::signal(SIGXFSZ, SIG_IGN);

    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::printf("Unable to init SDL: %s\n", SDL_GetError());
        EndProcess(1);
    }
    // Once per process, however often the layers are started.
    static const bool quitRegistered = std::atexit(SDL_Quit) == 0;
    (void)quitRegistered;

    const int numJoysticks = IN_JoystickCount();
    if (optJoystick != 0 && (optJoystick < -1 || optJoystick >= numJoysticks)) {
        if (numJoysticks == 0)
            std::printf("No joysticks are available to SDL!\n");
        else
            std::printf("The joystick index must be between -1 and %i!\n", numJoysticks - 1);
        EndProcess(1);
    }

    IN_ProcessEvents();

    VL_SetVGAPlaneMode();
    // Reordered in a copy: the picture stays row by row for a start-up that runs again.
    std::vector<uint8_t> signon(SignonPicture(), SignonPicture() + SIGNON_WIDTH * SIGNON_HEIGHT);
    VL_MungePic(signon.data(), SIGNON_WIDTH, SIGNON_HEIGHT);
    VL_MemToScreen(signon.data(), SIGNON_WIDTH, SIGNON_HEIGHT, 0, 0);

    IN_Startup();

    PM_Open();

    SD_Startup();

    CA_Startup();

    US_Setup();

    BuildDigiMap();

    LoadSettings();

    SetupSaveGames();

    DrawSignonStatus(MousePresent, IN_JoyPresent(), adlibAvailable, digiAvailable);

    // The first font and the status bar stay loaded for the whole run.
    CA_CacheGrChunk(GR_FONT0);
    CA_CacheGrChunk(GR_STATUSBAR);
    LoadLatchMem();

    InitTrigTables();
    BuildWallPageTables();
    ChangeViewSize(viewSizeStep);

    BuildFlashPalettes();

    VH_UpdateScreen();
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
        EndProcess(1);
    }

    if (!hasMessage)
        SaveSettings();
    ShutdownAll();
    if (hasMessage) {
        std::printf("%s\n", message);
        std::fflush(stdout);
        PL_Delay(1600);
        EndProcess(1);
    }
    EndProcess(0);
}

// ---------------------------------------------------------------------------------------
// The attract loop

namespace {

constexpr int kPaletteBytes = 768;

void DrawTitle(SDL_Color* titlepal)
{
    // The palette is read whole, so a short chunk would be read past its end.
    const int32_t size = CA_GrChunkSize(GR_TITLE_PALETTE);
    CA_CacheGrChunk(GR_TITLE_PALETTE);
    if (!grsegs[GR_TITLE_PALETTE] || size < kPaletteBytes)
        ExitProgram("vgagraph.%s: the title palette (chunk %i) holds %i bytes, not %i",
                    graphext, GR_TITLE_PALETTE, size, kPaletteBytes);
    VL_ConvertPalette(grsegs[GR_TITLE_PALETTE], titlepal, 256);

    CA_CacheGrChunk(GR_TITLE_TOP);
    VWB_DrawPic(0, 0, GR_TITLE_TOP);
    UNCACHEGRCHUNK(GR_TITLE_TOP);
    CA_CacheGrChunk(GR_TITLE_BOTTOM);
    VWB_DrawPic(0, 80, GR_TITLE_BOTTOM);
    UNCACHEGRCHUNK(GR_TITLE_BOTTOM);
}

// Title, credits, high scores and the demo, over and over, until a key or button is pressed.
void TitleSequence()
{
    while (!optNoWait) {
        SDL_Color titlepal[256];
        DrawTitle(titlepal);
        VH_UpdateScreen();
        VL_FadeIn(0, 255, titlepal, 30);
        UNCACHEGRCHUNK(GR_TITLE_PALETTE);
        if (IN_UserInput(1050))
            return;

        VW_FadeOut();
        CA_CacheScreen(GR_CREDITS_SCREEN);
        VH_UpdateScreen();
        VW_FadeIn();
        if (IN_UserInput(700))
            return;

        VW_FadeOut();
        DrawScoreTable();
        VH_UpdateScreen();
        VW_FadeIn();
        if (IN_UserInput(700))
            return;

        PlayDemoRun(0);
        if (exitreason == EXIT_ABORT)
            return;

        VW_FadeOut();
        StartCPMusic(INTROSONG);
    }
}

}  // namespace

void ShowRatingScreen()
{
    VW_FadeOut();
    VWB_Bar(0, 0, 320, 200, 130);
    CA_CacheGrChunk(GR_RATING_PIC);
    VWB_DrawPic(216, 110, GR_RATING_PIC);
    VH_UpdateScreen();
    UNCACHEGRCHUNK(GR_RATING_PIC);
    VW_FadeIn();
    IN_UserInput(490);
    VW_FadeOut();
}

// A start level plays one game from that level and ends the program; otherwise the attract
// sequence and games take turns for as long as the program runs.
void AttractLoop()
{
    if (optStartLevel != -1) {
        optNoWait = true;
        EnableEndGameMenuItem();
        ResetProgress(optSkill, 0);
        progress.episodenum = 0;
        progress.levelnum = static_cast<int16_t>(optStartLevel);
        RunGame();
        ExitProgram(nullptr);
    }

    StartCPMusic(INTROSONG);
    if (!optNoWait)
        ShowRatingScreen();

    for (;;) {
        TitleSequence();
        VW_FadeOut();

        if (Keyboard[sc_Tab] && optDebugMode)
            RecordDemoRun();
        else
            US_ControlPanel(sc_None);

        if (newgamerequested || resumingsave) {
            RunGame();
            if (!optNoWait) {
                VW_FadeOut();
                StartCPMusic(INTROSONG);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
const PL_StartState startState(
    optDebugMode, optSkill, optNoWait, optStartLevel, fullscreen, screenWidth, screenHeight,
    optJoystick, optJoystickHat, optSampleRate, optAudioBuffer, optMission, extension, graphext,
    audioext, configname, savename, demoname, progress, exitreason, resumingsave,
    newgamerequested, inlevel, fizzlenext, relictaken, relicx, relicy, relicangle, killeractor,
    exitcalls, configFxDevice, configMusicDevice, configDigiDevice);
}  // namespace

void ResetOptions()
{
    startState.Restore();
}
