// Demo recording and playback around the per-frame encoding of the input poll.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "br_draw.h"
#include "br_game.h"
#include "br_main.h"
#include "br_play.h"
#include "ks_ca.h"
#include "ks_exit.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "le_bytes.h"
#include "pl_startstate.h"

// Holds a recording from BeginDemoBuffer until SaveRecordedDemo or ResetDemos frees it. Playback
// leaves it alone and reads straight from the cached chunk.
uint8_t* demostore = nullptr;

namespace {

// A prompt in a window over the view, the screen faded in before it is drawn or after;
// false when the line is cancelled.
bool AskNumber(int width, const char* prompt, int maxChars, bool fadeFirst, int* number)
{
    if (fadeFirst)
        VW_FadeIn();
    OpenPlayWindow(width, 3);
    textY += 6;
    fontnumber = 0;
    SETFONTCOLOR(0, 15);
    US_PrintText(prompt);
    VH_UpdateScreen();
    if (!fadeFirst)
        VW_FadeIn();
    // Has room for the two characters the callers ask for at most, plus a terminator. On cancel
    // *number keeps the caller's value.
    char typed[4] = {};
    if (!US_EditLine(textX, textY, typed, nullptr, true, maxChars, 0))
        return false;
    *number = TypedNumber(typed);
    return true;
}

}  // namespace

// Keeps the level as a signed byte, which PlayDemoRun reads back with the same cast. The length
// field stays zero until SaveRecordedDemo knows how much was written.
void BeginDemoBuffer(int level)
{
    demostore = static_cast<uint8_t*>(std::malloc(DEMOBUFFERSIZE));
    CHECKMALLOCRESULT(demostore);
    std::memset(demostore, 0, DEMOBUFFERSIZE);
    demostore[0] = static_cast<uint8_t>(static_cast<int8_t>(level));
    democursor = demostore + DEMOHEADERSIZE;
    demolimit = demostore + DEMOBUFFERSIZE;
    recordingdemo = true;
}

// The buffer is freed whatever the answer, so cancelling the prompt discards the recording.
void SaveRecordedDemo()
{
    recordingdemo = false;
    if (!demostore)
        return;
    // Counts the header too, because democursor started DEMOHEADERSIZE bytes in; PlayDemoRun
    // derives its end pointer from the same count.
    const int32_t length = static_cast<int32_t>(democursor - demostore);
    LE_Write16(demostore + 1, static_cast<uint32_t>(length));
    demostore[3] = 0;

    CA_CacheGrChunk(GR_FONT0);
    int number = -1;
    if (AskNumber(24, " Demo number (0-9): ", 1, true, &number) && number >= 0 && number <= 9) {
        char name[sizeof demoname];
        std::strcpy(name, demoname);
        // Answer 7 turns the first '?' into '7', in a copy, so demoname keeps its placeholder for
        // the next recording.
        if (char* digit = std::strchr(name, '?'))
            *digit = static_cast<char>('0' + number);
        if (!CA_WriteFile(name, demostore, length))
            std::printf("Unable to write %s\n", name);
    }
    std::free(demostore);
    demostore = nullptr;
    democursor = demolimit = nullptr;
}

void StartDemoRecording(int level, int skill)
{
    VW_FadeOut();
    ResetProgress(skill, 0);
    progress.levelnum = static_cast<int16_t>(level);
    BeginDemoBuffer(level);
    DrawPlayFrame();
    VW_FadeIn();
    newgamerequested = false;
    recordingdemo = true;
    BuildLevel();
    BeginLevelMusic();
    fizzlenext = true;
}

void RecordDemoRun()
{
    CA_CacheGrChunk(GR_FONT0);
    int typed = -1;
    if (!AskNumber(26, "  Demo which level(1-21): ", 2, false, &typed))
        return;
    // Typed 1 to 21 become levels 0 to 20; a typed 0 gives -1 and is refused, as 22 is.
    const int level = typed - 1;
    if (typed < 0 || level < 0 || level > 20)
        return;

    StartDemoRecording(level, 3);
    RunPlayLoop();

    playingdemo = false;
    EndLevelMusic();
    VW_FadeOut();
    SD_StopDigitized();
    SaveRecordedDemo();
}

void PlayDemoRun(int n)
{
    const int chunk = GR_DEMO0 + n;
    if (chunk != GR_DEMO0)
        ExitProgram("PlayDemoRun: there is no demo %i", n);
    // The chunk is outside input: its length field must stay inside what the chunk holds.
    const int32_t size = CA_GrChunkSize(chunk);
    CA_CacheGrChunk(chunk);
    uint8_t* const start = grsegs[chunk];
    // Tested before the length field is read, since a chunk shorter than the header has none.
    if (!start || size < DEMOHEADERSIZE)
        ExitProgram("PlayDemoRun: demo %i is missing from the graphics archive", n);
    const int32_t length = LE_Read16(start + 1);
    if (length < DEMOHEADERSIZE || length > size)
        ExitProgram("PlayDemoRun: demo %i claims %i bytes but holds %i", n, length, size);

    ResetProgress(1, 0);
    progress.levelnum = static_cast<int8_t>(start[0]);
    // Replaces the 1 given to ResetProgress: RecordDemoRun records at skill 3, and the recorded
    // input only fits a game run the same way.
    progress.skill = 3;
    democursor = start + DEMOHEADERSIZE;
    demolimit = start + length;

    VW_FadeOut();
    SETFONTCOLOR(0, 15);
    DrawPlayFrame();
    newgamerequested = false;
    playingdemo = true;
    BuildLevel();
    BeginLevelMusic();
    RunPlayLoop();

    UNCACHEGRCHUNK(chunk);
    // Both pointed into the chunk just released.
    democursor = demolimit = nullptr;
    playingdemo = false;
    EndLevelMusic();
    SD_StopDigitized();
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
const PL_StartState startState(demostore);
}  // namespace

void ResetDemos()
{
    // Freed before Restore, which puts back the initial null and would lose the only pointer to
    // the block.
    std::free(demostore);
    startState.Restore();
}
