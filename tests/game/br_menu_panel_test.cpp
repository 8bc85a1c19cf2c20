// The control panel played through on the Halvard data set and the virtual clock: the main
// menu, quitting, new games and the difficulty menu, the in-game keys, and the settings
// screens. Each screen is also checked against its golden frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "br_game.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_view.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "menu_fixture.h"
#include "pl_clock.h"
#include "support/process.h"

namespace {

// These tests play the menus as a user would, with no real waiting. A test queues keys, clicks and
// probes at times on a script, then calls a menu function that blocks until it is left; as the
// virtual clock advances, the script delivers what is due. The script must therefore be filled
// before the call, and must end with something that leaves the menu. Results are read afterwards
// from the game's globals and menu tables, or from screen pixels. Globals that a test depends on
// are set at its start, since earlier tests may have changed them.
class Panel : public MenuFixture {
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base version, so it has to be called by hand, and before
        // the panel is opened on top of it.
        MenuFixture::SetUp();
        SetupControlPanel();
    }
};

// ---------------------------------------------------------------------------------------
// Main menu and quitting

// What was on the screen at each probe: the main menu (its window, the cursor column left
// out as it blinks) or something else.
std::vector<uint8_t> mainMenuLook;
// One entry per probe. The entries live outside the test because the functions that fill and print
// them carry no captures.
std::vector<std::string> looks;

// Copies the 147 by 124 pixels from (100, 52) to (246, 175), row by row, so that two moments can
// be compared as plain vectors.
std::vector<uint8_t> MenuArea()
{
    std::vector<uint8_t> area;
    for (int y = 52; y < 176; y++)
        for (int x = 100; x < 247; x++)
            area.push_back(ScreenPixel(x, y));
    return area;
}

// Compares with the reference picture, so mainMenuLook must be filled before the first probe.
void LookAtScreen()
{
    looks.push_back(MenuArea() == mainMenuLook ? "main menu" : "other");
}

// Answering yes ends the process, so the whole scene is played in a child, and the parent judges
// its status, its output and the settings file it wrote.
TEST_F(Panel, EscapeInTheMainMenuAsksToQuitNoReturnsAndYesSavesTheSettingsAndEndsWithZero)
{
    const std::string config = dir.file("config.hlv");
    // Any older file is removed first, so the one read at the end must come from this quit.
    std::remove(config.c_str());
    ProcessResult r = RunInChild([] {
        CA_CacheGrChunk(GR_MAINMENU_TITLE);
        PaintMainMenu();
        // The reference is taken from a menu painted directly, before the panel's own loop runs.
        mainMenuLook = MenuArea();
        viewSizeStep = 7;  // as if changed in a menu: the quit must keep it
        // The probes sit between the keys: at 500 the menu is up, at 2000 the question covers it,
        // and at 3500 the answer no has brought it back. The second Escape and the yes at 5000
        // then quit.
        script.At(500, LookAtScreen);
        script.Key(1000, SDLK_ESCAPE);
        script.At(2000, LookAtScreen);
        script.Key(2500, 'n');
        script.At(3500, LookAtScreen);
        script.Key(4000, SDLK_ESCAPE);
        script.Key(5000, 'y');
        // This hook has to pass the time on to the script itself, or no key would arrive. The
        // three results must be printed before the yes ends the process, and the extra entry makes
        // the size 4 so that they are printed once.
        clockcalls.advanced = [](uint32_t now) {
            script.Due(now);
            if (looks.size() == 3) {
                std::printf("%s, %s, %s\n", looks[0].c_str(), looks[1].c_str(),
                            looks[2].c_str());
                looks.push_back("printed");
            }
        };
        US_ControlPanel(sc_None);
        // Reached just if the panel returns instead of quitting. Status 5 then tells this apart
        // from the expected 0, and the flush is needed because _Exit need not write out buffered
        // text.
        std::printf("the menu returned\n");
        std::fflush(stdout);
        std::_Exit(5);
    });
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("main menu, other, main menu"), std::string::npos) << r.output;
    const std::string file = ReadFileText(config);
    ASSERT_EQ(file.size(), static_cast<size_t>(CONFIGFILESIZE));
    // The view size step is the single byte at offset 716 of the settings file.
    EXPECT_EQ(static_cast<uint8_t>(file[716]), 7) << "the view size is stored";
}

// Labels and availability are updated when the menu is painted, so each change of inlevel is
// followed by a new paint before the table is read.
TEST_F(Panel, TheMainMenuItemsFollowTheGame)
{
    CA_CacheGrChunk(GR_MAINMENU_TITLE);
    inlevel = false;
    PaintMainMenu();
    EXPECT_STREQ(MainMenu[MI_BACKTODEMO].label, "Back to Demo");
    EXPECT_EQ(MainMenu[MI_BACKTODEMO].avail, 1);
    EXPECT_EQ(MainMenu[MI_SAVEGAME].avail, 0);

    inlevel = true;
    PaintMainMenu();
    EXPECT_STREQ(MainMenu[MI_BACKTODEMO].label, "Back to Game");
    EXPECT_EQ(MainMenu[MI_BACKTODEMO].avail, 2);

    // End Game takes the slot of View Scores. It has no routine in the table, so a null pointer is
    // the expected value here.
    EnableEndGameMenuItem();
    EXPECT_STREQ(MainMenu[MI_VIEWSCORES].label, "End Game");
    EXPECT_EQ(MainMenu[MI_VIEWSCORES].routine, nullptr);

    // End Game answered yes: a death with no lives left, and the menu as outside a game.
    progress.livesleft = 2;
    // Each of these starts at a value that the yes must change, so a missing write is noticed.
    exitreason = EXIT_NONE;
    quickslotready = 1;
    script.Key(300, 'y');
    EXPECT_TRUE(MenuEndGame(0));
    EXPECT_EQ(progress.livesleft, 0);
    EXPECT_EQ(exitreason, EXIT_DIED);
    EXPECT_EQ(quickslotready, 0);
    EXPECT_STREQ(MainMenu[MI_VIEWSCORES].label, "View Scores");
    EXPECT_EQ(MainMenu[MI_VIEWSCORES].routine, MenuViewScores);

    // The yes put View Scores back, so End Game has to be enabled again before the no is tried.
    EnableEndGameMenuItem();
    progress.livesleft = 2;
    exitreason = EXIT_NONE;
    script.Key(300, 'n');
    EXPECT_FALSE(MenuEndGame(0));
    EXPECT_EQ(progress.livesleft, 2);
    EXPECT_EQ(exitreason, EXIT_NONE);
    EXPECT_STREQ(MainMenu[MI_VIEWSCORES].label, "End Game");
}

// A text that could never be drawn would go unnoticed in play, so every starting position of the
// random table is tried and the texts that come up are ticked off.
TEST(QuitTexts, EachIsAQuestionThatFitsTheBoxAndEveryOneCanBePicked)
{
    std::vector<bool> picked(NUMQUITTEXTS, false);
    for (int start = 0; start < 256; start++) {
        // Setting the index fixes the next random draw, which makes the pick repeatable.
        randomIndex = start;
        const char* text = PickQuitText();
        // The addresses are compared, not the characters, because the pick returns one of the
        // table's own pointers.
        for (int i = 0; i < NUMQUITTEXTS; i++)
            if (text == quittexts[i])
                picked[i] = true;
    }
    for (int i = 0; i < NUMQUITTEXTS; i++) {
        SCOPED_TRACE(quittexts[i]);
        EXPECT_TRUE(picked[i]);
        // With its terminator, a text of 79 characters fills 80 bytes.
        EXPECT_LE(std::strlen(quittexts[i]), 79u);
        EXPECT_EQ(quittexts[i][std::strlen(quittexts[i]) - 1], '?');
    }
}

TEST_F(Panel, QuitTextsFitTheScreenInTheMenuFont)
{
    // Measuring uses the current font, so the menu's font must be selected first.
    fontnumber = 1;
    for (const char* text : quittexts) {
        std::string line;
        // The loop also visits the terminator, so the last line is measured like those that end in
        // a newline, and the break comes after that.
        for (const char* s = text;; s++) {
            if (*s == '\n' || *s == '\0') {
                uint16_t w, h;
                VW_MeasurePropString(line.c_str(), &w, &h);
                // Ten pixels on each side leave at most 300 of the 320 for a line.
                EXPECT_LE(w + 10 + 10, 320) << line;
                line.clear();
                if (!*s)
                    break;
            } else {
                line += *s;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// New game

TEST_F(Panel, TheDifficultyMenuOpensOnBringEmOnAndThenOnTheLastChoice)
{
    EXPECT_STREQ(SkillMenu[SkillItems.curpos].label, "Bring 'em on!");
    struct Step {
        std::vector<int> keys;
        int skill;
    };
    // The cursor stays where the previous step left it. It starts on 2; Down moves it to 3, a bare
    // Return then picks 3 again, and three times Up ends on 0. The order of the steps matters.
    const Step steps[] = {
        {{SDLK_RETURN}, 2},
        {{SDLK_DOWN, SDLK_RETURN}, 3},
        {{SDLK_RETURN}, 3},
        {{SDLK_UP, SDLK_UP, SDLK_UP, SDLK_RETURN}, 0},
    };
    for (const Step& step : steps) {
        newgamerequested = false;
        leavemenus = 0;
        quickslotready = 1;
        // No skill has this value, so a number left over from the previous step cannot pass the
        // check.
        progress.skill = -1;
        uint32_t at = 500;
        for (int key : step.keys) {
            script.Key(at, key);
            at += 800;
        }
        // Blocks until the Return chooses a skill; the reset that follows raises newgamerequested.
        MenuNewGame(0);
        EXPECT_EQ(progress.skill, step.skill);
        EXPECT_TRUE(newgamerequested);
        EXPECT_EQ(leavemenus, 1);
        EXPECT_EQ(quickslotready, 0);
        EXPECT_EQ(progress.levelnum, 0);
    }
}

TEST_F(Panel, ANewGameFromInsideALevelAsksFirstAndNoLeavesTheGameAlone)
{
    inlevel = true;
    ResetProgress(1, 0);
    // The reset above raises this flag, so it is cleared again before the question is asked.
    newgamerequested = false;
    progress.levelnum = 1;
    progress.points = 4321;

    script.Key(500, 'n');
    MenuNewGame(0);
    EXPECT_FALSE(newgamerequested);
    EXPECT_EQ(leavemenus, 0);
    EXPECT_EQ(progress.points, 4321);
    EXPECT_EQ(progress.levelnum, 1);

    // The yes leads on to the difficulty menu, which needs its own Return, given a second later.
    script.Key(500, 'y');
    script.Key(1500, SDLK_RETURN);
    MenuNewGame(0);
    EXPECT_TRUE(newgamerequested);
    // 4321 points and level 1 from the old game must both be gone.
    EXPECT_EQ(progress.points, 0);
    EXPECT_EQ(progress.levelnum, 0);
}

// The key counts as handled whichever answer is given, so the call returns true for no as well.
// The answer shows in the lives and the exit reason.
TEST_F(Panel, F7InALevelEndsTheGameAsADeathWithNoLivesLeftAfterAYes)
{
    inlevel = true;
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        progress.livesleft = 2;
        exitreason = EXIT_NONE;
        script.Key(300, yes ? 'y' : 'n');
        EXPECT_TRUE(CP_CheckQuick(sc_F7));
        EXPECT_EQ(progress.livesleft, yes ? 0 : 2);
        EXPECT_EQ(exitreason, yes ? EXIT_DIED : EXIT_NONE);
        // The question box changes the window; afterwards it must span the full 200 lines again.
        EXPECT_EQ(winHeight, 200);
    }
    // Keys that this function does not take in a level are reported with false, and no key is
    // queued because no question may open.
    EXPECT_FALSE(CP_CheckQuick(sc_F6));
    EXPECT_FALSE(CP_CheckQuick(sc_Escape));
}

// ---------------------------------------------------------------------------------------
// Sound

TEST_F(Panel, TheSoundItemsFollowTheDevicesFound)
{
    CacheLump(GR_SOUND_HEAD_A, GR_SOUND_HEAD_C);
    // Other tests skip themselves when a device is missing, so the real findings are kept and put
    // back at the end.
    const bool adlib = adlibAvailable, digi = digiAvailable;
    struct Case {
        bool adlib, digi;
        int16_t fxAdlib, digiNone, digiMixer, musicNone, musicAdlib;
    };
    // Without digitized sound the two digital items are off. With it, the FM items stay available
    // even when the chip was not found, so the first and third rows are equal. With neither
    // device, switching the effects off is the one choice left among the items checked.
    const Case cases[] = {
        {true, true, 1, 1, 1, 1, 1},
        {true, false, 1, 0, 0, 1, 1},
        {false, true, 1, 1, 1, 1, 1},
        {false, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adlib " << c.adlib << ", digi " << c.digi);
        adlibAvailable = c.adlib;
        digiAvailable = c.digi;
        // Drawing the screen is what sets the avail fields read below.
        DrawSoundScreen();
        EXPECT_EQ(SoundMenu[2].avail, c.fxAdlib);
        EXPECT_EQ(SoundMenu[5].avail, c.digiNone);
        EXPECT_EQ(SoundMenu[7].avail, c.digiMixer);
        EXPECT_EQ(SoundMenu[10].avail, c.musicNone);
        EXPECT_EQ(SoundMenu[11].avail, c.musicAdlib);
        EXPECT_EQ(SoundMenu[0].avail, 1) << "effects can always be switched off";
        EXPECT_EQ(SoundMenu[1].avail, 0) << "never the speaker";
        EXPECT_EQ(SoundMenu[6].avail, 0);
    }
    adlibAvailable = adlib;
    digiAvailable = digi;
}

// The FM effect playing just after the choice (the confirming sound is 32).
uint16_t soundAfterChoice;

// Moves the sound menu's cursor from item `from` to `to` with Down, chooses it, and leaves.
void ChooseSoundItem(int from, int to)
{
    // The menu opens on this item, so the number of Down keys depends on it.
    SoundItems.curpos = static_cast<int16_t>(from);
    uint32_t at = 800;
    // Counts the keys as the menu moves, with each Down passing over items that are not available.
    // From 5 to 7 one key is enough, since 6 is off. The target must be available, or the loop
    // would not end. With equal items no Down is sent.
    for (int i = from; i != to;) {
        script.Key(at, SDLK_DOWN);
        at += 800;
        do
            i = (i + 1) % 12;
        while (!SoundMenu[i].avail);
    }
    script.Key(at, SDLK_RETURN);
    // Cleared so that a value from an earlier choice cannot be mistaken for this one.
    soundAfterChoice = 0;
    // Looks 40 after the Return, while a confirming sound would still be playing. The Escape
    // follows much later, so it cannot interfere.
    script.At(at + 40, [] { soundAfterChoice = SD_SoundPlaying(); });
    script.Key(at + 1500, SDLK_ESCAPE);
    MenuSound(0);
}

TEST_F(Panel, ChoosingTheSelectedDeviceChangesNothingAndOtherDevicesSwitch)
{
    if (!adlibAvailable || !digiAvailable)
        GTEST_SKIP() << "the sound devices are not all there";
    // The cases below choose these three devices again, so they only make sense if these are the
    // current ones.
    ASSERT_EQ(fxDevice, FX_ADLIB);
    ASSERT_EQ(digiDevice, DIGI_MIXER);
    ASSERT_EQ(musicDevice, MUSIC_ADLIB);
    // SDL's callback would play sounds in real time while the script runs on virtual time, and the
    // probe would then depend on the speed of the machine.
    SDL_PauseAudio(1);
    audioFollowsClock = true;

    // Each device chosen again: nothing changes, the effects are not even reloaded and the
    // music is not restarted.
    const uint8_t* effect = audiosegs[STARTADLIBSOUNDS + 4];
    // The address must be a loaded chunk for the later comparison to show that the set was left
    // alone.
    ASSERT_NE(effect, nullptr);
    for (int item : {2, 7, 11}) {
        SCOPED_TRACE(testing::Message() << "item " << item);
        // Serves as a marker: a restart of the menu music would replace it with MENUSONG.
        menusong = INTROSONG;
        ChooseSoundItem(0, item);
        EXPECT_EQ(fxDevice, FX_ADLIB);
        EXPECT_EQ(digiDevice, DIGI_MIXER);
        EXPECT_EQ(musicDevice, MUSIC_ADLIB);
        EXPECT_EQ(audiosegs[STARTADLIBSOUNDS + 4], effect);
        EXPECT_EQ(menusong, INTROSONG);
        EXPECT_NE(soundAfterChoice, 32) << "no confirming sound";
    }

    // Switching off and on again in turn makes every choice from here on a real change.
    ChooseSoundItem(0, 5);
    EXPECT_EQ(digiDevice, DIGI_OFF);
    ChooseSoundItem(5, 7);
    EXPECT_EQ(digiDevice, DIGI_MIXER);
    EXPECT_EQ(soundAfterChoice, 32) << "a change is confirmed with a sound";
    ChooseSoundItem(0, 0);
    EXPECT_EQ(fxDevice, FX_OFF);
    ChooseSoundItem(0, 2);
    EXPECT_EQ(fxDevice, FX_ADLIB);
    EXPECT_NE(audiosegs[STARTADLIBSOUNDS + 4], nullptr) << "the effects are loaded again";
}

TEST_F(Panel, SwitchingTheMusicOnRestartsTheMenuSong)
{
    if (!adlibAvailable)
        GTEST_SKIP() << "no FM chip: the music device stays off";
    // The menu song has to be running first, so that its stop can be seen when item 10 switches
    // the music off.
    StartCPMusic(MENUSONG);
    ChooseSoundItem(0, 10);
    EXPECT_EQ(musicDevice, MUSIC_OFF);
    EXPECT_FALSE(SD_MusicPlaying());

    // Marked with another song, so finding MENUSONG afterwards proves that it was started anew.
    menusong = INTROSONG;
    ChooseSoundItem(10, 11);
    EXPECT_EQ(musicDevice, MUSIC_ADLIB);
    EXPECT_EQ(menusong, MENUSONG);
    EXPECT_TRUE(SD_MusicPlaying());
}

TEST_F(Panel, EnteringThePanelOutsideALevelStopsTheEffectPlayingFromTheSetItReloads)
{
    if (fxDevice != FX_ADLIB)
        GTEST_SKIP() << "no FM effects";
    SDL_PauseAudio(1);  // the effect cannot end on its own
    ShootSnd();
    ASSERT_EQ(SD_SoundPlaying(), 32);
    inlevel = false;
    // SetUp has already opened the panel once. This second entry reloads the effects while one of
    // them is playing from the old set, which is why it must be stopped first.
    SetupControlPanel();
    EXPECT_EQ(SD_SoundPlaying(), 0) << "the audio thread would read a released chunk";
    EXPECT_NE(audiosegs[STARTADLIBSOUNDS + 32], nullptr) << "the set is loaded again";
}

// ---------------------------------------------------------------------------------------
// Controls

TEST_F(Panel, SwitchingTheMouseOffDisablesTheSensitivityAndGreysTheMouseRow)
{
    CacheLump(GR_CUSTOMIZE_TITLE, GR_CONTROLS_TITLE);
    // The same row is drawn in both states, and each colour is checked for presence and for
    // absence.
    for (bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "mouse on" : "mouse off");
        usemouse = mouse;
        DrawControlScreen();
        EXPECT_EQ(ControlMenu[CTL_MOUSEENABLE].avail, 1) << "the dummy driver has a mouse";
        // Needs the mouse to be switched on, while the item that enables it stays available in
        // both states.
        EXPECT_EQ(ControlMenu[CTL_MOUSESENS].avail, mouse ? 1 : 0);
        DrawCustomizeScreen();
        EXPECT_EQ(CustomMenu[0].avail, mouse ? 1 : 0);
        EXPECT_EQ(AreaHasColour(60, 74, 240, 10, DEACTIVE), !mouse);
        EXPECT_EQ(AreaHasColour(60, 74, 240, 10, TEXTCOLOR), mouse);
    }
}

TEST_F(Panel, EscapeOnTheSensitivitySliderRestoresTheValueAndItStaysIn0To9)
{
    struct Case {
        const char* what;
        std::vector<int> keys;
        int finish;  // the key that ends it
        int32_t result;
    };
    // Right and Down raise the value, Left and Up lower it, each by one from 5. Six steps up would
    // give 11 and seven down -2, so the last two cases reach the limits. Escape after two steps
    // goes back from 7 to 5.
    const Case cases[] = {
        {"two steps up, Escape", {SDLK_RIGHT, SDLK_DOWN}, SDLK_ESCAPE, 5},
        {"two steps up, Return", {SDLK_RIGHT, SDLK_DOWN}, SDLK_RETURN, 7},
        {"one down, Return", {SDLK_LEFT}, SDLK_RETURN, 4},
        {"never above 9", std::vector<int>(6, SDLK_RIGHT), SDLK_RETURN, 9},
        {"never below 0", std::vector<int>(7, SDLK_UP), SDLK_RETURN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have changed the value, so each starts from 5 again.
        mousesens = 5;
        uint32_t at = 500;
        for (int key : c.keys) {
            script.Key(at, key);
            at += 500;
        }
        script.Key(at, c.finish);
        MouseSensitivity(0);
        EXPECT_EQ(mousesens, c.result);
    }
}

TEST_F(Panel, TheMouseRowNeverOffersRunAndAButtonTakesItsGameButtonFromTheOldOne)
{
    CacheLump(GR_CUSTOMIZE_TITLE, GR_CONTROLS_TITLE);
    usemouse = true;
    // The expected result follows from this starting map, so it is checked before any click.
    ASSERT_EQ(mousebuttonmap[0], BTN_FIRE);
    ASSERT_EQ(mousebuttonmap[1], BTN_STRAFE);
    ASSERT_EQ(mousebuttonmap[2], BTN_USE);
    // With -1 the screen starts on its first active row, which is the mouse row when the mouse is
    // on.
    CustomItems.curpos = -1;
    // The cell starts on "Open"; left wraps past "Run" to "Strafe", right wraps back to "Open".
    script.Key(500, SDLK_RETURN);
    script.Key(1500, SDLK_LEFT);
    // The click arrives on "Strafe", so button 0 changes from fire to strafe.
    script.Mouse(2500, SDL_BUTTON_LEFT);
    script.Key(3500, SDLK_RIGHT);
    // The right button is index 1 of the map. It takes "Open" from index 2, which is left without
    // a function.
    script.Mouse(4500, SDL_BUTTON_RIGHT);
    // Up leaves the row, and the Escape after it leaves the screen.
    script.Key(5500, SDLK_UP);
    script.Key(6500, SDLK_ESCAPE);
    CustomControls(0);
    EXPECT_EQ(mousebuttonmap[0], BTN_STRAFE);
    EXPECT_EQ(mousebuttonmap[1], BTN_USE);
    EXPECT_EQ(mousebuttonmap[2], BTN_NONE) << "the old button of Open is unmapped";
    EXPECT_EQ(mousebuttonmap[3], BTN_NONE);
    for (int b = 0; b < 4; b++)
        EXPECT_NE(mousebuttonmap[b], BTN_RUN);
}

TEST_F(Panel, KeysAreAssignedToTheButtonAndMoveColumns)
{
    // Both this screen's graphics and those of the controls screen lie in this range of lumps.
    CacheLump(GR_CUSTOMIZE_TITLE, GR_CONTROLS_TITLE);
    usemouse = false;
    CustomItems.curpos = -1;
    // Row 6 (key buttons) is the first active row without mouse and joystick.
    script.Key(500, SDLK_RETURN);       // into the row, on "Run"
    script.Key(1500, SDLK_RETURN);      // pick
    script.Key(2500, 'r');              // Run = R
    script.Key(3500, SDLK_RIGHT);       // "Open"
    script.Key(4500, SDLK_RETURN);
    script.Key(5500, SDLK_ESCAPE);      // picking cancelled: Open keeps its key
    script.Key(6500, SDLK_ESCAPE);      // out of the row
    script.Key(7500, SDLK_DOWN);        // row 8, the movement keys
    script.Key(8500, SDLK_RETURN);      // into the row, on "Left"
    script.Key(9500, SDLK_RETURN);
    script.Key(10500, 'a');             // Left = A
    script.Key(11500, SDLK_DOWN);       // out of the row
    script.Key(12500, SDLK_ESCAPE);
    CustomControls(0);
    EXPECT_EQ(keyforbutton[BTN_RUN], 'r');
    EXPECT_EQ(keyforbutton[BTN_USE], sc_Space);
    // Index 3 is the left direction and 1 the right, which must keep its arrow key.
    EXPECT_EQ(keyfordir[3], 'a');
    EXPECT_EQ(keyfordir[1], sc_RightArrow);
}

TEST(KeyNames, NamedKeysPrintableCharactersAndTheRest)
{
    struct Case {
        ScanCode code;
        const char* name;
    };
    // Codes from 33 to 126 are mostly shown as their own character, but 37, the percent sign, is
    // replaced by a question mark, while 63 is the question mark itself. Letter case is kept.
    // Codes without a name, such as 0, 294 and 322, fall back to the same mark.
    const Case cases[] = {
        {8, "BkSp"},   {13, "Return"}, {27, "Esc"},    {32, "Space"}, {33, "!"},
        {37, "?"},     {63, "?"},      {65, "A"},      {97, "a"},     {122, "z"},
        {126, "~"},    {127, "?"},     {271, "Enter"}, {273, "Up"},   {282, "F1"},
        {293, "F12"},  {304, "Shift"}, {306, "Ctrl"},  {308, "Alt"},  {316, "PrtSc"},
        {0, "?"},      {294, "?"},     {322, "?"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(KeyName(c.code), c.name) << c.code;
}

// ---------------------------------------------------------------------------------------
// View size

TEST_F(Panel, TheViewSizeStaysIn4To21AndEscapeLeavesItUnchanged)
{
    struct Case {
        const char* what;
        int32_t start;
        int key;
        int presses;
        int finish;
        int32_t result;
    };
    // 18 plus 5 would be 23 and stops at 21; 6 minus 4 would be 2 and stops at 4.
    const Case cases[] = {
        {"up to the whole screen and no further", 18, SDLK_UP, 5, SDLK_RETURN, 21},
        {"down to the smallest and no further", 6, SDLK_DOWN, 4, SDLK_RETURN, 4},
        {"right grows it", 10, SDLK_RIGHT, 2, SDLK_RETURN, 12},
        {"left shrinks it", 10, SDLK_LEFT, 3, SDLK_RETURN, 7},
        {"Escape keeps the size", 10, SDLK_UP, 3, SDLK_ESCAPE, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the real view size, so the menu starts from it and Escape has something to return
        // to.
        ChangeViewSize(c.start);
        uint32_t at = 500;
        for (int i = 0; i < c.presses; i++) {
            script.Key(at, c.key);
            at += 400;
        }
        script.Key(at, c.finish);
        MenuChangeView(0);
        EXPECT_EQ(viewSizeStep, c.result);
    }
}

// ---------------------------------------------------------------------------------------
// The keys in play

std::vector<uint8_t> PauseArea()
{
    // Takes the 64 by 32 pixels from (128, 64), centred across the 320 pixel screen.
    std::vector<uint8_t> area;
    for (int y = 64; y < 96; y++)
        for (int x = 128; x < 192; x++)
            area.push_back(ScreenPixel(x, y));
    return area;
}

// Filled by the test and read by a scripted probe that cannot capture locals.
std::vector<uint8_t> beforePause;
bool pausePictureShown = false;

// Leaves the panel that the base fixture opened and sets up a running level, so that the keys
// handled during play can be tested from there.
class PlayKeys : public Panel {
protected:
    void SetUp() override
    {
        Panel::SetUp();
        CleanupControlPanel();
        // The reset raises newgamerequested, so the flag is cleared right after it, or every test
        // would seem to have asked for a new game.
        ResetProgress(2, 0);
        newgamerequested = false;
        inlevel = true;
        BeginLevelMusic();
        DrawPlayFrame();
        // Comes last, so that no key state from the set-up is taken for input by the test.
        IN_ClearKeysDown();
    }
};

TEST_F(PlayKeys, NothingHappensWhileTheScreenIsFadedOrADemoPlays)
{
    // Run 0 has the screen faded and run 1 has a demo playing, so each condition is tested alone.
    for (int c = 0; c < 2; c++) {
        screenfaded = c == 0;
        playingdemo = c == 1;
        // Both the Escape key and the pause are pending, and both must still be pending after the
        // call.
        LastScan = sc_Escape;
        Paused = true;
        CheckPlayKeys();  // the menu or the pause would wait for input that never comes
        EXPECT_EQ(LastScan, sc_Escape);
        EXPECT_TRUE(Paused);
    }
    // Cleared for the tests that follow, which expect their keys to work.
    playingdemo = false;
    screenfaded = false;
}

TEST_F(PlayKeys, EscapeOpensTheMainMenuAndBackToGameResumesTheLevelMusic)
{
    // While this is set the play keys are ignored, as the test above shows.
    screenfaded = false;
    LastScan = sc_Escape;
    script.Key(1500, 'b');  // "Back to Game", the only item with that letter in a level
    script.Key(2500, SDLK_RETURN);
    CheckPlayKeys();
    EXPECT_STREQ(MainMenu[MI_BACKTODEMO].label, "Back to Game");
    EXPECT_EQ(MainItems.curpos, MI_BACKTODEMO);
    // The key must be used up, or the next check would open the menu again.
    EXPECT_EQ(LastScan, sc_None);
    EXPECT_TRUE(screenfaded) << "the play loop fades the next frame in";
    EXPECT_EQ(exitreason, EXIT_NONE);
    EXPECT_FALSE(newgamerequested);
    // Without the FM music device there is nothing to resume, so the check is conditional.
    if (musicDevice == MUSIC_ADLIB) {
        EXPECT_TRUE(SD_MusicPlaying());
    }
    // The menus use font 1, and play needs font 0 back.
    EXPECT_EQ(fontnumber, 0);
}

TEST_F(PlayKeys, ThePauseKeyAndButtonShowThePausePictureUntilAKey)
{
    screenfaded = false;
    for (bool button : {false, true}) {
        SCOPED_TRACE(button ? "the pause button" : "the Pause key");
        // Redrawn in each round so that the picture from the previous one is not part of the
        // comparison image.
        DrawPlayFrame();
        beforePause = PauseArea();
        pausePictureShown = false;
        if (button)
            buttondown[BTN_PAUSE] = true;
        else
            Paused = true;
        // Probed at 1000, after the picture appears and before the Space at 1500 removes it.
        script.At(1000, [] { pausePictureShown = PauseArea() != beforePause; });
        script.Key(1500, SDLK_SPACE);
        CheckPlayKeys();
        // The test pressed this button by writing the array, so it also has to release it.
        buttondown[BTN_PAUSE] = false;
        EXPECT_TRUE(pausePictureShown);
        EXPECT_FALSE(Paused);
    }
}

TEST_F(PlayKeys, F10AnsweredNoGoesBackToTheLevel)
{
    screenfaded = false;
    LastScan = sc_F10;
    script.Key(1000, 'n');
    CheckPlayKeys();
    // The question's window must be gone and the full 200 lines restored, with no exit reason set
    // by the refusal.
    EXPECT_EQ(winHeight, 200);
    EXPECT_EQ(LastScan, sc_None);
    EXPECT_EQ(exitreason, EXIT_NONE);
}

// ---------------------------------------------------------------------------------------
// Golden frames of every screen

TEST_F(Panel, ScreensMatchTheirGoldenFrames)
{
    // Screens are painted directly and not through their menu loops, so no script is needed. The
    // graphics of each must be cached before it is drawn.
    CA_CacheGrChunk(GR_MAINMENU_TITLE);
    inlevel = false;
    PaintMainMenu();
    DrawMenuGun(&MainItems);
    ExpectScreen("menu_main");

    // Drawn on top of the main menu, which is part of the expected frame.
    Message(quittexts[0]);
    ExpectScreen("menu_message");

    inlevel = true;
    // Enabled before the paint so that the frame shows End Game in place of View Scores.
    EnableEndGameMenuItem();
    PaintMainMenu();
    DrawMenuGun(&MainItems);
    ExpectScreen("menu_main_in_level");
    inlevel = false;

    // The range runs from the title to the fourth face, one for each of the four skills.
    CacheLump(GR_DIFFICULTY_TITLE, GR_DIFFICULTY_FACE0 + 3);
    PaintSkillMenu();
    DrawMenuGun(&SkillItems);
    ExpectScreen("menu_difficulty");

    CacheLump(GR_SOUND_HEAD_A, GR_SOUND_HEAD_C);
    // The devices are fixed here so that the picture does not depend on what the machine offers.
    fxDevice = FX_ADLIB;
    adlibAvailable = digiAvailable = true;
    SD_SetDigiDevice(DIGI_OFF);
    DrawSoundScreen();
    ExpectScreen("menu_sound");

    CacheLump(GR_CUSTOMIZE_TITLE, GR_CONTROLS_TITLE);
    usemouse = true;
    DrawControlScreen();
    ExpectScreen("menu_control");

    // Painted over the control screen above, so the two belong in this order.
    DrawSensitivity();
    ExpectScreen("menu_sensitivity");

    // Starts the screen without a remembered row, so the frame does not depend on earlier tests.
    CustomItems.curpos = -1;
    DrawCustomizeScreen();
    ExpectScreen("menu_customize");

    // Clears all 320 by 200 pixels, so nothing of the previous screen can show through.
    VWB_Bar(0, 0, 320, 200, 0);
    DrawViewSizeScreen(12);
    ExpectScreen("menu_view_size");
}

}  // namespace
