/*
 * Turns text key scripts into lists of held keys per frame, records a demo by driving the game
 * with them, plays demos back and compares the end states of two runs field by field. Record and
 * Play both replace the play loop's key check with FrameDone, which counts frames, takes
 * checkpoints and, when recording, queues the keys of the next frame. They share one file-level
 * run state, so they have to go one after the other. StartGame comes before either, as it picks
 * the clock and starts the game up.
 */
#include "corpus/demo_corpus.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "br_agent.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "br_state.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_clock.h"

namespace corpus {

namespace {

// The position in this table is the game's skill number; SkillName and SkillNumber both rely on
// the order.
const char* const kSkills[] = {"baby", "easy", "normal", "hard"};

// Key words of a script. The digits work as keys only after the frame count: "1 1" holds the 1 key
// for one frame. The error message in ParseKeyScript repeats these words, so a new key has to be
// added there too.
const std::map<std::string, int> kKeys = {
    {"up", sc_UpArrow},  {"down", sc_DownArrow}, {"left", sc_LeftArrow}, {"right", sc_RightArrow},
    {"fire", sc_Control}, {"strafe", sc_Alt},    {"run", sc_LShift},     {"use", sc_Space},
    {"1", sc_1},         {"2", sc_2},            {"3", sc_3},            {"4", sc_4},
};

// A script longer than this would fill the recording buffer and end by itself.
constexpr size_t kMaxFrames = 2700;

// Splits a line at white space after cutting it at the first semicolon, which starts a script
// comment. A blank line or one that is all comment gives no words. Without a semicolon, find gives
// npos and substr keeps the whole line.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line.substr(0, line.find(';')));
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Accepts plain decimal digits only, so signs and trailing letters fail.
bool Count(const std::string& word, int low, int high, int& out)
{
    // At most four digits reach std::stoi, so it can neither overflow nor throw.
    if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // A number out of range is still stored; callers use it only when the result is true.
    out = std::stoi(word);
    return out >= low && out <= high;
}

}  // namespace

const char* SkillName(int skill)
{
    return skill >= 0 && skill < 4 ? kSkills[skill] : "?";
}

// The reverse of SkillName; -1 for a name that is not in the table, and case matters.
int SkillNumber(const std::string& name)
{
    for (int i = 0; i < 4; i++)
        if (name == kSkills[i])
            return i;
    return -1;
}

// Reads the script line by line and expands it into one key list per frame, stopping at the first
// error with its script name and line number. After a failure `out` holds whatever was read so far
// and is not to be used.
bool ParseKeyScript(const std::string& text, const std::string& name, KeyScript& out,
                    std::string& error)
{
    out = KeyScript{};
    out.name = name;
    // Marks the level as not given yet; valid levels are stored from 0, so the check at the end
    // can tell them apart.
    out.level = -1;
    std::istringstream in(text);
    int number = 0;
    // Open "repeat" blocks: where their frames start and how many times they run.
    struct Block {
        size_t start;
        int times;
    };
    std::vector<Block> blocks;
    for (std::string line; std::getline(in, line);) {
        number++;
        const std::vector<std::string> w = Words(line);
        // Returns false so that a caller can set the error and leave in one statement.
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        if (w.empty())
            continue;
        if (w[0] == "repeat") {
            int times = 0;
            if (w.size() != 2 || !Count(w[1], 1, 1000, times))
                return fail("\"repeat\" takes a count, 1 to 1000");
            // Only the start is noted; the frames that follow are appended as usual, and "end"
            // copies them. Blocks nest, since an inner block is already expanded when the outer
            // one closes.
            blocks.push_back({out.frames.size(), times});
        } else if (w[0] == "end") {
            if (w.size() != 1 || blocks.empty())
                return fail("\"end\" closes a \"repeat\"");
            const Block b = blocks.back();
            blocks.pop_back();
            // A copy, because inserting a vector's own range into itself is not allowed when it
            // may reallocate.
            const std::vector<std::vector<int>> body(out.frames.begin() + long(b.start), out.frames.end());
            // Tested before copying, so that 100 frames repeated 1000 times are refused without
            // building 100000 lists first.
            if (body.size() * size_t(b.times) > kMaxFrames)
                return fail("more than " + std::to_string(kMaxFrames) + " frames do not fit a demo");
            // The body is there once already, so the loop starts at 1: two frames under "repeat 3"
            // get two more copies and make six.
            for (int i = 1; i < b.times; i++)
                out.frames.insert(out.frames.end(), body.begin(), body.end());
            // Counts the frames before the block as well: 2000 frames followed by 500 repeated
            // twice pass the first test with 1000, but fail here with 3000.
            if (out.frames.size() > kMaxFrames)
                return fail("more than " + std::to_string(kMaxFrames) + " frames do not fit a demo");
        } else if (w[0] == "level") {
            int level = 0;
            if (w.size() != 2 || !Count(w[1], 1, 21, level))
                return fail("\"level\" takes one level number, 1 to 21");
            // Scripts count levels from 1, the game from 0. A later "level" line replaces an
            // earlier one.
            out.level = level - 1;
        } else if (w[0] == "skills") {
            for (size_t i = 1; i < w.size(); i++) {
                const int s = SkillNumber(w[i]);
                if (s < 0)
                    return fail("\"" + w[i] + "\" is not a difficulty (baby, easy, normal, hard)");
                // Difficulties add up over several "skills" lines, in the order written and with
                // duplicates kept.
                out.skills.push_back(s);
            }
            if (out.skills.empty())
                return fail("\"skills\" names at least one difficulty");
        } else {
            int frames = 0;
            if (!Count(w[0], 1, 1000, frames))
                return fail("a line starts with \"level\", \"skills\" or a frame count 1 to 1000");
            std::vector<int> keys;
            for (size_t i = 1; i < w.size(); i++) {
                const auto k = kKeys.find(w[i]);
                if (k == kKeys.end())
                    return fail("\"" + w[i] + "\" is not a key (up down left right fire strafe run use 1 2 3 4)");
                keys.push_back(k->second);
            }
            // Every frame of the line gets the same keys. A count without keys gives frames in
            // which nothing is held.
            out.frames.insert(out.frames.end(), size_t(frames), keys);
            if (out.frames.size() > kMaxFrames)
                return fail("more than " + std::to_string(kMaxFrames) + " frames do not fit a demo");
        }
    }
    // Whole-script checks. Record depends on the last one, as it reads the first frame without
    // testing for it.
    if (!blocks.empty())
        error = name + ": a \"repeat\" is not closed by \"end\"";
    else if (out.level < 0)
        error = name + ": no \"level\" line";
    else if (out.skills.empty())
        error = name + ": no \"skills\" line";
    else if (out.frames.empty())
        error = name + ": no frames";
    else
        return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// End states

std::string WriteEndState(const EndState& state, const std::string& header)
{
    // The header goes in as it is, so its lines must be empty or start with '#' for ReadEndState
    // to skip them, and it has to end with a line break.
    std::string text = header;
    for (const Field& f : state)
        text += f.name + ": " + f.value + "\n";
    return text;
}

bool ReadEndState(const std::string& text, EndState& out, std::string& error)
{
    out.clear();
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first ": ", so a value may contain the same two characters but a name may
        // not.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || colon == 0) {
            error = "line " + std::to_string(number) + " is not \"name: value\"";
            return false;
        }
        out.push_back({line.substr(0, colon), line.substr(colon + 2)});
    }
    return true;
}

// Matches fields by name, not by position, and returns one line per difference; an empty result
// means the runs agree. Recorded fields come first in their own order, then those only the played
// run has.
std::vector<std::string> Differences(const EndState& recorded, const EndState& played)
{
    std::vector<std::string> out;
    auto find = [](const EndState& s, const std::string& name) -> const std::string* {
        for (const Field& f : s)
            if (f.name == name)
                return &f.value;
        return nullptr;
    };
    bool checkpointShown = false;
    auto compare = [&](const std::string& name, const std::string* a, const std::string* b) {
        if (a && b && *a == *b)
            return;
        // Once two runs part, the later checkpoints tend to differ too, so only the first
        // differing one is listed. The flag covers both loops below.
        const bool checkpoint = name.rfind("frame ", 0) == 0;
        if (checkpoint && checkpointShown)
            return;
        checkpointShown = checkpointShown || checkpoint;
        out.push_back(name + ": recorded " + (a ? *a : "(nothing)") + ", played " +
                      (b ? *b : "(nothing)"));
    };
    for (const Field& f : recorded)
        compare(f.name, &f.value, find(played, f.name));
    for (const Field& f : played)
        if (!find(recorded, f.name))
            compare(f.name, nullptr, &f.value);
    return out;
}

// ---------------------------------------------------------------------------------------
// Running the game

namespace {

// The cast shows a negative value as its 32-bit pattern, always eight digits: -1 becomes
// 0xffffffff.
std::string Hex(int32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(v));
    return text;
}

const char* ExitName(int32_t reason)
{
    switch (reason) {
    case EXIT_NONE: return "none";
    case EXIT_LEVELDONE: return "level done";
    case EXIT_DIED: return "died";
    case EXIT_WARPED: return "warped";
    case EXIT_VICTORY: return "victory";
    case EXIT_ABORT: return "abort";
    case EXIT_SECRETLEVEL: return "secret level";
    default: return "?";
    }
}

// Walks the actor list from the one after the player, so the player is never counted, and counts
// those still flagged as shootable.
int EnemiesLeft()
{
    int n = 0;
    for (const objstruct* a = playeractor->nextactor; a; a = a->nextactor)
        n += (a->objflags & FL_SHOOTABLE) != 0;
    return n;
}

// One checkpoint line: where the player is and how the game stands.
std::string Checkpoint()
{
    const objstruct* pl = playeractor;
    std::ostringstream o;
    o << "x " << Hex(pl->posx) << " y " << Hex(pl->posy) << " facing " << pl->facing
      << " health " << progress.hitpoints << " rounds " << progress.rounds << " kills "
      << progress.killsmade << " score " << progress.points << " enemies " << EnemiesLeft();
    return o.str();
}

// The run being recorded or played: frames counted and checkpoints taken by the play loop's
// per-frame key check, which neither recording nor playback needs otherwise.
struct Run {
    const KeyScript* script = nullptr;  // recording: the keys to press
    int frames = 0;
    std::vector<int> held;
    std::vector<Field> checkpoints;
};
// At file level because FrameDone is called through a plain function pointer without arguments.
// Record and Play each reset it first.
Run run;

// Goes through SDL's event queue, so the game's own input code handles the key like a real one.
void PushKey(int key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(key);
    SDL_PushEvent(&e);
}

// Key events that bring the held keys to `want`. Compared with the keyboard itself: the
// first frame's fade-in clears the keys, and a player would press them again.
void Press(const std::vector<int>& want)
{
    // Releases come first and only for keys no longer wanted. Going from up and fire to up alone
    // queues the release of fire, and a press of up only if the keyboard shows it as not down.
    for (int k : run.held)
        if (std::find(want.begin(), want.end(), k) == want.end())
            PushKey(k, false);
    for (int k : want)
        if (!Keyboard[k])
            PushKey(k, true);
    run.held = want;
}

void FrameDone()
{
    // From here on the count is also the index of the next frame: after the first frame it is 1,
    // and frames[1] is pressed below, frames[0] having been pressed by Record.
    run.frames++;
    // BRAKMOR_CORPUS_TRACE=1 prints every frame, for writing and tuning key scripts.
    static const bool trace = std::getenv("BRAKMOR_CORPUS_TRACE") != nullptr;
    if (trace) {
        // The enemies that have the player in their line of sight, with their health: where a
        // script has to turn and shoot.
        std::string seen;
        for (objstruct* a = playeractor->nextactor; a; a = a->nextactor)
            if ((a->objflags & FL_SHOOTABLE) && CheckLine(a))
                seen += " " + std::to_string(a->kind) + "@" + Hex(a->posx) + "," + Hex(a->posy) + ":" +
                        std::to_string(a->health);
        std::fprintf(stderr, "%s frame %d: %s tile %d,%d up %d steery %d sees%s\n", run.script ? "rec" : "play",
                     run.frames, Checkpoint().c_str(), playeractor->tilex, playeractor->tiley,
                     Keyboard[sc_UpArrow], steery, seen.c_str());
    }
    // BRAKMOR_CORPUS_SHOTS=DIR keeps a picture of every 20th frame there.
    static const char* const shots = std::getenv("BRAKMOR_CORPUS_SHOTS");
    if (shots && run.frames % 20 == 0)
        SDL_SaveBMP(screenBuffer, (std::string(shots) + "/" + (run.script ? "rec" : "play") +
                                   std::to_string(run.frames) + ".bmp").c_str());
    if (run.frames % CHECKPOINT == 0)
        run.checkpoints.push_back({"frame " + std::to_string(run.frames), Checkpoint()});
    // In playback the input comes from the demo, so there are no keys to push.
    if (!run.script)
        return;
    // The keys of the next frame go in now; its input poll reads them first thing.
    if (size_t(run.frames) < run.script->frames.size())
        Press(run.script->frames[size_t(run.frames)]);
    else if (exitreason == EXIT_NONE)
        exitreason = EXIT_LEVELDONE;  // what playback gives when the demo runs out
}

// Reads the live game state, so it has to be called after the play loop and before anything resets
// that state. The checkpoints follow the fixed fields.
EndState Summary(int skill)
{
    const objstruct* pl = playeractor;
    auto of = [](int a, int b) { return std::to_string(a) + " of " + std::to_string(b); };
    EndState s = {
        {"level", std::to_string(progress.levelnum + 1)},
        {"skill", SkillName(skill)},
        {"exit", ExitName(exitreason)},
        {"frames", std::to_string(run.frames)},
        {"kills", of(progress.killsmade, progress.killsum)},
        {"secrets", of(progress.secretcount, progress.secretsum)},
        {"treasure", of(progress.treasurefound, progress.treasuretotal)},
        {"score", std::to_string(progress.points)},
        {"health", std::to_string(progress.hitpoints)},
        {"rounds", std::to_string(progress.rounds)},
        {"lives", std::to_string(progress.livesleft)},
        {"keys", std::to_string(progress.keys)},
        {"weapon", std::to_string(progress.bestgun)},
        {"enemies left", std::to_string(EnemiesLeft())},
        {"x", Hex(pl->posx)},
        {"y", Hex(pl->posy)},
        {"facing", std::to_string(pl->facing)},
    };
    s.insert(s.end(), run.checkpoints.begin(), run.checkpoints.end());
    return s;
}

// The demo-number prompt after a recording: "0" typed once the prompt's fade-in is over.
struct Typing {
    bool queued = false;
    uint32_t at = 0;
    int next = 0;
};
Typing typing;

// Clock hook that sends at most one key event per call. If it first sees the recording stopped at
// 5000, the events go out no earlier than 7000, 7030, 7060 and 7090.
void TypeDemoNumber(uint32_t now)
{
    static const int keys[] = {sc_0, sc_Return};
    if (!typing.queued && !recordingdemo && demostore) {
        typing.queued = true;
        typing.at = now + 2000;
        typing.next = 0;
    }
    if (typing.queued && typing.next < 4 && now >= typing.at) {
        SDL_Event e{};
        // Even steps press and odd steps release, two steps per key: step 3 is the release of
        // keys[1], Return.
        const bool down = typing.next % 2 == 0;
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = static_cast<SDLKey>(keys[typing.next / 2]);
        SDL_PushEvent(&e);
        typing.next++;
        typing.at = now + 30;
    }
}

}  // namespace

// A file that cannot be opened gives an empty vector, which Play reports as shorter than its
// header.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void StartGame(bool realClock)
{
    if (realClock)
        PL_UseRealClock();
    else
        PL_UseVirtualClock(1000);
    PL_SetClockHook(nullptr);
    // These settings are in place before StartupAll runs.
    optNoWait = true;
    screenWidth = 640;
    screenHeight = 400;
    fullscreen = false;
    CheckForEpisodes();
    StartupAll();
}

std::vector<uint8_t> Record(const KeyScript& script, int skill, EndState& end)
{
    // An old file must not be taken for this recording if saving fails; the result is then empty.
    std::remove("DEMO0.hlv");
    run = Run{};
    // Only the address is kept, so the script has to outlive the play loop.
    run.script = &script;
    typing = Typing{};
    void (*const keys)() = checkplaykeys;
    checkplaykeys = FrameDone;
    PL_SetClockHook(TypeDemoNumber);

    // As the recording from the attract loop does it, at the script's difficulty.
    StartDemoRecording(script.level, skill);
    IN_ClearKeysDown();
    // After the clearing, since Press compares with the keyboard state. FrameDone supplies the
    // keys from the second frame on.
    Press(script.frames[0]);
    RunPlayLoop();
    end = Summary(skill);
    // Queues releases for the keys still held, so that none stays down into the prompt.
    Press({});

    playingdemo = false;
    EndLevelMusic();
    VW_FadeOut();
    SD_StopDigitized();
    // Every run starts in silence: what the player hears is part of what the game decides
    // from, and the next level's set-up replaces the effects a sound still playing reads.
    SD_StopSound();
    // The prompt is answered by TypeDemoNumber through the clock hook, which therefore stays
    // installed until this returns.
    SaveRecordedDemo();

    PL_SetClockHook(nullptr);
    checkplaykeys = keys;
    IN_ClearKeysDown();
    std::vector<uint8_t> demo = ReadFile("DEMO0.hlv");
    std::remove("DEMO0.hlv");
    return demo;
}

EndState Play(const std::vector<uint8_t>& demo, int skill)
{
    run = Run{};
    if (demo.size() < 4)
        return {{"demo", "shorter than its header"}};
    std::vector<uint8_t> buffer = demo;
    // Bytes 1 and 2 hold the length, low byte first: 0x10 and 0x02 give 0x210, or 528. It is
    // capped at the real size, so a cut-off demo is not read past its end.
    const size_t length = std::min<size_t>(buffer[1] | buffer[2] << 8, buffer.size());
    void (*const keys)() = checkplaykeys;
    checkplaykeys = FrameDone;

    // As the attract loop's playback does it, at the recorded difficulty.
    ResetProgress(skill, 0);
    progress.levelnum = static_cast<int8_t>(buffer[0]);
    // Input starts after the four header bytes, while the length counts from the start of the
    // buffer.
    democursor = buffer.data() + 4;
    demolimit = buffer.data() + length;
    VW_FadeOut();
    SETFONTCOLOR(0, 15);
    DrawPlayFrame();
    newgamerequested = false;
    playingdemo = true;
    BuildLevel();
    BeginLevelMusic();
    RunPlayLoop();
    EndState end = Summary(skill);

    // Both point into the local buffer, which is freed on return.
    democursor = demolimit = nullptr;
    playingdemo = false;
    EndLevelMusic();
    SD_StopDigitized();
    SD_StopSound();  // as after a recording
    checkplaykeys = keys;
    return end;
}

}  // namespace corpus
