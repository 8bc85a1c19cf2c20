// The configuration file: the round trip, defaults, foreign, short and corrupt files, the
// replace-by-rename write, and which ways out of the program write it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "br_inter.h"
#include "br_main.h"
#include "br_play.h"
#include "br_view.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A configuration file laid out by hand, offset by offset.
struct ConfigFile {
    // The size is 2 bytes of magic, 7 score entries of 66, then the settings from 464 up to 724.
    // Starting from zero matters: the unused bytes 478 to 483 and the ends of the names are
    // compared too.
    Bytes b = Bytes(724, 0);
    // at() throws on an offset outside the file instead of writing past it. Each setter returns
    // the object so that calls can be chained.
    ConfigFile& u8(int at, uint8_t v) { b.at(at) = v; return *this; }
    // Low byte first: 0xFEFA is stored as FA FE.
    ConfigFile& u16(int at, uint16_t v) { u8(at, v & 0xFF); return u8(at + 1, v >> 8); }
    // The value is made unsigned before shifting, so negative ones come out in two's complement:
    // -5 gives FB FF FF FF.
    ConfigFile& i32(int at, int32_t v)
    {
        for (int i = 0; i < 4; i++)
            u8(at + i, static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    // Copies the text without a terminator and relies on the zeros already there. The field is 58
    // bytes, so 57 characters is the longest name that still ends; a shorter text over a longer
    // one would leave the old tail.
    ConfigFile& name(int entry, const std::string& text)
    {
        std::memcpy(&b.at(2 + 66 * entry), text.data(), text.size());
        return *this;
    }
    // An entry is 58 bytes of name, 4 of points, 2 of level and 2 of episode, 66 in all.
    ConfigFile& score(int entry, int32_t points, uint16_t completed, uint16_t episode)
    {
        i32(2 + 66 * entry + 58, points);
        u16(2 + 66 * entry + 62, completed);
        return u16(2 + 66 * entry + 64, episode);
    }
};

// Byte offsets in the file. The first follows from the score table: 2 + 7 * 66 = 464.
constexpr int kFx = 464, kMusic = 468, kDigi = 472, kMouse = 476, kJoy = 477;
// These arrays lie end to end, 4 bytes a value: the four directions end at 500 where the buttons
// begin, and the four mouse entries end at 588 where the joystick map begins.
constexpr int kKeyForDir = 484, kKeyForButton = 500, kMouseMap = 572, kJoyMap = 588;
constexpr int kViewSize = 716, kMouseSens = 720;

// Every field set to a value this machine keeps (the devices it has, the mouse and joystick
// flags it can honour), and none the built-in value.
ConfigFile SampleConfig()
{
    ConfigFile c;
    c.u16(0, 0xFEFA);
    for (int i = 0; i < 7; i++)
        c.name(i, "Player " + std::to_string(i)).score(i, 90000 - 1000 * i, i + 2, i % 2);
    // The longest name that fits with its terminator. It covers the whole of the shorter "Player
    // 3" written by the loop.
    c.name(3, std::string(57, 'Q')).score(3, 87000, 21, 0);
    // Loading replaces a device the machine lacks, and the file saved afterwards would then differ
    // from this one. The availability flags are read here, so the byte-for-byte test calls this
    // only after start-up.
    c.i32(kFx, adlibAvailable ? FX_ADLIB : FX_SPEAKER);
    c.i32(kMusic, adlibAvailable ? MUSIC_ADLIB : MUSIC_OFF);
    c.i32(kDigi, digiAvailable ? DIGI_MIXER : DIGI_OFF);
    c.u8(kMouse, MousePresent).u8(kJoy, IN_JoyPresent());
    const int32_t dirs[4] = {sc_W, sc_D, sc_S, sc_A};
    for (int i = 0; i < 4; i++)
        c.i32(kKeyForDir + 4 * i, dirs[i]);
    for (int i = 0; i < NUMBUTTONS; i++)
        c.i32(kKeyForButton + 4 * i, i < 12 ? sc_F1 + i : sc_A + i);
    const int32_t mouse[4] = {BTN_USE, BTN_FIRE, BTN_STRAFE, BTN_RUN};
    for (int i = 0; i < 4; i++)
        c.i32(kMouseMap + 4 * i, mouse[i]);
    // The buttons in reverse order, so joystick button 0 gets NUMBUTTONS - 1; entries past the
    // last button are unassigned.
    for (int i = 0; i < 32; i++)
        c.i32(kJoyMap + 4 * i, i < NUMBUTTONS ? NUMBUTTONS - 1 - i : BTN_NONE);
    c.i32(kViewSize, 12).i32(kMouseSens, 7);
    return c;
}

// A file that cannot be opened gives an empty vector, which the callers' size or content checks
// then catch.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so the
// bytes can be read back straight away; an empty vector leaves an empty file.
void WriteBytes(const std::string& path, const Bytes& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

// Start-up in a copy of the data set, with whatever configuration file the test put there.
class Config : public ::testing::Test {
protected:
    TempDir dir{"config"};
    char cwd[4096] = {};

    // Stops short of starting the layers, so a test can put a configuration file in place before
    // it calls Start.
    void SetUp() override
    {
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        CopyDataSet(dir.path());
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        PL_UseVirtualClock(1000);
        optNoWait = true;
        screenWidth = 640;
        screenHeight = 400;
        fullscreen = false;
    }
    void TearDown() override { (void)!chdir(cwd); }

    // Reads the configuration file too, if there is one in the current folder.
    void Start()
    {
        CheckForEpisodes();
        StartupAll();
    }
};

TEST_F(Config, ASavedFileLoadsIntoEverySettingAndIsWrittenBackByteForByte)
{
    // The sound devices this machine has decide which device values are kept.
    Start();
    const ConfigFile sample = SampleConfig();
    WriteBytes("config.hlv", sample.b);
    LoadSettings();

    EXPECT_STREQ(scoretable[0].playername, "Player 0");
    EXPECT_EQ(int{scoretable[0].score}, 90000);
    // SampleConfig gives row i the level i + 2, so row 6 has 8.
    EXPECT_EQ(int{scoretable[6].completed}, 8);
    EXPECT_EQ(int{scoretable[5].episode}, 1);
    EXPECT_EQ(std::string(scoretable[3].playername), std::string(57, 'Q'));
    EXPECT_EQ(keyfordir[1], sc_D);
    EXPECT_EQ(keyforbutton[0], sc_F1);
    EXPECT_EQ(mousebuttonmap[0], BTN_USE);
    EXPECT_EQ(joybuttonmap[0], NUMBUTTONS - 1);
    EXPECT_EQ(viewSizeStep, 12);
    EXPECT_EQ(mousesens, 7);
    EXPECT_EQ(musicDevice, adlibAvailable ? MUSIC_ADLIB : MUSIC_OFF) << "handed to the sound layer";
    EXPECT_EQ(digiDevice, digiAvailable ? DIGI_MIXER : DIGI_OFF);

    // Removed first, so the bytes compared below can only come from SaveSettings.
    fs::remove("config.hlv");
    SaveSettings();
    EXPECT_EQ(ReadBytes("config.hlv"), sample.b);
    // The new file is written under this name and then renamed, so nothing may remain under it.
    EXPECT_FALSE(fs::exists("config.hlv.tmp"));
    struct stat st;
    ASSERT_EQ(stat("config.hlv", &st), 0);
    EXPECT_EQ(st.st_mode & 0600, 0600u) << "owner reads and writes";
    EXPECT_EQ(st.st_mode & 0044, 0044u) << "others read";
}

TEST_F(Config, TheViewSizeFromTheFileIsTheOneStartUpBuilds)
{
    // The file must be there before Start: this test is about the view that start-up itself
    // builds.
    WriteBytes("config.hlv", SampleConfig().b);
    Start();
    EXPECT_EQ(viewSizeStep, 12);
    EXPECT_EQ(viewPixWidth, 12 * 16 * 2) << "step 12 is 192 virtual pixels, scaled by 2";
}

TEST_F(Config, WithoutAFileTheDefaultsFollowTheSoundDevicesPresent)
{
    Start();
    EXPECT_EQ(viewSizeStep, 19);
    EXPECT_EQ(mousesens, 5);
    EXPECT_EQ(usemouse, MousePresent);
    for (int i = 0; i < MaxScores; i++) {
        EXPECT_STREQ(scoretable[i].playername, defaultscoretable[i].playername);
        EXPECT_EQ(int{scoretable[i].score}, 10000);
        EXPECT_EQ(int{scoretable[i].completed}, 1);
    }
    EXPECT_STREQ(scoretable[0].playername, "Tarn Works-'92");
    EXPECT_STREQ(scoretable[6].playername, "Rolf Quayle");
    EXPECT_EQ(keyfordir[0], sc_UpArrow);

    const struct {
        bool adlib, digi;
        int32_t fx, music, dig;
    } cases[] = {
        {true, true, FX_ADLIB, MUSIC_ADLIB, DIGI_MIXER},
        // The sound layer takes AdLib effects only with the FM chip.
        {false, true, FX_SPEAKER, MUSIC_OFF, DIGI_MIXER},
        {false, false, FX_SPEAKER, MUSIC_OFF, DIGI_OFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "adlib " << c.adlib << ", digi " << c.digi);
        // A device the sound layer refuses keeps the one before: start each case from off.
        SD_SetMusicMode(MUSIC_OFF);
        SD_SetSoundMode(FX_OFF);
        SD_SetDigiDevice(DIGI_OFF);
        // Set after start-up, and after the devices were switched off, so that LoadSettings picks
        // its defaults for the pretended machine.
        adlibAvailable = c.adlib;
        digiAvailable = c.digi;
        LoadSettings();
        EXPECT_EQ(fxDevice, c.fx);
        EXPECT_EQ(musicDevice, c.music);
        EXPECT_EQ(digiDevice, c.dig);
    }
}

// What SaveSettings writes after loading `file` has every value in the range the game uses.
void ExpectSavedSettingsValid()
{
    // Checks the saved bytes rather than the globals, so a value corrected on loading must also be
    // written corrected. It overwrites config.hlv.
    SaveSettings();
    const Bytes b = ReadBytes("config.hlv");
    // Stops here on a wrong size, since the offsets below would run past the end. It leaves only
    // this function; the caller goes on.
    ASSERT_EQ(b.size(), 724u);
    // The top byte is widened to unsigned before the shift by 24, which could otherwise reach the
    // sign bit of an int.
    const auto i32 = [&](int at) {
        return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                    uint32_t(b[at + 3]) << 24);
    };
    EXPECT_GE(i32(kFx), FX_OFF);
    EXPECT_LE(i32(kFx), FX_ADLIB);
    EXPECT_TRUE(i32(kMusic) == MUSIC_OFF || i32(kMusic) == MUSIC_ADLIB);
    EXPECT_TRUE(i32(kDigi) == DIGI_OFF || i32(kDigi) == DIGI_MIXER);
    EXPECT_LE(b[kMouse], 1);
    EXPECT_LE(b[kJoy], 1);
    // The button keys follow the direction keys directly, so one loop covers both arrays; the next
    // loop does the same for the mouse and joystick maps.
    for (int i = 0; i < 4 + NUMBUTTONS; i++) {
        EXPECT_GE(i32(kKeyForDir + 4 * i), 0);
        EXPECT_LT(i32(kKeyForDir + 4 * i), NUMCODES);
    }
    for (int i = 0; i < 4 + 32; i++) {
        EXPECT_GE(i32(kMouseMap + 4 * i), BTN_NONE);
        EXPECT_LT(i32(kMouseMap + 4 * i), NUMBUTTONS);
    }
    EXPECT_GE(i32(kViewSize), 4);
    EXPECT_LE(i32(kViewSize), 21);
    EXPECT_GE(i32(kMouseSens), 0);
    EXPECT_LE(i32(kMouseSens), 9);
    // A zero must lie within the 58 bytes, or reading the name as a string would run on into the
    // score.
    for (int e = 0; e < 7; e++)
        EXPECT_NE(std::memchr(&b[2 + 66 * e], 0, 58), nullptr) << "name " << e << " ends";
}

TEST_F(Config, ForeignShortAndCorruptFilesLeaveEverySettingValid)
{
    Start();
    const Bytes sample = SampleConfig().b;
    // The first n bytes of the sample; n must not exceed its 724.
    const auto cut = [&](size_t n) { return Bytes(sample.begin(), sample.begin() + n); };
    ConfigFile wild = SampleConfig();
    // Each value lies outside its range. On loading, view size 30 becomes 21, sensitivity -3
    // becomes 0 and direction key -5 becomes sc_None.
    wild.i32(kFx, 7).i32(kMusic, -1).i32(kDigi, DIGI_SPEAKER).u8(kMouse, 0x80).u8(kJoy, 9);
    wild.i32(kKeyForDir, -5).i32(kKeyForButton + 8, 99999).i32(kMouseMap, 40);
    wild.i32(kJoyMap + 4, -2).i32(kViewSize, 30).i32(kMouseSens, -3);
    // The fill covers all seven entries, so their scores, levels and episodes are overwritten as
    // well.
    std::memset(&wild.b[2], 'x', 66 * 7);  // names without an end
    ConfigFile extremes = SampleConfig();
    // The ends of the integer range are limited like any other value, to 4 and 9.
    extremes.i32(kViewSize, INT32_MIN).i32(kMouseSens, INT32_MAX);
    ConfigFile foreign = SampleConfig();
    // The right magic with its two bytes swapped.
    foreign.u16(0, 0xFAFE);

    // The cuts fall on field borders: 500 ends just after the direction keys, so W is loaded but
    // nothing later; 718 holds two of the view size's four bytes, so 19 stays; 720 completes it
    // and gives 12, with the sensitivity still absent.
    const struct {
        const char* what;
        Bytes file;
        int32_t viewsize, sens, keyfordir0;
    } cases[] = {
        // Defaults for a foreign or too short file: the built-in maps stay.
        {"foreign magic", foreign.b, 19, 5, sc_UpArrow},
        {"one byte", cut(1), 19, 5, sc_UpArrow},
        {"empty", {}, 19, 5, sc_UpArrow},
        // The right magic: what the file holds whole is read, the rest keeps its value.
        {"magic only", cut(2), 19, 5, sc_UpArrow},
        {"up to the keys", cut(500), 19, 5, sc_W},
        {"cut inside the view size", cut(718), 19, 5, sc_W},
        {"all but the sensitivity", cut(720), 12, 5, sc_W},
        {"out of range", wild.b, 21, 0, sc_None},
        {"extremes", extremes.b, 4, 9, sc_W},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the built-in maps and settings.
        static const int32_t arrows[4] = {sc_UpArrow, sc_RightArrow, sc_DownArrow, sc_LeftArrow};
        // Settings are global, so without this a value loaded by the case before could pass for
        // one that this file left alone.
        std::memcpy(keyfordir, arrows, sizeof keyfordir);
        viewSizeStep = 19;
        mousesens = 5;
        WriteBytes("config.hlv", c.file);
        LoadSettings();
        EXPECT_EQ(viewSizeStep, c.viewsize);
        EXPECT_EQ(mousesens, c.sens);
        EXPECT_EQ(keyfordir[0], c.keyfordir0);
        // Comes last because it saves over the case's file.
        ExpectSavedSettingsValid();
    }
}

TEST_F(Config, AdLibMusicWithoutAnySoundDeviceFallsBackToSpeakerEffectsAndNoMusic)
{
    Start();
    adlibAvailable = digiAvailable = false;
    ConfigFile c = SampleConfig();
    // The file asks for effects off, but its AdLib music cannot be had here, and the effects come
    // out as the speaker's.
    c.i32(kFx, FX_OFF).i32(kMusic, MUSIC_ADLIB).i32(kDigi, DIGI_MIXER);
    WriteBytes("config.hlv", c.b);
    LoadSettings();
    EXPECT_EQ(fxDevice, FX_SPEAKER);
    EXPECT_EQ(musicDevice, MUSIC_OFF);
    EXPECT_EQ(digiDevice, DIGI_OFF);
}

// A write that cannot finish leaves the file that was there.
TEST_F(Config, AFailedWriteLeavesTheOldFileWhole)
{
    Start();
    const Bytes old = SampleConfig().b;
    viewSizeStep = 5;  // differs from the old file

    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*prepare)();
    } cases[] = {
        {"the temporary name is taken by a folder",
         [] { fs::create_directory("config.hlv.tmp"); }},
        {"the disk fills after 100 bytes",
         [] {
             // Exceeding the size limit raises SIGXFSZ, which ends the process by default.
             // Ignored, it lets the write fail with an error that SaveSettings can report.
             signal(SIGXFSZ, SIG_IGN);
             // 100 bytes is less than the 724 of the file, so the write breaks off partway.
             rlimit limit{100, 100};
             setrlimit(RLIMIT_FSIZE, &limit);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("config.hlv", old);
        const auto prepare = c.prepare;
        // The preparation runs in the child so that the ignored signal and the limit end with it.
        // A lowered hard limit cannot be raised again without privilege, and the save after the
        // loop needs the room.
        ProcessResult r = RunInChild([prepare] {
            prepare();
            SaveSettings();
        });
        // Said on standard output; the quit itself goes on normally.
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        // rfind from position 0 tests only for the prefix; the reason that follows may vary.
        EXPECT_EQ(r.output.rfind("Unable to save config.hlv: ", 0), 0u) << r.output;
        EXPECT_EQ(ReadBytes("config.hlv"), old);
        // remove_all takes either a folder or a partly written file. A folder left behind would
        // make the next case fail for the wrong reason.
        fs::remove_all("config.hlv.tmp");
    }

    // The same save with room to write replaces the file.
    SaveSettings();
    const Bytes now = ReadBytes("config.hlv");
    ASSERT_EQ(now.size(), 724u);
    EXPECT_EQ(now[kViewSize], 5);
}

// ---------------------------------------------------------------------------------------
// The built program

// Whether the process catches SIGTERM yet (SDL turns it into a quit event once started).
bool CatchesSigterm(pid_t pid)
{
    // SigCgt is a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15, so bit 14
    // (0x4000) is tested. stoull skips the tab after the colon.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    // Also the answer when the process is gone and its status file cannot be opened.
    return false;
}

// Runs the built program as a process of its own in the copied data set. The test itself stays in
// its folder and reaches the files through dir.file.
class ConfigProgram : public ::testing::Test {
protected:
    TempDir dir{"config-program"};
    void SetUp() override { CopyDataSet(dir.path()); }
};

TEST_F(ConfigProgram, ANormalQuitWritesTheFileAndReplacesAForeignOne)
{
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "a foreign file was there" : "no file was there");
        // Clears what the pass before left; removing a file that does not exist is no error.
        fs::remove(dir.file("config.hlv"));
        if (foreign)
            WriteBytes(dir.file("config.hlv"), Bytes(50, 0x33));
        pid_t game = Spawn({BRAKMOR_BIN, "--nowait"}, dir.path(),
                           {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, -1,
                           dir.file("output.txt"));
        ASSERT_GT(game, 0);
        // Waits up to 300 * 20 ms, about six seconds. A SIGTERM sent before SDL catches it would
        // kill the process instead of asking it to quit, and no file would be written.
        for (int i = 0; i < 300 && !CatchesSigterm(game); i++)
            SleepMs(20);
        // Well past the start-up, into the game that --nowait starts.
        SleepMs(1500);
        kill(game, SIGTERM);
        int status = 0;
        ASSERT_TRUE(Reap(game, 10000, &status));
        // Tells an exit of its own from death by a signal, and shows the program's output if it
        // failed.
        ASSERT_TRUE(WIFEXITED(status)) << ReadFileText(dir.file("output.txt"));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const Bytes b = ReadBytes(dir.file("config.hlv"));
        ASSERT_EQ(b.size(), 724u);
        EXPECT_EQ(b[0] | b[1] << 8, 0xFEFA);
        // The string stops at the name's terminator. The built-in name shows that defaults were
        // written, with nothing taken from the foreign file.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[2])), "Tarn Works-'92");
        // Only the low byte of the 4-byte value, enough for 19.
        EXPECT_EQ(b[kViewSize], 19);
        EXPECT_EQ(b[kMouseSens], 5);
        EXPECT_FALSE(fs::exists(dir.file("config.hlv.tmp")));
    }
}

TEST_F(ConfigProgram, AFatalErrorWritesNoFile)
{
    // Not a valid configuration, so any rewrite would change its content and show in the
    // comparison.
    const Bytes old = Bytes(50, 0x44);
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "a file was there" : "no file was there");
        fs::remove(dir.file("config.hlv"));
        if (before)
            WriteBytes(dir.file("config.hlv"), old);
        // Level 5 does not exist: the failure comes after the archives are open.
        ProcessResult r = RunProcess({BRAKMOR_BIN, "--tedlevel", "5", "--nowait"}, dir.path(),
                                     {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(r.exitStatus, 1);
        // The whole output is compared, so the message must be the only thing printed.
        EXPECT_EQ(r.output, "gamemaps.hlv: level 5 has no header\n");
        if (before)
            EXPECT_EQ(ReadBytes(dir.file("config.hlv")), old);
        else
            EXPECT_FALSE(fs::exists(dir.file("config.hlv")));
    }
}

}  // namespace
