// Command line, data-set check, exit path and the game-state record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "br_main.h"
#include "ks_ca.h"
#include "ks_exit.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "support/process.h"

namespace {

// The tests here check a command-line game program in two ways. Some start the built binary as a
// separate process and compare its exit status and its complete output with expected text. Others
// call the option parser, the exit routine and the progress reset inside the test process and read
// the globals they leave behind. Because those globals outlive a test, the fixtures set them
// before each one, and code that ends the process runs in a child. The usage text below is
// compared character by character, so any change to the help page must be made here too.
const std::string kUsage =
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
    " --samplerate <rate>    Sets the sound sample rate (given in Hz, default: 44100)\n"
    " --audiobuffer <size>   Sets the size of the audio buffer (-> sound latency)\n"
    "                        (given in bytes, default: 2048 / (44100 / samplerate))\n";

// Starts the binary with the given arguments in the given directory. The dummy SDL drivers let it
// run on a machine with no display or sound device.
ProcessResult RunBrakmor(const std::vector<std::string>& args, const std::string& dir = "")
{
    // The program path has to be element 0, with the options after it, as in any argument vector.
    std::vector<std::string> argv{BRAKMOR_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, dir, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
}

// ---------------------------------------------------------------------------------------
// The built program, as a user runs it

struct UsageCase {
    // Options without the program name, which RunBrakmor puts in front.
    std::vector<std::string> args;
    std::string before;  // what is printed ahead of the usage text
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageCase. Failed cases are then listed by their command line instead of a dump of the struct's
// bytes.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    for (const std::string& a : c.args)
        *os << a << ' ';
}

// Carries no state; it exists so that the two lists of cases, Options and Bounds, can share one
// test body.
class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// In the Bounds list several values are picked to slip past a weaker check. 96000 is a multiple of
// both 320 and 200, and 7920 is 33 times 240, so the range has to reject them.
// 18446744073709595136 is 2^64 + 43520, which would wrap to a rate inside 8000 to 192000.
TEST_P(UsageErrors, PrintMessagesThenUsageAndExitOne)
{
    const UsageCase& c = GetParam();
    ProcessResult r = RunBrakmor(c.args);
    // Asking for help ends with status 1 as well, the same as a wrong option.
    EXPECT_EQ(r.exitStatus, 1);
    // The whole output is compared, so the order of the messages and the empty line between them
    // and the usage text count.
    EXPECT_EQ(r.output, c.before + kUsage);
}

// Parsing goes on after an error and collects the messages: 700 leaves 60 over 320, and 500
// divides by neither 200 nor 240, so both lines appear. An unknown word adds no message of its
// own, just the empty line, and option names are case-sensitive, as --HELP shows.
INSTANTIATE_TEST_SUITE_P(
    Options, UsageErrors,
    ::testing::Values(
        UsageCase{{"--help"}, ""},
        // 800 is no multiple of 320, whatever the height.
        UsageCase{{"--res", "800", "600"}, "Screen width must be a multiple of 320!\n\n"},
        UsageCase{{"--res", "700", "500"},
                  "Screen width must be a multiple of 320!\n"
                  "Screen height must be a multiple of 200 or 240!\n\n"},
        // The width alone: the option takes nothing, and "640" is then an unknown word.
        UsageCase{{"--res", "640"}, "The res option needs the width and/or the height argument!\n\n"},
        UsageCase{{"--resf", "300", "100"},
                  "Screen width must be at least 320!\nScreen height must be at least 200!\n\n"},
        UsageCase{{"--fly"}, "\n"},
        UsageCase{{"--HELP"}, "\n"},
        UsageCase{{"--tedlevel"}, "The tedlevel option is missing thr level argument!\n\n"},
        UsageCase{{"--joystick"}, "The joystick option is missing the index argument!\n\n"},
        UsageCase{{"--joystickhat"}, "The joystickhat option is missing the index argument!\n\n"},
        UsageCase{{"--samplerate"}, "The samplerate option is missing the rate argument!\n\n"},
        UsageCase{{"--audiobuffer"}, "The audiobuffer option is missing the size argument!\n\n"},
        UsageCase{{"--mission"}, "The mission option is missing the mission argument!\n\n"},
        // Errors win over help: the empty line comes first.
        UsageCase{{"--help", "--bogus"}, "\n"}));

// Values past the bounds are refused like the other option errors, before anything starts.
INSTANTIATE_TEST_SUITE_P(
    Bounds, UsageErrors,
    ::testing::Values(
        UsageCase{{"--samplerate", "-1"}, "The samplerate must be between 8000 and 192000 Hz!\n\n"},
        UsageCase{{"--samplerate", "7999"}, "The samplerate must be between 8000 and 192000 Hz!\n\n"},
        UsageCase{{"--samplerate", "2147483647"},
                  "The samplerate must be between 8000 and 192000 Hz!\n\n"},
        UsageCase{{"--samplerate", "-2147483648"},
                  "The samplerate must be between 8000 and 192000 Hz!\n\n"},
        // Past 64 bits: the conversion saturates instead of wrapping into range.
        UsageCase{{"--samplerate", "18446744073709595136"},
                  "The samplerate must be between 8000 and 192000 Hz!\n\n"},
        UsageCase{{"--audiobuffer", "0"}, "The audiobuffer must be between 64 and 32768!\n\n"},
        UsageCase{{"--audiobuffer", "32769"}, "The audiobuffer must be between 64 and 32768!\n\n"},
        UsageCase{{"--tedlevel", "2147483647"}, "The tedlevel must be between 0 and 59!\n\n"},
        UsageCase{{"--tedlevel", "60"}, "The tedlevel must be between 0 and 59!\n\n"},
        UsageCase{{"--tedlevel", "-2"}, "The tedlevel must be between 0 and 59!\n\n"},
        UsageCase{{"--joystick", "100"}, "The joystick index must be between -1 and 99!\n\n"},
        UsageCase{{"--joystickhat", "-2"}, "The joystickhat index must be between -1 and 99!\n\n"},
        UsageCase{{"--mission", "4294967296"},
                  "The mission must be between -2147483648 and 2147483647!\n\n"},
        UsageCase{{"--res", "96000", "96000"},
                  "Screen width must be between 320 and 7680!\n"
                  "Screen height must be between 200 and 4800!\n\n"},
        UsageCase{{"--res", "0", "0"},
                  "Screen width must be between 320 and 7680!\n"
                  "Screen height must be between 200 and 4800!\n\n"},
        UsageCase{{"--res", "-320", "7920"},
                  "Screen width must be between 320 and 7680!\n"
                  "Screen height must be between 200 and 4800!\n\n"},
        UsageCase{{"--resf", "2147483647", "2147483647"},
                  "Screen width must be between 320 and 7680!\n"
                  "Screen height must be between 200 and 4800!\n\n"},
        UsageCase{{"--resf", "7681", "201"}, "Screen width must be between 320 and 7680!\n\n"}));

// The option itself is valid, so the program gets past parsing and stops at the data check. That
// error is printed without the usage text.
TEST(Program, MissingDataSetIsFatal)
{
    TempDir dir("nodata");
    ProcessResult r = RunBrakmor({"--nowait"}, dir.path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "NO HALVARD DEMO DATA FILES TO BE FOUND!\n");
}

// ---------------------------------------------------------------------------------------
// Option values

class Options : public ::testing::Test {
protected:
    // Parsing writes to globals, so each test has to start from the same values. The sample rate
    // test also calls this directly between its cases.
    void SetUp() override
    {
        optDebugMode = false;
        optSkill = 1;
        optNoWait = false;
        optStartLevel = -1;
        fullscreen = true;
        screenWidth = 640;
        screenHeight = 400;
        optJoystick = 0;
        optJoystickHat = -1;
        optSampleRate = 44100;
        optAudioBuffer = 2048;
        optMission = 1;
    }

    // Builds an argument vector like the one main receives and parses it in this process. The
    // strings are taken by value because the parser gets writable pointers into them, which stay
    // valid until this returns.
    static void Parse(std::vector<std::string> args)
    {
        args.insert(args.begin(), "brakmor");
        std::vector<char*> argv;
        // Pointers are collected after the insert above, since inserting can move the strings.
        for (std::string& a : args)
            argv.push_back(a.data());
        // The C standard promises a null pointer at argv[argc]. It is not counted: the size passed
        // below covers the program name and the options.
        argv.push_back(nullptr);
        ParseOptions(static_cast<int>(args.size()), argv.data());
    }
};

// SetUp has just written these values, so this shows that an empty command line changes none of
// them.
TEST_F(Options, DefaultsWithoutArguments)
{
    Parse({});
    EXPECT_FALSE(optDebugMode);
    EXPECT_EQ(optSkill, 1);
    EXPECT_FALSE(optNoWait);
    EXPECT_EQ(optStartLevel, -1);
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(screenWidth, 640u);
    EXPECT_EQ(screenHeight, 400u);
    EXPECT_EQ(optJoystick, 0);
    EXPECT_EQ(optJoystickHat, -1);
    EXPECT_EQ(optSampleRate, 44100);
    EXPECT_EQ(optAudioBuffer, 2048);
    EXPECT_EQ(optMission, 1);
}

TEST_F(Options, ValuesAreStored)
{
    // The -1 after --joystick must be taken as its value although it starts with a dash. 960 by
    // 600 passes the --res rule as three times 320 by 200.
    Parse({"--debugmode", "--hard", "--nowait", "--windowed", "--tedlevel", "1", "--joystick",
           "-1", "--joystickhat", "2", "--mission", "3", "--res", "960", "600"});
    EXPECT_TRUE(optDebugMode);
    EXPECT_EQ(optSkill, 3);
    EXPECT_TRUE(optNoWait);
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(optStartLevel, 1);
    EXPECT_EQ(optJoystick, -1);
    EXPECT_EQ(optJoystickHat, 2);
    EXPECT_EQ(optMission, 3);
    EXPECT_EQ(screenWidth, 960u);
    EXPECT_EQ(screenHeight, 600u);
}

TEST_F(Options, LastValueWinsAndWordsAreNotValidated)
{
    // The word "one" is read as 0, which lies within the level range and is therefore accepted.
    // The second --resf replaces the first, and 321 by 201 is fine there because that option asks
    // for no multiples.
    Parse({"--baby", "--normal", "--tedlevel", "one", "--resf", "400", "300", "--resf", "321",
           "201"});
    EXPECT_EQ(optSkill, 2);
    EXPECT_EQ(optStartLevel, 0);
    EXPECT_EQ(screenWidth, 321u);
    EXPECT_EQ(screenHeight, 201u);
}

TEST_F(Options, BoundsAreAccepted)
{
    // Takes one end of each range, and the second call takes the other. The level may also be -1,
    // its value when none is given, while -2 is refused in the Bounds cases.
    Parse({"--samplerate", "192000", "--audiobuffer", "64", "--res", "7680", "4800", "--tedlevel",
           "59", "--joystick", "99", "--joystickhat", "-1"});
    EXPECT_EQ(optSampleRate, 192000);
    EXPECT_EQ(optAudioBuffer, 64);
    EXPECT_EQ(screenWidth, 7680u);
    EXPECT_EQ(screenHeight, 4800u);
    EXPECT_EQ(optStartLevel, 59);
    EXPECT_EQ(optJoystick, 99);
    // Runs on top of the first call's values without a reset; every one of them is overwritten.
    Parse({"--samplerate", "8000", "--audiobuffer", "32768", "--resf", "320", "200", "--tedlevel",
           "-1", "--joystick", "-1", "--joystickhat", "99"});
    EXPECT_EQ(optSampleRate, 8000);
    EXPECT_EQ(optAudioBuffer, 32768);
    EXPECT_EQ(screenWidth, 320u);
    EXPECT_EQ(screenHeight, 200u);
    EXPECT_EQ(optStartLevel, -1);
    EXPECT_EQ(optJoystickHat, 99);
}

// The plain rule is 2048 / (44100 / rate) in whole numbers: 22050 gives 2048 / 2 = 1024, and 8000
// gives 2048 / 5 = 409. Above 44100 the inner quotient would be 0; the expected values there match
// 2048 times rate / 44100, so 96000 gives 2048 * 2 = 4096.
TEST_F(Options, AudioBufferFollowsSampleRateUnlessGiven)
{
    struct Case {
        std::vector<std::string> args;
        int32_t buffer;
    };
    // An explicit size wins whichever side of --samplerate it stands on, so both orders are
    // listed.
    const Case cases[] = {
        {{"--samplerate", "22050"}, 1024},
        {{"--samplerate", "11025"}, 512},
        {{"--samplerate", "22050", "--audiobuffer", "4096"}, 4096},
        {{"--audiobuffer", "4096", "--samplerate", "22050"}, 4096},
        // Rates the plain rule cannot divide by still give a working buffer.
        {{"--samplerate", "48000"}, 2048},
        {{"--samplerate", "96000"}, 4096},
        {{"--samplerate", "192000"}, 8192},
        {{"--samplerate", "8000"}, 409},
    };
    for (const Case& c : cases) {
        // Without this, the rate and buffer of the previous case would still be set.
        SetUp();
        Parse(c.args);
        EXPECT_EQ(optAudioBuffer, c.buffer) << c.args[1];
    }
}

// ---------------------------------------------------------------------------------------
// Exit path

class ExitPath : public ::testing::Test {
protected:
    void SetUp() override { PL_UseVirtualClock(); }
    // The exits happen in child processes, which free their own copy of the block, so the parent
    // still has to release its own. Freeing null is harmless for tests that made none. Clearing
    // the pointer matters because a set pictable changes the status of an exit without a message.
    void TearDown() override
    {
        std::free(pictable);
        pictable = nullptr;
        PL_UseRealClock();
    }
};

// With pictable still null, even an exit without a message counts as a failure and gives 1.
TEST_F(ExitPath, EarlyFailureExitsOneWithOrWithoutMessage)
{
    EXPECT_EXIT(ExitProgram("Can't open %s!", "maphead.hlv"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(ExitProgram(nullptr), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(ExitProgram("%s", ""), ::testing::ExitedWithCode(1), "");
}

TEST_F(ExitPath, LateExitStatusDependsOnMessage)
{
    // The archive's own block: the shut-down on the way out frees it.
    pictable = static_cast<pictabletype*>(std::calloc(1, sizeof(pictabletype)));
    // The same call gave 1 in the early case; with the archive table present it is a normal quit
    // with 0. It runs in a child, so the block is still there for the next check.
    EXPECT_EXIT(ExitProgram(nullptr), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExitProgram("GetNewActor: No free spots in objlist!"), ::testing::ExitedWithCode(1),
                "");
}

TEST_F(ExitPath, MessageIsPrintedWithNewlineAndCutToTheBuffer)
{
    ProcessResult r = RunInChild([] { ExitProgram("Can't open %s!", "maphead.hlv"); });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "Can't open maphead.hlv!\n");

    // 600 characters come out as 255, which fits a 256-byte buffer with its terminator. The
    // newline is added after the cut and so survives it.
    const std::string longText(600, 'x');
    r = RunInChild([&] { ExitProgram("%s", longText.c_str()); });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, std::string(255, 'x') + "\n");
}

TEST(CheckMalloc, NamesModuleAndLine)
{
    // Folder and extension are dropped. The result is a pointer with a length, so the strings are
    // built from both and do not rely on a terminator after the name.
    ModuleName m = ModuleNameOf("some/folder/br_game.cpp");
    EXPECT_EQ(std::string(m.text, m.length), "br_game");
    m = ModuleNameOf("ks_ca");
    EXPECT_EQ(std::string(m.text, m.length), "ks_ca");

    PL_UseVirtualClock();
    int expectedLine = 0;
    ProcessResult r = RunInChild([&] {
        void* nothing = nullptr;
        // The assignment and the check share a line so that both see the same __LINE__. The
        // parent's copy counts back exactly three lines from its own statement, so nothing may be
        // inserted between the two.
        expectedLine = __LINE__; CHECKMALLOCRESULT(nothing);
    });
    // The child wrote the line before the check; the parent's copy is set the same way.
    expectedLine = __LINE__ - 3;
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "Out of memory at br_main_test:" + std::to_string(expectedLine) + "\n");
}

// ---------------------------------------------------------------------------------------
// Game state

TEST(Progress, RecordLayoutIsPackedInTableOrder)
{
    // The offsets are part of the record's format. The last member is one byte at 70, which makes
    // 71 bytes with no padding at the end.
    EXPECT_EQ(sizeof(progressstruct), 71u);
    EXPECT_EQ(offsetof(progressstruct, startscore), 4u);
    EXPECT_EQ(offsetof(progressstruct, livesleft), 16u);
    EXPECT_EQ(offsetof(progressstruct, bestgun), 24u);
    EXPECT_EQ(offsetof(progressstruct, faceindex), 36u);
    EXPECT_EQ(offsetof(progressstruct, episodenum), 44u);
    EXPECT_EQ(offsetof(progressstruct, leveltics), 58u);
    EXPECT_EQ(offsetof(progressstruct, victoryflag), 70u);
}

TEST(Progress, ResetLeavesNewGameValues)
{
    // A nonzero fill makes any byte that the reset fails to write show up in the comparison below.
    std::memset(&progress, 0x5a, sizeof progress);
    newgamerequested = false;
    ResetProgress(2, 0);

    progressstruct expected;
    // The comparison covers raw bytes, so the expected record is cleared as a whole before the
    // nonzero fields are set.
    std::memset(&expected, 0, sizeof expected);
    expected.skill = 2;
    expected.extralifeat = 40000;
    expected.livesleft = 3;
    expected.hitpoints = 100;
    expected.rounds = 8;
    expected.bestgun = expected.gun = expected.pickedgun = 1;
    EXPECT_EQ(std::memcmp(&progress, &expected, sizeof progress), 0);
    EXPECT_TRUE(newgamerequested);

    // Other arguments on an already reset record show that the first is the skill and the second
    // the episode.
    ResetProgress(0, 1);
    EXPECT_EQ(progress.skill, 0);
    EXPECT_EQ(progress.episodenum, 1);
}

}  // namespace
