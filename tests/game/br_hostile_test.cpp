// The real program against hostile files, maps and options. Each case either ends by itself
// with status 0 or 1 and says why, or plays on until it is told to quit (SIGTERM, which SDL
// turns into a quit event) and then ends with status 0; never a signal, a sanitizer report
// or a hang. Cases of a table run side by side: most of their time is the game's own pauses.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <poll.h>
#include <string>
#include <vector>

#include "support/process.h"

#ifdef BRAKMOR_HAVE_HLVKIT
#include "bytes.h"
#include "dataset.h"
#include "readers.h"
#include "writers.h"
#endif

#ifndef BRAKMOR_TIMEOUT_SCALE
// The factor stretches the three time limits together, so a build in which the game runs slower
// can define a larger one.
#define BRAKMOR_TIMEOUT_SCALE 1
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// How long a case that may play is left running before it is asked to quit (longer than
// start-up plus the pause after a fatal message), how long a refusal may take, and how long
// a game asked to quit has to do so.
constexpr int kPlayMs = 2500 * BRAKMOR_TIMEOUT_SCALE;
constexpr int kRefuseMs = 10000 * BRAKMOR_TIMEOUT_SCALE;
constexpr int kQuitMs = 10000 * BRAKMOR_TIMEOUT_SCALE;
// This is the size of one batch in RunTable, and so the largest number of games it has running at
// once.
constexpr int kParallel = 16;

enum Outcome {
    REFUSED,        // exits 1 by itself, printing `message`
    PLAYS,          // still running when asked to quit; quits with 0, printing `message`
    ENDS_OR_PLAYS,  // either of the two, with any message when refused
};

// The tables fill this by position, so the order of the members matters. The size limit comes last
// and has a default, which lets almost all cases leave it out.
struct Case {
    std::string name;
    std::vector<std::string> args;
    std::function<void(const std::string& dir)> prepare;  // null: the data set as built
    Outcome outcome;
    std::string message;  // must appear in the output (empty: anything, but not nothing on 1)
    std::function<void(const std::string& dir)> after;  // further checks of the folder
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// A game that was killed also has a signal in its result, so `hung` is kept apart to tell the
// test's own SIGKILL from a crash.
struct Run {
    ProcessResult result;
    bool askedToQuit = false;
    bool hung = false;
};

// A file that cannot be opened gives an empty vector, the same as an empty file.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Existing contents are dropped first, so writing a shortened copy leaves no tail of the longer
// file behind.
void WriteBytes(const std::string& path, const Bytes& b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Runs the game in `dir`; a game still running after kPlayMs gets SIGTERM, and one still
// running kQuitMs after that is killed and counted as hung.
Run RunGame(const Case& c, const std::string& dir)
{
    // Everything the child needs is made before the fork: the cases run from several threads,
    // and a child of a threaded process may only make async-signal-safe calls (a malloc
    // could wait for ever on a lock another thread held at the fork).
    std::vector<std::string> args{BRAKMOR_BIN, "--nowait"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> env{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    // Inherited values for the two drivers are left out, so the dummy ones above are the only
    // entries of those names. The 16 characters compared include the '=', so a variable whose name
    // is merely longer is kept.
    for (char** e = environ; *e; e++)
        if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0)
            env.push_back(*e);
    // These pointers lead into the strings of `args` and `env`. Neither vector may change from
    // here until the exec, because growth could move the strings. Both pointer lists need the
    // closing null that execve looks for.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipefd[2];
    Run run;
    if (pipe(pipefd) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        // Both output streams go into one pipe, so a message is found whichever of them the game
        // prints it on.
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        if (c.fileSizeLimit != RLIM_INFINITY) {
            // The limit survives the exec and holds for the game alone. It concerns files and not
            // pipes, so even with a limit of 0 the game's messages still arrive.
            const rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The folder is changed in the child because the working directory belongs to the whole
        // process, and the other threads of the parent share it.
        if (chdir(dir.c_str()) == 0)
            execve(argv[0], argv.data(), envp.data());
        // This is reached only when chdir or execve failed. _exit skips the exit handlers and
        // stream buffers copied from the parent. Status 127 satisfies none of the three outcomes,
        // so a program that cannot be started fails its case.
        _exit(127);
    }
    // The pipe reports its end only when all copies of the write end are closed, so the parent has
    // to give up its own before it reads.
    close(pipefd[1]);
    using Clock = std::chrono::steady_clock;
    // A case that must be refused is never asked to quit: it has to end by itself.
    auto deadline = Clock::now() + std::chrono::milliseconds(c.outcome == REFUSED ? kRefuseMs : kPlayMs);
    char buf[4096];
    // Output is read while the game runs, since a full pipe would block it. The loop ends at the
    // end of the output or with a kill. A case that may play can use two deadlines: the first
    // sends SIGTERM, the second SIGKILL.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            if (!run.askedToQuit && c.outcome != REFUSED) {
                kill(pid, SIGTERM);
                run.askedToQuit = true;
                // A second period starts and reading goes on, so that what the game prints while
                // it shuts down is kept as well.
                deadline = Clock::now() + std::chrono::milliseconds(kQuitMs);
                continue;
            }
            // SIGKILL cannot be caught or ignored, so the waitpid after the loop does not wait for
            // a game that is stuck.
            kill(pid, SIGKILL);
            run.hung = true;
            break;
        }
        pollfd pfd{pipefd[0], POLLIN, 0};
        // A timeout or an interrupted wait leads back to the top, where the remaining time is
        // worked out again; the deadline is judged there alone.
        if (poll(&pfd, 1, int(left)) <= 0)
            continue;
        // When the game's end of the pipe closes, poll wakes up too and read returns 0, which is
        // the normal way out of the loop.
        const ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n <= 0)
            break;
        run.result.output.append(buf, size_t(n));
    }
    close(pipefd[0]);
    int status = 0;
    // The child is collected on both ways out, after a kill as well, so no zombie process stays
    // behind.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        run.result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.result.signal = WTERMSIG(status);
    return run;
}

// The assertions come first and leave the function, so `after` looks at the folder only when the
// game ended without hanging or crashing.
void Check(const Case& c, const Run& run, const std::string& dir)
{
    SCOPED_TRACE(c.name);
    const ProcessResult& r = run.result;
    // This has to come before the signal check, because a killed game would otherwise be reported
    // as ended by signal 9. It also catches a game that plays on when it should have refused.
    ASSERT_FALSE(run.hung) << "did not quit when asked: " << r.output;
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << ": " << r.output;
    // The exit status is not enough here: the undefined-behaviour sanitizer by default prints
    // "runtime error" and lets the program continue, perhaps to a status of 0.
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
    switch (c.outcome) {
    case REFUSED:
        EXPECT_FALSE(run.askedToQuit) << "played on: " << r.output;
        EXPECT_EQ(r.exitStatus, 1) << r.output;
        break;
    case PLAYS:
        EXPECT_TRUE(run.askedToQuit) << "ended by itself: " << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        break;
    case ENDS_OR_PLAYS:
        EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 1) << r.output;
        // Silence is accepted from a game that played until it was told to quit, but not from one
        // that gave up by itself with status 1.
        if (!run.askedToQuit && r.exitStatus == 1) {
            EXPECT_FALSE(r.output.empty()) << "refused without a word";
        }
        break;
    }
    if (!c.message.empty()) {
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    if (c.after)
        c.after(dir);
}

void RunTable(const std::string& tag, const std::vector<Case>& cases)
{
    // The cases run in batches, and the next batch starts when the last result of this one has
    // been checked. The 98 cases of the data file table make six batches of 16 and one of 2.
    for (size_t first = 0; first < cases.size(); first += kParallel) {
        const size_t last = std::min(cases.size(), first + kParallel);
        // The folders are declared before the futures and so are destroyed after them. A future
        // from std::async waits for its thread when destroyed, so leaving early would not remove a
        // folder that a game is still using.
        std::vector<std::unique_ptr<TempDir>> dirs;
        std::vector<std::future<Run>> runs;
        for (size_t i = first; i < last; i++) {
            dirs.push_back(std::make_unique<TempDir>(tag));
            const std::string& dir = dirs.back()->path();
            // The full data set has to be there before `prepare` runs, since that step mostly
            // edits or replaces files of the copy.
            CopyDataSet(dir);
            if (cases[i].prepare)
                cases[i].prepare(dir);
            // The launch policy forces a thread of its own; a deferred call would run only at
            // get(), one game after another. The folder name is copied, while the case is passed
            // by reference and has to outlive the batch.
            runs.push_back(std::async(std::launch::async, RunGame, std::cref(cases[i]), dir));
        }
        for (size_t i = first; i < last; i++) {
            const Run run = runs[i - first].get();
            Check(cases[i], run, dirs[i - first]->path());
            // Undo what would keep the folder from being removed.
            std::error_code ignored;
            // The error_code overload reports a failure through its argument instead of throwing,
            // so a failed permission change does not end the table.
            fs::permissions(dirs[i - first]->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Damage

std::function<void(const std::string&)> Damage(const std::string& file,
                                               std::function<void(Bytes&)> change)
{
    // The file name and the change are captured by value, because this function runs later, in
    // RunTable, when the arguments of Damage are gone.
    return [file, change](const std::string& dir) {
        Bytes b = ReadBytes(dir + "/" + file);
        change(b);
        WriteBytes(dir + "/" + file, b);
    };
}

std::function<void(const std::string&)> Replace(const std::string& file,
                                                std::function<void(const std::string&)> make)
{
    return [file, make](const std::string& dir) {
        const std::string path = dir + "/" + file;
        // The old entry has to go first, as mkfifo fails on an existing name. Removing a missing
        // file is no error, so this also serves a file that is not in the folder yet.
        fs::remove(path);
        make(path);
    };
}

const char* const kDataFiles[] = {"vswap.hlv",   "maphead.hlv",  "gamemaps.hlv", "vgahead.hlv",
                                  "vgadict.hlv", "vgagraph.hlv", "audiohed.hlv", "audiot.hlv"};

TEST(HostileInput, DamagedDataFiles)
{
    std::vector<Case> cases;
    for (const char* file : kDataFiles) {
        const std::string f = file;
        // The min keeps resize from lengthening a file that is already shorter than `keep`, which
        // would pad it with zeros instead of cutting it.
        for (size_t keep : {size_t(0), size_t(1), size_t(7), size_t(300)})
            cases.push_back({f + " cut to " + std::to_string(keep) + " bytes", {},
                             Damage(f, [keep](Bytes& b) { b.resize(std::min(b.size(), keep)); }),
                             ENDS_OR_PLAYS, "", nullptr});
        cases.push_back({f + " cut in half", {},
                         Damage(f, [](Bytes& b) { b.resize(b.size() / 2); }), ENDS_OR_PLAYS, "",
                         nullptr});
        cases.push_back({f + " header zeroed", {},
                         Damage(f, [](Bytes& b) { std::fill_n(b.begin(), std::min<size_t>(16, b.size()), 0); }),
                         ENDS_OR_PLAYS, "", nullptr});
        cases.push_back({f + " header flipped", {},
                         Damage(f, [](Bytes& b) {
                             for (size_t i = 0; i < std::min<size_t>(16, b.size()); i++)
                                 b[i] ^= 0xFF;
                         }),
                         ENDS_OR_PLAYS, "", nullptr});
        // Bytes 4-7 are the first page offset, the first level offsets, chunk 0's code...
        cases.push_back({f + " bytes 4-7 zeroed", {},
                         Damage(f, [](Bytes& b) { std::fill_n(b.begin() + 4, 4, 0); }),
                         ENDS_OR_PLAYS, "", nullptr});
        cases.push_back({f + " huge offsets and sizes", {},
                         Damage(f, [](Bytes& b) {
                             // Each step writes FF FF FF 7F, which read as a little-endian 32-bit
                             // number is 2147483647, the largest signed value. It does so at
                             // offsets 2, 8, 14, 20, 26 and 32, or fewer in a shorter file, so
                             // fields of various alignments are hit.
                             for (size_t i = 2; i + 4 <= std::min<size_t>(b.size(), 40); i += 6)
                                 b[i] = b[i + 1] = b[i + 2] = 0xFF, b[i + 3] = 0x7F;
                         }),
                         ENDS_OR_PLAYS, "", nullptr});
        // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
        // game that simply opened it would use up its time and count as hung.
        cases.push_back({f + " is a FIFO", {},
                         Replace(f, [](const std::string& p) { mkfifo(p.c_str(), 0644); }),
                         REFUSED, "Can't open " + f + "! It is not a regular file.", nullptr});
        cases.push_back({f + " is a folder", {},
                         Replace(f, [](const std::string& p) { fs::create_directory(p); }),
                         REFUSED, "Can't open " + f + "! It is not a regular file.", nullptr});
        // Root reads it anyway; anyone else is told why it cannot be opened.
        cases.push_back({f + " unreadable", {},
                         [f](const std::string& dir) { chmod((dir + "/" + f).c_str(), 0); },
                         geteuid() == 0 ? PLAYS : REFUSED,
                         geteuid() == 0 ? "" : "Can't open " + f + "! Permission denied.",
                         nullptr});
    }
    cases.push_back({"empty audiohed.hlv", {}, Damage("audiohed.hlv", [](Bytes& b) { b.clear(); }),
                     REFUSED, "audiohed.hlv: the file is empty", nullptr});
    cases.push_back({"empty vgagraph.hlv", {}, Damage("vgagraph.hlv", [](Bytes& b) { b.clear(); }),
                     REFUSED, "lies past the end of vgagraph.hlv (0 bytes)",
                     nullptr});
    RunTable("hostile-data", cases);
}

// ---------------------------------------------------------------------------------------
// The configuration file and what the game writes

const std::string kConfig = "config.hlv";

// A finished save means the full 724 bytes under the real name and no temporary next to it. Cases
// that start with a bad file use this to show that quitting replaced it.
void ExpectSavedConfig(const std::string& dir)
{
    EXPECT_EQ(fs::file_size(dir + "/" + kConfig), 724u);
    EXPECT_FALSE(fs::exists(dir + "/" + kConfig + ".tmp"));
}

TEST(HostileInput, ConfigurationFile)
{
    // These 100 bytes do not begin with the magic 0xFA 0xFE. The lambdas hold them by reference,
    // which works because RunTable returns before this function does.
    const Bytes foreign(100, 0x5A);
    std::vector<Case> cases = {
        {"config is a FIFO", {}, Replace(kConfig, [](const std::string& p) { mkfifo(p.c_str(), 0644); }),
         PLAYS, "config.hlv: not a regular file; using the default settings", ExpectSavedConfig},
        {"config is a folder", {},
         Replace(kConfig, [](const std::string& p) { fs::create_directory(p); }), PLAYS,
         "Unable to save config.hlv: ",
         [](const std::string& dir) {
             // The folder in the way must survive the failed save, and the temporary must be gone
             // even though the save did not succeed.
             EXPECT_TRUE(fs::is_directory(dir + "/" + kConfig));
             EXPECT_FALSE(fs::exists(dir + "/" + kConfig + ".tmp"));
         }},
        {"config foreign", {}, [&](const std::string& dir) { WriteBytes(dir + "/" + kConfig, foreign); },
         PLAYS, "", ExpectSavedConfig},
        {"config truncated after the magic", {},
         [](const std::string& dir) { WriteBytes(dir + "/" + kConfig, {0xFA, 0xFE, 1, 2, 3}); }, PLAYS,
         "", ExpectSavedConfig},
        {"config with every byte 0xFF after the magic", {},
         [](const std::string& dir) {
             // The length equals that of a saved configuration and the magic is right, so neither
             // gives the file away; what is wrong lies in the values of the fields.
             Bytes b(724, 0xFF);
             b[0] = 0xFA, b[1] = 0xFE;
             WriteBytes(dir + "/" + kConfig, b);
         },
         PLAYS, "", ExpectSavedConfig},
        {"stale temporary from a crash", {},
         [](const std::string& dir) { WriteBytes(dir + "/" + kConfig + ".tmp", Bytes(3, 1)); }, PLAYS,
         "", ExpectSavedConfig},
        {"stale temporary that is a FIFO", {},
         [](const std::string& dir) { mkfifo((dir + "/" + kConfig + ".tmp").c_str(), 0644); }, PLAYS,
         "", ExpectSavedConfig},
        // Past the file-size limit the save fails and says so; the old file stays.
        {"file-size limit of 0", {},
         [&](const std::string& dir) { WriteBytes(dir + "/" + kConfig, foreign); }, PLAYS,
         "Unable to save config.hlv: File too large",
         [&](const std::string& dir) {
             // The comparison covers all bytes, so a save that had begun to overwrite the old file
             // before failing would be noticed.
             EXPECT_EQ(ReadBytes(dir + "/" + kConfig), foreign);
             EXPECT_FALSE(fs::exists(dir + "/" + kConfig + ".tmp"));
         },
         0},
    };
    RunTable("hostile-config", cases);
}

// ---------------------------------------------------------------------------------------
// Options, at and past their bounds

TEST(HostileInput, OptionsAtAndPastTheirBounds)
{
    std::vector<Case> cases;
    // The case is named after its joined arguments, so a failure shows the command line that
    // caused it. No `prepare` is given, so these games run on the untouched data set.
    auto plays = [&](std::vector<std::string> args) {
        std::string name;
        for (const std::string& a : args)
            name += a + " ";
        cases.push_back({name, args, nullptr, PLAYS, "", nullptr});
    };
    auto refused = [&](std::vector<std::string> args, const std::string& message) {
        std::string name;
        for (const std::string& a : args)
            name += a + " ";
        cases.push_back({name, args, nullptr, REFUSED, message, nullptr});
    };
    // The accepted values sit on the bounds themselves, while the refused ones further down start
    // one step outside: 8000 plays and 7999 does not, 192000 plays and 192001 does not.
    plays({"--samplerate", "8000"});
    plays({"--samplerate", "192000"});
    plays({"--audiobuffer", "64"});
    plays({"--audiobuffer", "32768"});
    plays({"--resf", "320", "200"});
    plays({"--res", "7680", "4800"});
    plays({"--resf", "7680", "4800"});
    plays({"--tedlevel", "1"});
    // The value -1 is let through although the message for a bad tedlevel speaks of 0 to 59; the
    // first refused negative number is -2.
    plays({"--tedlevel", "-1"});
    plays({"--joystick", "-1"});
    plays({"--joystickhat", "99"});
    plays({"--mission", "-2147483648"});
    // The last number does not fit in 64 bits. It has to be refused like the others and not wrap
    // round to something that happens to lie in range.
    for (const char* rate : {"7999", "192001", "-1", "0", "2147483647", "-2147483648", "99999999999999999999"})
        refused({"--samplerate", rate}, "The samplerate must be between 8000 and 192000 Hz!\n");
    for (const char* size : {"63", "32769", "-1", "2147483648"})
        refused({"--audiobuffer", size}, "The audiobuffer must be between 64 and 32768!\n");
    // Both numbers are too large, and the width is the one reported. The next case therefore keeps
    // the width at its limit of 7680, so that the height of 4801 is what gets refused.
    refused({"--res", "96000", "96000"}, "Screen width must be between 320 and 7680!\n");
    refused({"--res", "7680", "4801"}, "Screen height must be between 200 and 4800!\n");
    refused({"--res", "0", "0"}, "Screen width must be between 320 and 7680!\n");
    refused({"--resf", "2147483647", "2147483647"}, "Screen width must be between 320 and 7680!\n");
    refused({"--resf", "-320", "200"}, "Screen width must be between 320 and 7680!\n");
    // The width of 319 gets a different message from the -320 above, so the two cases reach
    // different checks.
    refused({"--resf", "319", "199"}, "Screen width must be at least 320!\n");
    refused({"--tedlevel", "2147483647"}, "The tedlevel must be between 0 and 59!\n");
    refused({"--tedlevel", "-2"}, "The tedlevel must be between 0 and 59!\n");
    // The number 59 is within the allowed range, so it passes the option check and fails later,
    // when the map slot turns out to be empty.
    refused({"--tedlevel", "59"}, "gamemaps.hlv: level 59 has no header\n");
    refused({"--joystick", "100"}, "The joystick index must be between -1 and 99!\n");
    // The index 99 is accepted as a number, and the refusal comes from SDL finding no device. The
    // case therefore relies on a machine without a joystick.
    refused({"--joystick", "99"}, "No joysticks are available to SDL!\n");
    refused({"--joystickhat", "-2"}, "The joystickhat index must be between -1 and 99!\n");
    // This is one above the largest 32-bit integer, while the smallest one is accepted further up.
    refused({"--mission", "2147483648"}, "The mission must be between -2147483648 and 2147483647!\n");
    refused({"--samplerate"}, "The samplerate option is missing the rate argument!\n");
    RunTable("hostile-options", cases);
}

// ---------------------------------------------------------------------------------------
// Levels a modder may make: valid ones play, however odd

#ifdef BRAKMOR_HAVE_HLVKIT

constexpr int kSide = 64;

// Rewrites level 0 of the folder's map archive after `change` has had its planes.
std::function<void(const std::string&)> ChangeLevel0(
    std::function<void(std::array<std::vector<uint16_t>, 3>&, int startX, int startY)> change)
{
    return [change](const std::string& dir) {
        hlv::MapFiles maps;
        hlv::Problems problems;
        // A failed assertion leaves only this lambda, not the test: the failure is recorded, and
        // the game still runs on the files as they are.
        ASSERT_TRUE(hlv::ParseMapFiles(ReadBytes(dir + "/maphead.hlv"),
                                       ReadBytes(dir + "/gamemaps.hlv"), &maps, &problems));
        hlv::DataSet data;
        data.rlewTag = maps.rlewTag;
        // The archive is built anew from `data`, so every level that is present has to be carried
        // over, not just level 0, or its slot would come out empty.
        for (int slot = 0; slot < hlv::kMapSlots; slot++) {
            const auto& s = maps.slots[size_t(slot)];
            if (!s.present)
                continue;
            hlv::Level level;
            level.name = s.name;
            level.planes = s.planes;
            data.levels[size_t(slot)] = level;
        }
        auto& planes = data.levels[0]->planes;
        int startX = -1, startY = -1;
        // The index runs along the rows, so i = 2000 is x = 2000 % 64 = 16 and y = 2000 / 64 = 31.
        // If there are several starts, the last one found is used.
        for (int i = 0; i < kSide * kSide; i++)
            if (planes[1][size_t(i)] >= 19 && planes[1][size_t(i)] <= 22)
                startX = i % kSide, startY = i / kSide;
        // This must stand before `change`, because with -1 as coordinates the cases would index
        // outside the planes.
        ASSERT_GE(startX, 0) << "level 0 has no player start";
        change(planes, startX, startY);
        hlv::MapArchive archive;
        std::string error;
        ASSERT_TRUE(hlv::BuildMapArchive(data, &archive, &error)) << error;
        // The two files come from the same build and have to be replaced together, since the
        // header file describes where the levels lie in the other.
        WriteBytes(dir + "/maphead.hlv", archive.head);
        WriteBytes(dir + "/gamemaps.hlv", archive.maps);
    };
}

TEST(HostileInput, OddButValidLevelsPlay)
{
    using Planes = std::array<std::vector<uint16_t>, 3>;
    // This turns coordinates into an index without a range check. Cases that touch the neighbours
    // of the start depend on it not lying on the edge of the map.
    auto at = [](int x, int y) { return size_t(y * kSide + x); };
    const std::vector<std::string> level0 = {"--tedlevel", "0"};
    std::vector<Case> cases = {
        {"a guard north of the start", level0,
         ChangeLevel0([at](Planes& p, int x, int y) { p[1][at(x, y - 1)] = 108; }), PLAYS, "",
         nullptr},
        {"a guard on every side of the start", level0,
         ChangeLevel0([at](Planes& p, int x, int y) {
             // Codes 108 to 111 are the same standing guard in its four directions, so each side
             // gets a guard facing a different way.
             p[1][at(x, y - 1)] = 108, p[1][at(x + 1, y)] = 109;
             p[1][at(x, y + 1)] = 110, p[1][at(x - 1, y)] = 111;
         }),
         PLAYS, "", nullptr},
        {"the start in a wall", level0, ChangeLevel0([at](Planes& p, int x, int y) { p[0][at(x, y)] = 1; }),
         PLAYS, "", nullptr},
        {"the start on the ambush floor", level0,
         ChangeLevel0([at](Planes& p, int x, int y) { p[0][at(x, y)] = 106; }), PLAYS, "", nullptr},
        {"the start boxed in by walls", level0,
         ChangeLevel0([at](Planes& p, int x, int y) {
             // The middle tile is skipped, so the start stays on its own floor while the eight
             // tiles around it become wall 1.
             for (int dy = -1; dy <= 1; dy++)
                 for (int dx = -1; dx <= 1; dx++)
                     if (dx || dy)
                         p[0][at(x + dx, y + dy)] = 1;
         }),
         PLAYS, "", nullptr},
        {"no player start", level0,
         ChangeLevel0([at](Planes& p, int x, int y) { p[1][at(x, y)] = 0; }), ENDS_OR_PLAYS, "",
         nullptr},
        {"two player starts", level0,
         ChangeLevel0([at](Planes& p, int x, int y) { p[1][at(x, y - 1)] = 19; }), PLAYS, "",
         nullptr},
        // Every object code 0..199 once, on the floor tiles in map order.
        {"every object code on the floor", level0,
         ChangeLevel0([at](Planes& p, int x, int y) {
             // The code goes up only when a tile takes it, so none is skipped, and the loop stops
             // after 200 floor tiles. The start tile is left alone and keeps its player, though
             // codes 19 to 22 add four more starts elsewhere.
             int code = 0;
             for (size_t i = 0; i < p[0].size() && code < 200; i++)
                 if (p[0][i] >= 107 && i != at(x, y))
                     p[1][i] = uint16_t(code++);
         }),
         ENDS_OR_PLAYS, "", nullptr},
        {"a level slot without a level", {"--tedlevel", "2"}, nullptr, REFUSED,
         "gamemaps.hlv: level 2 has no header", nullptr},
    };
    RunTable("hostile-maps", cases);
}

#endif

}  // namespace
