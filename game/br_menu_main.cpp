// The control panel's entry point, the main menu, the in-game function keys, new game with
// the difficulty menu, the high-score view, end game and quit.
#include <cstdio>
#include <cstring>

#include "br_agent.h"
#include "br_draw.h"
#include "br_game.h"
#include "br_inter.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_view.h"
#include "ks_ca.h"
#include "ks_exit.h"
#include "ks_in.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_startstate.h"

// Runs the control panel and the function keys that work during play. US_ControlPanel first offers
// the key to CP_CheckQuick when a level is running, then either opens the one screen belonging to
// F1 to F6 or loops on the main menu until leavemenus is set. HandleMenu calls an entry's own
// routine, and the loop afterwards repaints the menu or handles the entries without one. Decisions
// reach the rest of the game through shared variables such as exitreason, progress and
// resumingsave. The entries change with the state of play, so labels, routines and avail values in
// MainMenu are rewritten as games start and end.
CP_iteminfo MainItems = {76, 55, 9, 0, 24};
CP_itemtype MainMenu[9] = {
    {1, "New Game", MenuNewGame},
    {1, "Sound", MenuSound},
    {1, "Control", MenuControl},
    {0, "Load Game", nullptr},  // active and given its routine once the save menus exist
    {0, "Save Game", nullptr},  // active only while a level runs
    {1, "Change View", MenuChangeView},
    {1, "View Scores", MenuViewScores},
    {1, "Back to Demo", nullptr},
    {1, "Quit", nullptr},
};

// The cursor starts on the third entry, index 2, and later stays where HandleMenu last left it.
CP_iteminfo SkillItems = {50, 100, 4, 2, 24};
CP_itemtype SkillMenu[4] = {
    {1, "Can I play, Daddy?", nullptr},
    {1, "Don't hurt me.", nullptr},
    {1, "Bring 'em on!", nullptr},
    {1, "I am Death incarnate!", nullptr},
};

// Nonzero once a slot menu opened by F8 or F9 has succeeded; those keys may then use the slot
// without showing the menu. Starting or ending a game clears it.
int32_t quickslotready = 0;
// Ends the loop in US_ControlPanel, which clears it before the first pass. Routines called from
// the menu set it when play or the demo should follow.
int32_t leavemenus = 0;

// Any of these may be null, so each is tested before it is called or linked to a menu entry.
savegamemenus_t savegamemenus = {nullptr, nullptr, nullptr};

const char* const quittexts[NUMQUITTEXTS] = {
    "The torches of Halvard still burn.\nDo you really want to leave?",
    "Leaving so soon? The guards will\nsay they won. Quit anyway?",
    "There are doors you have not\nopened yet. Quit the game?",
    "Your boots are barely muddy.\nGive up for today?",
    "Somewhere a key is still waiting\nfor you. Quit now?",
    "Rest your trigger finger and\nreturn to the desk?",
    "The maze will miss you.\nAre you sure you want to quit?",
    "Fold up the map and walk\naway from Halvard?",
    "Even the rats will be sad to\nsee you go. Quit?",
};

namespace {

constexpr int SONG_SCORES = 20;

const char* const kEndGameText =
    "Are you sure you want\nto end the game you\nare playing? (Y or N):";
const char* const kCurrentGameText =
    "You are currently in\na game. Continuing will\nerase old game. Ok?";

void MenuLoadGameItem(int) { savegamemenus.load(0); }
void MenuSaveGameItem(int) { savegamemenus.save(0); }

// The save and load items follow whether the save menus are there.
void LinkSaveMenus()
{
    // The two wrappers call through the pointers untested, so they are linked only when their
    // function exists. Save Game is only switched off here; SetupControlPanel, which runs later,
    // switches it on during a level.
    MainMenu[MI_LOADGAME].routine = savegamemenus.load ? MenuLoadGameItem : nullptr;
    MainMenu[MI_SAVEGAME].routine = savegamemenus.save ? MenuSaveGameItem : nullptr;
    MainMenu[MI_LOADGAME].avail = savegamemenus.load ? 1 : 0;
    if (!savegamemenus.save)
        MainMenu[MI_SAVEGAME].avail = 0;
}

// The check on grsegs allows calls when the title has already been freed, as after MenuNewGame or
// MenuViewScores begins.
void FreeMainTitle()
{
    if (grsegs[GR_MAINMENU_TITLE])
        UNCACHEGRCHUNK(GR_MAINMENU_TITLE);
}

// What the quit entries do after a yes: the settings are saved and the program ends.
[[noreturn]] void QuitProgram()
{
    VH_UpdateScreen();
    SD_MusicOff();
    SD_StopSound();
    MenuFadeOut();
    ExitProgram(nullptr);
}

// The end of a game chosen from the menus: as if the player had died with no lives left.
void EndTheGame()
{
    progress.livesleft = 0;
    quickslotready = 0;
    exitreason = EXIT_DIED;
    killeractor = nullptr;
}

// The full save or load menu opened from play by F8 or F9, and the way back into the level.
void OpenSlotMenuFromPlay(int (*menu)(int quick))
{
    CacheLump(GR_MENU_BACKDROP, GR_MENU_OPTION_ON);
    VW_FadeOut();
    if (screenHeight % 200 != 0)
        VL_BarScaledCoord(0, 0, static_cast<int>(screenWidth), static_cast<int>(screenHeight), 0);
    // The level song's position is kept so that ResumeLevelMusic can carry on from it below.
    lastsongpos = StartCPMusic(MENUSONG);
    quickslotready = menu(0);
    SETFONTCOLOR(0, 15);
    IN_ClearKeysDown();
    VW_FadeOut();
    if (!ViewFillsScreen())
        DrawPlayFrame();

    // Neither a new game nor a loaded one goes on with the old level, so its music is not resumed
    // for them.
    if (!newgamerequested && !resumingsave)
        ResumeLevelMusic(lastsongpos);
    // A loaded game ends the running level through exitreason, instead of returning into it.
    if (resumingsave)
        exitreason = EXIT_ABORT;
    // The tick base is moved to the present, past the time spent in the menu.
    lasttickcount = static_cast<int32_t>(GetTimeCount());
    if (usemouse && IN_IsInputGrabbed())
        IN_CenterMouse();
    UnCacheLump(GR_MENU_BACKDROP, GR_MENU_OPTION_ON);
}

}  // namespace

const char* PickQuitText()
{
    const int byte = US_Random();
    // The mask is 7 or 8, which reaches all nine texts without a division. A byte of 173 gives 173
    // & 7 = 5 or 173 & 8 = 8. Mask 8 yields only 0 or 8, so the first and last texts come up more
    // often than the others.
    const int mask = 7 + (US_Random() & 1);
    return quittexts[byte & mask];
}

// ---------------------------------------------------------------------------------------
// The entry point

bool CP_CheckQuick(ScanCode scancode)
{
    // True means the key has been dealt with, even if nothing could be done, as with F8 when there
    // is no save function. US_ControlPanel then returns without opening the panel or touching the
    // music.
    switch (scancode) {
    case sc_F7:
        CA_CacheGrChunk(GR_FONT1);
        // Message centres on winHeight / 2, so the box is centred on row 80 instead of 100. The
        // full height is put back afterwards.
        winHeight = 160;
        if (Confirm(kEndGameText))
            EndTheGame();
        winHeight = 200;
        fontnumber = 0;
        // This happens after a no as well; SetupControlPanel makes the entry active again when the
        // panel next opens in a level.
        MainMenu[MI_SAVEGAME].avail = 0;
        return true;

    case sc_F8:
        if (!savegamemenus.save)
            return true;
        // quickslot returns the slot's description, or null when the slot under the cursor is
        // empty. In that case the full menu opens.
        if (quickslotready && savegamemenus.quickslot && savegamemenus.quickslot()) {
            CA_CacheGrChunk(GR_FONT1);
            Message("Saving...");
            savegamemenus.save(1);
            fontnumber = 0;
            return true;
        }
        OpenSlotMenuFromPlay(savegamemenus.save);
        return true;

    case sc_F9:
        if (!savegamemenus.load)
            return true;
        if (quickslotready && savegamemenus.quickslot && savegamemenus.quickslot()) {
            char question[80];
            // The fixed words take 20 characters, which leaves 59 for the description before
            // snprintf cuts the text.
            std::snprintf(question, sizeof question, "Load Game called\n\"%s\"?",
                          savegamemenus.quickslot());
            CA_CacheGrChunk(GR_FONT1);
            if (Confirm(question))
                savegamemenus.load(1);
            fontnumber = 0;
            return true;
        }
        OpenSlotMenuFromPlay(savegamemenus.load);
        return true;

    case sc_F10:
        winX = 0;
        winY = 0;
        winWidth = 320;
        winHeight = 160;
        if (Confirm(PickQuitText()))
            QuitProgram();
        DrawViewBorder();
        winHeight = 200;
        fontnumber = 0;
        return true;

    default:
        return false;
    }
}

void US_ControlPanel(ScanCode scancode)
{
    LinkSaveMenus();
    if (inlevel) {
        if (CP_CheckQuick(scancode))
            return;
        lastsongpos = StartCPMusic(MENUSONG);
    } else {
        StartCPMusic(MENUSONG);
    }
    SetupControlPanel();

    // These keys show a single screen and return without entering the main menu loop.
    if (scancode >= sc_F1 && scancode <= sc_F6) {
        CA_CacheGrChunk(GR_MAINMENU_TITLE);
        switch (scancode) {
        case sc_F1: break;  // no help screens in this data set
        case sc_F2:
            if (savegamemenus.save)
                savegamemenus.save(0);
            break;
        case sc_F3:
            if (savegamemenus.load)
                savegamemenus.load(0);
            break;
        case sc_F4: MenuSound(BUMPSND); break;
        case sc_F5: MenuChangeView(0); break;
        case sc_F6: MenuControl(0); break;
        default: break;
        }
        CleanupControlPanel();
        FreeMainTitle();
        return;
    }

    CA_CacheGrChunk(GR_MAINMENU_TITLE);
    PaintMainMenu();
    MenuFadeIn();
    leavemenus = 0;
    do {
        // By the time this returns, the chosen entry's routine has already run, so the switch only
        // decides what follows it.
        const int which = HandleMenu(&MainItems, MainMenu, nullptr);
        switch (which) {
        case MI_VIEWSCORES:
            // With a routine the entry is View Scores, which has been shown and left the screen
            // dark. Without one it is End Game, and MenuEndGame repaints the menu itself after a
            // no.
            if (MainMenu[MI_VIEWSCORES].routine) {
                PaintMainMenu();
                MenuFadeIn();
            } else if (MenuEndGame(0)) {
                leavemenus = 1;
            }
            break;
        case MI_BACKTODEMO:
            leavemenus = 1;
            if (!inlevel)
                StartCPMusic(INTROSONG);
            VL_FadeOut(0, 255, 0, 0, 0, 10);
            break;
        case -1:
        case MI_QUIT:
            MenuQuit(0);
            break;
        default:
            // Screens that return here have faded out, so the menu is painted and faded in again
            // unless a new or loaded game is about to start.
            if (!leavemenus) {
                PaintMainMenu();
                MenuFadeIn();
            }
            break;
        }
    } while (!leavemenus);

    CleanupControlPanel();
    // The next time the panel opens, the scores entry must offer to end this game. MenuEndGame
    // turns it back.
    if (newgamerequested || resumingsave)
        EnableEndGameMenuItem();
    FreeMainTitle();
}

// ---------------------------------------------------------------------------------------
// The main menu

void PaintMainMenu()
{
    ClearMScreen();
    VWB_DrawPic(112, 184, GR_MENU_KEYSTRIP);
    DrawStripes(10);
    VWB_DrawPic(84, 0, GR_MAINMENU_TITLE);
    DrawWindow(68, 52, 178, 123, BKGDCOLOR);

    // During a level avail is 2, which keeps the entry selectable but draws it in its own colour
    // pair.
    CP_itemtype& back = MainMenu[MI_BACKTODEMO];
    if (inlevel) {
        std::snprintf(back.label, sizeof back.label, "Back to Game");
        back.avail = 2;
    } else {
        std::snprintf(back.label, sizeof back.label, "Back to Demo");
        back.avail = 1;
    }
    DrawMenu(&MainItems, MainMenu);
    VH_UpdateScreen();
}

void EnableEndGameMenuItem()
{
    MainMenu[MI_VIEWSCORES].routine = nullptr;
    std::snprintf(MainMenu[MI_VIEWSCORES].label, sizeof MainMenu[MI_VIEWSCORES].label,
                  "End Game");
}

bool MenuEndGame(int)
{
    const bool yes = Confirm(kEndGameText);
    PaintMainMenu();
    if (!yes)
        return false;
    EndTheGame();
    MainMenu[MI_SAVEGAME].avail = 0;
    MainMenu[MI_VIEWSCORES].routine = MenuViewScores;
    std::snprintf(MainMenu[MI_VIEWSCORES].label, sizeof MainMenu[MI_VIEWSCORES].label,
                  "View Scores");
    return true;
}

void MenuViewScores(int)
{
    fontnumber = 0;
    FreeMainTitle();
    StartCPMusic(SONG_SCORES);
    DrawScoreTable();
    VH_UpdateScreen();
    MenuFadeIn();
    fontnumber = 1;
    IN_Ack();
    StartCPMusic(MENUSONG);
    MenuFadeOut();
    // The panel's graphics and title are loaded again so that US_ControlPanel can repaint its menu
    // straight after the return.
    CacheLump(GR_MENU_BACKDROP, GR_MENU_OPTION_ON);
    CA_CacheGrChunk(GR_MAINMENU_TITLE);
}

void MenuQuit(int)
{
    if (Confirm(PickQuitText()))
        QuitProgram();
    PaintMainMenu();
}

// ---------------------------------------------------------------------------------------
// New game

void PaintSkillFace(int which)
{
    // HandleMenu calls this with the item under the cursor, so the face follows each move. The
    // check keeps other values from selecting a chunk outside the four faces.
    if (which >= 0 && which < 4)
        VWB_DrawPic(235, 107, GR_DIFFICULTY_FACE0 + which);
}

void PaintSkillMenu()
{
    ClearMScreen();
    VWB_DrawPic(112, 184, GR_MENU_KEYSTRIP);
    SETFONTCOLOR(READHCOLOR, BKGDCOLOR);
    VWB_DrawPic(70, 68, GR_DIFFICULTY_TITLE);
    DrawWindow(45, 90, 225, 67, BKGDCOLOR);
    DrawMenu(&SkillItems, SkillMenu);
    PaintSkillFace(SkillItems.curpos);
    VH_UpdateScreen();
    MenuFadeIn();
    WaitKeyUp();
}

void MenuNewGame(int)
{
    FreeMainTitle();
    CacheLump(GR_DIFFICULTY_TITLE, GR_DIFFICULTY_FACE0 + 3);
    PaintSkillMenu();

    bool go = true;
    // The skill menu is already on screen as the background for this question. Declining leaves
    // leavemenus at 0, so the main menu comes back.
    if (inlevel && !Confirm(kCurrentGameText)) {
        MenuFadeOut();
        go = false;
    }
    if (go) {
        // Painting everything again removes the question box.
        PaintSkillMenu();
        const int which = HandleMenu(&SkillItems, SkillMenu, PaintSkillFace);
        if (which < 0) {
            MenuFadeOut();
        } else {
            // The skill entries have no routine, so HandleMenu has neither played the sound nor
            // faded. The index, 0 to 3, is passed on as the difficulty.
            ShootSnd();
            ResetProgress(which, 0);
            leavemenus = 1;
            MenuFadeOut();
            quickslotready = 0;
        }
    }

    UnCacheLump(GR_DIFFICULTY_TITLE, GR_DIFFICULTY_FACE0 + 3);
    CA_CacheGrChunk(GR_MAINMENU_TITLE);
}

// ---------------------------------------------------------------------------------------
// Start state

namespace {
// savegamemenus is part of this state too, so ResetMainMenus covers the linked save functions
// along with the menu entries.
const PL_StartState startState(
    MainItems, MainMenu, SkillItems, SkillMenu, quickslotready, leavemenus, savegamemenus);
}  // namespace

void ResetMainMenus()
{
    startState.Restore();
}
