/*
 * Compiles a text route into the recorded demo of a data set, and checks such a recording.
 * CompileRoute turns each move into one or more frames, EncodeDemo packs the level and the frames
 * into bytes, and CheckDemo reads that same layout back, so these must change together. AddDemo
 * joins the first two for the route in the assets folder. Errors are gathered as text, so one run
 * can show several, and a route is encoded just when there are none.
 */
#include "route.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dataset.h"
#include "halvard.h"

namespace hlv {

namespace {

// Game buttons 0..7 as the demo byte holds them.
constexpr uint8_t kFire = 1 << 0;
constexpr uint8_t kStrafe = 1 << 1;
constexpr uint8_t kRun = 1 << 2;
constexpr uint8_t kUse = 1 << 3;
constexpr uint8_t kWeapon1 = 1 << 4;

// Steering per tic: the key amounts of the input poll (35 walking, doubled running) and a
// turn of 10 degrees a 4-tic frame (the player turns one degree per 20 units).
constexpr int kWalk = 35;
constexpr int kRunSpeed = 70;
constexpr int kTurnPerTic = 50;
constexpr int kTurnDegreesPerFrame = kTurnPerTic * 4 / 20;
// Steering is given per tic and a frame lasts 4 tics, so one degree, 20 units, needs 5 units in
// each tic of one frame.
constexpr int kUnitsPerDegree = 20 / 4;
// A shot: the press, then long enough released for the weapon's four 6-tic steps.
constexpr int kShotFrames = 7;

// The current line of the route, split into words, with the name and number that Error puts in
// front as "name:12: ".
struct Line {
    std::string name;
    int number;
    std::vector<std::string> words;
    void Error(std::vector<std::string>& errors, const std::string& what) const
    {
        errors.push_back(name + ":" + std::to_string(number) + ": " + what);
    }
};

// Accepts plain digits, so a sign is refused. The limit of five characters keeps the value at
// 99999 or below, so it cannot overflow. `out` is left alone on failure.
bool ParseCount(const std::string& word, int low, int high, int& out)
{
    if (word.empty() || word.size() > 5)
        return false;
    int n = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high)
        return false;
    out = n;
    return true;
}

// Trailing "with fire", "with use fire", ...: buttons held through the whole move.
bool ParseHeld(const Line& line, size_t from, uint8_t& held, std::vector<std::string>& errors)
{
    // Cleared first, so a move without "with" holds nothing. A button named twice has no further
    // effect, but "with" and no button after it is an error.
    held = 0;
    if (from >= line.words.size())
        return true;
    if (line.words[from] != "with" || from + 1 >= line.words.size()) {
        line.Error(errors,
                   "unexpected \"" + line.words[from] + "\" (held buttons follow \"with\")");
        return false;
    }
    for (size_t i = from + 1; i < line.words.size(); i++) {
        const std::string& w = line.words[i];
        if (w == "fire")
            held |= kFire;
        else if (w == "use")
            held |= kUse;
        else if (w == "run")
            held |= kRun;
        else {
            line.Error(errors, "\"" + w + "\" is not a button to hold (fire, use, run)");
            return false;
        }
    }
    return true;
}

// A count of 0 adds nothing, which "turn" relies on for angles below 10 degrees.
void Repeat(std::vector<DemoFrame>& frames, int count, DemoFrame f)
{
    frames.insert(frames.end(), size_t(count), f);
}

// The amounts used here stay within -70 to 70, so they fit the signed byte of a frame.
int8_t Steer(int perTic)
{
    return static_cast<int8_t>(perTic);
}

}  // namespace

// Faulty lines are reported and skipped, and the rest is still compiled. The returned route may
// therefore be incomplete, and callers have to look at `errors` before using it.
CompiledRoute CompileRoute(const std::string& text, const std::string& name,
                           std::vector<std::string>& errors)
{
    CompiledRoute route;
    bool haveLevel = false;
    std::istringstream in(text);
    std::string raw;
    Line line{name, 0, {}};
    while (std::getline(in, raw)) {
        line.number++;
        // Comments are cut after the line has been counted, so the numbers in messages match the
        // text with its comments and blank lines.
        const size_t comment = raw.find_first_of(";#");
        if (comment != std::string::npos)
            raw.resize(comment);
        std::istringstream words(raw);
        line.words.clear();
        for (std::string w; words >> w;)
            line.words.push_back(w);
        if (line.words.empty())
            continue;

        const std::string& cmd = line.words[0];
        const size_t n = line.words.size();
        // Covers a missing word and a bad number with one message, so callers just skip the line.
        auto count = [&](size_t at, int low, int high, int& out) {
            if (at < n && ParseCount(line.words[at], low, high, out))
                return true;
            line.Error(errors, "\"" + cmd + "\" needs a number from " + std::to_string(low) +
                                   " to " + std::to_string(high));
            return false;
        };
        // Left is negative and right positive in steerx, for strafing and turning alike.
        auto side = [&](int& sign) {
            if (n > 1 && (line.words[1] == "left" || line.words[1] == "right")) {
                sign = line.words[1] == "left" ? -1 : 1;
                return true;
            }
            line.Error(errors, "\"" + cmd + "\" needs left or right");
            return false;
        };

        // count() reports a bad number by itself; the last branch speaks up when the line has the
        // wrong number of words.
        if (cmd == "level") {
            int level;
            if (haveLevel || !route.frames.empty())
                line.Error(errors, "the level must be given once, before the moves");
            else if (count(1, 0, 20, level) && n == 2) {
                route.level = level;
                haveLevel = true;
            } else if (n != 2)
                line.Error(errors, "\"level\" takes one number");
            continue;
        }
        // The move is still compiled after this message, so that its own faults show up in the
        // same run.
        if (!haveLevel) {
            line.Error(errors, "the route must start with \"level N\"");
            haveLevel = true;  // report it once
        }

        int frames = 0, sign = 0;
        uint8_t held = 0;
        DemoFrame f;
        if (cmd == "forward" || cmd == "run" || cmd == "back" || cmd == "wait" || cmd == "fire") {
            // The || stops at the first failure, which gives one message for the line. "wait" has
            // no branch below, so its frames hold buttons without any steering.
            if (!count(1, 1, kDemoMaxFrames, frames) || !ParseHeld(line, 2, held, errors))
                continue;
            f.buttons = held;
            // Forward is negative in steery. "forward 10 with run" gives the same frames as "run
            // 10", since both set the run button and steer by -70.
            if (cmd == "forward")
                f.steery = Steer(-((held & kRun) ? kRunSpeed : kWalk));
            else if (cmd == "run") {
                f.buttons |= kRun;
                f.steery = Steer(-kRunSpeed);
            } else if (cmd == "back")
                f.steery = Steer((held & kRun) ? kRunSpeed : kWalk);
            else if (cmd == "fire")
                f.buttons |= kFire;
            Repeat(route.frames, frames, f);
        } else if (cmd == "strafe") {
            if (!side(sign) || !count(2, 1, kDemoMaxFrames, frames) ||
                !ParseHeld(line, 3, held, errors))
                continue;
            // With the strafe button held, steerx moves the player sideways; "turn" uses the same
            // field without that button.
            f.buttons = kStrafe | held;
            f.steerx = Steer(sign * ((held & kRun) ? kRunSpeed : kWalk));
            Repeat(route.frames, frames, f);
        } else if (cmd == "turn") {
            int degrees;
            if (!side(sign) || !count(2, 1, 359, degrees) || !ParseHeld(line, 3, held, errors))
                continue;
            f.buttons = held;
            f.steerx = Steer(sign * kTurnPerTic);
            // "turn right 95" gives 9 frames at 50 units a tic and one at 25: 25 units over 4 tics
            // are 100, the remaining 5 degrees.
            Repeat(route.frames, degrees / kTurnDegreesPerFrame, f);
            if (int rest = degrees % kTurnDegreesPerFrame) {
                f.steerx = Steer(sign * rest * kUnitsPerDegree);
                route.frames.push_back(f);
            }
        } else if (cmd == "use") {
            if (n != 1) {
                line.Error(errors, "\"use\" takes nothing");
                continue;
            }
            // The empty frame releases the button, so two "use" lines in a row become two separate
            // presses.
            f.buttons = kUse;
            route.frames.push_back(f);
            route.frames.push_back(DemoFrame{});
        } else if (cmd == "shoot") {
            // The limit is in shots, each of kShotFrames frames, so a single line cannot exceed a
            // recording. Three shots make 21 frames: one pressed and six released, three times
            // over.
            if (!count(1, 1, kDemoMaxFrames / kShotFrames, frames))
                continue;
            if (n != 2) {
                line.Error(errors, "\"shoot\" takes one number");
                continue;
            }
            for (int s = 0; s < frames; s++) {
                route.frames.push_back(DemoFrame{kFire, 0, 0});
                Repeat(route.frames, kShotFrames - 1, DemoFrame{});
            }
        } else if (cmd == "weapon") {
            int w;
            if (!count(1, 1, 4, w))
                continue;
            if (n != 2) {
                line.Error(errors, "\"weapon\" takes one number");
                continue;
            }
            // The four weapons have the bits from kWeapon1 upwards: weapon 3 is 16 << 2 = 64, and
            // weapon 4 takes the top bit of the byte.
            f.buttons = static_cast<uint8_t>(kWeapon1 << (w - 1));
            route.frames.push_back(f);
        } else {
            line.Error(errors, "unknown move \"" + cmd + "\"");
        }
    }
    // Any move sets haveLevel, even without a level before it, so a flag still unset means that no
    // move was met.
    if (!haveLevel)
        errors.push_back(name + ": the route is empty");
    // Each line is limited by itself, so the sum has to be checked once all of them are in.
    if (route.frames.size() > size_t(kDemoMaxFrames))
        errors.push_back(name + ": " + std::to_string(route.frames.size()) +
                         " frames, more than the " + std::to_string(kDemoMaxFrames) +
                         " a recording can hold");
    return route;
}

// Writes the level, a 16-bit length that includes the header, a zero byte, then three bytes a
// frame: 100 frames give a length of 304. The frame limit in CompileRoute is what bounds the
// length. Negative steering is stored in two's complement, -35 as 221.
Bytes EncodeDemo(const CompiledRoute& route)
{
    Bytes b;
    Put8(b, uint8_t(int8_t(route.level)));
    Put16(b, uint32_t(kDemoHeaderBytes + kDemoFrameBytes * route.frames.size()));
    Put8(b, 0);
    for (const DemoFrame& f : route.frames) {
        Put8(b, f.buttons);
        Put8(b, uint8_t(f.steerx));
        Put8(b, uint8_t(f.steery));
    }
    return b;
}

// Returns one line for each fault, and nothing for a sound recording. A chunk shorter than its
// header ends the check at once, because the later tests read bytes 0 to 3.
std::vector<std::string> CheckDemo(const DataSet& data)
{
    const Bytes& d = data.demo;
    if (d.size() < size_t(kDemoHeaderBytes))
        return {"chunk 132: " + std::to_string(d.size()) +
                " bytes, shorter than its 4-byte header"};
    std::vector<std::string> faults;
    auto fault = [&](const std::string& what) { faults.push_back("chunk 132: " + what); };
    const size_t length = Get16(&d[1]);
    // Whole frames are tested just when the length matches the chunk. The chunk has at least 4
    // bytes by then, so the subtraction cannot wrap below zero.
    if (length != d.size())
        fault("the header gives " + std::to_string(length) + " bytes, the chunk holds " +
              std::to_string(d.size()));
    else if ((length - kDemoHeaderBytes) % kDemoFrameBytes != 0)
        fault(std::to_string(length - kDemoHeaderBytes) + " bytes of frames, not whole frames");
    if (length > size_t(kDemoHeaderBytes + kDemoFrameBytes * kDemoMaxFrames))
        fault("longer than a recording can be (" + std::to_string(kDemoMaxFrames) + " frames)");
    if (d[3] != 0)
        fault("byte 3 is " + std::to_string(d[3]) + ", not 0");
    // The level is a signed byte, so 255 reads as -1 and is refused. Both bounds are tested before
    // the number is used as an index.
    const int level = int8_t(d[0]);
    if (level < 0 || level >= kMapSlots || !data.levels[size_t(level)])
        fault("it plays level " + std::to_string(level) + ", which the data set does not have");
    return faults;
}

namespace {

// Any error ends the program with status 1 after all messages are printed, so generation does not
// go on without its demo. Carriage returns kept by the binary read do no harm, as the split into
// words treats them as spaces.
void AddDemo(DataSet& data, const std::string& assetsDir)
{
    const std::string path = assetsDir + "/halvard/demo/level0.route";
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> errors;
    if (!in) {
        errors.push_back(path + ": cannot open the demo route");
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        const CompiledRoute route = CompileRoute(text.str(), path, errors);
        if (errors.empty())
            data.demo = EncodeDemo(route);
    }
    if (!errors.empty()) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        std::exit(1);
    }
}

// Nothing here calls AddDemo or CheckDemo by name; these two objects carry their addresses.
const ContentStep kDemoStep("demo", 60, &AddDemo);
const ContentCheck kDemoCheck("demo", &CheckDemo);

}  // namespace

}  // namespace hlv
