/*
 * Starts the whole program in a temporary copy of its data and plays scripted input into it. SetUp
 * installs OnClock as its last step; from then on the virtual clock calls it with the current
 * time, and it hands over due events, mixes sound when asked and stops a scenario that runs too
 * long. The script, the audio flag, the deadline and the last mix time are globals, so SetUp
 * resets them for each test. MenuStateGuard takes its snapshot before SetUp runs and restores it
 * after TearDown.
 */
#include "menu_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_view.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_vl.h"
#include "pl_clock.h"
#include "support/events.h"
#include "support/golden.h"

InputScript script;
bool audioFollowsClock = false;

namespace {

// A scenario that waits for input the script never gives would run for ever. The limit is in
// real time: some waits (a sound effect ending on the audio thread) take real time while the
// virtual clock races ahead.
constexpr auto kScenarioLimit = std::chrono::seconds(20);
std::chrono::steady_clock::time_point deadline;

uint32_t lastMix = 0;

void OnClock(uint32_t now)
{
    script.Due(now);
    // Each sample period takes 4 bytes: at 44100 Hz a step of 10 ms asks for 44100 * 4 * 10 / 1000
    // = 1764 bytes.
    if (audioFollowsClock && now > lastMix) {
        // The FM effects and music advance with the virtual clock, not on the audio thread.
        std::vector<uint8_t> block(static_cast<size_t>(optSampleRate) * 4 * (now - lastMix) / 1000);
        if (!block.empty())
            SD_MixFmOutput(nullptr, block.data(), static_cast<int>(block.size()));
    }
    // Kept up to date while audioFollowsClock is false too, so switching it on in mid-test does
    // not mix all the time gone by at once.
    lastMix = now;
    if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "the scenario is still waiting at %u ms of game time\n", now);
        std::fflush(stderr);
        // This runs inside the program's own waiting loop, which a failed assertion would not end.
        // _Exit ends the process at once, without destructors or atexit handlers, hence the flush
        // above.
        std::_Exit(2);
    }
}

}  // namespace

SDL_Event MouseEvent(int sdlButton, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(sdlButton);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

void InputScript::Push(uint32_t after, const SDL_Event& e)
{
    const uint32_t at = PL_GetTicks() + after;
    events_.push_back({at, e, nullptr});
    // The stable sort keeps events with equal times in the order they were added, so a key held
    // for 0 ms still goes down before it comes up.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Timed& a, const Timed& b) { return a.at < b.at; });
}

void InputScript::At(uint32_t after, void (*probe)())
{
    const uint32_t at = PL_GetTicks() + after;
    events_.push_back({at, SDL_Event{}, probe});
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Timed& a, const Timed& b) { return a.at < b.at; });
}

void InputScript::Key(uint32_t after, int sym, uint32_t holdMs)
{
    // Added at tick 1000 with `after` 200 and the default hold, the key goes down at 1200 and up
    // at 1250.
    Push(after, KeyEvent(sym, true));
    Push(after + holdMs, KeyEvent(sym, false));
}

void InputScript::Mouse(uint32_t after, int sdlButton, uint32_t holdMs)
{
    Push(after, MouseEvent(sdlButton, true));
    Push(after + holdMs, MouseEvent(sdlButton, false));
}

void InputScript::Due(uint32_t now)
{
    while (!events_.empty() && events_.front().at <= now) {
        // Copied and erased before use, because a probe may add events itself, which can move the
        // vector's storage. Anything it adds that is already due is handled in this same loop.
        Timed due = events_.front();
        events_.erase(events_.begin());
        if (due.probe)
            due.probe();
        else
            SDL_PushEvent(&due.event);
    }
}

// Snapshot of the globals. Initialisers use :: where a member hides the global of the same name;
// built-in arrays cannot initialise a std::array, so the constructor copies them. Each std::array
// must be exactly as long as its global, since std::copy checks no bounds in either direction.
struct MenuStateGuard::Saved {
    CP_iteminfo mainItems = MainItems, skillItems = SkillItems, soundItems = SoundItems,
                controlItems = ControlItems, customItems = CustomItems;
    std::array<CP_itemtype, 9> mainMenu;
    std::array<CP_itemtype, 12> soundMenu;
    std::array<CP_itemtype, 4> controlMenu;
    std::array<CP_itemtype, 9> customMenu;
    bool cursorredraw = ::cursorredraw;
    int32_t lastchoice = ::lastchoice, pausemusic = ::pausemusic, menusong = ::menusong;
    int32_t quickslotready = ::quickslotready, leavemenus = ::leavemenus;
    bool inlevel = ::inlevel, newgamerequested = ::newgamerequested;
    bool resumingsave = ::resumingsave, screenfaded = ::screenfaded;
    int32_t exitreason = ::exitreason;
    bool usemouse = ::usemouse, usejoystick = ::usejoystick, inputGrabbed = ::inputGrabbed;
    int32_t mousesens = ::mousesens, viewSizeStep = ::viewSizeStep;
    std::array<int32_t, 4> keyfordir, mousebuttonmap;
    std::array<int32_t, NUMBUTTONS> keyforbutton;
    std::array<int32_t, 32> joybuttonmap;

    Saved()
    {
        std::copy(std::begin(MainMenu), std::end(MainMenu), mainMenu.begin());
        std::copy(std::begin(SoundMenu), std::end(SoundMenu), soundMenu.begin());
        std::copy(std::begin(ControlMenu), std::end(ControlMenu), controlMenu.begin());
        std::copy(std::begin(CustomMenu), std::end(CustomMenu), customMenu.begin());
        std::copy(std::begin(::keyfordir), std::end(::keyfordir), keyfordir.begin());
        std::copy(std::begin(::mousebuttonmap), std::end(::mousebuttonmap), mousebuttonmap.begin());
        std::copy(std::begin(::keyforbutton), std::end(::keyforbutton), keyforbutton.begin());
        std::copy(std::begin(::joybuttonmap), std::end(::joybuttonmap), joybuttonmap.begin());
    }

    void Restore() const
    {
        MainItems = mainItems;
        SkillItems = skillItems;
        SoundItems = soundItems;
        ControlItems = controlItems;
        CustomItems = customItems;
        std::copy(mainMenu.begin(), mainMenu.end(), MainMenu);
        std::copy(soundMenu.begin(), soundMenu.end(), SoundMenu);
        std::copy(controlMenu.begin(), controlMenu.end(), ControlMenu);
        std::copy(customMenu.begin(), customMenu.end(), CustomMenu);
        ::cursorredraw = cursorredraw;
        ::lastchoice = lastchoice;
        ::pausemusic = pausemusic;
        ::menusong = menusong;
        ::quickslotready = quickslotready;
        ::leavemenus = leavemenus;
        ::inlevel = inlevel;
        ::newgamerequested = newgamerequested;
        ::resumingsave = resumingsave;
        ::screenfaded = screenfaded;
        ::exitreason = exitreason;
        ::usemouse = usemouse;
        ::usejoystick = usejoystick;
        ::inputGrabbed = inputGrabbed;
        ::mousesens = mousesens;
        ::viewSizeStep = viewSizeStep;
        std::copy(keyfordir.begin(), keyfordir.end(), ::keyfordir);
        std::copy(mousebuttonmap.begin(), mousebuttonmap.end(), ::mousebuttonmap);
        std::copy(keyforbutton.begin(), keyforbutton.end(), ::keyforbutton);
        std::copy(joybuttonmap.begin(), joybuttonmap.end(), ::joybuttonmap);
    }
};

MenuStateGuard::MenuStateGuard() : saved(new Saved) {}

MenuStateGuard::~MenuStateGuard()
{
    saved->Restore();
    delete saved;
}

void MenuFixture::SetUp()
{
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    CopyDataSet(dir.path());
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    PL_UseVirtualClock(1000);
    optNoWait = true;
    fullscreen = false;
    screenWidth = 320;
    screenHeight = 200;
    CheckForEpisodes();
    StartupAll();
    script.clear();
    audioFollowsClock = false;
    lastMix = PL_GetTicks();
    // Counted from the end of start-up, and the hook goes in after it, so time spent in StartupAll
    // does not use up the limit.
    deadline = std::chrono::steady_clock::now() + kScenarioLimit;
    clockcalls.advanced = OnClock;
}

void MenuFixture::TearDown()
{
    // The clock hook goes first, and the old folder is current again before the member `dir` is
    // destroyed, which happens after TearDown.
    clockcalls = defaultclockcalls;
    (void)!chdir(cwd);
}

uint8_t ScreenPixel(int x, int y)
{
    const uint8_t* p = VL_LockSurface(screenBuffer);
    // Rows are bufferPitch bytes apart, which may be more than the width; the coordinates are not
    // checked.
    const uint8_t v = p[y * bufferPitch + x];
    VL_UnlockSurface(screenBuffer);
    return v;
}

bool AreaHasColour(int x, int y, int w, int h, uint8_t colour)
{
    // The right and bottom edges are excluded, and an empty area gives false.
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            if (ScreenPixel(i, j) == colour)
                return true;
    return false;
}

void ExpectScreen(const std::string& name)
{
    const uint8_t* p = VL_LockSurface(screenBuffer);
    ExpectGoldenFrame(name, p, 320, 200, static_cast<int>(bufferPitch));
    VL_UnlockSurface(screenBuffer);
}
